// The ExtOptions dispatcher, presets and preset files.
#include "engine/options/OptionVocabulary.h"

#include <unistd.h>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/FFLogger.h"
#include "core/ProgramFolder.h"
#include "core/TextHelpers.h"
#include "engine/options/EncoderPresets.h"
#include "engine/options/FrameHooks.h"
#include "engine/options/OptionRecords.h"
#include "engine/options/X264Presets.h"

extern "C" {
#include <libavcodec/bsf.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Every parse error in this file ends here, so callers can rely on it never returning: it throws
// FFmpegException carrying the message.
[[noreturn]] void Fail(const std::string& AMessage) {
  throw FFmpegException(AMessage);
}

// Decimal integer text (blanks around it allowed); anything else fails with the conversion
// error.
template <typename T>
T ToInteger(const std::string& AText) {
  // The text is trimmed first, so " 42 " is accepted. The error message still quotes the untrimmed
  // AText.
  const std::string t = TrimText(AText);
  T value{};
  const char* first = t.data();
  if (!t.empty() && t[0] == '+')
    ++first;
  const auto [end, ec] = std::from_chars(first, t.data() + t.size(), value);
  // The value must fill the whole trimmed text. "12abc" stops parsing at 'a', so end differs from
  // the text's end and it fails, as do empty text and values out of T's range (ec is
  // result_out_of_range).
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
    Fail(FormatText("'%s' is not a valid integer value", AText.c_str()));
  }
  return value;
}

int ToInt(const std::string& AText) {
  return ToInteger<int>(AText);
}
int64_t ToInt64(const std::string& AText) {
  return ToInteger<int64_t>(AText);
}

// Decimal number with a point as decimal separator.
double ToFloat(const std::string& AText) {
  // Trimming and the '+' skip work as in ToInteger. std::from_chars ignores the locale, so the
  // decimal separator is always a point.
  const std::string t = TrimText(AText);
  double value = 0;
  const char* first = t.data();
  if (!t.empty() && t[0] == '+')
    ++first;
  // The general format takes both fixed and exponent forms: "1.5" and "2e3" both parse, while
  // "1,5" stops at the comma and fails the end check.
  const auto [end, ec] =
      std::from_chars(first, t.data() + t.size(), value, std::chars_format::general);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
    Fail(FormatText("'%s' is not a valid floating point value", AText.c_str()));
  }
  return value;
}

bool ToFlag(const std::string& AText) {
  // Only the exact text "0" is false. Any other value, including empty text and "false", sets the
  // flag.
  return AText != "0";
}

// The result is in microseconds. With ADuration, av_parse_time reads "90" or "00:01:30" as a
// length. Without it, the text is read as a date and the result is µs since the epoch.
int64_t ParseTime(const std::string& AName, const std::string& AValue, bool ADuration) {
  int64_t us = 0;
  // A negative return from av_parse_time means the text was not understood. The error names the
  // option and says whether a duration or a date was expected.
  if (av_parse_time(&us, AValue.c_str(), ADuration ? 1 : 0) < 0) {
    Fail(FormatText("Invalid %s specification for %s: %s", ADuration ? "duration" : "date",
                    AName.c_str(), AValue.c_str()));
  }
  return us;
}

[[noreturn]] void FailInvalidValue(const std::string& AName, const std::string& AValue) {
  Fail(FormatText("Invalid value \"%s\" for option \"%s\"", AValue.c_str(), AName.c_str()));
}

// "a.b": two non-negative integers.
void ParseDotPair(const std::string& AName, const std::string& AValue, const std::string& AText,
                  int& AFirst, int& ASecond) {
  // Only the first dot splits the text, so "1.2.3" puts "2.3" in the second part, which then fails
  // the end check.
  const size_t dot = AText.find('.');
  if (dot == std::string::npos)
    FailInvalidValue(AName, AValue);
  int a = 0;
  int b = 0;
  // from_chars for int accepts a leading '-', so "-1.0" parses. The explicit a < 0 and b < 0 tests
  // below are what reject it.
  const auto [e1, c1] = std::from_chars(AText.data(), AText.data() + dot, a);
  const auto [e2, c2] = std::from_chars(AText.data() + dot + 1, AText.data() + AText.size(), b);
  // Both numbers must fill their part completely. For example, "0.1" gives 0 and 1, while ".1" and
  // "0." fail because one side has no digits.
  if (c1 != std::errc() || e1 != AText.data() + dot || c2 != std::errc() ||
      e2 != AText.data() + AText.size() || a < 0 || b < 0) {
    FailInvalidValue(AName, AValue);
  }
  // The outputs are written only after both parts are checked, so a failing value leaves AFirst
  // and ASecond unchanged.
  AFirst = a;
  ASecond = b;
}

