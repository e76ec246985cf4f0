// The ExtOptions dispatcher, its messages, and presets by name and from files.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FakeOptionTarget.h"
#include "LogCapture.h"
#include "MediaFixtures.h"
#include "core/FFLogger.h"
#include "core/FFmpegLoader.h"
#include "engine/options/OptionVocabulary.h"

namespace {

// Tests ApplyExtOption, which dispatches one ExtOptions line by name. A line may change the task
// settings, call back into the task, or only log; names no rule knows go to the library option
// holders, and "vpre", "apre" and "fpre" apply presets by name or from files. The fixture loads
// the engine libraries, gives each test one shared target T and a log capture, and resets the
// logger level around each test because "loglevel" lines change it. Matrix builds coefficient
// lists, IsVStatsName checks a generated statistics file name, and kDefaultNames lists the
// libx264-default preset's lines in order.
struct OptionVocabularyTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(TFFmpegLoader::Instance().Load(kEngineLibraries));
    TFFLogger::Instance().SetLogLevel(llInfo);
  }
  void TearDown() override { TFFLogger::Instance().SetLogLevel(llInfo); }

  // The message of the error a line raises, or "" when it raises none.
  std::string ErrorOf(const std::string& AName, const std::string& AValue) {
    try {
      // Only FFmpegException is caught; any other exception escapes and fails the test.
      ApplyExtOption(T, AName, AValue);
    } catch (const FFmpegException& e) {
      return e.what();
    }
    return {};
  }

  TFakeOptionTarget T;
  TLogCapture Log;
};

// Gives ACount values 16, 17 and so on, with the one at index AZeroAt replaced by 0. Matrix() is
// "16,...,79", and Matrix(5) has 0 as its sixth value.
std::string Matrix(int AZeroAt = -1, int ACount = 64) {
  std::string text;
  for (int i = 0; i < ACount; ++i) {
    if (i > 0)
      text += ',';
    text += std::to_string(i == AZeroAt ? 0 : 16 + i);
  }
  return text;
}

// "<folder>/vstats_hhnnss.log" with the program's folder.
bool IsVStatsName(const std::string& AName) {
  const size_t slash = AName.rfind('/');
  // The name must be an absolute path with a folder part.
  if (AName.empty() || AName[0] != '/' || slash == std::string::npos)
    return false;
  const std::string file = AName.substr(slash + 1);
  // Exactly 17 characters: "vstats_" (7), six digits at positions 7 to 12, then ".log" from
  // position 13.
  if (file.size() != 17 || file.rfind("vstats_", 0) != 0 || file.substr(13) != ".log") {
    return false;
  }
  for (size_t i = 7; i < 13; ++i) {
    if (file[i] < '0' || file[i] > '9')
      return false;
  }
  return true;
}

const std::vector<std::string> kDefaultNames = {
    "coder",      "flags",   "cmp",        "partitions",   "me_method", "subq",
    "me_range",   "g",       "keyint_min", "sc_threshold", "i_qfactor", "b_strategy",
    "qcomp",      "qmin",    "qmax",       "qdiff",        "bf",        "refs",
    "directpred", "trellis", "flags2",     "wpredp"};

}  // namespace

