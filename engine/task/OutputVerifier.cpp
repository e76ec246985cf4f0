// The check of a finished task's output through the media probe.
#include "engine/task/OutputVerifier.h"

#include <algorithm>
#include <vector>

#include "core/TextFormat.h"
#include "probe/AVProbe.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// The packets of AFileName's first video stream (not a cover picture), read without decoding;
// -1 when the file cannot be read.
int64_t VideoPackets(const std::string& AFileName) {
  // A failed open leaves ctx for the library to release, so nothing is closed here; the caller
  // treats -1 as "cannot tell" and skips the picture check.
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, AFileName.c_str(), nullptr, nullptr) < 0)
    return -1;
  int video = -1;
  // The `video < 0` condition stops the loop at the first matching stream, so a file with several
  // video streams counts only the earliest one.
  for (unsigned i = 0; i < ctx->nb_streams && video < 0; ++i) {
    const AVStream* st = ctx->streams[i];
    // An attached picture (cover art) is excluded; its single packet would otherwise stand in for
    // a whole video stream.
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
        !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
      video = static_cast<int>(i);
  }
  int64_t count = 0;
  AVPacket* pkt = av_packet_alloc();
  // When no video stream exists, or the packet cannot be allocated, the loop never runs and 0
  // comes back (not -1), so the caller reports every expected picture as missing.
  while (video >= 0 && pkt && av_read_frame(ctx, pkt) >= 0) {
    count += pkt->stream_index == video ? 1 : 0;
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  avformat_close_input(&ctx);
  return count;
}

// "1 video stream", "2 audio streams".
std::string StreamsText(int ACount, const char* AKind) {
  return FormatText("%d %s stream%s", ACount, AKind, ACount == 1 ? "" : "s");
}

}  // namespace

std::string VerifyOutput(const TOutputCheck& ACheck) {
  TAVProbe probe;
  // If either load fails, no comparison is made; the message carries the probe's own error text.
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
    // Only a shortfall is reported; extra streams are accepted. Example: 2 audio streams made and
    // 1 found gives "it holds 1 audio stream where the task made 2 audio streams".
    if (k.Found < k.Made) {
      differences.push_back(FormatText("it holds %s where the task made %s",
                                       StreamsText(k.Found, k.Kind).c_str(),
                                       StreamsText(k.Made, k.Kind).c_str()));
    }
  }
  // The durations are in microseconds, as the division by 1e6 shows. A negative file duration
  // means unknown, and the check is skipped.
  const int64_t duration = probe.FileStreamInfo().Duration;
  if (ACheck.ExpectedDuration > 0 && duration >= 0 &&
      ACheck.ExpectedDuration - duration > DurationTolerance(ACheck.ExpectedDuration)) {
    differences.push_back(FormatText("it lasts %.2f s where %.2f s were expected",
                                     static_cast<double>(duration) / 1e6,
                                     static_cast<double>(ACheck.ExpectedDuration) / 1e6));
  }
  // The probe's handle is closed before VideoPackets opens the file a second time.
  probe.CloseFile();
  // A source without times: the pictures are counted, 2 % (at least two) may differ.
  if (ACheck.ExpectedPictures > 0) {
    const int64_t found = VideoPackets(ACheck.FileName);
    // Example: 1000 expected pictures allow 20 missing; 60 allow max(2, 1) = 2.
    const int64_t tolerance = std::max<int64_t>(2, ACheck.ExpectedPictures / 50);
    if (found >= 0 && ACheck.ExpectedPictures - found > tolerance)
      differences.push_back(FormatText("it holds %lld pictures where %lld were converted",
                                       static_cast<long long>(found),
                                       static_cast<long long>(ACheck.ExpectedPictures)));
  }
  // An empty text is the "output is as expected" result.
  if (differences.empty())
    return "";
  std::string text = ACheck.FileName + ": the finished output does not hold what was converted: ";
  for (size_t i = 0; i < differences.size(); ++i)
    text += (i ? "; " : "") + differences[i];
  return text;
}
