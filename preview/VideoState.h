// One playback of the preview player: its threads (read, video, subtitle, refresh, the audio
// callback and the play thread's event loop), what they share, and the pipeline stages that
// work on it. Made by the player's Open, closed and freed by the player.
#pragma once

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/AVHandles.h"
#include "core/RGBConverter.h"
#include "preview/AudioDevice.h"
#include "preview/Clock.h"
#include "preview/Decoder.h"
#include "preview/FrameQueue.h"
#include "preview/PlaybackOwner.h"
#include "preview/PlayerSettings.h"
#include "preview/PlayerTypes.h"
#include "preview/VideoSurface.h"

// A slot of the picture queue: a planar YUV 4:2:0 overlay of the picture's own size that the
// play thread allocates and the video thread fills, with its times.
struct TPictureSlot {
  double pts = 0;           // presentation time, seconds
  double duration = 0;      // how long it is shown when nothing follows it, seconds
  double target_clock = 0;  // wall-clock display time, seconds
  int64_t pos = -1;         // byte position of its packet
  int serial = -1;          // serial of the packets it was decoded from
  TFrameHandle bmp;         // the overlay
  int width = 0;
  int height = 0;
  bool allocated = false;
  AVRational sar{0, 1};
};

// A slot of the subpicture queue.
struct TSubPicture {
  double pts = 0;  // seconds
  TSubtitle sub;
  bool used = false;
};

// Field names follow the designed playback record; each group says who may touch it.
class TVideoState {
 public:
  // The play thread's events.
  enum TEventType { evQuit, evResize, evExpose, evAlloc, evRefresh, evRedisplay };
  struct TEvent {
    TEventType Type = evRefresh;
    int Width = 0;
    int Height = 0;
  };

  TVideoState(const TPlayerSettings& ASettings, TPlayerControls& AControls, IPlaybackOwner& AOwner,
              TVideoSurface* ASurface);
  // Stops every thread (Close) and frees what the playback holds.
  ~TVideoState();
  TVideoState(const TVideoState&) = delete;
  TVideoState& operator=(const TVideoState&) = delete;

  // --- Called by the player on its main thread under its data lock, unless said.

  // Starts the read thread, which opens the file; Opened then tells the outcome. Throws
  // std::system_error when the thread cannot be started.
  void Start();
  // Starts the refresh thread of a playback that opened.
  void StartRefresh();
  // The surface size the player wants (0: from the pictures); before the play thread starts.
  void SetScreenSize(int AWidth, int AHeight) {
    screen_width = AWidth;
    screen_height = AHeight;
  }
  // Stops every thread and closes the streams and the file; idempotent. Player's thread or
  // play thread.
  void Close();

  // Switches between paused and running.
  void TogglePause();
  bool Paused() const { return paused; }
  // Asks the read thread to seek (ATarget, ARel and AFlags as avformat_seek_file takes them),
  // unless a seek is pending. Any thread.
  void RequestSeek(int64_t ATarget, int64_t ARel, int AFlags);
  bool SeekPending() const { return seek_req; }
  // From a seek request until its first picture is queued (or, without pictures, until it is
  // carried out). Any thread.
  bool Seeking() const { return seeking; }
  // Set once a seek was carried out; set once a picture of the playback was queued or none will
  // come. Waited for by the player.
  TManualEvent& SeekEvent() { return seek_event; }
  TManualEvent& PictureEvent() { return pict_event; }

  // The stream of AMediaType that plays; -1 none. Any thread.
  int StreamIndex(int AMediaType) const;
  // Closes the stream of AMediaType that plays and opens AIndex in its place (-1: none).
  bool SwitchStream(int AMediaType, int AIndex);
  // Posts an event to the play thread. Any thread.
  void PostEvent(TEvent AEvent);
  // The audio picture: 0 none, 1 wave, 2 spectrum. Any thread.
  int ShowAudio() const { return show_audio; }
  void SetShowAudio(int AValue) { show_audio = AValue; }

  AVFormatContext* FormatContext() const { return ic.get(); }
  bool HasVideo() const { return video_stream >= 0; }
  bool HasAudio() const { return audio_stream >= 0; }
  // The video decoder's picture size; -1 x -1 without pictures.
  void FrameSize(int& AWidth, int& AHeight) const;
  // The container's start time in µs, 0 when unknown: seeks by time count from there.
  int64_t ContainerStartTime() const;
  // Seconds. Any thread.
  double GetMasterClock() const;

