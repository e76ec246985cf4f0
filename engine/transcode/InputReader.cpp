// The reading stage of a run.
#include "engine/transcode/InputReader.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <thread>

#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "core/MediaError.h"

namespace {

// Microsecond time base. Every clock, offset and mark in the reader is held in it, and ToMicros
// converts into it.
constexpr AVRational kMicros{1, AV_TIME_BASE};
// How far (µs of input) the file comes between two marks along its paths.
constexpr int64_t kMarkStep = 500000;

int64_t ToMicros(int64_t ATs, AVRational ATb) {
  // av_rescale_q rounds to the nearest value. For example, 90000 ticks of 1/90000 become 1000000
  // µs.
  return av_rescale_q(ATs, ATb, kMicros);
}

// A stream that reorders its pictures gives a picture later than its packet: the packets a
// few pictures past the end of a recording time still carry pictures before it, which the
// decoder keeps. Copied packets are cut where they are.
int64_t ReorderMargin(const AVStream* AStream) {
  const AVCodecParameters* par = AStream->codecpar;
  // Audio, subtitles and video that does not reorder get no margin, so their cut is exactly at the
  // recording time.
  if (par->codec_type != AVMEDIA_TYPE_VIDEO || par->video_delay <= 0)
    return 0;
  // The average frame rate is used first, with r_frame_rate as the fallback when the average is
  // unknown.
  const AVRational rate =
      AStream->avg_frame_rate.num > 0 ? AStream->avg_frame_rate : AStream->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0)
    return AV_TIME_BASE / 2;
  // The margin is video_delay + 1 frame durations. For example, a delay of 2 at 25 fps gives 3 ×
  // 40000 = 120000 µs.
  return av_rescale_q(par->video_delay + 1, av_inv_q(rate), AVRational{1, AV_TIME_BASE});
}

}  // namespace

int64_t AnnouncedEnd(const TInputFile& AFile, int64_t ATsOffset) {
  // A missing or non-positive duration gives no announced end at all.
  if (AFile.Duration == AV_NOPTS_VALUE || AFile.Duration <= 0)
    return AV_NOPTS_VALUE;
  // Packet times are the file's own moved by its offset, which takes off its start time.
  const int64_t start = AFile.Ctx->start_time != AV_NOPTS_VALUE ? AFile.Ctx->start_time : 0;
  // For example, start 1400000, duration 10000000 and offset -1400000 give an end at 10000000 µs.
  return start + AFile.Duration + ATsOffset;
}

TInputReader::TInputReader(TStageControl& AControl, const TTaskSettings& ASettings,
                           const std::vector<TInputFile>& AFiles,
                           const std::vector<TInputStream>& AStreams, int AFirst, int ALast,
                           bool AJoin)
    : FControl(AControl),
      FSettings(ASettings),
      FFiles(AFiles),
      FStreams(AStreams),
      FFirst(AFirst),
      FLast(ALast),
      FJoin(AJoin),
      FRoutes(ALast - AFirst + 1),
      FClocks(AStreams.size()) {
  // Each file's starting offset is copied here, so that discontinuities, loops and joins can move
  // it without touching the const file table.
  for (int f = AFirst; f <= ALast; ++f)
    FTsOffset.push_back(AFiles[f].TsOffset);
}

void TInputReader::SetJoin(TJoinSwitch* ASwitch, std::vector<TStageOutput*> AJoinedRoutes) {
  // In join mode this must be set before Run, because SwitchInput calls the switch without a null
  // check.
  FJoinSwitch = ASwitch;
  FJoinedRoutes = std::move(AJoinedRoutes);
}

