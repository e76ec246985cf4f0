// velnor-play as a user runs it (exit status, --stats, a window on SDL's offscreen video
// driver, Ctrl-C), and its option parsing and statistics summary.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "MediaFixtures.h"
#include "ToolRun.h"
#include "cli/PlayOptions.h"

extern "C" {
#include <libavutil/log.h>
}

// The test's own environment, handed to posix_spawn below.
extern char** environ;

namespace {

TEST(PlayOptionsTest, ParsesEveryOption) {
  TPlayOptions o;
  std::string error;
  ASSERT_TRUE(ParsePlayOptions({"--paused", "--start", "1.5", "--volume", "64", "--mute",
                                "--no-display", "--stats", "clip.mp4"},
                               o, error))
      << error;
  EXPECT_TRUE(o.Paused);
  // "1.5" seconds is stored as 1500000 µs.
  EXPECT_EQ(o.StartUs, 1500000);
  EXPECT_EQ(o.Volume, 64);
  EXPECT_TRUE(o.Mute);
  EXPECT_TRUE(o.NoDisplay);
  EXPECT_TRUE(o.Stats);
  EXPECT_EQ(o.FileName, "clip.mp4");

  TPlayOptions d;
  // "--" ends option parsing, so "-dash.mp4" is taken as the file name.
  ASSERT_TRUE(ParsePlayOptions({"--", "-dash.mp4"}, d, error));
  EXPECT_EQ(d.FileName, "-dash.mp4");
  EXPECT_FALSE(d.Paused);
  EXPECT_EQ(d.Volume, 128);
  // Defaults: volume 128 and StartUs INT64_MIN, which stands for no start given.
  EXPECT_EQ(d.StartUs, INT64_MIN);

  TPlayOptions h;
  // --help parses without a file name.
  ASSERT_TRUE(ParsePlayOptions({"--help"}, h, error)) << error;
  EXPECT_TRUE(h.Help);
  EXPECT_TRUE(h.FileName.empty());
}

TEST(PlayOptionsTest, RefusesBadArguments) {
  // In order: no file, two files, volumes outside 0..128, volumes that are not whole numbers, a
  // negative start, --start with no value, and an unknown option.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a.mp4", "b.mp4"},
      {"--volume", "129", "a.mp4"},
      {"--volume", "-1", "a.mp4"},
      {"--volume", "6.5", "a.mp4"},
      {"--volume", "loud", "a.mp4"},
      {"--start", "-2", "a.mp4"},
      {"--start"},
      {"--fast", "a.mp4"},
  };
  for (const auto& args : cases) {
    TPlayOptions o;
    std::string error;
    EXPECT_FALSE(ParsePlayOptions(args, o, error)) << ::testing::PrintToString(args);
    // Every refusal must also leave a message.
    EXPECT_FALSE(error.empty());
  }
}

TEST(PlayOptionsTest, SummarisesTheAudioVideoDifference) {
  // Mean (−70−20+0+10+50)/5 = −6. Of the five values, −20, 0 and 10 fall inside −60..+40 ms, which
  // gives 60 %.
  const TAVSummary s = SummariseAVDiff({-70, -20, 0, 10, 50});
  EXPECT_DOUBLE_EQ(s.MeanMs, -6);
  EXPECT_DOUBLE_EQ(s.AheadMs, 50);
  EXPECT_DOUBLE_EQ(s.BehindMs, -70);
  EXPECT_DOUBLE_EQ(s.WithinPercent, 60);
  const TAVSummary none = SummariseAVDiff({});
  // An empty list gives 0 % rather than a division by zero.
  EXPECT_DOUBLE_EQ(none.WithinPercent, 0);
}

class VelnorPlayTool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    av_log_set_level(AV_LOG_ERROR);
    Dir = new fixtures::TFixtureDir;
    fixtures::TClipSpec clip = fixtures::StandardSpec("mp4");
    clip.DurationSec = 1.0;
    fixtures::MakeClip(Dir->File("clip.mp4"), clip);
    // noise.mp4 holds 4096 random bytes under a name that looks like an MP4.
    fixtures::MakeRandomFile(Dir->File("noise.mp4"), 4096, 3);
    fixtures::TClipSpec avi = fixtures::StandardSpec("avi");
    avi.DurationSec = 1.0;
    fixtures::MakeClip(Dir->File("clip.avi"), avi);
    // zeroed.avi is derived from clip.avi, so clip.avi has to be made first.
    fixtures::MakeUndecodableAvi(Dir->File("clip.avi"), Dir->File("zeroed.avi"));
    fixtures::TClipSpec pictures = clip;
    // Clearing the audio streams leaves pictures.mp4 as video only.
    pictures.Audio.clear();
    fixtures::MakeClip(Dir->File("pictures.mp4"), pictures);
  }
  static void TearDownTestSuite() {
    delete Dir;
    Dir = nullptr;
  }
  static TToolRun Run(const std::vector<std::string>& AArgs) {
    return RunToolCapturing(VELNOR_PLAY_TOOL, *Dir, AArgs);
  }
  static fixtures::TFixtureDir* Dir;
};

fixtures::TFixtureDir* VelnorPlayTool::Dir = nullptr;

