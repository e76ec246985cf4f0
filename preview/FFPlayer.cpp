// The preview player component: opening and stopping playbacks, the play thread and its
// event loop, the event ring and its thread, requests (pause, step, seek, stream switching)
// and the position and end rules.
#include "preview/FFPlayer.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "core/FFLogger.h"
#include "core/MainThreadQueue.h"
#include "preview/VideoState.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr int64_t kUnsetTime = AV_NOPTS_VALUE;

bool OnMainThread() {
  return TMainThreadQueue::IsMainThread();
}

}  // namespace

void TManualEvent::Set() {
  std::lock_guard<std::mutex> lock(FLock);
  FSet = true;
  FCond.notify_all();
}

void TManualEvent::Reset() {
  std::lock_guard<std::mutex> lock(FLock);
  FSet = false;
}

bool TManualEvent::IsSet() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FSet;
}

bool TManualEvent::WaitFor(int AMs) const {
  std::unique_lock<std::mutex> lock(FLock);
  return FCond.wait_for(lock, std::chrono::milliseconds(AMs), [this] { return FSet; });
}

void TPlayEvent::Put(int32_t AKind, int64_t AValue) {
  std::lock_guard<std::mutex> lock(Lock);
  const int newest = (Tailer + kSize - 1) % kSize;
  if (FCount > 0 && Events[static_cast<size_t>(newest)].Kind == AKind) {
    Events[static_cast<size_t>(newest)].Value = AValue;
  } else {
    if (FCount == kSize) {
      Header = (Header + 1) % kSize;
      --FCount;
    }
    Events[static_cast<size_t>(Tailer)] = {AKind, AValue};
    Tailer = (Tailer + 1) % kSize;
    ++FCount;
  }
  Event.Set();
}

TPlayEventEntry TPlayEvent::Get() {
  std::lock_guard<std::mutex> lock(Lock);
  if (FCount == 0)
    return {};
  const TPlayEventEntry entry = Events[static_cast<size_t>(Header)];
  Header = (Header + 1) % kSize;
  if (--FCount == 0)
    Event.Reset();
  return entry;
}

int TPlayEvent::Count() {
  std::lock_guard<std::mutex> lock(Lock);
  return FCount;
}

TCustomPlayer::TCustomPlayer()
    : TFFBaseComponent(kPlayerLibraries),
      Fstart_time(kUnsetTime),
      FLastPTS(kUnsetTime),
      FAVProbe(std::make_unique<TAVProbe>()),
      FPlayTime(kUnsetTime) {
  PerPlaybackReset();
  FEventThreadEnd = false;
  FEventThread = std::thread([this] { EventThread(); });
}

TCustomPlayer::~TCustomPlayer() {
  FDestroying = true;
  Stop(true);
  FEventThreadEnd = true;
  FPlayEvent.Event.Set();
  // The event thread may be handing a notification to the main thread right now: the main
  // thread serves while it waits for it.
  if (FEventThread.joinable()) {
    if (OnMainThread()) {
      std::atomic<bool> joined{false};
      std::thread joiner([this, &joined] {
        FEventThread.join();
        joined = true;
      });
      TMainThreadQueue::Instance().ServeUntil([&joined] { return joined.load(); }, 5);
      joiner.join();
    } else {
      FEventThread.join();
    }
  }
  // A player that never bound its libraries never gave the probe a file.
  if (AVLibLoaded())
    FAVProbe->SetFileHandle(nullptr);
}

void TCustomPlayer::ReportError(const std::string& AMsg, TLogLevel ALevel, bool AStore) {
  if (AStore)
    FLastErrMsg = AMsg;
  TFFLogger::Instance().Log(this, ALevel, AMsg);
}

std::unique_lock<std::timed_mutex> TCustomPlayer::LockData() {
  std::unique_lock<std::timed_mutex> lock(FDataLock, std::defer_lock);
  const bool main = OnMainThread();
  while (!lock.try_lock_for(std::chrono::milliseconds(main ? 5 : 100))) {
    if (main)
      TMainThreadQueue::Instance().CheckSynchronize(0);
  }
  return lock;
}

