// velnor-convert's command line: parsing, usage errors, output naming and progress figures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "cli/ConvertOptions.h"

namespace fs = std::filesystem;

namespace {

TEST(ConvertOptions, ParsesEveryOption) {
  TConvertArgs args;
  std::string error;
  // Repeated -x values are kept in the order given, and a bare "avi" comes back as ".avi". The
  // "--" ends option parsing, so "-b.mp4" is stored as an input name and not read as an option.
  ASSERT_TRUE(ParseConvertArgs(
      {"-j", "3", "--priority", "idle", "-d", "out", "--ext", "avi", "--overwrite", "-x",
       "vcodec=mpeg4", "-x", "b=816000", "-i", "TimeStart=0", "a.mp4", "--", "-b.mp4"},
      args, error))
      << error;
  EXPECT_EQ(args.Jobs, 3);
  EXPECT_EQ(args.Priority, tpIdle);
  EXPECT_EQ(args.OutDir, "out");
  EXPECT_EQ(args.Ext, ".avi");
  EXPECT_TRUE(args.Overwrite);
  EXPECT_EQ(args.OutputOptions, (std::vector<std::string>{"vcodec=mpeg4", "b=816000"}));
  EXPECT_EQ(args.InputOptions, (std::vector<std::string>{"TimeStart=0"}));
  EXPECT_EQ(args.Inputs, (std::vector<std::string>{"a.mp4", "-b.mp4"}));
  // Every option line ends with a newline, the last one included, so two options join to
  // "vcodec=mpeg4\nb=816000\n".
  EXPECT_EQ(JoinOptionLines(args.OutputOptions), "vcodec=mpeg4\nb=816000\n");
}

TEST(ConvertOptions, DefaultsAndLongForms) {
  TConvertArgs args;
  std::string error;
  // The long forms take their value after "=" in the same argument.
  ASSERT_TRUE(ParseConvertArgs({"--jobs=2", "--output=x.mp3", "in.wav"}, args, error)) << error;
  EXPECT_EQ(args.Jobs, 2);
  EXPECT_EQ(args.Priority, tpNormal);
  EXPECT_FALSE(args.Overwrite);
  EXPECT_EQ(args.OutFile, "x.mp3");

  // The same args object is parsed again. Jobs falls back to 1 and OutDir is empty, so a parse
  // does not keep values from an earlier one.
  ASSERT_TRUE(ParseConvertArgs({"--ext", ".mp4", "a"}, args, error)) << error;
  EXPECT_EQ(args.Jobs, 1);
  EXPECT_TRUE(args.OutDir.empty());

  // Order matters here. An unknown option before --help fails the parse, but after --help it is
  // not rejected and Help is set.
  ASSERT_TRUE(ParseConvertArgs({"--bogus", "--help"}, args, error) == false);
  ASSERT_TRUE(ParseConvertArgs({"--help", "--bogus"}, args, error));
  EXPECT_TRUE(args.Help);
  EXPECT_NE(ConvertUsage().find("--overwrite"), std::string::npos);
}

TEST(ConvertOptions, UsageErrors) {
  // Each reason only has to appear somewhere in the error text, not match it whole. The -j cases
  // show 0, 65 and a value with trailing letters all refused.
  const struct {
    std::vector<std::string> argv;
    const char* reason;  // part of the message
  } cases[] = {
      {{}, "no input"},
      {{"--ext", ".avi"}, "no input"},
      {{"a.mp4"}, "either --ext or -o"},
      {{"--ext", ".avi", "-o", "x.avi", "a.mp4"}, "either --ext or -o"},
      {{"-o", "x.avi", "a.mp4", "b.mp4"}, "exactly one input"},
      {{"-o", "x.avi", "-d", "out", "a.mp4"}, "exclude"},
      {{"--ext", ".avi", "--rename", "--overwrite", "a.mp4"}, "exclude"},
      {{"--ext", ".avi", "-j", "0", "a.mp4"}, "-j"},
      {{"--ext", ".avi", "-j", "65", "a.mp4"}, "-j"},
      {{"--ext", ".avi", "-j", "2x", "a.mp4"}, "-j"},
      {{"--ext", ".avi", "-j"}, "needs a value"},
      {{"--ext", ".avi", "--priority", "higher", "a.mp4"}, "--priority"},
      {{"--ext", ".", "a.mp4"}, "--ext"},
      {{"--ext", ".a/b", "a.mp4"}, "--ext"},
      {{"--ext", ".avi", "-x", "=5", "a.mp4"}, "-x"},
      {{"--ext", ".avi", "-x", "vb=1\nab=2", "a.mp4"}, "-x"},
      {{"--ext", ".avi", "-i", "", "a.mp4"}, "-i"},
      {{"--ext", ".avi", "--frobnicate", "a.mp4"}, "unknown option"},
  };
  for (const auto& c : cases) {
    TConvertArgs args;
    std::string error;
    // The reason is streamed as the failure message, so a case that is wrongly accepted still
    // names itself.
    EXPECT_FALSE(ParseConvertArgs(c.argv, args, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Each test gets a fresh folder, so files touched by one test are never seen by the planner in
// another.
class PlanOutputsTest : public ::testing::Test {
 protected:
  std::string Touch(const std::string& AName) {
    const std::string path = FDir.File(AName);
    // The temporary stream writes one byte and closes at the end of the statement, so the file
    // exists before PlanOutputs looks for it.
    std::ofstream(path) << "x";
    return path;
  }

  // No OutDir or OutFile is set, so every planned output lands beside its input with the ".avi"
  // extension.
  TConvertArgs Args(std::vector<std::string> AInputs, bool AOverwrite) {
    TConvertArgs args;
    args.Ext = ".avi";
    args.Overwrite = AOverwrite;
    args.Inputs = std::move(AInputs);
    return args;
  }

  fixtures::TFixtureDir FDir;
};

// Both inputs want clip.avi. It exists and clip_1.avi exists too, so the first task takes
// clip_2.avi. The second task also skips clip_2.avi, which the first task has already claimed, and
// gets clip_3.avi.
TEST_F(PlanOutputsTest, RenameSkipsExistingFilesAndEarlierTasks) {
  const std::string a = Touch("clip.mp4");
  const std::string b = Touch("clip.mkv");  // same base name: same wanted output
  Touch("clip.avi");
  Touch("clip_1.avi");
  const auto plan = PlanOutputs(Args({a, b}, false));
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].Path, FDir.File("clip_2.avi"));
  EXPECT_EQ(plan[1].Path, FDir.File("clip_3.avi"));
  EXPECT_TRUE(plan[0].Error.empty());
  EXPECT_TRUE(plan[1].Error.empty());
}

// With overwriting, the existing clip.avi is reused by the first task. The second task, which
// wants the same name, gets no path and an error instead of a numbered name.
TEST_F(PlanOutputsTest, OverwriteKeepsExistingFilesButNeverSharesAnOutput) {
  const std::string a = Touch("clip.mp4");
  const std::string b = Touch("clip.mkv");
  Touch("clip.avi");
  const auto plan = PlanOutputs(Args({a, b}, true));
  EXPECT_EQ(plan[0].Path, FDir.File("clip.avi"));
  EXPECT_TRUE(plan[0].Error.empty());
  EXPECT_TRUE(plan[1].Path.empty());
  EXPECT_NE(plan[1].Error.find("already written by another task"), std::string::npos);
}

TEST_F(PlanOutputsTest, OutputOnAnInputIsAlwaysRefused) {
  const std::string avi = Touch("movie.avi");
  fs::create_directory(FDir.File("sub"));
  const std::string other = Touch("sub/other.mp4");
  for (bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite);
    // The derived name, the same path spelt differently, and a hard link all count.
    TConvertArgs derived = Args({avi}, overwrite);
    // movie.avi with extension ".avi" derives an output name equal to the input itself.
    EXPECT_NE(PlanOutputs(derived)[0].Error.find("same file as an input"), std::string::npos);

    TConvertArgs spelt = Args({other}, overwrite);
    // Ext is cleared so that OutFile alone names the output, as with -o.
    spelt.Ext.clear();
    spelt.OutFile = FDir.File("sub/../sub/./other.mp4");
    EXPECT_NE(PlanOutputs(spelt)[0].Error.find("same file as an input"), std::string::npos);

    // The link name differs per pass because std::filesystem::create_hard_link throws when the new
    // name already exists.
    const std::string link = FDir.File(overwrite ? "link1.mp4" : "link0.mp4");
    fs::create_hard_link(other, link);
    TConvertArgs linked = Args({other}, overwrite);
    linked.Ext.clear();
    linked.OutFile = link;
    EXPECT_NE(PlanOutputs(linked)[0].Error.find("same file as an input"), std::string::npos);
  }
}

TEST_F(PlanOutputsTest, OutDirAndOutFileChooseTheFolder) {
  const std::string a = Touch("a.wav");
  TConvertArgs args = Args({a}, false);
  args.OutDir = FDir.File("out");
  args.Ext = ".mp3";
  // The output is OutDir joined with "/" and the input's base name with the new extension.
  EXPECT_EQ(PlanOutputs(args)[0].Path, FDir.File("out") + "/a.mp3");
  args.OutDir.clear();
  args.Ext.clear();
  args.OutFile = FDir.File("song.mp3");
  EXPECT_EQ(PlanOutputs(args)[0].Path, FDir.File("song.mp3"));
}

// 8400000 of 20000000 is 42%. 1310720 bytes divided by 1048576 is 1.25 MB. 8400000 microseconds
// shows as 00:00:08.
TEST(ConvertOptions, ProgressFigures) {
  TProgressInfo info;
  info.TotalDuration = 20000000;
  info.CurrentDuration = 8400000;
  info.FPS = 87;
  info.CurrentSize = 1310720;
  EXPECT_EQ(ProgressText(info), "42%  87 fps  00:00:08  1.25 MB");
  // A value of -1 means unknown and is shown as "--%" or "- fps".
  info.TotalDuration = -1;
  info.FPS = -1;
  EXPECT_EQ(ProgressText(info), "--%  - fps  00:00:08  1.25 MB");
  // A current time past the total would give 840000%, but the figure is capped at 100%.
  info.TotalDuration = 1000;
  EXPECT_EQ(ProgressText(info).substr(0, 4), "100%");
  // 90061 s is 25 h 1 min 1 s. Hours do not wrap at 24.
  EXPECT_EQ(TimeText(90061000000), "25:01:01");
  // Negative times are clamped to zero.
  EXPECT_EQ(TimeText(-5), "00:00:00");
}

}  // namespace
