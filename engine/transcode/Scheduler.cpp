// The scheduler's graph of stages, their routes and threads, and the end of the run.
#include "engine/transcode/Scheduler.h"

#include <pthread.h>

#include "core/MainThreadQueue.h"

// Builds and runs the stage graph of a run. Run prepares; RunStages then builds the graph, starts
// a thread per stage and waits until all have ended; encoders and decoders are closed after that.
// BuildGraph keeps a fixed order. The write order comes first, since each output stage binds to
// its inlet. The output stages come next, because decoders and readers target their routes. Then
// come the decoder routes, and the readers last, because RoutesOf reads both route tables. Every
// queue is owned in FRoutes, so DropRoutes can end them all in one pass.
TScheduler::TScheduler(ITaskRun& ARun, const TTaskSettings& ASettings,
                       const TOptionHolders& AHolders, TTranscodeTables ATables, bool ACustomHook,
                       bool AJoin)
    : FRun(ARun),
      S(ASettings),
      FHolders(AHolders),
      FInputFiles(ATables.InputFiles),
      FInputStreams(ATables.InputStreams),
      FOutputFiles(ATables.OutputFiles),
      FOutputStreams(ATables.OutputStreams),
      FCustomHook(ACustomHook),
      FJoinMode(AJoin) {}

void TScheduler::Run() {
  Prepare();
  RunStages();
  CloseEncoders();
  CloseDecoders();
  // After a stop an output may hold no packets, so the check is made only for a run that was left
  // to end.
  if (!FRun.StopRequested())
    FWriter->CheckOutputsWritten();
}

TStageQueue& TScheduler::NewRoute(size_t ACapacity) {
  // Each route is held by unique_ptr, so the returned reference stays valid as FRoutes grows.
  // Every route shares FControl.
  FRoutes.push_back(std::make_unique<TStageQueue>(ACapacity, &FControl));
  return *FRoutes.back();
}

void TScheduler::BuildGraph() {
  const int outputs = static_cast<int>(FOutputStreams.size());
  std::vector<AVRational> packetTbs;
  for (const auto& ost : FOutputStreams)
    packetTbs.push_back(ost->PacketTb);
  FOrder = std::make_unique<TWriteOrder>(std::move(packetTbs), &FControl);
  FWriter->Bind(*FOrder);
  if (FJoinMode)
    FJoinSwitch = std::make_unique<TJoinSwitch>(FControl);
  FCopies.resize(outputs);
  FOutputRoutes.assign(outputs, nullptr);
  for (int o = 0; o < outputs; ++o)
    BuildOutputStages(o);
  FDecoderRoutes.assign(FDecoders.size(), nullptr);
  for (size_t i = 0; i < FDecoders.size(); ++i) {
    // Input streams that are not decoded have no decoder and get no route.
    if (!FDecoders[i])
      continue;
    FDecoderRoutes[i] = &NewRoute(kPacketQueueItems);
    FDecoders[i]->BindInput(*FDecoderRoutes[i]);
    FDecoders[i]->SetJoin(FJoinMode);
  }
  BuildReaders();
}

void TScheduler::BuildOutputStages(int AOutput) {
  TOutputStream& ost = *FOutputStreams[AOutput];
  TStageOutput& toWriter = FOrder->Inlet(AOutput);
  // A copy takes packets from the reader on one route and passes them on to the write order.
  if (ost.StreamCopy) {
    FCopies[AOutput] = std::make_unique<TStreamCopy>(S, ost.Kind, ost.PacketTb);
    FOutputRoutes[AOutput] = &NewRoute(kPacketQueueItems);
    FCopies[AOutput]->Bind(*FOutputRoutes[AOutput], toWriter, FJoinSwitch.get());
    return;
  }
  // An encoded stream gets two routes, one into the converter and one from the converter into the
  // encoder, both sized by the stream's kind.
  const size_t capacity = ost.Kind == AVMEDIA_TYPE_VIDEO ? kPictureQueueItems : kSoundQueueItems;
  FOutputRoutes[AOutput] = &NewRoute(capacity);
  TStageQueue& toEncoder = NewRoute(capacity);
  FConverters[AOutput]->Bind(*FOutputRoutes[AOutput], toEncoder, FJoinSwitch.get());
  FEncoders[AOutput]->Bind(toEncoder, toWriter);
}

int TScheduler::SourceIn(int AOutput, int AFile) const {
  const TOutputStream& ost = *FOutputStreams[AOutput];
  // In join mode the output has a source per file, possibly -1. Otherwise only the file holding
  // its single source feeds it.
  if (FJoinMode)
    return ost.JoinSources[AFile];
  return FInputStreams[ost.SourceIndex].FileIndex == AFile ? ost.SourceIndex : -1;
}

TReaderRoutes TScheduler::RoutesOf(int AFile, bool& AFeeds) {
  const TInputFile& file = FInputFiles[AFile];
  TReaderRoutes routes;
  routes.Decoders.assign(file.NbStreams, nullptr);
  routes.Copies.assign(file.NbStreams, {});
  for (int o = 0; o < static_cast<int>(FOutputStreams.size()); ++o) {
    const int src = SourceIn(o, AFile);
    if (src < 0) {
      // Joined inputs: the stages this file does not feed still hear how far it has come.
      if (FJoinMode)
        routes.Idle.push_back(FOutputRoutes[o]);
      continue;
    }
    AFeeds = true;
    // k is the stream's place within its file: input stream 7 of a file whose streams start at 5
    // is k = 2.
    const int k = src - file.IstIndex;
    if (FCopies[o]) {
      // Several outputs may copy one stream, so copies keep a list of routes per stream.
      routes.Copies[k].push_back(FOutputRoutes[o]);
      continue;
    }
    // A decoder feeds every converter that uses its stream, while the reader keeps a single route
    // into that decoder.
    FDecoders[src]->AddTarget(FOutputRoutes[o]);
    routes.Decoders[k] = FDecoderRoutes[src];
  }
  return routes;
}

