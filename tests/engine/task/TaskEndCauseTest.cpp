// How a task ends: the cause its end reports, one fixture per cause, each a real fault (a
// removed or undecodable input, an encoder refusing a setting, an output folder gone or
// read-only, a full disk, an output damaged before its check), and the engine's own text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "LogCapture.h"
#include "MediaFixtures.h"
#include "TaskTestSupport.h"
#include "engine/task/FFmpegTask.h"
#include "engine/task/OutputVerifier.h"
#include "engine/transcode/TaskFailure.h"

namespace fs = std::filesystem;

namespace {

// Makes a folder unwritable for whoever runs the test: permissions for a user, the immutable
// attribute for root (whom permissions do not stop). Undone when it goes.
class TUnwritableFolder {
 public:
  // A user loses write permission through mode 0555. For root, the folder is opened and the
  // immutable flag is added to its current flags. FMade stays false if open, reading the flags or
  // writing them fails, and the caller then skips the case.
  explicit TUnwritableFolder(const std::string& AFolder) : FFolder(AFolder) {
    if (geteuid() != 0) {
      FMade = chmod(FFolder.c_str(), 0555) == 0;
      return;
    }
    FAttributes = open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (FAttributes >= 0 && ioctl(FAttributes, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      FMade = ioctl(FAttributes, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  // The undo path depends on how the folder was made unwritable. With a descriptor, the immutable
  // flag is cleared only if this object set it, and the descriptor is always closed. Without one,
  // mode 0755 is set back only after a successful chmod.
  ~TUnwritableFolder() {
    if (FAttributes >= 0) {
      int flags = 0;
      if (FMade && ioctl(FAttributes, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ioctl(FAttributes, FS_IOC_SETFLAGS, &flags);
      }
      close(FAttributes);
    } else if (FMade) {
      chmod(FFolder.c_str(), 0755);
    }
  }
  // A copy would share the descriptor and undo the change twice, so copying is forbidden.
  TUnwritableFolder(const TUnwritableFolder&) = delete;
  TUnwritableFolder& operator=(const TUnwritableFolder&) = delete;

  bool Made() const { return FMade; }

 private:
  std::string FFolder;
  // -1 means no descriptor was opened, which selects the permission path in the destructor.
  int FAttributes = -1;
  bool FMade = false;
};

// One way for a task to fail.
struct TCauseCase {
  const char* Name;
  // Sets up ATask in ADir and may change the files afterwards, before the run; what must live
  // until the run is over goes into AKeep. Returns why the machine cannot make the fault, or
  // nothing.
  std::function<std::string(TFFmpeg& ATask, fixtures::TFixtureDir& ADir,
                            std::shared_ptr<void>& AKeep)>
      Make;
  // Cause, Setting and Problem are compared field by field with the task's EndReason. Message only
  // has to appear somewhere in the error text.
  TEndCause Cause;
  TRefusedSetting Setting;
  TOutputProblem Problem;
  const char* Message;  // a part of the engine's own text
};

class TaskEndCause : public ::testing::TestWithParam<TCauseCase> {};

TEST_P(TaskEndCause, TheFailureReportsItsCauseAndTheEnginesText) {
  const TCauseCase& c = GetParam();
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  std::shared_ptr<void> keep;
  // Make runs before the log capture and the run. A non-empty answer skips the case instead of
  // failing it.
  const std::string cannot = c.Make(task, dir, keep);
  if (!cannot.empty())
    GTEST_SKIP() << cannot;
  // The ASSERTs inside SetUpTask return only from that helper. A fatal failure there must stop the
  // test here, or the run would start on a half-set task.
  if (HasFatalFailure())
    return;
  // The capture starts after setup, so the refusal count below sees only the run's lines.
  TLogCapture log;
  std::string error;
  EXPECT_FALSE(RunTask(task, &error));
  EXPECT_TRUE(task.FatalException());
  EXPECT_NE(error.find(c.Message), std::string::npos) << error;
  const TCustomFFmpeg::TEndReason reason = task.EndReason();
  EXPECT_EQ(reason.Cause, c.Cause) << error;
  EXPECT_EQ(reason.Setting, c.Setting) << error;
  EXPECT_EQ(reason.Problem, c.Problem) << error;
  // The encoder's trials log nothing: the library says why it refused once.
  const auto lines = log.Lines();
  // These are the phrases of the library's own refusals. A line counts if it holds any one of
  // them.
  const auto refusals = std::count_if(lines.begin(), lines.end(), [](const TLogLine& ALine) {
    return ALine.Msg.find("does not support") != std::string::npos ||
           ALine.Msg.find("bitrate above max bitrate") != std::string::npos ||
           ALine.Msg.find("sample rate is too high") != std::string::npos ||
           ALine.Msg.find("too many channels") != std::string::npos;
  });
  // A refused encoder must log its reason exactly once, and every other cause must log none.
  EXPECT_EQ(refusals, c.Cause == TEndCause::EncoderRefused ? 1 : 0);
}

// The standard clip copied into ADir under AName: a file the test may change.
std::string OwnClip(fixtures::TFixtureDir& ADir, const std::string& AName) {
  // A copy lets a case delete or change its input without touching the shared clip.
  const std::string path = ADir.File(AName);
  fs::copy_file(TClips::Instance().Path("mp4"), path);
  return path;
}

// Sets up ATask from the standard clip into AOutput with AOptions.
void SetUpTask(TFFmpeg& ATask, const std::string& AInput, const std::string& AOutput,
               TOutputOptions AOptions) {
  // If adding the input fails, the output is never set. The caller notices through
  // HasFatalFailure.
  ASSERT_TRUE(ATask.AddInputFile(AInput, nullptr)) << ATask.LastErrMsg();
  ASSERT_TRUE(ATask.SetOutputFile(AOutput, &AOptions)) << ATask.LastErrMsg();
}

// Audio is turned off, so the only output stream is video. This is why the expected texts name
// stream #0.0.
TOutputOptions Video(const char* ACodec) {
  TOutputOptions o;
  o.VideoCodec = ACodec;
  o.DisableAudio = true;
  return o;
}

// The mirror of Video: video is off, so stream #0.0 is the sound.
TOutputOptions Sound(const char* ACodec) {
  TOutputOptions o;
  o.AudioCodec = ACodec;
  o.DisableVideo = true;
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, TaskEndCause,
    ::testing::Values(
        TCauseCase{
            "InputRemovedBeforeTheRun",
            [](TFFmpeg& ATask, fixtures::TFixtureDir& ADir, std::shared_ptr<void>&) -> std::string {
              const std::string in = OwnClip(ADir, "in.mp4");
              SetUpTask(ATask, in, ADir.File("out.avi"), Video("mpeg4"));
              // The file is removed after AddInputFile accepted it, so the fault shows up in the
              // run rather than at setup.
              fs::remove(in);
              return {};
            },
            TEndCause::InputUnreadable, TRefusedSetting::Unknown, TOutputProblem::Unknown,
            "in.mp4: No such file or directory"},
        TCauseCase{
            "InputWithNothingToDecode",
            [](TFFmpeg& ATask, fixtures::TFixtureDir& ADir, std::shared_ptr<void>&) -> std::string {
              fixtures::TClipSpec clip = fixtures::StandardSpec("mp4");
              // faststart puts the index ahead of the sample data. A copy cut where the "mdat"
              // data starts still has its index, yet the run finds nothing to decode, as the
              // expected text states.
              clip.MuxOptions = {{"movflags", "faststart"}};
              const std::string whole = ADir.File("whole.mp4");
              fixtures::MakeClip(whole, clip);
              const std::string cut = ADir.File("cut.mp4");
              fixtures::MakeCutAtData(whole, cut, "mdat");
              SetUpTask(ATask, cut, ADir.File("out.avi"), Video("mpeg4"));
              return {};
            },
            TEndCause::InputUnreadable, TRefusedSetting::Unknown, TOutputProblem::Unknown,
            "no audio or video could be decoded"},
        TCauseCase{
            "FrameSizeTheEncoderRefuses",
            [](TFFmpeg& ATask, fixtures::TFixtureDir& ADir, std::shared_ptr<void>&) -> std::string {
              TOutputOptions o = Video("mpeg1video");
              // The case expects mpeg1video to refuse this picture size when it opens, which is
              // reported as FrameSize.
              o.FrameSize = {4112, 4096};
              SetUpTask(ATask, TClips::Instance().Path("mp4"), ADir.File("out.mpg"), o);
              return {};
            },
            TEndCause::EncoderRefused, TRefusedSetting::FrameSize, TOutputProblem::Unknown,
            "Error while opening encoder for output stream #0.0 (Video)"},
        TCauseCase{
            "FrameRateTheEncoderRefuses",
            [](TFFmpeg& ATask, fixtures::TFixtureDir& ADir, std::shared_ptr<void>&) -> std::string {
              TOutputOptions o = Video("mpeg2video");
              o.FrameRate = {7, 1};
              // force_fps=1 reaches the encoder through ExtOptions. The case expects the 7 fps
              // rate to be refused rather than replaced.
              o.ExtOptions = "force_fps=1";
              SetUpTask(ATask, TClips::Instance().Path("mp4"), ADir.File("out.mpg"), o);
              return {};
            },
            TEndCause::EncoderRefused, TRefusedSetting::FrameRate, TOutputProblem::Unknown,
            "Error while opening encoder for output stream #0.0 (Video)"},
        TCauseCase{
            "BitRateTheEncoderRefuses",
            [](TFFmpeg& ATask, fixtures::TFixtureDir& ADir, std::shared_ptr<void>&) -> std::string {
              TOutputOptions o = Video("mpeg4");
              // A 2 Mbit/s target above a 1 Mbit/s maximum matches the "bitrate above max bitrate"
              // refusal counted above.
              o.VideoBitrate = 2000000;
              o.VideoMaxRate = 1000000;
              o.VideoBufSize = 1000000;
              SetUpTask(ATask, TClips::Instance().Path("mp4"), ADir.File("out.avi"), o);
              return {};
            },
            TEndCause::EncoderRefused, TRefusedSetting::BitRate, TOutputProblem::Unknown,
            "Error while opening encoder for output stream #0.0 (Video)"},
        TCauseCase{
            "SampleRateTheEncoderRefuses",
            [](TFFmpeg& ATask, fixtures::TFixtureDir& ADir, std::shared_ptr<void>&) -> std::string {
              TOutputOptions o = Sound("wmav2");
              // The case expects wmav2 to refuse 96000 Hz, which is reported as SampleRate.
              o.AudioSampleRate = 96000;
              SetUpTask(ATask, TClips::Instance().Path("mp4"), ADir.File("out.wma"), o);
              return {};
            },
            TEndCause::EncoderRefused, TRefusedSetting::SampleRate, TOutputProblem::Unknown,
            "Error while opening encoder for output stream #0.0 (Audio)"},
        TCauseCase{
            "ChannelsTheEncoderRefuses",
            [](TFFmpeg& ATask, fixtures::TFixtureDir& ADir, std::shared_ptr<void>&) -> std::string {
              TOutputOptions o = Sound("wmav2");
              // The case expects wmav2 to refuse six channels, which is reported as Channels.
              o.AudioChannels = 6;
              SetUpTask(ATask, TClips::Instance().Path("mp4"), ADir.File("out.wma"), o);
              return {};
            },
            TEndCause::EncoderRefused, TRefusedSetting::Channels, TOutputProblem::Unknown,
            "Error while opening encoder for output stream #0.0 (Audio)"},
        TCauseCase{
            "OutputFolderRemovedBeforeTheRun",
            [](TFFmpeg& ATask, fixtures::TFixtureDir& ADir, std::shared_ptr<void>&) -> std::string {
              const std::string folder = ADir.File("outputs");
              fs::create_directory(folder);
              SetUpTask(ATask, TClips::Instance().Path("mp4"), folder + "/out.avi", Video("mpeg4"));
              // The folder disappears only after SetOutputFile accepted a path inside it, so
              // opening the output fails during the run.
              fs::remove(folder);
              return {};
            },
            TEndCause::OutputUnwritable, TRefusedSetting::Unknown, TOutputProblem::FolderMissing,
            "out.avi: No such file or directory"},
        TCauseCase{"OutputFolderMadeReadOnlyBeforeTheRun",
                   [](TFFmpeg& ATask, fixtures::TFixtureDir& ADir,
                      std::shared_ptr<void>& AKeep) -> std::string {
                     const std::string folder = ADir.File("outputs");
                     fs::create_directory(folder);
                     SetUpTask(ATask, TClips::Instance().Path("mp4"), folder + "/out.avi",
                               Video("mpeg4"));
                     // AKeep holds the object until the test ends. The folder therefore stays
                     // unwritable through the run and is restored when keep goes out of scope.
                     auto unwritable = std::make_shared<TUnwritableFolder>(folder);
                     AKeep = unwritable;
                     return unwritable->Made() ? ""
                                               : "this file system cannot make a folder unwritable";
                   },
                   TEndCause::OutputUnwritable, TRefusedSetting::Unknown, TOutputProblem::ReadOnly,
                   "out.avi: "},
        TCauseCase{
            "DiskFull",
            [](TFFmpeg& ATask, fixtures::TFixtureDir&, std::shared_ptr<void>&) -> std::string {
              // The device that answers every write with "no space left".
              if (access("/dev/full", W_OK) != 0)
                return "no /dev/full";
              TOutputOptions o = Video("mpeg4");
              // The path /dev/full has no file extension, so the container format is named
              // outright.
              o.FileFormat = "avi";
              // Every write to this device fails with "no space left", which the case expects to
              // be reported as DiskFull.
              SetUpTask(ATask, TClips::Instance().Path("mp4"), "/dev/full", o);
              return {};
            },
            TEndCause::OutputUnwritable, TRefusedSetting::Unknown, TOutputProblem::DiskFull,
            "/dev/full: "},
        TCauseCase{
            "OutputDamagedBeforeItsCheck",
            [](TFFmpeg& ATask, fixtures::TFixtureDir& ADir, std::shared_ptr<void>&) -> std::string {
              // The hook runs after the output was closed and replaces the output's contents
              // before the normal check. The check then fails to read the file and the task ends
              // with OutputCheckFailed.
              SetUpTask(ATask, TClips::Instance().Path("mp4"), ADir.File("out.avi"),
                        Video("mpeg4"));
              // A write that was lost: the closed file holds something else.
              ATask.OnVerifyOutput = [](const TOutputCheck& ACheck) {
                std::ofstream(ACheck.FileName, std::ios::trunc) << "not a video";
                return VerifyOutput(ACheck);
              };
              return {};
            },
            TEndCause::OutputCheckFailed, TRefusedSetting::Unknown, TOutputProblem::Unknown,
            "out.avi: the finished output could not be read back"}),
    [](const ::testing::TestParamInfo<TCauseCase>& i) { return std::string(i.param.Name); });

TEST(TaskEndCause, OutputProblemOfTheSystemsErrors) {
  // Missing paths map to FolderMissing, permission and read-only errors to ReadOnly, and quota or
  // size limits to DiskFull. Any other error number, such as EIO or EINVAL, gives Unknown.
  const std::pair<int, TOutputProblem> cases[] = {
      {ENOENT, TOutputProblem::FolderMissing}, {ENOTDIR, TOutputProblem::FolderMissing},
      {EACCES, TOutputProblem::ReadOnly},      {EPERM, TOutputProblem::ReadOnly},
      {EROFS, TOutputProblem::ReadOnly},       {ENOSPC, TOutputProblem::DiskFull},
      {EDQUOT, TOutputProblem::DiskFull},      {EFBIG, TOutputProblem::DiskFull},
      {EIO, TOutputProblem::Unknown},          {EINVAL, TOutputProblem::Unknown}};
  // The error number is printed with each failure to show which entry broke.
  for (const auto& [error, problem] : cases)
    EXPECT_EQ(OutputProblemOf(error), problem) << error;
}

// Three ends that are no failure: a finished run, a run stopped from inside, and a task stopped
// before it ran.
TEST(TaskEndCause, FinishedAndStoppedTasksReportNoFailure) {
  fixtures::TFixtureDir dir;
  TFFmpeg finished(20);
  SetUpTask(finished, TClips::Instance().Path("mp4"), dir.File("a.avi"), Video("mpeg4"));
  EXPECT_TRUE(RunTask(finished));
  EXPECT_EQ(finished.EndReason().Cause, TEndCause::Finished);

  TFFmpeg stopped(20);
  TOutputOptions o = Video("mpeg4");
  // CustomHook makes the task call OnCustomHook during the run. This hook stops the task on the
  // first call it gets.
  o.CustomHook = true;
  SetUpTask(stopped, TClips::Instance().Path("mp4"), dir.File("b.avi"), o);
  stopped.OnCustomHook = [](TCustomFFmpeg* ASender, THookInfo& AInfo) {
    ASender->Stop(false);
    AInfo.Update = false;
  };
  // A stopped run returns false without a fatal exception. Stopping is reported as its own cause,
  // not as a failure.
  EXPECT_FALSE(RunTask(stopped));
  EXPECT_FALSE(stopped.FatalException());
  EXPECT_EQ(stopped.EndReason().Cause, TEndCause::Stopped);

  TFFmpeg neverStarted(20);
  SetUpTask(neverStarted, TClips::Instance().Path("mp4"), dir.File("c.avi"), Video("mpeg4"));
  // Stopping a task that never ran ends it as NotStarted, and no output file is left behind.
  neverStarted.Stop(true);
  EXPECT_EQ(neverStarted.EndReason().Cause, TEndCause::NotStarted);
  EXPECT_FALSE(FileExists(dir.File("c.avi")));
}

}  // namespace
