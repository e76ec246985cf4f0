// A job's edits as the output record carries them: a cut exact to the picture whatever the
// input's key-picture spacing; the job's turn and mirrors after the input's own rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "OutputInspection.h"
#include "TaskTestSupport.h"
#include "engine/task/FFmpegTask.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace {

constexpr int kRate = 25;
constexpr double kClipSec = 8.0;

struct TCutCase {
  const char* Name;
  const char* Format;  // the input's muxer
  const char* Codec;   // its video encoder
  int GopSize;         // pictures between its key pictures at most
  int MaxBFrames;
  int FirstPicture;  // the cut's start, as a picture number (a time between key pictures)
  int Pictures;      // the cut's length in pictures; 0: to the end of the file
};

// The input: a picture counter, kClipSec long, with sound.
std::string MakeCounterClip(const fixtures::TFixtureDir& ADir, const TCutCase& ACase) {
  fixtures::TClipSpec clip;
  clip.FormatName = ACase.Format;
  clip.DurationSec = kClipSec;
  fixtures::TVideoSpec video;
  video.Codec = ACase.Codec;
  video.Width = 160;
  video.Height = 120;
  video.GopSize = ACase.GopSize;
  video.MaxBFrames = ACase.MaxBFrames;
  video.FrameCounter = true;
  clip.Video = video;
  fixtures::TAudioSpec audio;
  audio.Codec = std::string(ACase.Format) == "mpeg" ? "mp2" : "aac";
  audio.SampleRate = 48000;
  clip.Audio.push_back(audio);
  const std::string path = ADir.File(std::string("in_") + ACase.Name + "." +
                                     (std::string(ACase.Format) == "matroska" ? "mkv"
                                      : std::string(ACase.Format) == "mpeg"   ? "mpg"
                                                                              : ACase.Format));
  fixtures::MakeClip(path, clip);
  return path;
}

// How long after the start of AFile (its earliest stream) its main video stream begins.
double VideoLateSec(const std::string& AFile) {
  AVFormatContext* ctx = nullptr;
  if (avformat_open_input(&ctx, AFile.c_str(), nullptr, nullptr) < 0)
    return 0.0;
  double late = 0.0;
  if (avformat_find_stream_info(ctx, nullptr) >= 0) {
    const int v = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v >= 0 && ctx->streams[v]->start_time != AV_NOPTS_VALUE &&
        ctx->start_time != AV_NOPTS_VALUE)
      late = ctx->streams[v]->start_time * av_q2d(ctx->streams[v]->time_base) -
             static_cast<double>(ctx->start_time) / AV_TIME_BASE;
  }
  avformat_close_input(&ctx);
  return late;
}

class CutTest : public ::testing::TestWithParam<TCutCase> {};

TEST_P(CutTest, OutputStartsAtTheStartPictureAndLastsTheCut) {
  const TCutCase& c = GetParam();
  fixtures::TFixtureDir dir;
  const std::string input = MakeCounterClip(dir, c);
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(input, nullptr));
  TOutputOptions oo;
  oo.VideoCodec = "mpeg4";
  oo.AudioCodec = "pcm_s16le";
  oo.CustomHook = true;  // counts the pictures decoded
  oo.TimeStart = static_cast<int64_t>(c.FirstPicture) * AV_TIME_BASE / kRate;
  const int pictures =
      c.Pictures > 0 ? c.Pictures : static_cast<int>(kClipSec * kRate) - c.FirstPicture;
  if (c.Pictures > 0)
    oo.TimeLength = static_cast<int64_t>(c.Pictures) * AV_TIME_BASE / kRate;
  const std::string out = dir.File("out.avi");
  ASSERT_TRUE(task.SetOutputFile(out, &oo));
  int decoded = 0;
  task.OnCustomHook = [&decoded](TCustomFFmpeg*, THookInfo& AInfo) {
    decoded = std::max(decoded, AInfo.FrameNumber);
    AInfo.Update = false;
  };
  int64_t total = 0;
  task.OnProgress = [&total](TCustomFFmpeg*, const TProgressInfo& AInfo) {
    total = AInfo.TotalDuration;
  };
  std::string error;
  ASSERT_TRUE(RunTask(task, &error)) << error;

  // Times are the input's own from its start, the earliest of its streams: a program
  // stream's pictures may begin a little after its sound, so its picture N is shown later
  // than N / rate.
  const int late = static_cast<int>(std::lround(VideoLateSec(input) * kRate));
  const int firstPicture = c.FirstPicture - late;

  const TInspectedOutput result = InspectOutput(out, true);
  const TInspectedStream* v = result.First(AVMEDIA_TYPE_VIDEO);
  const TInspectedStream* a = result.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_FALSE(v->FrameCounters.empty());
  EXPECT_NEAR(v->FrameCounters.front(), firstPicture, 1) << "the first picture";
  EXPECT_NEAR(static_cast<double>(v->Pictures), pictures, 1.0) << "the cut's pictures";
  EXPECT_NEAR(v->FrameCounters.back(), firstPicture + pictures - 1, 1) << "the last picture";
  const double seconds = static_cast<double>(pictures) / kRate;
  EXPECT_NEAR(a->SpanSec, seconds, 0.02) << "the sound's length";
  EXPECT_NEAR(a->FirstTimeSec, v->FirstTimeSec, 0.02) << "sound and pictures in step";
  EXPECT_NEAR(static_cast<double>(total) / AV_TIME_BASE, seconds, 0.05) << "the progress total";
  // The input is read from the key picture before the start, not from its beginning.
  EXPECT_LT(decoded, c.FirstPicture + pictures) << "pictures before the cut were all decoded";
}

