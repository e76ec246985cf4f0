// Cover art in the engine: which containers keep a cover, the main video stream of a file that
// carries one, and the cover of a task's output.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "MediaFixtures.h"
#include "TaskTestSupport.h"
#include "core/CodecLock.h"
#include "core/FFmpegLoader.h"
#include "engine/task/FFmpegTask.h"
#include "engine/transcode/CoverArt.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

struct TInputCloser {
  void operator()(AVFormatContext* AFile) const { avformat_close_input(&AFile); }
};
using TInputPtr = std::unique_ptr<AVFormatContext, TInputCloser>;

// Opens APath and reads its stream parameters; null when it cannot.
TInputPtr OpenMedia(const std::string& APath) {
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, APath.c_str(), nullptr, nullptr) < 0)
    return nullptr;
  TInputPtr file(raw);
  const std::lock_guard<std::mutex> lock(CodecLock());
  if (avformat_find_stream_info(file.get(), nullptr) < 0)
    return nullptr;
  return file;
}

int StreamOfKind(const AVFormatContext* AFile, AVMediaType AKind, bool AAttachedPicture) {
  for (unsigned i = 0; i < AFile->nb_streams; ++i) {
    const AVStream* st = AFile->streams[i];
    if (st->codecpar->codec_type == AKind && IsAttachedPicture(st) == AAttachedPicture)
      return static_cast<int>(i);
  }
  return -1;
}

// Writes the fixture quietly: its encoders talk at the library's default level.
void MakeQuietly(const std::string& APath, const fixtures::TClipSpec& ASpec) {
  const int level = av_log_get_level();
  av_log_set_level(AV_LOG_ERROR);
  fixtures::MakeClip(APath, ASpec);
  av_log_set_level(level);
}

struct TKeepingCase {
  const char* Format;
  AVCodecID Picture;
  TCoverKeeping Keeping;
};

const char* KeepingName(TCoverKeeping AKeeping) {
  switch (AKeeping) {
    case TCoverKeeping::AttachedPicture:
      return "attached picture";
    case TCoverKeeping::Attachment:
      return "attachment";
    case TCoverKeeping::None:
      break;
  }
  return "none";
}

}  // namespace

TEST(CoverArt, ContainersKeepJpegAndPngCoversTheirOwnWay) {
  constexpr TKeepingCase kCases[] = {
      {"mp3", AV_CODEC_ID_MJPEG, TCoverKeeping::AttachedPicture},
      {"mp3", AV_CODEC_ID_PNG, TCoverKeeping::AttachedPicture},
      {"mp4", AV_CODEC_ID_MJPEG, TCoverKeeping::AttachedPicture},
      {"ipod", AV_CODEC_ID_PNG, TCoverKeeping::AttachedPicture},
      {"flac", AV_CODEC_ID_MJPEG, TCoverKeeping::AttachedPicture},
      {"matroska", AV_CODEC_ID_MJPEG, TCoverKeeping::Attachment},
      {"matroska", AV_CODEC_ID_PNG, TCoverKeeping::Attachment},
      // Writers that drop a cover or would make it a video track of one picture.
      {"mov", AV_CODEC_ID_MJPEG, TCoverKeeping::None},
      {"3gp", AV_CODEC_ID_MJPEG, TCoverKeeping::None},
      {"avi", AV_CODEC_ID_MJPEG, TCoverKeeping::None},
      {"asf", AV_CODEC_ID_MJPEG, TCoverKeeping::None},
      {"ogg", AV_CODEC_ID_MJPEG, TCoverKeeping::None},
      {"flv", AV_CODEC_ID_MJPEG, TCoverKeeping::None},
      {"dvd", AV_CODEC_ID_MJPEG, TCoverKeeping::None},
      {"rm", AV_CODEC_ID_MJPEG, TCoverKeeping::None},
      {"webm", AV_CODEC_ID_PNG, TCoverKeeping::None},
      // Other picture codecs are not kept anywhere.
      {"mp3", AV_CODEC_ID_BMP, TCoverKeeping::None},
      {"mp4", AV_CODEC_ID_GIF, TCoverKeeping::None},
      {"matroska", AV_CODEC_ID_TIFF, TCoverKeeping::None},
  };
  for (const TKeepingCase& c : kCases) {
    const AVOutputFormat* format = av_guess_format(c.Format, nullptr, nullptr);
    ASSERT_NE(format, nullptr) << c.Format;
    EXPECT_STREQ(KeepingName(CoverKeeping(format, c.Picture)), KeepingName(c.Keeping))
        << c.Format << " with " << avcodec_get_name(c.Picture);
  }
}

