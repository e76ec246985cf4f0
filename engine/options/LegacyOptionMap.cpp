// The old-name table and the translation of old flag sets into the current libx264 options.
#include "engine/options/LegacyOptionMap.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using enum TLegacyRule;
using enum TLegacyPlace;

// clang-format off
constexpr TLegacyOption kTable[] = {
  // Bit rates and rate control; "b" and "bt" are video options, "ab"/"abt" the audio ones.
  {"b",            "",              "b",             lrVideoOnly,  lpCodec,     "", ""},
  {"vb",           "",              "b",             lrPrefix,     lpCodec,     "", ""},
  {"ab",           "",              "ab",            lrSame,       lpCodec,     "", ""},
  {"bt",           "",              "bt",            lrSame,       lpCodec,     "", ""},
  {"abt",          "",              "bt",            lrPrefix,     lpCodec,     "", ""},
  {"maxrate",      "",              "maxrate",       lrSame,       lpCodec,     "", ""},
  {"minrate",      "",              "minrate",       lrSame,       lpCodec,     "", ""},
  {"bufsize",      "",              "bufsize",       lrSame,       lpCodec,     "", ""},
  // Generic codec options the presets use unchanged.
  {"g",            "",              "g",             lrSame,       lpCodec,     "", ""},
  {"keyint_min",   "",              "keyint_min",    lrSame,       lpCodec,     "", ""},
  {"bf",           "",              "bf",            lrSame,       lpCodec,     "", ""},
  {"refs",         "",              "refs",          lrSame,       lpCodec,     "", ""},
  {"qmin",         "",              "qmin",          lrSame,       lpCodec,     "", ""},
  {"qmax",         "",              "qmax",          lrSame,       lpCodec,     "", ""},
  {"qdiff",        "",              "qdiff",         lrSame,       lpCodec,     "", ""},
  {"qcomp",        "",              "qcomp",         lrSame,       lpCodec,     "", ""},
  {"i_qfactor",    "",              "i_qfactor",     lrSame,       lpCodec,     "", ""},
  {"subq",         "",              "subq",          lrSame,       lpCodec,     "", ""},
  {"me_range",     "",              "me_range",      lrSame,       lpCodec,     "", ""},
  {"trellis",      "",              "trellis",       lrSame,       lpCodec,     "", ""},
  {"level",        "",              "level",         lrSame,       lpCodec,     "", ""},
  {"cmp",          "",              "cmp",           lrSame,       lpCodec,     "", ""},
  // Options that moved from the generic set into the libx264 encoder under the same name.
  {"coder",        "",              "coder",         lrSame,       lpX264,      "", ""},
  {"sc_threshold", "",              "sc_threshold",  lrSame,       lpX264,      "", ""},
  {"b_strategy",   "",              "b_strategy",    lrSame,       lpX264,      "", ""},
  // Renamed libx264 options.
  {"me_method",    "",              "motion-est",    lrRename,     lpX264,      "", ""},
  {"directpred",   "",              "direct-pred",   lrRename,     lpX264,      "", ""},
  {"wpredp",       "",              "weightp",       lrRename,     lpX264,      "", ""},
  {"cqp",          "",              "qp",            lrRename,     lpX264,      "", ""},
  // "flags": the loop filter bit no longer switches libx264's deblocking filter.
  {"flags",        "loop",          "x264-params",   lrFlagParams, lpX264,      "deblock=true",
                                                                                "deblock=false"},
  // "flags2": the libx264 bits became boolean (or enumerated) private options.
  {"flags2",       "mixed_refs",    "mixed-refs",    lrFlagBool,   lpX264,      "1", "0"},
  {"flags2",       "wpred",         "weightb",       lrFlagBool,   lpX264,      "1", "0"},
  {"flags2",       "dct8x8",        "8x8dct",        lrFlagBool,   lpX264,      "1", "0"},
  {"flags2",       "fastpskip",     "fast-pskip",    lrFlagBool,   lpX264,      "1", "0"},
  {"flags2",       "bpyramid",      "b-pyramid",     lrFlagBool,   lpX264,      "normal", "none"},
  {"flags2",       "mbtree",        "mbtree",        lrFlagBool,   lpX264,      "1", "0"},
  {"flags2",       "aud",           "aud",           lrFlagBool,   lpX264,      "1", "0"},
  {"flags2",       "psy",           "psy",           lrFlagBool,   lpX264,      "1", "0"},
  {"flags2",       "ssim",          "ssim",          lrFlagBool,   lpX264,      "1", "0"},
  {"flags2",       "intra_refresh", "intra-refresh", lrFlagBool,   lpX264,      "1", "0"},
  // "partitions": the flag set became libx264's list of partition names.
  {"partitions",   "parti4x4",      "partitions",    lrFlagList,   lpX264,      "i4x4", ""},
  {"partitions",   "parti8x8",      "partitions",    lrFlagList,   lpX264,      "i8x8", ""},
  {"partitions",   "partp4x4",      "partitions",    lrFlagList,   lpX264,      "p4x4", ""},
  {"partitions",   "partp8x8",      "partitions",    lrFlagList,   lpX264,      "p8x8", ""},
  {"partitions",   "partb8x8",      "partitions",    lrFlagList,   lpX264,      "b8x8", ""},
  // Container options set by the output records.
  {"packetsize",   "",              "packetsize",    lrSame,       lpContainer, "", ""},
  {"muxrate",      "",              "muxrate",       lrSame,       lpContainer, "", ""},
};
// clang-format on

