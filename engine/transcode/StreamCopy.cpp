// The copy of one input stream's packets into an output stream.
#include "engine/transcode/StreamCopy.h"

#include <algorithm>

#include "core/FFmpegException.h"
#include "engine/transcode/OutputWriter.h"

namespace {

constexpr AVRational kMicros{1, AV_TIME_BASE};

}  // namespace

TStreamCopy::TStreamCopy(const TTaskSettings& ASettings, TOutputStream& AOst,
                         TOutputWriter& AWriter, int AIndex)
    : FSettings(ASettings), FOst(AOst), FWriter(AWriter), FIndex(AIndex) {}

void TStreamCopy::Begin() {
  if (FOst.Kind >= 0 && FOst.Kind < kFrameKinds && FSettings.MaxFrames[FOst.Kind] <= 0)
    End(true);
}

void TStreamCopy::Take(const AVPacket* APkt, const AVStream* AInput, int64_t APts) {
  if (FEnded || APts < FSettings.StartTime)
    return;
  if (!FFrameNumber && !(APkt->flags & AV_PKT_FLAG_KEY) && !FSettings.CopyInitialNonKeyframes)
    return;
  TStageItem item;
  item.Packet.reset(av_packet_clone(APkt));
  if (!item.Packet)
    throw FFmpegException("Out of memory");
  AVPacket* out = item.Packet.get();
  const AVRational tb = FOst.PacketTb;
  const int64_t startOff = av_rescale_q(FSettings.StartTime, kMicros, tb);
  if (out->pts != AV_NOPTS_VALUE)
    out->pts = av_rescale_q(APkt->pts, AInput->time_base, tb) - startOff;
  if (out->dts != AV_NOPTS_VALUE)
    out->dts = av_rescale_q(APkt->dts, AInput->time_base, tb) - startOff;
  out->duration = av_rescale_q(APkt->duration, AInput->time_base, tb);
  const int64_t ts = out->pts != AV_NOPTS_VALUE ? out->pts : out->dts;
  if (ts != AV_NOPTS_VALUE)
    FLastEnd = std::max(FLastEnd, ts + std::max<int64_t>(0, out->duration));
  ++FFrameNumber;
  FWriter.Push(FIndex, std::move(item));
  if (FOst.Kind >= 0 && FOst.Kind < kFrameKinds && FFrameNumber >= FSettings.MaxFrames[FOst.Kind])
    End(true);
}

void TStreamCopy::Mark(int64_t ATime) {
  if (!FEnded)
    FWriter.Push(FIndex, TStageItem::Mark(TStageItem::TKind::Position, ATime));
}

void TStreamCopy::End(bool AEndsRun) {
  if (FEnded)
    return;
  FEnded = true;
  FWriter.Close(FIndex, AEndsRun);
}

int64_t TStreamCopy::Position() const {
  const double seconds = static_cast<double>(FLastEnd) * av_q2d(FOst.PacketTb);
  return static_cast<int64_t>(seconds * AV_TIME_BASE);
}
