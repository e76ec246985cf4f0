// The adding sequence without a window: files checked by several workers at once still become
// jobs in the order given, with free output names, and a file that stops the operation stops it
// there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/jobs/AddSequence.h"
#include "app/jobs/ScratchFolder.h"
#include "core/MainThreadQueue.h"
#include "engine/FFEngine.h"
#include "profiles/ProfileJob.h"
#include "tests/support/MediaFixtures.h"

namespace {

class TAddSequenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FLibraries.LoadAVLib("LibAV")) << FLibraries.LastErrMsg();
    fixtures::MakeClip(Dir.File("clip.wav"), fixtures::StandardSpec("wav"));
    std::filesystem::create_directories(Out);
  }
  // A copy of the clip at ARelativePath in the test folder.
  std::string Copy(const std::string& ARelativePath) {
    const std::filesystem::path path = Dir.File(ARelativePath);
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(Dir.File("clip.wav"), path);
    return path.string();
  }
  // Every step of ASequence, serving the main-thread queue (the workers' engines log through
  // it) while waiting; stops after a minute.
  static std::vector<TAddStep> Steps(TAddSequence& ASequence) {
    std::vector<TAddStep> steps;
    for (int waited = 0; !ASequence.Done() && waited < 6000; ++waited) {
      if (auto step = ASequence.Next(10))
        steps.push_back(std::move(*step));
      TMainThreadQueue::Instance().CheckSynchronize(0);
    }
    return steps;
  }

  fixtures::TFixtureDir Dir;
  const std::string Out = Dir.File("out");
  TScratchFolder Scratch;
  const TJobProfile Mp4{100, *DefaultChoiceIndexes(100)};

 private:
  TFFEngine FLibraries;
};

}  // namespace

TEST_F(TAddSequenceTest, EightWorkersStillGiveTheJobsInTheirOrder) {
  std::vector<std::string> paths;
  for (int i = 0; i < 30; ++i)
    paths.push_back(Copy("in/take" + std::to_string(i) + ".wav"));
  const std::string junk = Dir.File("in/notes.txt");
  std::ofstream(junk) << "not a media file";
  paths.insert(paths.begin() + 5, junk);
  paths.push_back(Copy("other/take3.wav"));  // the same name as an earlier input
  TTakenPaths listed;
  listed.AddPlanned(Out + "/take7.mp4");  // a job of the list plans it already
  TAddSequence sequence(paths, Mp4, Out, TIfExistsPolicy::AutoRename, std::move(listed),
                        Scratch.Path(), 8);
  const std::vector<TAddStep> steps = Steps(sequence);
  ASSERT_TRUE(sequence.Done());
  ASSERT_EQ(steps.size(), paths.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    const bool isJunk = paths[i] == junk;
    EXPECT_EQ(steps[i].Kind, isJunk ? TAddStep::TKind::Skipped : TAddStep::TKind::Added) << i;
    if (isJunk)
      continue;
    EXPECT_EQ(steps[i].Job.Input.Path, paths[i]);
    EXPECT_EQ(steps[i].Job.Profile, Mp4);
    EXPECT_GT(steps[i].Job.Input.DurationUs, 0) << i;
  }
  EXPECT_EQ(steps[6].Job.OutputName, "take5.mp4");
  EXPECT_EQ(steps[8].Job.OutputName, "take7_1.mp4");
  EXPECT_EQ(steps.back().Job.OutputName, "take3_1.mp4");
  // Names are reserved in memory: the output folder stays empty, and the scratch folder holds
  // only its owner's lock once the engine has vetted the outputs there.
  EXPECT_TRUE(std::filesystem::is_empty(Out));
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(Scratch.Path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"owner.lock"});
}

TEST_F(TAddSequenceTest, AVanishedFileEndsTheSequenceAtItsPlace) {
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i)
    paths.push_back(Copy("in/take" + std::to_string(i) + ".wav"));
  std::filesystem::remove(paths[4]);
  TAddSequence sequence(paths, Mp4, Out, TIfExistsPolicy::AutoRename, {}, Scratch.Path(), 4);
  const std::vector<TAddStep> steps = Steps(sequence);
  ASSERT_TRUE(sequence.Done());
  ASSERT_EQ(steps.size(), 5u);
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(steps[i].Kind, TAddStep::TKind::Added) << i;
  EXPECT_EQ(steps[4].Kind, TAddStep::TKind::Stopped);
  EXPECT_EQ(steps[4].Job.Input.Path, paths[4]);
  EXPECT_FALSE(sequence.Next(0));
}