// The partition names of libx264 in the order it lists them.
constexpr std::array<const char*, 5> kPartitionOrder = {"i4x4", "i8x8", "p4x4", "p8x8", "b8x8"};

struct TToken {
  bool Plus = true;
  std::string Name;
};

// "+a-b+c" (a first token without sign counts as "+").
std::vector<TToken> SplitFlagTokens(const std::string& AValue) {
  std::vector<TToken> out;
  size_t i = 0;
  while (i < AValue.size()) {
    TToken t;
    if (AValue[i] == '+' || AValue[i] == '-') {
      t.Plus = AValue[i] == '+';
      ++i;
    }
    const size_t start = i;
    while (i < AValue.size() && AValue[i] != '+' && AValue[i] != '-')
      ++i;
    t.Name = AValue.substr(start, i - start);
    if (!t.Name.empty())
      out.push_back(std::move(t));
  }
  return out;
}

const TLegacyOption* FindRow(const std::string& AName, const std::string& AToken) {
  for (const TLegacyOption& row : kTable) {
    if (AName == row.OldName && AToken == row.Token)
      return &row;
  }
  return nullptr;
}

bool HasTokenRows(const std::string& AName, TLegacyRule* AListRule) {
  bool any = false;
  for (const TLegacyOption& row : kTable) {
    if (AName == row.OldName && row.Token[0] != '\0') {
      any = true;
      if (row.Rule == lrFlagList)
        *AListRule = lrFlagList;
    }
  }
  return any;
}

// The partition set of a libx264 "partitions" text ("none", "all" or a comma list).
std::array<bool, kPartitionOrder.size()> ParsePartitions(const std::string& AText) {
  std::array<bool, kPartitionOrder.size()> set{};
  if (AText.find("all") != std::string::npos)
    set.fill(true);
  for (size_t i = 0; i < kPartitionOrder.size(); ++i) {
    if (AText.find(kPartitionOrder[i]) != std::string::npos)
      set[i] = true;
  }
  return set;
}

std::string PartitionText(const std::array<bool, kPartitionOrder.size()>& ASet) {
  std::string out;
  for (size_t i = 0; i < kPartitionOrder.size(); ++i) {
    if (!ASet[i])
      continue;
    if (!out.empty())
      out += ',';
    out += kPartitionOrder[i];
  }
  return out.empty() ? "none" : out;
}

