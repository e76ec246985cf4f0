// Every VCD, SVCD and DVD profile, at its default choices and at a choice that asks for a frame
// size the disc does not allow, converts a generated clip into a file that keeps to the disc
// standard of the profile's norm, and that the disc authoring tools take without a warning:
// dvdauthor for DVD (with the norm as VIDEO_FORMAT), vcdimager for VCD 2.0 and SVCD.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "LogCapture.h"
#include "MediaFixtures.h"
#include "OutputInspection.h"
#include "ProfileConversion.h"
#include "ToolRun.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileJob.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

struct TSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TSize&) const = default;
};

std::string RateText(AVRational ARate) {
  return std::to_string(ARate.num) + "/" + std::to_string(ARate.den);
}

std::string SizeText(TSize ASize) {
  return std::to_string(ASize.Width) + "x" + std::to_string(ASize.Height);
}

// What a disc standard fixes under one norm, and the sizes the two tested choices must give.
struct TDiscNormSizes {
  std::vector<TSize> Allowed;
  AVRational FrameRate;
  TSize FromDefaultChoice;  // the resolution box's default item, kept or replaced
  TSize FromWideChoice;     // "1280*720", never allowed: the full size nearest in width
};

struct TDiscStandard {
  std::string_view Target;  // as the catalogue names it
  AVCodecID Video;
  std::vector<AVCodecID> Audio;
  int SampleRate;
  int64_t FixedAudioBitRate;   // 0 when the disc leaves it free
  std::string_view Authoring;  // "dvdauthor", or vcdimager's disc type
  TDiscNormSizes Pal;
  TDiscNormSizes Ntsc;
};

const std::vector<TDiscStandard>& DiscStandards() {
  static const std::vector<TDiscStandard> standards = {
      {"vcd",
       AV_CODEC_ID_MPEG1VIDEO,
       {AV_CODEC_ID_MP2},
       44100,
       224000,
       "vcd2",
       {{{352, 288}}, {25, 1}, {352, 288}, {352, 288}},
       {{{352, 240}}, {30000, 1001}, {352, 240}, {352, 240}}},
      {"svcd",
       AV_CODEC_ID_MPEG2VIDEO,
       {AV_CODEC_ID_MP2},
       44100,
       0,
       "svcd",
       {{{480, 576}}, {25, 1}, {480, 576}, {480, 576}},
       {{{480, 480}}, {30000, 1001}, {480, 480}, {480, 480}}},
      {"dvd",
       AV_CODEC_ID_MPEG2VIDEO,
       {AV_CODEC_ID_AC3, AV_CODEC_ID_MP2},
       48000,
       0,
       "dvdauthor",
       {{{720, 576}, {704, 576}, {352, 576}, {352, 288}}, {25, 1}, {704, 576}, {720, 576}},
       {{{720, 480}, {704, 480}, {352, 480}, {352, 240}}, {30000, 1001}, {704, 480}, {720, 480}}},
  };
  return standards;
}

const TDiscStandard& StandardOf(std::string_view ATarget) {
  for (const TDiscStandard& disc : DiscStandards()) {
    if (disc.Target == ATarget)
      return disc;
  }
  throw std::runtime_error("no disc standard for " + std::string(ATarget));
}

std::vector<int32_t> DiscProfileNumbers() {
  std::vector<int32_t> numbers;
  for (const TProfileFormat& format : ProfileFormats()) {
    if (!DiscTarget(format).empty())
      numbers.push_back(format.ProfileNumber);
  }
  return numbers;
}

// The input: a 16:9 Matroska clip at 25 frames/s with 44.1 kHz stereo sound. Its times count
// milliseconds, so the sound's times only approximate its samples, as in many users' files.
const std::string& Clip() {
  static const fixtures::TFixtureDir dir;
  static const std::string path = [] {
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_ERROR);
    fixtures::TClipSpec clip;
    clip.FormatName = "matroska";
    clip.DurationSec = 1.5;
    fixtures::TVideoSpec video;
    video.Width = 1280;
    video.Height = 720;
    video.BitRate = 2000000;
    clip.Video = video;
    clip.Audio = {fixtures::TAudioSpec{}};
    const std::string p = dir.File("clip.mkv");
    fixtures::MakeClip(p, clip);
    av_log_set_level(level);
    return p;
  }();
  return path;
}

// The lines of a tool's output that report a warning or an error.
std::vector<std::string> Complaints(const TToolRun& ARun) {
  std::vector<std::string> lines;
  size_t start = 0;
  const std::string text = ARun.Out + "\n" + ARun.Err;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find("WARN") != std::string::npos || line.find("ERR") != std::string::npos)
      lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& ALines) {
  std::string text;
  for (const std::string& line : ALines)
    text += "\n  " + line;
  return text;
}

