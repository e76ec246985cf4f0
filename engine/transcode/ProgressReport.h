// The progress of a run: the byte and picture counts, the quantiser histogram ("qphist"), the
// per-picture statistics file ("vstats"), and the report sent to the task and logged as the
// report line. Belongs to one task. The writer's thread counts bytes and reports; the picture
// paths count dropped and doubled pictures from their own threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "core/AVHandles.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/TaskRun.h"

// What the encoder of a video stream said of its pictures: the quantiser of the last one and
// the PSNR errors of the last one and of all.
struct TPictureQuality {
  float LastQuality = -1.0f;  // lambda / 118 of the last coded picture
  uint64_t PsnrError[3] = {0, 0, 0};
  uint64_t PsnrErrorSum[3] = {0, 0, 0};
  bool HavePsnr = false;

  // Takes the quality statistics APkt carries; the PSNR errors when APsnr.
  void Take(const AVPacket* APkt, bool APsnr);
};

// What a progress report reads of one output stream.
struct TStreamProgress {
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;
  bool ShowFps = false;                      // counts for the picture figures
  bool StreamCopy = false;                   // its quality is reported as -1
  int64_t Frames = 0;                        // pictures (or packets) written
  double Time = 0.0;                         // s: where the stream's written packets end
  bool Ended = false;                        // its stage is done and all it sent is written
  const TPictureQuality* Quality = nullptr;  // encoded video: what the encoder said
  int Width = 0, Height = 0;                 // encoded video: the picture size, for PSNR
  bool Psnr = false;                         // encoded video: the encoder computes PSNR
};

// Frames per second of a progress report: AFrames written in AElapsed µs of wall-clock time,
// rounded half up; 0 while no more than one second has passed.
int ProgressFps(int64_t AFrames, int64_t AElapsed);

class TProgressReport {
 public:
  TProgressReport(ITaskRun& ARun, const TTaskSettings& ASettings)
      : FRun(ARun), FSettings(ASettings) {}

  // The run starts: the clocks of "fps" and of the report interval start; the "vstats" file
  // is created when asked for. Throws FFmpegException.
  void Start();
  // The report interval has passed since the last report.
  bool Due() const;

  void CountVideoBytes(int64_t ABytes) { FVideoSize += ABytes; }
  void CountAudioBytes(int64_t ABytes) { FAudioSize += ABytes; }
  void CountHeaderBytes(int64_t ABytes) { FExtraSize += ABytes; }
  // From any thread.
  void CountDropped();
  void CountDuplicated(int64_t APictures);
  // "vstats": a line for a coded picture of APacketBytes at ATimeSec of the stream.
  void VStatsLine(int64_t AFrameNumber, float AQuality, int APacketBytes, double ATimeSec);

  // Closes the "vstats" file (the end of the run).
  void CloseFiles() { FVStats.reset(); }

  // Reports progress of AStreams, whose first output file holds AOutputSize bytes, to the task
  // and, as a line, to the log; ALast for the end of the run (with the summary line).
  void Report(const std::vector<TStreamProgress>& AStreams, int64_t AOutputSize, int AFileIndex,
              bool ALast);

 private:
  // The report line of the streams (vid: the stream whose pictures are counted, or null).
  std::string ReportLine(const std::vector<TStreamProgress>& AStreams, const TStreamProgress* AVid,
                         int64_t AOutputSize, double ATime, double ABitRate, bool ALast);
  // Counts AQuality in the histogram; the 32 digits of the report line.
  std::string QuantiserHistogramText(float AQuality);
  void LogSummary(int64_t AOutputSize);

  ITaskRun& FRun;
  const TTaskSettings& FSettings;
  int64_t FTimerStart = 0;
  int64_t FLastReport = 0;
  int64_t FVideoSize = 0, FAudioSize = 0, FExtraSize = 0;
  std::atomic<int64_t> FDupFrames{0}, FDropFrames{0};
  std::atomic<bool> FShowDupDrop{false};
  TFileHandle FVStats;
  std::array<int, 52> FQpHistogram{};  // report lines per quantiser
};
