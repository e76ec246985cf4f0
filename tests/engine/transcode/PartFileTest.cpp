// Unfinished outputs: a task writes under the part name and the output takes its own name
// only when it is closed (finished or stopped); outputs that are not regular files are written
// in place; part files an earlier run left behind are removed, and only those.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "LogCapture.h"
#include "OutputInspection.h"
#include "TaskTestSupport.h"
#include "ToolRun.h"
#include "core/TextFormat.h"
#include "engine/task/OutputVerifier.h"
#include "engine/transcode/PartFile.h"

namespace fs = std::filesystem;

namespace {

TEST(PartFile, NameIsHiddenBesideTheOutputWithTheMarkedSuffix) {
  const std::pair<std::string, std::string> cases[] = {
      {"/out/clip.mp4", "/out/.clip.mp4.velnor-part"},
      {"clip.mp4", ".clip.mp4.velnor-part"},
      {"/视频/输出 文件.avi", "/视频/.输出 文件.avi.velnor-part"},
      {"out/.hidden", "out/..hidden.velnor-part"}};
  for (const auto& [output, part] : cases) {
    EXPECT_EQ(PartFileName(output), part);
    EXPECT_TRUE(IsPartFileName(fs::path(part).filename().string())) << part;
  }
  for (const char* other : {"clip.mp4", "clip.mp4.velnor-part", ".velnor-part",
                            ".clip.mp4.velnor-partial", ".clip.mp4.velnor-part.bak"})
    EXPECT_FALSE(IsPartFileName(other)) << other;
}

// A task converting the standard MP4 clip into AOutput as MPEG-4 video in AVI, showing each
// decoded picture to the custom hook.
void SetUpHookedTask(TFFmpeg& ATask, const std::string& AOutput) {
  ASSERT_TRUE(ATask.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo;
  oo.VideoCodec = "mpeg4";
  oo.AudioCodec = "mp2";
  oo.CustomHook = true;
  ASSERT_TRUE(ATask.SetOutputFile(AOutput, &oo)) << ATask.LastErrMsg();
}

TEST(PartFile, OutputTakesItsNameOnlyWhenTheTaskHasClosedIt) {
  fixtures::TFixtureDir dir;
  const std::string out = dir.File("out.avi");
  std::ofstream(out) << "older file";
  TFFmpeg task(20);
  SetUpHookedTask(task, out);
  std::string underTheName;
  bool partWhileConverting = false;
  task.OnCustomHook = [&](TCustomFFmpeg*, THookInfo& AInfo) {
    if (AInfo.FrameNumber == 10) {
      underTheName = ReadFileText(out);
      partWhileConverting = FileExists(PartFileName(out));
    }
    AInfo.Update = false;
  };
  std::string error;
  ASSERT_TRUE(RunTask(task, &error)) << error;
  EXPECT_EQ(underTheName, "older file");
  EXPECT_TRUE(partWhileConverting);
  EXPECT_FALSE(FileExists(PartFileName(out)));
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_NE(s.First(AVMEDIA_TYPE_VIDEO), nullptr);
  EXPECT_NEAR(static_cast<double>(s.First(AVMEDIA_TYPE_VIDEO)->Frames()), 50.0, 2.0);
}

TEST(PartFile, StoppedOutputIsClosedProperlyAndTakesItsName) {
  fixtures::TFixtureDir dir;
  const std::string out = dir.File("out.avi");
  TFFmpeg task(20);
  SetUpHookedTask(task, out);
  task.OnCustomHook = [&](TCustomFFmpeg* ASender, THookInfo& AInfo) {
    if (AInfo.FrameNumber == 10)
      ASender->Stop(false);
    AInfo.Update = false;
  };
  EXPECT_FALSE(RunTask(task));
  EXPECT_FALSE(task.FatalException()) << task.FatalMessage();
  EXPECT_FALSE(FileExists(PartFileName(out)));
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_NE(s.First(AVMEDIA_TYPE_VIDEO), nullptr);
  EXPECT_GT(s.First(AVMEDIA_TYPE_VIDEO)->Frames(), 0);
  EXPECT_LT(s.First(AVMEDIA_TYPE_VIDEO)->Frames(), 50);
}

// A task stopped before it wrote a packet leaves nothing: its output would hold a header and no
// stream (a 258-byte MP4 no player shows).
TEST(PartFile, OutputStoppedBeforeItsFirstPacketIsNotKept) {
  fixtures::TFixtureDir dir;
  const std::string out = dir.File("out.avi");
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo;
  oo.VideoCodec = "mpeg4";
  oo.DisableAudio = true;
  oo.CustomHook = true;
  ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
  // The first picture stops the task in the hook, before the encoder has had any picture.
  bool stopped = false;
  task.OnCustomHook = [&](TCustomFFmpeg* ASender, THookInfo& AInfo) {
    if (!stopped)
      ASender->Stop(false);
    stopped = true;
    AInfo.Update = false;
  };
  EXPECT_FALSE(RunTask(task));
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(task.FatalException()) << task.FatalMessage();
  EXPECT_FALSE(FileExists(out));
  EXPECT_FALSE(FileExists(PartFileName(out)));
}

// A failed task leaves nothing under its output's name: neither the part file of a write that
// failed (the disk filled up: a file-size limit here) nor a closed output that does not hold
// what was converted; a file that had the name before stays when the task never replaced it.
TEST(PartFile, FailedTaskLeavesNothingUnderTheOutputsName) {
  struct TCase {
    const char* Name;
    bool OlderFile;      // a file of the output's name exists before the run
    bool FileSizeLimit;  // writes beyond 64 KiB fail while the task runs
    bool Damaged;        // the closed output is damaged before its check
    const char* Told;    // what the message says of the output
    const char* Left;    // what stays under the name: the older file's text, or nothing
  };
  const TCase cases[] = {
      {"write fails", false, true, false, "(the unfinished output %s was removed)", nullptr},
      {"write fails over an older file", true, true, false,
       "(the unfinished output %s was removed)", "older file"},
      {"check fails", false, false, true, "(the output was removed)", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fixtures::TFixtureDir dir;
    const std::string out = dir.File("out.avi");
    if (c.OlderFile)
      std::ofstream(out) << "older file";
    TFFmpeg task(20);
    ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
    TOutputOptions oo;
    oo.VideoCodec = "mpeg4";
    oo.AudioCodec = "mp2";
    oo.VideoBitrate = 2000000;
    ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
    if (c.Damaged) {
      task.OnVerifyOutput = [](const TOutputCheck& ACheck) {
        fixtures::MakeTruncated(ACheck.FileName, ACheck.FileName + ".half");
        fs::rename(ACheck.FileName + ".half", ACheck.FileName);
        return VerifyOutput(ACheck);
      };
    }
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    void (*previousHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    if (c.FileSizeLimit) {
      rlimit small = previous;
      small.rlim_cur = 64 * 1024;
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    std::string error;
    const bool finished = RunTask(task, &error);
    setrlimit(RLIMIT_FSIZE, &previous);
    signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(task.FatalException());
    EXPECT_NE(error.find(FormatText(c.Told, out.c_str())), std::string::npos) << error;
    EXPECT_FALSE(FileExists(PartFileName(out)));
    if (c.Left)
      EXPECT_EQ(ReadFileText(out), c.Left);
    else
      EXPECT_FALSE(FileExists(out));
  }
}

TEST(PartFile, OutputAnotherConversionWritesIsRefused) {
  fixtures::TFixtureDir dir;
  const std::string out = dir.File("out.avi");
  TPartFile other;
  ASSERT_EQ(other.Create(out), 0);
  TFFmpeg task(20);
  SetUpHookedTask(task, out);
  std::string error;
  EXPECT_FALSE(RunTask(task, &error));
  EXPECT_EQ(error, out + ": another conversion is writing this output");
  EXPECT_TRUE(FileExists(PartFileName(out))) << "the other conversion's part file stays";
  EXPECT_FALSE(FileExists(out));
  other.Discard();
  EXPECT_FALSE(FileExists(PartFileName(out)));
}

TEST(PartFile, OutputThatIsNotARegularFileIsWrittenInPlaceAndKept) {
  fixtures::TFixtureDir dir;
  const std::string pipe = dir.File("pipe.ts");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::atomic<int64_t> received{0};
  std::thread reader([&] {
    const int fd = open(pipe.c_str(), O_RDONLY | O_CLOEXEC);
    char buf[65536];
    ssize_t n = 0;
    while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0)
      received += n;
    if (fd >= 0)
      close(fd);
  });
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo;
  oo.FileFormat = "mpegts";
  oo.VideoCodec = "mpeg2video";
  oo.AudioCodec = "mp2";
  ASSERT_TRUE(task.SetOutputFile(pipe, &oo)) << task.LastErrMsg();
  std::string error;
  EXPECT_TRUE(RunTask(task, &error)) << error;
  // Lets the reader go even when the task never opened the pipe.
  const int unblock = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (unblock >= 0)
    close(unblock);
  reader.join();
  EXPECT_GT(received.load(), 10000);
  struct stat st {};
  ASSERT_EQ(stat(pipe.c_str(), &st), 0) << "the pipe is still there";
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(FileExists(PartFileName(pipe)));
}

// Writes AText into APath and dates its last change ASeconds back from now.
void MakeFileWrittenAgo(const std::string& APath, int ASeconds) {
  std::ofstream(APath) << "unfinished";
  const auto when = std::chrono::system_clock::now() - std::chrono::seconds(ASeconds);
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
  const struct timespec times[2] = {{ns / 1000000000, ns % 1000000000},
                                    {ns / 1000000000, ns % 1000000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, APath.c_str(), times, 0), 0);
}

TEST(PartFile, RemovesOnlyPartFilesNoProgramWritesThatAreOlderThanTheProcess) {
  fixtures::TFixtureDir dir;
  const std::string stale = dir.File(".a.mp4.velnor-part");
  MakeFileWrittenAgo(stale, 3600);
  // Written after this process started: another program may be writing it.
  const std::string recent = dir.File(".b.mp4.velnor-part");
  MakeFileWrittenAgo(recent, -60);
  // Old, but a writer holds it.
  TPartFile writer;
  ASSERT_EQ(writer.Create(dir.File("c.mp4")), 0);
  MakeFileWrittenAgo(PartFileName(dir.File("c.mp4")), 3600);
  const std::vector<std::string> notOurs = {dir.File("d.mp4"), dir.File(".d.mp4.velnor-partial"),
                                            dir.File("e.mp4.velnor-part")};
  for (const std::string& path : notOurs)
    MakeFileWrittenAgo(path, 3600);
  fs::create_directory(dir.File(".f.mp4.velnor-part"));

  TLogCapture log;
  EXPECT_EQ(RemoveStalePartFiles(dir.Path()), std::vector<std::string>{stale});
  EXPECT_FALSE(FileExists(stale));
  EXPECT_TRUE(log.Has(llInfo, "Removed the unfinished output " + stale));
  EXPECT_TRUE(FileExists(recent));
  EXPECT_TRUE(FileExists(PartFileName(dir.File("c.mp4"))));
  for (const std::string& path : notOurs)
    EXPECT_TRUE(FileExists(path)) << path;
  EXPECT_TRUE(fs::is_directory(dir.File(".f.mp4.velnor-part")));
  EXPECT_TRUE(RemoveStalePartFiles(dir.File("no-such-folder")).empty());
  writer.Discard();
}

}  // namespace
