// The velnor-probe tool as a user runs it: output streams, exit status and usage.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "JsonReader.h"
#include "MediaFixtures.h"
#include "ToolRun.h"
#include "probe/AVProbe.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using TRun = TToolRun;

// Runs the probe tool and captures its status, standard output and standard error.
TRun RunTool(const fixtures::TFixtureDir& ADir, const std::vector<std::string>& AArgs) {
  return RunToolCapturing(VELNOR_PROBE_TOOL, ADir, AArgs);
}

std::string WithoutCR(std::string AText) {
  // Strips every '\r', so the probe's own text can be compared with the tool's output, which holds
  // none.
  std::erase(AText, '\r');
  return AText;
}

class VelnorProbeTool : public ::testing::Test {
 protected:
  // Turns encoder messages down while the clips are made. The WAV file's name begins with a dash.
  static void SetUpTestSuite() {
    av_log_set_level(AV_LOG_ERROR);  // quiet encoders while the clips are made
    Dir = new fixtures::TFixtureDir;
    Mp4 = new std::string(Dir->File("clip.mp4"));
    Wav = new std::string(Dir->File("-dash.wav"));
    fixtures::MakeClip(*Mp4, fixtures::StandardSpec("mp4"));
    fixtures::MakeClip(*Wav, fixtures::StandardSpec("wav"));
  }
  static void TearDownTestSuite() {
    delete Mp4;
    delete Wav;
    delete Dir;
  }
  static fixtures::TFixtureDir* Dir;
  static std::string* Mp4;
  static std::string* Wav;
};

fixtures::TFixtureDir* VelnorProbeTool::Dir = nullptr;
std::string* VelnorProbeTool::Mp4 = nullptr;
std::string* VelnorProbeTool::Wav = nullptr;

}  // namespace