const TCutCase kCutCases[] = {
    {"h264_mp4_gop60_bframes", "mp4", "libx264", 60, 2, 137, 50},
    {"h264_mkv_gop100", "matroska", "libx264", 100, 0, 163, 21},
    {"mpeg4_avi_gop50", "avi", "mpeg4", 50, 0, 121, 38},
    {"mpeg2_mkv_gop15_bframes", "matroska", "mpeg2video", 15, 2, 107, 40},
    {"h264_mp4_to_the_end", "mp4", "libx264", 60, 2, 150, 0},
};

INSTANTIATE_TEST_SUITE_P(Inputs, CutTest, ::testing::ValuesIn(kCutCases),
                         [](const ::testing::TestParamInfo<TCutCase>& AInfo) {
                           return std::string(AInfo.param.Name);
                         });

struct TTurnCase {
  const char* Name;
  TPictureTurn Turn;
  bool MirrorHorizontal;
  bool MirrorVertical;
  int InputRotation;  // the input's own display rotation, applied first
  int Width, Height;  // the output's size
  int MarkedQuarter;  // where the stored top-left corner lands: 0 TL 1 TR 2 BL 3 BR
};

class TurnTest : public ::testing::TestWithParam<TTurnCase> {};

TEST_P(TurnTest, SizeAndMarkedCornerFollowTheTurn) {
  const TTurnCase& c = GetParam();
  fixtures::TFixtureDir dir;
  fixtures::TClipSpec spec;
  spec.FormatName = "mp4";
  spec.DurationSec = 0.4;
  fixtures::TVideoSpec video;
  video.Width = 192;
  video.Height = 128;
  video.MarkedCorner = true;
  video.Rotation = c.InputRotation;
  spec.Video = video;
  const std::string input = dir.File("in.mp4");
  fixtures::MakeClip(input, spec);
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(input, nullptr));
  TOutputOptions oo;
  oo.VideoCodec = "mpeg4";
  oo.Turn = c.Turn;
  oo.MirrorHorizontal = c.MirrorHorizontal;
  oo.MirrorVertical = c.MirrorVertical;
  const std::string out = dir.File("out.avi");
  ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
  std::string error;
  ASSERT_TRUE(RunTask(task, &error)) << error;
  const TInspectedOutput result = InspectOutput(out, true);
  const TInspectedStream* v = result.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Width, c.Width);
  EXPECT_EQ(v->Height, c.Height);
  const auto& quarters = v->FirstQuarterLuma;
  const auto brightest = std::max_element(quarters.begin(), quarters.end()) - quarters.begin();
  EXPECT_EQ(brightest, c.MarkedQuarter);
}

// The input stores 192x128 pictures with their top-left corner marked; a phone clip's display
// rotation of 90 degrees shows that corner top right before the job turns it.
const TTurnCase kTurnCases[] = {
    {"none", TPictureTurn::None, false, false, 0, 192, 128, 0},
    {"quarter", TPictureTurn::Quarter, false, false, 0, 128, 192, 1},
    {"half", TPictureTurn::Half, false, false, 0, 192, 128, 3},
    {"three_quarters", TPictureTurn::ThreeQuarters, false, false, 0, 128, 192, 2},
    {"mirror_h", TPictureTurn::None, true, false, 0, 192, 128, 1},
    {"mirror_v", TPictureTurn::None, false, true, 0, 192, 128, 2},
    {"quarter_mirror_h", TPictureTurn::Quarter, true, false, 0, 128, 192, 0},
    {"quarter_after_display_rotation", TPictureTurn::Quarter, false, false, 90, 192, 128, 3},
};

INSTANTIATE_TEST_SUITE_P(Turns, TurnTest, ::testing::ValuesIn(kTurnCases),
                         [](const ::testing::TestParamInfo<TTurnCase>& AInfo) {
                           return std::string(AInfo.param.Name);
                         });

}  // namespace