void TCustomPlayer::WaitServing(const std::function<bool()>& ADone) {
  if (OnMainThread()) {
    while (!ADone())
      TMainThreadQueue::Instance().CheckSynchronize(10);
  } else {
    while (!ADone())
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TCustomPlayer::PerPlaybackReset() {
  FLastPTS = kUnsetTime;
  FCurrentPTS = -1;
  Fstep = false;
  for (int32_t& wanted : Fwanted_stream)
    wanted = -1;
  Fseek_by_bytes = -1;
  Fstart_time = kUnsetTime;
  FPlayTime = kUnsetTime;
  FRepeatType = rtStop;
  FVerticalFlip = false;
  FSeekEvent.Set();
  FSeeking = false;
}

bool TCustomPlayer::InitAudio() {
  std::lock_guard<std::mutex> lock(FAudioLock);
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

void TCustomPlayer::PushEvent(TQueuedEvent AEvent) {
  std::lock_guard<std::mutex> lock(FQueueLock);
  FQueue.push_back(AEvent);
  FQueueCond.notify_one();
}

bool TCustomPlayer::WaitEvent(TQueuedEvent& AEvent) {
  std::unique_lock<std::mutex> lock(FQueueLock);
  FQueueCond.wait(lock, [this] { return !FQueue.empty(); });
  AEvent = FQueue.front();
  FQueue.pop_front();
  return true;
}

bool TCustomPlayer::Open(const std::string& AFileName, TVideoSurface* ASurface, bool APaused) {
  if (!AVLibLoaded()) {
    ReportError("libav or libsdl not loaded.", llError, true);
    return false;
  }
  Stop(true);
  if (!InitAudio()) {
    ReportError("Could not initialize SDL with ScreenHandle(" +
                    std::to_string(reinterpret_cast<uintptr_t>(ASurface)) + "): " + SDL_GetError(),
                llError, true);
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(FQueueLock);
    FQueue.clear();
  }
  {
    std::lock_guard<std::mutex> lock(FStatsLock);
    FStats = TPlaybackStats();
  }
  FScreenHandle = ASurface;
  auto* is = new (std::nothrow) TVideoState(this);
  if (!is) {
    ReportError("av_mallocz() failed.", llError, true);
    ShutdownAudio();
    return false;
  }
  if (APaused) {
    is->paused = 1;
    is->open_paused = 1;
    Fstep = false;
  }
  is->filename = AFileName.substr(0, 1024);
  is->av_sync_type = Fav_sync_type;
  FLastErrMsg.clear();
  try {
    is->StartReadThread();
  } catch (const std::system_error&) {
    ReportError("SDL_CreateThread() failed.", llError, true);
    delete is;
    ShutdownAudio();
    return false;
  }
  WaitServing([is] { return is->Opened != 0; });
  if (is->Opened != 1) {
    WaitServing([is] { return is->Opened == -2; });
    is->parse_tid.join();
    delete is;
    PerPlaybackReset();
    ShutdownAudio();
    TFFLogger::Instance().Log(this, llError, FLastErrMsg);
    return false;
  }
  if (is->video_stream < 0 && !Fdisplay_disable)
    is->show_audio = FShowAudio;
  FVideoState = is;
  is->StartRefreshThread();

  Finput_filename = AFileName;
  FAVProbe->SetFileHandle(is->ic);

  // The file-open notification; Open runs on the main thread.
  FRGBContext.reset();
  const int64_t duration = is->IsImage2 ? 0 : is->Duration;
  const int32_t frameWidth = is->video_ctx ? is->video_ctx->width : -1;
  const int32_t frameHeight = is->video_ctx ? is->video_ctx->height : -1;
  if (OnFileOpen) {
    int32_t w = Fscreen_width;
    int32_t h = Fscreen_height;
    OnFileOpen(this, duration, frameWidth, frameHeight, w, h);
    Fscreen_width = w;
    Fscreen_height = h;
  }
  if (ASurface && (Fscreen_width == 0 || Fscreen_height == 0)) {
    int w = 0;
    int h = 0;
    ASurface->GetClientSize(w, h);
    if (w > 0 && h > 0) {
      Fscreen_width = w;
      Fscreen_height = h;
    }
  }
  FStopEvent.Reset();
  FPlayThread = std::thread([this] { PlayThread(); });
  return true;
}

void TCustomPlayer::PlayThread() {
  AnnounceState(psPlay);
  try {
    EventLoop();
  } catch (const std::exception& e) {
    ReportError(std::string("PlayThread Exception: ") + e.what(), llFatal);
    std::lock_guard<std::timed_mutex> lock(FDataLock);
    ClosePlayback();
  }
  AnnounceState(psStop);
  FStopEvent.Set();
}

void TCustomPlayer::EventLoop() {
  for (;;) {
    TQueuedEvent event;
    WaitEvent(event);
    std::lock_guard<std::timed_mutex> lock(FDataLock);
    TVideoState* is = FVideoState;
    if (!is) {
      ShutdownAudio();
      return;
    }
    switch (event.Type) {
      case evSDLQuit:
      case evQuit:
        ClosePlayback();
        return;
      case evResize:
        is->SurfaceResized(event.Width, event.Height);
        break;
      case evExpose:
        if (is->paused)
          is->VideoRefresh(false);
        else
          is->VideoDisplay(nullptr);
        break;
      case evAlloc:
        is->AllocPicture();
        break;
      case evRefresh:
        is->VideoRefresh(true);
        is->refresh = 0;
        break;
      case evRedisplay:
        is->VideoOpen(true);
        if (FScreenHandle)
          FScreenHandle->FillBlack();
        is->VideoDisplay(nullptr);
        break;
    }
  }
}

void TCustomPlayer::ClosePlayback() {
  TVideoState* is = FVideoState;
  if (!is)
    return;
  is->Close();
  FVideoState = nullptr;
  delete is;
  PerPlaybackReset();
  ShutdownAudio();
}

void TCustomPlayer::JoinPlayThread() {
  if (!FPlayThread.joinable())
    return;
  WaitServing([this] { return FStopEvent.IsSet(); });
  FPlayThread.join();
}

void TCustomPlayer::Stop(bool AWaitForStop) {
  {
    std::unique_lock<std::timed_mutex> lock = LockData();
    TVideoState* is = FVideoState;
    if (is) {
      if (is->paused)
        is->StreamTogglePause();
      Fstep = false;
      PushEvent({evQuit, 0, 0});
    }
  }
  if (!AWaitForStop)
    return;
  int counter = 1;
  while (FVideoState) {
    if (FStopEvent.WaitFor(100))
      break;
    if (OnMainThread())
      TMainThreadQueue::Instance().CheckSynchronize(0);
    if (!FVideoState)
      break;
    std::unique_lock<std::timed_mutex> lock(FDataLock, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(100)))
      continue;
    TVideoState* is = FVideoState;
    if (!is)
      break;
    ++counter;
    if ((counter <= 10 || !is->Reading) && counter <= 20) {
      PushEvent({evQuit, 0, 0});
      continue;
    }
    // The play thread does not answer: close here, then let it end.
    ClosePlayback();
    PushEvent({evQuit, 0, 0});
    break;
  }
  JoinPlayThread();
  ShutdownAudio();
}

void TCustomPlayer::AnnounceState(TPlayState AState) {
  FState = AState;
  if (OnState)
    FPlayEvent.Put(TPlayEvent::kState, AState);
  else if (AState == psStop)
    FPlayEvent.Put(TPlayEvent::kFinish, 0);
}

void TCustomPlayer::EventThread() {
  while (!FEventThreadEnd) {
    const TPlayEventEntry entry = FPlayEvent.Get();
    if (entry.Kind == 0) {
      FPlayEvent.Event.WaitFor(100);
      continue;
    }
    if (FDestroying || (entry.Kind != TPlayEvent::kPosition && entry.Kind != TPlayEvent::kState))
      continue;
    std::function<void()> deliver;
    if (entry.Kind == TPlayEvent::kPosition) {
      FEventPTS = entry.Value;
      deliver = [this, pts = entry.Value] {
        if (!FDestroying && OnPosition)
          OnPosition(this, pts);
      };
    } else {
      FEventState = static_cast<TPlayState>(entry.Value);
      deliver = [this, state = static_cast<TPlayState>(entry.Value)] {
        if (!FDestroying && OnState)
          OnState(this, state);
      };
    }
    try {
      if (FTriggerEventInMainThread)
        TMainThreadQueue::Instance().Synchronize(deliver);
      else
        deliver();
    } catch (const std::exception& e) {
      TFFLogger::Instance().Log(this, llError,
                                std::string("Error occurs in a handler: ") + e.what());
    }
  }
}

void TCustomPlayer::UpdatePosition(TVideoState* AState) {
  TVideoState* is = AState;
  if (!is || is->IsImage2)
    return;
  std::lock_guard<std::mutex> lock(FPositionLock);
  int64_t p = 0;
  if (is->video_st) {
    p = std::llround(is->GetVideoClock() * 1000000.0) - is->StartTime;
  } else {
    p = std::llround(is->GetAudioClock() * 1000000.0) - is->StartTime;
    const int64_t audioDuration = is->AudioDuration;
    if (audioDuration > 0 && p >= audioDuration && p < is->Duration)
      p = is->Duration;
  }
  FCurrentPTS = p;
  if (is->Duration > 0 && p >= is->Duration) {
    if (FLastPTS != is->Duration)
      FLastPTS = kUnsetTime;
    p = is->Duration;
  }
  const int64_t last = FLastPTS;
  if (last == kUnsetTime || std::llabs(p - last) > 10000) {
    FLastPTS = p;
    if (OnPosition)
      FPlayEvent.Put(TPlayEvent::kPosition, p);
  }
  if (!is->IsDevice && !is->EventEOF && is->ReachEOF) {
    if (is->video_st)
      is->EventEOF = true;
    if (!is->picture_decoded && !is->sound_decoded && !is->nothing_decoded_told) {
      is->nothing_decoded_told = true;
      ReportError(is->filename + ": no picture or sound could be decoded from the file", llError,
                  true);
    }
    AnnounceState(psEnd);
  }
  const int64_t playTime = FPlayTime;
  if (playTime != kUnsetTime) {
    const int64_t start = Fstart_time;
    const int64_t limit = start != kUnsetTime ? start + playTime : playTime;
    if (p >= limit) {
      switch (FRepeatType.load()) {
        case rtStop:
          Fstep = false;
          PushEvent({evQuit, 0, 0});
          break;
        case rtLoop:
          // One loop seek at a time: the position stays past the limit until its picture shows.
          if (!FSeeking) {
            if (start != kUnsetTime)
              RequestSeek(is,
                          start + (is->ic->start_time != AV_NOPTS_VALUE ? is->ic->start_time : 0),
                          start <= 0 ? 1 : 0, 0);
            else
              RequestSeek(is, is->ic->start_time != AV_NOPTS_VALUE ? is->ic->start_time : 0, 1,
                          TSeekFlags{sfAny}.Bits());
          }
          break;
        case rtNone:
          break;
      }
    }
  }
}

void TCustomPlayer::RequestSeek(TVideoState* AState, int64_t ATarget, int64_t ARel, int AFlags) {
  if (AState->seek_req)
    return;
  FSeeking = true;
  AState->seek_pos = ATarget;
  AState->seek_rel = ARel;
  AState->seek_flags = AFlags;
  FSeekEvent.Reset();
  AState->seek_req = 1;
  // Set after the request, so that the video thread, which runs on while seek_paused is
  // set, already sees the request and treats what it decodes meanwhile as stale.
  AState->seek_paused = static_cast<int>(AState->paused);
}

void TCustomPlayer::WaitSeekEnd(bool AVideo) {
  WaitServing([this] { return FSeekEvent.IsSet() || !FVideoState; });
  if (AVideo)
    WaitServing([this] { return FPictEvent.IsSet() || !FVideoState; });
}

void TCustomPlayer::SeekTo(TSeekFlags ASeekFlags, bool AWaitForSeekEnd,
                           const std::function<TSeekTarget(TVideoState&)>& ATarget) {
  bool video = false;
  {
    std::unique_lock<std::timed_mutex> lock = LockData();
    TVideoState* is = FVideoState;
    if (!is || is->seek_req)
      return;
    const TSeekTarget t = ATarget(*is);
    RequestSeek(is, t.Target, t.Rel, ASeekFlags.Bits());
    video = is->video_stream >= 0;
  }
  if (AWaitForSeekEnd)
    WaitSeekEnd(video);
}

void TCustomPlayer::Seek(int64_t APTS, TSeekFlags ASeekFlags, bool AWaitForSeekEnd) {
  SeekTo(ASeekFlags, AWaitForSeekEnd, [&](TVideoState& is) {
    TSeekTarget t{APTS, 0};
    if (!ASeekFlags.Contains(sfByte)) {
      if (is.ic->duration != AV_NOPTS_VALUE)
        t.Target = std::min(t.Target, is.ic->duration);
      if (is.ic->start_time != AV_NOPTS_VALUE)
        t.Target += is.ic->start_time;
      t.Rel = APTS <= 0 ? 1 : 0;
    }
    return t;
  });
}

void TCustomPlayer::Seek(double ADelta, TSeekFlags ASeekFlags, bool AWaitForSeekEnd) {
  SeekTo(ASeekFlags, AWaitForSeekEnd, [&](TVideoState& is) {
    TSeekTarget t{};
    if (ASeekFlags.Contains(sfByte)) {
      const double bytes = is.ic->bit_rate > 0 ? ADelta * static_cast<double>(is.ic->bit_rate) / 8.0
                                               : ADelta * 180000.0;
      const int64_t pos = is.ic->pb ? avio_tell(is.ic->pb) : 0;
      t.Rel = std::llround(bytes);
      t.Target = pos + t.Rel;
    } else {
      t.Target = std::llround((is.GetMasterClock() + ADelta) * 1000000.0);
      t.Rel = std::llround(ADelta * 1000000.0);
    }
    return t;
  });
}

void TCustomPlayer::Pause() {
  std::unique_lock<std::timed_mutex> lock = LockData();
  TVideoState* is = FVideoState;
  if (!is || is->paused)
    return;
  is->StreamTogglePause();
  Fstep = false;
  AnnounceState(psPause);
}

void TCustomPlayer::Resume() {
  std::unique_lock<std::timed_mutex> lock = LockData();
  TVideoState* is = FVideoState;
  if (!is || !is->paused)
    return;
  is->StreamTogglePause();
  Fstep = false;
  AnnounceState(psResume);
}

void TCustomPlayer::TogglePause() {
  std::unique_lock<std::timed_mutex> lock = LockData();
  TVideoState* is = FVideoState;
  if (!is)
    return;
  is->StreamTogglePause();
  Fstep = false;
  AnnounceState(is->paused ? psPause : psResume);
}

void TCustomPlayer::StepToNextFrame() {
  std::unique_lock<std::timed_mutex> lock = LockData();
  TVideoState* is = FVideoState;
  if (!is)
    return;
  if (is->paused)
    is->StreamTogglePause();
  const bool wasStepping = Fstep.exchange(true);
  if (!wasStepping)
    AnnounceState(psStep);
}

void TCustomPlayer::ToggleAudioDisplay() {
  std::unique_lock<std::timed_mutex> lock = LockData();
  TVideoState* is = FVideoState;
  if (!is)
    return;
  is->show_audio = (is->show_audio + 1) % 3;
  PushEvent({evRedisplay, 0, 0});
}

bool TCustomPlayer::Paused() {
  std::unique_lock<std::timed_mutex> lock = LockData();
  TVideoState* is = FVideoState;
  return !is || is->paused;
}

bool TCustomPlayer::Playing() {
  return FVideoState != nullptr;
}

int32_t TCustomPlayer::VideoStreamIndex() {
  std::unique_lock<std::timed_mutex> lock = LockData();
  TVideoState* is = FVideoState;
  return is ? is->video_stream.load() : -1;
}

int32_t TCustomPlayer::AudioStreamIndex() {
  std::unique_lock<std::timed_mutex> lock = LockData();
  TVideoState* is = FVideoState;
  return is ? is->audio_stream.load() : -1;
}

int32_t TCustomPlayer::SubtitleStreamIndex() {
  std::unique_lock<std::timed_mutex> lock = LockData();
  TVideoState* is = FVideoState;
  return is ? is->subtitle_stream.load() : -1;
}

bool TCustomPlayer::SwitchStream(int32_t AValue, int AType) {
  std::unique_lock<std::timed_mutex> lock = LockData();
  TVideoState* is = FVideoState;
  if (!is)
    return false;
  const bool subtitle = AType == AVMEDIA_TYPE_SUBTITLE;
  const int current = AType == AVMEDIA_TYPE_VIDEO   ? is->video_stream.load()
                      : AType == AVMEDIA_TYPE_AUDIO ? is->audio_stream.load()
                                                    : is->subtitle_stream.load();
  if (AValue == current)
    return true;
  if (current < (subtitle ? -1 : 0)) {
    ReportError("the current stream is not valid.", llError, true);
    return false;
  }
  const int count = static_cast<int>(is->ic->nb_streams);
  if (AValue < (subtitle ? -1 : 0) || AValue >= count) {
    ReportError("the stream index is not valid.", llError, true);
    return false;
  }
  if (AValue >= 0) {
    const AVCodecParameters* par = is->ic->streams[AValue]->codecpar;
    if (par->codec_type != AType) {
      ReportError("the stream type is not matched.", llError, true);
      return false;
    }
    if (AType == AVMEDIA_TYPE_AUDIO && (par->sample_rate == 0 || par->ch_layout.nb_channels == 0)) {
      ReportError("the audio stream is not invalid.", llError, true);
      return false;
    }
  }
  is->StreamComponentClose(current);
  return AValue < 0 || is->StreamComponentOpen(AValue);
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

void TCustomPlayer::SetAspectRatio(float AValue) {
  const float old = FAspectRatio.exchange(AValue);
  if (old != AValue && FVideoState)
    PushEvent({evRedisplay, 0, 0});
}

void TCustomPlayer::SetShowAudio(TShowAudio AValue) {
  FShowAudio = AValue;
  std::unique_lock<std::timed_mutex> lock = LockData();
  TVideoState* is = FVideoState;
  if (is && is->audio_st && !Fdisplay_disable)
    is->show_audio = AValue;
}

std::string TCustomPlayer::Format() const {
  return Ffile_iformat ? Ffile_iformat->name : "";
}

void TCustomPlayer::SetFormat(const std::string& AName) {
  if (!AVLibLoaded()) {
    ReportError("libav or libsdl not loaded.", llError, true);
    return;
  }
  const AVInputFormat* format = AName.empty() ? nullptr : av_find_input_format(AName.c_str());
  if (!format)
    throw std::invalid_argument("Unknown input format: " + AName);
  Ffile_iformat = format;
}

void TCustomPlayer::SetAudioVolume(TAudioVolume AValue) {
  FAudioVolume = std::clamp(AValue, 0, kMaxAudioVolume);
}

const TRGBBitmap& TCustomPlayer::CurrentFrame() {
  int64_t pts = 0;
  return CurrentFrame(pts);
}

const TRGBBitmap& TCustomPlayer::CurrentFrame(int64_t& APTS) {
  std::unique_lock<std::timed_mutex> lock = LockData();
  TVideoState* is = FVideoState;
  APTS = -1;
  if (!is || !is->video_st || !is->video_ctx) {
    FRGBBitmap.Resize(0, 0);
    return FRGBBitmap;
  }
  FRGBBitmap.Resize(is->video_ctx->width, is->video_ctx->height);
  if (!FRGBContext)
    FRGBContext = std::make_unique<TRGBConverter>();
  const double time = is->CaptureCurrent(FRGBBitmap, *FRGBContext);
  if (time >= 0 || time < -1)
    APTS = std::llround(time * 1000000.0) - is->StartTime;
  return FRGBBitmap;
}

void TCustomPlayer::SurfaceResized(int AWidth, int AHeight) {
  PushEvent({evResize, AWidth, AHeight});
}

void TCustomPlayer::SurfaceExposed() {
  PushEvent({evExpose, 0, 0});
}

void TCustomPlayer::SurfaceClosed() {
  PushEvent({evSDLQuit, 0, 0});
}

TPlaybackStats TCustomPlayer::Stats() {
  std::lock_guard<std::mutex> lock(FStatsLock);
  return FStats;
}

void TCustomPlayer::RecordShown(double AAVDiff, bool AHasDiff) {
  std::lock_guard<std::mutex> lock(FStatsLock);
  ++FStats.PicturesShown;
  if (AHasDiff)
    FStats.AVDiffMs.push_back(AAVDiff);
}

void TCustomPlayer::RecordDropped() {
  std::lock_guard<std::mutex> lock(FStatsLock);
  ++FStats.PicturesDropped;
}
