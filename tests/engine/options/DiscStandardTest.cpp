// A record with a VCD, SVCD or DVD target keeps to the standard of its norm: which values are
// replaced, which are kept, and the one warning line per replaced value; and how the norm of
// a record is decided.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "core/FFmpegException.h"
#include "core/FFmpegLoader.h"
#include "engine/options/DiscStandard.h"

namespace {

// SetUp stops each test at once when the engine libraries fail to load, so no case runs against a
// half-loaded library.
struct DiscStandardTest : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(TFFmpegLoader::Instance().Load(kEngineLibraries)); }
};

// Keeps only warning-level messages, in the order they were logged, so the tables compare just
// what the user is warned of and ignore other levels the capture holds.
std::vector<std::string> Warnings(const TLogCapture& ALog) {
  std::vector<std::string> out;
  for (const TLogLine& line : ALog.Lines()) {
    if (line.Level == llWarning)
      out.push_back(line.Msg);
  }
  return out;
}

// The record values the window's choice boxes give, and what the standard makes of them.
struct TValues {
  // In the tables, empty braces give a value-initialised size, and -1, -1000, negative sizes and
  // kUnsetRational stand for values the engine itself refuses or leaves unset.
  TFrameSize FrameSize;
  AVRational FrameRate;
  int32_t SampleRate;
  const char* AudioCodec;
  int32_t AudioBitrate;
  int32_t VideoBitrate;
};

struct TCase {
  const char* Name;
  TOptionTargetType Target;
  TDiscNorm Norm;
  TValues Asked;
  TValues Used;
  // Expected warning lines in order; each reads "<target> <norm>: <what> <asked> asked for, <used>
  // used", for example "DVD PAL: frame rate 29.97 asked for, 25 used".
  std::vector<std::string> Lines;
};

}  // namespace