  // The picture to capture: the head of the picture queue when one waits, else the picture on
  // show. Fills ABitmap and returns the picture's time in seconds, or -1 when there is none.
  double CaptureCurrent(TRGBBitmap& ABitmap, TRGBConverter& AConverter);

  // The play thread: handles the events, each under ADataLock, until the quit event.
  void RunEvents(TServedMutex& ADataLock);

  // --- The outcome of the opening and the facts of the file: written by the read thread before
  // Opened leaves 0, read-only afterwards.
  std::atomic<int> Opened{0};  // 0 opening, 1 playing, -1 failed (open_error says why)
  std::string open_error;
  std::string left_out;   // read thread: the streams left out and why, joined by "; "
  int64_t StartTime = 0;  // µs: the container's start, or 0
  int64_t Duration = -1;  // µs, -1 unknown
  bool IsImage2 = false;  // container "image2"
  bool IsDevice = false;  // a capture device

 private:
  // Read thread (ReadThread.cpp).
  void ReadThread();
  bool OpenInput();
  static std::string UnplayableReason(const AVStream* AStream);
  void SelectStreams(int (&AIndex)[AVMEDIA_TYPE_NB]);
  void ReadLoop();
  void ExecuteSeek();
  static int DecodeInterrupt(void* AOpaque);
  // ASoundFrom: for a sound stream, the time (seconds) its sound is wanted from (NaN: all).
  bool StreamComponentOpen(int AIndex, double ASoundFrom = std::nan(""));
  void StreamComponentClose(int AIndex);
  // The change counter the read, video and subtitle threads wait on: packets taken, requests
  // (seek, pause, abort). WaitChange returns once it moved past ASeen or the playback is
  // stopping, or after AMs (never when negative).
  uint64_t Changes() const;
  void WaitChange(uint64_t ASeen, int AMs = -1);
  void NotifyChange();
  // Waits while paused unless AGoOn() says to go on; false once AQueue is aborted.
  template <typename TPredicate>
  bool WaitWhilePaused(const TPacketQueue& AQueue, TPredicate AGoOn);

  // Clocks in seconds (VideoState.cpp). Any thread.
  double GetAudioClock() const;
  double GetVideoClock() const;
  double GetExternalClock() const;
  // Frame timing and the sound follow the audio clock only while sound of the current serial
  // is being heard.
  bool AudioClockLive() const;

  // Sound (AudioOutput.cpp): SDL's audio thread.
  bool OpenAudioDevice(AVCodecContext* ACtx);
  static void AudioCallback(void* AOpaque, uint8_t* AStream, int ALen);
  void FillAudio(uint8_t* AStream, int ALen);
  int AudioDecodeFrame(double& APts);
  int ConvertAudioFrame();
  int SynchronizeAudio(int ASize);
  // The decoded sound about to be handed over starts noticeably after the picture on show.
  bool SoundIsEarly() const;
  // Of decoded sound ABytes long, the bytes that lie before the target of a seek by time or a
  // start position, or (the first sound of a serial) before the picture on show; ABytes when
  // all of it does.
  int LateBytes(int ABytes) const;
  void UpdateSampleDisplay(const int16_t* ASamples, int ABytes);

  // Pictures (VideoThread.cpp): the video thread.
  void VideoThread();
  bool ConfigureVideoFilters(const AVFrame* AFrame);
  void FlushVideo();
  bool FilterAndQueue(AVFrame* ADecoded, AVFrame* AFiltered);
  bool EndOfPictures();
  // ATime in seconds; NaN when the picture has no time (it then takes the video clock).
  bool HandlePicture(AVFrame* APicture, double ATime, bool AForce);
  bool QueuePicture(AVFrame* APicture, double APts);
  double ComputeTargetTime(double AFramePts);
  double FrameDuration() const;
  void RunHook(AVFrame* AOverlay, const AVFrame* ASource, double APts);
  // Pictures decoded now are from before a seek: a seek is pending or they come from packets of
  // an older serial.
  bool PicturesAreStale() const;
  bool SignalPicture();
  void SubtitleThread();