void TScheduler::BuildReaders() {
  // One reader per input file, or one for all when they are joined.
  const int files = InputCount();
  // Without join, each pass reads one file. With join, the single pass covers 0..files-1, and
  // first then jumps to files to end the loop. Three files give readers for 0, 1 and 2, or one
  // reader for all three.
  for (int first = 0; first < files; first = FJoinMode ? files : first + 1) {
    const int last = FJoinMode ? files - 1 : first;
    auto reader = std::make_unique<TInputReader>(FControl, S, FInputFiles, FInputStreams, first,
                                                 last, FJoinMode);
    bool feeds = false;
    for (int f = first; f <= last; ++f)
      reader->SetRoutes(f, RoutesOf(f, feeds));
    if (FJoinMode)
      BindJoin(*reader);
    else if (!feeds)
      continue;  // an input no output uses is not read
    FReaders.push_back(std::move(reader));
  }
}

void TScheduler::BindJoin(TInputReader& AReader) {
  // Every converter and copy reports where it stands at each input's end. A converter hears of
  // the end from its decoder when the input feeds it, else from the switch; a copy always from
  // the switch, after the input's last packet.
  std::vector<TStageOutput*> joined;
  for (int o = 0; o < static_cast<int>(FOutputStreams.size()); ++o)
    joined.push_back(FOutputRoutes[o]);
  // Every output stream reports, so the switch expects that many reports at each input's end.
  FJoinSwitch->SetReporters(static_cast<int>(joined.size()));
  for (int f = 0; f < InputCount(); ++f) {
    std::vector<TStageOutput*> told;
    for (int o = 0; o < static_cast<int>(FOutputStreams.size()); ++o)
      if (FCopies[o] || SourceIn(o, f) < 0)
        told.push_back(FOutputRoutes[o]);
    FJoinSwitch->SetTold(f, std::move(told));
  }
  AReader.SetJoin(FJoinSwitch.get(), std::move(joined));
}

void TScheduler::StartStage(const char* AName, const std::function<void()>& AStage) {
  // The stage is counted before its thread exists, so RunningStages cannot reach zero while it is
  // being started. If creating the thread throws, the exception goes to StageNotStarted.
  FControl.StageStarting();
  try {
    // AName and AStage are captured by value, and the names passed in are string literals.
    FThreads.emplace_back([this, AName, AStage] {
      // Named for profilers and debuggers; the kernel keeps 15 characters.
      pthread_setname_np(pthread_self(), AName);
      FControl.RunStage(AStage);
    });
  } catch (...) {
    FControl.StageNotStarted(std::current_exception());
  }
}

void TScheduler::StartStages() {
  // The writer starts first and the readers last, so each stage's consumer is already running
  // before anything feeds it.
  StartStage("velnor-write", [this] { FWriter->Run(); });
  for (size_t o = 0; o < FOutputStreams.size(); ++o) {
    const bool video = FOutputStreams[o]->Kind == AVMEDIA_TYPE_VIDEO;
    if (TStreamEncoder* encoder = FEncoders[o].get())
      StartStage(video ? "velnor-venc" : "velnor-enc", [encoder] { encoder->Run(); });
    if (TStreamConverter* converter = FConverters[o].get())
      StartStage(video ? "velnor-vconv" : "velnor-conv", [converter] { converter->Run(); });
    if (TStreamCopy* copy = FCopies[o].get())
      StartStage("velnor-copy", [copy] { copy->Run(); });
  }
  for (size_t i = 0; i < FDecoders.size(); ++i) {
    TStreamDecoder* decoder = FDecoders[i].get();
    // A decoder that no output takes from is neither started nor counted.
    if (!decoder || !decoder->HasTargets())
      continue;
    const bool video = FInputStreams[i].St->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    StartStage(video ? "velnor-vdec" : "velnor-dec", [decoder] { decoder->Run(); });
  }
  for (auto& r : FReaders) {
    TInputReader* reader = r.get();
    StartStage("velnor-read", [reader] { reader->Run(); });
  }
}

void TScheduler::RunStages() {
  BuildGraph();
  StartStages();
  bool dropped = false;
  while (FControl.RunningStages() > 0) {
    // The routes are dropped once, on the first pass that sees the run ending.
    if (!dropped && FControl.Ending()) {
      DropRoutes();
      dropped = true;
    }
    // Run on the main thread, the run serves the calls its stages make there (progress,
    // previews) while it waits.
    if (TMainThreadQueue::IsMainThread())
      TMainThreadQueue::Instance().CheckSynchronize(10);
    else
      FControl.WaitForChange(20);
  }
  // Threads are joined only after every stage has counted itself out; then the first stored
  // failure is thrown.
  for (std::thread& t : FThreads)
    t.join();
  FThreads.clear();
  FControl.RethrowFailure();
}

void TScheduler::DropRoutes() {
  for (auto& route : FRoutes)
    route->Drop();
  // After a failure the write order is aborted as well; a stop without failure leaves it open.
  if (FControl.Failed())
    FOrder->Abort();
}

void TScheduler::CloseEncoders() {
  for (auto& encoder : FEncoders)
    if (encoder)
      encoder->Close();
}

void TScheduler::CloseDecoders() {
  for (auto& decoder : FDecoders)
    if (decoder)
      decoder->Close();
}
