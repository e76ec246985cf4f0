// The preview player component: opening and stopping playbacks, the play thread, requests
// (pause, step, seek, stream switching) and properties.
#include "preview/FFPlayer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>

#include "core/FFLogger.h"
#include "core/MainThreadQueue.h"
#include "preview/VideoState.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Marks the per-playback times that are unset: no PTS yet, or no play-time limit.
constexpr int64_t kUnsetTime = AV_NOPTS_VALUE;

}  // namespace

TCustomPlayer::TCustomPlayer()
    : TFFBaseComponent(kPlayerLibraries),
      FAVProbe(std::make_unique<TAVProbe>()),
      FLastPTS(kUnsetTime) {
  PerPlaybackReset();
  // The event thread runs for the player's whole life, whether or not anything plays.
  FEventThread = std::thread([this] { EventThread(); });
}

TCustomPlayer::~TCustomPlayer() {
  FDestroying = true;
  // Stop waits for the play thread, which has closed the playback by the time it returns.
  Stop(true);
  // The event thread may be handing a notification to the main thread right now: the main
  // thread serves while it waits for the thread to end.
  FPlayEvent.Close();
  WaitServing([this] { return FEventThreadDone.IsSet(); });
  FEventThread.join();
  // A player that never bound its libraries never gave the probe a file.
  if (AVLibLoaded())
    FAVProbe->SetFileHandle(nullptr);
}

void TCustomPlayer::PerPlaybackReset() {
  FLastPTS = kUnsetTime;
  FCurrentPTS = -1;
  FControls.Step = false;
  {
    // Only the per-file options go back to their defaults here. The other options stay as set for
    // the next Open.
    const TPlayerSettings defaults;
    std::lock_guard<std::mutex> lock(FOptionsLock);
    FOptions.WantedStream = defaults.WantedStream;
    FOptions.SeekByBytes = defaults.SeekByBytes;
    FOptions.StartTime = defaults.StartTime;
  }
  FControls.PlayTime = kUnsetTime;
  FControls.RepeatType = rtStop;
  FControls.VerticalFlip = false;
}

TPlayerSettings TCustomPlayer::Settings(const std::string& AFileName, bool APaused) const {
  TPlayerSettings s;
  {
    std::lock_guard<std::mutex> lock(FOptionsLock);
    s = FOptions;
  }
  // The file name kept for the playback is cut to its first 1024 characters.
  s.FileName = AFileName.substr(0, 1024);
  s.OpenPaused = APaused;
  return s;
}

void TCustomPlayer::StoreScreenSize(int32_t AWidth, int32_t AHeight) {
  std::lock_guard<std::mutex> lock(FOptionsLock);
  FOptions.ScreenWidth = AWidth;
  FOptions.ScreenHeight = AHeight;
}

bool TCustomPlayer::InitAudio() {
  std::lock_guard<std::mutex> lock(FAudioLock);
  // The audio subsystem starts at most once until ShutdownAudio, with FAudioLock serialising both
  // calls. A null driver leaves the choice to SDL.
  if (FAudioInitialised)
    return true;
  const char* driver = nullptr;
  if (FAudioDriver == adDirectSound)
    driver = "pulseaudio";
  else if (FAudioDriver == adWaveOut)
    driver = "alsa";
  if (SDL_AudioInit(driver) != 0)
    return false;
  FAudioInitialised = true;
  TFFLogger::Instance().Log(this, llDebug,
                            std::string("using audio driver: ") + SDL_GetCurrentAudioDriver());
  return true;
}

void TCustomPlayer::ShutdownAudio() {
  std::lock_guard<std::mutex> lock(FAudioLock);
  if (!FAudioInitialised)
    return;
  SDL_AudioQuit();
  FAudioInitialised = false;
}

