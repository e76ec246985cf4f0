// The check of finished outputs: the tolerance, the verdicts on good and bad files, an input
// that ends before its announced duration finishing with a warning, and a task whose output
// lost what it converted ending as failed with its file removed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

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
    int64_t Pictures;        // pictures expected of a source without times; -1 none
    const char* Difference;  // part of the verdict; empty: the file passes
  } cases[] = {
      {"as made", clip, 1, 1, 0, 2000000, -1, ""},
      {"within half a second", clip, 1, 1, 0, 2450000, -1, ""},
      {"longer than converted", clip, 1, 1, 0, 1000000, -1, ""},
      {"duration unknown in advance", clip, 1, 1, 0, -1, -1, ""},
      {"fewer streams than made", clip, 1, 2, 1, 2000000, -1,
       "it holds 1 audio stream where the task made 2 audio streams; it holds 0 subtitle "
       "streams where the task made 1 subtitle stream"},
      {"shorter than converted", clip, 1, 1, 0, 10000000, -1,
       "it lasts 2.02 s where 10.00 s were expected"},
      {"unreadable", noise, 1, 0, 0, 2000000, -1, "the finished output could not be read back"},
      // The clip's 50 pictures: two fewer pass, more than 2 % fewer do not.
      {"the pictures of a source without times", clip, 1, 1, 0, 2000000, 52, ""},
      {"fewer pictures than converted", clip, 1, 1, 0, 2000000, 69,
       "it holds 50 pictures where 69 were converted"},
  };
  for (const auto& c : cases) {
    TOutputCheck check;
    check.FileName = c.File;
    check.VideoStreams = c.Video;
    check.AudioStreams = c.Audio;
    check.SubtitleStreams = c.Subtitle;
    check.ExpectedDuration = c.Expected;
    check.ExpectedPictures = c.Pictures;
    const std::string verdict = VerifyOutput(check);
    if (std::string(c.Difference).empty()) {
      EXPECT_EQ(verdict, "") << c.Name;
      continue;
    }
    EXPECT_EQ(verdict.rfind(c.File + ": ", 0), 0u) << c.Name << ": " << verdict;
    EXPECT_NE(verdict.find(c.Difference), std::string::npos) << c.Name << ": " << verdict;
  }
}

TEST(OutputVerifier, InputEndingBeforeItsAnnouncedDurationFinishesWithAWarning) {
  // An MP4 whose index (written first) promises 2 s while only the first part of its sample
  // data is there, as a partial download is: everything there converts, whatever the output,
  // and the task says that the input ended early.
  fixtures::TFixtureDir dir;
  fixtures::TClipSpec clip = fixtures::StandardSpec("mp4");
  clip.MuxOptions = {{"movflags", "faststart"}};
  const std::string whole = dir.File("whole.mp4");
  fixtures::MakeClip(whole, clip);
  const std::string cut = dir.File("cut.mp4");
  fixtures::MakeTruncated(whole, cut);
  // A whole file whose sound ends a second before its pictures: converting only the sound is
  // no early end of the input.
  clip.Audio[0].DurationSec = 1.0;
  const std::string shortSound = dir.File("short-sound.mp4");
  fixtures::MakeClip(shortSound, clip);

  const struct {
    const char* Output;
    const char* VideoCodec;
    const char* AudioCodec;
  } outputs[] = {{"avi", "mpeg4", "mp2"},
                 {"mp4", "mpeg4", "aac"},
                 {"mpg", "mpeg2video", "mp2"},
                 {"wav", "", "pcm_s16le"}};
  for (const std::string& input : {whole, shortSound, cut}) {
    for (const auto& o : outputs) {
      SCOPED_TRACE(input + " to " + o.Output);
      TFFEngine engine;
      ASSERT_TRUE(engine.LoadAVLib("LibAV"));
      std::vector<TTerminateInfo> ends;
      engine.SetOnTerminate([&ends](void*, const TTerminateInfo& AInfo) { ends.push_back(AInfo); });
      ASSERT_EQ(engine.AddTask(input, nullptr), 0) << engine.LastErrMsg();
      const std::string out = input + "." + o.Output;
      TOutputOptions oo;
      oo.VideoCodec = o.VideoCodec;
      oo.AudioCodec = o.AudioCodec;
      ASSERT_TRUE(engine.SetOutputFile(0, out, &oo)) << engine.LastErrMsg();
      engine.Start(0);
      ASSERT_EQ(ends.size(), 2u);
      const TTerminateInfo& end = ends[0];
      EXPECT_TRUE(end.Finished) << end.ExceptionMsg;
      EXPECT_TRUE(end.Verified);
      EXPECT_FALSE(end.Exception);
      if (input != cut) {
        EXPECT_EQ(end.WarningMsg, "");
        continue;
      }
      EXPECT_EQ(end.WarningMsg.rfind("the input ends at 0:0", 0), 0u) << end.WarningMsg;
      EXPECT_NE(end.WarningMsg.find(" although it announces 0:02.0"), std::string::npos)
          << end.WarningMsg;
      EXPECT_NE(end.WarningMsg.find("; everything there was converted"), std::string::npos);
      EXPECT_TRUE(ends[1].WarningMsg.empty());
    }
  }
}

TEST(OutputVerifier, OutputThatLostWhatWasConvertedEndsFailedAndIsRemoved) {
  // The output loses its second half after it was written (as a full disk or a failing
  // writer would leave it): the check compares it with what the run converted, 2 s.
  fixtures::TFixtureDir dir;
  const std::string out = dir.File("out.mpg");
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo;
  oo.VideoCodec = "mpeg1video";
  oo.AudioCodec = "mp2";
  ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
  task.OnVerifyOutput = [](const TOutputCheck& ACheck) {
    EXPECT_NEAR(static_cast<double>(ACheck.ExpectedDuration) / 1e6, 2.0, 0.1);
    const std::string half = ACheck.FileName + ".half";
    fixtures::MakeTruncated(ACheck.FileName, half);
    std::rename(half.c_str(), ACheck.FileName.c_str());
    return VerifyOutput(ACheck);
  };
  std::string error;
  EXPECT_FALSE(RunTask(task, &error));
  EXPECT_FALSE(task.Verified());
  EXPECT_EQ(task.WarningMessage(), "");
  EXPECT_NE(error.find(out + ": the finished output does not hold what was converted: it lasts "),
            std::string::npos)
      << error;
  EXPECT_NE(error.find(" s where 2.0"), std::string::npos) << error;
  EXPECT_NE(error.find("(the output was removed)"), std::string::npos) << error;
  EXPECT_FALSE(FileExists(out));
}

}  // namespace
