// The run of a task: its stages built and wired (a reader per input, or one for joined
// inputs; a decoder per decoded stream; a converter and an encoder per encoded output stream,
// or a copy; one writer), each on a thread of its own, and the end of the run.
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "core/CodecLock.h"
#include "core/MainThreadQueue.h"
#include "core/TextFormat.h"
#include "engine/transcode/Transcoder.h"

namespace {

// "0:11.75", "1:00.02", "1:02:03.40": a time (µs) in hours, minutes and seconds to the
// hundredth, the hours only when there are any.
std::string ClockText(int64_t AMicros) {
  const int64_t cs = std::llround(static_cast<double>(std::max<int64_t>(0, AMicros)) / 1e4);
  const int64_t hours = cs / 360000;
  const int minutes = static_cast<int>(cs / 6000 % 60);
  const int seconds = static_cast<int>(cs / 100 % 60);
  const int hundredths = static_cast<int>(cs % 100);
  if (hours > 0)
    return FormatText("%lld:%02d:%02d.%02d", static_cast<long long>(hours), minutes, seconds,
                      hundredths);
  return FormatText("%d:%02d.%02d", minutes, seconds, hundredths);
}

}  // namespace

void TTranscoder::Transcode() {
  if (FAccess != TFileAccess::Open)
    throw FFmpegException("A task set up to vet its files cannot run");
  FPrepared = true;
  Prepare();
  RunStages();
  CloseEncoders();
  CloseDecoders();
  if (!FRun.StopRequested())
    FWriter->CheckOutputsWritten();
}

void TTranscoder::BuildStages() {
  const int outputs = static_cast<int>(FOutputStreams.size());
  FConverters.resize(outputs);
  FEncoders.resize(outputs);
  FCopies.resize(outputs);
  std::vector<TStageQueue*> joinConverters;
  std::vector<TStreamCopy*> joinCopies;
  for (int o = 0; o < outputs; ++o) {
    TOutputStream& ost = *FOutputStreams[o];
    if (ost.StreamCopy) {
      FCopies[o] = std::make_unique<TStreamCopy>(S, ost, *FWriter, o);
      joinCopies.push_back(FCopies[o].get());
      continue;
    }
    const bool vfr = (FOutputFiles[ost.FileIndex]->Ctx->oformat->flags & AVFMT_VARIABLE_FPS) != 0;
    FConverters[o] = std::make_unique<TStreamConverter>(FControl, S, FProgress, FHooks, ost, vfr);
    FEncoders[o] = std::make_unique<TStreamEncoder>(FControl, S, ost, *FWriter, o);
    FConverters[o]->SetOutput(&FEncoders[o]->Input());
    joinConverters.push_back(&FConverters[o]->Input());
  }
  for (auto& decoder : FDecoders)
    if (decoder)
      decoder->SetJoin(FJoinMode);

  // Each input file's routes: the output streams whose source (in join mode, whose source in
  // that file) is one of its streams.
  const int files = InputCount();
  for (int first = 0; first < files; first = FJoinMode ? files : first + 1) {
    const int last = FJoinMode ? files - 1 : first;
    auto reader = std::make_unique<TInputReader>(FControl, S, FInputFiles, FInputStreams, first,
                                                 last, FJoinMode);
    for (int f = first; f <= last; ++f) {
      const TInputFile& file = FInputFiles[f];
      TReaderRoutes routes;
      routes.Decoders.assign(file.NbStreams, nullptr);
      routes.Copies.assign(file.NbStreams, {});
      bool feeds = false;
      for (int o = 0; o < outputs; ++o) {
        const TOutputStream& ost = *FOutputStreams[o];
        int src = -1;
        if (FJoinMode)
          src = ost.JoinSources[f];
        else if (FInputStreams[ost.SourceIndex].FileIndex == f)
          src = ost.SourceIndex;
        if (src < 0) {
          if (FJoinMode && FConverters[o])
            routes.IdleConverters.push_back(&FConverters[o]->Input());
          else if (FJoinMode)
            routes.IdleCopies.push_back(FCopies[o].get());
          continue;
        }
        feeds = true;
        const int k = src - file.IstIndex;
        if (FCopies[o]) {
          routes.Copies[k].push_back(FCopies[o].get());
          continue;
        }
        TStreamDecoder& decoder = *FDecoders[src];
        decoder.AddTarget(&FConverters[o]->Input());
        routes.Decoders[k] = &decoder.Input();
      }
      if (feeds || FJoinMode)
        reader->SetRoutes(f, std::move(routes));
      else
        reader.reset();
    }
    if (FJoinMode)
      reader->SetJoinTargets(joinConverters, joinCopies);
    if (reader)
      FReaders.push_back(std::move(reader));
  }
}

