// The velnor-convert tool as a user runs it: outputs, naming, exit status, messages, Ctrl-C.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "MediaFixtures.h"
#include "ToolRun.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace fs = std::filesystem;

namespace {

// velnor-convert started in the background.
class TChild : public TToolChild {
 public:
  // Binds the base class to the converter's executable; the fixture folder and the arguments are
  // handed on as they are.
  TChild(const fixtures::TFixtureDir& ADir, std::vector<std::string> AArgs)
      : TToolChild(VELNOR_CONVERT_TOOL, ADir, std::move(AArgs)) {}
};

// Starts the converter and blocks until it exits. The child object lives only for this call, so
// every run here is finished before the next step of a test.
TToolRun RunTool(const fixtures::TFixtureDir& ADir, const std::vector<std::string>& AArgs) {
  TChild child(ADir, AArgs);
  return child.Wait();
}

// Opens a media file and gives its duration in µs; -1 when it cannot be read.
int64_t MediaDuration(const std::string& APath) {
  // The context starts null so that avformat_open_input allocates it. When opening fails, FFmpeg
  // frees it itself, which is why that path returns -1 without closing.
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, APath.c_str(), nullptr, nullptr) < 0)
    return -1;
  int64_t duration = -1;
  // The duration stays -1 when the stream info cannot be found or the file holds no streams. So a
  // file that opens but is empty still reads as unusable. ctx->duration is in AV_TIME_BASE units,
  // which are microseconds.
  if (avformat_find_stream_info(ctx, nullptr) >= 0 && ctx->nb_streams > 0) {
    duration = ctx->duration;
  }
  // Reached on every path where the open succeeded, so each opened context is closed.
  avformat_close_input(&ctx);
  return duration;
}

// Each "-x" takes one key=value. Appended to a run, these pick the codecs and the 128000 audio bit
// rate used for the .avi outputs throughout this file.
const std::vector<std::string> kAviOptions = {"-x", "vcodec=mpeg4", "-x", "acodec=libmp3lame",
                                              "-x", "ab=128000"};

// A is taken by value, so the caller's list is untouched. For example, Concat({"-o", out}, {"-x",
// "ab=1"}) gives {"-o", out, "-x", "ab=1"}. The tests use it to put the codec options after the
// input names.
std::vector<std::string> Concat(std::vector<std::string> A, const std::vector<std::string>& B) {
  A.insert(A.end(), B.begin(), B.end());
  return A;
}

class VelnorConvertTool : public ::testing::Test {
 protected:
  // Lowers FFmpeg's log level to errors so that making the clip prints no encoder chatter. The
  // clip is built once for the whole suite in the shared folder. Tests never touch it directly and
  // work on copies, so one test cannot change another's input.
  static void SetUpTestSuite() {
    av_log_set_level(AV_LOG_ERROR);
    Dir = new fixtures::TFixtureDir;
    Clip = new std::string(Dir->File("clip.mp4"));
    fixtures::MakeClip(*Clip, fixtures::StandardSpec("mp4"));
  }
  // Clip is deleted before Dir, the folder its path points into.
  static void TearDownTestSuite() {
    delete Clip;
    delete Dir;
  }

  // A private copy of the clip under AName in the test's own folder.
  std::string CopyClip(const std::string& AName) {
    // fs::copy_file with default options throws when the target exists, so each name can be copied
    // only once per test.
    const std::string path = FDir.File(AName);
    fs::copy_file(*Clip, path);
    return path;
  }

  // Shared by every test in the suite and set only in SetUpTestSuite.
  static fixtures::TFixtureDir* Dir;
  static std::string* Clip;
  // Per test: gtest builds a new fixture object for each test, so every test gets an empty folder
  // of its own.
  fixtures::TFixtureDir FDir;
};

fixtures::TFixtureDir* VelnorConvertTool::Dir = nullptr;
std::string* VelnorConvertTool::Clip = nullptr;

