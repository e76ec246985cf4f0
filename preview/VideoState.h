// One playback of the preview player: the state shared by its threads (read, video, subtitle,
// refresh, the audio callback and the play thread's event handling) and the pipeline stages
// that work on it. Created by TCustomPlayer::Open, ended by closing it on the play thread.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "core/RGBConverter.h"
#include "preview/PacketQueue.h"
#include "preview/PlayerTypes.h"

struct AVFormatContext;
struct AVStream;
struct AVFilterGraph;
struct AVFilterContext;
struct AVTXContext;
struct SwrContext;
class TCustomPlayer;

// A slot of the picture queue. The overlay is a planar YUV 4:2:0 picture of the picture's own
// size that the play thread allocates and the video thread fills.
struct TPictureSlot {
  double pts = 0;           // presentation time, seconds
  double target_clock = 0;  // wall-clock display time, seconds
  int64_t pos = -1;         // byte position of its packet
  AVFrame* bmp = nullptr;   // the overlay
  int width = 0;
  int height = 0;
  bool allocated = false;
  AVRational sar{0, 1};
};

// A slot of the subpicture queue.
struct TSubPicture {
  double pts = 0;  // seconds
  AVSubtitle sub{};
  bool used = false;
};

class TVideoState {
 public:
  explicit TVideoState(TCustomPlayer* AOwner);
  ~TVideoState();
  TVideoState(const TVideoState&) = delete;
  TVideoState& operator=(const TVideoState&) = delete;

  // Thread bodies.
  void ReadThread();
  void VideoThread();
  void SubtitleThread();
  void RefreshThread();

  // Starts the read thread; the outcome of the opening appears in Opened.
  void StartReadThread();
  void StartRefreshThread();

  // Clocks, in seconds. Any thread.
  double GetAudioClock();
  double GetVideoClock();
  double GetExternalClock();
  double GetMasterClock();

  // Switches between paused and running (see the player's Pause and Resume).
  void StreamTogglePause();
  // Opens the stream AIndex for playing; false when it could not be opened.
  bool StreamComponentOpen(int AIndex);
  void StreamComponentClose(int AIndex);
  // Stops every thread and frees the pictures; the play thread (or a forced Stop) calls it.
  void Close();

  // Play thread: the event handlers.
  void VideoRefresh(bool AAdvance);
  // Draws the audio picture, or the picture ASlot (null: the picture on show again).
  void VideoDisplay(TPictureSlot* ASlot = nullptr);
  // Makes the surface; AForce makes it again even when its size is right.
  void VideoOpen(bool AForce);
  void AllocPicture();
  void SurfaceResized(int AWidth, int AHeight);

  // The picture to capture: the head of the queue when one waits, else the picture on show.
  // Fills ABitmap (BGR, 24 bits) and returns the picture's time in seconds, or -1 when there
  // is none. Any thread.
  double CaptureCurrent(TRGBBitmap& ABitmap, TRGBConverter& AConverter);

  TCustomPlayer* Owner;

  // Buffers.
  std::vector<uint8_t> audio_buf1;  // converted samples, signed 16-bit interleaved
  uint8_t* audio_buf = nullptr;
  unsigned audio_buf_size = 0;
  unsigned audio_buf_index = 0;

  // Threads.
  std::thread parse_tid;
  std::thread video_tid;
  std::thread refresh_tid;
  std::thread subtitle_tid;
  std::string iformat;  // forced input format

  // Control.
  std::atomic<int> abort_request{0};
  std::atomic<int> paused{0};
  int last_paused = 0;
  std::atomic<int> seek_req{0};
  int seek_flags = 0;
  int64_t seek_pos = 0;
  int64_t seek_rel = 0;
  int read_pause_return = 0;
  AVFormatContext* ic = nullptr;