void LogInfo(IOptionTarget& ATarget, const std::string& AMsg) {
  // Messages go through the shared logger, with the target passed as their context.
  TFFLogger::Instance().Log(&ATarget, llInfo, AMsg);
}

// "intra_matrix", "inter_matrix": 64 coefficients separated by commas. A coefficient must be
// an integer from 1 to 255 (a quantiser matrix entry; 0 would make encoders divide by zero).
std::array<uint16_t, 64> ParseMatrix(const std::string& AText) {
  // Coefficients the loop never reaches need no default, because any early stop throws.
  std::array<uint16_t, 64> m{};
  const char* p = AText.c_str();
  for (int i = 0; i < 64; ++i) {
    // Blanks are allowed before and after each coefficient, as in "8, 16 ,19".
    while (*p == ' ' || *p == '\t')
      ++p;
    char* end = nullptr;
    // strtol leaves end equal to p when there are no digits. The numberOk test catches this (for
    // example ",," or an empty text).
    const long v = std::strtol(p, &end, 10);
    while (end != nullptr && (*end == ' ' || *end == '\t'))
      ++end;
    // For example, "0" or "300" at any position fails with that coefficient's zero-based index.
    const bool numberOk = end != p && v >= 1 && v <= 255;
    // Each of the first 63 coefficients must be followed by a comma; the 64th needs none.
    const bool separatorOk = i == 63 || (end != nullptr && *end == ',');
    if (!numberOk || !separatorOk) {
      Fail(FormatText("Syntax error in matrix \"%s\" at coeff %d", AText.c_str(), i));
    }
    m[i] = static_cast<uint16_t>(v);
    // p moves past the comma. After the last coefficient there is no comma to step over, so p is
    // left alone.
    if (i < 63)
      p = end + 1;
  }
  return m;
}

void AddBitstreamFilter(std::vector<std::string>& AChain, const std::string& AValue) {
  // Only the name before the first '=' is kept. For example, "h264_mp4toannexb=x" adds
  // "h264_mp4toannexb" to the chain, and the part after '=' is dropped.
  const std::string name = AValue.substr(0, AValue.find('='));
  if (name.empty())
    return;  // nothing before "=": ignored
  // The name is checked against the filters libavcodec knows before it joins the chain, so an
  // unknown name fails here rather than later when the chain is used.
  if (av_bsf_get_by_name(name.c_str()) == nullptr) {
    Fail(FormatText("Unknown bitstream filter %s", name.c_str()));
  }
  AChain.push_back(name);
}

void ApplyBitRate(IOptionTarget& ATarget, const std::string& AName, const std::string& AValue) {
  // The warning below is only checked for a value the holders accepted.
  if (!SetLibraryOption(ATarget, AName, AValue))
    return;
  // "ab" is the audio bit rate. "b" and "vb" both go to video.
  const AVMediaType kind = AName == "ab" ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
  // The holders' stored rate is in bits/s. For example, "b=800" stores 800 bit/s, which is below
  // 1000, so the warning suggests kbit/s was meant.
  if (ATarget.Holders().BitRate(kind) < 1000) {
    TFFLogger::Instance().Log(&ATarget, llWarning,
                              "WARNING: The bitrate parameter is set too low. It takes bits/s as "
                              "argument, not kbits/s");
  }
}

using THandler =
    std::function<void(IOptionTarget& T, const std::string& AName, const std::string& AValue)>;

// One table row links one or more option names to a handler. The handler receives the name that
// matched, so a shared row can tell its aliases apart.
struct TRow {
  // Views of string literals, which live for the whole program.
  std::vector<std::string_view> Names;
  THandler Handler;
};

// A flag, int or float setting of the task settings.
THandler FlagTo(bool TTaskSettings::*AField) {
  // Taking a pointer to member lets one factory serve every bool field of TTaskSettings. The
  // lambda keeps only that pointer and writes the field of whichever target it is called with.
  return [AField](IOptionTarget& T, const std::string&, const std::string& V) {
    T.Settings().*AField = ToFlag(V);
  };
}
THandler IntTo(int TTaskSettings::*AField) {
  // ToInt throws on text that is not an integer, so the field is left unchanged on failure.
  return [AField](IOptionTarget& T, const std::string&, const std::string& V) {
    T.Settings().*AField = ToInt(V);
  };
}
THandler FloatTo(float TTaskSettings::*AField) {
  // The value is parsed as a double and narrowed to float.
  return [AField](IOptionTarget& T, const std::string&, const std::string& V) {
    T.Settings().*AField = static_cast<float>(ToFloat(V));
  };
}
THandler TextTo(std::string TTaskSettings::*AField) {
  // The value is stored as written, with no check.
  return [AField](IOptionTarget& T, const std::string&, const std::string& V) {
    T.Settings().*AField = V;
  };
}