TEST_F(VelnorConvertTool, ConvertsEveryInputAndSummarises) {
  const std::string a = CopyClip("a.mp4");
  const std::string b = CopyClip("b.mp4");
  // Two inputs with "-j 2". Each output is named after its input with the extension swapped, for
  // example a.mp4 -> a.avi.
  const TToolRun run = RunTool(FDir, Concat({"-j", "2", "--ext", ".avi", a, b}, kAviOptions));
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(run.Err, "");
  for (const auto& [input, output] : {std::pair{a, "a.avi"}, std::pair{b, "b.avi"}}) {
    // 1500000 µs is 1.5 s. The clip is 2 s long, so the output must hold most of it.
    EXPECT_GT(MediaDuration(FDir.File(output)), 1500000) << output;
    // The two spaces after "finished" pad the status word to a fixed width.
    EXPECT_NE(run.Out.find("finished  " + input + " -> " + FDir.File(output)), std::string::npos)
        << run.Out;
    // The whole 2 s were converted, and the output was read back and found whole.
    const size_t line = run.Out.find(" -> " + FDir.File(output) + "  ");
    // The search text ends in two spaces, so it only matches the row where more columns follow the
    // output name.
    ASSERT_NE(line, std::string::npos) << run.Out;
    // If there is no newline after the row, find gives npos and substr clamps to the end of the
    // text.
    const std::string summary = run.Out.substr(line, run.Out.find('\n', line) - line);
    EXPECT_NE(summary.find("  00:00:02  "), std::string::npos) << summary;
    // "  verified" is 10 characters, so this checks that the row ends with it.
    EXPECT_EQ(summary.substr(summary.size() - 10), "  verified") << summary;
  }
}

TEST_F(VelnorConvertTool, RenamesOrOverwritesExistingOutputs) {
  const std::string a = CopyClip("a.mp4");
  // The temporary stream writes "old" and is closed at the end of the statement, before the tool
  // runs.
  std::ofstream(FDir.File("a.mp3")) << "old";
  const std::vector<std::string> mp3 = {"-x", "acodec=libmp3lame", "-x", "vn=1"};

  // The extension is given without a dot here; elsewhere it is ".avi". The first run uses the
  // default policy, which keeps a.mp3 and writes a_1.mp3.
  TToolRun run = RunTool(FDir, Concat({"--ext", "mp3", a}, mp3));
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_EQ(ReadFileText(FDir.File("a.mp3")), "old");
  EXPECT_GT(MediaDuration(FDir.File("a_1.mp3")), 0);

  // With --overwrite, a.mp3 is replaced. No further numbered name such as a_2.mp3 appears.
  run = RunTool(FDir, Concat({"--overwrite", "--ext", "mp3", a}, mp3));
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_GT(MediaDuration(FDir.File("a.mp3")), 0);
  EXPECT_FALSE(fs::exists(FDir.File("a_2.mp3")));
}

TEST_F(VelnorConvertTool, RefusesToWriteOverAnInput) {
  const std::string a = CopyClip("a.mp4");
  const auto before = fs::file_size(a);
  for (const char* policy : {"--rename", "--overwrite"}) {
    // "./a.mp4" names the input through a different spelling. The refusal therefore has to come
    // from comparing the files, not the strings.
    const TToolRun run = RunTool(FDir, {policy, "-o", FDir.File("./a.mp4"), a});
    EXPECT_EQ(run.Status, 1) << policy;
    EXPECT_NE(run.Err.find("same file as an input"), std::string::npos) << run.Err;
    // Under both policies the input keeps its size, so nothing was written into it.
    EXPECT_EQ(fs::file_size(a), before);
  }
}

TEST_F(VelnorConvertTool, CutsThePartAsked) {
  const std::string a = CopyClip("a.mp4");
  const std::string out = FDir.File("part.avi");
  // A start of 0.32 s and an end of 00:00:01.82 leave 1.82 − 0.32 = 1.5 s. This is checked next to
  // within 60 ms.
  const TToolRun run =
      RunTool(FDir, Concat({"-o", out, "--start", "0.32", "--end", "00:00:01.82", a}, kAviOptions));
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NEAR(static_cast<double>(MediaDuration(out)), 1500000.0, 60000.0);
  // The duration column shows whole seconds, so 1.5 s appears as 00:00:01.
  EXPECT_NE(run.Out.find("  00:00:01  "), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("verified"), std::string::npos) << run.Out;
}

TEST_F(VelnorConvertTool, BadEditsAreUsageErrorsBeforeAnythingIsWritten) {
  const std::string a = CopyClip("a.mp4");
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } kCases[] = {
      {{"--start", "5"}, "--start 00:00:05.000 is past the end of " + a},
      {{"--start", "1", "--end", "0.5"}, "--end 00:00:00.500 is not after the start 00:00:01.000"},
      {{"--duration", "1:2:3:4"}, "--duration needs a time"},
  };
  for (const auto& c : kCases) {
    // The same folder name serves every case. Because it must never be created, nothing has to be
    // cleaned up between cases.
    const std::string outDir = FDir.File("edits_out");
    const TToolRun run = RunTool(
        FDir, Concat(Concat({"-d", outDir, "--ext", ".avi"}, c.Args), Concat({a}, kAviOptions)));
    // Status 2 marks a usage error, as opposed to 1 for an input that failed.
    EXPECT_EQ(run.Status, 2) << c.Args[0];
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    EXPECT_FALSE(fs::exists(outDir)) << "nothing is written, not even the output folder";
  }
}

