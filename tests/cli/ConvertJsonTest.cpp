// velnor-convert's machine-readable lines (--json) and its causes in words: every line is JSON,
// says what the text lines of the same conversion say, and a failure's cause is the fixed word
// of what went wrong (a full disk, a read-only folder, a missing folder or input).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "JsonReader.h"
#include "MediaFixtures.h"
#include "ToolRun.h"
#include "cli/ConvertOptions.h"
#include "engine/task/TaskEnd.h"

extern "C" {
#include <libavutil/log.h>
}

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> lines;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// Every line of AText read as JSON; a line that is not valid JSON fails the test.
std::vector<TJson> JsonLines(const std::string& AText) {
  std::vector<TJson> values;
  for (const std::string& line : Lines(AText)) {
    TJson value;
    std::string error;
    EXPECT_TRUE(ReadJson(line, value, error)) << error << ": " << line;
    values.push_back(value);
  }
  return values;
}

// The summary objects of a --json run, in order.
std::vector<TJson> Summaries(const std::vector<TJson>& ALines) {
  std::vector<TJson> found;
  for (const TJson& line : ALines)
    if (line["event"].String == "summary")
      found.push_back(line);
  return found;
}

const std::vector<std::string> kAvi = {"--ext",        ".avi", "-x",
                                       "vcodec=mpeg4", "-x",   "acodec=libmp3lame"};

std::vector<std::string> Concat(std::vector<std::string> A, const std::vector<std::string>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

class ConvertJson : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    av_log_set_level(AV_LOG_ERROR);
    Dir = new fixtures::TFixtureDir;
    fixtures::MakeClip(Dir->File("clip.mp4"), fixtures::StandardSpec("mp4"));
    fixtures::TClipSpec cutSpec = fixtures::StandardSpec("mp4");
    cutSpec.MuxOptions = {{"movflags", "faststart"}};
    fixtures::MakeClip(Dir->File("whole.mp4"), cutSpec);
    // Its samples cut away: it opens, but nothing of it decodes, so its task fails in the run.
    fixtures::MakeCutAtData(Dir->File("whole.mp4"), Dir->File("cut.mp4"), "mdat");
    fixtures::TClipSpec longSpec = fixtures::StandardSpec("mp4");
    longSpec.DurationSec = 6.0;
    fixtures::MakeClip(Dir->File("long.mp4"), longSpec);
  }
  static void TearDownTestSuite() { delete Dir; }

  // Converts the clip, the cut clip and the long clip into AOutDir, one at a time and each at
  // its own rate, and stops the run with SIGINT once the long clip's progress is reported: a
  // finished, a failed and a stopped job. AProgressOfThird tells a progress line of the third.
  TToolRun RunThreeJobs(const std::string& AOutDir, bool AJson,
                        const std::function<bool(const std::string&)>& AProgressOfThird) {
    std::vector<std::string> args = {"-i", "re=1", "-d", AOutDir};
    if (AJson)
      args.push_back("--json");
    args = Concat(args, kAvi);
    for (const char* name : {"clip.mp4", "cut.mp4", "long.mp4"})
      args.push_back(Dir->File(name));
    TToolChild child(VELNOR_CONVERT_TOOL, FDir, args);
    std::string line;
    bool seen = false;
    while (!seen && child.ReadLine(line))
      seen = AProgressOfThird(line);
    EXPECT_TRUE(seen) << "no progress of the third job";
    child.Signal(SIGINT);
    return child.Wait();
  }

  static fixtures::TFixtureDir* Dir;
  fixtures::TFixtureDir FDir;
};

fixtures::TFixtureDir* ConvertJson::Dir = nullptr;