// Rows that change how the task runs: information switches, log level, forced format and maps.
std::vector<TRow> RunRows() {
  using S = TTaskSettings;
  // Names in this first row are accepted but only logged. They change no setting.
  return {
      {{"L", "h", "version", "formats", "codecs", "bsfs", "protocols", "filters", "i", "y",
        "benchmark"},
       [](IOptionTarget& T, const std::string& N, const std::string&) {
         // Do nothing: option - h
         LogInfo(T, "Do nothing: option - " + N);
       }},
      {{"threads"},
       [](IOptionTarget&, const std::string& N, const std::string&) {
         Fail("TODO: option - " + N);
       }},
      {{"timelimit"},
       [](IOptionTarget& T, const std::string&, const std::string&) {
         TFFLogger::Instance().Log(&T, llWarning, "Warning: -timelimit not implemented on Windows");
       }},
      {{"loglevel"},
       [](IOptionTarget&, const std::string&, const std::string& V) {
         // OptLogLevel returns false for a level text it cannot use. The failure text is worded
         // like the integer parser's.
         if (!TFFLogger::Instance().OptLogLevel(V)) {
           Fail(FormatText("'%s' is not a valid integer value", V.c_str()));
         }
       }},
      {{"f"}, TextTo(&S::ForcedFormat)},
      {{"map"},
       [](IOptionTarget& T, const std::string& N, const std::string& V) {
         // A map value is "file.stream" or "file.stream:syncfile.syncstream". For example,
         // "0.1:1.0" maps file 0 stream 1, synced to file 1 stream 0.
         TStreamMap m;
         const size_t colon = V.find(':');
         // When there is no colon, substr(0, npos) is the whole value.
         ParseDotPair(N, V, V.substr(0, colon), m.FileIndex, m.StreamIndex);
         // Without a sync part, the stream syncs to itself.
         m.SyncFileIndex = m.FileIndex;
         m.SyncStreamIndex = m.StreamIndex;
         if (colon != std::string::npos) {
           ParseDotPair(N, V, V.substr(colon + 1), m.SyncFileIndex, m.SyncStreamIndex);
         }
         auto& maps = T.Settings().StreamMaps;
         // The cap is the target's file count times kMaxStreams maps. A map beyond it fails, and
         // the earlier maps stay.
         const int limit = T.MaxFiles() * kMaxStreams;
         if (static_cast<int>(maps.size()) >= limit) {
           Fail(FormatText("Too many stream maps (at most %d)", limit));
         }
         maps.push_back(m);
       }},
      {{"map_meta_data"},
       [](IOptionTarget& T, const std::string& N, const std::string& V) {
         // The value is "outfile:infile". The first number is the output file and the second is
         // the input file.
         const size_t colon = V.find(':');
         if (colon == std::string::npos)
           FailInvalidValue(N, V);
         TMetaDataMap m;
         const auto [e1, c1] = std::from_chars(V.data(), V.data() + colon, m.OutFile);
         const auto [e2, c2] = std::from_chars(V.data() + colon + 1, V.data() + V.size(), m.InFile);
         // Both numbers must fill their side and be non-negative, so "0:x" and "-1:0" fail.
         if (c1 != std::errc() || e1 != V.data() + colon || c2 != std::errc() ||
             e2 != V.data() + V.size() || m.OutFile < 0 || m.InFile < 0) {
           FailInvalidValue(N, V);
         }
         auto& maps = T.Settings().MetaDataMaps;
         // There can be at most one metadata map per file that the target allows.
         if (static_cast<int>(maps.size()) >= T.MaxFiles()) {
           Fail(FormatText("Too many metadata maps (at most %d)", T.MaxFiles()));
         }
         maps.push_back(m);
       }},
  };
}

