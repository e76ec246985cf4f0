// The category of today's formats: each one writes the container, MIME type, codecs and codec
// tag it names, and its quality list changes the output as its items say (a higher quality
// gives a larger file from the same clip).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "MediaFixtures.h"
#include "OutputInspection.h"
#include "ProfileConversion.h"
#include "ToolRun.h"
#include "profiles/ProfileJob.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

// A 320x240 clip, 25 fps, 1 s with stereo sound at 44.1 kHz, made by the ffmpeg tool from its
// detailed moving test picture: the fixtures' smooth gradients code to almost nothing at any
// quality, so a quality could not show in them.
class TModernClip {
 public:
  static const TModernClip& Get() {
    static const TModernClip clip;
    return clip;
  }
  std::string Path;

 private:
  TModernClip() {
    Path = FDir.File("modern.mp4");
    const TToolRun run = RunToolCapturing("/usr/bin/ffmpeg", FDir,
                                          {"-hide_banner",
                                           "-nostdin",
                                           "-f",
                                           "lavfi",
                                           "-i",
                                           "testsrc2=size=320x240:rate=25:duration=1",
                                           "-f",
                                           "lavfi",
                                           "-i",
                                           "sine=frequency=440:sample_rate=44100:duration=1",
                                           "-ac",
                                           "2",
                                           "-c:v",
                                           "libx264",
                                           "-crf",
                                           "12",
                                           "-preset",
                                           "ultrafast",
                                           "-c:a",
                                           "aac",
                                           Path});
    EXPECT_EQ(run.Status, 0) << run.Err;
  }
  fixtures::TFixtureDir FDir;
};

struct TModernCase {
  int32_t Profile;
  const char* Container;  // the muxer the output's name chooses
  const char* Mime;       // its MIME type
  const char* Video;      // decoder's codec name, or nullptr for sound only
  const char* Tag;        // the video stream's codec tag in the file, or nullptr
  const char* Audio;      // or nullptr for pictures only
  int SampleRate;         // 0: the input's 44100 kept
};

const TModernCase kModernCases[] = {
    {2200, "mp4", "video/mp4", "hevc", "hvc1", "aac", 48000},
    {2201, "matroska", "video/x-matroska", "hevc", nullptr, "aac", 48000},
    {2202, "matroska", "video/x-matroska", "av1", nullptr, "opus", 48000},
    {2203, "webm", "video/webm", "av1", nullptr, "opus", 48000},
    {2204, "webm", "video/webm", "vp9", nullptr, "opus", 48000},
    {2205, "mp4", "video/mp4", "h264", nullptr, "aac", 48000},
    {2206, "matroska", "video/x-matroska", "h264", nullptr, "flac", 0},
    {2207, "opus", "audio/ogg", nullptr, nullptr, "opus", 48000},
    // The library names every file of the MP4 family "video/mp4"; an M4A file is told by its
    // extension.
    {2208, "ipod", "video/mp4", nullptr, nullptr, "aac", 48000},
    {2209, "flac", "audio/x-flac", nullptr, nullptr, "flac", 0},
    {2210, "gif", "image/gif", "gif", nullptr, nullptr, 0},
};

std::string TagText(uint32_t ATag) {
  std::string text;
  for (int i = 0; i < 4; ++i)
    text += static_cast<char>((ATag >> (8 * i)) & 0xff);
  return text;
}

// Converts the clip with a profile and a choice code (empty: the defaults) into AFolder.
std::string ConvertWith(int32_t AProfile, const std::string& ACode, const std::string& AFolder) {
  TProfileJob job;
  std::string error;
  EXPECT_TRUE(MakeProfileJob(AProfile, ACode, TModernClip::Get().Path, AFolder,
                             TIfExistsPolicy::AutoRename, job, error))
      << error;
  const TConversion conversion =
      Convert(TModernClip::Get().Path, job.Params.Video_OutPutFileName, job.Output);
  EXPECT_TRUE(conversion.Ok) << conversion.Message;
  return job.Params.Video_OutPutFileName;
}

