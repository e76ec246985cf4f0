// Writing the output files: headers and covers, the packets of every stream in one order that
// depends on their times only, progress, the size limit, the trailers.
#include "engine/transcode/OutputWriter.h"

#include <cstring>
#include <string>

#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "core/MediaError.h"
#include "core/TextFormat.h"
#include "engine/transcode/CoverArt.h"
#include "engine/transcode/TaskFailure.h"

namespace {

constexpr AVRational kMicros{1, AV_TIME_BASE};

}  // namespace

TOutputWriter::TOutputWriter(TStageControl& AControl, const TTaskSettings& ASettings,
                             TProgressReport& AProgress,
                             std::vector<std::unique_ptr<TOutputFile>>& AFiles,
                             std::vector<std::unique_ptr<TOutputStream>>& AStreams,
                             const std::vector<TInputFile>& AInputFiles,
                             const std::vector<TInputStream>& AInputStreams)
    : FControl(AControl),
      FRun(AControl.Run()),
      FSettings(ASettings),
      FProgress(AProgress),
      FFiles(AFiles),
      FStreams(AStreams),
      FInputFiles(AInputFiles),
      FInputStreams(AInputStreams),
      FState(AStreams.size()),
      FQuality(AStreams.size()) {}

void TOutputWriter::WriteHeaders() {
  bool allRtp = !FFiles.empty();
  for (size_t f = 0; f < FFiles.size(); ++f) {
    TOutputFile& of = *FFiles[f];
    const int err = avformat_write_header(of.Ctx.get(), TOutPointer(of.MuxOptions));
    of.MuxOptions.reset();
    if (err < 0)
      ThrowOutputFailure(
          FormatText("Could not write header for output file #%d (incorrect codec parameters ?)",
                     static_cast<int>(f)),
          of.Ctx->pb);
    of.HeaderWritten = true;
    if (std::strcmp(of.Ctx->oformat->name, "rtp") != 0)
      allRtp = false;
  }
  if (allRtp) {
    std::vector<AVFormatContext*> ctxs;
    for (auto& of : FFiles)
      ctxs.push_back(of->Ctx.get());
    char sdp[16384];
    if (av_sdp_create(ctxs.data(), static_cast<int>(ctxs.size()), sdp, sizeof(sdp)) == 0)
      TFFLogger::Instance().Log(FRun.LogSender(), llInfo, std::string("SDP:\n") + sdp);
  }
}

void TOutputWriter::WriteCovers() {
  for (size_t f = 0; f < FFiles.size(); ++f) {
    TOutputFile& of = *FFiles[f];
    for (const TOutputFile::TCover& cover : of.Covers) {
      // A cover the writer refuses costs the output its cover, not the conversion.
      const int err = WriteCoverPicture(of.Ctx.get(), cover.Out, cover.Source);
      if (err < 0)
        TFFLogger::Instance().LogFmt(FRun.LogSender(), llWarning,
                                     "Output file #%d: the cover picture was not written: %s",
                                     static_cast<int>(f), MediaErrorReason(err).c_str());
    }
  }
}

void TOutputWriter::Push(int AStream, TStageItem AItem) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (FAborted || FFinished)
      return;
    FState[AStream].Items.push_back(std::move(AItem));
  }
  FArrived.notify_one();
}

void TOutputWriter::Close(int AStream, bool AEndsRun) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FState[AStream].Closed = true;
    FState[AStream].EndsRun = FState[AStream].EndsRun || AEndsRun;
  }
  FArrived.notify_one();
}

void TOutputWriter::Abort() {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FAborted = true;
  }
  FArrived.notify_one();
}

int64_t TOutputWriter::ItemKey(int AStream, const TStageItem& AItem) const {
  if (AItem.Kind != TStageItem::TKind::Packet)
    return AItem.Time;
  const AVPacket* pkt = AItem.Packet.get();
  const int64_t ts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
  if (ts == AV_NOPTS_VALUE)
    return FState[AStream].LastKey;
  return av_rescale_q(ts, FStreams[AStream]->PacketTb, kMicros);
}

TOutputWriter::TNext TOutputWriter::Choose(std::unique_lock<std::mutex>& ALock, int& AStream) {
  for (;;) {
    if (FAborted)
      return TNext::Aborted;
    bool waiting = false;
    int best = -1;
    int64_t bestKey = 0;
    bool bestIsPosition = false;
    for (int s = 0; s < static_cast<int>(FState.size()); ++s) {
      const TStreamState& st = FState[s];
      if (st.Items.empty()) {
        if (!st.Closed) {
          waiting = true;
          continue;
        }
        // Everything of a stream whose end ends the run is written: so is the run.
        if (st.EndsRun)
          return TNext::EndRun;
        continue;
      }
      const TStageItem& head = st.Items.front();
      const int64_t key = ItemKey(s, head);
      const bool isPosition = head.Kind != TStageItem::TKind::Packet;
      // The smallest time first; a packet before a mark of the same time; then stream order.
      if (best < 0 || key < bestKey || (key == bestKey && bestIsPosition && !isPosition)) {
        best = s;
        bestKey = key;
        bestIsPosition = isPosition;
      }
    }
    if (!waiting) {
      AStream = best;
      return best < 0 ? TNext::Done : TNext::Item;
    }
    FArrived.wait(ALock);
  }
}