bool TCustomPlayer::Open(const std::string& AFileName, TVideoSurface* ASurface, bool APaused) {
  if (!AVLibLoaded()) {
    ReportError("libav or libsdl not loaded.", llError, true);
    return false;
  }
  // Any earlier playback ends first, and its end shuts the audio down before it is started again
  // here.
  Stop(true);
  if (!InitAudio()) {
    ReportError("Could not initialize SDL with ScreenHandle(" +
                    std::to_string(reinterpret_cast<uintptr_t>(ASurface)) + "): " + SDL_GetError(),
                llError, true);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(FStatsLock);
    FStats = TPlaybackStats();
  }
  FScreenHandle = ASurface;
  // Opening paused clears stepping, so the first picture does not step on.
  if (APaused)
    FControls.Step = false;
  FLastErrMsg.clear();
  std::unique_ptr<TVideoState> is;
  try {
    is = std::make_unique<TVideoState>(Settings(AFileName, APaused), FControls,
                                       static_cast<IPlaybackOwner&>(*this), ASurface);
    is->Start();
  } catch (const std::exception& e) {
    ReportError(std::string("could not start the playback: ") + e.what(), llError, true);
    is.reset();
    ShutdownAudio();
    return false;
  }
  TVideoState& playback = *is;
  // Opened becomes non-zero when the read thread has finished opening: 1 for success, any other
  // value for failure. WaitServing lets the main thread serve while it waits.
  WaitServing([&playback] { return playback.Opened != 0; });
  // What the opening logged is delivered before Open returns.
  if (TMainThreadQueue::IsMainThread())
    TMainThreadQueue::Instance().CheckSynchronize(0);
  if (playback.Opened != 1) {
    const std::string reason = playback.open_error;
    // The failed playback is destroyed before the per-playback settings are reset and the audio
    // stops.
    is.reset();  // joins the read thread
    PerPlaybackReset();
    ShutdownAudio();
    ReportError(reason, llError, true);
    return false;
  }
  // The audio display is set up only for playbacks without video.
  if (!is->HasVideo() && !FOptions.DisplayDisabled)
    is->SetShowAudio(FOptions.ShowAudio);
  is->StartRefresh();
  Finput_filename = AFileName;
  FAVProbe->SetFileHandle(is->FormatContext());

  // The file-open notification; Open runs on the main thread.
  FRGBContext.reset();
  const int64_t duration = is->IsImage2 ? 0 : is->Duration;
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  is->FrameSize(frameWidth, frameHeight);
  if (OnFileOpen) {
    int32_t w = ScreenWidth();
    int32_t h = ScreenHeight();
    // The handler may change w and h, and the values it leaves become the stored screen size.
    OnFileOpen(this, duration, frameWidth, frameHeight, w, h);
    StoreScreenSize(w, h);
  }
  // When no size is known yet, the surface's client area is used if it is positive.
  if (ASurface && (ScreenWidth() == 0 || ScreenHeight() == 0)) {
    int w = 0;
    int h = 0;
    ASurface->GetClientSize(w, h);
    if (w > 0 && h > 0)
      StoreScreenSize(w, h);
  }
  is->SetScreenSize(ScreenWidth(), ScreenHeight());
  {
    // The playback is published under FDataLock, which the request methods take before they look
    // at FVideoState.
    std::lock_guard<TServedMutex> lock(FDataLock);
    FVideoState = std::move(is);
    FPlaying = true;
  }
  FStopEvent.Reset();
  try {
    FPlayThread = std::thread([this] { PlayThread(); });
  } catch (const std::system_error& e) {
    std::lock_guard<TServedMutex> lock(FDataLock);
    // Without a play thread, the playback is closed here, and the stop event is set so Stop does
    // not wait for a thread that never ran.
    ClosePlayback();
    FStopEvent.Set();
    ReportError(std::string("could not start the playback: ") + e.what(), llError, true);
    return false;
  }
  return true;
}

void TCustomPlayer::PlayThread() {
  AnnounceState(psPlay);
  try {
    // RunEvents handles events until the playback quits. It gets FDataLock, the lock that guards
    // FVideoState in the request methods.
    FVideoState->RunEvents(FDataLock);
  } catch (const std::exception& e) {
    ReportError(std::string("PlayThread Exception: ") + e.what(), llFatal);
  }
  {
    std::lock_guard<TServedMutex> lock(FDataLock);
    ClosePlayback();
  }
  AnnounceState(psStop);
  // The stop event is set last, after the playback is closed and psStop is told. Stop's wait
  // therefore ends only after the playback is gone.
  FStopEvent.Set();
}

void TCustomPlayer::ClosePlayback() {
  // Each caller holds FDataLock.
  if (!FVideoState)
    return;
  // The probe reads the playback's file: it lets go before the file closes.
  FAVProbe->SetFileHandle(nullptr);
  FVideoState->Close();
  FVideoState.reset();
  FPlaying = false;
  PerPlaybackReset();
  ShutdownAudio();
}

