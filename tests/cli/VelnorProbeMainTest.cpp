// The velnor-probe tool as a user runs it: output streams, exit status and usage.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "ToolRun.h"
#include "probe/AVProbe.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using TRun = TToolRun;

TRun RunTool(const fixtures::TFixtureDir& ADir, const std::vector<std::string>& AArgs) {
  return RunToolCapturing(VELNOR_PROBE_TOOL, ADir, AArgs);
}

std::string WithoutCR(std::string AText) {
  std::erase(AText, '\r');
  return AText;
}

class VelnorProbeTool : public ::testing::Test {
 protected:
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
  EXPECT_EQ(none.Err.rfind("Usage: velnor-probe", 0), 0u) << none.Err;

  const TRun help = RunTool(*Dir, {"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Out.rfind("Usage: velnor-probe", 0), 0u) << help.Out;
  EXPECT_EQ(help.Err, "");

  const TRun unknown = RunTool(*Dir, {"-x"});
  EXPECT_EQ(unknown.Status, 2);
  EXPECT_EQ(unknown.Out, "");
  EXPECT_EQ(unknown.Err.rfind("velnor-probe: unknown option -x\nUsage:", 0), 0u) << unknown.Err;
}

TEST_F(VelnorProbeTool, PrintsEachFileAsTheProbeDescribesIt) {
  TAVProbe probe;
  ASSERT_TRUE(probe.LoadAVLib("")) << probe.LastErrMsg();
  ASSERT_TRUE(probe.LoadFile(*Mp4));
  const std::string mp4 = WithoutCR(probe.FileInfoText());
  ASSERT_TRUE(probe.LoadFile(*Wav));
  const std::string wav = WithoutCR(probe.FileInfoText());

  const TRun run = RunTool(*Dir, {"--", *Mp4, *Wav});
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.Out, mp4 + "\n" + wav);
  EXPECT_EQ(run.Err, "");
}

TEST_F(VelnorProbeTool, UnreadableFilesGoToStderrAndSetTheStatus) {
  const std::string missing = Dir->File("missing.avi");
  const std::string empty = Dir->File("empty.mp4");
  fixtures::MakeEmptyFile(empty);
  const TRun run = RunTool(*Dir, {missing, *Mp4, empty});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out.rfind("File Name: " + *Mp4 + "\n", 0), 0u) << run.Out;
  EXPECT_EQ(run.Out.find('\r'), std::string::npos);
  // Each failure once, in order, with the library's own error line where it gave one.
  std::vector<std::string> lines;
  std::istringstream err(run.Err);
  for (std::string l; std::getline(err, l);)
    lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u) << run.Err;
  EXPECT_EQ(lines[0], missing + ": No such file or directory");
  EXPECT_EQ(lines[1].rfind("error: [mov,mp4,m4a,3gp,3g2,mj2 @ ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("moov atom not found"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], empty + ": Invalid data found when processing input");
}