// Lines that change the task settings.
TEST_F(OptionVocabularyTest, LinesChangeTheSettings) {
  using TCheck = std::function<void(const TTaskSettings&)>;
  const struct {
    const char* name;
    std::string value;
    TCheck check;
  } cases[] = {
      {"f", "mp4", [](const TTaskSettings& S) { EXPECT_EQ(S.ForcedFormat, "mp4"); }},
      {"map", "1.2",
       [](const TTaskSettings& S) {
         // Without a ":" part, the sync stream is the mapped stream itself, 1.2.
         ASSERT_EQ(S.StreamMaps.size(), 1u);
         EXPECT_EQ(S.StreamMaps[0].FileIndex, 1);
         EXPECT_EQ(S.StreamMaps[0].StreamIndex, 2);
         EXPECT_EQ(S.StreamMaps[0].SyncFileIndex, 1);
         EXPECT_EQ(S.StreamMaps[0].SyncStreamIndex, 2);
       }},
      {"map", "0.1:1.0",
       [](const TTaskSettings& S) {
         ASSERT_EQ(S.StreamMaps.size(), 1u);
         // The part after ":" names the sync stream, here file 1, stream 0.
         EXPECT_EQ(S.StreamMaps[0].SyncFileIndex, 1);
         EXPECT_EQ(S.StreamMaps[0].SyncStreamIndex, 0);
       }},
      {"map_meta_data", "0:1",
       [](const TTaskSettings& S) {
         ASSERT_EQ(S.MetaDataMaps.size(), 1u);
         // "0:1" reads as output file first, input file second.
         EXPECT_EQ(S.MetaDataMaps[0].OutFile, 0);
         EXPECT_EQ(S.MetaDataMaps[0].InFile, 1);
       }},
      {"t", "00:01:02.5",
       [](const TTaskSettings& S) {
         // 00:01:02.5 is 62.5 s, kept in microseconds as 62500000; the same value goes to the
         // expected duration.
         EXPECT_EQ(S.RecordingTime, 62500000);
         EXPECT_EQ(S.ExpectedDuration, 62500000);
       }},
      {"ss", "1.5", [](const TTaskSettings& S) { EXPECT_EQ(S.StartTime, 1500000); }},
      {"itsoffset", "-2", [](const TTaskSettings& S) { EXPECT_EQ(S.InputTsOffset, -2000000); }},
      {"itsscale", "19:1.5", [](const TTaskSettings& S) { EXPECT_EQ(S.InputTsScale[19], 1.5); }},
      {"timestamp", "1970-01-02 00:00:00Z",
       [](const TTaskSettings& S) { EXPECT_EQ(S.RecordingTimestamp, 86400); }},
      {"metadata", "title=A=B",
       [](const TTaskSettings& S) {
         // The value is split at its first "=", so the metadata value keeps the second one.
         ASSERT_EQ(S.Metadata.size(), 1u);
         EXPECT_EQ(S.Metadata[0].first, "title");
         EXPECT_EQ(S.Metadata[0].second, "A=B");
       }},
      {"fs", "5000000000", [](const TTaskSettings& S) { EXPECT_EQ(S.LimitFileSize, 5000000000); }},
      {"vframes", "10", [](const TTaskSettings& S) { EXPECT_EQ(S.MaxFrames[0], 10); }},
      {"aframes", "11", [](const TTaskSettings& S) { EXPECT_EQ(S.MaxFrames[1], 11); }},
      {"dframes", "12", [](const TTaskSettings& S) { EXPECT_EQ(S.MaxFrames[2], 12); }},
      {"dump", "", [](const TTaskSettings& S) { EXPECT_TRUE(S.DoPktDump); }},
      {"dump", "0", [](const TTaskSettings& S) { EXPECT_FALSE(S.DoPktDump); }},
      {"hex", "yes", [](const TTaskSettings& S) { EXPECT_TRUE(S.DoHexDump); }},
      {"re", "1", [](const TTaskSettings& S) { EXPECT_TRUE(S.RateEmu); }},
      {"loop_input", "", [](const TTaskSettings& S) { EXPECT_TRUE(S.LoopInput); }},
      {"loop_output", "3", [](const TTaskSettings& S) { EXPECT_EQ(S.LoopOutput, 3); }},
      {"v", "2", [](const TTaskSettings& S) { EXPECT_EQ(S.Verbose, 2); }},
      {"vsync", "1", [](const TTaskSettings& S) { EXPECT_EQ(S.VideoSyncMethod, 1); }},
      {"async", "2", [](const TTaskSettings& S) { EXPECT_EQ(S.AudioSyncMethod, 2); }},
      {"adrift_threshold", "0.25",
       [](const TTaskSettings& S) { EXPECT_FLOAT_EQ(S.AudioDriftThreshold, 0.25f); }},
      {"dts_delta_threshold", "3",
       [](const TTaskSettings& S) { EXPECT_FLOAT_EQ(S.DtsDeltaThreshold, 3.0f); }},
      {"vglobal", "2", [](const TTaskSettings& S) { EXPECT_EQ(S.VideoGlobalHeader, 2); }},
      {"copyts", "0", [](const TTaskSettings& S) { EXPECT_TRUE(S.CopyTs); }},
      {"xerror", "0", [](const TTaskSettings& S) { EXPECT_TRUE(S.ExitOnError); }},
      {"shortest", "1", [](const TTaskSettings& S) { EXPECT_TRUE(S.Shortest); }},
      {"programid", "5", [](const TTaskSettings& S) { EXPECT_EQ(S.ProgramID, 5); }},
      {"copyinkf", "1", [](const TTaskSettings& S) { EXPECT_EQ(S.CopyInitialNonKeyframes, 1); }},
      {"pix_fmt", "yuv422p",
       [](const TTaskSettings& S) { EXPECT_EQ(S.FramePixFmt, AV_PIX_FMT_YUV422P); }},
      {"intra", "1", [](const TTaskSettings& S) { EXPECT_TRUE(S.IntraOnly); }},
      {"vn", "1", [](const TTaskSettings& S) { EXPECT_TRUE(S.VideoDisable); }},
      {"sameq", "1", [](const TTaskSettings& S) { EXPECT_TRUE(S.SameQuality); }},
      {"deinterlace", "1", [](const TTaskSettings& S) { EXPECT_TRUE(S.DoDeinterlace); }},
      {"psnr", "1", [](const TTaskSettings& S) { EXPECT_TRUE(S.DoPSNR); }},
      {"qphist", "1", [](const TTaskSettings& S) { EXPECT_TRUE(S.QpHist); }},
      {"force_fps", "1", [](const TTaskSettings& S) { EXPECT_TRUE(S.ForceFps); }},
      {"vdt", "8", [](const TTaskSettings& S) { EXPECT_EQ(S.VideoDiscard, 8); }},
      {"qscale", "255", [](const TTaskSettings& S) { EXPECT_FLOAT_EQ(S.VideoQScale, 255.0f); }},
      {"rc_override", "0,100,2",
       [](const TTaskSettings& S) { EXPECT_EQ(S.RcOverride, "0,100,2"); }},
      {"vcodec", "libx264",
       [](const TTaskSettings& S) {
         // Naming a codec leaves stream copy off.
         EXPECT_EQ(S.VideoCodecName, "libx264");
         EXPECT_FALSE(S.VideoStreamCopy);
       }},
      {"vcodec", "copy",
       [](const TTaskSettings& S) {
         // "copy" clears the codec name and turns stream copy on.
         EXPECT_EQ(S.VideoCodecName, "");
         EXPECT_TRUE(S.VideoStreamCopy);
       }},
      {"acodec", "aac", [](const TTaskSettings& S) { EXPECT_EQ(S.AudioCodecName, "aac"); }},
      {"scodec", "copy", [](const TTaskSettings& S) { EXPECT_TRUE(S.SubtitleStreamCopy); }},
      {"me_threshold", "5", [](const TTaskSettings& S) { EXPECT_EQ(S.MeThreshold, 5); }},
      {"top", "1", [](const TTaskSettings& S) { EXPECT_EQ(S.TopFieldFirst, 1); }},
      {"dc", "9", [](const TTaskSettings& S) { EXPECT_EQ(S.IntraDcPrecision, 9); }},
      {"pass", "2", [](const TTaskSettings& S) { EXPECT_EQ(S.DoPass, 2); }},
      {"passlogfile", "log", [](const TTaskSettings& S) { EXPECT_EQ(S.PassLogFilename, "log"); }},
      {"vstats_file", "v.log",
       [](const TTaskSettings& S) {
         // Naming a statistics file also turns statistics on.
         EXPECT_TRUE(S.DoVStats);
         EXPECT_EQ(S.VStatsFilename, "v.log");
       }},
      {"vstats", "",
       [](const TTaskSettings& S) {
         EXPECT_TRUE(S.DoVStats);
         // An empty value turns statistics on with a generated name in the program's folder, six
         // digits between "vstats_" and ".log".
         EXPECT_TRUE(IsVStatsName(S.VStatsFilename)) << S.VStatsFilename;
       }},
      {"vfilters", "scale=320:240",
       [](const TTaskSettings& S) { EXPECT_EQ(S.VideoFilters, "scale=320:240"); }},
      {"vf", "hflip", [](const TTaskSettings& S) { EXPECT_EQ(S.VideoFilters, "hflip"); }},
      {"vlang", "eng", [](const TTaskSettings& S) { EXPECT_EQ(S.VideoLanguage, "eng"); }},
      {"alang", "fre", [](const TTaskSettings& S) { EXPECT_EQ(S.AudioLanguage, "fre"); }},
      {"slang", "chi", [](const TTaskSettings& S) { EXPECT_EQ(S.SubtitleLanguage, "chi"); }},
      {"streamid", "2:33", [](const TTaskSettings& S) { EXPECT_EQ(S.StreamIdMap[2], 33); }},
      {"aq", "4", [](const TTaskSettings& S) { EXPECT_FLOAT_EQ(S.AudioQScale, 4.0f); }},
      {"ar", "22050", [](const TTaskSettings& S) { EXPECT_EQ(S.AudioSampleRate, 22050); }},
      {"ar", "0", [](const TTaskSettings& S) { EXPECT_EQ(S.AudioSampleRate, 44100); }},
      {"ac", "1", [](const TTaskSettings& S) { EXPECT_EQ(S.AudioChannels, 1); }},
      {"ac", "-1", [](const TTaskSettings& S) { EXPECT_EQ(S.AudioChannels, 2); }},
      {"an", "1", [](const TTaskSettings& S) { EXPECT_TRUE(S.AudioDisable); }},
      {"sn", "1", [](const TTaskSettings& S) { EXPECT_TRUE(S.SubtitleDisable); }},
      {"vol", "512", [](const TTaskSettings& S) { EXPECT_EQ(S.AudioVolume, 512); }},
      {"sample_fmt", "s16",
       [](const TTaskSettings& S) { EXPECT_EQ(S.AudioSampleFmt, AV_SAMPLE_FMT_S16); }},
      {"sample_fmt", "nonsense",
       [](const TTaskSettings& S) { EXPECT_EQ(S.AudioSampleFmt, AV_SAMPLE_FMT_NONE); }},
      {"vc", "1", [](const TTaskSettings& S) { EXPECT_EQ(S.VideoChannel, 1); }},
      {"tvstd", "pal", [](const TTaskSettings& S) { EXPECT_EQ(S.TVStandard, "pal"); }},
      {"isync", "1", [](const TTaskSettings& S) { EXPECT_TRUE(S.InputSync); }},
      {"muxdelay", "0.3", [](const TTaskSettings& S) { EXPECT_FLOAT_EQ(S.MuxMaxDelay, 0.3f); }},
      {"muxpreload", "0.2", [](const TTaskSettings& S) { EXPECT_FLOAT_EQ(S.MuxPreload, 0.2f); }},
      {"absf", "aac_adtstoasc",
       [](const TTaskSettings& S) {
         // The filter is looked up by name and stored.
         EXPECT_EQ(S.AudioBitstreamFilters, std::vector<std::string>{"aac_adtstoasc"});
       }},
      {"vbsf", "h264_mp4toannexb=x",
       [](const TTaskSettings& S) {
         // Text after "=" is dropped, so only the filter name is stored.
         EXPECT_EQ(S.VideoBitstreamFilters, std::vector<std::string>{"h264_mp4toannexb"});
       }},
      {"sbsf", "=null",
       [](const TTaskSettings& S) { EXPECT_TRUE(S.SubtitleBitstreamFilters.empty()); }},
      {"intra_matrix", Matrix(),
       [](const TTaskSettings& S) {
         // The default Matrix runs from 16 at index 0 to 79 at index 63.
         ASSERT_TRUE(S.IntraMatrix.has_value());
         EXPECT_EQ((*S.IntraMatrix)[0], 16);
         EXPECT_EQ((*S.IntraMatrix)[63], 79);
       }},
  };
  // Each case gets a fresh target so no case sees another's changes. Some values fall back rather
  // than fail: "ar" 0 gives 44100, "ac" -1 gives 2, and an unknown sample format gives
  // AV_SAMPLE_FMT_NONE. "copyts" and "xerror" turn on even with "0", while "dump" with "0" stays
  // off.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    TFakeOptionTarget target;
    ApplyExtOption(target, c.name, c.value);
    c.check(target.Settings());
  }
  // None of the lines above logs an error.
  EXPECT_EQ(Log.Errors(), std::vector<std::string>{});
}

