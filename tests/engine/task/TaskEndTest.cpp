// The causes of a task's end as the front ends tell them: what a refusal before the run means,
// by what the output folder or the input is like, and the cause of an end report.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "MediaFixtures.h"
#include "engine/task/TaskEnd.h"

namespace fs = std::filesystem;

namespace {

// OutputRefusal classifies a path given for output. A missing path and a regular file where a
// folder should be both give FolderMissing. An existing writable folder gives EncoderRefused,
// because the refusal cannot then come from the folder.
TEST(TaskEnd, OutputRefusalTellsAMissingOrReadOnlyFolderFromARefusedEncoder) {
  fixtures::TFixtureDir dir;
  EXPECT_EQ(OutputRefusal(dir.File("gone")), (TTaskEnd{.Cause = TEndCause::OutputUnwritable,
                                                       .Problem = TOutputProblem::FolderMissing}));
  std::ofstream(dir.File("file")) << "x";
  EXPECT_EQ(OutputRefusal(dir.File("file")).Problem, TOutputProblem::FolderMissing);
  EXPECT_EQ(OutputRefusal(dir.Path()), TTaskEnd{.Cause = TEndCause::EncoderRefused});

  const std::string readOnly = dir.File("readonly");
  fs::create_directory(readOnly);
  // Permissions do not stop root: a read-only mount does.
  const bool mounted =
      geteuid() == 0 && mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=16k") == 0;
  if (geteuid() != 0)
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
  if (geteuid() == 0 && !mounted)
    GTEST_SKIP() << "root cannot mount a read-only file system here";
  const TTaskEnd end = OutputRefusal(readOnly);
  // The mount or the permissions are undone before the result is compared, so the fixture folder
  // can be cleaned up whatever the outcome.
  if (mounted)
    umount2(readOnly.c_str(), MNT_DETACH);
  else
    fs::permissions(readOnly, fs::perms::owner_all);
  EXPECT_EQ(end,
            (TTaskEnd{.Cause = TEndCause::OutputUnwritable, .Problem = TOutputProblem::ReadOnly}));
}

// An existing file that is not media is only InputUnreadable. A path with nothing there also sets
// InputMissing.
TEST(TaskEnd, InputRefusalTellsAMissingInputFromAnUnreadableOne) {
  fixtures::TFixtureDir dir;
  std::ofstream(dir.File("notes.txt")) << "not media";
  EXPECT_EQ(InputRefusal(dir.File("notes.txt")), TTaskEnd{.Cause = TEndCause::InputUnreadable});
  EXPECT_EQ(InputRefusal(dir.File("none.mp4")),
            (TTaskEnd{.Cause = TEndCause::InputUnreadable, .InputMissing = true}));
}

// The report carries both an output problem and a refused setting. TaskEndOf copies only the one
// that belongs to its cause: the problem for OutputUnwritable, the setting for EncoderRefused, and
// neither for Stopped.
TEST(TaskEnd, EndReportGivesItsCauseAndOnlyTheDetailOfThatCause) {
  TTerminateInfo info;
  info.Cause = TEndCause::OutputUnwritable;
  info.OutputProblem = TOutputProblem::DiskFull;
  info.RefusedSetting = TRefusedSetting::BitRate;
  EXPECT_EQ(TaskEndOf(info),
            (TTaskEnd{.Cause = TEndCause::OutputUnwritable, .Problem = TOutputProblem::DiskFull}));
  info.Cause = TEndCause::EncoderRefused;
  EXPECT_EQ(TaskEndOf(info),
            (TTaskEnd{.Cause = TEndCause::EncoderRefused, .Setting = TRefusedSetting::BitRate}));
  info.Cause = TEndCause::Stopped;
  EXPECT_EQ(TaskEndOf(info), TTaskEnd{.Cause = TEndCause::Stopped});
}

}  // namespace
