// The task's door to the option vocabulary: ExtOptions lines, presets and the media library's
// own options set by name, remembered and copied into every codec, container and scaler the
// task creates.
#pragma once

#include <memory>
#include <string>

#include "TaskSettings.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

class TTaskOptionSet {
 public:
  explicit TTaskOptionSet(TTaskOptionHost& AHost);
  ~TTaskOptionSet();
  TTaskOptionSet(const TTaskOptionSet&) = delete;
  TTaskOptionSet& operator=(const TTaskOptionSet&) = delete;

  // One ExtOptions line (name already in lower case). Throws FFmpegException with the line's
  // message on invalid input.
  void Dispatch(const std::string& AName, const std::string& AValue);
  // A library option by name ("b", "vb", "ab", "g", "packetsize", ...); false when unknown or
  // the value is rejected.
  bool SetLibOption(const std::string& AName, const std::string& AValue);
  // "apre", "vpre", "spre" or "fpre" with a preset name or file. Throws.
  void ApplyPreset(const std::string& AKey, const std::string& AValue);

  // Copies the remembered options that a codec context of AKind accepts (decoding or encoding)
  // into ACtx, which must have been allocated for its codec.
  void ApplyToCodec(AVCodecContext* ACtx, AVMediaType AKind, bool AEncoder) const;
  // Copies the remembered container options that apply into AOptions (for opening an input or
  // writing an output's header) and sets those of the context itself.
  void ApplyToFormat(AVFormatContext* ACtx, bool AOutput, AVDictionary** AOptions) const;
  // Codec strictness ("strict") in force; FF_COMPLIANCE_NORMAL unless set.
  int Strictness() const;
  // Scaler flags of the task (SWS_BICUBIC unless "sws_flags" was set).
  int SwsFlags() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
