// Playback state: creation and closing, the change counter, clocks, the pause toggle, seek
// requests, opening and closing streams, capture.
#include "preview/VideoState.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/time.h>
}

namespace {

// Converts av_gettime_relative's monotonic microseconds to seconds, so every clock reading and
// stamp shares one time base.
double NowSeconds() {
  return static_cast<double>(av_gettime_relative()) / 1000000.0;
}

}  // namespace

TVideoState::TVideoState(const TPlayerSettings& ASettings, TPlayerControls& AControls,
                         IPlaybackOwner& AOwner, TVideoSurface* ASurface)
    : settings(ASettings),
      controls(AControls),
      Owner(AOwner),
      surface(ASurface),
      audio_buf(playback::kAudioBufferBytes),
      sample_array(playback::kSampleArraySize),
      screen_width(ASettings.ScreenWidth),
      screen_height(ASettings.ScreenHeight) {
  // The external clock reads 0 at construction and counts on from there, serial 0.
  external_clk.Set(0, NowSeconds(), 0);
  // Each packet taken from a decoder queue bumps the change counter, so a read thread blocked in
  // WaitChange wakes when room frees.
  for (TDecoder* decoder : {&audio_decoder, &video_decoder, &subtitle_decoder})
    decoder->Queue().SetOnTaken([this] { NotifyChange(); });
  // An opening paused freezes both clocks at once; open_paused lets the video thread still decode
  // the first pictures.
  if (settings.OpenPaused) {
    paused = true;
    open_paused = 1;
    audio_clk.SetPaused(true);
    video_clk.SetPaused(true);
  }
}

TVideoState::~TVideoState() {
  Close();
}

void TVideoState::Start() {
  parse_tid = std::thread([this] { ReadThread(); });
}

void TVideoState::StartRefresh() {
  refresh_tid = std::thread([this] { RefreshThread(); });
}

// Stops the playback in an order that lets every thread end. abort_request comes first, so the
// WaitChange predicate and the threads' checks see it. The packet queues and both frame queues are
// then aborted and the change waiters woken. Only after that are the threads joined, and ic is
// released last because the read thread uses it. A second call finds no joinable thread and an
// empty ic, so it does nothing more.
void TVideoState::Close() {
  abort_request = true;
  // Wake whatever waits on the queues, so that the read thread can close the streams.
  for (TDecoder* decoder : {&audio_decoder, &video_decoder, &subtitle_decoder})
    decoder->Queue().Abort();
  NotifyChange();
  {
    // The queues' fields are guarded by their own mutexes, so they are aborted under them.
    std::lock_guard<std::mutex> lock(pictq.Mutex());
    pictq.Abort();
  }
  {
    std::lock_guard<std::mutex> lock(subpq.Mutex());
    subpq.Abort();
  }
  if (parse_tid.joinable())
    parse_tid.join();
  if (refresh_tid.joinable())
    refresh_tid.join();
  ic.reset();
}

uint64_t TVideoState::Changes() const {
  std::lock_guard<std::mutex> lock(change_lock);
  return changes;
}

// Callers read Changes() before checking their condition and pass that value here. A NotifyChange
// in between has already moved the counter, so the wait returns at once and no wake-up is lost.
// For example, Changes() gives 5, a packet is taken and the counter becomes 6, and WaitChange(5)
// returns immediately.
void TVideoState::WaitChange(uint64_t ASeen, int AMs) {
  std::unique_lock<std::mutex> lock(change_lock);
  // A stop counts as a change even when it came before ASeen was read: it must end every wait.
  const auto moved = [&] { return changes != ASeen || abort_request; };
  if (AMs < 0)
    change_cond.wait(lock, moved);
  else
    change_cond.wait_for(lock, std::chrono::milliseconds(AMs), moved);
}

// The counter moves under the lock and the notify comes after it. notify_all is needed because the
// read, video and subtitle threads may all be waiting.
void TVideoState::NotifyChange() {
  {
    std::lock_guard<std::mutex> lock(change_lock);
    ++changes;
  }
  change_cond.notify_all();
}

