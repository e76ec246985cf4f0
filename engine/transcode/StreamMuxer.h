// The muxing of one output stream: its bitstream filters and the interleaved writing of its
// packets into the output file. Used by the writer's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/AVHandles.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/TaskRun.h"

class TStreamMuxer {
 public:
  TStreamMuxer(ITaskRun& ARun, const TTaskSettings& ASettings) : FRun(ARun), FSettings(ASettings) {}

  // Set-up: the bitstream filters ("vbsf", "absf", "sbsf") the stream's packets pass.
  void SetFilterNames(std::vector<std::string> ANames) { FFilterNames = std::move(ANames); }

  // Before the run, once the stream's parameters are final: writes into AStream of the output
  // AFile, packets arriving in APacketTb. Initialises the filters from the stream's parameters
  // and gives the stream the last filter's. Throws FFmpegException.
  void Open(AVFormatContext* AFile, AVStream* AStream, AVRational APacketTb, bool AStreamCopy);
  // Writes APkt (in the packet time base given to Open) through the filters into the file;
  // APkt is left empty. Returns the packets handed to the file (a filter may hold or split
  // them). A filter's failure is logged, or thrown with "xerror".
  int Write(AVPacket* APkt);

  // End of the last packet written, in the stream's time base.
  int64_t LastEnd() const { return FLastEnd; }

 private:
  int WriteThroughFilters(AVPacket* APkt, size_t AFilter);
  void Mux(AVPacket* APkt);
  // "<filter> failed for stream <n>, codec <name>: <reason>".
  std::string FilterFailure(const AVBSFContext* AFilter, int AError) const;

  ITaskRun& FRun;
  const TTaskSettings& FSettings;
  std::vector<std::string> FFilterNames;
  std::vector<TBsfHandle> FFilters;
  AVFormatContext* FFile = nullptr;
  AVStream* FStream = nullptr;
  bool FStreamCopy = false;
  AVRational FMuxInTb{0, 1};  // time base of packets leaving the filters
  int64_t FLastEnd = 0;
};
