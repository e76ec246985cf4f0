// The working state of one task: its input and output tables, the set-up from option records
// (inputs opened by TInputOpener, outputs made by TOutputBuilder), and the transcoding run,
// one main loop driving decoding, the output streams' stages and encoding. Internal to the
// engine; the task owns one and meets it only through ITaskRun (TaskRun.h).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AVHandles.h"
#include "core/FFmpegException.h"
#include "core/RGBConverter.h"
#include "engine/options/OptionHolders.h"
#include "engine/options/OptionRecords.h"
#include "engine/options/OptionVocabulary.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/FrameHookStage.h"
#include "engine/transcode/InputOpener.h"
#include "engine/transcode/OutputBuilder.h"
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

  // --- the run (worker thread) ---
  // Preparation, main loop and end of the loop. Throws FFmpegException on errors.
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

  // run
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
  void OpenDecoder(TInputStream& AIst);
  void OpenEncoders();
  void OpenEncoder(TOutputStream& AOst);
  // The subtitle encoder takes the decoder's header (styles of text subtitles).
  void TakeSubtitleHeader(TOutputStream& AOst);
  // Each input stream's clock before its first packet.
  void ResetInputClocks();
  void CopyChaptersAndMetadata();
  void WriteHeaders();
  void WriteCovers();
  void LogStreamMapping();
  void MainLoop();
  // The first output has reached its size limit ("fs").
  bool OutputLimitReached() const;
  // A read of AFile failed with AResult (its end, as a rule): loops the input when asked, or
  // marks it ended and moves a join on. False when the loop ends.
  bool InputEnded(TInputFile& AFile, int AResult);
  // Seeks AFile back to its start for "loop_input"; false when it cannot.
  bool RestartInput(TInputFile& AFile);
  // What became of the packet just read.
  enum class TPacketOutcome { Done, Skipped, EndLoop };
  TPacketOutcome TakePacket(TInputFile& AFile);
  // A stream of AFile went past the recording time; true when that ends the loop.
  bool PastRecordingTime(TInputFile& AFile);
  int ChooseInputFile(bool& AEndLoop);
  void AdjustPacketTimes(TInputFile& AFile, TInputStream& AIst, AVPacket* APkt);
  // Decodes (or copies) one packet of input stream AIstIndex, or drains the decoder when APkt
  // is null. False on a decoding error.
  bool ProcessPacket(int AIstIndex, AVPacket* APkt);
  // Decodes APkt (null: end of stream) of AIst and calls AOnFrame with each picture or sound
  // block and its time (µs), which becomes the stream's position.
  bool DecodeFrames(TInputStream& AIst, AVPacket* APkt,
                    const std::function<void(AVFrame* AFrame, int64_t APts)>& AOnFrame);
  bool DecodeVideo(TInputStream& AIst, int AIstIndex, AVPacket* APkt);
  bool DecodeAudio(TInputStream& AIst, int AIstIndex, AVPacket* APkt);
  bool DecodeSubtitle(TInputStream& AIst, int AIstIndex, AVPacket* APkt);
  void RateEmulate(const TInputStream& AIst);
  void CopyPacket(TInputStream& AIst, int AIstIndex, const AVPacket* APkt);
  void HandleDecodedPicture(int AIstIndex, AVFrame* AFrame, int64_t APts);
  // Hands a picture at APts (µs) to AOst's filter graph, null at the end of the stream.
  void FilterPicture(TOutputStream& AOst, AVFrame* AIn, int64_t APts);
  // How many times the picture at APts goes to the encoder (0 drops it, more repeat it) by
  // the video synchronisation; moves the stream's position where the sync says so.
  int64_t PictureRepeats(TOutputStream& AOst, int64_t APts);
  void VideoOut(TOutputStream& AOst, AVFrame* APicture, int64_t APts);
  // Sends APicture ACount times at the stream's next slots; APts (µs) is its time for previews.
  void SendPicture(TOutputStream& AOst, AVFrame* APicture, int64_t ACount, int64_t APts);
  // At the end of AOst's pictures (or of a joined input): its last picture keeps its display
  // time, repeated or shown once more by the video synchronisation (LastPictureRepeats).
  void FinishLastPicture(TOutputStream& AOst);
  void AudioOut(TOutputStream& AOst, TInputStream& AIst, AVFrame* AFrame);
  // Encodes the sound queued in AOst's converter; AFlush: all of it.
  void EncodeQueuedSound(TOutputStream& AOst, bool AFlush);
  void SubtitleOut(TOutputStream& AOst, AVSubtitle& ASub, int64_t APts);
  // Writes AOst's held DVB clearing packet when it comes before ANext (the next subtitle's
  // packet time; AV_NOPTS_VALUE at the end), else drops it.
  void WritePendingClear(TOutputStream& AOst, int64_t ANext);
  void SendFrameToEncoder(TOutputStream& AOst, AVFrame* AFrame);
  // Counts a coded picture: quality, statistics files, its duration.
  void TakeCodedPicture(TOutputStream& AOst, AVPacket* APacket);
  // Reports progress to the task and, as a line, to the log; ALast for the end of the run.
  void ProgressReport(int AFileIndex, bool ALast);
  // Bytes written to the first output so far.
  int64_t OutputSizeSoFar() const;
  // Join mode: the current input has ended; moves on to the next one. False after the last.
  bool SwitchJoinInput();
  void FlushStream(int AIstIndex);
  void FlushEncoder(TOutputStream& AOst);
  void EndOfLoop();
  // Throws when an output received no packet: the task made nothing. Such an output is
  // removed when it is closed, unless its name was taken before the task.
  void CheckOutputsWritten();
  // The duration (µs) of what the run converted into output AFileIndex: the end of the last
  // frame decoded (or packet copied) of its longest audio or video source, from the start
  // time, cut to the recording time; -1 when nothing was decoded or a limit of frames or size,
  // or "shortest", ends the output before its sources.
  int64_t ConvertedDuration(int AFileIndex) const;
  // Where AFile's announced duration ends on the task's time line (µs, packet times with the
  // file's offset); AV_NOPTS_VALUE when the file announces none.
  int64_t AnnouncedEnd(const TInputFile& AFile) const;
  // A limit (recording time, frames, size, "shortest") or a looped input decides where the
  // inputs' reading ends, not the inputs themselves.
  bool ReadingCutShort() const;
  void ApplyCodecThreads(AVCodecContext* ACtx) const;
  const char* KindName(AVMediaType AKind) const;
  void Fail(const std::string& AMessage, bool AExitOnError);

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
  int FJoinCurrent = 0;
  bool FPrepared = false;

  // run state
  TPacketHandle FPacket;
  TPacketHandle FOutPacket;  // stream copy
  TStreamEncoder FEncoder;
  TProgressReport FProgress{FRun, S};
};