// Without an audio stream or a known output format, and while the clock is NaN, the audio clock
// reads 0.
double TVideoState::GetAudioClock() const {
  if (audio_stream < 0 || audio_rate <= 0 || audio_channels <= 0)
    return 0;
  const double heard = audio_clk.GetAt(NowSeconds());
  return std::isnan(heard) ? 0 : heard;
}

double TVideoState::GetVideoClock() const {
  // StartTime is in µs, so 1400000 gives 1.4 s.
  const double shown = video_clk.GetAt(NowSeconds());
  // Before the first picture the video clock stands at the file's start.
  return std::isnan(shown) ? static_cast<double>(StartTime) / 1000000.0 : shown;
}

double TVideoState::GetExternalClock() const {
  return external_clk.GetAt(NowSeconds());
}

double TVideoState::GetMasterClock() const {
  // Video or audio master falls back to the other clock when its own stream is absent; any other
  // SyncType uses the external clock.
  switch (settings.SyncType) {
    case AV_SYNC_VIDEO_MASTER:
      return video_stream >= 0 ? GetVideoClock() : GetAudioClock();
    case AV_SYNC_AUDIO_MASTER:
      return audio_stream >= 0 ? GetAudioClock() : GetVideoClock();
    default:
      return GetExternalClock();
  }
}

bool TVideoState::AudioClockLive() const {
  // After a seek the queue's serial moves on, so the clock counts as live only once sound of the
  // new serial is heard.
  return sound_heard && audio_clk.Running() && audio_clk.Serial() == audio_decoder.Queue().Serial();
}

void TVideoState::TogglePause() {
  // Waits up to 250 ms for a pending seek to be carried out; on timeout the event is set anyway,
  // so the player's waiters are released.
  if (!seek_event.WaitFor(250))
    seek_event.Set();
  if (abort_request)
    return;
  if (paused) {
    // The time spent paused moves the display times on. Before the first picture is on show
    // there is nothing to move: the pictures' times count from when it is shown.
    video_clk.SetPaused(false);
    audio_clk.SetPaused(false);
    // shown is NaN before the first picture, and then nothing is shifted.
    const double shown = video_clk.SetPoint();
    if (!std::isnan(shown)) {
      const double now = NowSeconds();
      const double running = video_clk.GetAt(now);
      {
        std::lock_guard<std::mutex> lock(pictq.Mutex());
        // The frame timer moves by the clock's advance. With shown 10.0 and running 13.0,
        // frame_timer grows by 3.0.
        frame_timer += running - shown;
      }
      // When read_pause_return is AVERROR(ENOSYS), the clock goes back to its set value. Otherwise
      // it keeps running's value, restamped at now.
      video_clk.Set(read_pause_return != AVERROR(ENOSYS) ? running : shown, now,
                    video_clk.Serial());
    }
    paused = false;
  } else {
    // Pausing with video waits up to 250 ms for a picture, then sets pict_event so a waiter is not
    // stuck.
    if (video_stream >= 0 && !pict_event.WaitFor(250))
      pict_event.Set();
    paused = true;
    video_clk.SetPaused(true);
    audio_clk.SetPaused(true);
  }
  NotifyChange();
}

void TVideoState::RequestSeek(int64_t ATarget, int64_t ARel, int AFlags) {
  // A request made while one is pending is dropped, so the first one wins.
  if (seek_req)
    return;
  seeking = true;
  seek_pos = ATarget;
  seek_rel = ARel;
  seek_flags = AFlags;
  // seek_event stays reset until the read thread carries out the seek.
  seek_event.Reset();
  seek_req = true;
  // Set after the request, so that the video thread, which runs on while seek_paused is set,
  // already sees the request and treats what it decodes meanwhile as stale.
  seek_paused = paused.load();
  NotifyChange();
}

int TVideoState::StreamIndex(int AMediaType) const {
  switch (AMediaType) {
    case AVMEDIA_TYPE_AUDIO:
      return audio_stream;
    case AVMEDIA_TYPE_VIDEO:
      return video_stream;
    case AVMEDIA_TYPE_SUBTITLE:
      return subtitle_stream;
    default:
      return -1;
  }
}

