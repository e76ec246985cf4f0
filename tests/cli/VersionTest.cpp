// Every command-line tool names the project's version, the one the window and the package give.
#include <gtest/gtest.h>

#include <string>

#include "MediaFixtures.h"
#include "ToolRun.h"

namespace {

TEST(ToolVersion, EveryToolPrintsTheProjectVersion) {
  fixtures::TFixtureDir dir;
  const struct {
    const char* Tool;
    const char* Name;
  } tools[] = {{VELNOR_CONVERT_TOOL, "velnor-convert"},
               {VELNOR_PROBE_TOOL, "velnor-probe"},
               {VELNOR_PLAY_TOOL, "velnor-play"}};
  for (const auto& t : tools) {
    const TToolRun run = RunToolCapturing(t.Tool, dir, {"--version"});
    EXPECT_EQ(run.Status, 0) << t.Name << run.Err;
    EXPECT_EQ(run.Out, std::string(t.Name) + " (Velnor) " VELNOR_PROJECT_VERSION "\n") << t.Name;
    EXPECT_EQ(run.Err, "") << t.Name;
  }
}

}  // namespace
