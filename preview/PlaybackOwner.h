// What a playback reports back to the player that owns it.
#pragma once

#include <cstdint>
#include <string>

#include "core/FFLogger.h"
#include "core/RGBBitmap.h"
#include "preview/PlayerTypes.h"

// Implemented by the player. Called on the playback's threads (read, video, play thread, audio
// callback); an implementation neither waits for the main thread nor calls the playback back,
// except for the requests its contract names.
class IPlaybackOwner {
 public:
  virtual ~IPlaybackOwner() = default;

  // A failure or a notice of the playback, logged once with the player as its sender; with
  // AStore (play thread only) also kept as the player's LastErrMsg.
  virtual void PlaybackLog(TLogLevel ALevel, const std::string& AMsg, bool AStore = false) = 0;
  // The playback announces a state: psPause (an opening paused has shown its pictures, or a
  // step ended) or psEnd (the end was reached and everything played).
  virtual void PlaybackState(TPlayState AState) = 0;
  // The playing position APosition (µs from the file start) after a refresh that dropped
  // nothing, or after the end of the pictures; ADuration is the file's (µs, -1 unknown).
  virtual void PlaybackPosition(int64_t APosition, int64_t ADuration) = 0;
  // A picture was shown; AAVDiffMs is the audio clock minus its time (ms) when sound is heard.
  virtual void PictureShown(double AAVDiffMs, bool AHasDiff) = 0;
  // A picture was dropped as late, or not decoded to keep up.
  virtual void PictureDropped() = 0;
  // Video thread: whether pictures go through the hook.
  virtual bool HookWanted() = 0;
  // Video thread: runs the hook on the picture about to be shown (RGB) at APTS (µs from the
  // file start). True when the bitmap, as the hook left it, is to be shown.
  virtual bool RunHook(TRGBBitmap& ABitmap, int64_t APTS) = 0;
};