// Rows of times, metadata, size and frame limits.
std::vector<TRow> TimeRows() {
  return {
      {{"t"},
       [](IOptionTarget& T, const std::string& N, const std::string& V) {
         // One value sets both the recording limit and the expected duration, so progress can use
         // it as the total length.
         const int64_t us = ParseTime(N, V, true);
         T.Settings().RecordingTime = us;
         T.Settings().ExpectedDuration = us;
       }},
      {{"ss"},
       [](IOptionTarget& T, const std::string& N, const std::string& V) {
         T.Settings().StartTime = ParseTime(N, V, true);
       }},
      {{"itsoffset"},
       [](IOptionTarget& T, const std::string& N, const std::string& V) {
         T.Settings().InputTsOffset = ParseTime(N, V, true);
       }},
      {{"itsscale"},
       [](IOptionTarget& T, const std::string& N, const std::string& V) {
         // The value is "index:scale". For example, "1:0.5" sets InputTsScale[1] to 0.5.
         const size_t colon = V.find(':');
         if (colon == std::string::npos)
           FailInvalidValue(N, V);
         const int index = ToInt(V.substr(0, colon));
         const double scale = ToFloat(V.substr(colon + 1));
         // The index is parsed before it is range-checked. A non-integer fails in ToInt, a
         // negative index fails as an invalid value, and kMaxStreams or above fails with its own
         // message, keeping the array access in range.
         if (index < 0)
           FailInvalidValue(N, V);
         if (index >= kMaxStreams)
           Fail(FormatText("stream index over MAX_STREAMS(%d)", kMaxStreams));
         T.Settings().InputTsScale[static_cast<size_t>(index)] = scale;
       }},
      {{"timestamp"},
       [](IOptionTarget& T, const std::string& N, const std::string& V) {
         // The value is parsed as a date, and the µs result is divided by 1000000 to give whole
         // seconds.
         T.Settings().RecordingTimestamp = ParseTime(N, V, false) / 1000000;
       }},
      {{"metadata"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         // The split is at the first '='. For example, "title=a=b" stores the key "title" and the
         // value "a=b".
         const size_t eq = V.find('=');
         if (eq == std::string::npos)
           Fail("Missing =");
         T.Settings().Metadata.emplace_back(V.substr(0, eq), V.substr(eq + 1));
       }},
      {{"fs"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         T.Settings().LimitFileSize = ToInt64(V);
       }},
      {{"dframes", "vframes", "aframes"},
       [](IOptionTarget& T, const std::string& N, const std::string& V) {
         // The option's name selects which entry of MaxFrames is set: vframes sets video, aframes
         // sets audio, and dframes sets data.
         const AVMediaType kind = N == "vframes"   ? AVMEDIA_TYPE_VIDEO
                                  : N == "aframes" ? AVMEDIA_TYPE_AUDIO
                                                   : AVMEDIA_TYPE_DATA;
         T.Settings().MaxFrames[static_cast<size_t>(kind)] = ToInt(V);
       }},
  };
}

// Rows of dumps, loops, verbosity, the target and synchronisation.
std::vector<TRow> ControlRows() {
  using S = TTaskSettings;
  return {
      {{"dump"}, FlagTo(&S::DoPktDump)},
      {{"hex"}, FlagTo(&S::DoHexDump)},
      {{"re"}, FlagTo(&S::RateEmu)},
      {{"loop_input"}, FlagTo(&S::LoopInput)},
      {{"loop_output"}, IntTo(&S::LoopOutput)},
      {{"v"}, IntTo(&S::Verbose)},
      {{"target"},
       [](IOptionTarget& T, const std::string&, const std::string& V) { T.SetTarget(V); }},
      {{"vsync"}, IntTo(&S::VideoSyncMethod)},
      {{"async"}, IntTo(&S::AudioSyncMethod)},
      {{"adrift_threshold"}, FloatTo(&S::AudioDriftThreshold)},
      {{"dts_delta_threshold"}, FloatTo(&S::DtsDeltaThreshold)},
      {{"vglobal"}, IntTo(&S::VideoGlobalHeader)},
      {{"copyts"},
       [](IOptionTarget& T, const std::string&, const std::string&) {
         // The value is not read. Naming the option is enough to switch it on, and the same holds
         // for xerror.
         T.Settings().CopyTs = true;
       }},
      {{"xerror"},
       [](IOptionTarget& T, const std::string&, const std::string&) {
         T.Settings().ExitOnError = true;
       }},
      {{"shortest"}, FlagTo(&S::Shortest)},
      {{"programid"}, IntTo(&S::ProgramID)},
      {{"copyinkf"}, IntTo(&S::CopyInitialNonKeyframes)},
  };
}

