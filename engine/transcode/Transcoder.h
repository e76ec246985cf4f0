// The working state of one task: its opened inputs, its created outputs with their encoder
// streams, the set-up from option records, and the transcoding run. Internal to the engine;
// the task owns one and meets it only through ITaskRun (TaskRun.h).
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
#include "engine/options/OptionHolders.h"
#include "engine/options/OptionRecords.h"
#include "engine/options/OptionVocabulary.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/FrameHookStage.h"
#include "engine/transcode/RGBConverter.h"
#include "engine/transcode/TaskRun.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

struct TStreamShape;

// One opened input file.
struct TInputFile {
  std::string FileName;
  TInputFormatHandle Ctx;
  int64_t TsOffset = 0;               // µs added to every packet time
  int64_t Duration = AV_NOPTS_VALUE;  // µs
  bool EofReached = false;
  bool Retry = false;  // the last read said "try again"
  int IstIndex = 0;    // first entry in the input stream table
  int NbStreams = 0;   // streams known when the file was opened
  std::array<double, kMaxStreams> TsScale{};
  std::string DecoderNames[AVMEDIA_TYPE_NB];  // forced decoders by media kind
};

// One stream of an input file.
struct TInputStream {
  int FileIndex = 0;
  int StreamIndex = 0;
  AVStream* St = nullptr;
  bool Discard = true;  // no output uses the stream
  bool DecodingNeeded = false;
  const AVCodec* DecCodec = nullptr;
  TCodecContextHandle Dec;
  int64_t NextPts = AV_NOPTS_VALUE;  // µs
  int64_t Pts = 0;                   // µs, of the last decoded frame
  bool SawFirstPacket = false;
  bool IsStart = true;  // no audio sync correction yet
  bool IsPastRecordingTime = false;
  bool DecoderFlushed = false;
  int64_t StartWall = 0;  // µs wall clock of the first packet, for rate emulation
  int64_t PacketsRead = 0;
};

// One created output file.
struct TOutputFile {
  std::string FileName;
  TOutputFormatHandle Ctx;
  bool FileOpened = false;  // we opened Ctx->pb
  bool HeaderWritten = false;
  bool TrailerWritten = false;
  int64_t LimitFileSize = 0;
  TDictionaryHandle MuxOptions;  // handed to the header writer
  bool ExistedBefore = false;    // the name was taken before the task opened it
  int64_t PacketsWritten = 0;    // packets handed to the muxer
  bool RemoveOnClose = false;    // the task wrote nothing into a file it created
  // Cover pictures copied from the inputs: the output's stream (not an output stream of the
  // conversion) and the input's attached picture, written once after the header.
  struct TCover {
    AVStream* Out = nullptr;
    const AVStream* Source = nullptr;
  };
  std::vector<TCover> Covers;

  TOutputFile() = default;
  // Closes the file the task opened and removes it when RemoveOnClose is set or it is empty;
  // the muxer context goes with the handle.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;
};

// One stream of an output file with its encoder and conversion state.
struct TOutputStream {
  int FileIndex = 0;
  int Index = 0;  // in the output file
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;
  AVStream* St = nullptr;
  const AVCodec* EncCodec = nullptr;
  TCodecContextHandle Enc;  // holds the encoder settings from set-up on
  bool StreamCopy = false;
  bool EncodingNeeded = false;
  bool EncoderOpened = false;
  bool Flushed = false;
  int SourceIndex = -1;          // input stream table index
  std::vector<int> JoinSources;  // join mode: the source in each input file (-1 none)
  int SyncIst = -1;
  int64_t FrameNumber = 0;  // pictures or sound frames encoded, packets copied
  int64_t SyncOpts = 0;     // position in the encoder's time base
  int64_t LastEnd = 0;      // end of the last written packet, in St->time_base
  bool ShowFps = false;
  AVRational PacketTb{0, 1};  // time base of packets entering the bitstream filters
  AVRational MuxInTb{0, 1};   // time base of packets leaving them
  AVRational CopySar{0, 1};   // sample aspect for a copied video stream

  // video set-up snapshot
  int CropTop = 0, CropBottom = 0, CropLeft = 0, CropRight = 0;
  std::string Filters;
  int SwsFlags = 4;
  // video conversion
  bool Cropping = false;
  bool Scaling = false;
  TSwsHandle Sws;
  TBufferPoolHandle PicturePool;  // pictures of the encoder's size and format
  int PoolSize = 0;
  TFrameHandle Picture;  // picture handed to the encoder
  int64_t PicturesConverted = 0;
  int InWidth = 0, InHeight = 0;
  AVPixelFormat InPixFmt = AV_PIX_FMT_NONE;
  int OrigWidth = 0, OrigHeight = 0;  // input size at the start
  int OrigCrop[4] = {0, 0, 0, 0};
  TFilterGraphHandle Graph;
  AVFilterContext* BufferSrc = nullptr;   // owned by Graph
  AVFilterContext* BufferSink = nullptr;  // owned by Graph
  TFrameHandle Filtered;
  float LastQuality = -1.0f;  // lambda / 118 of the last coded picture
  uint64_t PsnrError[3] = {0, 0, 0};
  uint64_t PsnrErrorSum[3] = {0, 0, 0};
  bool HavePsnr = false;