TEST(CoverArt, TheMainVideoStreamIsNeverTheCover) {
  fixtures::TFixtureDir dir;
  fixtures::TClipSpec video;
  video.FormatName = "matroska";
  video.DurationSec = 0.5;
  video.Video = fixtures::TVideoSpec{};
  video.Audio = {fixtures::TAudioSpec{}};
  video.Cover = fixtures::TCoverSpec{};
  fixtures::TClipSpec music = fixtures::StandardSpec("mp3 cover");
  music.DurationSec = 0.5;
  const std::string videoPath = dir.File("video.mkv");
  const std::string musicPath = dir.File("music.mp3");
  MakeQuietly(videoPath, video);
  MakeQuietly(musicPath, music);

  const TInputPtr withVideo = OpenMedia(videoPath);
  ASSERT_TRUE(withVideo);
  ASSERT_GE(StreamOfKind(withVideo.get(), AVMEDIA_TYPE_VIDEO, true), 0) << "no cover read back";
  const int moving = StreamOfKind(withVideo.get(), AVMEDIA_TYPE_VIDEO, false);
  ASSERT_GE(moving, 0);
  EXPECT_EQ(MainVideoStream(withVideo.get()), moving);

  const TInputPtr onlyCover = OpenMedia(musicPath);
  ASSERT_TRUE(onlyCover);
  ASSERT_GE(StreamOfKind(onlyCover.get(), AVMEDIA_TYPE_VIDEO, true), 0) << "no cover read back";
  EXPECT_EQ(MainVideoStream(onlyCover.get()), -1);
}

// A music file with a cover converted by a task without a profile: the output container's
// default video codec makes no video stream, the cover follows into Matroska, and explicit
// stream maps, which name every stream of the output, leave it out.
TEST(CoverArt, TaskOutputsTakeTheCoverUnlessStreamsAreMapped) {
  fixtures::TFixtureDir dir;
  fixtures::TClipSpec music = fixtures::StandardSpec("mp3 cover");
  music.DurationSec = 0.5;
  const std::string input = dir.File("music.mp3");
  MakeQuietly(input, music);
  const TInputPtr in = OpenMedia(input);
  ASSERT_TRUE(in);
  const int audio = StreamOfKind(in.get(), AVMEDIA_TYPE_AUDIO, false);
  ASSERT_GE(audio, 0);

  struct TCase {
    const char* Name;
    std::string ExtOptions;
    bool Cover;
  };
  const TCase cases[] = {
      {"default", "", true},
      {"mapped", "map=0." + std::to_string(audio), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFFmpeg task(20);
    ASSERT_TRUE(task.AddInputFile(input, nullptr)) << task.LastErrMsg();
    TOutputOptions oo;
    ResetOutputOptions(oo);
    oo.ExtOptions = c.ExtOptions;
    const std::string out = dir.File(std::string(c.Name) + ".mkv");
    ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
    std::string error;
    ASSERT_TRUE(RunTask(task, &error)) << error;
    const TInputPtr result = OpenMedia(out);
    ASSERT_TRUE(result);
    EXPECT_GE(StreamOfKind(result.get(), AVMEDIA_TYPE_AUDIO, false), 0);
    EXPECT_EQ(StreamOfKind(result.get(), AVMEDIA_TYPE_VIDEO, false), -1);
    EXPECT_EQ(StreamOfKind(result.get(), AVMEDIA_TYPE_VIDEO, true) >= 0, c.Cover);
  }
}
