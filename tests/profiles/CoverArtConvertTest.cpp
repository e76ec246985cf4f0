// Files that carry cover art convert through one profile of every container family exactly as
// the same files without their picture do, and keep the cover where the container keeps covers.
// A video file that carries a cover converts its moving pictures, never the cover.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "MediaFixtures.h"
#include "OutputInspection.h"
#include "ProfileConversion.h"
#include "profiles/ProfileJob.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace {

// An input with a cover picture and its twin made from the same description without one.
struct TCoverInput {
  std::string Name;
  std::string Covered;
  std::string Bare;
  AVCodecID CoverCodec = AV_CODEC_ID_NONE;
  int CoverWidth = 0;
  int CoverHeight = 0;
};

class TCoverInputs {
 public:
  static const TCoverInputs& Get() {
    static const TCoverInputs inputs;
    return inputs;
  }
  TCoverInput Mp3;       // MP3 with a JPEG picture in its ID3v2 tag
  TCoverInput M4a;       // AAC in M4A with a PNG cover
  TCoverInput Mkv;       // H.264 + AAC in Matroska with a JPEG image attachment
  TCoverInput Mp4Video;  // H.264 + AAC in MP4 with a PNG cover

 private:
  TCoverInputs() {
    // The encoders that make the inputs talk at the library's default level.
    const int level = av_log_get_level();
    av_log_set_level(AV_LOG_ERROR);
    Mp3 = Make("mp3", fixtures::StandardSpec("mp3 cover"), "mp3");
    M4a = Make("m4a", fixtures::StandardSpec("m4a cover"), "m4a");

    fixtures::TClipSpec video;
    video.Video = fixtures::TVideoSpec{};
    video.Audio = {fixtures::TAudioSpec{}};
    video.Cover = fixtures::TCoverSpec{};
    video.FormatName = "matroska";
    Mkv = Make("mkv", video, "mkv");
    video.FormatName = "mp4";
    video.Cover->Codec = "png";
    Mp4Video = Make("mp4 video", video, "mp4");
    av_log_set_level(level);
  }

  TCoverInput Make(const std::string& AName, fixtures::TClipSpec ASpec, const std::string& AExt) {
    ASpec.DurationSec = 1.0;
    TCoverInput input;
    input.Name = AName;
    input.CoverCodec = ASpec.Cover->Codec == "png" ? AV_CODEC_ID_PNG : AV_CODEC_ID_MJPEG;
    input.CoverWidth = ASpec.Cover->Width;
    input.CoverHeight = ASpec.Cover->Height;
    input.Covered = FDir.File("covered " + AName + "." + AExt);
    fixtures::MakeClip(input.Covered, ASpec);
    ASpec.Cover.reset();
    input.Bare = FDir.File("bare " + AName + "." + AExt);
    fixtures::MakeClip(input.Bare, ASpec);
    return input;
  }

  fixtures::TFixtureDir FDir;
};

// One profile standing for its container family, and whether that container keeps covers.
struct TCoverCase {
  int32_t Profile = 0;
  const char* Family = "";
  bool KeepsCover = false;
};

void PrintTo(const TCoverCase& ACase, std::ostream* AOut) {
  *AOut << "profile " << ACase.Profile << " (" << ACase.Family << ")";
}

std::string CaseName(const ::testing::TestParamInfo<TCoverCase>& AInfo) {
  return "Profile" + std::to_string(AInfo.param.Profile) + "_" + AInfo.param.Family;
}

// The streams of an output other than its covers, one line each, with everything a reader
// sees of them after a full decode.
std::string ConvertedStreams(const TInspectedOutput& AOutput) {
  std::string text = AOutput.FormatName;
  for (const TInspectedStream& s : AOutput.Streams) {
    if (s.AttachedPicture)
      continue;
    const char* kind = av_get_media_type_string(s.Kind);
    text += std::string("\n  ") + (kind != nullptr ? kind : "unknown") + " " +
            avcodec_get_name(s.Codec);
    if (s.Kind == AVMEDIA_TYPE_VIDEO)
      text += " " + std::to_string(s.Width) + "x" + std::to_string(s.Height) + ", " +
              std::to_string(s.Pictures) + " pictures";
    if (s.Kind == AVMEDIA_TYPE_AUDIO)
      text += " " + std::to_string(s.SampleRate) + " Hz, " + std::to_string(s.Channels) +
              " channels, " + std::to_string(s.Samples) + " samples";
    text += ", " + std::to_string(s.DecodeErrors) + " decoding errors";
  }
  return text;
}

std::vector<const TInspectedStream*> Covers(const TInspectedOutput& AOutput) {
  std::vector<const TInspectedStream*> covers;
  for (const TInspectedStream& s : AOutput.Streams)
    if (s.AttachedPicture)
      covers.push_back(&s);
  return covers;
}

struct TConverted {
  TConversion Conversion;
  TInspectedOutput Output;
};

// Converts AInput through the profile with its default choices into a folder of its own.
TConverted ConvertThrough(int32_t AProfile, const std::string& AInput,
                          const fixtures::TFixtureDir& AOut) {
  TConverted converted;
  TProfileJob job;
  std::string error;
  if (!MakeProfileJob(AProfile, "", AInput, AOut.Path(), TIfExistsPolicy::AutoRename, job, error)) {
    converted.Conversion.Message = "MakeProfileJob: " + error;
    return converted;
  }
  TLogCapture log;
  converted.Conversion = Convert(AInput, job.Params.Video_OutPutFileName, job.Output);
  for (const std::string& line : log.Errors())
    converted.Conversion.Message += "\n  logged: " + line;
  if (converted.Conversion.Ok)
    converted.Output = InspectOutput(job.Params.Video_OutPutFileName);
  return converted;
}

