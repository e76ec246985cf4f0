// A transcoder's life beside its set-up: its run, made and carried out by the scheduler, what
// the run tells afterwards, and the freeing of its tables.
#include <exception>

#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "core/TextFormat.h"
#include "engine/transcode/Scheduler.h"
#include "engine/transcode/Transcoder.h"

TTranscoder::TTranscoder(ITaskRun& ARun, int AMaxFiles, TFileAccess AAccess)
    : FRun(ARun), FMaxFiles(AMaxFiles), FAccess(AAccess), FHolders(SWS_BICUBIC) {}

TTranscoder::~TTranscoder() {
  try {
    CloseEncoders();
    CloseDecoders();
    FreeResources();
  } catch (const std::exception& e) {
    TFFLogger::Instance().Log(FRun.LogSender(), llError,
                              FormatText("Freeing the task failed: %s", e.what()));
  }
}

void TTranscoder::Transcode() {
  if (FAccess != TFileAccess::Open)
    throw FFmpegException("A task set up to vet its files cannot run");
  FPrepared = true;
  FScheduler = std::make_unique<TScheduler>(
      FRun, S, FHolders, TTranscodeTables{FInputFiles, FInputStreams, FOutputFiles, FOutputStreams},
      FCustomHook, FJoinMode);
  FScheduler->Run();
}

std::vector<TOutputCheck> TTranscoder::OutputChecks() const {
  return FScheduler ? FScheduler->OutputChecks() : std::vector<TOutputCheck>();
}

std::string TTranscoder::InputShortfalls() const {
  return FScheduler ? FScheduler->InputShortfalls() : std::string();
}

void TTranscoder::CloseEncoders() {
  if (FScheduler)
    FScheduler->CloseEncoders();
}

void TTranscoder::CloseDecoders() {
  if (FScheduler)
    FScheduler->CloseDecoders();
}

void TTranscoder::FreeResources() {
  // The run goes first: its stages refer to the tables.
  FScheduler.reset();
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
