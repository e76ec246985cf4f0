// The check of finished outputs: the tolerance, the verdicts on good and bad files, and a task
// whose output falls short of its input's duration ending as failed with its file kept.
#include <gtest/gtest.h>

#include <string>

#include "MediaFixtures.h"
#include "TaskTestSupport.h"
#include "core/MainThreadQueue.h"
#include "engine/FFEngine.h"
#include "engine/task/OutputVerifier.h"

namespace {

TEST(OutputVerifier, ToleranceIsTwoPercentAndAtLeastHalfASecond) {
  const struct {
    int64_t Expected;
    int64_t Tolerance;
  } cases[] = {
      {0, 500000}, {1000000, 500000}, {25000000, 500000}, {30000000, 600000}, {100000000, 2000000}};
  for (const auto& c : cases)
    EXPECT_EQ(DurationTolerance(c.Expected), c.Tolerance) << c.Expected;
}

TEST(OutputVerifier, ComparesStreamsAndDuration) {
  // The standard "mp4" clip: 2 s, one video and one audio stream.
  const std::string clip = TClips::Instance().Path("mp4");
  fixtures::TFixtureDir dir;
  const std::string noise = dir.File("noise.mp4");
  fixtures::MakeRandomFile(noise, 4000);
  const struct {
    const char* Name;
    std::string File;
    int Video, Audio, Subtitle;
    int64_t Expected;
    const char* Difference;  // part of the verdict; empty: the file passes
  } cases[] = {
      {"as made", clip, 1, 1, 0, 2000000, ""},
      {"within half a second", clip, 1, 1, 0, 2450000, ""},
      {"duration unknown in advance", clip, 1, 1, 0, -1, ""},
      {"fewer streams than made", clip, 1, 2, 1, 2000000,
       "it holds 1 audio stream where the task made 2 audio streams; it holds 0 subtitle "
       "streams where the task made 1 subtitle stream"},
      {"shorter than converted", clip, 1, 1, 0, 10000000,
       "it lasts 2.02 s where 10.00 s were expected"},
      {"unreadable", noise, 1, 0, 0, 2000000, "the finished output could not be read back"},
  };
  for (const auto& c : cases) {
    TOutputCheck check;
    check.FileName = c.File;
    check.VideoStreams = c.Video;
    check.AudioStreams = c.Audio;
    check.SubtitleStreams = c.Subtitle;
    check.ExpectedDuration = c.Expected;
    const std::string verdict = VerifyOutput(check);
    if (std::string(c.Difference).empty()) {
      EXPECT_EQ(verdict, "") << c.Name;
      continue;
    }
    EXPECT_EQ(verdict.rfind(c.File + ": ", 0), 0u) << c.Name << ": " << verdict;
    EXPECT_NE(verdict.find(c.Difference), std::string::npos) << c.Name << ": " << verdict;
    EXPECT_NE(verdict.find("(the file was kept)"), std::string::npos) << c.Name;
  }
}

TEST(OutputVerifier, TaskWhoseOutputFallsShortEndsFailedAndKeepsTheFile) {
  // An MP4 whose index (written first) promises 2 s while only the first part of its sample
  // data is there: the conversion runs to the cut and would be taken for a success.
  fixtures::TFixtureDir dir;
  fixtures::TClipSpec clip = fixtures::StandardSpec("mp4");
  clip.MuxOptions = {{"movflags", "faststart"}};
  const std::string whole = dir.File("whole.mp4");
  fixtures::MakeClip(whole, clip);
  const std::string cut = dir.File("cut.mp4");
  fixtures::MakeTruncated(whole, cut);

  const struct {
    std::string Input;
    bool Finished;
    bool Verified;
  } cases[] = {{whole, true, true}, {cut, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Input);
    TFFEngine engine;
    ASSERT_TRUE(engine.LoadAVLib("LibAV"));
    std::vector<TTerminateInfo> ends;
    engine.SetOnTerminate([&ends](void*, const TTerminateInfo& AInfo) { ends.push_back(AInfo); });
    ASSERT_EQ(engine.AddTask(c.Input, nullptr), 0) << engine.LastErrMsg();
    const std::string out = c.Input + ".avi";
    TOutputOptions oo;
    oo.VideoCodec = "mpeg4";
    oo.AudioCodec = "mp2";
    ASSERT_TRUE(engine.SetOutputFile(0, out, &oo)) << engine.LastErrMsg();
    engine.Start(0);
    ASSERT_EQ(ends.size(), 2u);
    const TTerminateInfo& end = ends[0];
    EXPECT_EQ(end.Finished, c.Finished);
    EXPECT_EQ(end.Verified, c.Verified);
    EXPECT_EQ(end.Exception, !c.Finished);
    if (!c.Finished) {
      EXPECT_NE(end.ExceptionMsg.find(out + ": the finished output does not hold what was "
                                            "converted: it lasts "),
                std::string::npos)
          << end.ExceptionMsg;
      EXPECT_NE(end.ExceptionMsg.find("(the file was kept)"), std::string::npos);
    }
    EXPECT_TRUE(FileExists(out));
  }
}

}  // namespace