// What the tokens of an old flag set give: the translated options, the tokens left for the
// option of that name, and the partition set when a token changed it.
struct TTokenMapping {
  std::vector<TMappedOption> Mapped;
  std::string Remainder;
  bool AnyRow = false;
  std::array<bool, kPartitionOrder.size()> Parts{};
  bool PartsChanged = false;
};

TTokenMapping MapFlagTokens(bool AVideo, const std::string& AName, const std::string& AValue,
                            const TCurrentOption& ACurrent) {
  TTokenMapping m;
  for (const TToken& t : SplitFlagTokens(AValue)) {
    const TLegacyOption* row = FindRow(AName, t.Name);
    if (row != nullptr)
      m.AnyRow = true;
    if (row == nullptr || (row->Rule == lrFlagParams)) {
      m.Remainder += (t.Plus ? "+" : "-") + t.Name;
    }
    if (row == nullptr || !AVideo)
      continue;
    switch (row->Rule) {
      case lrFlagBool:
        m.Mapped.push_back({row->NewName, t.Plus ? row->OnValue : row->OffValue, false});
        break;
      case lrFlagParams:
        m.Mapped.push_back({row->NewName, t.Plus ? row->OnValue : row->OffValue, true});
        break;
      case lrFlagList: {
        if (!m.PartsChanged)
          m.Parts = ParsePartitions(ACurrent(row->NewName));
        m.PartsChanged = true;
        for (size_t i = 0; i < kPartitionOrder.size(); ++i) {
          if (std::strcmp(kPartitionOrder[i], row->OnValue) == 0)
            m.Parts[i] = t.Plus;
        }
        break;
      }
      default:
        break;
    }
  }
  return m;
}

// An old flag set ("flags", "flags2", "partitions") written as tokens.
TMapResult MapFlagSet(AVMediaType AKind, const std::string& AName, const std::string& AValue,
                      bool AListOption, const TCurrentOption& ACurrent) {
  const bool video = AKind == AVMEDIA_TYPE_VIDEO;
  TMapResult result;
  TTokenMapping tokens = MapFlagTokens(video, AName, AValue, ACurrent);
  std::vector<TMappedOption>& mapped = tokens.Mapped;
  const std::string& remainder = tokens.Remainder;
  const bool anyRow = tokens.AnyRow;
  const bool partsChanged = tokens.PartsChanged;
  const auto& parts = tokens.Parts;

  if (!anyRow)
    return result;  // no old token: the value is for the option of that name
  if (AListOption) {
    // The whole option moved to libx264; tokens it never had make the value invalid.
    if (!video)
      return result;
    if (!remainder.empty()) {
      result.Status = TMapStatus::msInvalid;
      return result;
    }
  } else if (!remainder.empty()) {
    // The generic flag set keeps the tokens it still knows; it goes first so that the
    // translated options follow it.
    mapped.insert(mapped.begin(), TMappedOption{AName, remainder, false});
  }
  if (partsChanged)
    mapped.push_back({"partitions", PartitionText(parts), false});
  result.Status = TMapStatus::msMapped;
  result.Options = std::move(mapped);
  return result;
}

}  // namespace

std::span<const TLegacyOption> LegacyOptionTable() {
  return kTable;
}

TMapResult MapLegacyOption(AVMediaType AKind, const std::string& AName, const std::string& AValue,
                           const TCurrentOption& ACurrent) {
  TLegacyRule listRule = lrSame;
  if (HasTokenRows(AName, &listRule)) {
    return MapFlagSet(AKind, AName, AValue, listRule == lrFlagList, ACurrent);
  }
  TMapResult result;
  const TLegacyOption* row = FindRow(AName, "");
  if (row == nullptr)
    return result;
  switch (row->Rule) {
    case lrRename:
      if (AKind == AVMEDIA_TYPE_VIDEO) {
        result.Status = TMapStatus::msMapped;
        result.Options.push_back({row->NewName, AValue, false});
      }
      break;
    case lrVideoOnly:
      if (AKind == AVMEDIA_TYPE_AUDIO)
        result.Status = TMapStatus::msMapped;  // nothing to set
      break;
    default:
      break;
  }
  return result;
}