TEST_F(VelnorConvertTool, ExitStatusTellsHowTheRunWent) {
  const std::string a = CopyClip("a.mp4");
  const std::string broken = FDir.File("broken.mp4");
  // 2000 random bytes stand in for a file no demuxer can read.
  fixtures::MakeRandomFile(broken, 2000);
  const struct {
    std::vector<std::string> argv;
    int status;
    const char* err;  // part of standard error
  } cases[] = {
      {{"--help"}, 0, ""},
      {{}, 2, "no input"},
      {{"--ext", ".avi", "-j", "x", a}, 2, "-j"},
      {Concat({"--ext", ".avi", FDir.File("missing.mp4"), a}, kAviOptions), 1, "missing.mp4: "},
      {Concat({"--ext", ".avi", broken}, kAviOptions), 1, "broken.mp4: "},
      {{"--ext", ".avi", "-x", "vcodec=nosuchcodec", a}, 1, "a.mp4: "},
  };
  for (const auto& c : cases) {
    const TToolRun run = RunTool(FDir, c.argv);
    EXPECT_EQ(run.Status, c.status) << run.Err;
    EXPECT_NE(run.Err.find(c.err), std::string::npos) << run.Err;
    // A refused input is named once, even where the engine's message names it first.
    EXPECT_EQ(run.Err.find(std::string(c.err) + FDir.Path()), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out.find(std::string(c.err) + FDir.Path()), std::string::npos) << run.Out;
  }
  // The working input of the mixed run was converted all the same.
  EXPECT_GT(MediaDuration(FDir.File("a.avi")), 0);
  // The usage text goes to standard output.
  EXPECT_NE(RunTool(FDir, {"--help"}).Out.find("Usage: velnor-convert"), std::string::npos);
}

TEST_F(VelnorConvertTool, InputsWithNothingToDecodeFailAndLeaveNoFile) {
  const std::string wav = FDir.File("whole.wav");
  fixtures::MakeClip(wav, fixtures::StandardSpec("wav"));
  const std::string headerOnly = FDir.File("header-only.wav");
  // Cutting at the "data" chunk leaves a WAV header with no samples.
  fixtures::MakeCutAtData(wav, headerOnly, "data");
  fixtures::TClipSpec clip = fixtures::StandardSpec("mp4");
  // faststart puts the moov header before mdat. Cutting at "mdat" then leaves a file that opens
  // but holds no samples, where otherwise the cut would remove the header as well.
  clip.MuxOptions = {{"movflags", "faststart"}};
  const std::string mp4 = FDir.File("whole.mp4");
  fixtures::MakeClip(mp4, clip);
  const std::string cut = FDir.File("cut.mp4");
  fixtures::MakeCutAtData(mp4, cut, "mdat");
  for (const auto& [input, output] : {std::pair{headerOnly, FDir.File("header-only.mp3")},
                                      std::pair{cut, FDir.File("cut.avi")}}) {
    const TToolRun run =
        RunTool(FDir, Concat({"--ext", fs::path(output).extension().string(), input}, kAviOptions));
    EXPECT_EQ(run.Status, 1) << run.Out;
    EXPECT_NE(
        run.Err.find(input + ": the input file cannot be opened or decoded. Details: no audio or "
                             "video could be decoded from it"),
        std::string::npos)
        << run.Err;
    // "failed    " is padded to 10 characters, like "finished  " and "stopped   ", so the names
    // line up.
    EXPECT_NE(run.Out.find("failed    " + input), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("finished"), std::string::npos) << run.Out;
    // The message names the input once, in the summary and on standard error.
    EXPECT_EQ(run.Out.find(input + ": " + input), std::string::npos) << run.Out;
    EXPECT_EQ(run.Err.find(input + ": " + input), std::string::npos) << run.Err;
    // A failed input leaves no output file at all.
    EXPECT_FALSE(fs::exists(output)) << output;
  }
}

