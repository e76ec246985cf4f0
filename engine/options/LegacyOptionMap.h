// The one table that carries the option names of the old codec library and of the libx264
// presets over to the options of the library in use, and the translation of one option line.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

// How an old option name reaches the current library.
enum class TLegacyRule {
  lrSame,       // still an option of that name with the same meaning; nothing to translate
  lrRename,     // the whole value goes to NewName
  lrVideoOnly,  // same name, but set for video only (the current library declares it for audio
                // too, the old one for video only)
  lrPrefix,     // reached through the kind prefix of the option setter ("vb" is video "b")
  lrFlagBool,   // a token of the old flag set OldName: "+token" sets NewName to OnValue,
                // "-token" to OffValue; the token leaves the generic flag set
  lrFlagList,   // a token of the old flag set OldName: adds (+) or removes (-) the item OnValue
                // in the comma-separated list option NewName
  lrFlagParams  // a token of the old flag set OldName that the generic flag set still has but
                // that the encoder no longer reads: "+token"/"-token" also merge the
                // "key=value" pair OnValue/OffValue into the dictionary option NewName
};

// Where the current option lives.
enum class TLegacyPlace {
  lpCodec,     // the generic codec options (AVCodecContext)
  lpX264,      // the private options of the libx264 encoder
  lpContainer  // the generic or private options of the container
};

struct TLegacyOption {
  const char* OldName;
  const char* Token;  // flag token for the lrFlag* rules, else ""
  const char* NewName;
  TLegacyRule Rule;
  TLegacyPlace Place;
  const char* OnValue;   // lrFlag* rules: value for "+token"
  const char* OffValue;  // lrFlagBool, lrFlagParams: value for "-token"
};

// Every row, in table order.
std::span<const TLegacyOption> LegacyOptionTable();

enum class TMapStatus {
  msNotMapped,  // not an old name for this kind: set it under its own name
  msMapped,     // set the options of the result instead (none: the holder ignores the line)
  msInvalid     // the value is not valid for the old option
};

// One option to set in place of an old one.
struct TMappedOption {
  std::string Name;
  std::string Value;
  bool MergeParams = false;  // Value holds "key=value" pairs to merge into the dictionary Name
};

struct TMapResult {
  TMapStatus Status = TMapStatus::msNotMapped;
  std::vector<TMappedOption> Options;
};

// Returns the current text of an option of the holder (the empty text when unset).
using TCurrentOption = std::function<std::string(const std::string& AName)>;

// Translates the option line AName=AValue for the codec option holder of media kind AKind.
// The libx264 rows apply to the video holder only; the other holders drop the libx264 tokens
// of an old flag set and keep its other tokens. ACurrent gives the value that list options
// built from several lines ("partitions") have so far. Thread-safe.
TMapResult MapLegacyOption(AVMediaType AKind, const std::string& AName, const std::string& AValue,
                           const TCurrentOption& ACurrent);
