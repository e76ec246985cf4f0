// Fuzz target: arbitrary bytes converted by the engine component through one short task (at
// most 1 s, small raw pictures and PCM sound) into the "null" container, which writes no file.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "core/FFLogger.h"
#include "engine/FFEngine.h"

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  av_log_set_level(AV_LOG_QUIET);
  TFFLogger::Instance().SetLogLevel(llQuiet);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TFuzzInput input(AData, ASize);
  if (input.Path().empty())
    return 0;
  TFFEngine engine;
  if (!engine.LoadAVLib(""))
    return 0;
  engine.Verbose = -1;
  engine.SetOnTerminate([](void*, const TTerminateInfo&) {});
  engine.SetOnProgress([](void*, PProgressInfo) {});
  const int32_t task = engine.AddTask(input.Path(), nullptr);
  if (task < 0)
    return 0;
  TOutputOptions output;
  output.FileFormat = "null";
  output.VideoCodec = "rawvideo";
  output.FrameSize = {64, 48};
  output.AudioCodec = "pcm_s16le";
  output.TimeLength = 1000000;
  if (!engine.SetOutputFile(task, "velnor-fuzz-output", &output))
    return 0;
  engine.Start(0);
  return 0;
}