// A negative AIndex only closes and counts as success. With no stream of that type, StreamIndex
// gives -1, which StreamComponentClose ignores.
bool TVideoState::SwitchStream(int AMediaType, int AIndex) {
  StreamComponentClose(StreamIndex(AMediaType));
  const bool opened = AIndex < 0 || StreamComponentOpen(AIndex);
  NotifyChange();  // the read thread feeds the new stream (after the end: its end marker)
  return opened;
}

void TVideoState::FrameSize(int& AWidth, int& AHeight) const {
  const AVCodecContext* ctx = video_decoder.Context();
  AWidth = ctx ? ctx->width : -1;
  AHeight = ctx ? ctx->height : -1;
}

int64_t TVideoState::ContainerStartTime() const {
  return ic && ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;
}

// Fails when there is no file, the index is out of range, the type is not audio, video or
// subtitle, the decoder won't open, or the audio device won't open; in the last case the decoder
// is closed again. ASoundFrom reaches only audio decoders.
bool TVideoState::StreamComponentOpen(int AIndex, double ASoundFrom) {
  if (!ic || AIndex < 0 || AIndex >= static_cast<int>(ic->nb_streams))
    return false;
  AVStream* st = ic->streams[AIndex];
  const int type = st->codecpar->codec_type;
  TDecoder* decoder = type == AVMEDIA_TYPE_AUDIO      ? &audio_decoder
                      : type == AVMEDIA_TYPE_VIDEO    ? &video_decoder
                      : type == AVMEDIA_TYPE_SUBTITLE ? &subtitle_decoder
                                                      : nullptr;
  if (!decoder)
    return false;
  if (!decoder->Open(ic.get(), AIndex, settings,
                     type == AVMEDIA_TYPE_AUDIO ? ASoundFrom : std::nan(""))) {
    Owner.PlaybackLog(llError, "avcodec_open2() failed.");
    return false;
  }
  if (type == AVMEDIA_TYPE_AUDIO && !OpenAudioDevice(decoder->Context())) {
    Owner.PlaybackLog(llError, std::string("SDL_OpenAudioDevice() failed: ") + SDL_GetError());
    decoder->Close();
    return false;
  }
  // Lets the demuxer deliver this stream's packets again; closing sets AVDISCARD_ALL.
  st->discard = AVDISCARD_DEFAULT;
  switch (type) {
    case AVMEDIA_TYPE_AUDIO:
      // Rescaled to µs: a duration of 441000 at time base 1/44100 gives 10000000.
      AudioDuration = st->duration != AV_NOPTS_VALUE
                          ? av_rescale_q(st->duration, st->time_base, AVRational{1, AV_TIME_BASE})
                          : -1;
      audio_buf_size = 0;
      audio_buf_index = 0;
      // log10(0.01) is -2, so the coefficient is exp(-2/N); with N = 20 that is about 0.905.
      audio_diff_avg_coef = std::exp(std::log10(0.01) / playback::kAudioDiffAverageCount);
      audio_diff_avg_count = 0;
      audio_diff_cum = 0;
      // Two device buffers of time: 1024 samples at 48000 Hz gives about 0.0427 s. audio_rate was
      // set by OpenAudioDevice just above.
      audio_diff_threshold = 2.0 * playback::kAudioDeviceSamples / audio_rate;
      audio_src_fmt = -1;
      AudioFinished = false;
      // The seconds the hardware buffer holds, at 2 bytes per sample: 8192 bytes at 48000 Hz with
      // 2 channels gives about 0.043 s.
      audio_clk.SetRunLimit(static_cast<double>(audio_hw_buf_size) /
                            (static_cast<double>(audio_rate) * 2 * audio_channels));
      // Every sound field is set before the device starts, as the callback reads them once it
      // runs.
      audio_stream = AIndex;
      audio_dev.Start();
      break;
    case AVMEDIA_TYPE_VIDEO: {
      {
        std::lock_guard<std::mutex> lock(pict_event_lock);
        pictures_ended = false;
      }
      // The queue is restarted and the stream published under the queue's lock before the video
      // thread starts.
      std::lock_guard<std::mutex> lock(pictq.Mutex());
      pictq.Restart();
      VideoFinished = false;
      video_stream = AIndex;
      video_decoder.Start([this] { VideoThread(); });
      break;
    }
    // Only subtitles reach here, since other types returned earlier.
    default: {
      std::lock_guard<std::mutex> lock(subpq.Mutex());
      subpq.Restart();
      subtitle_stream = AIndex;
      subtitle_decoder.Start([this] { SubtitleThread(); });
      break;
    }
  }
  return true;
}

