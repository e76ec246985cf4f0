// Option records: unset state and the ExtOptions text forms.
#include <gtest/gtest.h>

#include "engine/options/OptionRecords.h"

TEST(OptionRecords, ResetGivesUnsetValues) {
  TOutputOptions o;
  o.FileName = "x";
  o.AudioVolume = 0;
  o.Info.Title = "t";
  o.VideoSyncMethod = 1;
  o.NormDefault = ntNTSC;
  ResetOutputOptions(o);
  EXPECT_TRUE(o.FileName.empty());
  EXPECT_EQ(o.AudioVolume, -1);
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
  const TOutputOptions o =
      OutputOptionsFromText("TIMESTART=1500000\ntimelength=abc\nHook\nJoin=0\nvb=800000");
  EXPECT_EQ(o.TimeStart, 1500000);
  EXPECT_EQ(o.TimeLength, AV_UNSET_TIME);  // not an integer
  EXPECT_TRUE(o.CustomHook);
  EXPECT_TRUE(o.Join);  // whatever the value
  EXPECT_EQ(o.ExtOptions, "vb=800000\n");

  const TOutputOptions c = OutputOptionsFromText("CustomHook=no<CRLF>ab=64000<CRLF>x");
  EXPECT_TRUE(c.CustomHook);
  EXPECT_EQ(c.ExtOptions, "ab=64000\nx\n");
}

TEST(OptionRecords, InputTextFormTakesOnlyTimeStart) {
  const TInputOptions i = InputOptionsFromText("timestart=-20\nTimeLength=5\nf=mpeg");
  EXPECT_EQ(i.TimeStart, -20);
  EXPECT_EQ(i.ExtOptions, "TimeLength=5\nf=mpeg\n");
}