void TCustomPlayer::Stop(bool AWaitForStop) {
  {
    std::lock_guard<TServedMutex> lock(FDataLock);
    if (FVideoState) {
      // A paused playback is resumed and stepping cleared before the quit event is posted.
      if (FVideoState->Paused())
        FVideoState->TogglePause();
      FControls.Step = false;
      FVideoState->PostEvent({TVideoState::evQuit, 0, 0});
    }
  }
  if (!AWaitForStop)
    return;
  if (FPlayThread.joinable()) {
    // The main thread keeps serving while it waits, because the play thread's closing and
    // notifications may need it.
    WaitServing([this] { return FStopEvent.IsSet(); });
    FPlayThread.join();
  }
  ShutdownAudio();
}

void TCustomPlayer::SeekTo(
    TSeekFlags ASeekFlags, bool AWaitForSeekEnd,
    const std::function<TSeekTarget(const AVFormatContext&, double)>& ATarget) {
  TVideoState* is = nullptr;
  {
    std::lock_guard<TServedMutex> lock(FDataLock);
    // A new seek is ignored while one is still pending.
    if (!FVideoState || FVideoState->SeekPending())
      return;
    is = FVideoState.get();
    // The target is computed under the lock, from the current master clock in seconds.
    const TSeekTarget t = ATarget(*is->FormatContext(), is->GetMasterClock());
    is->RequestSeek(t.Target, t.Rel, ASeekFlags.Bits());
  }
  if (!AWaitForSeekEnd)
    return;
  // The play thread may close the playback meanwhile: each look at it is under FDataLock.
  const auto done = [this, is](bool APicture) {
    // try_to_lock keeps the wait from blocking on FDataLock. A busy lock means "not yet", and the
    // check runs again.
    std::unique_lock<TServedMutex> lock(FDataLock, std::try_to_lock);
    if (!lock)
      return false;  // looked at again when the lock is let go
    // A playback that was closed or replaced meanwhile counts as done.
    if (FVideoState.get() != is)
      return true;
    return APicture ? !is->HasVideo() || is->PictureEvent().IsSet() : is->SeekEvent().IsSet();
  };
  WaitServing([&] { return done(false); });
  // After the seek itself, the wait goes on until the picture at the new place is shown. Playbacks
  // without video skip this second wait.
  WaitServing([&] { return done(true); });
}

void TCustomPlayer::Seek(int64_t APTS, TSeekFlags ASeekFlags, bool AWaitForSeekEnd) {
  SeekTo(ASeekFlags, AWaitForSeekEnd, [&](const AVFormatContext& AContext, double) {
    TSeekTarget t{APTS, 0};
    // A byte seek uses APTS as a byte position, unchanged and with Rel 0.
    if (!ASeekFlags.Contains(sfByte)) {
      // Times are clamped to the container duration and then moved by its start time. For example,
      // 5,000,000 µs with start_time 1,000,000 becomes 6,000,000.
      if (AContext.duration != AV_NOPTS_VALUE)
        t.Target = std::min(t.Target, AContext.duration);
      if (AContext.start_time != AV_NOPTS_VALUE)
        t.Target += AContext.start_time;
      t.Rel = APTS <= 0 ? 1 : 0;
    }
    return t;
  });
}

void TCustomPlayer::Seek(double ADelta, TSeekFlags ASeekFlags, bool AWaitForSeekEnd) {
  SeekTo(ASeekFlags, AWaitForSeekEnd, [&](const AVFormatContext& AContext, double AMaster) {
    TSeekTarget t{};
    if (ASeekFlags.Contains(sfByte)) {
      // The delta is turned into bytes from the bit rate: 10 s at 1,000,000 bit/s gives 1,250,000
      // bytes. Without a bit rate, each unit of ADelta counts as 180,000 bytes.
      const double bytes = AContext.bit_rate > 0
                               ? ADelta * static_cast<double>(AContext.bit_rate) / 8.0
                               : ADelta * 180000.0;
      const int64_t pos = AContext.pb ? avio_tell(AContext.pb) : 0;
      t.Rel = std::llround(bytes);
      t.Target = pos + t.Rel;
    } else {
      // Example: master 12.5 s and delta -5 s give target 7,500,000 µs and Rel -5,000,000.
      t.Target = std::llround((AMaster + ADelta) * 1000000.0);
      t.Rel = std::llround(ADelta * 1000000.0);
    }
    return t;
  });
}

