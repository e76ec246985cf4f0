// What a playback takes from its player: the player's options, copied when it opens, and the
// controls the user may change while it plays.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "preview/PlayerTypes.h"

struct AVInputFormat;

// The player's options, with their defaults; the player keeps one set, and each playback a
// copy of it as it was when the playback was opened, which the playback only reads.
struct TPlayerSettings {
  std::string FileName;
  const AVInputFormat* InputFormat = nullptr;  // forced; null: the library detects it
  int32_t SwsFlags = 4;                        // scaler flags of the filter graph
  std::string VideoFilters;                    // chain between "src" and "out"; empty: none
  // Hints for raw inputs: frame size and pixel format (-1: none).
  int32_t FrameWidth = 0;
  int32_t FrameHeight = 0;
  int32_t FramePixFmt = -1;
  bool AudioDisabled = false;
  bool VideoDisabled = false;
  // No display: pictures are left out when there is sound to play.
  bool DisplayDisabled = false;
  // Wanted stream per media type (video, audio, data, subtitle, attachment): its position
  // among the streams of its type; -1 picks automatically.
  std::array<int32_t, 5> WantedStream{-1, -1, -1, -1, -1};
  int32_t SeekByBytes = -1;  // -1: decided by the container
  Tav_sync_type SyncType = AV_SYNC_AUDIO_MASTER;
  int64_t StartTime = INT64_MIN;  // µs to seek to after opening; INT64_MIN: none
  // Decoder settings.
  int32_t Debug = 0;
  int32_t DebugMv = 0;  // the player's debug_mv property; the playback does not use it
  int32_t WorkaroundBugs = 1;
  bool Fast = false;
  bool GenPts = false;
  int32_t Lowres = 0;
  int32_t IdctAlgo = 0;
  int32_t SkipFrame = 0;
  int32_t SkipIdct = 0;
  int32_t SkipLoopFilter = 0;
  int32_t ErrorRecognition = 1;
  int32_t ErrorConcealment = 3;
  int32_t DecoderReorderPts = -1;
  // Display.
  int32_t FrameDrop = 1;   // drop late pictures
  int32_t RdftSpeed = 20;  // ms between two refreshes of the audio picture
  bool FullScreen = false;
  int32_t FullScreenWidth = 0;
  int32_t FullScreenHeight = 0;
  int32_t ScreenWidth = 0;  // wanted surface size; 0: from the pictures
  int32_t ScreenHeight = 0;
  TShowAudio ShowAudio = saWave;  // the audio picture of a file without pictures
  bool OpenPaused = false;        // show the first pictures, then pause
};

// What the user may change while a playback plays. Written by the player on any thread, read
// by the playback's threads; each value stands alone.
struct TPlayerControls {
  std::atomic<TAudioVolume> AudioVolume{kMaxAudioVolume};
  std::atomic<bool> Mute{false};
  std::atomic<float> AspectRatio{0};  // -1 fill the area, 0 the picture's shape, > 0 forced
  std::atomic<bool> VerticalFlip{false};
  std::atomic<bool> Step{false};  // pause again after the next picture
  // The play-time limit (µs from the start position; INT64_MIN: none) and what happens there.
  std::atomic<int64_t> PlayTime{INT64_MIN};
  std::atomic<TRepeatType> RepeatType{rtStop};
};