  // Play thread (Display.cpp).
  void RefreshThread();
  void VideoRefresh(bool AAdvance);
  void ExpireSubpictures(double APts);
  // Moves the display times of the queued pictures and the frame timer by ASeconds; the
  // pictures' lock held.
  void ShiftPictureTimes(double ASeconds);
  void VideoDisplay(TPictureSlot* ASlot = nullptr);
  void VideoOpen(bool AForce);
  void AllocPicture();
  void SurfaceResized(int AWidth, int AHeight);
  void VideoImageDisplay(TPictureSlot* ASlot);
  void PresentFrame(const AVFrame* AFrame, AVRational ASar);
  void BlendSubpicture(AVFrame* AOverlay);
  void VideoAudioDisplay();
  void DrawWave(int AStart, int AChannels);
  void DrawSpectrum(int AStart, int AChannels);
  // The position update, the end and the play-time limit: after a refresh that dropped nothing.
  void ReportPosition();
  // After the end of the input: every opened stream has given out all it holds and it has been
  // played (the sound heard, every picture shown). Subtitles never hold the end.
  bool EverythingPlayed();

  // --- Immutable while the threads run.
  const TPlayerSettings settings;
  TPlayerControls& controls;
  IPlaybackOwner& Owner;
  TVideoSurface* const surface;  // null: pictures decoded and timed, shown nowhere
  TInputFormatHandle ic;         // the file (opened by the read thread); closed by Close at the end

  // --- Threads and the requests they follow: atomics, and the change counter that wakes the
  // threads waiting for them.
  std::thread parse_tid;
  std::thread refresh_tid;
  std::atomic<bool> abort_request{false};
  std::atomic<bool> paused{false};
  std::atomic<bool> seek_req{false};
  std::atomic<bool> seeking{false};
  // The request: written before seek_req is set, read by the read thread after it saw it.
  int64_t seek_pos = 0;
  int64_t seek_rel = 0;
  int seek_flags = 0;
  // While paused, the video thread decodes on until the first picture after a seek
  // (seek_paused) or the first two pictures of an opening paused (open_paused counts 1, 2,
  // then announces the pause and clears it).
  std::atomic<bool> seek_paused{false};
  std::atomic<int> open_paused{0};
  mutable std::mutex change_lock;
  std::condition_variable change_cond;
  uint64_t changes = 0;  // under change_lock
  TManualEvent seek_event{true};
  TManualEvent pict_event{true};
  // Held while a seek makes the pictures decoded so far stale and while the video thread says
  // a picture was queued, so that a stale picture never answers a seek's wait.
  std::mutex pict_event_lock;
  // The video thread has ended, so no picture will come: a seek leaves pict_event set and ends
  // at once, the read thread queues no more packets for it and the end does not wait for it.
  // Changed under pict_event_lock.
  std::atomic<bool> pictures_ended{false};

  // --- Read thread only, except the two flags (any thread).
  bool last_paused = false;
  int read_pause_return = 0;
  // The input has ended and the end markers are queued (also for a stream chosen since).
  std::atomic<bool> ReachedInputEnd{false};
  bool ErrorEOF = false;  // a read error was told (cleared by seeks)

  // --- The three streams. Each decoder's queue is filled by the read thread and emptied by its
  // decoding thread (video, subtitle, audio callback). Decoders open and close on the read
  // thread (opening) or the player's thread (switching) while their decoding thread is stopped.
  TDecoder audio_decoder;
  TDecoder video_decoder;
  TDecoder subtitle_decoder;
  std::atomic<int> audio_stream{-1};
  std::atomic<int> video_stream{-1};
  std::atomic<int> subtitle_stream{-1};

  // --- Clocks, each thread-safe. audio_clk: set by the audio callback (the sound being heard);
  // video_clk: by the play thread when it shows a picture; external_clk: from the start.
  TClock audio_clk;
  TClock video_clk;
  TClock external_clk;

  // --- Sound: SDL's audio thread, except where said.
  TAudioDevice audio_dev;  // opened and closed with the stream (read or player's thread)
  int audio_hw_buf_size = 0;
  int audio_channels = 0;          // output channels
  int audio_rate = 0;              // output sample rate
  std::vector<uint8_t> audio_buf;  // converted samples, signed 16-bit interleaved
  unsigned audio_buf_size = 0;
  unsigned audio_buf_index = 0;
  bool audio_buf_silent = true;  // the buffer is silence made while nothing decoded
  double audio_buf_pts = 0;      // time of the buffer's first sample, seconds
  int audio_buf_serial = -1;
  int heard_serial = -1;           // serial of the last sound handed to the device
  double audio_clock = 0;          // time of the end of the decoded sound, seconds
  bool audio_clock_timed = false;  // a packet of the current serial has set audio_clock
  TFrameHandle audio_frame;
  TSwrHandle reformat_ctx;
  int audio_src_fmt = -1;
  int audio_src_rate = 0;
  TChannelLayout audio_src_layout;
  double audio_diff_cum = 0;
  double audio_diff_avg_coef = 0;
  double audio_diff_threshold = 0;
  int audio_diff_avg_count = 0;
  std::atomic<bool> AudioFinished{false};  // all decoded sound after the end was heard
  std::atomic<int64_t> AudioDuration{-1};  // µs, -1 unknown
  // The sound waits for the first picture: while set, the callback hands over silence, takes
  // nothing from the queue and the audio clock stands. Set when a video stream opens; cleared
  // by the first picture shown, by the video thread when no picture will come, and by the
  // callback after playback::kSoundHoldLimit.
  std::atomic<bool> sound_held{false};
  int64_t sound_hold_start = 0;  // µs; read thread, before the device starts
  // Sound has been handed to the device: the audio clock tells a time of this playback.
  std::atomic<bool> sound_heard{false};