void TTranscoder::StartStage(const char* AName, const std::function<void()>& AStage) {
  FControl.StageStarting();
  try {
    FThreads.emplace_back([this, AName, AStage] {
      // Named for profilers and debuggers; the kernel keeps 15 characters.
      pthread_setname_np(pthread_self(), AName);
      FControl.RunStage(AStage);
    });
  } catch (...) {
    FControl.StageNotStarted(std::current_exception());
  }
}

void TTranscoder::RunStages() {
  BuildStages();
  StartStage("velnor-write", [this] { FWriter->Run(); });
  for (size_t o = 0; o < FOutputStreams.size(); ++o) {
    const bool video = FOutputStreams[o]->Kind == AVMEDIA_TYPE_VIDEO;
    if (TStreamEncoder* encoder = FEncoders[o].get())
      StartStage(video ? "velnor-venc" : "velnor-enc", [encoder] { encoder->Run(); });
    if (TStreamConverter* converter = FConverters[o].get())
      StartStage(video ? "velnor-vconv" : "velnor-conv", [converter] { converter->Run(); });
  }
  for (size_t i = 0; i < FDecoders.size(); ++i) {
    TStreamDecoder* decoder = FDecoders[i].get();
    if (!decoder || !decoder->HasTargets())
      continue;
    const bool video = FInputStreams[i].St->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    StartStage(video ? "velnor-vdec" : "velnor-dec", [decoder] { decoder->Run(); });
  }
  for (auto& r : FReaders) {
    TInputReader* reader = r.get();
    StartStage("velnor-read", [reader] { reader->Run(); });
  }
  bool dropped = false;
  while (FControl.RunningStages() > 0) {
    if (!dropped && FControl.Ending()) {
      DropQueues();
      dropped = true;
    }
    // Run on the main thread, the run serves the calls its stages make there (progress,
    // previews) while it waits.
    if (TMainThreadQueue::IsMainThread())
      TMainThreadQueue::Instance().CheckSynchronize(10);
    else
      FControl.WaitForChange(20);
  }
  for (std::thread& t : FThreads)
    t.join();
  FThreads.clear();
  FControl.RethrowFailure();
}

void TTranscoder::DropQueues() {
  for (auto& decoder : FDecoders)
    if (decoder)
      decoder->Input().Drop();
  for (auto& converter : FConverters)
    if (converter)
      converter->Input().Drop();
  for (auto& encoder : FEncoders)
    if (encoder)
      encoder->Input().Drop();
  if (FControl.Failed())
    FWriter->Abort();
}

int64_t TTranscoder::DecodedEnd(int AIst) const {
  if (const TStreamDecoder* decoder = FDecoders.empty() ? nullptr : FDecoders[AIst].get())
    return decoder->DecodedEnd();
  const TInputReader* reader = ReaderOf(FInputStreams[AIst].FileIndex);
  return reader ? reader->PacketEnd(AIst) : AV_NOPTS_VALUE;
}

const TInputReader* TTranscoder::ReaderOf(int AFile) const {
  for (const auto& reader : FReaders)
    if (reader->Reads(AFile))
      return reader.get();
  return nullptr;
}