// Converts the input with its cover and its bare twin through the profile: both finish and
// decode, the covered one gives the streams the bare one gives, plus the cover when the
// container keeps it, and reports the same progress. ACovered, when given, receives what the
// covered input gave.
void CheckCoverConversion(const TCoverCase& ACase, const TCoverInput& AInput,
                          TInspectedOutput* ACovered = nullptr) {
  SCOPED_TRACE(AInput.Name + " through profile " + std::to_string(ACase.Profile));
  fixtures::TFixtureDir coveredOut;
  fixtures::TFixtureDir bareOut;
  const TConverted covered = ConvertThrough(ACase.Profile, AInput.Covered, coveredOut);
  const TConverted bare = ConvertThrough(ACase.Profile, AInput.Bare, bareOut);
  ASSERT_TRUE(bare.Conversion.Ok) << "without the cover: " << bare.Conversion.Message;
  ASSERT_TRUE(covered.Conversion.Ok) << covered.Conversion.Message;
  ASSERT_TRUE(covered.Output.Opened) << covered.Output.Error;
  if (ACovered != nullptr)
    *ACovered = covered.Output;
  EXPECT_EQ(covered.Output.Error, "");
  EXPECT_EQ(ConvertedStreams(covered.Output), ConvertedStreams(bare.Output));

  const std::vector<const TInspectedStream*> covers = Covers(covered.Output);
  EXPECT_TRUE(Covers(bare.Output).empty());
  ASSERT_EQ(covers.size(), ACase.KeepsCover ? 1u : 0u) << ConvertedStreams(covered.Output);
  if (ACase.KeepsCover) {
    const TInspectedStream& cover = *covers.front();
    EXPECT_EQ(avcodec_get_name(cover.Codec), std::string(avcodec_get_name(AInput.CoverCodec)));
    EXPECT_EQ(cover.Pictures, 1);
    EXPECT_EQ(cover.Width, AInput.CoverWidth);
    EXPECT_EQ(cover.Height, AInput.CoverHeight);
    EXPECT_EQ(cover.DecodeErrors, 0);
  }

  // Progress counts the converted streams only: no picture count for a cover, and the same
  // converted time as without it.
  ASSERT_EQ(covered.Conversion.ProgressSeen, bare.Conversion.ProgressSeen);
  if (bare.Conversion.ProgressSeen) {
    const TProgressInfo& withCover = covered.Conversion.LastProgress;
    const TProgressInfo& without = bare.Conversion.LastProgress;
    EXPECT_EQ(withCover.FrameNumber, without.FrameNumber);
    EXPECT_NEAR(static_cast<double>(withCover.CurrentDuration),
                static_cast<double>(without.CurrentDuration), 0.05 * AV_TIME_BASE);
    EXPECT_EQ(withCover.TotalDuration, without.TotalDuration);
  }
}

// Music: one profile of each video container family and the MP3, WMA and M4A audio profiles,
// with FLAC and Ogg beside them.
const TCoverCase kMusicCases[] = {
    {101, "MP4", true},   {300, "AVI", false},       {311, "DVD", false},  {200, "MPEG", false},
    {500, "FLV", false},  {1000, "WMV", false},      {308, "ASF", false},  {800, "Matroska", true},
    {309, "3GP", false},  {314, "RealMedia", false}, {900, "MOV", false},  {1800, "MP3", true},
    {1900, "WMA", false}, {2104, "M4A", true},       {2110, "FLAC", true}, {2105, "Ogg", false},
};

class CoverArtMusic : public ::testing::TestWithParam<TCoverCase> {};

TEST_P(CoverArtMusic, ConvertsAsWithoutThePictureAndKeepsTheCoverWhereTheContainerDoes) {
  const TCoverInputs& inputs = TCoverInputs::Get();
  for (const TCoverInput* input : {&inputs.Mp3, &inputs.M4a})
    CheckCoverConversion(GetParam(), *input);
}

INSTANTIATE_TEST_SUITE_P(Families, CoverArtMusic, ::testing::ValuesIn(kMusicCases), CaseName);

// Video files with a cover: the output's video is the moving pictures.
const TCoverCase kVideoCases[] = {
    {101, "MP4", true},
    {800, "Matroska", true},
    {300, "AVI", false},
};

class CoverArtVideo : public ::testing::TestWithParam<TCoverCase> {};

TEST_P(CoverArtVideo, ConvertsTheMovingPicturesNeverTheCover) {
  const TCoverInputs& inputs = TCoverInputs::Get();
  for (const TCoverInput* input : {&inputs.Mkv, &inputs.Mp4Video}) {
    TInspectedOutput covered;
    CheckCoverConversion(GetParam(), *input, &covered);
    // Beyond matching the twin without a cover: the video converted is the input's 25
    // pictures a second, not one still picture.
    int moving = 0;
    for (const TInspectedStream& s : covered.Streams) {
      if (s.Kind != AVMEDIA_TYPE_VIDEO || s.AttachedPicture)
        continue;
      ++moving;
      EXPECT_GE(s.Pictures, 20) << input->Name;
    }
    EXPECT_EQ(moving, 1) << ConvertedStreams(covered);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, CoverArtVideo, ::testing::ValuesIn(kVideoCases), CaseName);

}  // namespace