void TOutputWriter::Run() {
  for (;;) {
    TStageItem item;
    int s = -1;
    {
      std::unique_lock<std::mutex> lock(FLock);
      const TNext next = Choose(lock, s);
      if (next == TNext::Aborted)
        return;
      if (next != TNext::Item) {
        FFinished = true;
        if (next == TNext::EndRun)
          FControl.EndRun();
        break;
      }
      TStreamState& st = FState[s];
      st.LastKey = ItemKey(s, st.Items.front());
      item = std::move(st.Items.front());
      st.Items.pop_front();
    }
    FRun.WaitWhilePaused();
    if (item.Kind != TStageItem::TKind::Packet)
      continue;
    WritePacket(s, item.Packet.get());
    if (SizeLimitReached()) {
      {
        std::lock_guard<std::mutex> lock(FLock);
        FFinished = true;
      }
      FControl.EndRun();
      break;
    }
    if (FProgress.Due())
      Report(s, false);
  }
  WriteTrailers();
  Report(-1, true);
}

void TOutputWriter::WritePacket(int AStream, AVPacket* APacket) {
  TOutputStream& ost = *FStreams[AStream];
  if (ost.Kind == AVMEDIA_TYPE_VIDEO) {
    FProgress.CountVideoBytes(APacket->size);
    if (!ost.StreamCopy) {
      TPictureQuality& quality = FQuality[AStream];
      quality.Take(APacket, ost.Psnr);
      FProgress.VStatsLine(FState[AStream].Written, quality.LastQuality, APacket->size,
                           static_cast<double>(APacket->pts) * av_q2d(ost.PacketTb));
    }
  } else if (ost.Kind == AVMEDIA_TYPE_AUDIO) {
    FProgress.CountAudioBytes(APacket->size);
  }
  FFiles[ost.FileIndex]->PacketsWritten += ost.Muxer.Write(APacket);
  ++FState[AStream].Written;
}

bool TOutputWriter::SizeLimitReached() const {
  const TOutputFile& first = *FFiles[0];
  const int64_t limit = first.LimitFileSize > 0 ? first.LimitFileSize : FSettings.LimitFileSize;
  if (limit <= 0)
    return false;
  AVIOContext* pb = first.Ctx->pb;
  return pb && avio_tell(pb) >= limit;
}

void TOutputWriter::WriteTrailers() {
  for (auto& f : FFiles) {
    TOutputFile& of = *f;
    if (!of.HeaderWritten || of.TrailerWritten)
      continue;
    of.TrailerWritten = true;
    const int err = av_write_trailer(of.Ctx.get());
    if (err < 0)
      ThrowOutputFailure(MediaErrorText(of.FileName, err), of.Ctx->pb);
  }
}

int64_t TOutputWriter::OutputSizeSoFar() const {
  AVIOContext* pb = FFiles.empty() ? nullptr : FFiles[0]->Ctx->pb;
  if (!pb)
    return 0;
  int64_t size = avio_tell(pb);
  // After the trailer the writer may stand anywhere (AVI goes back to patch its header).
  if (FFiles[0]->TrailerWritten)
    size = std::max(size, avio_size(pb));
  if (size < 0)
    size = avio_size(pb);
  return size < 0 ? 0 : size;
}

void TOutputWriter::Report(int AStream, bool ALast) {
  std::vector<TStreamProgress> streams;
  streams.reserve(FStreams.size());
  std::vector<bool> ended(FStreams.size());
  {
    std::lock_guard<std::mutex> lock(FLock);
    for (size_t i = 0; i < FStreams.size(); ++i)
      ended[i] = FState[i].Closed && FState[i].Items.empty();
  }
  for (size_t i = 0; i < FStreams.size(); ++i) {
    const TOutputStream& ost = *FStreams[i];
    TStreamProgress p;
    p.Kind = ost.Kind;
    p.ShowFps = ost.ShowFps;
    p.StreamCopy = ost.StreamCopy;
    p.Frames = FState[i].Written;
    p.Time = static_cast<double>(ost.Muxer.LastEnd()) * av_q2d(ost.St->time_base);
    p.Ended = ended[i];
    p.Quality = &FQuality[i];
    p.Width = ost.Width;
    p.Height = ost.Height;
    p.Psnr = ost.Psnr;
    streams.push_back(p);
  }
  const int file = AStream >= 0 ? FInputStreams[FStreams[AStream]->SourceIndex].FileIndex : -1;
  FProgress.Report(streams, OutputSizeSoFar(), file, ALast);
}

void TOutputWriter::CheckOutputsWritten() const {
  for (size_t f = 0; f < FFiles.size(); ++f) {
    TOutputFile& of = *FFiles[f];
    if (of.PacketsWritten > 0)
      continue;
    // The inputs that feed this output, in file order.
    std::vector<bool> feeds(FInputFiles.size(), false);
    for (const auto& o : FStreams) {
      if (o->FileIndex != static_cast<int>(f))
        continue;
      if (o->SourceIndex >= 0)
        feeds[FInputStreams[o->SourceIndex].FileIndex] = true;
      for (int src : o->JoinSources)
        if (src >= 0)
          feeds[FInputStreams[src].FileIndex] = true;
    }
    std::string inputs;
    for (size_t i = 0; i < FInputFiles.size(); ++i) {
      if (!feeds[i])
        continue;
      inputs += (inputs.empty() ? "" : ", ") + FInputFiles[i].FileName;
    }
    if (inputs.empty() && !FInputFiles.empty())
      inputs = FInputFiles[0].FileName;
    of.RemoveOnClose = of.FileOpened && !of.ExistedBefore;
    throw TTaskFailure(
        TEndCause::InputUnreadable,
        FormatText("%s: no audio or video could be decoded from it; nothing was written to %s%s",
                   inputs.c_str(), of.FileName.c_str(),
                   of.RemoveOnClose ? " (the empty output was removed)" : ""));
  }
}