// Lines that call back into the task's set-up.
TEST_F(OptionVocabularyTest, LinesReachTheTask) {
  // Without an output, the new-stream lines below would throw.
  T.HasOutput = true;
  const struct {
    const char* name;
    const char* value;
    const char* call;
  } cases[] = {
      {"r", "25", "rate"},         {"s", "640x480", "size"},        {"aspect", "16:9", "aspect"},
      {"croptop", "8", "crop0"},   {"cropbottom", "2", "crop1"},    {"cropleft", "4", "crop2"},
      {"cropright", "6", "crop3"}, {"target", "pal-vcd", "target"}, {"vtag", "XVID", "tag0"},
      {"atag", "mp4a", "tag1"},    {"stag", "text", "tag3"},
  };
  for (const auto& c : cases)
    ApplyExtOption(T, c.name, c.value);
  // Each line makes exactly one call, in order, with its value unchanged. Crop labels number the
  // sides top 0, bottom 1, left 2 and right 3, and tag labels carry the media kind, so subtitles
  // give "tag3".
  ASSERT_EQ(T.Calls.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(T.Calls[i].first, cases[i].call);
    EXPECT_EQ(T.Calls[i].second, cases[i].value);
  }
  // New-stream lines record their kinds in call order.
  ApplyExtOption(T, "newvideo", "");
  ApplyExtOption(T, "newsubtitle", "");
  ApplyExtOption(T, "newaudio", "");
  EXPECT_EQ(T.NewStreams, (std::vector<AVMediaType>{AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_SUBTITLE,
                                                    AVMEDIA_TYPE_AUDIO}));
}