  // audio conversion
  TSwrHandle Swr;
  bool Resample = false;
  int SwrInRate = 0;
  AVSampleFormat SwrInFmt = AV_SAMPLE_FMT_NONE;
  TChannelLayout SwrInLayout;
  TAudioFifoHandle Fifo;
  TFrameHandle AudioFrame;  // encoder frame taken from the FIFO
  int AudioFrameCapacity = 0;
  TSamplePlanesHandle ConvBuf;  // resampler output
  int ConvBufSamples = 0;

  // two-pass
  TFileHandle LogFile;
  TAVMemoryHandle<char> StatsIn;  // pass-2 statistics

  std::vector<std::string> BsfNames;
  std::vector<TBsfHandle> Bsfs;
};

// Frames per second of a progress report: AFrames written in AElapsed µs of wall-clock time,
// rounded half up; 0 while no more than one second has passed.
int ProgressFps(int64_t AFrames, int64_t AElapsed);

class TTranscoder : public IOptionTarget {
 public:
  TTranscoder(ITaskRun& ARun, int AMaxFiles);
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
  const AVFormatContext* InputContext(int AIndex) const;
  bool CustomHook() const { return FCustomHook; }

  // --- the run (worker thread) ---
  // Preparation, main loop and end of the loop. Throws FFmpegException on errors.
  void Transcode();
  // For each output file the run created: the streams made and the duration the output should
  // have, for the check after the file is closed. Before FreeResources.
  std::vector<TOutputCheck> OutputChecks() const;
  // Closes every encoder and decoder still open (holding the codec lock).
  void CloseEncoders();
  void CloseDecoders();
  // Frees inputs, outputs, buffers; deletes an output file whose size is 0.
  void FreeResources();
  // Frees the output streams and closes the output files (the part of FreeResources for a
  // task that will never run); deletes an output file whose size is 0.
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
  void OpenInputFile(const std::string& AFileName);
  // The demuxer options of the next input: the held format options and the settings that raw
  // and device inputs take.
  TDictionaryHandle DemuxerOptions(const AVInputFormat* AFormat) const;
  // "programid": discards every stream outside the wanted program. Throws when it is absent.
  void SelectProgram(AVFormatContext* AInput);
  // Reads the streams' parameters (under the codec lock); a failure throws unless quiet.
  void FindStreamParameters(AVFormatContext* AInput, const std::string& AFileName);
  // Seeks to the start time given; returns the input's start position in µs.
  int64_t SeekToStart(AVFormatContext* AInput, const std::string& AFileName);
  // The picture and sound settings of the main streams, and the discard flags of the others.
  void TakeStreamDefaults(AVFormatContext* AInput);
  void TakeVideoDefaults(AVStream* AStream, bool AIsMain);
  void TakeAudioDefaults(AVStream* AStream, bool AIsMain);
  void ApplyOutputOptions(const TOutputOptions& AOptions, std::vector<TExtOption>& ADefaults,
                          std::vector<TExtOption>& ANewStreamLines);
  void ApplyOutputFields(const TOutputOptions& O);
  void CreateOutputFile(const std::string& AFileName, bool AJoin);
  // Forgets the output being set up with its streams, removing the file made for it.
  void DropLastOutput();
  void NewVideoStream(TOutputFile& AFile);
  void NewAudioStream(TOutputFile& AFile);
  void NewSubtitleStream(TOutputFile& AFile);
  // Copies the cover pictures of the first AInputs inputs into AFile when its container keeps
  // covers.
  void AddCovers(TOutputFile& AFile, size_t AInputs);
  TOutputStream& NewOutputStream(TOutputFile& AFile, AVMediaType AKind);
  const AVCodec* ChooseEncoder(TOutputFile& AFile, AVMediaType AKind, const std::string& AName);
  // Chooses the encoder of AOst's kind (named AName, else the container's), mended with
  // ACodecTag to what the container stores for a stream of AShape, and allocates AOst's
  // encoder context with the task's codec options. Without an encoder the context carries the
  // container's guessed codec id. Throws "Could not alloc stream".
  const AVCodec* AllocEncoder(TOutputStream& AOst, TOutputFile& AFile, const std::string& AName,
                              const TStreamShape& AShape, uint32_t& ACodecTag);
  void ApplyNewStreamDefaults(AVMediaType AKind);
  // Codec strictness ("strict") in force for codec lookups.
  int Strictness() const;
  void SetLibOptionChecked(const char* AName, int64_t AValue);