// Rows of bit rates and the picture: rate, size, aspect, pixel format, crop, quality.
std::vector<TRow> PictureRows() {
  using S = TTaskSettings;
  return {
      {{"b", "vb", "ab"}, ApplyBitRate},
      {{"r"},
       [](IOptionTarget& T, const std::string&, const std::string& V) { T.SetFrameRate(V); }},
      {{"s"},
       [](IOptionTarget& T, const std::string&, const std::string& V) { T.SetFrameSize(V); }},
      {{"aspect"},
       [](IOptionTarget& T, const std::string&, const std::string& V) { T.SetAspect(V); }},
      {{"pix_fmt"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         // "list" only logs every pixel format name libavutil describes, and changes no setting.
         if (V == "list") {
           const AVPixFmtDescriptor* d = nullptr;
           while ((d = av_pix_fmt_desc_next(d)) != nullptr)
             LogInfo(T, d->name);
           return;
         }
         // av_get_pix_fmt returns AV_PIX_FMT_NONE for a name it does not know, and that fails
         // here.
         const AVPixelFormat f = av_get_pix_fmt(V.c_str());
         if (f == AV_PIX_FMT_NONE)
           Fail(FormatText("Unknown pixel format requested: %s", V.c_str()));
         T.Settings().FramePixFmt = f;
         // Marks that the format was chosen explicitly, as opposed to left at its default.
         T.Settings().FramePixFmtAsked = true;
       }},
      {{"croptop", "cropbottom", "cropleft", "cropright"},
       [](IOptionTarget& T, const std::string& N, const std::string& V) {
         // The matched name picks the side. Any name that is not top, bottom or left can only be
         // "cropright", because only these four names reach this handler.
         const TCropSide side = N == "croptop"      ? TCropSide::Top
                                : N == "cropbottom" ? TCropSide::Bottom
                                : N == "cropleft"   ? TCropSide::Left
                                                    : TCropSide::Right;
         T.SetCrop(side, ToInt(V));
       }},
      {{"padtop", "padbottom", "padleft", "padright", "padcolor"},
       [](IOptionTarget&, const std::string&, const std::string&) {
         // Every pad option fails at once, whatever its value, pointing to the filter form.
         Fail("Please use vfilters=pad");
       }},
      {{"intra"}, FlagTo(&S::IntraOnly)},
      {{"vn"}, FlagTo(&S::VideoDisable)},
      {{"sameq"}, FlagTo(&S::SameQuality)},
      {{"deinterlace"}, FlagTo(&S::DoDeinterlace)},
      {{"psnr"}, FlagTo(&S::DoPSNR)},
      {{"qphist"}, FlagTo(&S::QpHist)},
      {{"force_fps"}, FlagTo(&S::ForceFps)},
      {{"vdt"}, IntTo(&S::VideoDiscard)},
      {{"qscale"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         // Written as a negated range so that a NaN, which fails every comparison, is refused as
         // well.
         const double q = ToFloat(V);
         if (!(q > 0.0 && q <= 255.0))
           Fail("qscale must be > 0.0 and <= 255");
         T.Settings().VideoQScale = static_cast<float>(q);
       }},
      {{"rc_override"}, TextTo(&S::RcOverride)},
  };
}

// Rows of codecs, passes, statistics and frame hooks.
std::vector<TRow> CodecRows() {
  using S = TTaskSettings;
  return {
      {{"vcodec"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         SetCodecName(T.Settings(), AVMEDIA_TYPE_VIDEO, V);
       }},
      {{"acodec"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         SetCodecName(T.Settings(), AVMEDIA_TYPE_AUDIO, V);
       }},
      {{"scodec"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         SetCodecName(T.Settings(), AVMEDIA_TYPE_SUBTITLE, V);
       }},
      {{"me_threshold"}, IntTo(&S::MeThreshold)},
      {{"top"}, IntTo(&S::TopFieldFirst)},
      {{"dc"}, IntTo(&S::IntraDcPrecision)},
      {{"pass"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         // Non-integer text fails in ToInt before the 1-or-2 check.
         const int pass = ToInt(V);
         if (pass != 1 && pass != 2)
           Fail("pass number can be only 1 or 2");
         T.Settings().DoPass = pass;
       }},
      {{"passlogfile"}, TextTo(&S::PassLogFilename)},
      {{"vstats"},
       [](IOptionTarget& T, const std::string&, const std::string&) {
         // Builds a file name from the local time. For example, at 14:05:09 the name is
         // "vstats_140509.log", placed after ProgramFolder().
         const std::time_t now = std::time(nullptr);
         std::tm local{};
         localtime_r(&now, &local);
         // "HHMMSS" plus its terminator is 7 chars, which fits in 8.
         char hhnnss[8];
         std::strftime(hhnnss, sizeof hhnnss, "%H%M%S", &local);
         T.Settings().VStatsFilename =
             FormatText("%svstats_%s.log", ProgramFolder().c_str(), hhnnss);
         T.Settings().DoVStats = true;
       }},
      {{"vstats_file"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         T.Settings().VStatsFilename = V;
         T.Settings().DoVStats = true;
       }},
      {{"vhook"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         // The hook is loaded from the text V. A null result fails, and each success is added to
         // the list of frame hooks.
         std::shared_ptr<TFrameHookPlugin> hook = LoadFrameHook(V);
         if (!hook)
           Fail("Failed to add video hook function: " + V);
         T.Settings().FrameHooks.push_back(std::move(hook));
       }},
  };
}