// Hands the output to the authoring tool of its disc, as a user making the disc does.
void AuthorDisc(const TDiscStandard& AStandard, bool APal, const std::string& AFile,
                const fixtures::TFixtureDir& ADir) {
  TToolRun run;
  if (AStandard.Authoring == "dvdauthor") {
    setenv("VIDEO_FORMAT", APal ? "PAL" : "NTSC", 1);
    run = RunToolCapturing("/usr/bin/dvdauthor", ADir, {"-o", "disc", "-t", AFile});
    unsetenv("VIDEO_FORMAT");
  } else {
    run = RunToolCapturing(
        "/usr/bin/vcdimager", ADir,
        {"-t", std::string(AStandard.Authoring), "-c", "disc.cue", "-b", "disc.bin", AFile});
  }
  EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
  EXPECT_EQ(Complaints(run), std::vector<std::string>{}) << Joined(Complaints(run));
}

class DiscProfiles : public ::testing::TestWithParam<int32_t> {};

}  // namespace

TEST_P(DiscProfiles, KeepToTheDiscStandardOfTheirNorm) {
  const int32_t number = GetParam();
  const TProfileFormat& format = *FindProfileFormat(number);
  const TDiscStandard& disc = StandardOf(DiscTarget(format));
  const bool pal = DiscNorm(format) == "PAL";
  const TDiscNormSizes& norm = pal ? disc.Pal : disc.Ntsc;

  // The default choices, and the same with a wide picture and an audio bit rate that neither
  // MPEG audio nor AC-3 has.
  std::string wide = DefaultChoiceCode(number);
  const TFormatOffer& offer = *FindFormatOffer(number);
  ASSERT_TRUE(WriteChoiceIndex(wide, TChoiceKind::Resolution,
                               offer.Offer(TChoiceKind::Resolution).List->IndexOf("1280*720")));
  ASSERT_TRUE(WriteChoiceIndex(wide, TChoiceKind::AudioBitrate,
                               offer.Offer(TChoiceKind::AudioBitrate).List->IndexOf("144 kbps")));
  const std::pair<std::string, TSize> choices[] = {{"", norm.FromDefaultChoice},
                                                   {wide, norm.FromWideChoice}};

  for (const auto& [code, size] : choices) {
    SCOPED_TRACE(code.empty() ? "default choices" : "choices " + code);
    fixtures::TFixtureDir dir;
    TProfileJob job;
    std::string error;
    ASSERT_TRUE(
        MakeProfileJob(number, code, Clip(), dir.Path(), TIfExistsPolicy::AutoRename, job, error))
        << error;
    const std::string& output = job.Params.Video_OutPutFileName;
    TLogCapture log;
    const TConversion conversion = Convert(Clip(), output, job.Output);
    ASSERT_TRUE(conversion.Ok) << conversion.Message << Joined(log.Errors());
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});
    // The replaced size is said in the log, with the size asked for and the size used.
    const TFrameSize asked = job.Output.FrameSize;
    if (asked.Width != size.Width || asked.Height != size.Height) {
      EXPECT_TRUE(log.Has(llWarning, "frame size " + FrameSizeText(asked) + " asked for, " +
                                         SizeText(size) + " used"));
    }

    const TInspectedOutput out = InspectOutput(output);
    ASSERT_TRUE(out.Opened) << out.Error;
    const TInspectedStream* video = out.First(AVMEDIA_TYPE_VIDEO);
    const TInspectedStream* audio = out.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(video->Codec, disc.Video);
    const TSize got{video->Width, video->Height};
    EXPECT_EQ(SizeText(got), SizeText(size));
    EXPECT_NE(std::find(norm.Allowed.begin(), norm.Allowed.end(), got), norm.Allowed.end())
        << SizeText(got) << " is not a size of this disc";
    EXPECT_EQ(av_cmp_q(video->FrameRate, norm.FrameRate), 0)
        << RateText(video->FrameRate) << " pictures per second";
    EXPECT_NE(std::find(disc.Audio.begin(), disc.Audio.end(), audio->Codec), disc.Audio.end())
        << avcodec_get_name(audio->Codec);
    EXPECT_EQ(audio->SampleRate, disc.SampleRate);
    if (disc.FixedAudioBitRate > 0) {
      EXPECT_EQ(audio->BitRate, disc.FixedAudioBitRate);
    }
    EXPECT_EQ(video->DecodeErrors, 0);
    EXPECT_EQ(audio->DecodeErrors, 0);

    AuthorDisc(disc, pal, output, dir);
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, DiscProfiles, ::testing::ValuesIn(DiscProfileNumbers()),
                         [](const ::testing::TestParamInfo<int32_t>& AInfo) {
                           return "Profile" + std::to_string(AInfo.param);
                         });