TEST_F(OptionVocabularyTest, ErrorMessages) {
  const struct {
    const char* name;
    std::string value;
    std::string message;
  } cases[] = {
      {"threads", "2", "TODO: option - threads"},
      {"padtop", "2", "Please use vfilters=pad"},
      {"padbottom", "2", "Please use vfilters=pad"},
      {"padleft", "2", "Please use vfilters=pad"},
      {"padright", "2", "Please use vfilters=pad"},
      {"padcolor", "000000", "Please use vfilters=pad"},
      {"qscale", "0", "qscale must be > 0.0 and <= 255"},
      {"qscale", "255.5", "qscale must be > 0.0 and <= 255"},
      {"pass", "3", "pass number can be only 1 or 2"},
      {"pass", "0", "pass number can be only 1 or 2"},
      {"itsscale", "20:1", "stream index over MAX_STREAMS(20)"},
      {"itsscale", "25:1", "stream index over MAX_STREAMS(20)"},
      {"streamid", "20:1", "stream index over MAX_STREAMS(20)"},
      {"streamid", "2-3",
       "Invalid value \"2-3\" for option \"streamid\", required syntax is \"index:value\""},
      {"streamid", "a:1",
       "Invalid value \"a:1\" for option \"streamid\", required syntax is \"index:value\""},
      {"metadata", "title", "Missing ="},
      {"t", "abc", "Invalid duration specification for t: abc"},
      {"ss", "", "Invalid duration specification for ss: "},
      {"itsoffset", "1:xx", "Invalid duration specification for itsoffset: 1:xx"},
      {"timestamp", "notadate", "Invalid date specification for timestamp: notadate"},
      {"intra_matrix", "1,2,3", "Syntax error in matrix \"1,2,3\" at coeff 2"},
      {"inter_matrix", Matrix(5), "Syntax error in matrix \"" + Matrix(5) + "\" at coeff 5"},
      {"inter_matrix", Matrix(-1, 63),
       "Syntax error in matrix \"" + Matrix(-1, 63) + "\" at coeff 62"},
      {"vbsf", "nosuchbsf", "Unknown bitstream filter nosuchbsf"},
      {"absf", "nosuchbsf=1", "Unknown bitstream filter nosuchbsf"},
      {"pix_fmt", "nosuchfmt", "Unknown pixel format requested: nosuchfmt"},
      {"vhook", "/nonexistent/hook.so", "Failed to add video hook function: /nonexistent/hook.so"},
      {"newaudio", "", "At least one output file must be specified"},
      {"fs", "1e3", "'1e3' is not a valid integer value"},
      {"vframes", "", "'' is not a valid integer value"},
      {"aq", "x", "'x' is not a valid floating point value"},
      {"muxdelay", "0,5", "'0,5' is not a valid floating point value"},
      {"loglevel", "loud", "'loud' is not a valid integer value"},
      {"map", "0", "Invalid value \"0\" for option \"map\""},
      {"map_meta_data", "0", "Invalid value \"0\" for option \"map_meta_data\""},
      {"vpre", "default", "Preset \"default\" not found"},
      {"fpre", "libx264-default", "Preset \"libx264-default\" not found"},
  };
  // Worked numbers: "1,2,3" stops at coefficient 2, the last one read; Matrix(5) is refused at
  // coefficient 5, where its 0 stands; a list of 63 stops at 62. Stream indexes must stay below
  // 20, values out of range such as qscale 255.5 or pass 3 are refused, and "newaudio" fails on T,
  // which has no output.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    EXPECT_EQ(ErrorOf(c.name, c.value), c.message);
  }
}

