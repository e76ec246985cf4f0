// The preset table: the full entries share one line order and eight fixed lines; four short
// entries only adjust a few options.
#include "engine/options/X264Presets.h"

#include <array>
#include <cstddef>
#include <utility>

#include "core/TextHelpers.h"
#include "engine/options/OptionRecords.h"

namespace {

// Columns of a full entry, in this order; null marks a line the entry does not have.
constexpr std::array<const char*, 15> kColumns = {
    "coder", "flags", "partitions", "me_method", "subq",   "me_range", "sc_threshold", "b_strategy",
    "bf",    "refs",  "directpred", "trellis",   "flags2", "cqp",      "wpredp"};

// Values lines up index by index with kColumns, and a null value drops that line from the entry's
// text.
struct TFullEntry {
  const char* Name;
  std::array<const char*, kColumns.size()> Values;
};

// clang-format off
constexpr TFullEntry kFullEntries[] = {
    {"libx264-default", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partb8x8", "hex", "7", "16", "40", "1", "3", "3", "1", "1", "+mixed_refs+wpred+dct8x8+fastpskip", nullptr, "2"}},
    {"libx264-fast", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partb8x8", "hex", "6", "16", "40", "1", "3", "2", "1", "1", "+bpyramid+mixed_refs+wpred+dct8x8+fastpskip", nullptr, "2"}},
    {"libx264-fast_firstpass", {"1", "+loop", "-parti8x8-parti4x4-partp8x8-partb8x8", "dia", "2", "16", "40", "1", "3", "1", "1", "0", "+bpyramid-mixed_refs+wpred-dct8x8+fastpskip", nullptr, "2"}},
    {"libx264-faster", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partb8x8", "hex", "4", "16", "40", "1", "3", "2", "1", "1", "+bpyramid-mixed_refs+wpred+dct8x8+fastpskip", nullptr, "1"}},
    {"libx264-faster_firstpass", {"1", "+loop", "-parti8x8-parti4x4-partp8x8-partb8x8", "dia", "2", "16", "40", "1", "3", "1", "1", "0", "+bpyramid-mixed_refs+wpred-dct8x8+fastpskip", nullptr, "1"}},
    {"libx264-fastfirstpass", {"1", "+loop", "-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8", "dia", "2", "16", "40", "1", "3", "1", "3", "0", "-bpyramid-wpred-mixed_refs-dct8x8+fastpskip", nullptr, "2"}},
    {"libx264-hq", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partb8x8", "umh", "8", "16", "40", "2", "3", "4", "3", "1", "+wpred+mixed_refs+dct8x8+fastpskip", nullptr, "2"}},
    {"libx264-lossless_fast", {"0", "+loop", "-parti8x8+parti4x4+partp8x8-partp4x4-partb8x8", "hex", "3", "16", "40", "1", nullptr, nullptr, "1", nullptr, "+fastpskip", "0", "0"}},
    {"libx264-lossless_max", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8", "esa", "8", "16", "40", "1", nullptr, "16", "1", nullptr, "+mixed_refs+dct8x8+fastpskip", "0", "2"}},
    {"libx264-lossless_medium", {"1", "+loop", "-parti8x8+parti4x4+partp8x8+partp4x4-partb8x8", "hex", "5", "16", "40", "1", nullptr, nullptr, "1", nullptr, "+fastpskip", "0", "2"}},
    {"libx264-lossless_slow", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8", "umh", "6", "16", "40", "1", nullptr, "2", "1", nullptr, "+dct8x8+fastpskip", "0", "2"}},
    {"libx264-lossless_slower", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partp4x4-partb8x8", "umh", "8", "16", "40", "1", nullptr, "4", "1", nullptr, "+mixed_refs+dct8x8+fastpskip", "0", "2"}},
    {"libx264-lossless_ultrafast", {"0", "+loop", "-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8", "dia", "0", "16", "40", "1", nullptr, nullptr, "1", nullptr, "+fastpskip", "0", nullptr}},
    {"libx264-max", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8", "tesa", "10", "24", "40", "2", "3", "16", "3", "2", "+wpred+mixed_refs+dct8x8-fastpskip", nullptr, "2"}},
    {"libx264-medium", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partb8x8", "hex", "7", "16", "40", "1", "3", "3", "1", "1", "+bpyramid+mixed_refs+wpred+dct8x8+fastpskip", nullptr, "2"}},
    {"libx264-medium_firstpass", {"1", "+loop", "-parti8x8-parti4x4-partp8x8-partb8x8", "dia", "2", "16", "40", "1", "3", "1", "1", "0", "+bpyramid-mixed_refs+wpred-dct8x8+fastpskip", nullptr, "2"}},
    {"libx264-normal", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partb8x8", "hex", "6", "16", "40", "1", "3", "2", "3", "0", "+wpred+dct8x8+fastpskip", nullptr, "2"}},
    {"libx264-placebo", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8", "tesa", "10", "24", "40", "2", "16", "16", "3", "2", "+bpyramid+mixed_refs+wpred+dct8x8-fastpskip", nullptr, "2"}},
    {"libx264-placebo_firstpass", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8", "tesa", "10", "24", "40", "2", "16", "16", "3", "2", "+bpyramid+mixed_refs+wpred+dct8x8-fastpskip", nullptr, "2"}},
    {"libx264-slow", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partb8x8", "umh", "8", "16", "40", "2", "3", "5", "3", "1", "+bpyramid+mixed_refs+wpred+dct8x8+fastpskip", nullptr, "2"}},
    {"libx264-slow_firstpass", {"1", "+loop", "-parti8x8-parti4x4-partp8x8-partb8x8", "dia", "2", "16", "40", "2", "3", "1", "3", "0", "+bpyramid-mixed_refs+wpred-dct8x8+fastpskip", nullptr, "2"}},
    {"libx264-slower", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8", "umh", "9", "16", "40", "2", "3", "8", "3", "2", "+bpyramid+mixed_refs+wpred+dct8x8+fastpskip", nullptr, "2"}},
    {"libx264-slower_firstpass", {"1", "+loop", "-parti8x8-parti4x4-partp8x8-partb8x8", "dia", "2", "16", "40", "2", "3", "1", "3", "0", "+bpyramid-mixed_refs+wpred-dct8x8+fastpskip", nullptr, "2"}},
    {"libx264-slowfirstpass", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partb8x8", "hex", "6", "16", "40", "2", "3", "1", "3", "0", "+wpred+dct8x8+fastpskip", nullptr, "2"}},
    {"libx264-superfast", {"1", "+loop", "+parti8x8+parti4x4-partp8x8-partb8x8", "dia", "1", "16", "40", "1", "3", "1", "1", "0", "+bpyramid-mixed_refs+wpred+dct8x8+fastpskip-mbtree", nullptr, "0"}},
    {"libx264-superfast_firstpass", {"1", "+loop", "-parti8x8-parti4x4-partp8x8-partb8x8", "dia", "1", "16", "40", "1", "3", "1", "1", "0", "+bpyramid-mixed_refs+wpred-dct8x8+fastpskip-mbtree", nullptr, "0"}},
    {"libx264-ultrafast", {"0", "-loop", "-parti8x8-parti4x4-partp8x8-partb8x8", "dia", "0", "16", "0", "0", "0", "1", "1", "0", "-bpyramid-mixed_refs-wpred-dct8x8+fastpskip-mbtree", nullptr, "0"}},
    {"libx264-ultrafast_firstpass", {"0", "-loop", "-parti8x8-parti4x4-partp8x8-partb8x8", "dia", "0", "16", "0", "0", "0", "1", "1", "0", "-bpyramid-mixed_refs-wpred-dct8x8+fastpskip-mbtree", nullptr, "0"}},
    {"libx264-veryfast", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partb8x8", "hex", "2", "16", "40", "1", "3", "1", "1", "0", "+bpyramid-mixed_refs+wpred+dct8x8+fastpskip-mbtree", nullptr, "0"}},
    {"libx264-veryfast_firstpass", {"1", "+loop", "-parti8x8-parti4x4-partp8x8-partb8x8", "dia", "2", "16", "40", "1", "3", "1", "1", "0", "+bpyramid-mixed_refs+wpred-dct8x8+fastpskip-mbtree", nullptr, "0"}},
    {"libx264-veryslow", {"1", "+loop", "+parti8x8+parti4x4+partp8x8+partp4x4+partb8x8", "umh", "10", "24", "40", "2", "8", "16", "3", "2", "+bpyramid+mixed_refs+wpred+dct8x8+fastpskip", nullptr, "2"}},
    {"libx264-veryslow_firstpass", {"1", "+loop", "-parti8x8-parti4x4-partp8x8-partb8x8", "dia", "2", "24", "40", "2", "8", "1", "3", "0", "+bpyramid-mixed_refs+wpred-dct8x8+fastpskip", nullptr, "2"}},
};
// clang-format on

struct TShortEntry {
  // Text is already in "name=value" lines separated by newlines, and it is used exactly as
  // written, without the fixed lines.
  const char* Name;
  const char* Text;
};

// These entries hold only the lines they change: for example "libx264-main" has one line, and
// "libx264-ipod640" has eight.
constexpr TShortEntry kShortEntries[] = {
    {"libx264-baseline", "coder=0\nbf=0\nflags2=-wpred-dct8x8\nwpredp=0"},
    {"libx264-ipod320",
     "coder=0\nbf=0\nflags2=-wpred-dct8x8\nlevel=13\nmaxrate=768000\nbufsize=3000000\nwpredp=0"},
    {"libx264-ipod640",
     "coder=0\nbf=0\nrefs=1\nflags2=-wpred-dct8x8\nlevel=30\nmaxrate=10000000\nbufsize=10000000\n"
     "wpredp=0"},
    {"libx264-main", "flags2=-dct8x8"},
};

// The lines of a full entry in their fixed order: the table's columns with the lines that
// every full entry has in between.
std::string FullText(const TFullEntry& AEntry) {
  // This is a linear search over the 15 column names. It is called only for order entries without
  // a fixed value, and each of those names is a column, so the null return is not reached through
  // FullText.
  const auto column = [&AEntry](const char* AName) -> const char* {
    for (size_t i = 0; i < kColumns.size(); ++i) {
      if (std::string(kColumns[i]) == AName)
        return AEntry.Values[i];
    }
    return nullptr;
  };
  // A non-null second member is a value every full entry gets; a null one means the value is read
  // from the entry's column. 15 columns plus 8 fixed lines make the 23 entries, and this order
  // sets the order of lines in every full text.
  static constexpr std::array<std::pair<const char*, const char*>, 23> kOrder = {{
      {"coder", nullptr},      {"flags", nullptr},
      {"cmp", "+chroma"},      {"partitions", nullptr},
      {"me_method", nullptr},  {"subq", nullptr},
      {"me_range", nullptr},   {"g", "250"},
      {"keyint_min", "25"},    {"sc_threshold", nullptr},
      {"i_qfactor", "0.71"},   {"b_strategy", nullptr},
      {"qcomp", "0.6"},        {"qmin", "10"},
      {"qmax", "51"},          {"qdiff", "4"},
      {"bf", nullptr},         {"refs", nullptr},
      {"directpred", nullptr}, {"trellis", nullptr},
      {"flags2", nullptr},     {"cqp", nullptr},
      {"wpredp", nullptr},
  }};
  // Newlines go only between lines, so the text has no trailing newline and a skipped null leaves
  // no blank line. For example, "libx264-lossless_ultrafast" has no bf, refs, trellis or wpredp,
  // so it yields 19 lines ending in "cqp=0". "libx264-default" has no cqp and ends in "wpredp=2".
  std::string text;
  for (const auto& [name, fixed] : kOrder) {
    // A fixed value takes priority, so those eight lines cannot be changed per entry through the
    // table.
    const char* value = fixed != nullptr ? fixed : column(name);
    if (value == nullptr)
      continue;
    if (!text.empty())
      text += '\n';
    text += std::string(name) + "=" + value;
  }
  return text;
}

// The result follows the order of kNames, which is alphabetical, not the order of the two tables.
// Each of the 36 names appears in exactly one table, so the vector holds 36 presets.
std::vector<TNamedPreset> BuildPresets() {
  static constexpr const char* kNames[] = {
      "libx264-baseline",
      "libx264-default",
      "libx264-fast",
      "libx264-fast_firstpass",
      "libx264-faster",
      "libx264-faster_firstpass",
      "libx264-fastfirstpass",
      "libx264-hq",
      "libx264-ipod320",
      "libx264-ipod640",
      "libx264-lossless_fast",
      "libx264-lossless_max",
      "libx264-lossless_medium",
      "libx264-lossless_slow",
      "libx264-lossless_slower",
      "libx264-lossless_ultrafast",
      "libx264-main",
      "libx264-max",
      "libx264-medium",
      "libx264-medium_firstpass",
      "libx264-normal",
      "libx264-placebo",
      "libx264-placebo_firstpass",
      "libx264-slow",
      "libx264-slow_firstpass",
      "libx264-slower",
      "libx264-slower_firstpass",
      "libx264-slowfirstpass",
      "libx264-superfast",
      "libx264-superfast_firstpass",
      "libx264-ultrafast",
      "libx264-ultrafast_firstpass",
      "libx264-veryfast",
      "libx264-veryfast_firstpass",
      "libx264-veryslow",
      "libx264-veryslow_firstpass",
  };
  std::vector<TNamedPreset> out;
  // Each name is compared against all 4 short and 32 full entries. This runs only once, when the
  // cache is built.
  for (const char* name : kNames) {
    for (const TShortEntry& e : kShortEntries) {
      if (std::string(e.Name) == name)
        out.push_back({name, e.Text});
    }
    for (const TFullEntry& e : kFullEntries) {
      if (std::string(e.Name) == name)
        out.push_back({name, FullText(e)});
    }
  }
  return out;
}

}  // namespace

// The list is built on the first call only; the function-local static's initialisation is
// thread-safe since C++11. The returned reference lives until the program ends, so the pointers
// that FindNamedPreset hands out stay valid.
const std::vector<TNamedPreset>& NamedPresets() {
  static const std::vector<TNamedPreset> kPresets = BuildPresets();
  return kPresets;
}

// Both the wanted name and each preset name pass through LowerCase before an exact comparison. The
// first match in list order is returned, and nullptr when nothing matches.
const TNamedPreset* FindNamedPreset(const std::string& AName) {
  const std::string wanted = LowerCase(AName);
  for (const TNamedPreset& p : NamedPresets()) {
    if (LowerCase(p.Name) == wanted)
      return &p;
  }
  return nullptr;
}
