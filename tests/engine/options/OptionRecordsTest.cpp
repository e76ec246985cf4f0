// Option records: unset state and the ExtOptions text forms.
#include <gtest/gtest.h>

#include "engine/options/OptionRecords.h"

// Tests the plain option records. The reset functions put each field back to its unset marker, and
// ParseExtOptions splits option text into name and value lines. The from-text functions take the
// keys they know and pass every other line on in ExtOptions. The picture helpers read and write
// frame sizes, rates and aspect ratios.
TEST(OptionRecords, ResetGivesUnsetValues) {
  TOutputOptions o;
  o.FileName = "x";
  // AudioVolume 0 and VideoSyncMethod 1 differ from the unset -1, so the reset is seen to act.
  o.AudioVolume = 0;
  o.Info.Title = "t";
  o.VideoSyncMethod = 1;
  o.NormDefault = ntNTSC;
  ResetOutputOptions(o);
  EXPECT_TRUE(o.FileName.empty());
  EXPECT_EQ(o.AudioVolume, -1);
  // Audio sync resets to 0, while video sync resets to -1.
  EXPECT_EQ(o.AudioSyncMethod, 0);
  EXPECT_EQ(o.VideoSyncMethod, -1);
  EXPECT_EQ(o.NormDefault, ntPAL);
  EXPECT_EQ(o.TimeStart, AV_UNSET_TIME);
  EXPECT_EQ(o.TimeLength, AV_UNSET_TIME);
  EXPECT_DOUBLE_EQ(o.Info.TimeStamp, -1.0);
  EXPECT_TRUE(o.Info.Title.empty());
  EXPECT_EQ(o.Info.Year, -1);

  TInputOptions i;
  i.ProgramID = 3;
  i.TimeStart = 5;
  i.Tag = 9;
  ResetInputOptions(i);
  EXPECT_EQ(i.ProgramID, -1);
  EXPECT_EQ(i.TimeStart, AV_UNSET_TIME);
  EXPECT_EQ(i.Tag, 0);
  EXPECT_EQ(i.Data, nullptr);
}

TEST(OptionRecords, ParseExtOptionsNormalisesLinesAndKeepsBlanks) {
  // CRLF, a lone CR, the literal text "<CRLF>" and LF all end a line. Blanks at the start of a
  // line are dropped but blanks round "=" are not, and the empty last lines produce nothing.
  const auto opts = ParseExtOptions("  \t vb = 800000\r\nab=128000\rflag<CRLF>g=a=b\n\n");
  ASSERT_EQ(opts.size(), 4u);
  EXPECT_EQ(opts[0].Name, "vb ");  // blanks round "=" belong to name and value
  EXPECT_EQ(opts[0].Value, " 800000");
  EXPECT_EQ(opts[1].Name, "ab");
  EXPECT_EQ(opts[1].Value, "128000");
  EXPECT_EQ(opts[2].Name, "flag");
  EXPECT_EQ(opts[2].Value, "");
  EXPECT_EQ(opts[3].Name, "g");
  EXPECT_EQ(opts[3].Value, "a=b");  // split at the first "=" only
  EXPECT_TRUE(ParseExtOptions(" \r\n ").empty());
}

TEST(OptionRecords, OutputTextFormTakesTimesHookAndJoin) {
  // Keys are matched without regard to case. A time that is not an integer stays unset, and the
  // remaining lines come back each followed by "\n".
  const TOutputOptions o =
      OutputOptionsFromText("TIMESTART=1500000\ntimelength=abc\nHook\nJoin=0\nvb=800000");
  EXPECT_EQ(o.TimeStart, 1500000);
  EXPECT_EQ(o.TimeLength, AV_UNSET_TIME);  // not an integer
  EXPECT_TRUE(o.CustomHook);
  EXPECT_TRUE(o.Join);  // whatever the value
  EXPECT_EQ(o.ExtOptions, "vb=800000\n");

  // "CustomHook=no" still sets the flag, because the key's presence is what counts.
  const TOutputOptions c = OutputOptionsFromText("CustomHook=no<CRLF>ab=64000<CRLF>x");
  EXPECT_TRUE(c.CustomHook);
  EXPECT_EQ(c.ExtOptions, "ab=64000\nx\n");
}