void TCustomPlayer::Pause() {
  std::lock_guard<TServedMutex> lock(FDataLock);
  if (!FVideoState || FVideoState->Paused())
    return;
  FVideoState->TogglePause();
  // Pause, Resume and TogglePause all clear stepping, so an explicit change of state ends a step
  // in progress.
  FControls.Step = false;
  AnnounceState(psPause);
}

void TCustomPlayer::Resume() {
  std::lock_guard<TServedMutex> lock(FDataLock);
  if (!FVideoState || !FVideoState->Paused())
    return;
  FVideoState->TogglePause();
  FControls.Step = false;
  AnnounceState(psResume);
}

void TCustomPlayer::TogglePause() {
  std::lock_guard<TServedMutex> lock(FDataLock);
  if (!FVideoState)
    return;
  FVideoState->TogglePause();
  FControls.Step = false;
  AnnounceState(FVideoState->Paused() ? psPause : psResume);
}

void TCustomPlayer::StepToNextFrame() {
  std::lock_guard<TServedMutex> lock(FDataLock);
  if (!FVideoState)
    return;
  // Stepping is on before the pictures run again, so that the first one pauses them.
  const bool wasStepping = FControls.Step.exchange(true);
  if (FVideoState->Paused())
    FVideoState->TogglePause();
  // psStep is told only when stepping starts, not for each further step.
  if (!wasStepping)
    AnnounceState(psStep);
}

void TCustomPlayer::ToggleAudioDisplay() {
  std::lock_guard<TServedMutex> lock(FDataLock);
  if (!FVideoState)
    return;
  // The display mode cycles 0, 1, 2, then back to 0. The redisplay event redraws the surface at
  // once.
  FVideoState->SetShowAudio((FVideoState->ShowAudio() + 1) % 3);
  FVideoState->PostEvent({TVideoState::evRedisplay, 0, 0});
}

bool TCustomPlayer::Paused() {
  std::lock_guard<TServedMutex> lock(FDataLock);
  // Without a playback, the player counts as paused.
  return !FVideoState || FVideoState->Paused();
}

bool TCustomPlayer::Seeking() {
  std::lock_guard<TServedMutex> lock(FDataLock);
  return FVideoState && FVideoState->Seeking();
}

int32_t TCustomPlayer::VideoStreamIndex() {
  std::lock_guard<TServedMutex> lock(FDataLock);
  return FVideoState ? FVideoState->StreamIndex(AVMEDIA_TYPE_VIDEO) : -1;
}

int32_t TCustomPlayer::AudioStreamIndex() {
  std::lock_guard<TServedMutex> lock(FDataLock);
  return FVideoState ? FVideoState->StreamIndex(AVMEDIA_TYPE_AUDIO) : -1;
}

int32_t TCustomPlayer::SubtitleStreamIndex() {
  std::lock_guard<TServedMutex> lock(FDataLock);
  return FVideoState ? FVideoState->StreamIndex(AVMEDIA_TYPE_SUBTITLE) : -1;
}

bool TCustomPlayer::SwitchStream(int32_t AValue, int AType) {
  std::lock_guard<TServedMutex> lock(FDataLock);
  if (!FVideoState)
    return false;
  const bool subtitle = AType == AVMEDIA_TYPE_SUBTITLE;
  const int current = FVideoState->StreamIndex(AType);
  if (AValue == current)
    return true;
  // A subtitle may be switched from or to -1, meaning none. Audio and video need a real stream.
  if (current < (subtitle ? -1 : 0)) {
    ReportError("the current stream is not valid.", llError, true);
    return false;
  }
  const AVFormatContext* ic = FVideoState->FormatContext();
  if (AValue < (subtitle ? -1 : 0) || AValue >= static_cast<int>(ic->nb_streams)) {
    ReportError("the stream index is not valid.", llError, true);
    return false;
  }
  if (AValue >= 0) {
    const AVCodecParameters* par = ic->streams[AValue]->codecpar;
    if (par->codec_type != AType) {
      ReportError("the stream type is not matched.", llError, true);
      return false;
    }
    // Audio streams without a sample rate or channels cannot be played, so they are refused.
    if (AType == AVMEDIA_TYPE_AUDIO && (par->sample_rate == 0 || par->ch_layout.nb_channels == 0)) {
      ReportError("the audio stream is not invalid.", llError, true);
      return false;
    }
  }
  return FVideoState->SwitchStream(AType, AValue);
}