// Rows of filters, matrices, tags, languages and new streams.
std::vector<TRow> StreamRows() {
  using S = TTaskSettings;
  return {
      {{"vfilters", "vf"}, TextTo(&S::VideoFilters)},
      {{"intra_matrix"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         // ParseMatrix throws before the assignment on bad input, so the previous matrix stays.
         T.Settings().IntraMatrix = ParseMatrix(V);
       }},
      {{"inter_matrix"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         T.Settings().InterMatrix = ParseMatrix(V);
       }},
      {{"vtag"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         T.SetCodecTag(AVMEDIA_TYPE_VIDEO, V);
       }},
      {{"atag"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         T.SetCodecTag(AVMEDIA_TYPE_AUDIO, V);
       }},
      {{"stag"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         T.SetCodecTag(AVMEDIA_TYPE_SUBTITLE, V);
       }},
      {{"vlang"}, TextTo(&S::VideoLanguage)},
      {{"alang"}, TextTo(&S::AudioLanguage)},
      {{"slang"}, TextTo(&S::SubtitleLanguage)},
      {{"newvideo"},
       [](IOptionTarget& T, const std::string&, const std::string&) {
         T.NewStream(AVMEDIA_TYPE_VIDEO);
       }},
      {{"newaudio"},
       [](IOptionTarget& T, const std::string&, const std::string&) {
         T.NewStream(AVMEDIA_TYPE_AUDIO);
       }},
      {{"newsubtitle"},
       [](IOptionTarget& T, const std::string&, const std::string&) {
         T.NewStream(AVMEDIA_TYPE_SUBTITLE);
       }},
  };
}

// Rows of stream ids and the sound.
std::vector<TRow> AudioRows() {
  using S = TTaskSettings;
  return {
      {{"streamid"},
       [](IOptionTarget& T, const std::string& N, const std::string& V) {
         // The value is "index:id". For example, "0:33" sets StreamIdMap[0] to 33. Both numbers
         // must fill their side, and the index must be 0 or more.
         const size_t colon = V.find(':');
         int index = -1;
         int id = 0;
         bool ok = colon != std::string::npos;
         if (ok) {
           const auto [e1, c1] = std::from_chars(V.data(), V.data() + colon, index);
           const auto [e2, c2] = std::from_chars(V.data() + colon + 1, V.data() + V.size(), id);
           ok = c1 == std::errc() && e1 == V.data() + colon && c2 == std::errc() &&
                e2 == V.data() + V.size() && index >= 0;
         }
         if (!ok) {
           Fail(
               FormatText("Invalid value \"%s\" for option \"%s\", required syntax is "
                          "\"index:value\"",
                          V.c_str(), N.c_str()));
         }
         // The upper bound keeps the index inside StreamIdMap.
         if (index >= kMaxStreams)
           Fail(FormatText("stream index over MAX_STREAMS(%d)", kMaxStreams));
         T.Settings().StreamIdMap[static_cast<size_t>(index)] = id;
       }},
      {{"aq"}, FloatTo(&S::AudioQScale)},
      {{"ar"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         const int rate = ToInt(V);
         // A rate of zero or less is parsed but not stored, so the earlier value stays. The
         // channels option below works the same way.
         if (rate > 0)
           T.Settings().AudioSampleRate = rate;
       }},
      {{"ac"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         const int channels = ToInt(V);
         if (channels > 0)
           T.Settings().AudioChannels = channels;
       }},
      {{"an"}, FlagTo(&S::AudioDisable)},
      {{"sn"}, FlagTo(&S::SubtitleDisable)},
      {{"vol"}, IntTo(&S::AudioVolume)},
      {{"sample_fmt"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         // "list" logs one line for each sample format, described by av_get_sample_fmt_string, and
         // sets nothing.
         if (V == "list") {
           char line[128];
           for (int f = 0; f < AV_SAMPLE_FMT_NB; ++f) {
             LogInfo(T,
                     av_get_sample_fmt_string(line, sizeof line, static_cast<AVSampleFormat>(f)));
           }
           return;
         }
         T.Settings().AudioSampleFmt = av_get_sample_fmt(V.c_str());
       }},
  };
}

