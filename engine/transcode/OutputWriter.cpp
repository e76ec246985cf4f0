// Writing the output files: headers and covers, the packets of every stream in the write
// order, progress, the size limit, the trailers.
#include "engine/transcode/OutputWriter.h"

#include <cstring>
#include <string>

#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "core/MediaError.h"
#include "core/TextFormat.h"
#include "engine/transcode/CoverArt.h"
#include "engine/transcode/TaskFailure.h"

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
      FWritten(AStreams.size()),
      FQuality(AStreams.size()) {
  // One muxer per output stream, in the order of AStreams, so FMuxers[i], FWritten[i] and
  // FQuality[i] all belong to FStreams[i]. Each muxer gets that stream's bitstream filter names.
  for (const auto& ost : AStreams) {
    FMuxers.push_back(std::make_unique<TStreamMuxer>(FRun, ASettings));
    FMuxers.back()->SetFilterNames(ost->BitstreamFilters);
  }
}

// Binds the muxer of stream AStream to the context of its file, its AVStream, the time base its
// packets arrive in, and whether it is a stream copy.
void TOutputWriter::OpenMuxer(int AStream) {
  TOutputStream& ost = *FStreams[AStream];
  FMuxers[AStream]->Open(FFiles[ost.FileIndex]->Ctx.get(), ost.St, ost.PacketTb, ost.StreamCopy);
}

void TOutputWriter::WriteHeaders() {
  // allRtp starts true only when there are outputs, so no outputs means no SDP. Any output whose
  // container is not "rtp" clears it.
  bool allRtp = !FFiles.empty();
  for (size_t f = 0; f < FFiles.size(); ++f) {
    TOutputFile& of = *FFiles[f];
    const int err = avformat_write_header(of.Ctx.get(), TOutPointer(of.MuxOptions));
    // The held container options are dropped right after the header call, whether or not it
    // failed.
    of.MuxOptions.reset();
    if (err < 0)
      ThrowOutputFailure(
          FormatText("Could not write header for output file #%d (incorrect codec parameters ?)",
                     static_cast<int>(f)),
          of.Ctx->pb);
    // WriteTrailers writes a trailer only to files marked here. A throw above leaves the file that
    // failed, and every later file, without a header and so without a trailer.
    of.HeaderWritten = true;
    if (std::strcmp(of.Ctx->oformat->name, "rtp") != 0)
      allRtp = false;
  }
  if (allRtp) {
    std::vector<AVFormatContext*> ctxs;
    for (auto& of : FFiles)
      ctxs.push_back(of->Ctx.get());
    // The SDP is logged only when av_sdp_create succeeds into this fixed 16384-byte buffer;
    // otherwise nothing is logged.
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

void TOutputWriter::Run() {
  for (;;) {
    TStageItem item;
    int s = -1;
    // Next fills s and item. Aborted returns at once, with no trailers and no final report. EndRun
    // ends the run and then leaves the loop like any other result that is not Item, so the
    // trailers are still written.
    const TWriteOrder::TNext next = FInput->Next(s, item);
    if (next == TWriteOrder::TNext::Aborted)
      return;
    if (next == TWriteOrder::TNext::EndRun)
      FControl.EndRun();
    if (next != TWriteOrder::TNext::Item)
      break;
    if (item.Kind != TStageItem::TKind::Packet)
      continue;
    WritePacket(s, item.Packet.get());
    // The limit is checked after each packet. On reaching it, the write order is finished and the
    // run ended, and the trailers and the last report still follow.
    if (SizeLimitReached()) {
      FInput->Finish();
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
    // Only encoded video feeds the quality record and the vstats line. The time is pts in seconds:
    // pts 3000 in a 1/1000 time base gives 3.0.
    if (!ost.StreamCopy) {
      TPictureQuality& quality = FQuality[AStream];
      quality.Take(APacket, ost.Psnr);
      FProgress.VStatsLine(FWritten[AStream], quality.LastQuality, APacket->size,
                           static_cast<double>(APacket->pts) * av_q2d(ost.PacketTb));
    }
  } else if (ost.Kind == AVMEDIA_TYPE_AUDIO) {
    FProgress.CountAudioBytes(APacket->size);
  }
  // The muxer's Write result is added to the file's count. CheckOutputsWritten treats a count of
  // zero as an output that got nothing.
  FFiles[ost.FileIndex]->PacketsWritten += FMuxers[AStream]->Write(APacket);
  ++FWritten[AStream];
}

bool TOutputWriter::SizeLimitReached() const {
  const TOutputFile& first = *FFiles[0];
  // The first output's own limit wins when it is positive, else the task's limit applies. For
  // example, 0 and 1000000 stop the writing once the position reaches 1000000. An output without
  // an I/O context never hits the limit.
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
    // The flag is set before the call, so a trailer that fails is not tried again by a later call.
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
  // The size is the first output's write position. A negative position falls back to avio_size,
  // and a still-negative value gives 0.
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
  const std::vector<bool> ended = FInput->EndedStreams();
  for (size_t i = 0; i < FStreams.size(); ++i) {
    const TOutputStream& ost = *FStreams[i];
    TStreamProgress p;
    p.Kind = ost.Kind;
    p.ShowFps = ost.ShowFps;
    p.StreamCopy = ost.StreamCopy;
    p.Frames = FWritten[i];
    // Time converts the muxer's last end, counted in the stream's time base, to seconds.
    p.Time = static_cast<double>(FMuxers[i]->LastEnd()) * av_q2d(ost.St->time_base);
    p.Ended = ended[i];
    p.Quality = &FQuality[i];
    p.Width = ost.Width;
    p.Height = ost.Height;
    p.Psnr = ost.Psnr;
    streams.push_back(p);
  }
  // The final report passes -1. Otherwise it names the input file that feeds the reported stream.
  const int file = AStream >= 0 ? FInputStreams[FStreams[AStream]->SourceIndex].FileIndex : -1;
  FProgress.Report(streams, OutputSizeSoFar(), file, ALast);
}

// Throws for the first output that got no packets. Files with packets pass silently.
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
    // When no input feeding the output was found, the message names the first input instead.
    if (inputs.empty() && !FInputFiles.empty())
      inputs = FInputFiles[0].FileName;
    // The file is marked for removal only when it was opened here and did not exist before;
    // otherwise the flag is cleared.
    of.RemoveOnClose = of.FileOpened && !of.ExistedBefore;
    throw TTaskFailure(
        TEndCause::InputUnreadable,
        FormatText("%s: no audio or video could be decoded from it; nothing was written to %s%s",
                   inputs.c_str(), of.FileName.c_str(),
                   of.RemoveOnClose ? " (the empty output was removed)" : ""));
  }
}