void TCustomPlayer::SetVideoStreamIndex(int32_t AValue) {
  SwitchStream(AValue, AVMEDIA_TYPE_VIDEO);
}

void TCustomPlayer::SetAudioStreamIndex(int32_t AValue) {
  SwitchStream(AValue, AVMEDIA_TYPE_AUDIO);
}

void TCustomPlayer::SetSubtitleStreamIndex(int32_t AValue) {
  SwitchStream(AValue, AVMEDIA_TYPE_SUBTITLE);
}

void TCustomPlayer::PostToPlayback(int AType, int AWidth, int AHeight) {
  std::lock_guard<TServedMutex> lock(FDataLock);
  if (FVideoState)
    FVideoState->PostEvent({static_cast<TVideoState::TEventType>(AType), AWidth, AHeight});
}

void TCustomPlayer::SetAspectRatio(float AValue) {
  // A redisplay is posted only when the ratio actually changes.
  if (FControls.AspectRatio.exchange(AValue) != AValue)
    PostToPlayback(TVideoState::evRedisplay);
}

void TCustomPlayer::SetShowAudio(TShowAudio AValue) {
  // The option is stored even without a playback, so the next Open uses it.
  FOptions.ShowAudio = AValue;
  std::lock_guard<TServedMutex> lock(FDataLock);
  if (FVideoState && FVideoState->HasAudio() && !FOptions.DisplayDisabled)
    FVideoState->SetShowAudio(AValue);
}

std::string TCustomPlayer::Format() const {
  return FOptions.InputFormat ? FOptions.InputFormat->name : "";
}

void TCustomPlayer::SetFormat(const std::string& AName) {
  if (!AVLibLoaded()) {
    ReportError("libav or libsdl not loaded.", llError, true);
    return;
  }
  const AVInputFormat* format = AName.empty() ? nullptr : av_find_input_format(AName.c_str());
  // An empty name also ends here, because no lookup is made and format stays null.
  if (!format)
    throw std::invalid_argument("Unknown input format: " + AName);
  FOptions.InputFormat = format;
}

void TCustomPlayer::SetAudioVolume(TAudioVolume AValue) {
  // The volume is kept between 0 and kMaxAudioVolume. For example, -5 becomes 0.
  FControls.AudioVolume = std::clamp(AValue, 0, kMaxAudioVolume);
}

const TRGBBitmap& TCustomPlayer::CurrentFrame() {
  int64_t pts = 0;
  return CurrentFrame(pts);
}

const TRGBBitmap& TCustomPlayer::CurrentFrame(int64_t& APTS) {
  std::lock_guard<TServedMutex> lock(FDataLock);
  APTS = -1;
  int width = -1;
  int height = -1;
  if (FVideoState)
    FVideoState->FrameSize(width, height);
  // When there is no playback or no frame size, the result is an empty bitmap and APTS stays -1.
  if (width < 0) {
    FRGBBitmap.Resize(0, 0);
    return FRGBBitmap;
  }
  FRGBBitmap.Resize(width, height);
  if (!FRGBContext)
    FRGBContext = std::make_unique<TRGBConverter>();
  const double time = FVideoState->CaptureCurrent(FRGBBitmap, *FRGBContext);
  // A time from -1 up to, but not including, 0 leaves APTS at -1. Other times become microseconds
  // from StartTime.
  if (time >= 0 || time < -1)
    APTS = std::llround(time * 1000000.0) - FVideoState->StartTime;
  return FRGBBitmap;
}

void TCustomPlayer::SurfaceResized(int AWidth, int AHeight) {
  // Only a positive size is stored, but the resize event is posted in every case.
  if (AWidth > 0 && AHeight > 0)
    StoreScreenSize(AWidth, AHeight);
  PostToPlayback(TVideoState::evResize, AWidth, AHeight);
}

void TCustomPlayer::SurfaceExposed() {
  PostToPlayback(TVideoState::evExpose);
}

void TCustomPlayer::SurfaceClosed() {
  PostToPlayback(TVideoState::evQuit);
}
