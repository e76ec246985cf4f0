// The preview player component: plays one media file at a time into a video surface, with
// its sound through SDL, and reports file-open, position and state notifications.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/FFBaseComponent.h"
#include "core/RGBConverter.h"
#include "preview/PlaybackOwner.h"
#include "preview/PlayerSettings.h"
#include "preview/PlayerTypes.h"
#include "preview/VideoSurface.h"
#include "probe/AVProbe.h"

class TVideoState;
struct AVInputFormat;

using TFileOpenEvent =
    std::function<void(void* Sender, int64_t ADuration, int32_t AFrameWidth, int32_t AFrameHeight,
                       int32_t& AScreenWidth, int32_t& AScreenHeight)>;
using TPositionEvent = std::function<void(void* Sender, int64_t APTS)>;
using TPlayStateEvent = std::function<void(void* Sender, TPlayState AState)>;
// ABitmap holds the picture about to be shown (RGB, 24 bits); what the handler leaves in it is
// shown. Runs on the video thread, which a closing playback waits for: the handler must not call
// the player.
using THookEvent = std::function<void(void* Sender, TRGBBitmap& ABitmap, int64_t APTS)>;

// Figures of the last playback, for velnor-play's --stats and the benchmark.
struct TPlaybackStats {
  int64_t PicturesShown = 0;
  int64_t PicturesDropped = 0;
  // Audio clock minus the shown picture's time, in ms, at each shown picture while sound
  // plays: positive when the sound is ahead of the picture.
  std::vector<double> AVDiffMs;
};

// All behaviour of the player. Methods are called from the main thread (the thread that
// serves TMainThreadQueue); OnFileOpen runs there, OnPosition and OnState there too unless
// TriggerEventInMainThread is off (then on the event thread), OnHook on the video thread.
class TCustomPlayer : public TFFBaseComponent, private IPlaybackOwner {
 public:
  TCustomPlayer();
  ~TCustomPlayer() override;
  TCustomPlayer(const TCustomPlayer&) = delete;
  TCustomPlayer& operator=(const TCustomPlayer&) = delete;

  // Stops any playback and plays AFileName into ASurface (null: decoded and timed but shown
  // nowhere). With APaused the first pictures are shown and playback then pauses. False with
  // LastErrMsg when the file cannot be played. A playback that reaches the end of its file
  // without a picture or any sound decoded keeps the reason in LastErrMsg before psEnd is
  // announced. With DisableDisplay pictures are left out when there is sound to play; a file
  // with only pictures still has them decoded and timed.
  bool Open(const std::string& AFileName, TVideoSurface* ASurface, bool APaused = false);
  // Ends the playback; with AWaitForStop returns once it is fully closed.
  void Stop(bool AWaitForStop);
  void Pause();
  void Resume();
  void TogglePause();
  void StepToNextFrame();
  void ToggleAudioDisplay();
  // Absolute seek to APTS µs from the file start (a byte position with sfByte).
  void Seek(int64_t APTS, TSeekFlags ASeekFlags = {}, bool AWaitForSeekEnd = false);
  // Relative seek by ADelta seconds from the master clock (ADelta x bit rate bytes with sfByte).
  void Seek(double ADelta, TSeekFlags ASeekFlags = {}, bool AWaitForSeekEnd = false);
  // The picture at the head of the picture queue (or on show) as a 24-bit bitmap owned by the
  // player, valid until the next call; 0 x 0 without video. APTS its position in µs, -1
  // without video.
  const TRGBBitmap& CurrentFrame();
  const TRGBBitmap& CurrentFrame(int64_t& APTS);
  // Kept for the window that owns the player: nothing needs telling when it moves.
  void UpdateScreenPosition() {}

  // Surface notifications, from any thread: the surface got a new size, needs repainting, or
  // its window was closed by the user.
  void SurfaceResized(int AWidth, int AHeight);
  void SurfaceExposed();
  void SurfaceClosed();

