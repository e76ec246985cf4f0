// Storing library options by name and copying them into the objects a task creates.
#include "engine/options/OptionHolder.h"

#include <algorithm>
#include <cstdio>

#include "engine/options/LegacyOptionMap.h"

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace {

// Stripped from the search flags of entries set with AAnyKind, so that ApplyTo and AddTo find such
// an option whatever media kind it is declared for.
constexpr int kKindFlags =
    AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_SUBTITLE_PARAM;

// "0x", eight hex digits and the terminator fit in the 16-byte buffer; GenericText writes flag
// masks this way, e.g. 4 as "0x00000004".
std::string HexText(uint32_t AValue) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", AValue);
  return buf;
}

// The largest value a flag option takes: every bit its range allows.
uint32_t AllFlagBits(const AVOption* AOption) {
  // A range reaching 2^32-1 allows every bit, an empty or negative maximum allows none, and any
  // other maximum is itself the mask, e.g. 0x7FFFFFFF.
  if (AOption->max >= 4294967295.0)
    return 0xFFFFFFFFu;
  if (AOption->max <= 0)
    return 0;
  return static_cast<uint32_t>(AOption->max);
}

// A flag option is stored as an int at its offset in the object; SetGeneric reads and writes that
// field directly through this pointer.
int* FlagField(void* AObj, const AVOption* AOption) {
  return reinterpret_cast<int*>(static_cast<uint8_t*>(AObj) + AOption->offset);
}

// An option whose value is a whole number (not a flag set, a constant or a text).
bool IsInteger(const AVOption* AOption) {
  return AOption->type == AV_OPT_TYPE_INT || AOption->type == AV_OPT_TYPE_INT64;
}

void LogInvalidValue(const std::string& AName, const std::string& AValue) {
  av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", AValue.c_str(),
         AName.c_str());
}

}  // namespace

// The holder owns AObject; the destructor frees it with AFree when it is not null.
TOptionHolder::TOptionHolder(void* AObject, TObjectFree AFree, int AKindFlag, AVMediaType AKind,
                             std::vector<const AVClass*> APrivateClasses)
    : FObject(AObject),
      FFree(AFree),
      FKindFlag(AKindFlag),
      FKind(AKind),
      FPrivateClasses(std::move(APrivateClasses)) {}

TOptionHolder::~TOptionHolder() {
  FScratch.clear();
  if (FObject != nullptr)
    FFree(FObject);
}

TOptionHolder::TResult TOptionHolder::Set(const std::string& AName, const std::string& AValue,
                                          bool AAnyKind) {
  // Lines for any kind, and holders without a media kind, skip the old-name translation and are
  // set under their own name.
  if (FKind == AVMEDIA_TYPE_UNKNOWN || AAnyKind)
    return SetOne(AName, AValue, AAnyKind);
  // Get supplies the value that a list option such as "partitions" has so far, so that a line adds
  // to the earlier lines.
  const TMapResult mapped = MapLegacyOption(
      FKind, AName, AValue, [this](const std::string& AOption) { return Get(AOption); });
  switch (mapped.Status) {
    case TMapStatus::msNotMapped:
      return SetOne(AName, AValue, false);
    case TMapStatus::msInvalid:
      return TResult::Rejected;
    case TMapStatus::msMapped:
      break;
  }
  // The result is Set when any translated option was set and Unknown when none was, which includes
  // a mapped line with no options; the first rejected option stops the loop and leaves the options
  // before it set.
  TResult result = TResult::Unknown;
  for (const TMappedOption& m : mapped.Options) {
    const TResult r = m.MergeParams ? MergeParams(m.Name, m.Value) : SetOne(m.Name, m.Value, false);
    if (r == TResult::Rejected)
      return r;
    if (r == TResult::Set)
      result = r;
  }
  return result;
}

TOptionHolder::TResult TOptionHolder::SetNumber(const std::string& AName, int64_t AValue,
                                                bool AAnyKind) {
  const AVOption* o = av_opt_find(FObject, AName.c_str(), nullptr, AAnyKind ? 0 : FKindFlag, 0);
  // Only the status matters here. An empty value leaves a flag set unmapped, while a renamed name
  // such as "cqp" maps and has to go through Set to reach its new name.
  const bool translated = FKind != AVMEDIA_TYPE_UNKNOWN && !AAnyKind &&
                          MapLegacyOption(FKind, AName, std::string(), [](const std::string&) {
                            return std::string();
                          }).Status != TMapStatus::msNotMapped;
  // An option that is not a whole number, or that is not found for this kind, takes the value as
  // text instead.
  if (o == nullptr || !IsInteger(o) || translated)
    return Set(AName, std::to_string(AValue), AAnyKind);
  if (av_opt_set_int(FObject, o->name, AValue, 0) < 0)
    return TResult::Rejected;
  Remember(AName, false, AAnyKind);
  return TResult::Set;
}