// Rows of devices, muxing, bitstream filters and presets.
std::vector<TRow> MuxRows() {
  using S = TTaskSettings;
  return {
      {{"vc"}, IntTo(&S::VideoChannel)},
      {{"tvstd"}, TextTo(&S::TVStandard)},
      {{"isync"}, FlagTo(&S::InputSync)},
      {{"muxdelay"}, FloatTo(&S::MuxMaxDelay)},
      {{"muxpreload"}, FloatTo(&S::MuxPreload)},
      {{"absf"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         // Each use adds one filter to that kind's chain, so repeated options build a chain in the
         // order they are given.
         AddBitstreamFilter(T.Settings().AudioBitstreamFilters, V);
       }},
      {{"vbsf"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         AddBitstreamFilter(T.Settings().VideoBitstreamFilters, V);
       }},
      {{"sbsf"},
       [](IOptionTarget& T, const std::string&, const std::string& V) {
         AddBitstreamFilter(T.Settings().SubtitleBitstreamFilters, V);
       }},
      {{"apre", "vpre", "spre", "fpre"},
       [](IOptionTarget& T, const std::string& N, const std::string& V) { ApplyPreset(T, N, V); }},
  };
}

// Every row, in the order a name is looked for.
const std::vector<TRow>& Rows() {
  // The table is built once, on first use; C++ makes this static initialisation thread-safe. The
  // groups are joined in the order listed, so if a name appeared in two rows, the earlier row
  // would handle it.
  static const std::vector<TRow> kRows = [] {
    std::vector<TRow> rows;
    for (auto&& group : {RunRows(), TimeRows(), ControlRows(), PictureRows(), CodecRows(),
                         StreamRows(), AudioRows(), MuxRows()})
      rows.insert(rows.end(), group.begin(), group.end());
    return rows;
  }();
  return kRows;
}

// The text of a preset file; false when there is no such regular file or it cannot be read.
bool ReadPresetFile(const std::string& AFileName, std::string& AText) {
  std::error_code error;
  // Passing an error_code makes a missing or unreadable path return false instead of throwing. A
  // directory also fails this test.
  if (!std::filesystem::is_regular_file(AFileName, error))
    return false;
  // Opening in binary mode keeps CR bytes, which PresetLines then turns into LF.
  std::ifstream in(AFileName, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream buf;
  buf << in.rdbuf();
  // Only a hard stream error counts as failure. An empty file gives empty text.
  if (in.bad())
    return false;
  AText = buf.str();
  return true;
}

}  // namespace

void SetCodecName(TTaskSettings& S, AVMediaType AKind, const std::string& AName) {
  // An empty name changes neither the codec name nor the copy flag.
  if (AName.empty())
    return;
  std::string* name = nullptr;
  bool* copy = nullptr;
  switch (AKind) {
    case AVMEDIA_TYPE_VIDEO:
      name = &S.VideoCodecName;
      copy = &S.VideoStreamCopy;
      break;
    case AVMEDIA_TYPE_AUDIO:
      name = &S.AudioCodecName;
      copy = &S.AudioStreamCopy;
      break;
    case AVMEDIA_TYPE_SUBTITLE:
      name = &S.SubtitleCodecName;
      copy = &S.SubtitleStreamCopy;
      break;
    // Media kinds other than video, audio and subtitle are ignored.
    default:
      return;
  }
  *copy = AName == "copy";
  *name = *copy ? std::string() : AName;
}

// The holders decide whether they know the name and accept the value. The result tells callers
// whether it was applied.
bool SetLibraryOption(IOptionTarget& ATarget, const std::string& AName, const std::string& AValue) {
  return ATarget.Holders().Set(AName, AValue);
}

void ApplyExtOption(IOptionTarget& ATarget, const std::string& AName, const std::string& AValue) {
  // Rows are searched in table order, and the first row that lists the name handles it and ends
  // the call.
  for (const TRow& row : Rows()) {
    for (const std::string_view n : row.Names) {
      if (n == AName) {
        row.Handler(ATarget, AName, AValue);
        return;
      }
    }
  }
  // A name in no row goes to the library option holders.
  SetLibraryOption(ATarget, AName, AValue);
}

