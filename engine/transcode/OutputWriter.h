// The last stage of a run: writing the output files. Before the run it writes their headers
// and covers; on its own thread it takes the coded and copied packets of every output stream
// in the order the scheduler's write order gives them (WriteOrder.h) and writes them; it
// reports progress, ends the run at the size limit, and writes the trailers. Owns each
// stream's muxing state and its count of packets written.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/options/TaskSettings.h"
#include "engine/transcode/ProgressReport.h"
#include "engine/transcode/StageControl.h"
#include "engine/transcode/StreamMuxer.h"
#include "engine/transcode/TaskRun.h"
#include "engine/transcode/TranscodeStreams.h"
#include "engine/transcode/WriteOrder.h"

class TOutputWriter {
 public:
  TOutputWriter(TStageControl& AControl, const TTaskSettings& ASettings, TProgressReport& AProgress,
                std::vector<std::unique_ptr<TOutputFile>>& AFiles,
                std::vector<std::unique_ptr<TOutputStream>>& AStreams,
                const std::vector<TInputFile>& AInputFiles,
                const std::vector<TInputStream>& AInputStreams);
  TOutputWriter(const TOutputWriter&) = delete;
  TOutputWriter& operator=(const TOutputWriter&) = delete;

  // Before the run, once output stream AStream's parameters are final (its encoder open, or
  // its copy prepared): its muxing, through the bitstream filters set-up chose
  // (TStreamMuxer::Open). Throws FFmpegException.
  void OpenMuxer(int AStream);
  // Before the run, once the encoders are open: the headers of every output file, then their
  // cover pictures. Throws FFmpegException.
  void WriteHeaders();
  void WriteCovers();

  // Wiring before the run: the order the packets of every output stream come in.
  void Bind(TWriteOrder& AInput) { FInput = &AInput; }

  // The writer's thread: writes until every stream is done or the run ends at a limit, then
  // the trailers and the last progress report (not after the order was aborted). Throws
  // FFmpegException.
  void Run();

  // After the run: throws when an output received no packet (the task made nothing); such an
  // output is removed when it is closed, unless its name was taken before the task.
  void CheckOutputsWritten() const;
  // Bytes written to the first output so far.
  int64_t OutputSizeSoFar() const;

 private:
  void WritePacket(int AStream, AVPacket* APacket);
  void WriteTrailers();
  void Report(int AStream, bool ALast);
  bool SizeLimitReached() const;

  TStageControl& FControl;
  ITaskRun& FRun;
  const TTaskSettings& FSettings;
  TProgressReport& FProgress;
  std::vector<std::unique_ptr<TOutputFile>>& FFiles;
  std::vector<std::unique_ptr<TOutputStream>>& FStreams;
  const std::vector<TInputFile>& FInputFiles;
  const std::vector<TInputStream>& FInputStreams;
  TWriteOrder* FInput = nullptr;

  // The writer's thread only (before the run, the scheduler's).
  std::vector<std::unique_ptr<TStreamMuxer>> FMuxers;  // per stream
  std::vector<int64_t> FWritten;                       // per stream: packets written
  std::vector<TPictureQuality> FQuality;
};
