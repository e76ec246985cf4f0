// One option holder of a task: the values of the library options set so far for one kind of
// object (the codecs of one media kind, the container, or the scaler), kept until the task
// creates such an object and copies them into it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/options/ClassOptionStore.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

class TOptionHolder {
 public:
  enum class TResult {
    Unknown,   // no option of that name belongs here
    Rejected,  // the option exists but refused the value
    Set        // stored
  };
  using TObjectFree = void (*)(void* AObject);

  // AObject is an object of an AVClass (an AVCodecContext without codec, an AVFormatContext,
  // a SwsContext) that stores the generic options; the holder owns it and releases it with
  // AFree. AKindFlag is the media-kind flag (AV_OPT_FLAG_VIDEO_PARAM, ...) that a generic or
  // private option must carry to be set here, 0 for any option. AKind is the codec media kind
  // for the translation of old option names (AVMEDIA_TYPE_UNKNOWN: no translation).
  // APrivateClasses are the classes of the codecs or formats whose private options this holder
  // keeps as well, in order of preference: a private value is checked against the first class
  // declaring the name and kept as text for whichever object is created later.
  TOptionHolder(void* AObject, TObjectFree AFree, int AKindFlag, AVMediaType AKind,
                std::vector<const AVClass*> APrivateClasses);
  ~TOptionHolder();
  TOptionHolder(const TOptionHolder&) = delete;
  TOptionHolder& operator=(const TOptionHolder&) = delete;

  // Sets AName to AValue here. Old names are translated first (LegacyOptionMap.h). A generic
  // option is looked for first; otherwise the first private class declaring the name checks
  // the value, which is then kept as text (a flag value starting with "+" or "-" adds to the
  // text kept before). With AAnyKind the generic option need not carry this holder's
  // media-kind flag (the kind prefix "a", "v", "s" of a name). Neither name nor value is
  // trimmed here.
  TResult Set(const std::string& AName, const std::string& AValue, bool AAnyKind = false);
  // Sets AName to the number AValue here, as Set does with its decimal text: a generic integer
  // option that no old name translates takes the number itself; any other option takes the
  // text.
  TResult SetNumber(const std::string& AName, int64_t AValue, bool AAnyKind = false);

  // The object holding the generic options (read values with av_opt_get_* on it).
  void* Object() const { return FObject; }
  // The current text of an option: the generic one, else the private text kept; empty when
  // neither has it.
  std::string Get(const std::string& AName) const;
  // Names stored here, in the order they were first set (translated names, not old ones).
  std::vector<std::string> Names() const;

  // Copies every generic option set here that ATarget (an object of the same AVClass as
  // Object()) declares with all bits of AFlags (the media-kind bits are not asked for options
  // set with AAnyKind), then every private option set here that APrivateTarget (the private
  // object of a codec or format, or null) declares with AFlags. Generic integer options are
  // copied as numbers; generic flag options carry over the bits that were explicitly set or
  // cleared, leaving the target's other bits as they are.
  // A value the target rejects is logged as an invalid value and skipped. Returns 0, or the
  // first library error.
  int ApplyTo(void* ATarget, void* APrivateTarget, int AFlags) const;
  // The same selection as "name=value" entries of ADict (for avcodec_open2,
  // avformat_open_input or avformat_write_header); AGenericClass is the class of Object(),
  // APrivateClass the target's private class or null.
  void AddTo(AVDictionary** ADict, const AVClass* AGenericClass, const AVClass* APrivateClass,
             int AFlags) const;

 private:
  struct TEntry {
    std::string Name;
    bool Private = false;
    bool AnyKind = false;
  };
  // Bits of a flag option explicitly set and cleared so far.
  struct TFlagMasks {
    uint32_t SetBits = 0;
    uint32_t ClearBits = 0;
  };

  TResult SetOne(const std::string& AName, const std::string& AValue, bool AAnyKind);
  TResult MergeParams(const std::string& AName, const std::string& APairs);
  // Sets the generic option AOption, tracking flag masks. Returns the library result.
  int SetGeneric(const AVOption* AOption, const std::string& AValue);
  // The text to copy for the generic option AOption.
  bool GenericText(const AVOption* AOption, std::string& AText) const;
  // The value text an entry hands to AOption (found on the target): false when the target has
  // no such settable option or the value cannot be written as text.
  bool EntryText(const TEntry& AEntry, const AVOption* AOption, std::string& AText) const;
  // The first private class declaring AName with this holder's kind flag, with the option.
  const AVClass* PrivateClass(const std::string& AName, const AVOption** AOption) const;
  // A scratch object of AClass for checking values.
  void* Scratch(const AVClass* AClass);
  void Remember(const std::string& AName, bool APrivate, bool AAnyKind);

  void* FObject;
  TObjectFree FFree;
  int FKindFlag;
  AVMediaType FKind;
  std::vector<const AVClass*> FPrivateClasses;
  std::vector<std::unique_ptr<TClassOptionStore>> FScratch;
  std::vector<TEntry> FEntries;
  std::map<std::string, std::string> FPrivateValues;
  std::map<std::string, TFlagMasks> FFlagMasks;  // generic flag options
};