  // Audio.
  std::atomic<int> audio_stream{-1};
  Tav_sync_type av_sync_type = AV_SYNC_AUDIO_MASTER;
  double external_clock = 0;
  int64_t external_clock_time = 0;
  std::atomic<double> audio_clock{0};  // time of the end of the decoded sound, seconds
  // The sound the listener hears: its time when the last audio callback ran, the wall-clock
  // time of that callback (µs), and whether sound (not silence) was handed to the device then.
  std::atomic<double> audio_heard_clock{0};
  std::atomic<int64_t> audio_heard_time{0};
  std::atomic<bool> audio_heard_running{false};
  bool audio_buf_silent = true;  // the current buffer is silence made while nothing decoded
  // Sound has been handed to the device: the audio clock tells a time of this playback.
  std::atomic<bool> audio_heard_valid{false};
  // The sound waits for the first picture: while set, the audio callback hands over silence,
  // takes nothing from the audio queue and the audio clock stands. Set when the playback opens
  // a video stream; cleared by the first picture shown, by the video thread when no picture
  // will come, and by the callback after playback::kSoundHoldLimit.
  std::atomic<bool> sound_held{false};
  int64_t sound_hold_start = 0;  // µs, when the hold began
  double audio_diff_cum = 0;
  double audio_diff_avg_coef = 0;
  double audio_diff_threshold = 0;
  int audio_diff_avg_count = 0;
  AVStream* audio_st = nullptr;
  AVCodecContext* audio_ctx = nullptr;
  TPacketQueue audioq;
  int audio_hw_buf_size = 0;
  AVPacket* audio_pkt = nullptr;
  AVFrame* audio_frame = nullptr;
  bool audio_pkt_pending = false;    // audio_pkt still to be sent to the decoder
  bool audio_draining = false;       // the decoder has been told the end of the input
  bool audio_decoder_ended = false;  // ... and has given out all it held
  // The audio decoder has given out all it holds after the end marker, and all of it has been
  // handed to the device. Cleared by the flush of a seek.
  std::atomic<bool> audio_finished{false};
  double audio_buf_pts = 0;  // time of the first sample of audio_buf, seconds
  SwrContext* reformat_ctx = nullptr;
  int audio_src_fmt = -1;
  AVChannelLayout audio_src_layout{};
  int audio_src_rate = 0;
  int audio_channels = 0;  // output channels
  int audio_rate = 0;      // output sample rate
  uint32_t audio_dev = 0;  // the SDL audio device

  // Audio picture.
  std::atomic<int> show_audio{0};
  std::vector<int16_t> sample_array;
  std::atomic<int> sample_array_index{0};
  int last_i_start = 0;
  AVTXContext* rdft = nullptr;
  void (*rdft_fn)(AVTXContext*, void*, void*, ptrdiff_t) = nullptr;
  int rdft_bits = 0;
  std::vector<float> rdft_data;
  std::vector<float> rdft_out;
  int xpos = 0;
  TRGBBitmap audio_canvas;

  // Subtitles.
  std::atomic<int> subtitle_stream{-1};
  std::atomic<int> subtitle_stream_changed{0};
  AVStream* subtitle_st = nullptr;
  AVCodecContext* subtitle_ctx = nullptr;
  TPacketQueue subtitleq;
  std::array<TSubPicture, playback::kSubpictureQueueSize> subpq{};
  int subpq_size = 0;
  int subpq_rindex = 0;
  int subpq_windex = 0;
  std::mutex subpq_mutex;
  std::condition_variable subpq_cond;

  // Video.
  double frame_timer = 0;
  double frame_last_pts = 0;
  double frame_last_delay = 0;
  double video_clock = 0;
  std::atomic<int> video_stream{-1};
  AVStream* video_st = nullptr;
  AVCodecContext* video_ctx = nullptr;
  TPacketQueue videoq;
  std::atomic<double> video_current_pts{0};
  std::atomic<double> video_current_pts_drift{0};
  int64_t video_current_pos = -1;
  std::array<TPictureSlot, playback::kPictureQueueSize> pictq{};
  int pictq_size = 0;
  int pictq_rindex = 0;
  int pictq_windex = 0;
  std::mutex pictq_mutex;
  std::condition_variable pictq_cond;
  // The picture on show (a reference to an overlay's buffer), kept for redrawing and capture.
  AVFrame* shown_pic = nullptr;
  double shown_pts = -1;
  AVRational shown_sar{0, 1};
  TPictureSlot* alloc_slot = nullptr;  // the slot the allocation event is for
  bool surface_open = false;           // the surface has been given its size (play thread)
  bool picture_shown = false;          // a picture of this playback is on show (play thread)

  std::string filename;
  std::atomic<int> width{0};
  std::atomic<int> height{0};
  int xleft = 0;
  int ytop = 0;
  int64_t faulty_pts = 0;
  int64_t faulty_dts = 0;
  int64_t last_dts_for_fault_detection = 0;
  int64_t last_pts_for_fault_detection = 0;
  float skip_frames = 1;
  float skip_frames_index = 0;
  std::atomic<int> refresh{0};