TEST_F(VelnorPlayTool, PlaysToTheEndAndPrintsItsFigures) {
  const TToolRun run = Run({"--no-display", "--stats", Dir->File("clip.mp4")});
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("pictures shown: "), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("audio-video difference: mean "), std::string::npos) << run.Out;
}

TEST_F(VelnorPlayTool, PlaysInAWindow) {
  // SDL's video start-up loads and unloads system libraries that keep some of their
  // allocations; leak checking of the player itself is done by the other runs.
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string savedAsan = asan ? asan : "";
  // The leak check is switched off only for this child: the option is appended here and restored
  // or removed right after the run.
  setenv("ASAN_OPTIONS", (savedAsan + ":detect_leaks=0").c_str(), 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  const TToolRun run = Run({"--stats", "--volume", "20", Dir->File("clip.mp4")});
  unsetenv("SDL_VIDEODRIVER");
  if (asan)
    setenv("ASAN_OPTIONS", savedAsan.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
  EXPECT_EQ(run.Status, 0) << run.Err;
  // Every picture of the 1 s clip is either shown or dropped as late; at least one is shown.
  const size_t shownAt = run.Out.find("pictures shown: ");
  const size_t droppedAt = run.Out.find("pictures dropped: ");
  ASSERT_NE(shownAt, std::string::npos) << run.Out;
  ASSERT_NE(droppedAt, std::string::npos) << run.Out;
  // 16 and 18 are the lengths of "pictures shown: " and "pictures dropped: ". atol reads the
  // number that follows each label.
  const long shown = std::atol(run.Out.c_str() + shownAt + 16);
  const long dropped = std::atol(run.Out.c_str() + droppedAt + 18);
  EXPECT_GT(shown, 0) << run.Out;
  // A 1 s clip at 25 frames per second has 25 pictures.
  EXPECT_EQ(shown + dropped, 25) << run.Out;
}

TEST_F(VelnorPlayTool, WithoutADisplayAFileWithoutSoundShowsItsPicturesToNobody) {
  const TToolRun run = Run({"--no-display", "--stats", Dir->File("pictures.mp4")});
  EXPECT_EQ(run.Status, 0) << run.Err;
  const size_t shownAt = run.Out.find("pictures shown: ");
  ASSERT_NE(shownAt, std::string::npos) << run.Out;
  // At least 20 of the 25 pictures must count as shown.
  EXPECT_GE(std::atol(run.Out.c_str() + shownAt + 16), 20) << run.Out;  // of 25
  // No sound means no difference to measure, not a total drift.
  EXPECT_NE(run.Out.find("audio-video difference: no sound\n"), std::string::npos) << run.Out;
  // The window is −60..+40 ms, the same one SummariseAVDiff's WithinPercent uses.
  EXPECT_NE(run.Out.find("pictures within -60..+40 ms: no sound\n"), std::string::npos) << run.Out;
}

TEST_F(VelnorPlayTool, HelpPrintsTheUsage) {
  for (const char* option : {"--help", "-h"}) {
    const TToolRun run = Run({option});
    EXPECT_EQ(run.Status, 0) << option;
    // rfind with position 0 tests that the text starts with the usage line.
    EXPECT_EQ(run.Out.rfind("usage: velnor-play ", 0), 0u) << run.Out;
    EXPECT_NE(run.Out.find("--no-display"), std::string::npos) << run.Out;
    EXPECT_TRUE(run.Err.empty()) << run.Err;
  }
}

TEST_F(VelnorPlayTool, ExitsWithOneWhenNothingOfTheFileDecodes) {
  const TToolRun run = Run({"--no-display", Dir->File("zeroed.avi")});
  EXPECT_EQ(run.Status, 1) << run.Err;
  EXPECT_NE(run.Err.find("no picture or sound could be decoded from the file"), std::string::npos)
      << run.Err;
}

TEST_F(VelnorPlayTool, ExitsWithOneWhenTheFileCannotBeOpened) {
  for (const std::string& name : {Dir->File("noise.mp4"), Dir->File("missing.mp4")}) {
    const TToolRun run = Run({"--no-display", name});
    EXPECT_EQ(run.Status, 1) << name;
    EXPECT_NE(run.Err.find("velnor-play: "), std::string::npos) << run.Err;
  }
  // No arguments gives status 2, a usage error.
  EXPECT_EQ(Run({}).Status, 2);
}

TEST_F(VelnorPlayTool, ExitsWith130OnCtrlC) {
  const std::string file = Dir->File("clip.mp4");
  // The argv entries point into these strings, so args must outlive the spawn.
  std::vector<std::string> args = {VELNOR_PLAY_TOOL, "--no-display", "--paused", file};
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Spawned directly so the test holds the pid to signal and gets the raw wait status back.
  ASSERT_EQ(posix_spawn(&pid, VELNOR_PLAY_TOOL, nullptr, nullptr, argv.data(), environ), 0);
  // Paused, it would wait for ever; give it time to open the file first.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // WIFEXITED fails if SIGINT killed the process outright. The tool has to catch the signal and
  // exit with 130 = 128 + 2 itself.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
}

}  // namespace