// The tables of fixed size: 20 stream maps per allowed file, one metadata map per file.
TEST_F(OptionVocabularyTest, MapTablesHaveFixedSizes) {
  // MaxFiles() of 2 times kMaxStreams of 20 allows 40 maps; the 41st is refused.
  for (int i = 0; i < T.MaxFiles() * kMaxStreams; ++i)
    ASSERT_EQ(ErrorOf("map", "0.0"), "");
  EXPECT_EQ(ErrorOf("map", "0.0"), "Too many stream maps (at most 40)");
  EXPECT_EQ(ErrorOf("map_meta_data", "0:0"), "");
  EXPECT_EQ(ErrorOf("map_meta_data", "1:0"), "");
  // The metadata table holds MaxFiles() entries, 2, so the third line fails whatever its indexes.
  EXPECT_EQ(ErrorOf("map_meta_data", "0:1"), "Too many metadata maps (at most 2)");
}

TEST_F(OptionVocabularyTest, LogLines) {
  for (const char* name : {"L", "h", "version", "formats", "codecs", "bsfs", "protocols", "filters",
                           "i", "y", "benchmark"}) {
    // Each of these lines only logs, at info level, that it does nothing.
    ApplyExtOption(T, name, "");
    EXPECT_TRUE(Log.Has(llInfo, std::string("Do nothing: option - ") + name)) << name;
  }
  ApplyExtOption(T, "timelimit", "10");
  // timelimit does nothing but warn.
  EXPECT_TRUE(Log.Has(llWarning, "Warning: -timelimit not implemented on Windows"));

  Log.Clear();
  // "list" logs the known names at info level and leaves the format unset.
  ApplyExtOption(T, "pix_fmt", "list");
  EXPECT_TRUE(Log.Has(llInfo, "yuv420p"));
  EXPECT_TRUE(Log.Has(llInfo, "rgb24"));
  EXPECT_EQ(T.Settings().FramePixFmt, AV_PIX_FMT_NONE);
  ApplyExtOption(T, "sample_fmt", "list");
  EXPECT_TRUE(Log.Has(llInfo, "s16"));
  EXPECT_TRUE(Log.Has(llInfo, "fltp"));
  EXPECT_EQ(T.Settings().AudioSampleFmt, AV_SAMPLE_FMT_NONE);

  // Level names are matched without regard to case, and a number is read as the library's log
  // level: 24 is the warning level.
  ApplyExtOption(T, "loglevel", "DEBUG");
  EXPECT_EQ(TFFLogger::Instance().LogLevel(), llDebug);
  ApplyExtOption(T, "loglevel", "24");
  EXPECT_EQ(TFFLogger::Instance().LogLevel(), llWarning);
}