  // Properties.
  const std::string& FileName() const { return Finput_filename; }
  TVideoSurface* ScreenHandle() const { return FScreenHandle; }
  bool FullScreen() const { return FOptions.FullScreen; }
  TAVProbe& AVProbe() { return *FAVProbe; }
  int64_t CurrentPTS() const { return FCurrentPTS; }
  TPlayState PlayState() const { return FState; }
  bool Seeking();
  bool Paused();
  bool Playing() const { return FPlaying; }
  int32_t VideoStreamIndex();
  int32_t AudioStreamIndex();
  int32_t SubtitleStreamIndex();
  void SetVideoStreamIndex(int32_t AValue);
  void SetAudioStreamIndex(int32_t AValue);
  void SetSubtitleStreamIndex(int32_t AValue);
  float AspectRatio() const { return FControls.AspectRatio; }
  void SetAspectRatio(float AValue);
  TShowAudio ShowAudio() const { return FOptions.ShowAudio; }
  void SetShowAudio(TShowAudio AValue);
  // The forced input format's name; empty for none.
  std::string Format() const;
  // Throws std::invalid_argument "Unknown input format: %s" for a name the library does not
  // know (the empty name included).
  void SetFormat(const std::string& AName);
  bool DisableAudio() const { return FOptions.AudioDisabled; }
  void SetDisableAudio(bool AValue) { FOptions.AudioDisabled = AValue; }
  bool DisableVideo() const { return FOptions.VideoDisabled; }
  void SetDisableVideo(bool AValue) { FOptions.VideoDisabled = AValue; }
  bool DisableDisplay() const { return FOptions.DisplayDisabled; }
  void SetDisableDisplay(bool AValue) { FOptions.DisplayDisabled = AValue; }
  int32_t FrameWidth() const { return FOptions.FrameWidth; }
  void SetFrameWidth(int32_t AValue) { FOptions.FrameWidth = AValue; }
  int32_t FrameHeight() const { return FOptions.FrameHeight; }
  void SetFrameHeight(int32_t AValue) { FOptions.FrameHeight = AValue; }
  int32_t ScreenWidth() const { return Locked(FOptions.ScreenWidth); }
  void SetScreenWidth(int32_t AValue) { SetLocked(FOptions.ScreenWidth, AValue); }
  int32_t ScreenHeight() const { return Locked(FOptions.ScreenHeight); }
  void SetScreenHeight(int32_t AValue) { SetLocked(FOptions.ScreenHeight, AValue); }
  TAudioDriver AudioDriver() const { return FAudioDriver; }
  void SetAudioDriver(TAudioDriver AValue) { FAudioDriver = AValue; }
  TVideoDriver VideoDriver() const { return FVideoDriver; }
  void SetVideoDriver(TVideoDriver AValue) { FVideoDriver = AValue; }
  TAudioVolume AudioVolume() const { return FControls.AudioVolume; }
  void SetAudioVolume(TAudioVolume AValue);
  bool Mute() const { return FControls.Mute; }
  void SetMute(bool AValue) { FControls.Mute = AValue; }
  bool Hook() const { return FHook; }
  void SetHook(bool AValue) { FHook = AValue; }
  int64_t PlayTime() const { return FControls.PlayTime; }
  void SetPlayTime(int64_t AValue) { FControls.PlayTime = AValue; }
  TRepeatType RepeatType() const { return FControls.RepeatType; }
  void SetRepeatType(TRepeatType AValue) { FControls.RepeatType = AValue; }
  bool TriggerEventInMainThread() const { return FTriggerEventInMainThread; }
  void SetTriggerEventInMainThread(bool AValue) { FTriggerEventInMainThread = AValue; }
  bool VerticalFlip() const { return FControls.VerticalFlip; }
  void SetVerticalFlip(bool AValue) { FControls.VerticalFlip = AValue; }
  const std::string& VideoFilters() const { return FOptions.VideoFilters; }
  void SetVideoFilters(const std::string& AValue) { FOptions.VideoFilters = AValue; }
  bool is_full_screen() const { return FOptions.FullScreen; }
  void set_is_full_screen(bool AValue) { FOptions.FullScreen = AValue; }
  int32_t seek_by_bytes() const { return Locked(FOptions.SeekByBytes); }
  void set_seek_by_bytes(int32_t AValue) { SetLocked(FOptions.SeekByBytes, AValue); }
  int64_t start_time() const { return Locked(FOptions.StartTime); }
  void set_start_time(int64_t AValue) { SetLocked(FOptions.StartTime, AValue); }
  int32_t workaround_bugs() const { return FOptions.WorkaroundBugs; }
  void set_workaround_bugs(int32_t AValue) { FOptions.WorkaroundBugs = AValue; }
  int32_t debug_mv() const { return FOptions.DebugMv; }
  void set_debug_mv(int32_t AValue) { FOptions.DebugMv = AValue; }
  bool fast() const { return FOptions.Fast; }
  void set_fast(bool AValue) { FOptions.Fast = AValue; }
  bool genpts() const { return FOptions.GenPts; }
  void set_genpts(bool AValue) { FOptions.GenPts = AValue; }
  int32_t decoder_reorder_pts() const { return FOptions.DecoderReorderPts; }
  void set_decoder_reorder_pts(int32_t AValue) { FOptions.DecoderReorderPts = AValue; }
  int32_t framedrop() const { return FOptions.FrameDrop; }
  void set_framedrop(int32_t AValue) { FOptions.FrameDrop = AValue; }
  int32_t rdftspeed() const { return FOptions.RdftSpeed; }
  void set_rdftspeed(int32_t AValue) { FOptions.RdftSpeed = AValue; }
  int32_t lowres() const { return FOptions.Lowres; }
  void set_lowres(int32_t AValue) { FOptions.Lowres = AValue; }
  int32_t idct_algo() const { return FOptions.IdctAlgo; }
  void set_idct_algo(int32_t AValue) { FOptions.IdctAlgo = AValue; }
  int32_t error_recognition() const { return FOptions.ErrorRecognition; }
  void set_error_recognition(int32_t AValue) { FOptions.ErrorRecognition = AValue; }
  int32_t error_concealment() const { return FOptions.ErrorConcealment; }
  void set_error_concealment(int32_t AValue) { FOptions.ErrorConcealment = AValue; }
  Tav_sync_type av_sync_type() const { return FOptions.SyncType; }
  void set_av_sync_type(Tav_sync_type AValue) { FOptions.SyncType = AValue; }
  int32_t wanted_video_stream() const { return Locked(FOptions.WantedStream[0]); }
  void set_wanted_video_stream(int32_t AValue) { SetLocked(FOptions.WantedStream[0], AValue); }
  int32_t wanted_audio_stream() const { return Locked(FOptions.WantedStream[1]); }
  void set_wanted_audio_stream(int32_t AValue) { SetLocked(FOptions.WantedStream[1], AValue); }
  int32_t wanted_subtitle_stream() const { return Locked(FOptions.WantedStream[3]); }
  void set_wanted_subtitle_stream(int32_t AValue) { SetLocked(FOptions.WantedStream[3], AValue); }

