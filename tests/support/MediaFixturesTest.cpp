// The generated test media really hold what every other test relies on.
#include <gtest/gtest.h>

#include <filesystem>

#include "MediaFixtures.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

struct Opened {
  AVFormatContext* ctx = nullptr;
  ~Opened() { avformat_close_input(&ctx); }
};

// Counts the streams whose codec parameters report AKind; for the "mkv" case, audio gives 2 (AAC
// and MP3).
int CountKind(const AVFormatContext* AContext, AVMediaType AKind) {
  int n = 0;
  for (unsigned i = 0; i < AContext->nb_streams; ++i) {
    if (AContext->streams[i]->codecpar->codec_type == AKind)
      ++n;
  }
  return n;
}

}  // namespace

TEST(MediaFixtures, StandardClipsOpenWithTheirStreams) {
  fixtures::TFixtureDir dir;
  const auto clips = fixtures::MakeStandardClips(dir.Path());
  const struct {
    const char* name;
    int video, audio, subtitle;
  } cases[] = {{"mp4", 1, 1, 0}, {"avi", 1, 1, 0}, {"mkv", 1, 2, 1}, {"mpg", 1, 1, 0},
               {"flv", 1, 1, 0}, {"mp3", 0, 1, 0}, {"wav", 0, 1, 0}, {"chinese", 1, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Opened is declared inside the loop, so each case's input is closed when that iteration ends,
    // and also when a failed ASSERT returns early.
    Opened f;
    ASSERT_EQ(avformat_open_input(&f.ctx, clips.at(c.name).c_str(), nullptr, nullptr), 0);
    // Reads packets to complete each stream's parameters before the counts and duration are
    // checked.
    ASSERT_GE(avformat_find_stream_info(f.ctx, nullptr), 0);
    EXPECT_EQ(CountKind(f.ctx, AVMEDIA_TYPE_VIDEO), c.video);
    EXPECT_EQ(CountKind(f.ctx, AVMEDIA_TYPE_AUDIO), c.audio);
    EXPECT_EQ(CountKind(f.ctx, AVMEDIA_TYPE_SUBTITLE), c.subtitle);
    // duration is in AV_TIME_BASE units (microseconds), so 2000000 becomes 2.0 s, with 0.15 s
    // allowed either way.
    EXPECT_NEAR(f.ctx->duration / 1e6, 2.0, 0.15);
  }
  // Checks that the non-ASCII name, with its space, reached the disk unchanged.
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/视频 测试.mp4"));
}

TEST(MediaFixtures, BrokenFiles) {
  fixtures::TFixtureDir dir;
  fixtures::MakeClip(dir.File("a.wav"), fixtures::StandardSpec("wav"));
  fixtures::MakeTruncated(dir.File("a.wav"), dir.File("half.wav"));
  fixtures::MakeEmptyFile(dir.File("empty.mp4"));
  fixtures::MakeRandomFile(dir.File("noise.avi"), 4096);
  // The expected size uses integer division, so a 1001-byte source would give 500.
  EXPECT_EQ(std::filesystem::file_size(dir.File("half.wav")),
            std::filesystem::file_size(dir.File("a.wav")) / 2);
  EXPECT_EQ(std::filesystem::file_size(dir.File("empty.mp4")), 0u);
  EXPECT_EQ(std::filesystem::file_size(dir.File("noise.avi")), 4096u);
}
