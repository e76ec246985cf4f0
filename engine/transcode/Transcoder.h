// The working state of one task: its input and output tables, the set-up from option records
// (inputs opened by TInputOpener, outputs made by TOutputBuilder), and the run's scheduler:
// it prepares the decoders and encoders, routes every stream through its stages (reading,
// decoding, conversion, encoding, copying, writing), runs each stage on a thread of its own
// with bounded queues between them, and ends the run. Internal to the engine; the task owns
// one and meets it only through ITaskRun (TaskRun.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/AVHandles.h"
#include "core/FFmpegException.h"
#include "engine/options/OptionHolders.h"
#include "engine/options/OptionRecords.h"
#include "engine/options/OptionVocabulary.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/FrameHookStage.h"
#include "engine/transcode/InputOpener.h"
#include "engine/transcode/InputReader.h"
#include "engine/transcode/OutputBuilder.h"
#include "engine/transcode/OutputWriter.h"
#include "engine/transcode/ProgressReport.h"
#include "engine/transcode/StageControl.h"
#include "engine/transcode/StreamConverter.h"
#include "engine/transcode/StreamCopy.h"
#include "engine/transcode/StreamDecoder.h"
#include "engine/transcode/StreamEncoder.h"
#include "engine/transcode/TaskRun.h"
#include "engine/transcode/TranscodeStreams.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

class TTranscoder : public IOptionTarget {
 public:
  // AAccess: whether set-up only vets the files (a task waiting in the list) or opens them (a
  // task about to run; only such a transcoder may Transcode).
  TTranscoder(ITaskRun& ARun, int AMaxFiles, TFileAccess AAccess);
  ~TTranscoder() override;
  TTranscoder(const TTranscoder&) = delete;
  TTranscoder& operator=(const TTranscoder&) = delete;

  // --- set-up (caller's thread) ---
  // Applies AOptions (may be null) and opens AFileName. Throws FFmpegException.
  void AddInput(const std::string& AFileName, const TInputOptions* AOptions);
  // Applies AOptions (may be null) and creates AFileName with its streams. Throws; on a
  // throw nothing of the output is kept and a file created on the way is removed.
  void AddOutput(const std::string& AFileName, const TOutputOptions* AOptions);

  int InputCount() const { return static_cast<int>(FInputFiles.size()); }
  int OutputCount() const { return static_cast<int>(FOutputFiles.size()); }
  // Input AIndex's opened context, or its description when set-up only vets; null when none.
  const AVFormatContext* InputContext(int AIndex) const;
  bool CustomHook() const { return FCustomHook; }

  // --- the run (worker thread, or the caller's) ---
  // Preparation, the stages until the end, the trailers and the last report. Throws
  // FFmpegException on errors. Run on the main thread, it serves the main-thread call queue
  // while the stages run.
  void Transcode();
  // For each output file the run created: the streams made and the duration the output should
  // have, for the check after the file is closed. Before FreeResources.
  std::vector<TOutputCheck> OutputChecks() const;
  // After a run that ended by itself: a warning for each input that ended well before the
  // duration it announces ("the input ends at 0:11.75 although it announces 1:00.02; everything
  // there was converted"), joined by "; ", the file named when the task has several inputs;
  // empty when every input gave what it announced, or when a limit cut the reading short.
  std::string InputShortfalls() const;
  // Closes every encoder and decoder still open (holding the codec lock).
  void CloseEncoders();
  void CloseDecoders();
  // Frees inputs, outputs, buffers; outputs as FreeOutputs does (and throws as it does).
  void FreeResources();
  // Frees the output streams and closes the output files (TOutputFile::Close): each takes its
  // name, or goes when it is empty. Throws the first failure once all are closed.
  void FreeOutputs();
  // After a failed run: every part file the run created is to be removed when its output is
  // closed, so that a failed task leaves no half-written file under a final name. Returns the
  // final names of the outputs written into whose part files go (not those already going as
  // empty, nor those that failed before their headers).
  std::vector<std::string> DiscardUnfinishedOutputs();