TOptionHolder::TResult TOptionHolder::SetOne(const std::string& AName, const std::string& AValue,
                                             bool AAnyKind) {
  const int kindFlag = AAnyKind ? 0 : FKindFlag;
  // The holder's own object is searched first; a named constant of a flag option is not an option
  // that can be set.
  if (const AVOption* o = av_opt_find(FObject, AName.c_str(), nullptr, kindFlag, 0)) {
    if (o->type == AV_OPT_TYPE_CONST)
      return TResult::Unknown;
    if (SetGeneric(o, AValue) < 0)
      return TResult::Rejected;
    Remember(AName, false, AAnyKind);
    return TResult::Set;
  }
  const AVOption* o = nullptr;
  const AVClass* cls = PrivateClass(AName, &o);
  if (cls == nullptr)
    return TResult::Unknown;
  // The scratch object of the private class checks the value; the text is kept so that it can be
  // copied into the real object later.
  if (av_opt_set(Scratch(cls), AName.c_str(), AValue.c_str(), 0) < 0)
    return TResult::Rejected;
  std::string& text = FPrivateValues[AName];
  // A relative value of a private flag option is appended to the text so far, so "+a" then "-b"
  // gives "+a-b"; any other value replaces the text.
  const bool relative = o->type == AV_OPT_TYPE_FLAGS && (AValue[0] == '+' || AValue[0] == '-');
  text = relative ? text + AValue : AValue;
  Remember(AName, true, false);
  return TResult::Set;
}

TOptionHolder::TResult TOptionHolder::MergeParams(const std::string& AName,
                                                  const std::string& APairs) {
  const AVOption* o = nullptr;
  const AVClass* cls = PrivateClass(AName, &o);
  if (cls == nullptr || o->type != AV_OPT_TYPE_DICT)
    return TResult::Unknown;
  // The stored pairs are parsed first and the new pairs after them, so a key in APairs replaces
  // the earlier value: "deblock=true" merged with "deblock=false" ends with deblock=false.
  AVDictionary* dict = nullptr;
  std::string& text = FPrivateValues[AName];
  int r = av_dict_parse_string(&dict, text.c_str(), "=", ":", 0);
  if (r >= 0)
    r = av_dict_parse_string(&dict, APairs.c_str(), "=", ":", 0);
  char* merged = nullptr;
  if (r >= 0)
    r = av_dict_get_string(dict, &merged, '=', ':');
  av_dict_free(&dict);
  // The merged text is checked on the scratch object before it replaces the stored text; on any
  // failure the stored text stays as it was.
  if (r >= 0)
    r = av_opt_set(Scratch(cls), AName.c_str(), merged, 0);
  if (r >= 0)
    text = merged;
  av_free(merged);
  if (r < 0)
    return TResult::Rejected;
  Remember(AName, true, false);
  return TResult::Set;
}

int TOptionHolder::SetGeneric(const AVOption* AOption, const std::string& AValue) {
  if (AOption->type != AV_OPT_TYPE_FLAGS) {
    return av_opt_set(FObject, AOption->name, AValue.c_str(), 0);
  }
  // A flag value may add (+name), remove (-name) or replace bits. Applying it once to no bits
  // and once to all bits tells which bits it sets and which it clears, so that copying it
  // later changes exactly those bits of the target.
  int* field = FlagField(FObject, AOption);
  // The field is restored if the value is refused.
  const int before = *field;
  const int r = av_opt_set(FObject, AOption->name, AValue.c_str(), 0);
  if (r < 0) {
    *field = before;
    return r;
  }
  const int after = *field;
  const uint32_t all = AllFlagBits(AOption);
  *field = 0;
  av_opt_set(FObject, AOption->name, AValue.c_str(), 0);
  const uint32_t fromNone = static_cast<uint32_t>(*field);
  *field = static_cast<int>(all);
  av_opt_set(FObject, AOption->name, AValue.c_str(), 0);
  const uint32_t fromAll = static_cast<uint32_t>(*field);
  *field = after;

  // Later lines win bit by bit: a bit set now leaves the clear mask, and a bit cleared now leaves
  // the set mask.
  TFlagMasks& m = FFlagMasks[AOption->name];
  const uint32_t setNow = fromNone;
  const uint32_t clearNow = all & ~fromAll;
  m.SetBits = (m.SetBits & ~clearNow) | setNow;
  m.ClearBits = (m.ClearBits & ~setNow) | clearNow;
  return r;
}

bool TOptionHolder::GenericText(const AVOption* AOption, std::string& AText) const {
  // A flag option is written out as its masks ("+0x...-0x...") rather than as its current value,
  // so a copy changes only the bits the lines named; when both masks are zero there is nothing to
  // copy.
  if (AOption->type == AV_OPT_TYPE_FLAGS) {
    const auto it = FFlagMasks.find(AOption->name);
    if (it == FFlagMasks.end())
      return false;
    const TFlagMasks& m = it->second;
    AText.clear();
    if (m.SetBits != 0)
      AText += "+" + HexText(m.SetBits);
    if (m.ClearBits != 0)
      AText += "-" + HexText(m.ClearBits);
    return !AText.empty();
  }
  uint8_t* out = nullptr;
  if (av_opt_get(FObject, AOption->name, 0, &out) < 0 || out == nullptr)
    return false;
  AText = reinterpret_cast<const char*>(out);
  av_free(out);
  return true;
}