// In "dvd pal defaults", 704x480 at 2997/100 and 44100 Hz become 704x576, 25 and 48000, with three
// lines; in "dvd ntsc defaults" the rate still becomes 30000/1001, yet the table expects no
// frame-rate line.
TEST_F(DiscStandardTest, ReplacesWhatTheStandardFixesAndSaysSo) {
  const TCase cases[] = {
      // The default choices of the disc formats.
      {"dvd pal defaults",
       ttDVD,
       TDiscNorm::PAL,
       {{704, 480}, {2997, 100}, 44100, "", 128000, 1200000},
       {{704, 576}, {25, 1}, 48000, "", 128000, 1200000},
       {"DVD PAL: frame size 704x480 asked for, 704x576 used",
        "DVD PAL: frame rate 29.97 asked for, 25 used",
        "DVD PAL: sample rate 44100 asked for, 48000 used"}},
      {"dvd ntsc defaults",
       ttDVD,
       TDiscNorm::NTSC,
       {{704, 480}, {2997, 100}, 44100, "", 128000, 1200000},
       {{704, 480}, {30000, 1001}, 48000, "", 128000, 1200000},
       {"DVD NTSC: sample rate 44100 asked for, 48000 used"}},
      {"svcd pal defaults",
       ttSVCD,
       TDiscNorm::PAL,
       {{480, 480}, {25, 1}, 44100, "", 128000, 528000},
       {{480, 576}, {25, 1}, 44100, "", 128000, 528000},
       {"SVCD PAL: frame size 480x480 asked for, 480x576 used"}},
      {"svcd ntsc defaults",
       ttSVCD,
       TDiscNorm::NTSC,
       {{480, 480}, {25, 1}, 44100, "", 128000, 528000},
       {{480, 480}, {30000, 1001}, 44100, "", 128000, 528000},
       {"SVCD NTSC: frame rate 25 asked for, 29.97 used"}},
      {"vcd pal defaults",
       ttVCD,
       TDiscNorm::PAL,
       {{320, 240}, {25, 1}, 44100, "", 128000, 528000},
       {{352, 288}, {25, 1}, 44100, "", 224000, 1150000},
       {"VCD PAL: frame size 320x240 asked for, 352x288 used",
        "VCD PAL: audio bit rate 128000 asked for, 224000 used",
        "VCD PAL: video bit rate 528000 asked for, 1150000 used"}},
      {"vcd ntsc defaults",
       ttVCD,
       TDiscNorm::NTSC,
       {{320, 240}, {25, 1}, 44100, "", 128000, 528000},
       {{352, 240}, {30000, 1001}, 44100, "", 224000, 1150000},
       {"VCD NTSC: frame size 320x240 asked for, 352x240 used",
        "VCD NTSC: frame rate 25 asked for, 29.97 used",
        "VCD NTSC: audio bit rate 128000 asked for, 224000 used",
        "VCD NTSC: video bit rate 528000 asked for, 1150000 used"}},
      // Sizes: an allowed one stays, any other becomes the full-height size nearest in width.
      {"dvd ntsc half size stays",
       ttDVD,
       TDiscNorm::NTSC,
       {{352, 240}, {2997, 100}, 48000, "ac3", 192000, 2000000},
       {{352, 240}, {30000, 1001}, 48000, "ac3", 192000, 2000000},
       {}},
      {"dvd ntsc wide picture",
       ttDVD,
       TDiscNorm::NTSC,
       {{1280, 720}, kUnsetRational, -1, "", -1, -1000},
       {{720, 480}, kUnsetRational, -1, "", -1, -1000},
       {"DVD NTSC: frame size 1280x720 asked for, 720x480 used"}},
      {"dvd pal small picture",
       ttDVD,
       TDiscNorm::PAL,
       {{320, 240}, kUnsetRational, -1, "", -1, -1000},
       {{352, 576}, kUnsetRational, -1, "", -1, -1000},
       {"DVD PAL: frame size 320x240 asked for, 352x576 used"}},
      // Audio codecs and their bit-rate tables.
      {"dvd takes mp2 at a layer II rate",
       ttDVD,
       TDiscNorm::PAL,
       {{}, kUnsetRational, 48000, "mp2", 144000, -1},
       {{}, kUnsetRational, 48000, "mp2", 128000, -1},
       {"DVD PAL: audio bit rate 144000 asked for, 128000 used"}},
      {"dvd ac3 rate at the disc's limit",
       ttDVD,
       TDiscNorm::PAL,
       {{}, kUnsetRational, -1, "ac3", 640000, -1},
       {{}, kUnsetRational, -1, "ac3", 448000, -1},
       {"DVD PAL: audio bit rate 640000 asked for, 448000 used"}},
      {"dvd refuses mp3",
       ttDVD,
       TDiscNorm::NTSC,
       {{}, kUnsetRational, -1, "libmp3lame", 40000, -1},
       {{}, kUnsetRational, -1, "ac3", 40000, -1},
       {"DVD NTSC: audio codec libmp3lame asked for, ac3 used"}},
      {"svcd refuses ac3 and low rates",
       ttSVCD,
       TDiscNorm::PAL,
       {{}, kUnsetRational, 48000, "ac3", 16000, 4500000},
       {{}, kUnsetRational, 44100, "mp2", 32000, 2516000},
       {"SVCD PAL: sample rate 48000 asked for, 44100 used",
        "SVCD PAL: audio codec ac3 asked for, mp2 used",
        "SVCD PAL: audio bit rate 16000 asked for, 32000 used",
        "SVCD PAL: video bit rate 4500000 asked for, 2516000 used"}},
      // What the engine judges itself: stream copy and unknown names, sizes and rates it refuses.
      {"copy, unknown names and refused values are left",
       ttVCD,
       TDiscNorm::PAL,
       {{-320, 240}, {-25, 1}, -1, "copy", -1, -1},
       {{-320, 240}, {-25, 1}, -1, "copy", -1, -1},
       {}},
      {"unknown encoder is left",
       ttDVD,
       TDiscNorm::PAL,
       {{}, kUnsetRational, -1, "no-such-encoder", -1, -1},
       {{}, kUnsetRational, -1, "no-such-encoder", -1, -1},
       {}},
  };
  // Each case starts from a fresh record, so one case's replacements cannot leak into the next.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOutputOptions asked;
    asked.TargetType = c.Target;
    asked.FrameSize = c.Asked.FrameSize;
    asked.FrameRate = c.Asked.FrameRate;
    asked.AudioSampleRate = c.Asked.SampleRate;
    asked.AudioCodec = c.Asked.AudioCodec;
    asked.AudioBitrate = c.Asked.AudioBitrate;
    asked.VideoBitrate = c.Asked.VideoBitrate;
    // An aspect ratio and channel count that match no disc table, so a field wrongly reset to a
    // preset value would show.
    asked.FrameAspectRatio = {37, 20};
    asked.AudioChannels = 1;
    // Only the address of sender matters: it is passed in and must come back on every captured
    // line as the line's sender.
    int sender = 0;
    TLogCapture log;
    // The capture is made before the call, so it holds every line the call logs.
    const TOutputOptions used = KeepToDiscStandard(asked, c.Norm, &sender);
    EXPECT_EQ(used.FrameSize, c.Used.FrameSize);
    EXPECT_EQ(used.FrameRate, c.Used.FrameRate);
    EXPECT_EQ(used.AudioSampleRate, c.Used.SampleRate);
    EXPECT_EQ(used.AudioCodec, c.Used.AudioCodec);
    EXPECT_EQ(used.AudioBitrate, c.Used.AudioBitrate);
    EXPECT_EQ(used.VideoBitrate, c.Used.VideoBitrate);
    // The result records the norm it was kept to; the input record's NormType is never set here.
    EXPECT_EQ(used.NormType, c.Norm == TDiscNorm::PAL ? ntPAL : ntNTSC);
    // What the standard leaves free stays the record's.
    EXPECT_EQ(used.FrameAspectRatio, (AVRational{37, 20}));
    EXPECT_EQ(used.AudioChannels, 1);
    EXPECT_EQ(Warnings(log), c.Lines);
    for (const TLogLine& line : log.Lines())
      EXPECT_EQ(line.Sender, &sender) << line.Msg;
  }
}

