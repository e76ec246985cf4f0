// The run of a task: the one place that knows its whole pipeline. From the tables the set-up
// made it prepares the run (the stream mapping, each output stream's copy or encoding, the
// decoders and encoders opened, the headers), builds the graph of stages (a reader per input,
// or one for joined inputs; a decoder per decoded input stream; a converter and an encoder per
// encoded output stream, or a copy; one writer), owns the routes between them (bounded queues,
// the write order into the writer, the join switch of several inputs), runs every stage on a
// thread of its own, drops the routes at a stop or an error, and tells afterwards what the run
// made. No stage holds another: each sees only the ports bound to it here. Private to the
// transcoder (Transcoder.h), which makes one for its run.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/options/OptionHolders.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/FrameHookStage.h"
#include "engine/transcode/InputReader.h"
#include "engine/transcode/JoinSwitch.h"
#include "engine/transcode/OutputWriter.h"
#include "engine/transcode/ProgressReport.h"
#include "engine/transcode/StageControl.h"
#include "engine/transcode/StageQueue.h"
#include "engine/transcode/StreamConverter.h"
#include "engine/transcode/StreamCopy.h"
#include "engine/transcode/StreamDecoder.h"
#include "engine/transcode/StreamEncoder.h"
#include "engine/transcode/TaskRun.h"
#include "engine/transcode/TranscodeStreams.h"
#include "engine/transcode/WriteOrder.h"

// The tables a transcoder's set-up made, which its run reads and prepares.
struct TTranscodeTables {
  std::vector<TInputFile>& InputFiles;
  std::vector<TInputStream>& InputStreams;
  std::vector<std::unique_ptr<TOutputFile>>& OutputFiles;
  std::vector<std::unique_ptr<TOutputStream>>& OutputStreams;
};

class TScheduler {
 public:
  // The run of the tables ATables with the task's settings and codec options; ACustomHook: an
  // output record asked for the custom hook; AJoin: the inputs are joined one after another.
  TScheduler(ITaskRun& ARun, const TTaskSettings& ASettings, const TOptionHolders& AHolders,
             TTranscodeTables ATables, bool ACustomHook, bool AJoin);
  TScheduler(const TScheduler&) = delete;
  TScheduler& operator=(const TScheduler&) = delete;

  // Preparation, the stages until the end, the encoders and decoders closed, the check that
  // every output got packets (unless stopped). Throws FFmpegException. Run on the main thread,
  // it serves the main-thread call queue while the stages run.
  void Run();

  // After the run: what TTranscoder's OutputChecks and InputShortfalls tell.
  std::vector<TOutputCheck> OutputChecks() const;
  std::string InputShortfalls() const;

  // Closes every encoder and decoder still open (holding the codec lock).
  void CloseEncoders();
  void CloseDecoders();

 private:
  // preparation (SchedulerPrepare.cpp)
  void Prepare();
  void MapStreams();
  // The input stream of AKind for an output stream: an unused one, the file's own best stream
  // of the kind first; AFile >= 0 restricts to one file. With AAllowReuse the last stream of
  // the kind is taken when no unused one is left. -1 when there is none.
  int PickInputStream(AVMediaType AKind, int AFile, bool AAllowReuse) const;
  void PrepareStreamCopy(TOutputStream& AOst, TInputStream& AIst);
  // The stream map records name streams that exist, one per output stream.
  void CheckStreamMaps() const;
  // Each output stream's stages before the run: copy or encoding, and the decoders needed.
  void PrepareOutputStreams();
  // An encoded output stream's converter and encoder, made and prepared from its settings.
  void PrepareEncoding(int AOutput);
  void OpenTwoPassLog(TStreamEncoder& AEncoder, int AIndex);
  void OpenDecoders();
  void OpenDecoder(int AIst);
  // Every encoder opened, and every output stream's muxing.
  void OpenEncoders();
  void OpenEncoder(int AOutput);
  // The subtitle encoder AEnc of AOst takes the decoder's header (styles of text subtitles).
  void TakeSubtitleHeader(const TOutputStream& AOst, AVCodecContext* AEnc);
  void CopyChaptersAndMetadata();
  void SeekToCut();
  void LogStreamMapping();
  // Threads for ACtx, a codec context of ACodec: the cores this task may use that its other
  // stages leave over.
  void ApplyCodecThreads(AVCodecContext* ACtx, const AVCodec* ACodec) const;

