// The README's recipe for many machines, run as written with this machine as the only worker
// (":", two files at once): every file of the library converted beside itself and one summary
// line per file collected.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "JsonReader.h"
#include "MediaFixtures.h"
#include "ToolRun.h"

extern "C" {
#include <libavutil/log.h>
}

namespace fs = std::filesystem;

namespace {

// The command of the README's "Many machines" paragraph: its indented lines joined.
std::string ReadmeRecipe() {
  std::istringstream readme(ReadFileText(VELNOR_SOURCE_DIR "/README.md"));
  std::string line;
  while (std::getline(readme, line) && line.rfind("**Many machines.**", 0) != 0) {
  }
  std::string command;
  bool inBlock = false;
  while (std::getline(readme, line)) {
    const bool indented = line.rfind("    ", 0) == 0;
    if (inBlock && !indented)
      break;
    if (indented) {
      inBlock = true;
      command += line.substr(4) + "\n";
    }
  }
  return command;
}

// AText with every AFrom replaced by ATo; fails the test when AFrom is not there.
std::string Replace(std::string AText, const std::string& AFrom, const std::string& ATo) {
  const size_t at = AText.find(AFrom);
  EXPECT_NE(at, std::string::npos) << "the recipe no longer says " << AFrom << ":\n" << AText;
  if (at != std::string::npos)
    AText.replace(at, AFrom.size(), ATo);
  return AText;
}

TEST(ParallelRecipe, ConvertsEveryFileWithLocalWorkersAndCollectsTheSummaries) {
  if (system("command -v parallel >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "GNU Parallel is not installed (scripts/setup installs it)";
  av_log_set_level(AV_LOG_ERROR);
  fixtures::TFixtureDir dir;
  const std::string library = dir.File("library");
  std::vector<std::string> inputs;
  for (const char* name : {"a/one.avi", "a/two.avi", "b/one.avi", "b/three.avi"}) {
    inputs.push_back(library + "/" + name);
    fs::create_directories(fs::path(inputs.back()).parent_path());
    fixtures::MakeClip(inputs.back(), fixtures::StandardSpec("avi"));
  }
  std::string recipe = ReadmeRecipe();
  ASSERT_FALSE(recipe.empty()) << "no recipe in the README";
  recipe = Replace(recipe, "/srv/videos", library);
  recipe = Replace(recipe, "--sshlogin 4/alpha,4/beta,:", "--sshlogin 2/:");
  // The tool of this build, found as an installed one is: on PATH.
  const std::string path = fs::path(VELNOR_CONVERT_TOOL).parent_path().string() + ":" +
                           (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  const TToolRun run = RunToolCapturing(
      "/usr/bin/env", dir, {"PATH=" + path, "bash", "-c", "set -o pipefail\n" + recipe});
  EXPECT_EQ(run.Status, 0) << recipe << run.Out << run.Err;

  std::istringstream summaries(ReadFileText(dir.File("summaries.jsonl")));
  std::vector<std::string> converted;
  for (std::string line; std::getline(summaries, line);) {
    TJson summary;
    std::string error;
    ASSERT_TRUE(ReadJson(line, summary, error)) << error << ": " << line;
    EXPECT_EQ(summary["event"].String, "summary") << line;
    EXPECT_EQ(summary["state"].String, "finished") << line;
    EXPECT_TRUE(summary["verified"].Bool) << line;
    EXPECT_EQ(summary["output"].String,
              fs::path(summary["input"].String).replace_extension(".mp4").string())
        << line;
    EXPECT_EQ(summary["size"].Number, static_cast<double>(fs::file_size(summary["output"].String)))
        << line;
    converted.push_back(summary["input"].String);
  }
  std::sort(converted.begin(), converted.end());
  EXPECT_EQ(converted, inputs);
}

}  // namespace