  // Figures of the current or last playback; reset by Open. Any thread.
  TPlaybackStats Stats();

  TFileOpenEvent OnFileOpen;
  // Runs on the video thread, which the main thread may be waiting for (closing the stream when
  // it switches streams): it neither calls the player nor waits for the main thread.
  THookEvent OnHook;
  TPositionEvent OnPosition;
  TPlayStateEvent OnState;

 private:
  // What the playback reports (IPlaybackOwner).
  void PlaybackLog(TLogLevel ALevel, const std::string& AMsg, bool AStore) override;
  void PlaybackState(TPlayState AState) override;
  void PlaybackPosition(int64_t APosition, int64_t ADuration) override;
  void PictureShown(double AAVDiffMs, bool AHasDiff) override;
  void PictureDropped() override;
  bool HookWanted() override;
  bool RunHook(TRGBBitmap& ABitmap, int64_t APTS) override;

  // Logs AMsg at ALevel with the player as sender; with AStore keeps it as LastErrMsg.
  void ReportError(const std::string& AMsg, TLogLevel ALevel = llError, bool AStore = false);
  // Stores the state and puts it into the event ring; a state reported before the playback's
  // psPlay follows it.
  void AnnounceState(TPlayState AState);
  // The options as a playback takes them when it opens.
  TPlayerSettings Settings(const std::string& AFileName, bool APaused) const;
  // Puts back the options that hold for one playback only, and the position rules.
  void PerPlaybackReset();
  // One option under FOptionsLock.
  template <typename T>
  T Locked(const T& AOption) const {
    std::lock_guard<std::mutex> lock(FOptionsLock);
    return AOption;
  }
  template <typename T>
  void SetLocked(T& AOption, T AValue) {
    std::lock_guard<std::mutex> lock(FOptionsLock);
    AOption = AValue;
  }
  void StoreScreenSize(int32_t AWidth, int32_t AHeight);
  // The body of both Seeks: under FDataLock, unless a seek is pending, asks ATarget where to go
  // and requests the seek; then waits for its end (and its picture) when AWaitForSeekEnd.
  struct TSeekTarget {
    int64_t Target = 0;
    int64_t Rel = 0;
  };
  void SeekTo(TSeekFlags ASeekFlags, bool AWaitForSeekEnd,
              const std::function<TSeekTarget(const AVFormatContext&, double)>& ATarget);
  bool SwitchStream(int32_t AValue, int AType);
  // Posts an event to the play thread of the playback, if there is one.
  void PostToPlayback(int AType, int AWidth = 0, int AHeight = 0);
  void PlayThread();
  void EventThread();
  // Closes and frees the playback; FDataLock held.
  void ClosePlayback();
  bool InitAudio();
  void ShutdownAudio();

