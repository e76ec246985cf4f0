// Output building, the set-up stage that turns the task's settings into an output file: its
// container, the streams the settings and inputs call for with their encoders set up, the
// cover pictures, the file's metadata, and the opened file. Runs on the caller's thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/options/OptionHolders.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/CodecFallback.h"
#include "engine/transcode/TaskRun.h"
#include "engine/transcode/TranscodeStreams.h"

class TOutputBuilder {
 public:
  // Builds into the output tables AFiles and AStreams of a transcoder, from its settings
  // ASettings (consumed: what belongs to one output or stream is cleared once used), its option
  // holders and its inputs AInputs. With TFileAccess::Vet an output is built in memory only,
  // once it is clear that its file could be created.
  TOutputBuilder(ITaskRun& ARun, TFileAccess AAccess, TTaskSettings& ASettings,
                 TOptionHolders& AHolders, const std::vector<TInputFile>& AInputs,
                 std::vector<std::unique_ptr<TOutputFile>>& AFiles,
                 std::vector<std::unique_ptr<TOutputStream>>& AStreams)
      : FRun(ARun),
        FAccess(AAccess),
        S(ASettings),
        FHolders(AHolders),
        FInputFiles(AInputs),
        FOutputFiles(AFiles),
        FOutputStreams(AStreams) {}
  TOutputBuilder(const TOutputBuilder&) = delete;
  TOutputBuilder& operator=(const TOutputBuilder&) = delete;

  // Creates the output AFileName with its streams and opens it (Vet: checks that it could be
  // opened). AJoin: the output joins the
  // inputs one after another; true when that join starts (more than one input). Throws
  // FFmpegException; on a throw nothing of the output is kept and a file made is removed.
  bool CreateFile(const std::string& AFileName, bool AJoin);
  // Forgets the last output with its streams, removing the file made for it.
  void DropLastFile();

  // A new stream of the kind in the last output ("newvideo", ...). Throws FFmpegException.
  void NewVideoStream(TOutputFile& AFile);
  void NewAudioStream(TOutputFile& AFile);
  void NewSubtitleStream(TOutputFile& AFile);

 private:
  // Which kinds of stream an output gets.
  struct TStreamKinds {
    bool Video = false;
    bool Audio = false;
    bool Subtitle = false;
  };

  // The container: the forced format ("f"), else the one the name suggests.
  const AVOutputFormat* ChooseFormat(const std::string& AFileName, const std::string& ALibName);
  // The kinds the container and the settings ask for that the first AInputs inputs have.
  TStreamKinds WantedKinds(const AVOutputFormat* AFormat, size_t AInputs) const;
  // Why an input stream gives an output nothing (a video stream of unknown picture size, sound
  // of unknown channels or rate), or null: such a stream is left out with a Warning line.
  static const char* YieldsNothing(const AVStream* AStream);
  // The streams of AFile: one per wanted kind, then the inputs' cover pictures.
  void AddStreams(TOutputFile& AFile, size_t AInputs);
  // Copies the cover pictures of the first AInputs inputs into AFile when its container keeps
  // covers.
  void AddCovers(TOutputFile& AFile, size_t AInputs);
  // "creation_time" and the record's tags ("title", ...).
  void SetFileMetadata(AVFormatContext* AOutput);
  // Opens the file for writing, unless the container writes no file of its own; Vet: checks
  // that it could be, and leaves it alone.
  void OpenFile(TOutputFile& AFile, const std::string& AFileName, const std::string& ALibName);
  // Muxing delay and preload, the GIF loop, the held container options, the size limit.
  void ApplyMuxerSettings(TOutputFile& AFile);
  // Join mode starts: the expected duration is the inputs' together.
  void StartJoin();

  TOutputStream& NewOutputStream(TOutputFile& AFile, AVMediaType AKind);
  const AVCodec* ChooseEncoder(TOutputFile& AFile, AVMediaType AKind, const std::string& AName);
  // Chooses the encoder of AOst's kind (named AName, else the container's), mended with
  // ACodecTag to what the container stores for a stream of AShape, and allocates AOst's
  // encoder context with the task's codec options. Without an encoder the context carries the
  // container's guessed codec id. Throws "Could not alloc stream".
  const AVCodec* AllocEncoder(TOutputStream& AOst, TOutputFile& AFile, const std::string& AName,
                              const TStreamShape& AShape, uint32_t& ACodecTag);
  // The encoder settings of a video stream: rate, size, picture format, quality and flags.
  void SetUpVideoEncoder(TOutputStream& AOst, TOutputFile& AFile, AVRational ASar);
  void ApplyVideoEncoderFlags(AVCodecContext* AEnc, const TOutputFile& AFile);
  // The encoder settings of an audio stream: channels, sample format and rate, flags.
  void SetUpAudioEncoder(TOutputStream& AOst, TOutputFile& AFile);
  // Refuses, before the file exists, sound of the inputs that the resampler cannot bring to
  // AEnc (a channel count it does not take, for one). Throws FFmpegException.
  void RefuseUnconvertibleSound(const AVCodecContext* AEnc) const;
  void ChooseChannelLayout(const AVCodec* ACodec, AVCodecContext* AEnc);
  int ChooseSampleRate(const AVCodec* ACodec) const;
  // The encoder for the inputs' subtitles in AFile: the container's own subtitle format when it
  // is of their kind (text or bitmap), else another format of that kind the container holds;
  // null when there is none (or the inputs have no subtitles).
  const AVCodec* ContainerSubtitleEncoder(TOutputFile& AFile);
  // The stream's "language" tag; the given language is used once.
  void SetLanguage(AVStream* AStream, std::string& ALanguage);

  ITaskRun& FRun;
  TFileAccess FAccess;
  TTaskSettings& S;
  TOptionHolders& FHolders;
  const std::vector<TInputFile>& FInputFiles;
  std::vector<std::unique_ptr<TOutputFile>>& FOutputFiles;
  std::vector<std::unique_ptr<TOutputStream>>& FOutputStreams;
};
