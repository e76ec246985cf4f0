// Conversions of the standard clips through one task, checked by decoding the outputs.
#include <gtest/gtest.h>

#include <cmath>

#include "LogCapture.h"
#include "OutputInspection.h"
#include "TaskTestSupport.h"
#include "engine/task/FFmpegTask.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

struct TConversionCase {
  const char* Name;
  const char* Input;
  const char* Output;
  const char* VideoCodec;
  const char* AudioCodec;
  const char* VideoTag;
  const char* ExpectVideo;  // codec name, or "" for no video
  const char* ExpectAudio;
  int Width;
  int Height;
};

class TaskConversion : public ::testing::TestWithParam<TConversionCase> {};

// Each case adds one standard clip to a fresh task, writes it into the fixture folder with the
// case's codecs and tag, and reads the result back. An empty codec string is passed on unchanged,
// so the expected codecs of flv_to_mkv come from the task's own choice.
TEST_P(TaskConversion, ConvertsTheClip) {
  const TConversionCase& c = GetParam();
  fixtures::TFixtureDir dir;
  const std::string out = dir.File(c.Output);
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path(c.Input), nullptr)) << task.LastErrMsg();
  TOutputOptions oo;
  oo.VideoCodec = c.VideoCodec;
  oo.AudioCodec = c.AudioCodec;
  oo.VideoTag = c.VideoTag;
  ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
  // SetOutputFile writes the path it accepted back into the options it was given, so FileName must
  // equal the requested path.
  EXPECT_EQ(oo.FileName, out);
  std::string error;
  // The capture starts only after setup, so only lines logged by the run count; each error line
  // fails the case without stopping it.
  TLogCapture log;
  ASSERT_TRUE(RunTask(task, &error)) << error;
  EXPECT_FALSE(task.FatalException());
  for (const std::string& line : log.Errors())
    ADD_FAILURE() << "logged: " << line;

  const TInspectedOutput s = InspectOutput(out);
  ASSERT_TRUE(s.Opened) << s.Error;
  // An empty ExpectVideo means the output must hold no video stream at all (avi_to_mp3). Only then
  // are Width and Height left unchecked.
  if (*c.ExpectVideo) {
    const TInspectedStream* v = s.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->CodecName, c.ExpectVideo);
    EXPECT_EQ(v->Width, c.Width);
    EXPECT_EQ(v->Height, c.Height);
    // The run must keep all 50 pictures of the 2 s clip, give or take 2.
    EXPECT_NEAR(static_cast<double>(v->Frames()), 50.0, 2.0);
  } else {
    EXPECT_EQ(s.Count(AVMEDIA_TYPE_VIDEO), 0);
  }
  // Every case must keep a sound stream, and it must last 2.0 ± 0.1 s.
  const TInspectedStream* a = s.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->CodecName, c.ExpectAudio);
  EXPECT_NEAR(a->SpanSec, 2.0, 0.1);
}

INSTANTIATE_TEST_SUITE_P(
    StandardClips, TaskConversion,
    ::testing::Values(
        TConversionCase{"mp4_to_avi", "mp4", "out.avi", "mpeg4", "libmp3lame", "XVID", "mpeg4",
                        "mp3", 320, 240},
        TConversionCase{"mkv_to_mp4", "mkv", "out.mp4", "libx264", "aac", "", "h264", "aac", 320,
                        240},
        TConversionCase{"avi_to_mp3", "avi", "out.mp3", "", "libmp3lame", "", "", "mp3", 0, 0},
        TConversionCase{"mpg_to_flv", "mpg", "out.flv", "flv", "libmp3lame", "", "flv1", "mp3", 352,
                        288},
        TConversionCase{"flv_to_mkv", "flv", "out.mkv", "", "", "", "h264", "vorbis", 320, 240}),
    [](const ::testing::TestParamInfo<TConversionCase>& i) { return std::string(i.param.Name); });

}  // namespace