int64_t TTranscoder::AnnouncedEnd(int AFile) const {
  const TInputReader* reader = ReaderOf(AFile);
  const TInputFile& file = FInputFiles[AFile];
  return ::AnnouncedEnd(file, reader ? reader->TsOffset(AFile) : file.TsOffset);
}

bool TTranscoder::ReadingCutShort() const {
  if (S.Shortest || S.LoopInput || S.LimitFileSize > 0 ||
      S.RecordingTime != std::numeric_limits<int64_t>::max())
    return true;
  for (int kind = 0; kind < kFrameKinds; ++kind)
    if (S.MaxFrames[kind] != std::numeric_limits<int>::max())
      return true;
  for (const auto& of : FOutputFiles)
    if (of->LimitFileSize > 0)
      return true;
  return false;
}

int64_t TTranscoder::ConvertedDuration(int AFileIndex) const {
  // A limit of frames or size, or "shortest", ends an output before its streams' ends.
  if (S.Shortest || S.LimitFileSize > 0 || FOutputFiles[AFileIndex]->LimitFileSize > 0)
    return -1;
  for (int kind = 0; kind < kFrameKinds; ++kind)
    if (S.MaxFrames[kind] != std::numeric_limits<int>::max())
      return -1;
  int64_t end = AV_NOPTS_VALUE;
  for (const auto& o : FOutputStreams) {
    if (o->FileIndex != AFileIndex ||
        (o->Kind != AVMEDIA_TYPE_VIDEO && o->Kind != AVMEDIA_TYPE_AUDIO))
      continue;
    std::vector<int> sources = o->JoinSources;
    sources.push_back(o->SourceIndex);
    for (int src : sources) {
      const int64_t e = src >= 0 ? DecodedEnd(src) : AV_NOPTS_VALUE;
      if (e != AV_NOPTS_VALUE && (end == AV_NOPTS_VALUE || e > end))
        end = e;
    }
  }
  if (end == AV_NOPTS_VALUE)
    return -1;
  return std::clamp<int64_t>(end - S.StartTime, 0, S.RecordingTime);
}

int64_t TTranscoder::ExpectedPictures(const TOutputStream& AOst) const {
  const int src = AOst.SourceIndex;
  const TStreamDecoder* decoder =
      src >= 0 && src < static_cast<int>(FDecoders.size()) ? FDecoders[src].get() : nullptr;
  const int64_t pictures = decoder ? decoder->UntimedPictures() : -1;
  if (pictures < 0 || AOst.StreamCopy)
    return -1;
  const AVStream* in = FInputStreams[src].St;
  const AVRational inRate = in->avg_frame_rate.num > 0 ? in->avg_frame_rate : in->r_frame_rate;
  const AVRational outRate = AOst.St ? AOst.St->avg_frame_rate : AVRational{0, 1};
  if (inRate.num <= 0 || inRate.den <= 0 || outRate.num <= 0 || outRate.den <= 0)
    return pictures;
  return std::llround(static_cast<double>(pictures) * av_q2d(outRate) / av_q2d(inRate));
}