void TInputReader::Run() {
  for (int f = FFirst; f <= FLast; ++f) {
    // A false result means the run is ending. The file's end is then not announced, and the loop
    // stops.
    if (!ReadFile(f))
      break;
    // Without joining, each file's decoders hear of its end at once. With joining, SwitchInput
    // also waits for every output to report.
    if (!FJoin)
      SendSourceEnd(f);
    else if (!SwitchInput(f))
      break;
  }
  // The input's end ends the run only when files are not joined, Shortest is set and no stop is
  // already under way.
  EndPaths(!FJoin && FSettings.Shortest && !FControl.Ending());
}

bool TInputReader::ReadFile(int AFile) {
  const TInputFile& file = FFiles[AFile];
  for (;;) {
    // This is checked before every read, so a stop request is noticed within one packet.
    if (FControl.Ending())
      return false;
    TPacketHandle packet(av_packet_alloc());
    if (!packet)
      throw FFmpegException("Out of memory");
    const int ret = av_read_frame(file.Ctx.get(), packet.get());
    // EAGAIN means nothing is available yet. The reader waits 10 ms and tries again rather than
    // treating it as an end.
    if (ret == AVERROR(EAGAIN)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (ret < 0) {
      // Only real read errors are logged. A plain end of file, or an I/O context that reached its
      // end, stays quiet.
      if (ret != AVERROR_EOF && !(file.Ctx->pb && file.Ctx->pb->eof_reached))
        TFFLogger::Instance().Log(FControl.Run().LogSender(), llVerbose,
                                  MediaErrorText(file.FileName, ret));
      // Looping needs a positive duration, because Restart moves the offset by that duration. It
      // is never used in join mode.
      if (FSettings.LoopInput && !FJoin && file.Duration > 0 && Restart(AFile))
        continue;
      // A read error ends the file the same way end of file does. Run then sends the file's end.
      return true;
    }
    // False from TakePacket means every used stream is past the recording time. The file counts as
    // read to its end.
    if (!TakePacket(AFile, std::move(packet)))
      return true;
  }
}

bool TInputReader::TakePacket(int AFile, TPacketHandle APacket) {
  const TInputFile& file = FFiles[AFile];
  AVPacket* pkt = APacket.get();
  // The dump shows the packet's times as read, before any offset, scale or discontinuity change.
  if (FSettings.DoPktDump && pkt->stream_index < static_cast<int>(file.Ctx->nb_streams))
    av_pkt_dump_log2(nullptr, AV_LOG_INFO, pkt, FSettings.DoHexDump,
                     file.Ctx->streams[pkt->stream_index]);
  // Streams that appeared after the file was opened, and streams no output uses, are skipped.
  if (pkt->stream_index >= file.NbStreams)
    return true;
  // This converts the file-local stream index to the global index used by FStreams and FClocks.
  const int ist = file.IstIndex + pkt->stream_index;
  if (FStreams[ist].Discard) {
    // A discarded stream's packet is dropped here, but where it ends still counts toward
    // PacketEnd.
    NoteUnusedPacket(AFile, ist, pkt);
    return true;
  }
  // Times are moved before the recording-time check, so the check sees times on the task's time
  // line.
  AdjustPacketTimes(AFile, ist, pkt);

  const AVStream* st = FStreams[ist].St;
  // The packet's time is its pts, falling back to dts, in the stream's time base after adjustment.
  const int64_t packetTime = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
  TReaderRoutes& routes = FRoutes[AFile - FFirst];
  // The limit is StartTime + RecordingTime, plus a reorder margin only for streams with no copies.
  // For example, at start 0, a 10 s recording time, 25 fps and delay 2, a decoded stream is cut at
  // 10120000 µs.
  if (FSettings.RecordingTime != std::numeric_limits<int64_t>::max() &&
      packetTime != AV_NOPTS_VALUE &&
      ToMicros(packetTime, st->time_base) >=
          FSettings.StartTime + FSettings.RecordingTime +
              (routes.Copies[pkt->stream_index].empty() ? ReorderMargin(st) : 0)) {
    // The packet that crosses the limit is dropped and marks its stream as finished.
    FClocks[ist].PastRecordingTime = true;
    // Once every used stream of the file is past the recording time the file has nothing more
    // to give.
    for (int k = 0; k < file.NbStreams; ++k) {
      const int s = file.IstIndex + k;
      if (!FStreams[s].Discard && !FClocks[s].PastRecordingTime)
        return true;
    }
    // Every used stream of the file is past the limit, so reading stops.
    return false;
  }

  // The clock advances once per packet, before routing, whether or not any route takes it.
  const int64_t pts = PacketPts(ist, pkt);
  for (TStageOutput* copy : routes.Copies[pkt->stream_index]) {
    TStageItem item;
    // Each copy gets its own clone. The clone must be made before the original handle is moved to
    // the decoder below.
    item.Packet.reset(av_packet_clone(pkt));
    if (!item.Packet)
      throw FFmpegException("Out of memory");
    // Copies carry the µs time from PacketPts together with the stream's own time base.
    item.Time = pts;
    item.TimeBase = st->time_base;
    copy->Push(std::move(item));
  }
  if (TStageOutput* decoder = routes.Decoders[pkt->stream_index]) {
    TStageItem item;
    // The decoder takes ownership of the original packet, with no separate time attached.
    item.Packet = std::move(APacket);
    decoder->Push(std::move(item));
  }
  if (packetTime != AV_NOPTS_VALUE)
    Mark(AFile, ToMicros(packetTime, st->time_base) - FSettings.StartTime);
  return true;
}

void TInputReader::NoteUnusedPacket(int AFile, int AIst, const AVPacket* APkt) {
  const int64_t start = APkt->pts != AV_NOPTS_VALUE ? APkt->pts : APkt->dts;
  // A packet with neither pts nor dts leaves the end unchanged.
  if (start == AV_NOPTS_VALUE)
    return;
  // Discarded packets skip AdjustPacketTimes, so the file offset is added here. For example, pts
  // 180000 plus duration 3600 in 1/90000, with offset 500000, gives 2540000 µs.
  const int64_t end =
      ToMicros(start + std::max<int64_t>(APkt->duration, 0), FStreams[AIst].St->time_base) +
      FTsOffset[AFile - FFirst];
  int64_t& packetEnd = FClocks[AIst].PacketEnd;
  // Only the latest end is kept, so packets arriving out of order cannot move it back.
  if (packetEnd == AV_NOPTS_VALUE || end > packetEnd)
    packetEnd = end;
}

void TInputReader::AdjustPacketTimes(int AFile, int AIst, AVPacket* APkt) {
  const TInputFile& file = FFiles[AFile];
  int64_t& fileOffset = FTsOffset[AFile - FFirst];
  TStreamClock& clock = FClocks[AIst];
  const AVRational tb = FStreams[AIst].St->time_base;
  // The file offset (µs) is rescaled into this stream's time base before it is added to both
  // times.
  const int64_t offset = av_rescale_q(fileOffset, kMicros, tb);
  if (APkt->dts != AV_NOPTS_VALUE)
    APkt->dts += offset;
  if (APkt->pts != AV_NOPTS_VALUE)
    APkt->pts += offset;
  // Scale is only looked up for stream indexes below kMaxStreams. A zero scale leaves the times as
  // they are.
  if (APkt->stream_index < kMaxStreams) {
    const double scale = file.TsScale[APkt->stream_index];
    if (scale > 0.0 || scale < 0.0) {
      // The scale applies after the offset, so the offset is scaled too. For example, dts 1000
      // with scale 2 becomes 2000.
      if (APkt->dts != AV_NOPTS_VALUE)
        APkt->dts = static_cast<int64_t>(APkt->dts * scale);
      if (APkt->pts != AV_NOPTS_VALUE)
        APkt->pts = static_cast<int64_t>(APkt->pts * scale);
    }
  }
  // Without a dts the stream's clocks stay as they were.
  if (APkt->dts == AV_NOPTS_VALUE)
    return;
  int64_t dts = ToMicros(APkt->dts, tb);
  // Correction runs only for formats flagged as having discontinuities, after a first packet has
  // set NextDts, and never with CopyTs.
  if (clock.NextDts != AV_NOPTS_VALUE && (file.Ctx->iformat->flags & AVFMT_TS_DISCONT) &&
      !FSettings.CopyTs) {
    const int64_t delta = dts - clock.NextDts;
    // A jump larger than DtsDeltaThreshold seconds, or a step back of more than 1 µs behind the
    // last dts, counts as a discontinuity.
    if (std::llabs(delta) > static_cast<int64_t>(FSettings.DtsDeltaThreshold * AV_TIME_BASE) ||
        (clock.LastDts != AV_NOPTS_VALUE && dts + 1 < clock.LastDts)) {
      // fileOffset refers into FTsOffset, so every later packet of every stream of this file
      // shifts too. For example, with NextDts 5000000, a dts of 60000000 and a threshold of 10,
      // the offset drops by 55000000 and the packet lands at 5000000.
      fileOffset -= delta;
      const int64_t d = av_rescale_q(delta, kMicros, tb);
      APkt->dts -= d;
      if (APkt->pts != AV_NOPTS_VALUE)
        APkt->pts -= d;
      // The dts is recomputed in µs after the correction, so the clocks below follow the mended
      // time.
      dts = ToMicros(APkt->dts, tb);
      if (FSettings.Verbose >= 3)
        TFFLogger::Instance().LogFmt(FControl.Run().LogSender(), llVerbose,
                                     "timestamp discontinuity %d, new offset= %d",
                                     static_cast<int>(delta), static_cast<int>(fileOffset));
    }
  }
  clock.LastDts = dts;
  // NextDts predicts where the next packet starts. A missing duration counts as zero.
  clock.NextDts = dts + (APkt->duration > 0 ? ToMicros(APkt->duration, tb) : 0);
}

int64_t TInputReader::PacketPts(int AIst, const AVPacket* APkt) {
  TStreamClock& clock = FClocks[AIst];
  const AVStream* st = FStreams[AIst].St;
  // A dts becomes the next pts guess, and the first packet's dts also seeds Pts.
  if (APkt->dts != AV_NOPTS_VALUE) {
    clock.NextPts = ToMicros(APkt->dts, st->time_base);
    if (!clock.SawFirstPacket)
      clock.Pts = clock.NextPts;
  }
  clock.SawFirstPacket = true;
  // The pts is the packet's own, else the predicted NextPts, else the last Pts given.
  const int64_t pts = APkt->pts != AV_NOPTS_VALUE       ? ToMicros(APkt->pts, st->time_base)
                      : clock.NextPts != AV_NOPTS_VALUE ? clock.NextPts
                                                        : clock.Pts;
  clock.Pts = pts;
  int64_t dur = APkt->duration > 0 ? ToMicros(APkt->duration, st->time_base) : 0;
  // Video without a packet duration uses the average frame rate. For example, 25 fps gives 40000
  // µs.
  if (!dur && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && st->avg_frame_rate.num > 0)
    dur = static_cast<int64_t>(AV_TIME_BASE / av_q2d(st->avg_frame_rate));
  clock.NextPts = pts + dur;
  // PacketEnd follows the furthest predicted end and never moves back.
  if (clock.PacketEnd == AV_NOPTS_VALUE || clock.NextPts > clock.PacketEnd)
    clock.PacketEnd = clock.NextPts;
  return pts;
}

bool TInputReader::Restart(int AFile) {
  const TInputFile& file = FFiles[AFile];
  // The seek goes to the file's start time, or to 0 when it has none.
  const int64_t start = file.Ctx->start_time != AV_NOPTS_VALUE ? file.Ctx->start_time : 0;
  // If the seek fails there is no loop, and ReadFile treats the file as ended.
  if (av_seek_frame(file.Ctx.get(), -1, start, AVSEEK_FLAG_BACKWARD) < 0)
    return false;
  // Read the input again from its start, following on where it ended.
  FTsOffset[AFile - FFirst] += file.Duration;
  for (int k = 0; k < file.NbStreams; ++k) {
    // The DTS clocks are cleared so the jump back to the start is not taken for a discontinuity.
    FClocks[file.IstIndex + k].NextDts = AV_NOPTS_VALUE;
    FClocks[file.IstIndex + k].LastDts = AV_NOPTS_VALUE;
    // Only decoders are told of the restart. Copies just see later times.
    if (TStageOutput* decoder = FRoutes[AFile - FFirst].Decoders[k])
      decoder->Push(TStageItem::Mark(TStageItem::TKind::Restart));
  }
  return true;
}

void TInputReader::Mark(int AFile, int64_t ATime) {
  // Marks are thinned to at least kMarkStep apart, across all files. For example, after 1000000, a
  // time of 1400000 is skipped and 1500000 is sent. Times that go back are skipped too.
  if (FLastMark != INT64_MIN && ATime < FLastMark + kMarkStep)
    return;
  FLastMark = ATime;
  TReaderRoutes& routes = FRoutes[AFile - FFirst];
  // Each decoder, each copy and, in join mode, each idle route gets the same position.
  for (TStageOutput* decoder : routes.Decoders)
    if (decoder)
      decoder->Push(TStageItem::Mark(TStageItem::TKind::Position, ATime));
  for (const auto& copies : routes.Copies)
    for (TStageOutput* copy : copies)
      copy->Push(TStageItem::Mark(TStageItem::TKind::Position, ATime));
  for (TStageOutput* idle : routes.Idle)
    idle->Push(TStageItem::Mark(TStageItem::TKind::Position, ATime));
}

void TInputReader::SendSourceEnd(int AFile) {
  // The end uses the file's current offset, including any shifts from loops or discontinuities.
  const int64_t end = AnnouncedEnd(FFiles[AFile], FTsOffset[AFile - FFirst]);
  for (TStageOutput* decoder : FRoutes[AFile - FFirst].Decoders)
    if (decoder)
      decoder->Push(TStageItem::Mark(TStageItem::TKind::SourceEnd, end));
}

bool TInputReader::SwitchInput(int AFile) {
  // The decoders of the finished input drain and pass its end on; the join switch tells the
  // stages they do not feed.
  SendSourceEnd(AFile);
  // Decoders are closed without ending the run, then nulled, so EndPaths leaves them alone.
  for (TStageOutput*& decoder : FRoutes[AFile - FFirst].Decoders) {
    if (decoder)
      decoder->Close(false);
    decoder = nullptr;
  }
  int64_t position = 0;
  // This waits on the switch until every output has reported. False means the run ended meanwhile.
  if (!FJoinSwitch->Switch(AFile, position))
    return false;
  if (AFile < FLast)
    FTsOffset[AFile + 1 - FFirst] += position;
  return true;
}

void TInputReader::EndPaths(bool AEndsRun) {
  for (TReaderRoutes& routes : FRoutes) {
    // A joined input's decoder that is still open did not finish its input: it ends without
    // passing an input's end on.
    for (TStageOutput* decoder : routes.Decoders) {
      // A joined decoder that is still set belongs to a file that was not read to its end, so it
      // is abandoned.
      if (decoder && FJoin)
        decoder->Abandon();
      else if (decoder)
        decoder->Close(AEndsRun);
    }
    // Copies are always closed, passing on whether the input's end ends the run.
    for (const auto& copies : routes.Copies)
      for (TStageOutput* copy : copies)
        copy->Close(AEndsRun);
  }
  // Joined routes are closed last, without ending the run.
  for (TStageOutput* route : FJoinedRoutes)
    route->Close(false);
}
