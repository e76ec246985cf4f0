// The working state of one task: its input and output tables and their set-up from option
// records (inputs opened by TInputOpener, outputs made by TOutputBuilder), and its run, which
// the scheduler (Scheduler.h) prepares and carries out over those tables. Internal to the
// engine; the task owns one and meets it only through ITaskRun (TaskRun.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/options/OptionHolders.h"
#include "engine/options/OptionRecords.h"
#include "engine/options/OptionVocabulary.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/InputOpener.h"
#include "engine/transcode/OutputBuilder.h"
#include "engine/transcode/TaskRun.h"
#include "engine/transcode/TranscodeStreams.h"

extern "C" {
#include <libavformat/avformat.h>
}

class TScheduler;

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
  // The scheduler's run: preparation, the stages until the end, the trailers and the last
  // report. Throws FFmpegException on errors. Run on the main thread, it serves the
  // main-thread call queue while the stages run.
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
                          TFrameSize& ADefaultSize, std::vector<TExtOption>& ANewStreamLines);
  // The record's own fields, by area.
  void ApplyOutputFields(const TOutputOptions& O);
  void ApplyAudioFields(const TOutputOptions& O);
  void ApplyVideoFields(const TOutputOptions& O);
  // The job's turn and mirrors; a quarter turn swaps the frame's sides and its aspect.
  void ApplyTurn(const TOutputOptions& O);
  // A disc target's rate-control range widens to take in the record's own bit rate.
  // The record's constant quality on the option its video encoder takes it by.
  void ApplyVideoQuality(const TOutputOptions& O);
  void WidenDiscRateRange(const TOutputOptions& O);
  void ApplyTimeAndInfoFields(const TOutputOptions& O);
  void ApplyNewStreamDefaults(AVMediaType AKind);
  void SetLibOptionChecked(const char* AName, int64_t AValue);

  ITaskRun& FRun;
  int FMaxFiles;
  TFileAccess FAccess;
  TTaskSettings S;
  TOptionHolders FHolders;

  std::vector<TInputFile> FInputFiles;
  std::vector<TInputStream> FInputStreams;
  std::vector<std::unique_ptr<TOutputFile>> FOutputFiles;
  std::vector<std::unique_ptr<TOutputStream>> FOutputStreams;
  TInputOpener FOpener{FRun, FAccess, S, FHolders, FInputFiles, FInputStreams};
  TOutputBuilder FBuilder{FRun, FAccess, S, FHolders, FInputFiles, FOutputFiles, FOutputStreams};
  std::vector<TExtOption> FDefaultList;  // of the last output, for new-stream lines
  TFrameSize FDefaultSize;               // of the last output: the record's or first "s" line's
  bool FCustomHook = false;
  bool FJoinMode = false;
  bool FPrepared = false;
  // The run: made by Transcode, over the tables above.
  std::unique_ptr<TScheduler> FScheduler;
};