  // The options, which a playback copies when it opens (FileName and OpenPaused are Open's):
  // set and read on the main thread, except those that also change elsewhere, which are read
  // and written under FOptionsLock: the surface size (SurfaceResized, any thread) and the
  // options of one playback (WantedStream, SeekByBytes, StartTime: put back when a playback
  // closes, on the play thread).
  TPlayerSettings FOptions;
  mutable std::mutex FOptionsLock;
  std::string Finput_filename;  // the file of the playback Open last opened
  TAudioDriver FAudioDriver = adDefault;
  TVideoDriver FVideoDriver = vdDefault;
  bool FTriggerEventInMainThread = true;
  std::unique_ptr<TAVProbe> FAVProbe;
  TVideoSurface* FScreenHandle = nullptr;
  // CurrentFrame's picture and converter (made on first use): main thread.
  std::unique_ptr<TRGBConverter> FRGBContext;
  TRGBBitmap FRGBBitmap;

  // What the user changes while a playback plays; the playback reads it. Any thread.
  TPlayerControls FControls;
  std::atomic<bool> FHook{false};

  // The playback: made by Open, closed and freed under FDataLock (by the play thread at its
  // end, or by Open when it fails). The play thread holds FDataLock while it handles one event,
  // the main thread while it makes a request; neither waits for the other while holding it.
  TServedMutex FDataLock;
  std::unique_ptr<TVideoState> FVideoState;
  std::atomic<bool> FPlaying{false};  // FVideoState exists
  std::thread FPlayThread;
  TManualEvent FStopEvent{true};  // the play thread has ended

  // The position rules: the play thread only (CurrentPTS is read anywhere).
  std::atomic<int64_t> FLastPTS;
  std::atomic<int64_t> FCurrentPTS{-1};

  // Notifications: the event ring and the event thread that delivers it.
  TPlayEvent FPlayEvent;
  std::thread FEventThread;
  TManualEvent FEventThreadDone{false};
  std::atomic<bool> FDestroying{false};
  TPlayState FEventState = psStop;  // event thread
  int64_t FEventPTS = 0;            // event thread
  std::atomic<TPlayState> FState{psStop};
  // Announcements keep their order: none before the playback's psPlay, none after its psStop.
  std::mutex FAnnounceLock;
  bool FPlayAnnounced = false;          // FAnnounceLock
  std::vector<TPlayState> FHeldStates;  // FAnnounceLock: reported before psPlay

  std::mutex FAudioLock;  // SDL's audio subsystem: initialised while a playback exists
  bool FAudioInitialised = false;
  std::mutex FStatsLock;
  TPlaybackStats FStats;
};

// The player that applications own.
class TFFPlayer : public TCustomPlayer {
 public:
  TFFPlayer() = default;
};