TEST_F(VelnorProbeTool, UsageAndOptions) {
  const TRun none = RunTool(*Dir, {});
  EXPECT_EQ(none.Status, 2);
  EXPECT_EQ(none.Out, "");
  // With no arguments, the usage goes to standard error, standard output stays empty and the
  // status is 2.
  EXPECT_EQ(none.Err.rfind("Usage: velnor-probe", 0), 0u) << none.Err;

  const TRun help = RunTool(*Dir, {"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Out.rfind("Usage: velnor-probe", 0), 0u) << help.Out;
  EXPECT_EQ(help.Err, "");

  const TRun unknown = RunTool(*Dir, {"-x"});
  EXPECT_EQ(unknown.Status, 2);
  EXPECT_EQ(unknown.Out, "");
  // The unknown option is named first, and the usage follows on the next line.
  EXPECT_EQ(unknown.Err.rfind("velnor-probe: unknown option -x\nUsage:", 0), 0u) << unknown.Err;
}

TEST_F(VelnorProbeTool, PrintsEachFileAsTheProbeDescribesIt) {
  TAVProbe probe;
  // The reference texts come from TAVProbe run inside the test, so the tool must print exactly
  // what the probe describes.
  ASSERT_TRUE(probe.LoadAVLib("")) << probe.LastErrMsg();
  ASSERT_TRUE(probe.LoadFile(*Mp4));
  const std::string mp4 = WithoutCR(probe.FileInfoText());
  ASSERT_TRUE(probe.LoadFile(*Wav));
  const std::string wav = WithoutCR(probe.FileInfoText());

  // "--" ends the options; both names after it are read as files.
  const TRun run = RunTool(*Dir, {"--", *Mp4, *Wav});
  EXPECT_EQ(run.Status, 0);
  // The two descriptions are separated by a single newline, with no newline after the last one.
  EXPECT_EQ(run.Out, mp4 + "\n" + wav);
  EXPECT_EQ(run.Err, "");
}

TEST_F(VelnorProbeTool, UnreadableFilesGoToStderrAndSetTheStatus) {
  const std::string missing = Dir->File("missing.avi");
  const std::string empty = Dir->File("empty.mp4");
  fixtures::MakeEmptyFile(empty);
  // The missing and the empty files come before and after the good one, so the order of the error
  // lines can be checked.
  const TRun run = RunTool(*Dir, {missing, *Mp4, empty});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out.rfind("File Name: " + *Mp4 + "\n", 0), 0u) << run.Out;
  EXPECT_EQ(run.Out.find('\r'), std::string::npos);
  // Each failure once, in order, with the library's own error line where it gave one.
  std::vector<std::string> lines;
  std::istringstream err(run.Err);
  for (std::string l; std::getline(err, l);)
    lines.push_back(l);
  // Three lines: the missing file, then FFmpeg's log line for the empty MP4, then the empty file's
  // own line.
  ASSERT_EQ(lines.size(), 3u) << run.Err;
  EXPECT_EQ(lines[0], missing + ": No such file or directory");
  EXPECT_EQ(lines[1].rfind("error: [mov,mp4,m4a,3gp,3g2,mj2 @ ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("moov atom not found"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], empty + ": Invalid data found when processing input");
}

// --json: one object per file on its own line, what the container and the streams are; a file
// that cannot be read gives its error in an object too, and the status says so.
TEST_F(VelnorProbeTool, JsonDescribesEachFileOnOneLine) {
  const std::string missing = Dir->File("missing.avi");
  const TRun run = RunTool(*Dir, {"--json", *Mp4, missing, *Wav});
  EXPECT_EQ(run.Status, 1);
  std::vector<TJson> files;
  std::istringstream out(run.Out);
  // Each line of output is one JSON object. A line that fails to parse still counts toward the
  // three.
  for (std::string line; std::getline(out, line);) {
    files.emplace_back();
    std::string error;
    EXPECT_TRUE(ReadJson(line, files.back(), error)) << error << ": " << line;
  }
  ASSERT_EQ(files.size(), 3u) << run.Out;
  const TJson& mp4 = files[0];
  EXPECT_EQ(mp4["file"].String, *Mp4);
  // The values that follow come from StandardSpec: 320x240 H.264 at 25 fps, stereo AAC at 44100
  // Hz, and the title and artist tags.
  EXPECT_EQ(mp4["format"].String, "mov,mp4,m4a,3gp,3g2,mj2");
  EXPECT_NEAR(mp4["duration"].Number, 2.0, 0.1);
  EXPECT_GT(mp4["bit_rate"].Number, 0);
  // "size" is the file's size in bytes as the filesystem reports it.
  EXPECT_EQ(mp4["size"].Number, static_cast<double>(std::filesystem::file_size(*Mp4)));
  EXPECT_EQ(mp4["tags"]["title"].String, "Velnor test");
  EXPECT_EQ(mp4["tags"]["artist"].String, "Tester");
  ASSERT_EQ(mp4["streams"].Items.size(), 2u);
  const TJson& video = mp4["streams"].Items[0];
  EXPECT_EQ(video["kind"].String, "video");
  EXPECT_EQ(video["codec"].String, "h264");
  EXPECT_EQ(video["width"].Number, 320);
  EXPECT_EQ(video["height"].Number, 240);
  EXPECT_EQ(video["frame_rate"].Number, 25);
  EXPECT_EQ(video["pixel_format"].String, "yuv420p");
  const TJson& audio = mp4["streams"].Items[1];
  EXPECT_EQ(audio["kind"].String, "audio");
  EXPECT_EQ(audio["codec"].String, "aac");
  EXPECT_EQ(audio["channels"].Number, 2);
  EXPECT_EQ(audio["sample_rate"].Number, 44100);
  EXPECT_EQ(audio["channel_layout"].String, "stereo");
  EXPECT_TRUE(audio.Has("language") && audio.Has("bit_rate") && audio.Has("duration"));
  // Audio streams carry no picture fields such as width.
  EXPECT_FALSE(audio.Has("width"));

  EXPECT_EQ(files[1]["file"].String, missing);
  EXPECT_EQ(files[1]["error"].String, missing + ": No such file or directory");
  // The WAV's stream codec name only needs to start with "pcm_".
  EXPECT_EQ(files[2]["streams"].Items.at(0)["codec"].String.rfind("pcm_", 0), 0u) << run.Out;
  // The failure is on standard error as without --json.
  EXPECT_EQ(run.Err, missing + ": No such file or directory\n");
}