// Unset rates (-1) stay unset, except the SVCD mux rate; with VCD max and min are forced to the
// bit rate, buffer to 327680 and mux rate to 1411200.
TEST_F(DiscStandardTest, RateControlAndMuxRateKeepToTheDiscsLimits) {
  struct TRates {
    int32_t Bitrate, MaxRate, MinRate, BufSize, MuxRate;
  };
  struct TRateCase {
    const char* Name;
    TOptionTargetType Target;
    TRates Asked;
    TRates Used;
    size_t Lines;
  };
  // In "dvd limits", 9500000 and 9800000 drop to 9000000, the buffer 4000000 to 1835008 and the
  // mux rate to 12000000 → 10080000, giving four lines; the unset min rate stays -1 and adds none.
  const TRateCase cases[] = {
      {"vcd is fixed",
       ttVCD,
       {1150000, 2000000, 500000, 1000000, 2000000},
       {1150000, 1150000, 1150000, 327680, 1411200},
       4},
      {"vcd unset stays unset", ttVCD, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, 0},
      {"svcd limits",
       ttSVCD,
       {2600000, 3000000, 100000, 2000000, 3000000},
       {2516000, 2516000, 100000, 1835008, 2788800},
       4},
      // The SVCD preset names no mux rate: the disc's own is taken, without a warning.
      {"svcd gets its mux rate", ttSVCD, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, 2788800}, 0},
      {"dvd within limits",
       ttDVD,
       {4500000, 8000000, 100000, 1835008, 10080000},
       {4500000, 8000000, 100000, 1835008, 10080000},
       0},
      {"dvd limits",
       ttDVD,
       {9500000, 9800000, -1, 4000000, 12000000},
       {9000000, 9000000, -1, 1835008, 10080000},
       4},
  };
  // Only the number of warning lines is compared here; their wording is checked by the test above.
  for (const TRateCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOutputOptions asked;
    asked.TargetType = c.Target;
    asked.VideoBitrate = c.Asked.Bitrate;
    asked.VideoMaxRate = c.Asked.MaxRate;
    asked.VideoMinRate = c.Asked.MinRate;
    asked.VideoBufSize = c.Asked.BufSize;
    asked.MuxRate = c.Asked.MuxRate;
    TLogCapture log;
    // Called without a sender, and always with the PAL norm, since these limits are the same in
    // the cases listed.
    const TOutputOptions used = KeepToDiscStandard(asked, TDiscNorm::PAL);
    EXPECT_EQ(used.VideoBitrate, c.Used.Bitrate);
    EXPECT_EQ(used.VideoMaxRate, c.Used.MaxRate);
    EXPECT_EQ(used.VideoMinRate, c.Used.MinRate);
    EXPECT_EQ(used.VideoBufSize, c.Used.BufSize);
    EXPECT_EQ(used.MuxRate, c.Used.MuxRate);
    EXPECT_EQ(Warnings(log).size(), c.Lines);
  }
}