TEST(OptionRecords, InputTextFormTakesOnlyTimeStart) {
  // Only timestart is read from input text, and it may be negative; TimeLength is passed on
  // unchanged in ExtOptions.
  const TInputOptions i = InputOptionsFromText("timestart=-20\nTimeLength=5\nf=mpeg");
  EXPECT_EQ(i.TimeStart, -20);
  EXPECT_EQ(i.ExtOptions, "TimeLength=5\nf=mpeg\n");
}

TEST(OptionRecords, PictureFieldsStartUnset) {
  TOutputOptions o;
  o.FrameSize = {640, 480};
  o.FrameRate = {25, 1};
  o.FrameAspectRatio = {16, 9};
  ResetOutputOptions(o);
  EXPECT_FALSE(o.FrameSize.IsSet());
  EXPECT_FALSE(IsSetRational(o.FrameRate));
  EXPECT_FALSE(IsSetRational(o.FrameAspectRatio));
  // A refused value is still a set one: the engine names it rather than ignoring it.
  EXPECT_TRUE((TFrameSize{0, 240}).IsSet());
  EXPECT_TRUE(IsSetRational({16, 0}));
}

// The texts of the profiles and the option vocabulary read into the record's values.
TEST(OptionRecords, PictureTextsReadIntoValues) {
  struct TSizeCase {
    const char* Text;
    std::optional<TFrameSize> Size;
  };
  // Width and height may be separated by "*" or "x", a name like "vga" gives its size, and a zero
  // width is refused.
  const TSizeCase sizes[] = {{"1280*720", TFrameSize{1280, 720}},
                             {"640x480", TFrameSize{640, 480}},
                             {"vga", TFrameSize{640, 480}},
                             {"big", std::nullopt},
                             {"0x240", std::nullopt},
                             {"", std::nullopt}};
  for (const TSizeCase& c : sizes) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseFrameSize(c.Text), c.Size);
  }
  struct TRationalCase {
    const char* Text;
    std::optional<AVRational> Value;
  };
  // A decimal rate is kept exactly as written, so "29.97" gives 2997/100 rather than 30000/1001,
  // and "25.00" reduces to 25/1.
  const TRationalCase rates[] = {{"25", AVRational{25, 1}},
                                 {"25.00", AVRational{25, 1}},
                                 {"29.97", AVRational{2997, 100}},
                                 {"30000/1001", AVRational{30000, 1001}},
                                 {"ntsc", AVRational{30000, 1001}},
                                 {"fast", std::nullopt},
                                 {"", std::nullopt}};
  for (const TRationalCase& c : rates) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseFrameRate(c.Text), c.Value);
  }
  // Text after a ratio is ignored ("4:3x" gives 4/3), and "1.5" becomes 3/2. A zero on either
  // side, or a non-finite value, is refused.
  const TRationalCase aspects[] = {
      {"16:9", AVRational{16, 9}}, {"37:20", AVRational{37, 20}}, {"4:3x", AVRational{4, 3}},
      {"1.5", AVRational{3, 2}},   {"16:0", std::nullopt},        {"0:9", std::nullopt},
      {"wide", std::nullopt},      {"inf", std::nullopt},         {"", std::nullopt}};
  for (const TRationalCase& c : aspects) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ParseAspectRatio(c.Text), c.Value);
  }
}

TEST(OptionRecords, PictureValuesAsTexts) {
  EXPECT_EQ(FrameSizeText({704, 576}), "704x576");
  // Whole rates print without decimals. 30000/1001, about 29.97003, prints as "29.97", the same
  // text as 2997/100.
  const std::pair<AVRational, const char*> rates[] = {{{25, 1}, "25"},
                                                      {{30000, 1001}, "29.97"},
                                                      {{24000, 1001}, "23.976"},
                                                      {{2997, 100}, "29.97"},
                                                      {{25, 2}, "12.5"}};
  for (const auto& [rate, text] : rates)
    EXPECT_EQ(FrameRateText(rate), text);
}