std::vector<TOutputCheck> TTranscoder::OutputChecks() const {
  std::vector<TOutputCheck> checks;
  for (size_t f = 0; f < FOutputFiles.size(); ++f) {
    const TOutputFile& of = *FOutputFiles[f];
    // Only files of our own on the local file system can be opened again.
    struct stat st {};
    if (!of.FileOpened || stat(of.WrittenName().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    TOutputCheck check;
    check.FileName = of.FileName;
    check.ExpectedDuration = ConvertedDuration(static_cast<int>(f));
    for (const auto& o : FOutputStreams) {
      if (o->FileIndex != static_cast<int>(f))
        continue;
      check.VideoStreams += o->Kind == AVMEDIA_TYPE_VIDEO ? 1 : 0;
      check.AudioStreams += o->Kind == AVMEDIA_TYPE_AUDIO ? 1 : 0;
      check.SubtitleStreams += o->Kind == AVMEDIA_TYPE_SUBTITLE ? 1 : 0;
      if (o->Kind == AVMEDIA_TYPE_VIDEO && check.ExpectedDuration >= 0 && o->JoinSources.empty())
        check.ExpectedPictures = std::max(check.ExpectedPictures, ExpectedPictures(*o));
    }
    checks.push_back(std::move(check));
  }
  return checks;
}

std::string TTranscoder::InputShortfalls() const {
  if (ReadingCutShort())
    return "";
  std::string text;
  for (int f = 0; f < InputCount(); ++f) {
    const TInputFile& in = FInputFiles[f];
    const int64_t announced = AnnouncedEnd(f);
    if (announced == AV_NOPTS_VALUE)
      continue;
    const TInputReader* reader = ReaderOf(f);
    int64_t read = AV_NOPTS_VALUE;
    for (int k = 0; k < in.NbStreams; ++k) {
      const TInputStream& ist = FInputStreams[in.IstIndex + k];
      const AVMediaType kind = ist.St->codecpar->codec_type;
      if (kind != AVMEDIA_TYPE_VIDEO && kind != AVMEDIA_TYPE_AUDIO)
        continue;
      // A stream no output uses still shows how far the file was read.
      const int i = in.IstIndex + k;
      const int64_t end = !ist.Discard ? DecodedEnd(i)
                          : reader     ? reader->PacketEnd(i)
                                       : AV_NOPTS_VALUE;
      if (end != AV_NOPTS_VALUE && (read == AV_NOPTS_VALUE || end > read))
        read = end;
    }
    if (read == AV_NOPTS_VALUE || read >= announced - DurationTolerance(in.Duration))
      continue;
    // Times as the file counts them, from its start.
    const int64_t readInFile = in.Duration - (announced - read);
    if (!text.empty())
      text += "; ";
    if (FInputFiles.size() > 1)
      text += in.FileName + ": ";
    text += FormatText(
        "the input ends at %s although it announces %s; everything there was "
        "converted",
        ClockText(readInFile).c_str(), ClockText(in.Duration).c_str());
  }
  return text;
}

void TTranscoder::CloseEncoders() {
  for (auto& o : FOutputStreams) {
    if (o->EncoderOpened) {
      std::lock_guard<std::mutex> lock(CodecLock());
      o->Enc.reset();
    }
    o->Enc.reset();
    o->EncoderOpened = false;
  }
}

void TTranscoder::CloseDecoders() {
  for (auto& decoder : FDecoders)
    if (decoder)
      decoder->Close();
}

void TTranscoder::FreeResources() {
  // The stages go first: they refer to the tables.
  FReaders.clear();
  FCopies.clear();
  FEncoders.clear();
  FConverters.clear();
  FDecoders.clear();
  FWriter.reset();
  FHooks.Free();
  FProgress.CloseFiles();
  FInputFiles.clear();
  FInputStreams.clear();
  S.FrameHooks.clear();
  FreeOutputs();
}

std::vector<std::string> TTranscoder::DiscardUnfinishedOutputs() {
  std::vector<std::string> names;
  for (auto& of : FOutputFiles) {
    if (!of->FileOpened || !of->Part.Active() || of->RemoveOnClose)
      continue;
    of->RemoveOnClose = true;
    // A file that failed before its header holds nothing to tell of.
    if (of->HeaderWritten)
      names.push_back(of->FileName);
  }
  return names;
}

void TTranscoder::FreeOutputs() {
  FOutputStreams.clear();
  // Every file is closed; the first failure is reported once all of them are.
  std::exception_ptr failure;
  for (auto& of : FOutputFiles) {
    try {
      of->Close();
    } catch (...) {
      if (!failure)
        failure = std::current_exception();
    }
  }
  FOutputFiles.clear();
  if (failure)
    std::rethrow_exception(failure);
}