namespace {

// The name and text of the preset AValue of key AKey ("apre", "vpre", "spre", "fpre"): a named
// preset (or "<codec>-<name>" for the codec of that kind), else a preset file. Fails with
// "Preset \"%s\" not found".
std::pair<std::string, std::string> FindPresetText(const TTaskSettings& S, const std::string& AKey,
                                                   const std::string& AValue) {
  // The "fpre" key always reads a file. The other keys try presets compiled into the program
  // first.
  if (AKey != "fpre") {
    const auto find = [](const std::string& AName) {
      // A named preset takes priority over an encoder preset of the same name.
      const TNamedPreset* named = FindNamedPreset(AName);
      return named != nullptr ? named : FindEncoderPreset(AName);
    };
    const TNamedPreset* preset = find(AValue);
    if (preset == nullptr) {
      // The codec looked up follows the key: vpre uses the video codec, apre the audio codec, and
      // spre the subtitle codec.
      const std::string& codec = AKey == "vpre"   ? S.VideoCodecName
                                 : AKey == "apre" ? S.AudioCodecName
                                                  : S.SubtitleCodecName;
      if (!codec.empty())
        preset = find(codec + "-" + AValue);
    }
    if (preset != nullptr)
      return {std::string(preset->Name), std::string(preset->Text)};
  }
  // When no compiled preset matched, AValue is read as a file path, and the path then serves as
  // the preset's name in messages.
  std::string text;
  if (!ReadPresetFile(AValue, text))
    Fail(FormatText("Preset \"%s\" not found", AValue.c_str()));
  return {AValue, text};
}

// A preset's text trimmed, with CR LF and lone CR made LF.
std::string PresetLines(const std::string& AText) {
  // For example, "a=1\r\nb=2" becomes "a=1\nb=2". A lone CR, as in "a\rb", also becomes "\n".
  std::string normal;
  const std::string trimmed = TrimText(AText);
  for (size_t i = 0; i < trimmed.size(); ++i) {
    if (trimmed[i] == '\r') {
      normal += '\n';
      // For a CR LF pair, the LF is skipped so that it yields one line end, not two.
      if (i + 1 < trimmed.size() && trimmed[i + 1] == '\n')
        ++i;
    } else {
      normal += trimmed[i];
    }
  }
  return normal;
}

}  // namespace

void ApplyPreset(IOptionTarget& ATarget, const std::string& AKey, const std::string& AValue) {
  // An empty key or value does nothing, and it does not fail.
  if (AKey.empty() || AValue.empty())
    return;
  TTaskSettings& S = ATarget.Settings();
  // This throws "Preset not found" when neither a compiled preset nor a file matches.
  const auto [presetName, text] = FindPresetText(S, AKey, AValue);
  // Each line trimmed, empty ones skipped.
  std::istringstream lines(PresetLines(text));
  std::string raw;
  while (std::getline(lines, raw)) {
    // Each line, then its name and value, is trimmed, so " vcodec = libx264 " gives the name
    // "vcodec" and the value "libx264".
    const std::string line = TrimText(raw);
    if (line.empty())
      continue;
    const size_t eq = line.find('=');
    const std::string name = eq == std::string::npos ? line : TrimText(line.substr(0, eq));
    const std::string value =
        eq == std::string::npos ? std::string() : TrimText(line.substr(eq + 1));
    // A line with no '=' (the whole line becomes the name) or with an empty side fails, and the
    // message names the preset.
    if (name.empty() || value.empty()) {
      Fail(FormatText("%s: Invalid syntax: \"%s\"", presetName.c_str(), line.c_str()));
    }
    // The three codec keys are matched without regard to case. Every other name is passed on as
    // written, and the table rows are not consulted.
    const std::string lower = LowerCase(name);
    if (lower == "acodec") {
      SetCodecName(S, AVMEDIA_TYPE_AUDIO, value);
    } else if (lower == "vcodec") {
      SetCodecName(S, AVMEDIA_TYPE_VIDEO, value);
    } else if (lower == "scodec") {
      SetCodecName(S, AVMEDIA_TYPE_SUBTITLE, value);
    } else if (!SetLibraryOption(ATarget, name, value)) {
      Fail(FormatText("%s: Invalid option or argument: \"%s\", parsed as \"%s\" = \"%s\"",
                      presetName.c_str(), line.c_str(), name.c_str(), value.c_str()));
    }
  }
}