  // IOptionTarget: what option lines reach.
  TTaskSettings& Settings() override { return S; }
  void NewStream(AVMediaType AKind) override;
  TOptionHolders& Holders() override { return FHolders; }
  void SetFrameRate(const std::string& AText) override;
  void SetFrameSize(const std::string& AText) override;
  void SetAspect(const std::string& AText) override;
  void SetCrop(TCropSide ASide, int AValue) override;
  void SetTarget(const std::string& AValue) override;
  void SetCodecTag(AVMediaType AKind, const std::string& AText) override;
  int MaxFiles() const override { return FMaxFiles; }

 private:
  // set-up
  void ApplyInputOptions(const TInputOptions& AOptions);
  void ApplyOutputOptions(const TOutputOptions& AOptions, std::vector<TExtOption>& ADefaults,
                          std::vector<TExtOption>& ANewStreamLines);
  // The record's own fields, by area.
  void ApplyOutputFields(const TOutputOptions& O);
  void ApplyAudioFields(const TOutputOptions& O);
  void ApplyVideoFields(const TOutputOptions& O);
  // A disc target's rate-control range widens to take in the record's own bit rate.
  void WidenDiscRateRange(const TOutputOptions& O);
  void ApplyTimeAndInfoFields(const TOutputOptions& O);
  void ApplyNewStreamDefaults(AVMediaType AKind);
  void SetLibOptionChecked(const char* AName, int64_t AValue);

  // preparation (TranscoderPrepare.cpp)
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
  void OpenTwoPassLog(TOutputStream& AOst, int AIndex);
  void OpenDecoders();
  void OpenDecoder(int AIst);
  void OpenEncoders();
  void OpenEncoder(TOutputStream& AOst);
  // The subtitle encoder takes the decoder's header (styles of text subtitles).
  void TakeSubtitleHeader(TOutputStream& AOst);
  void CopyChaptersAndMetadata();
  void LogStreamMapping();
  // Threads for ACtx, a codec context of ACodec: the cores this task may use that its other
  // stages leave over.
  void ApplyCodecThreads(AVCodecContext* ACtx, const AVCodec* ACodec) const;

  // the run (TranscoderRun.cpp)
  // The stages of every stream and the queues between them.
  void BuildStages();
  // Starts a thread named AName for AStage, counted by the run until it returns.
  void StartStage(const char* AName, const std::function<void()>& AStage);
  // Runs the stages until every one has ended, ending them early on a stop, an error or a
  // limit reached; then throws the first error.
  void RunStages();
  // Ends the queues between the stages at once (a stop, an error, the run's end).
  void DropQueues();
  // After the run: where input stream AIst's last frame decoded (or packet copied) ends (µs),
  // what the stream has given; AV_NOPTS_VALUE when it gave nothing.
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

  ITaskRun& FRun;
  int FMaxFiles;
  TFileAccess FAccess;
  TTaskSettings S;
  TOptionHolders FHolders;
  TFrameHookStage FHooks{FRun, S};

  std::vector<TInputFile> FInputFiles;
  std::vector<TInputStream> FInputStreams;
  std::vector<std::unique_ptr<TOutputFile>> FOutputFiles;
  std::vector<std::unique_ptr<TOutputStream>> FOutputStreams;
  TInputOpener FOpener{FRun, FAccess, S, FHolders, FInputFiles, FInputStreams};
  TOutputBuilder FBuilder{FRun, FAccess, S, FHolders, FInputFiles, FOutputFiles, FOutputStreams};
  std::vector<TExtOption> FDefaultList;  // of the last output, for new-stream lines
  bool FCustomHook = false;
  bool FJoinMode = false;
  bool FPrepared = false;
  int FVideoStages = 0;  // video decoders and encoders of the run, each on a thread of its own

  // The run: its control, its stages (in the order of the tables: per input stream its
  // decoder when it is decoded, per output stream its converter and encoder or its copy),
  // and their threads.
  TStageControl FControl{FRun};
  TProgressReport FProgress{FRun, S};
  std::unique_ptr<TOutputWriter> FWriter;
  std::vector<std::unique_ptr<TStreamDecoder>> FDecoders;
  std::vector<std::unique_ptr<TStreamConverter>> FConverters;
  std::vector<std::unique_ptr<TStreamEncoder>> FEncoders;
  std::vector<std::unique_ptr<TStreamCopy>> FCopies;
  std::vector<std::unique_ptr<TInputReader>> FReaders;
  std::vector<std::thread> FThreads;
};
