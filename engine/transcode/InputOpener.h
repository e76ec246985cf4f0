// Input opening, the set-up stage that opens an input file for a task: the demuxer with the
// task's format options, the wanted program, the streams' parameters, the seek to the start
// time, and the picture and sound settings the main streams give the outputs that follow.
// Runs on the caller's thread.
#pragma once

#include <string>
#include <vector>

#include "core/AVHandles.h"
#include "engine/options/OptionHolders.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/InputDescription.h"
#include "engine/transcode/TaskRun.h"
#include "engine/transcode/TranscodeStreams.h"

class TInputOpener {
 public:
  // Opens into the input tables AFiles and AStreams of a transcoder, with its settings
  // ASettings (consumed: what belongs to one input is cleared once used) and option holders.
  // With TFileAccess::Vet each input is closed again once read, and only its description is
  // entered.
  TInputOpener(ITaskRun& ARun, TFileAccess AAccess, TTaskSettings& ASettings,
               const TOptionHolders& AHolders, std::vector<TInputFile>& AFiles,
               std::vector<TInputStream>& AStreams)
      : FRun(ARun),
        FAccess(AAccess),
        S(ASettings),
        FHolders(AHolders),
        FInputFiles(AFiles),
        FInputStreams(AStreams) {}
  TInputOpener(const TInputOpener&) = delete;
  TInputOpener& operator=(const TInputOpener&) = delete;

  // Opens AFileName and enters it with its streams into the tables. Throws FFmpegException
  // ("name: reason" when the file cannot be opened); nothing is kept on a throw.
  void Open(const std::string& AFileName);

 private:
  // The forced input format ("f"), used once; null when none is forced.
  const AVInputFormat* ForcedInputFormat();
  // The decoders named for the next input ("vcodec", ...), checked, into AFile.
  void TakeDecoderNames(TInputFile& AFile) const;
  // Enters AFile, opened as AInput starting at AStart (µs), as the access wants it kept
  // (opened, or described).
  void EnterInput(TInputFile&& AFile, TInputContextHandle AInput, int64_t AStart);
  // Enters AFile and its streams into the input tables.
  void AddInputFile(TInputFile&& AFile);
  // The demuxer options of the next input: the held format options and the settings that raw
  // and device inputs take.
  TDictionaryHandle DemuxerOptions(const AVInputFormat* AFormat) const;
  // "programid": discards every stream outside the wanted program. Throws when it is absent.
  void SelectProgram(AVFormatContext* AInput);
  // Opens AFileName with its demuxer and options, chooses the program and reads the streams'
  // parameters; AProbed: they were found. Throws as Open does.
  TInputContextHandle OpenProbed(const std::string& AFileName, const AVInputFormat* AFormat,
                                 TDictionaryHandle& AOptions, bool& AProbed);
  // Reads the streams' parameters (under the codec lock); false when they could not be found
  // (quiet), a throw when not quiet.
  bool FindStreamParameters(AVFormatContext* AInput, const std::string& AFileName);
  // Seeks to the start time given; returns the input's start position in µs.
  int64_t SeekToStart(AVFormatContext* AInput, const std::string& AFileName);
  // The picture and sound settings of the main streams (AMainVideo, AMainAudio: their indexes
  // or -1), and the discard flags of the others.
  void TakeStreamDefaults(AVFormatContext* AInput, int AMainVideo, int AMainAudio);
  void TakeVideoDefaults(AVStream* AStream, bool AIsMain);
  void TakeAudioDefaults(AVStream* AStream, bool AIsMain);

  ITaskRun& FRun;
  TFileAccess FAccess;
  TTaskSettings& S;
  const TOptionHolders& FHolders;
  std::vector<TInputFile>& FInputFiles;
  std::vector<TInputStream>& FInputStreams;
};
