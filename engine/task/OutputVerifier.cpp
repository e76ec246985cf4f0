// The check of a finished task's output through the media probe.
#include "engine/task/OutputVerifier.h"

#include <vector>

#include "core/TextFormat.h"
#include "probe/AVProbe.h"

namespace {

// "1 video stream", "2 audio streams".
std::string StreamsText(int ACount, const char* AKind) {
  return FormatText("%d %s stream%s", ACount, AKind, ACount == 1 ? "" : "s");
}

}  // namespace

std::string VerifyOutput(const TOutputCheck& ACheck) {
  TAVProbe probe;
  if (!probe.LoadAVLib("") || !probe.LoadFile(ACheck.FileName)) {
    return FormatText("%s: the finished output could not be read back: %s", ACheck.FileName.c_str(),
                      probe.LastErrMsg().c_str());
  }
  std::vector<std::string> differences;
  const struct {
    int Made;
    int Found;
    const char* Kind;
  } kinds[] = {{ACheck.VideoStreams, probe.VideoStreamCount(), "video"},
               {ACheck.AudioStreams, probe.AudioStreamCount(), "audio"},
               {ACheck.SubtitleStreams, probe.SubtitleStreamCount(), "subtitle"}};
  for (const auto& k : kinds) {
    if (k.Found < k.Made) {
      differences.push_back(FormatText("it holds %s where the task made %s",
                                       StreamsText(k.Found, k.Kind).c_str(),
                                       StreamsText(k.Made, k.Kind).c_str()));
    }
  }
  const int64_t duration = probe.FileStreamInfo().Duration;
  if (ACheck.ExpectedDuration > 0 && duration >= 0 &&
      ACheck.ExpectedDuration - duration > DurationTolerance(ACheck.ExpectedDuration)) {
    differences.push_back(FormatText("it lasts %.2f s where %.2f s were expected",
                                     static_cast<double>(duration) / 1e6,
                                     static_cast<double>(ACheck.ExpectedDuration) / 1e6));
  }
  probe.CloseFile();
  if (differences.empty())
    return "";
  std::string text = ACheck.FileName + ": the finished output does not hold what was converted: ";
  for (size_t i = 0; i < differences.size(); ++i)
    text += (i ? "; " : "") + differences[i];
  return text;
}
