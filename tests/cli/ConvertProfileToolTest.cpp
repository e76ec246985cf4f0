// velnor-convert's profile options as a user runs them: help, listings, conversions with a
// profile and with a choice code, and usage errors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "OutputInspection.h"
#include "ToolRun.h"
#include "profiles/ChoiceLists.h"
#include "profiles/UserProfiles.h"

extern "C" {
#include <libavutil/log.h>
}

extern char** environ;

namespace {

// Runs velnor-convert with AArgs in the folder ADir.
TToolRun RunConvert(const fixtures::TFixtureDir& ADir, const std::vector<std::string>& AArgs) {
  // The tool runs with ADir as its working folder, so relative names such as "clip.mp4" and "out"
  // resolve inside the fixture folder.
  return RunToolCapturing(VELNOR_CONVERT_TOOL, ADir, AArgs);
}

bool Contains(const std::string& AText, std::string_view APart) {
  return AText.find(APart) != std::string::npos;
}

class ConvertProfileTool : public ::testing::Test {
 protected:
  // libav logging is limited to errors to keep test output quiet. Every test gets a one-second
  // 320x240 mp4 with one default audio stream named clip.mp4.
  void SetUp() override {
    av_log_set_level(AV_LOG_ERROR);
    fixtures::TClipSpec clipSpec;
    clipSpec.FormatName = "mp4";
    clipSpec.DurationSec = 1.0;
    fixtures::TVideoSpec video;
    video.Width = 320;
    video.Height = 240;
    clipSpec.Video = video;
    clipSpec.Audio = {fixtures::TAudioSpec{}};
    fixtures::MakeClip(FDir.File("clip.mp4"), clipSpec);
  }
  fixtures::TFixtureDir FDir;
};

}  // namespace

TEST_F(ConvertProfileTool, HelpExplainsTheProfileOptions) {
  // Help goes to standard output and exits with 0.
  const TToolRun run = RunConvert(FDir, {"--help"});
  EXPECT_EQ(run.Status, 0);
  for (const std::string_view part :
       {"--profile N", "--choices CODE", "--list-profiles", "--list-choices N",
        "velnor-convert --profile 102 clip.mp4", "writes clip_1.mp4 beside clip.mp4"}) {
    EXPECT_TRUE(Contains(run.Out, part)) << part;
  }
}

TEST_F(ConvertProfileTool, ListsTheCatalogueAndAFormatsChoices) {
  TToolRun run = RunConvert(FDir, {"--list-profiles"});
  EXPECT_EQ(run.Status, 0);
  // The listing has one line per catalogue entry, each ending in a newline, so it counts 162.
  EXPECT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 162);
  EXPECT_TRUE(Contains(run.Out, "102\tMP4视频\tMP4 - MPEG-4视频高清晰视频格式(*.mp4)\n"));

  run = RunConvert(FDir, {"--list-choices", "1800"});
  EXPECT_EQ(run.Status, 0);
  EXPECT_TRUE(Contains(run.Out, "Profile 1800: MP3 - 高清晰MP3音频格式(*.mp3)\n"));
  EXPECT_TRUE(Contains(run.Out, "Default choice code: 000013000005\n"));
  EXPECT_TRUE(Contains(run.Out, "\n  13 * 192 kbps\n"));
}

TEST_F(ConvertProfileTool, ProfileFromTheHelpConvertsBesideTheInput) {
  // The derived name clip.mp4 is the input itself, so the output is numbered clip_1.mp4 beside it.
  const TToolRun run = RunConvert(FDir, {"--profile", "102", "clip.mp4"});
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  const TInspectedOutput output = InspectOutput(FDir.File("clip_1.mp4"));
  ASSERT_TRUE(output.Opened) << output.Error;
  ASSERT_EQ(output.Streams.size(), 2u);
  const TInspectedStream* video = output.First(AVMEDIA_TYPE_VIDEO);
  const TInspectedStream* audio = output.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_TRUE(video != nullptr && audio != nullptr);
  EXPECT_EQ(video->Codec, AV_CODEC_ID_H264);
  // The profile's default choices keep the source size of 320x240 and give a picture rate within
  // 0.5 of 25.
  EXPECT_EQ(video->Width, 320);
  EXPECT_EQ(video->Height, 240);
  EXPECT_NEAR(video->PicturesPerSecond, 25.0, 0.5);
  EXPECT_EQ(audio->Codec, AV_CODEC_ID_MP3);
  EXPECT_EQ(audio->SampleRate, 44100);
  EXPECT_EQ(audio->Channels, 2);
  EXPECT_NEAR(audio->DurationSec, 1.0, 0.2);
}

