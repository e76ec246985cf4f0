// Every catalogue profile, with its default choices, converts a generated clip into the file
// that its catalogue row, its choice lists, the disc target presets and the engine's output
// rules give: the right streams with the right codecs, picture size, frame rate, aspect,
// sample rate and channels, decodable to the end and as long as the input.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "LogCapture.h"
#include "MediaFixtures.h"
#include "OutputInspection.h"
#include "ProfileConversion.h"
#include "ProfileExpectations.h"
#include "core/MainThreadQueue.h"
#include "engine/FFEngine.h"
#include "profiles/ProfileJob.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

constexpr double kDurationToleranceSec = 0.2;
// Mpeg-1 video codes its aspect from a short table of pixel shapes.
constexpr double kAspectTolerance = 0.015;
// Pictures more or fewer than the frame rate gives over the clip: the first and the last
// picture may fall either side of the clip's end.
constexpr int64_t kPictureTolerance = 2;

// The input clips, made once per process.
struct TClip {
  std::string Path;
  TClipFacts Facts;
};

class TClips {
 public:
  static const TClips& Get() {
    static const TClips clips;
    return clips;
  }
  TClip Video;  // 640x480, 25 fps, 2 s, stereo 44.1 kHz
  TClip Audio;  // the same sound alone

 private:
  TClips() {
    // The encoders that make the clips talk at the library's default level.
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_ERROR);
    MakeClips();
    av_log_set_level(level);
  }
  void MakeClips() {
    fixtures::TClipSpec video;
    video.FormatName = "mp4";
    video.DurationSec = 2.0;
    fixtures::TVideoSpec picture;
    picture.Codec = "libx264";
    picture.Width = 640;
    picture.Height = 480;
    picture.FrameRateNum = 25;
    picture.FrameRateDen = 1;
    picture.BitRate = 800000;
    video.Video = picture;
    fixtures::TAudioSpec sound;
    sound.Codec = "aac";
    sound.SampleRate = 44100;
    sound.Channels = 2;
    video.Audio = {sound};
    Video.Path = FDir.File("clip.mp4");
    fixtures::MakeClip(Video.Path, video);
    Video.Facts = TClipFacts{.HasVideo = true,
                             .Width = 640,
                             .Height = 480,
                             .FrameRate = {25, 1},
                             .DisplayAspect = 4.0 / 3.0,
                             .HasAudio = true,
                             .SampleRate = 44100,
                             .Channels = 2,
                             .DurationSec = 2.0};

    fixtures::TClipSpec audio;
    audio.FormatName = "wav";
    audio.DurationSec = 2.0;
    sound.Codec = "pcm_s16le";
    audio.Audio = {sound};
    Audio.Path = FDir.File("sound.wav");
    fixtures::MakeClip(Audio.Path, audio);
    Audio.Facts =
        TClipFacts{.HasAudio = true, .SampleRate = 44100, .Channels = 2, .DurationSec = 2.0};
  }
  fixtures::TFixtureDir FDir;
};

std::string CodecName(AVCodecID AId) {
  return avcodec_get_name(AId);
}

std::string StreamsText(const TInspectedOutput& AOutput) {
  std::string text = AOutput.FormatName + ":";
  for (const TInspectedStream& stream : AOutput.Streams) {
    const char* kind = av_get_media_type_string(stream.Kind);
    text += std::string(" ") + (kind != nullptr ? kind : "unknown") + " " + CodecName(stream.Codec);
  }
  return text;
}