TEST_F(VelnorConvertTool, InputEndingEarlyFinishesWithAWarningInTheSummary) {
  // An MP4 that promises 2 s while its sample data breaks off half-way, as a partial download.
  fixtures::TClipSpec clip = fixtures::StandardSpec("mp4");
  // With faststart the header that announces 2 s sits at the front, so it survives the truncation.
  clip.MuxOptions = {{"movflags", "faststart"}};
  const std::string whole = FDir.File("whole.mp4");
  fixtures::MakeClip(whole, clip);
  const std::string cut = FDir.File("cut.mp4");
  fixtures::MakeTruncated(whole, cut);
  const TToolRun run = RunTool(FDir, Concat({"--ext", ".avi", cut}, kAviOptions));
  // Status 0: an input that ends early still counts as a success.
  EXPECT_EQ(run.Status, 0) << run.Err;
  const size_t line = run.Out.find("finished  " + cut + " -> ");
  ASSERT_NE(line, std::string::npos) << run.Out;
  const std::string summary = run.Out.substr(line, run.Out.find('\n', line) - line);
  // "0:0" only pins the minutes and the tens of seconds, because the exact point where the data
  // ends depends on the cut.
  EXPECT_NE(summary.find("  verified  warning: the input ends at 0:0"), std::string::npos)
      << summary;
  EXPECT_NE(summary.find(" although it announces 0:02.0"), std::string::npos) << summary;
  EXPECT_NE(summary.find("; everything there was converted"), std::string::npos) << summary;
}

// A 6 s input in ADir, for a conversion that reads it at its own rate ("-i re=1"): it lasts
// about as long, so its first progress line comes while it is still running.
std::string MakeLongClip(const fixtures::TFixtureDir& ADir) {
  const std::string input = ADir.File("long.mp4");
  fixtures::TClipSpec clipSpec = fixtures::StandardSpec("mp4");
  // Six seconds makes the test thresholds clear: a full output exceeds 5500000 µs and a stopped
  // one falls short of it.
  clipSpec.DurationSec = 6.0;
  fixtures::MakeClip(input, clipSpec);
  return input;
}

// Reads AChild's output until its first progress line; false when none came.
bool WaitForProgress(TChild& AChild) {
  std::string line;
  // Lines without '%' are thrown away. The loop ends with false once ReadLine fails, when output
  // ended before any progress line.
  while (AChild.ReadLine(line))
    if (line.find('%') != std::string::npos)
      return true;
  return false;
}

TEST_F(VelnorConvertTool, KilledRunLeavesOnlyItsPartFileAndTheNextRunRemovesIt) {
  const std::string input = MakeLongClip(FDir);
  const std::string output = FDir.File("long.avi");
  // The unfinished file sits next to the output under a hidden name: a dot, then the output name,
  // then ".velnor-part".
  const std::string part = FDir.File(".long.avi.velnor-part");
  {
    TChild child(FDir, Concat({"-i", "re=1", "--ext", ".avi", input}, kAviOptions));
    ASSERT_TRUE(WaitForProgress(child)) << "no progress line";
    EXPECT_TRUE(fs::exists(part));
    EXPECT_FALSE(fs::exists(output)) << "no file under the final name while it converts";
    // SIGKILL cannot be caught, so the tool gets no chance to tidy up. The part file must
    // therefore still be there after the child is gone.
    child.Signal(SIGKILL);
    child.Wait();
  }
  EXPECT_TRUE(fs::exists(part));
  EXPECT_FALSE(fs::exists(output));
  // The next start removes the unfinished file and gives the output the same name.
  const TToolRun run = RunTool(FDir, Concat({"--ext", ".avi", input}, kAviOptions));
  EXPECT_EQ(run.Status, 0) << run.Err;
  EXPECT_NE(run.Out.find("removed " + part + ", an unfinished output of an earlier run"),
            std::string::npos)
      << run.Out;
  EXPECT_FALSE(fs::exists(part));
  // More than 5.5 s of the 6 s clip, so the rerun converted the whole input.
  EXPECT_GT(MediaDuration(output), 5500000);
}

TEST_F(VelnorConvertTool, StopSignalsStopWithAValidShortenedFileUnderItsName) {
  const std::string input = MakeLongClip(FDir);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const std::string output = FDir.File("long.avi");
    // Removes the previous round's output so that this round writes long.avi again and not a
    // renamed copy.
    fs::remove(output);
    TChild child(FDir, Concat({"-i", "re=1", "--ext", ".avi", input}, kAviOptions));
    ASSERT_TRUE(WaitForProgress(child)) << "no progress line";
    child.Signal(signal);
    const TToolRun run = child.Wait();
    // 128 plus the signal number: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.
    EXPECT_EQ(run.Status, 128 + signal) << run.Out << run.Err;
    EXPECT_NE(run.Out.find("stopped   " + input + " -> " + output), std::string::npos) << run.Out;
    const int64_t duration = MediaDuration(output);
    EXPECT_GT(duration, 0);
    // Shorter than the full 6 s but readable, and the part file is gone, so the stopped output was
    // moved to its final name.
    EXPECT_LT(duration, 5500000);
    EXPECT_FALSE(fs::exists(FDir.File(".long.avi.velnor-part")));
  }
}

}  // namespace