TEST_F(ConvertProfileTool, ChoiceCodeAndOutputFolderAreHonoured) {
  // MP3 profile 1800 with 64 kbit/s (index 06) at 22050 Hz (index 02) instead of its defaults.
  const TToolRun run =
      RunConvert(FDir, {"--profile", "1800", "--choices", "000006000002", "-d", "out", "clip.mp4"});
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  // With -d out the output keeps its plain name, since nothing in that folder holds it yet.
  const TInspectedOutput output = InspectOutput(FDir.File("out/clip.mp3"));
  ASSERT_TRUE(output.Opened) << output.Error;
  ASSERT_EQ(output.Streams.size(), 1u);
  EXPECT_EQ(output.Streams[0].Codec, AV_CODEC_ID_MP3);
  EXPECT_EQ(output.Streams[0].SampleRate, 22050);
  // The size in bytes times 8, over the one-second clip length, estimates the bit rate. One second
  // at 64 kbit/s is about 8000 bytes, and 16000 bits either way are allowed.
  EXPECT_NEAR(static_cast<double>(output.FileSize) * 8 / 1.0, 64000.0, 16000.0);
}

TEST_F(ConvertProfileTool, UsageErrorsExitWithTwo) {
  struct TCase {
    std::vector<std::string> Args;
    std::string_view MessagePart;
  };
  const TCase cases[] = {
      {{"--profile", "107", "clip.mp4"}, "--profile needs a profile number"},
      {{"--profile", "102", "--choices", "99", "clip.mp4"}, "is not twelve digits"},
      {{"--profile", "102", "--ext", ".avi", "clip.mp4"}, "--ext cannot be used with --profile"},
      {{"--list-profiles", "clip.mp4"}, "take no other arguments"},
      {{"--profile", "102"}, "no input file given"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Args));
    const TToolRun run = RunConvert(FDir, c.Args);
    // Usage errors exit with status 2 and write their message to standard error.
    EXPECT_EQ(run.Status, 2);
    EXPECT_TRUE(Contains(run.Err, c.MessagePart)) << run.Err;
  }
}

// A profile saved under a name converts as its catalogue profile with its own choices.
TEST_F(ConvertProfileTool, SavedProfileConvertsWithItsChoices) {
  // XDG_CONFIG_HOME points the profile store at the fixture folder. The old value is put back
  // right after the run, before any ASSERT can return early and leave it changed.
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old != nullptr ? old : "";
  setenv("XDG_CONFIG_HOME", FDir.Path().c_str(), 1);
  TUserProfileStore store;
  std::string error;
  // MP3 profile 1800 at 64 kbit/s and 22050 Hz.
  ASSERT_TRUE(store.Save(*MakeUserProfile("small mp3", 1800, *DecodeChoiceCode("000006000002")),
                         false, error))
      << error;
  // The saved profile's name, which contains a space, is passed as one argument.
  const TToolRun run = RunConvert(FDir, {"--profile", "small mp3", "-d", "out", "clip.mp4"});
  if (old != nullptr)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(run.Status, 0) << run.Out << run.Err;
  const TInspectedOutput output = InspectOutput(FDir.File("out/clip.mp3"));
  ASSERT_TRUE(output.Opened) << output.Error;
  ASSERT_EQ(output.Streams.size(), 1u);
  EXPECT_EQ(output.Streams[0].SampleRate, 22050);
}