void CheckOutput(const TExpectedOutput& AExpected, const TInspectedOutput& AActual) {
  ASSERT_TRUE(AActual.Opened) << AActual.Error;
  EXPECT_EQ(AActual.Error, "");
  EXPECT_GT(AActual.FileSize, 0);
  EXPECT_EQ(AActual.Count(AVMEDIA_TYPE_VIDEO), AExpected.Video ? 1 : 0);
  EXPECT_EQ(AActual.Count(AVMEDIA_TYPE_AUDIO), AExpected.Audio ? 1 : 0);
  EXPECT_EQ(AActual.Count(AVMEDIA_TYPE_DATA), AExpected.NavigationStream ? 1 : 0);
  EXPECT_EQ(AActual.Streams.size(), (AExpected.Video ? 1u : 0u) + (AExpected.Audio ? 1u : 0u) +
                                        (AExpected.NavigationStream ? 1u : 0u))
      << StreamsText(AActual);
  if (AActual.DurationSec >= 0) {
    EXPECT_NEAR(AActual.DurationSec, AExpected.DurationSec, kDurationToleranceSec) << "container";
  }

  const TInspectedStream* video = AActual.First(AVMEDIA_TYPE_VIDEO);
  if (AExpected.Video && video != nullptr) {
    const TExpectedVideo& want = *AExpected.Video;
    SCOPED_TRACE("video");
    EXPECT_EQ(CodecName(video->Codec), CodecName(want.Codec));
    EXPECT_EQ(video->Width, want.Width);
    EXPECT_EQ(video->Height, want.Height);
    EXPECT_EQ(video->DecodeErrors, 0);
    const auto pictures = std::llround(AExpected.DurationSec * want.PicturesPerSecond);
    EXPECT_NEAR(static_cast<double>(video->Pictures), static_cast<double>(pictures),
                static_cast<double>(kPictureTolerance))
        << "encoder rate " << RationalText(want.FrameRate) << ", " << video->PicturesPerSecond
        << " pictures per second by their times";
    EXPECT_NEAR(video->DisplayAspect(), want.DisplayAspect, want.DisplayAspect * kAspectTolerance)
        << "sample aspect " << RationalText(video->SampleAspect);
    EXPECT_NEAR(video->DurationSec, AExpected.DurationSec, kDurationToleranceSec);
  }
  const TInspectedStream* audio = AActual.First(AVMEDIA_TYPE_AUDIO);
  if (AExpected.Audio && audio != nullptr) {
    const TExpectedAudio& want = *AExpected.Audio;
    SCOPED_TRACE("audio");
    EXPECT_EQ(CodecName(audio->Codec), CodecName(want.Codec));
    EXPECT_EQ(audio->SampleRate, want.SampleRate);
    EXPECT_EQ(audio->Channels, want.Channels);
    EXPECT_EQ(audio->DecodeErrors, 0);
    EXPECT_NEAR(audio->DurationSec, AExpected.DurationSec, kDurationToleranceSec);
  }
}

std::vector<int32_t> AllProfileNumbers() {
  std::vector<int32_t> numbers;
  for (const TProfileFormat& format : ProfileFormats())
    numbers.push_back(format.ProfileNumber);
  return numbers;
}

class AllProfilesConvert : public ::testing::TestWithParam<int32_t> {};

}  // namespace