// "ab" 128 means 128 bit/s (bits, not kilobits) and warns.
TEST_F(OptionVocabularyTest, LowBitRateWarning) {
  const char* const kWarning =
      "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s";
  const struct {
    const char* name;
    const char* value;
    AVMediaType kind;
    int64_t rate;
    bool warns;
  } cases[] = {
      {"ab", "128", AVMEDIA_TYPE_AUDIO, 128, true},
      {"ab", "128000", AVMEDIA_TYPE_AUDIO, 128000, false},
      {"vb", "800", AVMEDIA_TYPE_VIDEO, 800, true},
      {"b", "999", AVMEDIA_TYPE_VIDEO, 999, true},
      {"b", "1000", AVMEDIA_TYPE_VIDEO, 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    TFakeOptionTarget target;
    Log.Clear();
    ApplyExtOption(target, c.name, c.value);
    EXPECT_EQ(target.Holders().BitRate(c.kind), c.rate);
    // Rates below 1000 warn: 999 warns and 1000 does not. The rate is kept either way.
    EXPECT_EQ(Log.Has(llWarning, kWarning), c.warns);
  }
  Log.Clear();
  ApplyExtOption(T, "ab", "abc");  // refused by the library: no bit-rate warning
  EXPECT_FALSE(Log.Has(llWarning, kWarning));
}

// An unknown name goes to the library option setter, which does not know it either: nothing
// changes and nothing is raised.
TEST_F(OptionVocabularyTest, UnknownNameChangesNothing) {
  TFakeOptionTarget fresh;
  EXPECT_EQ(ErrorOf("nosuchoption", "1"), "");
  EXPECT_EQ(ErrorOf("Vcodec", "libx264"), "");  // names are compared exactly
  // The unknown name is not recorded in the holders, and no task call is made.
  EXPECT_TRUE(T.Holders().Names().empty());
  EXPECT_TRUE(T.Calls.empty());
  const TTaskSettings& a = T.Settings();
  const TTaskSettings& b = fresh.Settings();
  EXPECT_EQ(a.VideoCodecName, b.VideoCodecName);
  EXPECT_EQ(a.ForcedFormat, b.ForcedFormat);
  EXPECT_EQ(a.RecordingTime, b.RecordingTime);
  EXPECT_EQ(a.AudioSampleRate, b.AudioSampleRate);
  EXPECT_EQ(a.Metadata, b.Metadata);
  EXPECT_EQ(Log.Errors(), std::vector<std::string>{});
}

TEST_F(OptionVocabularyTest, LibraryOptionLines) {
  ApplyExtOption(T, "g", "12");
  ApplyExtOption(T, "me_method", "umh");
  ApplyExtOption(T, "g", "oops");  // refused: logged, not raised
  EXPECT_EQ(T.Holders().Names(), (std::vector<std::string>{"g", "me_method"}));
  EXPECT_TRUE(Log.Has(llError, "Invalid value \"oops\" for option \"g\""));
  // Names records the old name "me_method", while its value is stored under the current name
  // "motion-est".
  EXPECT_EQ(T.Holders().Codec(AVMEDIA_TYPE_VIDEO).Get("g"), "12");
  EXPECT_EQ(T.Holders().Codec(AVMEDIA_TYPE_VIDEO).Get("motion-est"), "umh");
}

TEST_F(OptionVocabularyTest, CodecNames) {
  ApplyExtOption(T, "vcodec", "copy");
  ApplyExtOption(T, "vcodec", "mpeg4");  // a later name ends the stream copy
  EXPECT_EQ(T.Settings().VideoCodecName, "mpeg4");
  EXPECT_FALSE(T.Settings().VideoStreamCopy);
  ApplyExtOption(T, "acodec", "mp2");
  ApplyExtOption(T, "acodec", "copy");
  EXPECT_EQ(T.Settings().AudioCodecName, "");
  EXPECT_TRUE(T.Settings().AudioStreamCopy);
  // An empty name leaves the copy flag set.
  SetCodecName(T.Settings(), AVMEDIA_TYPE_AUDIO, "");
  EXPECT_TRUE(T.Settings().AudioStreamCopy);
}

TEST_F(OptionVocabularyTest, NamedPresets) {
  ApplyExtOption(T, "vpre", "libx264-default");
  // With no codec set, the full preset name finds the built-in preset.
  EXPECT_EQ(T.Holders().Names(), kDefaultNames);

  TFakeOptionTarget byCodec;
  ApplyExtOption(byCodec, "vcodec", "libx264");
  ApplyExtOption(byCodec, "vpre", "DEFAULT");
  // With a video codec set, "DEFAULT" finds the same preset: the name is joined to the codec name,
  // and case is ignored.
  EXPECT_EQ(byCodec.Holders().Names(), kDefaultNames);
  EXPECT_EQ(byCodec.Holders().Codec(AVMEDIA_TYPE_VIDEO).Get("refs"), "3");

  TFakeOptionTarget audio;  // "apre" looks up the audio codec's presets
  ApplyExtOption(audio, "acodec", "libx264");
  ApplyExtOption(audio, "apre", "main");
  // The audio preset gives a single "flags2" line.
  EXPECT_EQ(audio.Holders().Names(), std::vector<std::string>{"flags2"});

  TFakeOptionTarget nothing;
  ApplyPreset(nothing, "vpre", "");
  ApplyPreset(nothing, "", "libx264-default");
  // An empty preset name or option name applies nothing and logs no error.
  EXPECT_TRUE(nothing.Holders().Names().empty());
  EXPECT_EQ(Log.Errors(), std::vector<std::string>{});
}

TEST_F(OptionVocabularyTest, PresetFiles) {
  fixtures::TFixtureDir dir;
  const auto write = [&](const std::string& AName, const std::string& AText) {
    const std::string path = dir.File(AName);
    // Written in binary mode so the line endings reach the file exactly as given.
    std::ofstream(path, std::ios::binary) << AText;
    return path;
  };
  const std::string good =
      write("good.ffpreset", "\r\n  VCodec=libx264\r\ng=12\r\n\r\n  bf = 2 \rqmin=4\n");
  ApplyExtOption(T, "fpre", good);
  EXPECT_EQ(T.Settings().VideoCodecName, "libx264");
  EXPECT_EQ(T.Holders().Names(), (std::vector<std::string>{"g", "bf", "qmin"}));
  EXPECT_EQ(T.Holders().Codec(AVMEDIA_TYPE_VIDEO).Get("bf"), "2");

  // A name that is no built-in preset is a file for "vpre" too.
  TFakeOptionTarget viaVpre;
  ApplyExtOption(viaVpre, "vpre", good);
  EXPECT_EQ(viaVpre.Holders().Names(), (std::vector<std::string>{"g", "bf", "qmin"}));

  // Each file below fails on one line: a value or name left empty, a line with no "=", a name no
  // holder knows, or a refused value.
  const std::string noValue = write("novalue.ffpreset", "g=12\nbf=\nqmin=3\n");
  const std::string noName = write("noname.ffpreset", "=12\n");
  const std::string noEq = write("noeq.ffpreset", "# a comment\n");
  const std::string unknown = write("unknown.ffpreset", "nosuch=1\n");
  const std::string refused = write("refused.ffpreset", "g=abc\n");
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {noValue, noValue + ": Invalid syntax: \"bf=\""},
      {noName, noName + ": Invalid syntax: \"=12\""},
      {noEq, noEq + ": Invalid syntax: \"# a comment\""},
      {unknown,
       unknown + ": Invalid option or argument: \"nosuch=1\", parsed as \"nosuch\" = \"1\""},
      {refused, refused + ": Invalid option or argument: \"g=abc\", parsed as \"g\" = \"abc\""},
      {dir.File("missing.ffpreset"), "Preset \"" + dir.File("missing.ffpreset") + "\" not found"},
      {dir.Path(), "Preset \"" + dir.Path() + "\" not found"},
  };
  // Each file is applied to a fresh target, and the message names the file first. A folder path,
  // like an absent file, is a preset not found.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TFakeOptionTarget target;
    std::string message;
    try {
      ApplyExtOption(target, "fpre", c.file);
    } catch (const FFmpegException& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.message);
  }
  // Lines before the failing one stay applied.
  TFakeOptionTarget partial;
  EXPECT_THROW(ApplyExtOption(partial, "fpre", noValue), FFmpegException);
  // The failing line stops the file, but "g=12" before it stays applied.
  EXPECT_EQ(partial.Holders().Names(), std::vector<std::string>{"g"});
}