TEST_F(ConvertJson, JsonLinesTellWhatTheTextLinesTell) {
  const std::string textDir = FDir.File("text");
  const std::string jsonDir = FDir.File("json");
  const TToolRun text = RunThreeJobs(textDir, false, [](const std::string& ALine) {
    return ALine.rfind("[3] ", 0) == 0 && ALine.find('%') != std::string::npos;
  });
  const TToolRun json = RunThreeJobs(jsonDir, true, [](const std::string& ALine) {
    return ALine.find("\"event\":\"progress\",\"index\":3,") != std::string::npos;
  });
  EXPECT_EQ(text.Status, 128 + SIGINT) << text.Err;
  EXPECT_EQ(json.Status, 128 + SIGINT) << json.Err;

  const std::vector<TJson> lines = JsonLines(json.Out);
  const std::vector<TJson> summaries = Summaries(lines);
  ASSERT_EQ(summaries.size(), 3u) << json.Out;
  // Progress lines: figures of a running job, never more than its whole.
  int progressLines = 0;
  for (const TJson& line : lines) {
    if (line["event"].String != "progress")
      continue;
    ++progressLines;
    EXPECT_GE(line["index"].Number, 1) << json.Out;
    EXPECT_LE(line["index"].Number, 3) << json.Out;
    EXPECT_GE(line["percent"].Number, 0);
    EXPECT_LE(line["percent"].Number, 100);
    EXPECT_GE(line["time"].Number, 0);
    EXPECT_GE(line["size"].Number, 0);
    EXPECT_TRUE(line["fps"].Kind == TJson::TKind::Number) << json.Out;
    EXPECT_NE(line["input"].String.find(".mp4"), std::string::npos);
  }
  EXPECT_GT(progressLines, 0);

  // The summaries in the text lines of the other run, job by job.
  std::vector<std::string> textSummaries;
  for (const std::string& line : Lines(text.Out))
    if (line.find("] finished  ") != std::string::npos ||
        line.find("] failed    ") != std::string::npos ||
        line.find("] stopped   ") != std::string::npos)
      textSummaries.push_back(line);
  ASSERT_EQ(textSummaries.size(), 3u) << text.Out;
  const char* states[] = {"finished", "failed", "stopped"};
  for (size_t i = 0; i < 3; ++i) {
    const TJson& s = summaries[i];
    const std::string& t = textSummaries[i];
    SCOPED_TRACE(t);
    EXPECT_EQ(s["index"].Number, static_cast<double>(i + 1));
    EXPECT_EQ(s["state"].String, states[i]);
    EXPECT_EQ(t.rfind("[" + std::to_string(i + 1) + "] " + states[i], 0), 0u);
    EXPECT_NE(t.find(s["input"].String), std::string::npos);
    if (i != 1) {
      // The output: the same name in the other folder, and the file's own size.
      EXPECT_EQ(fs::path(s["output"].String).parent_path(), fs::path(jsonDir));
      EXPECT_NE(t.find(" -> " + textDir + "/" + fs::path(s["output"].String).filename().string()),
                std::string::npos);
      EXPECT_EQ(s["size"].Number, static_cast<double>(fs::file_size(s["output"].String)));
    }
  }
  // The finished job: whole, read back and found whole in both.
  EXPECT_TRUE(summaries[0]["verified"].Bool);
  EXPECT_EQ(textSummaries[0].substr(textSummaries[0].size() - 10), "  verified");
  EXPECT_NE(textSummaries[0].find(
                "  " + TimeText(static_cast<int64_t>(summaries[0]["time"].Number * 1e6)) + "  "),
            std::string::npos);
  EXPECT_TRUE(summaries[0]["cause"].IsNull());
  EXPECT_TRUE(summaries[0]["message"].IsNull());
  // The failed job: its cause's word, its sentence in the text line, the engine's text in both.
  EXPECT_EQ(summaries[1]["cause"].String, "input_unreadable");
  EXPECT_TRUE(summaries[1]["output"].Kind == TJson::TKind::String);
  EXPECT_FALSE(summaries[1]["verified"].Bool);
  const std::string sentence = CauseSentence({.Cause = TEndCause::InputUnreadable});
  EXPECT_NE(textSummaries[1].find("cut.mp4: " + sentence + ". Details: "), std::string::npos);
  // The engine's text, without the input's name that the line gives first, and with the other
  // run's output folder.
  std::string message = summaries[1]["message"].String;
  ASSERT_EQ(message.rfind(Dir->File("cut.mp4") + ": ", 0), 0u) << message;
  message.erase(0, Dir->File("cut.mp4").size() + 2);
  for (size_t at = message.find(jsonDir); at != std::string::npos; at = message.find(jsonDir))
    message.replace(at, jsonDir.size(), textDir);
  EXPECT_EQ(textSummaries[1],
            "[2] failed    " + Dir->File("cut.mp4") + ": " + sentence + ". Details: " + message);
  // The same line on standard error in both runs.
  EXPECT_NE(text.Err.find(sentence), std::string::npos) << text.Err;
  EXPECT_NE(json.Err.find(sentence), std::string::npos) << json.Err;
  // The stopped job: cut short, its output kept.
  EXPECT_EQ(summaries[2]["cause"].String, "stopped");
  EXPECT_GT(summaries[2]["size"].Number, 0);
  EXPECT_LT(summaries[2]["time"].Number, 5.5);
  EXPECT_FALSE(summaries[2]["verified"].Bool);
}

// A tmpfs mounted over a folder for as long as this lives; Error says why it could not be.
class TMount {
 public:
  TMount(const std::string& AFolder, unsigned long AFlags, const char* AOptions)
      : FFolder(AFolder) {
    fs::create_directories(AFolder);
    if (mount("tmpfs", AFolder.c_str(), "tmpfs", AFlags, AOptions) == 0)
      FMounted = true;
    else
      Error = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
  }
  ~TMount() {
    if (FMounted)
      umount2(FFolder.c_str(), MNT_DETACH);
  }
  TMount(const TMount&) = delete;
  TMount& operator=(const TMount&) = delete;

  std::string Error;

 private:
  std::string FFolder;
  bool FMounted = false;
};