  // the graph and its threads (Scheduler.cpp)
  // The stages of every stream and the routes between them.
  void BuildGraph();
  // A new route of ACapacity items, owned by the scheduler.
  TStageQueue& NewRoute(size_t ACapacity);
  // Output stream AOutput's stages: its copy, or its converter and encoder.
  void BuildOutputStages(int AOutput);
  // The readers, each with the routes of the files it reads.
  void BuildReaders();
  // The reader's ports for input file AFile; AFeeds is set when an output stream takes one of
  // its streams. Binds the file's decoders to the converters they feed.
  TReaderRoutes RoutesOf(int AFile, bool& AFeeds);
  // The join switch: who reports, and who hears of each input's end from it.
  void BindJoin(TInputReader& AReader);
  // The source of output stream AOutput in input file AFile (in join mode, its source in that
  // file); -1 when AFile does not feed it.
  int SourceIn(int AOutput, int AFile) const;
  // Starts a thread named AName for AStage, counted by the run until it returns.
  void StartStage(const char* AName, const std::function<void()>& AStage);
  void StartStages();
  // Runs the stages until every one has ended, ending them early on a stop, an error or a
  // limit reached; then throws the first error.
  void RunStages();
  // Ends the routes between the stages at once (a stop, an error, the run's end).
  void DropRoutes();

  // after the run (SchedulerOutcome.cpp)
  // Where input stream AIst's last frame decoded (or packet copied) ends (µs), what the stream
  // has given; AV_NOPTS_VALUE when it gave nothing.
  int64_t DecodedEnd(int AIst) const;
  // The pictures AOst should hold when its source had no times (TOutputCheck), else -1.
  int64_t ExpectedPictures(const TOutputStream& AOst) const;
  // The reader of input file AFile, or null when the run read nothing of it.
  const TInputReader* ReaderOf(int AFile) const;
  // The duration (µs) of what the run converted into output AFileIndex: the end of the last
  // frame decoded (or packet copied) of its longest audio or video source, from the start
  // time, cut to the recording time; -1 when nothing was decoded or a limit of frames or size,
  // or "shortest", ends the output before its sources.
  int64_t ConvertedDuration(int AFileIndex) const;
  // Where input AFile's announced duration ends on the task's time line (µs, packet times
  // with the file's offset as the reading left it); AV_NOPTS_VALUE when it announces none.
  int64_t AnnouncedEnd(int AFile) const;
  // A limit (recording time, frames, size, "shortest") or a looped input decides where the
  // inputs' reading ends, not the inputs themselves.
  bool ReadingCutShort() const;
  int InputCount() const { return static_cast<int>(FInputFiles.size()); }
  int OutputCount() const { return static_cast<int>(FOutputFiles.size()); }

  // Immutable after construction.
  ITaskRun& FRun;
  const TTaskSettings& S;
  const TOptionHolders& FHolders;
  std::vector<TInputFile>& FInputFiles;
  std::vector<TInputStream>& FInputStreams;
  std::vector<std::unique_ptr<TOutputFile>>& FOutputFiles;
  std::vector<std::unique_ptr<TOutputStream>>& FOutputStreams;
  const bool FCustomHook;
  const bool FJoinMode;

  // Made by the preparation and the graph, before any stage's thread starts; the stages' own
  // threads use them from then on, each stage its own. The decoders, converters and encoders
  // are made while the run is prepared (they open their codecs and converters), the copies,
  // readers and routes when the graph is built.
  int FVideoStages = 0;  // video decoders and encoders of the run, each on a thread of its own
  TStageControl FControl{FRun};
  TFrameHookStage FHooks{FRun, S};
  TProgressReport FProgress{FRun, S};
  std::unique_ptr<TOutputWriter> FWriter;
  // The stages, in the order of the tables: per input stream its decoder when it is decoded,
  // per output stream its converter and encoder or its copy.
  std::vector<std::unique_ptr<TStreamDecoder>> FDecoders;
  std::vector<std::unique_ptr<TStreamConverter>> FConverters;
  std::vector<std::unique_ptr<TStreamEncoder>> FEncoders;
  std::vector<std::unique_ptr<TStreamCopy>> FCopies;
  std::vector<std::unique_ptr<TInputReader>> FReaders;
  // The routes: every queue between two stages, the route into each decoder (per input
  // stream) and into each output stream's first stage, the write order, the join switch.
  std::vector<std::unique_ptr<TStageQueue>> FRoutes;
  std::vector<TStageQueue*> FDecoderRoutes;
  std::vector<TStageQueue*> FOutputRoutes;
  std::unique_ptr<TWriteOrder> FOrder;
  std::unique_ptr<TJoinSwitch> FJoinSwitch;
  // The scheduler's thread only.
  std::vector<std::thread> FThreads;
};
