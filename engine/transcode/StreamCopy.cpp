// The copying stage of one output stream.
#include "engine/transcode/StreamCopy.h"

#include <algorithm>

#include "core/FFmpegException.h"

namespace {

// The µs time base in which StartTime is given.
constexpr AVRational kMicros{1, AV_TIME_BASE};

}  // namespace

TStreamCopy::TStreamCopy(const TTaskSettings& ASettings, AVMediaType AKind, AVRational APacketTb)
    : FSettings(ASettings), FKind(AKind), FPacketTb(APacketTb) {}

void TStreamCopy::Bind(TStageInput& AInput, TStageOutput& AOutput, TJoinSwitch* AJoin) {
  FInput = &AInput;
  FOutput = &AOutput;
  FJoin = AJoin;
}

bool TStreamCopy::LimitReached() const {
  // Kinds outside the MaxFrames table are never limited.
  return FKind >= 0 && FKind < kFrameKinds && FFrameNumber >= FSettings.MaxFrames[FKind];
}

void TStreamCopy::Run() {
  // A stream allowed no packet at all ends at once.
  if (LimitReached())
    End(true);
  TStageItem item;
  // After End, the loop still drains the input: Take ignores packets and position marks are not
  // passed on, so stages before it never wait.
  while (FInput->Pop(item)) {
    switch (item.Kind) {
      case TStageItem::TKind::Packet:
        Take(std::move(item.Packet), item.TimeBase, item.Time);
        break;
      case TStageItem::TKind::Position:
        if (!FEnded)
          FOutput->Push(std::move(item));
        break;
      case TStageItem::TKind::InputEnd:
        if (FJoin)
          FJoin->Report(Position());
        break;
      default:
        break;
    }
    item = TStageItem();
  }
  // End does nothing if the frame limit already ended the stream.
  End(FInput->EndsRun());
}

void TStreamCopy::Take(TPacketHandle APacket, AVRational ATb, int64_t APts) {
  AVPacket* pkt = APacket.get();
  // Packets before the start time are dropped. Until the first packet is kept, non-key packets are
  // dropped too, unless CopyInitialNonKeyframes is set.
  if (FEnded || APts < FSettings.StartTime)
    return;
  if (!FFrameNumber && !(pkt->flags & AV_PKT_FLAG_KEY) && !FSettings.CopyInitialNonKeyframes)
    return;
  // For example, a start of 2 s with a packet time base of 1/90000 gives 180,000. A pts of 450,000
  // in that base becomes 270,000.
  const int64_t startOff = av_rescale_q(FSettings.StartTime, kMicros, FPacketTb);
  if (pkt->pts != AV_NOPTS_VALUE)
    pkt->pts = av_rescale_q(pkt->pts, ATb, FPacketTb) - startOff;
  if (pkt->dts != AV_NOPTS_VALUE)
    pkt->dts = av_rescale_q(pkt->dts, ATb, FPacketTb) - startOff;
  pkt->duration = av_rescale_q(pkt->duration, ATb, FPacketTb);
  const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
  if (ts != AV_NOPTS_VALUE)
    FLastEnd = std::max(FLastEnd, ts + std::max<int64_t>(0, pkt->duration));
  ++FFrameNumber;
  TStageItem item;
  item.Packet = std::move(APacket);
  FOutput->Push(std::move(item));
  if (LimitReached())
    End(true);
}

void TStreamCopy::End(bool AEndsRun) {
  if (FEnded)
    return;
  FEnded = true;
  FOutput->Close(AEndsRun);
}

int64_t TStreamCopy::Position() const {
  const double seconds = static_cast<double>(FLastEnd) * av_q2d(FPacketTb);
  return static_cast<int64_t>(seconds * AV_TIME_BASE);
}
