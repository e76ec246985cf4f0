// Time and size texts of the job rows, the refused-files message and the summary lines.
#include <gtest/gtest.h>

#include "app/jobs/JobOutcome.h"
#include "app/jobs/JobText.h"
#include "tests/support/MediaFixtures.h"

// Hours are not wrapped at 24: 90061 s is 25·3600 + 60 + 1, shown as 25:01:01, and 360001 s is
// 100:00:01. A negative count shows as zero.
TEST(JobText, SecToDate) {
  const struct {
    int64_t Seconds;
    const char* Text;
  } cases[] = {
      {0, "00:00:00"},     {3725, "01:02:05"},      {86399, "23:59:59"},
      {90061, "25:01:01"}, {25 * 3600, "25:00:00"}, {100 * 3600 + 1, "100:00:01"},
      {-5, "00:00:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SecToDate(c.Seconds), c.Text) << c.Seconds;
}

// The percentage is rounded down: 2999999 of 12000000 is 24.99999%, which shows as 24%. A total of
// zero or below shows N/A instead of dividing.
TEST(JobText, ProgressText) {
  const struct {
    int64_t Current;
    int64_t Total;
    const char* Text;
  } cases[] = {{3000000, 12000000, "25%"}, {2999999, 12000000, "24%"}, {12000000, 12000000, "100%"},
               {5000000, 0, "N/A"},        {5000000, -1, "N/A"},       {0, 12000000, "0%"}};
  for (const auto& c : cases)
    EXPECT_EQ(ProgressText(c.Current, c.Total), c.Text) << c.Current << "/" << c.Total;
}

// Bytes are divided by 1048576 and shown with at most two decimals, without trailing zeros. For
// example, 12943360 is 12.34375 MB, shown as 12.34. 5242 is 0.004999 MB, shown as 0, while 5243 is
// 0.0050002 MB, shown as 0.01. 2^40 bytes is 1048576 MB, and a negative size shows N/A.
TEST(JobText, SizeText) {
  const struct {
    int64_t Bytes;
    const char* Text;
  } cases[] = {
      {12943360, "12.34MB"}, {1572864, "1.5MB"}, {0, "0MB"},  {1048576, "1MB"},
      {131072, "0.12MB"},  // 0.125: the tie goes to the even hundredth
      {393216, "0.38MB"},  // 0.375: the tie goes to the even hundredth
      {5242, "0MB"},         {5243, "0.01MB"},   {-1, "N/A"}, {int64_t{1} << 40, "1048576MB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SizeText(c.Bytes), c.Text) << c.Bytes;
}

TEST(JobText, RefusedFilesAreListedInOneMessage) {
  const std::vector<TRefusedFile> files = {
      {"/in/a.txt", "无法识别为视频或音频文件"},
      {"/in/b.mp4", "无法打开或解码这个文件"},
      {"/in/c.mp4", "文件已不存在"},
  };
  // An empty list gives an empty text, which means no message. The third argument caps how many
  // files are named.
  EXPECT_EQ(RefusedFilesText({}, 0), "");
  EXPECT_EQ(RefusedFilesText(files, 0, 5),
            "以下文件没有添加到转换列表：\n/in/a.txt：无法识别为视频或音频文件\n/in/b.mp4："
            "无法打开或解码这个文件\n/in/c.mp4：文件已不存在");
  // A long list names the first ones; an operation that stopped says how many it left.
  EXPECT_EQ(
      RefusedFilesText(files, 4, 2),
      "以下文件没有添加到转换列表：\n/in/a.txt：无法识别为视频或音频文件\n/in/b.mp4："
      "无法打开或解码这个文件\n……另有 1 个文件，详见诊断日志。\n添加在此停止，其后的 4 个文件没有添"
      "加。");
}

TEST(JobText, ScriptedRunsGetOneSummaryLinePerJob) {
  fixtures::TFixtureDir dir;
  const std::string output = dir.File("out.mp4");
  // The output is 3·1024·1024/2 = 1572864 bytes, exactly 1.5 MB, which summary lines print with
  // two fixed decimals as 1.50 MB.
  fixtures::MakeRandomFile(output, 3 * 1024 * 1024 / 2);
  TJob job;
  job.Input.Path = "/in/a.mp4";
  job.Progress.Reported = true;
  // 62500000 µs is 62.5 s, printed as 00:01:02.
  job.Progress.CurrentUs = 62500000;
  const struct {
    TJobState State;
    std::string Line;
  } cases[] = {
      {TJobState::Finished, "[3] finished  /in/a.mp4 -> " + output + "  00:01:02  1.50 MB"},
      {TJobState::Stopped, "[3] stopped   /in/a.mp4 -> " + output + "  00:01:02  1.50 MB"},
      {TJobState::NotStarted, "[3] stopped   /in/a.mp4 -> " + output + "  00:01:02  1.50 MB"},
      {TJobState::Failed, "[3] failed    文件“/in/a.mp4”转换失败：转换时出错。 详细信息：x"},
  };
  for (const auto& c : cases) {
    job.State = c.State;
    job.Message = c.State == TJobState::Failed
                      ? FailureText(job.Input.Path, EndCauseText(TEndCause::Other), "x")
                      : std::string();
    // The state word is padded to ten columns. A job that never started is summarised as stopped.
    // A failed job shows its message in place of time and size.
    EXPECT_EQ(JobSummaryLine(3, job, output), c.Line) << c.Line;
  }
  // A finished output read back and found whole says so, as velnor-convert's lines do.
  job.State = TJobState::Finished;
  job.Message.clear();
  job.Progress.Verified = true;
  // A verified output gets " verified" appended after the size.
  EXPECT_EQ(JobSummaryLine(3, job, output),
            "[3] finished  /in/a.mp4 -> " + output + "  00:01:02  1.50 MB  verified");
  job.Progress.Verified = false;
  // A finished job carrying a message gets "warning: " and that message appended.
  job.Message = FinishedWithWarningText("short input");
  EXPECT_EQ(
      JobSummaryLine(3, job, output),
      "[3] finished  /in/a.mp4 -> " + output +
          "  00:01:02  1.50 MB  warning: 转换完成，但转换时出现了需要注意的情况。 详细信息：short "
          "input");
  // An output that is not there counts 0 bytes.
  job.State = TJobState::Stopped;
  job.Progress = {};
  // Reset progress gives 00:00:00. A path with no file counts 0 bytes, printed as 0.00 MB.
  EXPECT_EQ(JobSummaryLine(1, job, dir.File("none.mp4")),
            "[1] stopped   /in/a.mp4 -> " + dir.File("none.mp4") + "  00:00:00  0.00 MB");
}