void TVideoState::StreamComponentClose(int AIndex) {
  if (!ic || AIndex < 0 || AIndex >= static_cast<int>(ic->nb_streams))
    return;
  // Indices that are not playing are ignored. The audio queue is aborted first so the callback
  // stops taking packets, then the device closes before the decoder.
  if (AIndex == audio_stream) {
    audio_decoder.Queue().Abort();
    audio_dev.Close();
    audio_decoder.Close();
    reformat_ctx.reset();
    audio_stream = -1;
    AudioDuration = -1;
  } else if (AIndex == video_stream) {
    // The callback wakes change waiters and aborts the frame queue, so a decoding thread blocked
    // on either can end and be joined.
    video_decoder.Close([this] {
      NotifyChange();
      std::lock_guard<std::mutex> lock(pictq.Mutex());
      pictq.Abort();
    });
    video_stream = -1;
  } else if (AIndex == subtitle_stream) {
    subtitle_decoder.Close([this] {
      NotifyChange();
      std::lock_guard<std::mutex> lock(subpq.Mutex());
      subpq.Abort();
    });
    subtitle_stream = -1;
    // The subpictures of the stream go with it.
    std::lock_guard<std::mutex> lock(subpq.Mutex());
    for (TSubPicture& sp : subpq.Slots()) {
      if (sp.used)
        sp.sub.Clear();
      sp.used = false;
    }
    subpq.Clear();
  } else {
    return;
  }
  ic->streams[AIndex]->discard = AVDISCARD_ALL;
}

double TVideoState::CaptureCurrent(TRGBBitmap& ABitmap, TRGBConverter& AConverter) {
  TFrameHandle frame;
  double pts = -1;
  {
    std::lock_guard<std::mutex> lock(pictq.Mutex());
    const TPictureSlot& head = pictq.Peek();
    if (pictq.Size() > 0 && head.bmp) {
      // A new reference is cloned under the lock, so the frame stays valid after the play thread
      // frees the slot; conversion runs unlocked.
      frame.reset(av_frame_clone(head.bmp.get()));
      pts = head.pts;
    } else if (shown_pic) {
      frame.reset(av_frame_clone(shown_pic.get()));
      pts = shown_pts;
    }
  }
  if (!frame)
    return -1;
  if (!AConverter.ToRGB(frame.get(), ABitmap))
    ABitmap.Resize(0, 0);
  return pts;
}

void TVideoState::PostEvent(TEvent AEvent) {
  std::lock_guard<std::mutex> lock(event_lock);
  events.push_back(AEvent);
  // notify_one suffices, since only the play thread waits here.
  event_cond.notify_one();
}

void TVideoState::RunEvents(TServedMutex& ADataLock) {
  for (;;) {
    TEvent event;
    {
      std::unique_lock<std::mutex> lock(event_lock);
      // Waits without ADataLock; the lock is taken per event, so posting never needs it.
      event_cond.wait(lock, [this] { return !events.empty(); });
      event = events.front();
      events.pop_front();
    }
    std::lock_guard<TServedMutex> lock(ADataLock);
    switch (event.Type) {
      case evQuit:
        // Quit returns with the event handled; the data lock is released on return.
        return;
      case evResize:
        SurfaceResized(event.Width, event.Height);
        break;
      case evExpose:
        if (paused)
          VideoRefresh(false);
        else
          VideoDisplay();
        break;
      case evAlloc:
        AllocPicture();
        break;
      case evRefresh:
        VideoRefresh(true);
        // Cleared after the refresh runs, so another refresh event may then be posted.
        refresh = false;
        break;
      case evRedisplay:
        VideoOpen(true);
        if (surface)
          surface->FillBlack();
        VideoDisplay();
        break;
    }
  }
}