  // run
  void Prepare();
  void MapStreams();
  void PrepareStreamCopy(TOutputStream& AOst, TInputStream& AIst);
  void PrepareVideoEncoding(TOutputStream& AOst, TInputStream& AIst);
  void BuildFilterGraph(TOutputStream& AOst, TInputStream& AIst);
  void PrepareAudioEncoding(TOutputStream& AOst, TInputStream& AIst);
  void OpenTwoPassLog(TOutputStream& AOst);
  void OpenDecoders();
  void OpenEncoders();
  void InitBitstreamFilters(TOutputStream& AOst);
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
  // Sends APkt (null: end of stream) to the stream's decoder and calls AOnFrame with the
  // time of each picture or sound block it returns, which is then in FDecoded.
  bool DecodeFrames(TInputStream& AIst, AVPacket* APkt,
                    const std::function<void(int64_t APts)>& AOnFrame);
  bool DecodeVideo(TInputStream& AIst, int AIstIndex, AVPacket* APkt);
  bool DecodeAudio(TInputStream& AIst, int AIstIndex, AVPacket* APkt);
  bool DecodeSubtitle(TInputStream& AIst, int AIstIndex, AVPacket* APkt);
  void RateEmulate(const TInputStream& AIst);
  void CopyPacket(TInputStream& AIst, int AIstIndex, const AVPacket* APkt);
  void HandleDecodedPicture(TInputStream& AIst, int AIstIndex, AVFrame* AFrame, int64_t APts);
  void FilterPicture(TOutputStream& AOst, AVFrame* AIn, int64_t APts);
  AVFrame* ConvertPicture(TOutputStream& AOst, AVFrame* AIn);
  void VideoOut(TOutputStream& AOst, AVFrame* APicture, int64_t APts);
  void SetupResampler(TOutputStream& AOst, const AVFrame* AFrame);
  void AudioOut(TOutputStream& AOst, TInputStream& AIst, AVFrame* AFrame);
  void EncodeAudioFromFifo(TOutputStream& AOst, bool AFlush);
  void SubtitleOut(TOutputStream& AOst, AVSubtitle& ASub, int64_t APts);
  void SendFrameToEncoder(TOutputStream& AOst, AVFrame* AFrame);
  void WritePacket(TOutputStream& AOst, AVPacket* APkt);
  void WriteThroughFilters(TOutputStream& AOst, AVPacket* APkt, size_t AFilter);
  void Mux(TOutputStream& AOst, AVPacket* APkt);
  // Reports progress to the task and, as a line, to the log; ALast for the end of the run.
  void ProgressReport(int AFileIndex, bool ALast);
  // Bytes written to the first output so far.
  int64_t OutputSizeSoFar() const;
  // Counts AQuality in the task's quantiser histogram; the 32 digits of the report line.
  std::string QuantiserHistogramText(float AQuality);
  // Join mode: the current input has ended; moves on to the next one. False after the last.
  bool SwitchJoinInput();
  void FlushStream(int AIstIndex);
  void FlushEncoder(TOutputStream& AOst);
  void EndOfLoop();
  // Throws when an output received no packet: the task made nothing. Such an output is
  // removed when it is closed, unless its name was taken before the task.
  void CheckOutputsWritten();
  // The duration (µs) every output should have: the inputs' (their sum when joined) after
  // the start time, cut to the recording time; -1 when a limit of frames or size, "shortest",
  // a looped input or unknown input durations leave it open.
  int64_t ExpectedOutputDuration() const;
  void ApplyCodecThreads(AVCodecContext* ACtx) const;
  const char* KindName(AVMediaType AKind) const;
  void Fail(const std::string& AMessage, bool AExitOnError);

  ITaskRun& FRun;
  int FMaxFiles;
  TTaskSettings S;
  TOptionHolders FHolders;
  TFrameHookStage FHooks{FRun, S};

  std::vector<TInputFile> FInputFiles;
  std::vector<TInputStream> FInputStreams;
  std::vector<std::unique_ptr<TOutputFile>> FOutputFiles;
  std::vector<std::unique_ptr<TOutputStream>> FOutputStreams;
  std::vector<TExtOption> FDefaultList;  // of the last output, for new-stream lines
  bool FCustomHook = false;
  bool FJoinMode = false;
  int FJoinCurrent = 0;
  bool FPrepared = false;

  // run state
  TPacketHandle FPacket;
  TPacketHandle FOutPacket;
  TFrameHandle FDecoded;
  std::vector<uint8_t> FSubtitleBuf;
  int64_t FTimerStart = 0;
  int64_t FLastReport = 0;
  int64_t FVideoSize = 0, FAudioSize = 0, FExtraSize = 0;
  int64_t FDupFrames = 0, FDropFrames = 0;
  bool FShowDupDrop = false;
  TFileHandle FVStats;
  std::array<int, 52> FQpHistogram{};  // report lines per quantiser ("qphist"), this task only
};