class ModernFormats : public ::testing::TestWithParam<TModernCase> {};

}  // namespace

TEST_P(ModernFormats, WriteTheirContainerCodecsAndTag) {
  const TModernCase& c = GetParam();
  const TProfileFormat* format = FindProfileFormat(c.Profile);
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(DecodeProfileNumber(c.Profile)->Category, 21);
  const std::string name = "x" + std::string(format->OutExt);
  const AVOutputFormat* muxer = av_guess_format(nullptr, name.c_str(), nullptr);
  ASSERT_NE(muxer, nullptr);
  EXPECT_STREQ(muxer->name, c.Container);
  EXPECT_STREQ(muxer->mime_type, c.Mime);
  EXPECT_EQ(ExtensionFromCaption(format->Caption), format->OutExt);

  fixtures::TFixtureDir out;
  const std::string path = ConvertWith(c.Profile, "", out.Path());
  const TInspectedOutput output = InspectOutput(path);
  ASSERT_TRUE(output.Opened) << output.Error;
  EXPECT_EQ(output.Count(AVMEDIA_TYPE_VIDEO), c.Video != nullptr ? 1 : 0);
  EXPECT_EQ(output.Count(AVMEDIA_TYPE_AUDIO), c.Audio != nullptr ? 1 : 0);
  if (const TInspectedStream* video = output.First(AVMEDIA_TYPE_VIDEO); video && c.Video) {
    EXPECT_EQ(video->CodecName, c.Video);
    EXPECT_EQ(video->DecodeErrors, 0);
    EXPECT_GT(video->Pictures, 0);
    if (c.Tag != nullptr) {
      EXPECT_EQ(TagText(video->Tag), c.Tag);
    }
  }
  if (const TInspectedStream* audio = output.First(AVMEDIA_TYPE_AUDIO); audio && c.Audio) {
    EXPECT_EQ(audio->CodecName, c.Audio);
    EXPECT_EQ(audio->SampleRate, c.SampleRate != 0 ? c.SampleRate : 44100);
    EXPECT_EQ(audio->Channels, 2);
    EXPECT_EQ(audio->DecodeErrors, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Category, ModernFormats, ::testing::ValuesIn(kModernCases),
                         [](const ::testing::TestParamInfo<TModernCase>& AInfo) {
                           return "Profile" + std::to_string(AInfo.param.Profile);
                         });

// Every format that offers the quality list: "高质量" gives a larger file than "标准", which
// gives a larger one than "较小文件", from the same clip.
TEST(ModernFormatQuality, HigherQualityGivesALargerFile) {
  int checked = 0;
  for (const TFormatOffer& offer : FormatOffers()) {
    const TChoiceOffer& quality = offer.Offer(TChoiceKind::VideoBitrate);
    if (quality.List->IndexOf("较小文件") < 0)
      continue;
    SCOPED_TRACE(offer.ProfileNumber);
    auto indexes = *DefaultChoiceIndexes(offer.ProfileNumber);
    fixtures::TFixtureDir out;
    std::vector<int64_t> sizes;
    for (const char* item : {"高质量", "标准", "较小文件"}) {
      const int32_t index = quality.List->IndexOf(item);
      indexes[ChoiceSlot(TChoiceKind::VideoBitrate)] = index;
      const std::string folder = out.File("q" + std::to_string(index));
      std::filesystem::create_directories(folder);
      const std::string path = ConvertWith(offer.ProfileNumber, EncodeChoiceCode(indexes), folder);
      sizes.push_back(InspectOutput(path).FileSize);
    }
    EXPECT_GT(sizes[0], sizes[1]) << sizes[0] << " " << sizes[1] << " " << sizes[2];
    EXPECT_GT(sizes[1], sizes[2]) << sizes[0] << " " << sizes[1] << " " << sizes[2];
    ++checked;
  }
  EXPECT_EQ(checked, 7);
}
