// The free-name rule, typed names and the pass over a list before a run.
#include <gtest/gtest.h>

#include <set>

#include "app/jobs/OutputNaming.h"

namespace {

// Answers whether a path exists from a fixed set; the lambda captures the set by value, so it
// outlives the argument.
TFileExists OnDisk(std::set<std::string> APaths) {
  return [APaths](const std::string& APath) { return APaths.count(APath) > 0; };
}

}  // namespace

// Planned paths count once normalised: "/out/./clip_2.mp4" takes clip_2, so clip.mp4 under
// AutoRename skips clip (planned), clip_1 (disk) and clip_2 (planned) and lands on clip_3.
TEST(OutputNaming, FreeNameCountsFilesPlannedNamesAndInputs) {
  TTakenPaths taken;
  for (const char* planned : {"/out/clip.mp4", "/out/./clip_2.mp4"})
    taken.AddPlanned(planned);
  for (const char* input : {"/out/movie.mp4", "/in/clip.avi"})
    taken.AddInput(input);
  const auto disk = OnDisk({"/out/clip_1.mp4", "/out/song.mp3"});
  const struct {
    const char* Name;
    TIfExistsPolicy Policy;
    const char* Expected;
  } cases[] = {
      {"clip.mp4", TIfExistsPolicy::AutoRename, "clip_3.mp4"},  // planned, on disk, planned
      {"clip.mp4", TIfExistsPolicy::Overwrite, "clip.mp4"},     // resolved when the run starts
      {"song.mp3", TIfExistsPolicy::AutoRename, "song_1.mp3"},
      {"song.mp3", TIfExistsPolicy::Overwrite, "song.mp3"},
      {"movie.mp4", TIfExistsPolicy::Overwrite, "movie_1.mp4"},  // an input is never written
      {"movie.mp4", TIfExistsPolicy::AutoRename, "movie_1.mp4"},
      {"free.mp4", TIfExistsPolicy::AutoRename, "free.mp4"},
  };
  // Overwrite ignores planned and on-disk names, but an input path such as movie.mp4 still forces
  // a numbered name.
  for (const auto& c : cases)
    EXPECT_EQ(FreeOutputName("/out", c.Name, TakenCheck(taken, c.Policy, disk)), c.Expected)
        << c.Name << " policy " << static_cast<int>(c.Policy);
}

// Names with a slash, empty or only spaces are refused; surrounding spaces, non-ASCII text and
// ".." are accepted.
TEST(OutputNaming, TypedNames) {
  const struct {
    const char* Text;
    bool Refused;
  } cases[] = {{"clip", false}, {"a/b", true}, {"/", true},       {"   ", true},
               {" a ", false},  {"", true},    {"视频 1", false}, {"..", false}};
  for (const auto& c : cases)
    EXPECT_EQ(TypedNameProblem(c.Text).has_value(), c.Refused) << '"' << c.Text << '"';
}

TEST(OutputNaming, RunOutputsNeverCollide) {
  std::vector<TRunOutput> jobs = {
      {"/a/clip.avi", "/out/clip.mp4"},  {"/b/clip.avi", "/out/clip.mp4"},  // same as the first
      {"/c/clip.avi", "/out/clip.mp4"},   // same again; clip_1 is taken on disk
      {"/out/x.mp4", "/out/x.mp4"},       // its own input
      {"/d/y.avi", "/out/../out/y.mp4"},  // distinct once normalised
  };
  // Later duplicates are renamed in row order: row 1 skips clip_1 (on disk) to clip_2, row 2 gets
  // clip_3, and row 3 must not overwrite its own input.
  const auto changes = ResolveRunOutputs(jobs, OnDisk({"/out/clip_1.mp4"}));
  // Only rows 1, 2 and 3 change; row 0 keeps the first claim and row 4 keeps its path as written.
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(jobs[0].Output, "/out/clip.mp4");
  EXPECT_EQ(jobs[1].Output, "/out/clip_2.mp4");
  EXPECT_EQ(jobs[2].Output, "/out/clip_3.mp4");
  EXPECT_EQ(jobs[3].Output, "/out/x_1.mp4");
  EXPECT_EQ(changes[0].Row, 1);
  EXPECT_EQ(changes[2].Row, 3);
  EXPECT_EQ(jobs[4].Output, "/out/../out/y.mp4");
}