std::string TOptionHolder::Get(const std::string& AName) const {
  // This search has no kind filter. A name that is not an option of the holder's object is looked
  // up among the stored private texts, giving empty text when it has none.
  const AVOption* o = av_opt_find(FObject, AName.c_str(), nullptr, 0, 0);
  if (o == nullptr) {
    const auto it = FPrivateValues.find(AName);
    return it != FPrivateValues.end() ? it->second : std::string();
  }
  if (o->type == AV_OPT_TYPE_CONST)
    return {};
  uint8_t* out = nullptr;
  if (av_opt_get(FObject, AName.c_str(), 0, &out) < 0 || out == nullptr)
    return {};
  std::string text = reinterpret_cast<const char*>(out);
  av_free(out);
  return text;
}

std::vector<std::string> TOptionHolder::Names() const {
  std::vector<std::string> out;
  out.reserve(FEntries.size());
  for (const TEntry& e : FEntries)
    out.push_back(e.Name);
  return out;
}

bool TOptionHolder::EntryText(const TEntry& AEntry, const AVOption* AOption,
                              std::string& AText) const {
  if (AOption == nullptr || AOption->type == AV_OPT_TYPE_CONST)
    return false;
  if (AEntry.Private) {
    // This lookup cannot fail, since SetOne and MergeParams store the text before they remember a
    // private entry.
    AText = FPrivateValues.at(AEntry.Name);
    return true;
  }
  return GenericText(AOption, AText);
}

int TOptionHolder::ApplyTo(void* ATarget, void* APrivateTarget, int AFlags) const {
  int first = 0;
  // Entries are applied in the order in which they were first set.
  for (const TEntry& e : FEntries) {
    void* target = e.Private ? APrivateTarget : ATarget;
    if (target == nullptr)
      continue;
    const int flags = e.AnyKind ? (AFlags & ~kKindFlags) : AFlags;
    const AVOption* o = av_opt_find(target, e.Name.c_str(), nullptr, flags, 0);
    int r = 0;
    std::string text;
    // Whole numbers are copied as numbers read from the holder's object; other values are copied
    // as text, skipping entries that have nothing to copy.
    if (!e.Private && o != nullptr && IsInteger(o)) {
      int64_t value = 0;
      if (av_opt_get_int(FObject, o->name, 0, &value) < 0)
        continue;
      r = av_opt_set_int(target, e.Name.c_str(), value, 0);
      text = std::to_string(value);
    } else {
      if (!EntryText(e, o, text))
        continue;
      r = av_opt_set(target, e.Name.c_str(), text.c_str(), 0);
    }
    // A failure is logged and the remaining entries are still applied; the first error code is
    // returned, and 0 when all succeeded.
    if (r < 0) {
      LogInvalidValue(e.Name, text);
      if (first == 0)
        first = r;
    }
  }
  return first;
}

void TOptionHolder::AddTo(AVDictionary** ADict, const AVClass* AGenericClass,
                          const AVClass* APrivateClass, int AFlags) const {
  for (const TEntry& e : FEntries) {
    const AVClass* cls = e.Private ? APrivateClass : AGenericClass;
    if (cls == nullptr)
      continue;
    const int flags = e.AnyKind ? (AFlags & ~kKindFlags) : AFlags;
    // The option is looked up on the class through a fake object; entries whose option the class
    // lacks are skipped, and whole numbers go into the dictionary as text.
    const AVOption* o = av_opt_find(&cls, e.Name.c_str(), nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ);
    std::string text;
    if (!EntryText(e, o, text))
      continue;
    av_dict_set(ADict, e.Name.c_str(), text.c_str(), 0);
  }
}

const AVClass* TOptionHolder::PrivateClass(const std::string& AName,
                                           const AVOption** AOption) const {
  // The first class in list order that has a non-constant option of that name for the holder's
  // kind wins.
  for (const AVClass* cls : FPrivateClasses) {
    const AVOption* o =
        av_opt_find(&cls, AName.c_str(), nullptr, FKindFlag, AV_OPT_SEARCH_FAKE_OBJ);
    if (o != nullptr && o->type != AV_OPT_TYPE_CONST) {
      *AOption = o;
      return cls;
    }
  }
  return nullptr;
}

// There is one scratch object per class, made on first use and kept until the holder is destroyed,
// so values set on it earlier remain.
void* TOptionHolder::Scratch(const AVClass* AClass) {
  for (const auto& s : FScratch) {
    if (s->Class() == AClass)
      return s->Object();
  }
  FScratch.push_back(std::make_unique<TClassOptionStore>(AClass));
  return FScratch.back()->Object();
}

void TOptionHolder::Remember(const std::string& AName, bool APrivate, bool AAnyKind) {
  // An entry is keyed by its name and by whether it is private. Setting it again keeps its place
  // in the order, and AnyKind stays set once any line set it.
  for (TEntry& e : FEntries) {
    if (e.Name == AName && e.Private == APrivate) {
      e.AnyKind = e.AnyKind || AAnyKind;
      return;
    }
  }
  FEntries.push_back({AName, APrivate, AAnyKind});
}