// A record whose target type is left at its default gets no disc values and no warnings.
TEST_F(DiscStandardTest, RecordWithoutTargetIsLeftAlone) {
  TOutputOptions asked;
  asked.FrameSize = {320, 240};
  asked.AudioSampleRate = 22050;
  asked.VideoBitrate = 128000;
  TLogCapture log;
  const TOutputOptions used = KeepToDiscStandard(asked, TDiscNorm::PAL);
  EXPECT_EQ(used.FrameSize, (TFrameSize{320, 240}));
  EXPECT_EQ(used.AudioSampleRate, 22050);
  EXPECT_EQ(used.VideoBitrate, 128000);
  // The norm field stays ntAuto, unlike the disc cases where it is set to the norm used.
  EXPECT_EQ(used.NormType, ntAuto);
  EXPECT_TRUE(Warnings(log).empty());
}

// A named norm wins over any rate; with ntAuto, 25 gives PAL and 30000/1001 or 24000/1001 give
// NTSC; when the task rate is neither, the input video rates decide, and when none of them decides
// the record's default is taken.
TEST_F(DiscStandardTest, NormOfRecordIsNamedOrDetected) {
  struct TNormCase {
    const char* Name;
    TOptionNormType Norm;
    TOptionNormDefault Default;
    AVRational Rate;
    std::vector<AVRational> InputRates;
    TDiscNorm Expected;
  };
  // In "an input stream decides", 15/1 and 12/1 fit no norm, so the input's 30000/1001 gives NTSC
  // even though the default is PAL.
  const TNormCase cases[] = {
      {"named pal over an ntsc rate", ntPAL, ntNTSC, {30000, 1001}, {}, TDiscNorm::PAL},
      {"named ntsc over a pal rate", ntNTSC, ntPAL, {25, 1}, {}, TDiscNorm::NTSC},
      {"pal rate", ntAuto, ntNTSC, {25, 1}, {}, TDiscNorm::PAL},
      {"ntsc rate", ntAuto, ntPAL, {30000, 1001}, {}, TDiscNorm::NTSC},
      {"film rate", ntAuto, ntPAL, {24000, 1001}, {}, TDiscNorm::NTSC},
      {"an input stream decides",
       ntAuto,
       ntPAL,
       {15, 1},
       {{12, 1}, {30000, 1001}},
       TDiscNorm::NTSC},
      {"default ntsc", ntAuto, ntNTSC, {15, 1}, {{15, 1}}, TDiscNorm::NTSC},
      {"default pal", ntAuto, ntPAL, {15, 1}, {}, TDiscNorm::PAL},
  };
  // Each case sets only the norm fields and the task's rates; the target is DVD throughout.
  for (const TNormCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TOutputOptions record;
    record.TargetType = ttDVD;
    record.NormType = c.Norm;
    record.NormDefault = c.Default;
    TTaskSettings S;
    S.FrameRate = c.Rate;
    S.InputVideoFrameRates = c.InputRates;
    EXPECT_EQ(DiscNormOfRecord(record, S), c.Expected);
  }
}

// With ntAuto and no task frame rate, detection has nothing to go on and throws instead of falling
// back to the record's default.
TEST_F(DiscStandardTest, AutomaticNormNeedsAFrameRate) {
  TOutputOptions record;
  record.TargetType = ttVCD;
  TTaskSettings S;
  try {
    DiscNormOfRecord(record, S);
    FAIL() << "no error without a frame rate";
  } catch (const FFmpegException& e) {
    EXPECT_STREQ(e.what(), "frame_rate is invalid.");
  }
}
