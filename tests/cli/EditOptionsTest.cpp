// velnor-convert's edits: times as seconds or clock times, the checks of a cut, the turn, and
// the record the edits make.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ConvertOptions.h"
#include "cli/EditOptions.h"

namespace {

// The record the edit switches in AArgs make, given as velnor-convert takes them before its
// output extension and input.
void ParseEdits(std::vector<std::string> AArgs, TOutputOptions& ARecord) {
  // The edits come first and the extension and input are appended after them. The ASSERT only
  // leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test.
  AArgs.insert(AArgs.end(), {"--ext", "avi", "in.mp4"});
  TConvertArgs args;
  std::string error;
  ASSERT_TRUE(ParseConvertArgs(AArgs, args, error)) << error;
  ApplyEdits(args.Edits, ARecord);
}

// Results are in microseconds. "1:02:03.250" is 3600 + 120 + 3.25 = 3723.25 s, and "01:30" is read
// as MM:SS, giving 90 s. Fields of 60 or more, a fourth field, a dot with no digits, seven
// decimals and negative values are all refused.
TEST(EditOptions, TimesAsSecondsOrClockTimes) {
  const struct {
    const char* Text;
    bool Valid;
    int64_t Micros;
  } kCases[] = {
      {"90", true, 90000000},
      {"12.5", true, 12500000},
      {"0.04", true, 40000},
      {"01:30", true, 90000000},
      {"1:02:03.250", true, 3723250000},
      {"10:00:00", true, 36000000000},
      {"00:09:00.5", true, 540500000},
      {"", false, 0},
      {"-5", false, 0},
      {"1:60", false, 0},
      {"1:60:00", false, 0},
      {"1:2:3:4", false, 0},
      {"12.", false, 0},
      {"1.2345678", false, 0},
      {"abc", false, 0},
      {"1:xx", false, 0},
  };
  for (const auto& c : kCases) {
    // The value starts at -1 so that a parse which succeeds without writing it fails the
    // comparison.
    int64_t micros = -1;
    EXPECT_EQ(ParseTimeArg(c.Text, micros), c.Valid) << c.Text;
    if (c.Valid) {
      EXPECT_EQ(micros, c.Micros) << c.Text;
    }
  }
}

// --end with --start gives a length of end minus start: 4 - 2.5 = 1.5 s. --end alone leaves the
// start unset and gives a length of 3 s.
TEST(EditOptions, CutOptionsMakeTheRecordsTimes) {
  const struct {
    std::vector<std::string> Args;
    int64_t TimeStart;
    int64_t TimeLength;
  } kCases[] = {
      {{"--start", "9:00", "--duration", "10"}, 540000000, 10000000},
      {{"--start=2.5", "--end=00:00:04"}, 2500000, 1500000},
      {{"--end", "3"}, AV_UNSET_TIME, 3000000},
      {{"--start", "1"}, 1000000, AV_UNSET_TIME},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Args.empty() ? std::string() : c.Args[0]);
    TOutputOptions record;
    ASSERT_NO_FATAL_FAILURE(ParseEdits(c.Args, record));
    EXPECT_EQ(record.TimeStart, c.TimeStart);
    EXPECT_EQ(record.TimeLength, c.TimeLength);
  }
}

TEST(EditOptions, BadCutsAreUsageErrorsNamingTheValue) {
  const struct {
    std::vector<std::string> Args;
    const char* Error;
  } kCases[] = {
      {{"--start", "10", "--end", "5"}, "--end 00:00:05.000 is not after the start 00:00:10.000"},
      {{"--start", "10", "--end", "10"}, "--end 00:00:10.000 is not after the start 00:00:10.000"},
      {{"--end", "1", "--duration", "1"}, "--end and --duration exclude each other"},
      {{"--duration", "0"}, "--duration must be longer than 0"},
      {{"--start", "1:75"},
       "--start needs a time as seconds (90, 12.5) or [HH:]MM:SS[.mmm], not '1:75'"},
      {{"--duration"}, "option --duration needs a value"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> argv = {"--ext", "avi", "in.mp4"};
    argv.insert(argv.begin(), c.Args.begin(), c.Args.end());
    // A lone option is put after the input, so nothing follows it and the parser must report the
    // missing value.
    if (c.Args.size() == 1)
      argv = {"--ext", "avi", "in.mp4", c.Args[0]};
    TConvertArgs args;
    std::string error;
    EXPECT_FALSE(ParseConvertArgs(argv, args, error));
    // Times in these messages are shown as HH:MM:SS.mmm, and a bad text is quoted back as given.
    EXPECT_EQ(error, c.Error);
  }
}

// 90, 180 and 270 map to Quarter, Half and ThreeQuarters. The two mirrors are set independently of
// the turn and of each other.
TEST(EditOptions, TurnOptionsMakeTheRecordsTurn) {
  const struct {
    std::vector<std::string> Args;
    TPictureTurn Turn;
    bool MirrorHorizontal;
    bool MirrorVertical;
  } kCases[] = {
      {{}, TPictureTurn::None, false, false},
      {{"--rotate", "90"}, TPictureTurn::Quarter, false, false},
      {{"--rotate=180", "--hflip"}, TPictureTurn::Half, true, false},
      {{"--rotate", "270", "--vflip"}, TPictureTurn::ThreeQuarters, false, true},
      {{"--hflip", "--vflip"}, TPictureTurn::None, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Args.empty() ? std::string() : c.Args[0]);
    TOutputOptions record;
    ASSERT_NO_FATAL_FAILURE(ParseEdits(c.Args, record));
    EXPECT_EQ(record.Turn, c.Turn);
    EXPECT_EQ(record.MirrorHorizontal, c.MirrorHorizontal);
    EXPECT_EQ(record.MirrorVertical, c.MirrorVertical);
  }
  for (const char* bad : {"45", "-90", "360", ""}) {
    TConvertArgs args;
    std::string error;
    EXPECT_FALSE(ParseConvertArgs({"--rotate", bad, "--ext", "avi", "in.mp4"}, args, error));
    // Each refused value, the empty one included, is quoted back in the message.
    EXPECT_EQ(error, std::string("--rotate must be 90, 180 or 270 (degrees clockwise), not '") +
                         bad + "'");
  }
}

TEST(EditOptions, StartPastTheInputsEndIsRefused) {
  TEditArgs edits;
  edits.Start = 12000000;
  std::string error;
  // A start of 12 s is past an input that is 10 s long.
  EXPECT_FALSE(CheckEditsForInput(edits, "clip.mp4", 10000000, error));
  EXPECT_EQ(error, "--start 00:00:12.000 is past the end of clip.mp4 (00:00:10.000)");
  // The error is cleared so a stale message cannot pass for the result of the next calls. A length
  // of -1 means unknown and is not checked.
  error.clear();
  EXPECT_TRUE(CheckEditsForInput(edits, "clip.mp4", 13000000, error)) << error;
  EXPECT_TRUE(CheckEditsForInput(edits, "clip.mp4", -1, error)) << "unknown length";
}

}  // namespace