  // --- The audio picture: the callback fills the sample ring, the play thread draws.
  std::atomic<int> show_audio{0};
  std::vector<int16_t> sample_array;
  std::atomic<int> sample_array_index{0};
  int last_i_start = 0;  // play thread, as all below
  TTxHandle rdft;
  av_tx_fn rdft_fn = nullptr;
  int rdft_bits = 0;
  std::vector<float> rdft_data;
  std::vector<float> rdft_out;
  int xpos = 0;
  TRGBBitmap audio_canvas;

  // --- Pictures. Under pictq.Mutex(): the queue and its slots, the allocation handshake, the
  // frame timing and the picture on show.
  TFrameQueue<TPictureSlot, playback::kPictureQueueSize> pictq;
  double frame_timer = 0;
  double frame_last_pts = 0;
  double frame_last_delay = 0;
  float skip_frames = 1;
  TPictureSlot* alloc_slot = nullptr;  // the slot the allocation event is for
  TFrameHandle shown_pic;              // a reference to the overlay on show
  double shown_pts = -1;
  AVRational shown_sar{0, 1};
  // The end of the picture on show (its time plus its duration) and its serial: the end of the
  // playback waits for it, so that a last or only picture (a still GIF) lasts its duration.
  double shown_end = 0;
  int shown_serial = -1;
  std::atomic<bool> VideoFinished{false};  // the decoder has given out all it held (any thread)
  // The time of the next picture the video thread gives (seconds); the play thread reads it to
  // time a picture that nothing follows yet.
  std::atomic<double> video_clock{0};
  // Video thread only.
  int64_t faulty_pts = 0;
  int64_t faulty_dts = 0;
  int64_t last_dts_for_fault_detection = 0;
  int64_t last_pts_for_fault_detection = 0;
  float skip_frames_index = 0;
  TFilterGraphHandle graph;
  AVFilterContext* graph_src = nullptr;   // owned by graph
  AVFilterContext* graph_sink = nullptr;  // owned by graph
  int graph_width = -1;                   // the picture size and format the graph was made for
  int graph_height = -1;
  int graph_format = -1;
  // After a seek by time, pictures before the target are decoded but not shown; the last of
  // them is held for when nothing at or after the target comes.
  double seek_target_time = 0;  // seconds; written by the read thread before its flush marker
  std::atomic<bool> seek_target_pending{false};
  TFrameHandle held_pic;
  double held_time = 0;
  TRGBConverter hook_to_rgb;
  TRGBConverter hook_from_rgb;
  TRGBBitmap hook_bitmap;

  // --- Subpictures. Under subpq.Mutex(): the queue and its slots. The subtitle thread decodes
  // into the write slot, the play thread blends and frees the head.
  TFrameQueue<TSubPicture, playback::kSubpictureQueueSize> subpq;

  // --- Play thread only: its events (under event_lock), the display area and surface.
  std::mutex event_lock;
  std::condition_variable event_cond;
  std::deque<TEvent> events;
  std::atomic<bool> refresh{false};  // a refresh event waits
  int width = 0;                     // the display area
  int height = 0;
  int xleft = 0;
  int ytop = 0;
  int screen_width = 0;  // the wanted surface size: the settings', then the resizes'
  int screen_height = 0;
  bool surface_open = false;
  bool picture_shown = false;  // a picture of this playback is on show

  // --- The end of the playback.
  // psEnd was told for the pictures; cleared by each queued picture.
  std::atomic<bool> EventEOF{false};
  bool nothing_decoded_told = false;  // play thread
  // Something could be decoded: a picture, or sound.
  std::atomic<bool> picture_decoded{false};
  std::atomic<bool> sound_decoded{false};
};