// Limits the size of the files this process and its children write; a write beyond it fails
// with EFBIG (SIGXFSZ ignored), which the engine takes for a full disk. Undone when it goes.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t ABytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = ABytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    signal(SIGXFSZ, FOldHandler);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  rlimit FOld{};
  sighandler_t FOldHandler = SIG_DFL;
};

struct TCauseCase {
  const char* Name;
  // Prepares the fault in ADir and gives the arguments of the run; AKeep holds what must live
  // until the run is over. Sets ASkip when this machine cannot make the fault.
  std::function<std::vector<std::string>(const fixtures::TFixtureDir& ADir,
                                         std::shared_ptr<void>& AKeep, std::string& ASkip)>
      Make;
  const char* Word;
  TTaskEnd End;
};

class ConvertCause : public ::testing::TestWithParam<TCauseCase> {};

TEST_P(ConvertCause, FailureNamesItsCauseInAWordAndASentence) {
  const TCauseCase& c = GetParam();
  av_log_set_level(AV_LOG_ERROR);
  fixtures::TFixtureDir dir;
  fixtures::MakeClip(dir.File("clip.mp4"), fixtures::StandardSpec("mp4"));
  std::shared_ptr<void> keep;
  std::string skip;
  const std::vector<std::string> args = c.Make(dir, keep, skip);
  if (!skip.empty())
    GTEST_SKIP() << skip;
  const TToolRun run = RunToolCapturing(VELNOR_CONVERT_TOOL, dir, Concat({"--json"}, args));
  keep.reset();
  EXPECT_EQ(run.Status, 1) << run.Out << run.Err;
  const std::vector<TJson> summaries = Summaries(JsonLines(run.Out));
  ASSERT_EQ(summaries.size(), 1u) << run.Out;
  EXPECT_EQ(summaries[0]["state"].String, "failed") << run.Out;
  EXPECT_EQ(summaries[0]["cause"].String, c.Word) << run.Out << run.Err;
  EXPECT_FALSE(summaries[0]["message"].String.empty()) << run.Out;
  // Standard error says it in a sentence, with the engine's text after it.
  EXPECT_NE(run.Err.find(": " + CauseSentence(c.End) + ". Details: "), std::string::npos)
      << run.Err;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, ConvertCause,
    ::testing::Values(
        TCauseCase{"MissingInput",
                   [](const fixtures::TFixtureDir& ADir, std::shared_ptr<void>&,
                      std::string&) -> std::vector<std::string> {
                     return Concat(kAvi, {ADir.File("none.mp4")});
                   },
                   "input_unreadable",
                   {.Cause = TEndCause::InputUnreadable, .InputMissing = true}},
        TCauseCase{
            "MissingOutputFolder",
            [](const fixtures::TFixtureDir& ADir, std::shared_ptr<void>&,
               std::string&) -> std::vector<std::string> {
              return {"-o", ADir.File("gone/out.avi"), "-x", "vcodec=mpeg4", ADir.File("clip.mp4")};
            },
            "folder_missing",
            {.Cause = TEndCause::OutputUnwritable, .Problem = TOutputProblem::FolderMissing}},
        TCauseCase{"ReadOnlyOutputFolder",
                   [](const fixtures::TFixtureDir& ADir, std::shared_ptr<void>& AKeep,
                      std::string& ASkip) -> std::vector<std::string> {
                     const std::string folder = ADir.File("readonly");
                     if (geteuid() == 0) {
                       // Permissions do not stop root: a read-only mount does.
                       auto mounted = std::make_shared<TMount>(folder, MS_RDONLY, "size=64k");
                       ASkip = mounted->Error;
                       AKeep = mounted;
                     } else {
                       fs::create_directories(folder);
                       fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
                     }
                     return Concat(kAvi, {"-d", folder, ADir.File("clip.mp4")});
                   },
                   "read_only",
                   {.Cause = TEndCause::OutputUnwritable, .Problem = TOutputProblem::ReadOnly}},
        TCauseCase{"FullDisk",
                   [](const fixtures::TFixtureDir& ADir, std::shared_ptr<void>& AKeep,
                      std::string&) -> std::vector<std::string> {
                     // A 64 KiB file system, else a 64 KiB limit on the files written.
                     const std::string folder = ADir.File("small");
                     auto mounted = std::make_shared<TMount>(folder, 0, "size=64k");
                     if (mounted->Error.empty())
                       AKeep = mounted;
                     else
                       AKeep = std::make_shared<TFileSizeLimit>(64 * 1024);
                     return Concat(kAvi, {"-x", "b=4000k", "-d", folder, ADir.File("clip.mp4")});
                   },
                   "disk_full",
                   {.Cause = TEndCause::OutputUnwritable, .Problem = TOutputProblem::DiskFull}}),
    [](const ::testing::TestParamInfo<TCauseCase>& AInfo) { return AInfo.param.Name; });

}  // namespace
