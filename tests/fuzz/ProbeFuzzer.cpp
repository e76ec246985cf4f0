// Fuzz target: arbitrary bytes through the media probe (open, stream information, the
// file-information text and every stream record).
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "core/FFLogger.h"
#include "core/FFmpegLoader.h"
#include "probe/AVProbe.h"

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  av_log_set_level(AV_LOG_QUIET);
  TFFLogger::Instance().SetLogLevel(llQuiet);
  return 0;
}

// Returns 0 on every path. An input that cannot be put in memory or that the probe cannot open
// ends the run before any information is read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TFuzzInput input(AData, ASize);
  if (input.Path().empty())
    return 0;
  TAVProbe probe;
  probe.LoadAVLib("");
  if (!probe.LoadFile(input.Path()))
    return 0;
  (void)probe.FileInfoText();
  (void)probe.FileStreamInfo();
  // A stream that reports more than one kind is read once through each matching record getter.
  for (int i = 0; i < probe.StreamCount(); ++i) {
    if (probe.IsAudioStream(i))
      (void)probe.GetAudioStreamInfo(i);
    if (probe.IsVideoStream(i))
      (void)probe.GetVideoStreamInfo(i);
    if (probe.IsSubtitleStream(i))
      (void)probe.GetSubtitleStreamInfo(i);
  }
  // Closes the file so each run starts from no open file.
  probe.CloseFile();
  return 0;
}