  // Player additions.
  std::atomic<int> Opened{0};  // 0 opening, 1 open, -1 failed, -2 failed and finished
  int64_t StartTime = 0;       // µs
  int64_t Duration = -1;       // µs
  std::atomic<int64_t> AudioDuration{-1};
  bool IsImage2 = false;
  bool IsDevice = false;
  std::atomic<bool> ErrorEOF{false};
  std::atomic<bool> EventEOF{false};
  std::atomic<bool> ReachEOF{false};
  std::atomic<bool> Reading{false};
  std::atomic<int> open_paused{0};
  std::atomic<int> seek_paused{0};
  std::atomic<int> seek_done{0};
  std::atomic<int> seek_flushed{0};
  // After a seek by time, pictures before this time (seconds) are decoded but not shown, so
  // that the first picture shown is the one at the target. NaN when none is pending.
  std::atomic<double> seek_target_time{0};
  std::atomic<bool> seek_target_pending{false};
  // The video decoder has given out all it holds after the end marker (or the video thread
  // ended); cleared by the flush of a seek.
  std::atomic<bool> video_finished{false};
  // Something could be decoded: a picture, or sound. A playback that reaches its end with
  // neither ends with an error.
  std::atomic<bool> picture_decoded{false};
  std::atomic<bool> sound_decoded{false};
  bool nothing_decoded_told = false;  // position update only
  // Flush packets put into the video queue and flush packets the video thread has handled.
  // While they differ, decoded pictures are from before a seek and are not shown.
  std::atomic<int> video_flushes_put{0};
  std::atomic<int> video_flushes_seen{0};
  // Held while a seek marks earlier pictures stale and while the video thread signals that a
  // picture was queued, so that a stale picture never answers a seek's wait.
  std::mutex pict_event_mutex;
  // Sets FPictEvent unless the pictures decoded now are from before a seek.
  bool SignalPicture();

 private:
  static int DecodeInterrupt(void* AOpaque);
  static void AudioCallback(void* AOpaque, uint8_t* AStream, int ALen);
  void FillAudio(uint8_t* AStream, int ALen);
  int AudioDecodeFrame(double& APts);
  // The decoded sound about to be handed over starts noticeably after the picture on show.
  bool SoundIsEarly();
  int ConvertAudioFrame();
  int SynchronizeAudio(int ASize);
  void UpdateSampleDisplay(const int16_t* ASamples, int ABytes);
  bool OpenAudioDevice(AVCodecContext* ACtx);
  void ExecuteSeek();
  void ReadLoop();
  // Why AStream cannot be played at all (no decoder; sound without channels or rate), or
  // empty when it can.
  static std::string UnplayableReason(const AVStream* AStream);
  void SelectStreams(int (&AIndex)[AVMEDIA_TYPE_NB]);
  // After the end of the input: every opened stream has given out all it holds and it has been
  // played (the sound handed to the device, every picture shown).
  bool EverythingPlayed();
  void Report(const std::string& AMsg, int ALevel);

  // Video path.
  bool ConfigureVideoFilters(AVFilterGraph*& AGraph, AVFilterContext*& ASrc,
                             AVFilterContext*& ASink, const AVFrame* AFrame);
  void FlushVideo();
  int DecodeVideoPacket(AVPacket* APkt, AVFilterGraph*& AGraph, AVFilterContext*& ASrc,
                        AVFilterContext*& ASink, AVFrame* ADecoded, AVFrame* AFiltered,
                        AVFrame* AHeld, bool AEnd);
  // ATime/APts in seconds; NaN when the picture has no time (it then takes the video clock).
  int HandlePicture(AVFrame* APicture, double ATime, bool AForce, AVFrame* AHeld);
  int OutputPicture(AVFrame* APicture, double APts, int64_t APos);
  int QueuePicture(AVFrame* APicture, double APts, int64_t APos);
  double ComputeTargetTime(double AFramePts);
  double FrameDuration() const;
  void RunHook(AVFrame* AOverlay, const AVFrame* ASource, double APts);

  // Display.
  // Moves the display times of the queued pictures and the frame timer by ASeconds.
  // pictq_mutex held.
  void ShiftPictureTimes(double ASeconds);
  void VideoImageDisplay(TPictureSlot* ASlot);
  void VideoAudioDisplay();
  void DrawWave(int AStart, int AChannels);
  void DrawSpectrum(int AStart, int AChannels);
  void PresentFrame(const AVFrame* AFrame, AVRational ASar);
  void FreeSubpicture(TSubPicture& ASp);
  void BlendSubpicture(AVFrame* AOverlay);

  TRGBConverter hook_to_rgb;
  TRGBConverter hook_from_rgb;
  TRGBBitmap hook_bitmap;
  int64_t decoder_eof = 0;  // the video decoder has been sent its end
  int graph_width = -1;     // the picture size and format the filter graph was made for
  int graph_height = -1;
  int graph_format = -1;
  double held_time = 0;  // time of the last picture passed over after a seek
};
