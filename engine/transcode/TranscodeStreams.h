// The tables of a task's transcoder: its opened input files and their streams, its created
// output files and their streams, as set-up made them and the run's preparation completed them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/AVHandles.h"
#include "engine/options/OptionRecords.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/InputDescription.h"
#include "engine/transcode/PartFile.h"
#include "engine/transcode/PictureConverter.h"
#include "engine/transcode/TaskRun.h"

// How a transcoder's set-up treats files. Vet reads each input once for what it holds and
// keeps only its description, and checks that each output can be created without creating it:
// a task so set up holds no file. Open keeps the inputs open for reading and creates the
// outputs: the set-up of a task that is about to run.
enum class TFileAccess { Vet, Open };

// "Video", "Audio", "Data", "Subtitle", "Attachment" or "Unknown", as messages name a kind.
inline const char* MediaKindName(AVMediaType AKind) {
  switch (AKind) {
    case AVMEDIA_TYPE_VIDEO:
      return "Video";
    case AVMEDIA_TYPE_AUDIO:
      return "Audio";
    case AVMEDIA_TYPE_DATA:
      return "Data";
    case AVMEDIA_TYPE_SUBTITLE:
      return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT:
      return "Attachment";
    default:
      return "Unknown";
  }
}

// One input file: opened for the run, or only described while the task waits.
struct TInputFile {
  std::string FileName;
  // The opened demuxer; with TFileAccess::Vet its description (InputDescription.h), which
  // tells the same of the file but reads nothing.
  TInputContextHandle Ctx;
  int64_t TsOffset = 0;               // µs added to every packet time at the start of the run
  int64_t Duration = AV_NOPTS_VALUE;  // µs
  int IstIndex = 0;                   // first entry in the input stream table
  int NbStreams = 0;                  // streams known when the file was opened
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
};

// One created output file. A local file is written under its part name (Part) and takes its
// own name when it is closed; other outputs (devices, pipes, other protocols) are written in
// place.
struct TOutputFile {
  std::string FileName;
  TOutputFormatHandle Ctx;
  TPartFile Part;
  bool FileOpened = false;  // we opened Ctx->pb
  bool HeaderWritten = false;
  bool TrailerWritten = false;
  int64_t LimitFileSize = 0;
  TDictionaryHandle MuxOptions;  // handed to the header writer
  bool ExistedBefore = false;    // a file written in place existed before the task opened it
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
  // Closes the file the task opened, once. A part file then takes the output's name, unless
  // RemoveOnClose is set or it is empty: then it is removed, and a file that had the name stays
  // as it was. A file written in place is removed under the same conditions when it is a
  // regular file. Throws FFmpegException when the last bytes cannot be written (a part file is
  // then removed, a file written in place kept or removed as said) or the part file cannot take
  // its name (it is removed).
  void Close();
  // The name the file is being written under: the part name, or the output's own.
  const std::string& WrittenName() const { return Part.Active() ? Part.PartName() : FileName; }
  // Closes the file as Close does, logging a failure; the muxer context goes with the handle.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;
};

// One stream of an output file, as set-up describes it: its kind and place, the encoder
// settings (a codec context that is not open) or the copy, the picture shape and the bitstream
// filters. The run's preparation completes it (its source, its packet time base, the encoded
// picture size); its stages take over what they work with when the run is built (the encoder
// its codec context) and keep their working state to themselves.
struct TOutputStream {
  TOutputStream() = default;
  TOutputStream(const TOutputStream&) = delete;
  TOutputStream& operator=(const TOutputStream&) = delete;

  int FileIndex = 0;
  int Index = 0;  // in the output file
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;
  AVStream* St = nullptr;
  const AVCodec* EncCodec = nullptr;
  // The encoder settings from set-up on; the encoding stage takes them over when the run is
  // prepared (empty from then on).
  TCodecContextHandle Enc;
  bool StreamCopy = false;
  bool EncodingNeeded = false;
  TPictureShape PictureShape;                 // video: cropping, filters, scaler, turn
  std::vector<std::string> BitstreamFilters;  // "vbsf", "absf", "sbsf"
  int SourceIndex = -1;                       // input stream table index
  std::vector<int> JoinSources;               // join mode: the source in each input file (-1 none)
  int SyncIst = -1;
  bool ShowFps = false;
  AVRational PacketTb{0, 1};  // time base of packets leaving the encoder (or copied)
  AVRational CopySar{0, 1};   // sample aspect for a copied video stream
  // Encoded video, once the encoder is open: its picture size and whether it computes PSNR.
  int Width = 0, Height = 0;
  bool Psnr = false;
};