TEST_P(AllProfilesConvert, DefaultChoicesGiveTheDesignedOutput) {
  const int32_t number = GetParam();
  const TProfileFormat& format = *FindProfileFormat(number);
  const TClips& clips = TClips::Get();
  std::vector<const TClip*> inputs = {&clips.Video};
  // Audio formats are also fed a file with nothing but sound.
  if (IsAudioOnly(format))
    inputs.push_back(&clips.Audio);

  for (const TClip* clip : inputs) {
    SCOPED_TRACE(clip->Path);
    fixtures::TFixtureDir out;
    TProfileJob job;
    std::string error;
    ASSERT_TRUE(
        MakeProfileJob(number, "", clip->Path, out.Path(), TIfExistsPolicy::AutoRename, job, error))
        << error;
    const std::string& outputPath = job.Params.Video_OutPutFileName;
    const TExpectedOutput expected = ExpectedOutput(number, clip->Facts);
    ASSERT_EQ(outputPath.substr(outputPath.size() - expected.OutputExt.size()), expected.OutputExt);

    TLogCapture log;
    const TConversion conversion = Convert(clip->Path, outputPath, job.Output);
    std::string errors;
    for (const std::string& line : log.Errors())
      errors += "\n  " + line;
    ASSERT_TRUE(conversion.Ok) << conversion.Message << "\nlogged errors:" << errors;
    CheckOutput(expected, InspectOutput(outputPath));
    if (HasFailure())
      ADD_FAILURE() << "logged errors:" << errors;
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, AllProfilesConvert, ::testing::ValuesIn(AllProfileNumbers()),
                         [](const ::testing::TestParamInfo<int32_t>& AInfo) {
                           return "Profile" + std::to_string(AInfo.param);
                         });

// The expectations themselves, on a few profiles whose results the designed rules make plain.
TEST(ProfileExpectations, FollowTheChoicesTargetsAndContainers) {
  const TClipFacts& clip = TClips::Get().Video.Facts;

  const TExpectedOutput dvd = ExpectedOutput(1201, clip);  // DVD NTSC
  EXPECT_EQ(dvd.FormatName, "dvd");
  EXPECT_TRUE(dvd.NavigationStream);
  ASSERT_TRUE(dvd.Video && dvd.Audio);
  EXPECT_EQ(dvd.Video->Codec, AV_CODEC_ID_MPEG2VIDEO);
  EXPECT_EQ(dvd.Video->Width, 704);  // the resolution box's default, not the preset's 720
  EXPECT_EQ(av_cmp_q(dvd.Video->FrameRate, AVRational{30000, 1001}), 0);
  EXPECT_EQ(dvd.Audio->Codec, AV_CODEC_ID_AC3);
  EXPECT_EQ(dvd.Audio->SampleRate, 48000);  // the disc's rate, not the box's 44100
  EXPECT_EQ(dvd.Audio->Channels, 2);

  // The disc standard of the norm wins over the boxes' 704*480 and 29.97.
  const TExpectedOutput dvdPal = ExpectedOutput(1200, clip);
  ASSERT_TRUE(dvdPal.Video && dvdPal.Audio);
  EXPECT_EQ(dvdPal.Video->Width, 704);
  EXPECT_EQ(dvdPal.Video->Height, 576);
  EXPECT_EQ(av_cmp_q(dvdPal.Video->FrameRate, AVRational{25, 1}), 0);
  EXPECT_EQ(dvdPal.Audio->SampleRate, 48000);
  const TExpectedOutput vcd = ExpectedOutput(1207, clip);  // VCD NTSC
  ASSERT_TRUE(vcd.Video);
  EXPECT_EQ(vcd.Video->Width, 352);
  EXPECT_EQ(vcd.Video->Height, 240);
  EXPECT_EQ(av_cmp_q(vcd.Video->FrameRate, AVRational{30000, 1001}), 0);

  const TExpectedOutput wide = ExpectedOutput(702, clip);  // iPhone wide screen
  ASSERT_TRUE(wide.Video);
  EXPECT_NEAR(wide.Video->DisplayAspect, 16.0 / 9.0, 1e-9);
  EXPECT_EQ(wide.Video->Width, 720);
  EXPECT_EQ(wide.Video->Height, 406);

  // Matroska keeps the input's pictures at a higher rate and drops some at a lower one.
  const TExpectedOutput mkvUp = ExpectedOutput(305, clip);
  ASSERT_TRUE(mkvUp.Video);
  EXPECT_EQ(av_cmp_q(mkvUp.Video->FrameRate, AVRational{2997, 100}), 0);
  EXPECT_DOUBLE_EQ(mkvUp.Video->PicturesPerSecond, 25.0);
  const TExpectedOutput mkvDown = ExpectedOutput(805, clip);
  ASSERT_TRUE(mkvDown.Video);
  EXPECT_DOUBLE_EQ(mkvDown.Video->PicturesPerSecond, 20.0);

  const TExpectedOutput swf = ExpectedOutput(1101, clip);  // FLV1 in SWF keeps no aspect
  ASSERT_TRUE(swf.Video);
  EXPECT_EQ(swf.Video->Codec, AV_CODEC_ID_FLV1);
  EXPECT_NEAR(swf.Video->DisplayAspect, 1280.0 / 720.0, 1e-9);

  const TExpectedOutput amr = ExpectedOutput(2112, clip);
  EXPECT_FALSE(amr.Video);
  ASSERT_TRUE(amr.Audio);
  EXPECT_EQ(amr.Audio->Codec, AV_CODEC_ID_AMR_NB);
  EXPECT_EQ(amr.Audio->SampleRate, 8000);
  EXPECT_EQ(amr.Audio->Channels, 1);

  const TExpectedOutput rm = ExpectedOutput(314, clip);  // RealMedia's own audio codec
  ASSERT_TRUE(rm.Audio);
  EXPECT_EQ(rm.Audio->Codec, AV_CODEC_ID_AC3);
  EXPECT_EQ(rm.Audio->Channels, 2);
}

// The catalogue's requests that the current libraries refuse, and what the engine takes
// instead: these and no others.
TEST(ProfileExpectations, OnlyTheKnownProfilesNeedAMendedCodec) {
  const TClipFacts& clip = TClips::Get().Video.Facts;
  std::map<int32_t, std::vector<std::string>> mended;
  for (const int32_t number : AllProfileNumbers()) {
    const TExpectedOutput expected = ExpectedOutput(number, clip);
    if (!expected.Mends.empty())
      mended[number] = expected.Mends;
  }
  const std::map<int32_t, std::vector<std::string>> known = {
      {605, {"video tag DX50 -> the container's own"}},
      {1307, {"audio codec aac -> mp2"}},
      {1308, {"audio codec aac -> mp2"}},
  };
  EXPECT_EQ(mended, known);
}
