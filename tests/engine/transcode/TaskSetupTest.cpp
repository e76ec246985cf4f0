// Task set-up: opening inputs, applying output records, target presets, join mode and the
// messages of failed set-ups.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "LogCapture.h"
#include "OutputInspection.h"
#include "TaskTestSupport.h"
#include "core/MediaError.h"
#include "engine/options/TaskSettings.h"
#include "engine/task/FFmpegTask.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/error.h>
}

namespace {

// Creation checks the file limit at once: 0 and 513 throw FFmpegException, while the ends 1 and
// 512 are accepted, so the allowed range is 1 to 512 inclusive.
TEST(TaskSetup, MaxFilesOutsideTheRangeFailsCreation) {
  EXPECT_THROW(TFFmpeg(0), FFmpegException);
  EXPECT_THROW(TFFmpeg(513), FFmpegException);
  EXPECT_NO_THROW(TFFmpeg(1));
  EXPECT_NO_THROW(TFFmpeg(512));
}

// With a limit of one input, the first add fills the only slot and hands the resolved file name
// back through the caller's record; the second add is refused without changing the count.
TEST(TaskSetup, InputsAreCountedAndLimited) {
  TFFmpeg task(1);
  TInputOptions io;
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), &io)) << task.LastErrMsg();
  EXPECT_EQ(io.FileName, TClips::Instance().Path("mp4"));
  EXPECT_EQ(task.nb_input_files(), 1);
  EXPECT_EQ(task.InputOptions(0).FileName, io.FileName);
  ASSERT_NE(task.InputContext(0), nullptr);
  // The refused add must not open or keep anything, so the count checked below stays at one and
  // the message names the limit.
  EXPECT_FALSE(task.AddInputFile(TClips::Instance().Path("avi"), nullptr));
  EXPECT_EQ(task.LastErrMsg(), "max input files 1 reached");
  EXPECT_EQ(task.nb_input_files(), 1);
}

// Neither a missing file, nor bytes that no demuxer recognises, nor a bad forced format or decoder
// leaves an input behind; each failure is reported through LastErrMsg.
TEST(TaskSetup, MissingAndBrokenInputsAreNotKept) {
  fixtures::TFixtureDir dir;
  const std::string random = dir.File("noise.mp4");
  // 4096 random bytes give the probe nothing to recognise, so opening fails with a library message
  // whose exact text is not pinned here.
  fixtures::MakeRandomFile(random, 4096);
  TFFmpeg task(20);
  TInputOptions io;
  const std::string missing = dir.File("missing.mp4");
  EXPECT_FALSE(task.AddInputFile(missing, &io));
  EXPECT_EQ(task.LastErrMsg(), missing + ": No such file or directory");
  // The failed add had been given a record, yet slot 0's stored record ends up with an empty name
  // rather than the missing path.
  EXPECT_TRUE(task.InputOptions(0).FileName.empty()) << "the stored record is reset";
  EXPECT_FALSE(task.AddInputFile(random, nullptr));
  EXPECT_FALSE(task.LastErrMsg().empty());
  EXPECT_EQ(task.nb_input_files(), 0);

  // A forced format that does not exist is rejected by name before the file is probed, even though
  // the file itself is a valid clip.
  TInputOptions forced;
  forced.FileFormat = "nosuchformat";
  EXPECT_FALSE(task.AddInputFile(TClips::Instance().Path("mp4"), &forced));
  EXPECT_EQ(task.LastErrMsg(), "Unknown input format: \"nosuchformat\"");
  TInputOptions decoder;
  decoder.ExtOptions = "vcodec=nosuchdecoder";
  EXPECT_FALSE(task.AddInputFile(TClips::Instance().Path("mp4"), &decoder));
  EXPECT_EQ(task.LastErrMsg(), "Unknown decoder 'nosuchdecoder'");
  // "mp3" names a decoder that exists but decodes sound, so as a picture decoder it fails with the
  // type message rather than the unknown-name one.
  decoder.ExtOptions = "vcodec=mp3";
  EXPECT_FALSE(task.AddInputFile(TClips::Instance().Path("mp4"), &decoder));
  EXPECT_EQ(task.LastErrMsg(), "Invalid decoder type 'mp3'");
  EXPECT_EQ(task.nb_input_files(), 0);
}

// The input and output names carry non-ASCII characters and a space, and both must reach the file
// system exactly as given.
TEST(TaskSetup, UnicodeNamesOpenAndAreCreatedExactly) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("chinese"), nullptr)) << task.LastErrMsg();
  const std::string out = dir.File("输出 文件.mp3");
  ASSERT_TRUE(task.SetOutputFile(out, nullptr)) << task.LastErrMsg();
  // SetOutputFile only prepares the output; the file appears on disk once the task runs, which the
  // inspection after RunTask confirms.
  EXPECT_FALSE(FileExists(out)) << "the output is created when the task runs";
  ASSERT_TRUE(RunTask(task));
  EXPECT_TRUE(InspectOutput(out).Opened);
}

// One record field with an invalid value and the message it gives.
struct TSetterCase {
  // Used as the test's name suffix through the instantiation's name generator, so it must be
  // unique and a valid identifier.
  const char* Name;
  // Changes one field of a default record so that it is the only invalid setting.
  std::function<void(TOutputOptions&)> Set;
  // The exact text LastErrMsg must hold after the refused SetOutputFile.
  const char* Message;
};

class SetterMessages : public ::testing::TestWithParam<TSetterCase> {};

// For every case the refused output leaves no trace: no counted output, no file on disk and an
// empty stored record, while the input added before stays.
TEST_P(SetterMessages, RecordFieldFailsWithItsMessageAndLeavesNoFile) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mpg"), nullptr));
  TOutputOptions oo;
  GetParam().Set(oo);
  const std::string out = dir.File("out.avi");
  EXPECT_FALSE(task.SetOutputFile(out, &oo));
  EXPECT_EQ(task.LastErrMsg(), GetParam().Message);
  EXPECT_EQ(task.nb_output_files(), 0);
  EXPECT_FALSE(FileExists(out));
  EXPECT_EQ(task.nb_input_files(), 1) << "the task keeps its input";
  EXPECT_TRUE(task.OutputOptions(0).FileName.empty());
}

// Shared by the top and bottom crop cases; the message is two lines joined by a newline, and the
// comparison includes it.
const char* const kVerticalCrop =
    "Vertical crop dimensions are outside the range of the original image.\n"
    "Remember to crop first and scale second.";
const char* const kHorizontalCrop =
    "Horizontal crop dimensions are outside the range of the original image.\n"
    "Remember to crop first and scale second.";

// Each case sets its invalid value either through a record field or through an ExtOptions line,
// and both ways must give the same message.
INSTANTIATE_TEST_SUITE_P(
    Fields, SetterMessages,
    ::testing::Values(
        TSetterCase{"FrameRate",
                    [](TOutputOptions& o) {
                      // A zero numerator gives no usable rate and fails like the unparsable
                      // "r=fast" line below.
                      o.FrameRate = {0, 1};
                    },
                    "Incorrect frame rate"},
        TSetterCase{"FrameRateLine", [](TOutputOptions& o) { o.ExtOptions = "r=fast"; },
                    "Incorrect frame rate"},
        TSetterCase{"FrameSize",
                    [](TOutputOptions& o) {
                      // A zero width is refused even though the height is valid.
                      o.FrameSize = {0, 240};
                    },
                    "Incorrect frame size"},
        TSetterCase{"FrameSizeLine", [](TOutputOptions& o) { o.ExtOptions = "s=big"; },
                    "Incorrect frame size"},
        TSetterCase{"Aspect",
                    [](TOutputOptions& o) {
                      // A zero denominator and, in the next case, a zero numerator both fail with
                      // the same message as the unparsable "aspect=wide" line.
                      o.FrameAspectRatio = {16, 0};
                    },
                    "Incorrect aspect ratio specification."},
        TSetterCase{"AspectZero",
                    [](TOutputOptions& o) {
                      o.FrameAspectRatio = {0, 9};
                    },
                    "Incorrect aspect ratio specification."},
        TSetterCase{"AspectLine", [](TOutputOptions& o) { o.ExtOptions = "aspect=wide"; },
                    "Incorrect aspect ratio specification."},
        TSetterCase{"CropTop", [](TOutputOptions& o) { o.CropTop = 300; }, kVerticalCrop},
        TSetterCase{"CropBottom", [](TOutputOptions& o) { o.CropBottom = 288; }, kVerticalCrop},
        TSetterCase{"CropLeft", [](TOutputOptions& o) { o.CropLeft = 352; }, kHorizontalCrop},
        TSetterCase{"AudioTag", [](TOutputOptions& o) { o.AudioTag = "mp3"; },
                    "audio tag parameter must be 4 chars"},
        TSetterCase{"VideoTag", [](TOutputOptions& o) { o.VideoTag = "XVIDX"; },
                    "video tag parameter must be 4 chars"},
        TSetterCase{"SubtitleTag", [](TOutputOptions& o) { o.ExtOptions = "stag=ab"; },
                    "subtitle tag parameter must be 4 chars"},
        TSetterCase{"UnknownFormat", [](TOutputOptions& o) { o.FileFormat = "nosuch"; },
                    "Requested output format 'nosuch' is not a suitable output format"},
        TSetterCase{"UnknownEncoder", [](TOutputOptions& o) { o.VideoCodec = "nosuchcodec"; },
                    "new_video_stream fail: Unknown encoder 'nosuchcodec'"},
        TSetterCase{"EncoderKind", [](TOutputOptions& o) { o.AudioCodec = "mpeg4"; },
                    "new_audio_stream fail: Invalid encoder type 'mpeg4'"},
        TSetterCase{"Preset", [](TOutputOptions& o) { o.VideoPreset = "default"; },
                    "Preset \"default\" not found"},
        TSetterCase{"Target", [](TOutputOptions& o) { o.ExtOptions = "target=cd"; },
                    "Unknown target type"}),
    [](const ::testing::TestParamInfo<TSetterCase>& i) { return std::string(i.param.Name); });

// The size parser takes '*' as well as 'x' between width and height; the aspect parser takes a
// ratio such as "16:9" (stored as 16/9) or a plain decimal.
TEST(TaskSetup, FrameSizeAcceptsAnySeparator) {
  TTaskSettings s;
  SetFrameSizeText(s, "320*240");
  EXPECT_EQ(s.FrameWidth, 320);
  EXPECT_EQ(s.FrameHeight, 240);
  SetFrameSizeText(s, "640x480");
  EXPECT_EQ(s.FrameWidth, 640);
  SetAspectText(s, "16:9");
  EXPECT_DOUBLE_EQ(s.FrameAspectRatio, 16.0 / 9.0);
  SetAspectText(s, "1.5");
  EXPECT_DOUBLE_EQ(s.FrameAspectRatio, 1.5);
  // Four characters are packed into one 32-bit codec tag; shorter or longer texts fail, as the tag
  // cases above show.
  EXPECT_EQ(CodecTagFromText("XVID", "video"), 0x44495658u);
}

// With no format forced, the extension decides the container; an extension no muxer claims fails
// with the full path quoted in the message.
TEST(TaskSetup, OutputNameWithoutAFormat) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  const std::string out = dir.File("out.nosuchext");
  EXPECT_FALSE(task.SetOutputFile(out, nullptr));
  EXPECT_EQ(task.LastErrMsg(), "Unable to find a suitable output format for '" + out + "'");
}

TEST(TaskSetup, UnwritableOutputFolderFailsWithTheLibraryReason) {
  // Folders that cannot take the file whoever runs the test (permissions do not stop root):
  // a missing folder, and a "folder" that is a regular file.
  fixtures::TFixtureDir dir;
  const std::string plainFile = dir.File("plain");
  std::ofstream(plainFile) << "not a folder";
  // Each pair is a path that cannot be created and the library error code its failure must map to;
  // AVERROR turns the errno value into the library's negative form.
  const std::pair<std::string, int> cases[] = {
      {dir.File("no/such/folder/out.avi"), AVERROR(ENOENT)},
      {plainFile + "/out.avi", AVERROR(ENOTDIR)},
  };
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  // One task is reused for both paths, so a failed SetOutputFile must leave the task ready to
  // accept another output.
  for (const auto& [out, code] : cases) {
    EXPECT_FALSE(task.SetOutputFile(out, nullptr));
    EXPECT_EQ(task.LastErrMsg(), MediaErrorText(out, code));
  }
  // Pins the message format itself: the path, a colon and a space, then the library's text for the
  // code.
  EXPECT_EQ(MediaErrorText("x", AVERROR(ENOENT)), "x: No such file or directory");
  EXPECT_EQ(task.nb_output_files(), 0);
}

// Here the failure comes only after the output file was created, so the set-up must delete the
// file as well as drop the output.
TEST(TaskSetup, FailureAfterTheFileWasCreatedRemovesIt) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo;
  // The first "acodec" line gives the output's own audio codec, the second one is taken by
  // the second new audio stream, which fails after the file exists.
  oo.ExtOptions = "acodec=libmp3lame\nacodec=nosuchcodec\nnewaudio=\nnewaudio=";
  const std::string out = dir.File("out.avi");
  EXPECT_FALSE(task.SetOutputFile(out, &oo));
  EXPECT_EQ(task.LastErrMsg(), "Unknown encoder 'nosuchcodec'");
  EXPECT_FALSE(FileExists(out));
  EXPECT_EQ(task.nb_output_files(), 0);
}

// Channel counts beyond what the resampler accepts are caught during set-up for both containers,
// so no output is ever counted or created for them.
TEST(TaskSetup, SoundTheResamplerRefusesIsRefusedBeforeTheOutputExists) {
  // 512 channels: more than the resampler takes, so the sound cannot become the outputs'
  // stereo. The output is refused at once, not made and left behind when the run fails.
  fixtures::TFixtureDir dir;
  fixtures::TClipSpec clip;
  clip.FormatName = "wav";
  clip.DurationSec = 0.5;
  fixtures::TAudioSpec sound;
  sound.Codec = "pcm_s16le";
  sound.SampleRate = 2000;
  sound.Channels = 512;
  clip.Audio = {sound};
  const std::string wav = dir.File("many.wav");
  fixtures::MakeClip(wav, clip);
  // A fresh task for each container, so the first refusal cannot affect the second attempt.
  for (const char* name : {"out.mp4", "out.avi"}) {
    SCOPED_TRACE(name);
    TFFmpeg task(20);
    ASSERT_TRUE(task.AddInputFile(wav, nullptr)) << task.LastErrMsg();
    const std::string out = dir.File(name);
    EXPECT_FALSE(task.SetOutputFile(out, nullptr));
    // Checked with find, since the message may carry text around the resampler's reason.
    EXPECT_NE(task.LastErrMsg().find("Can not resample 512 channels @ 2000 Hz"), std::string::npos)
        << task.LastErrMsg();
    EXPECT_EQ(task.nb_output_files(), 0);
    EXPECT_FALSE(FileExists(out));
  }
}

// The record's AudioCodec gives the first audio stream; the "acodec=mp2" line followed by
// "newaudio=" adds a second audio stream in mp2, as the codec checks below expect.
TEST(TaskSetup, NewStreamLinesAddStreams) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mkv"), nullptr));
  TOutputOptions oo;
  oo.AudioCodec = "libmp3lame";
  oo.VideoCodec = "mpeg4";
  oo.ExtOptions = "acodec=mp2\nnewaudio=";
  const std::string out = dir.File("out.mkv");
  ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
  ASSERT_TRUE(RunTask(task));
  const TInspectedOutput s = InspectOutput(out);
  const auto audio = s.All(AVMEDIA_TYPE_AUDIO);
  ASSERT_EQ(audio.size(), 2u);
  EXPECT_EQ(audio[0]->CodecName, "mp3");
  EXPECT_EQ(audio[1]->CodecName, "mp2");
  // Encoder delay and the input's own padding make the decoded sound a little longer.
  EXPECT_NEAR(audio[0]->SpanSec, 2.05, 0.1);
  EXPECT_NEAR(audio[1]->SpanSec, 2.05, 0.1);
  // The input's text subtitles become the container's own subtitle format.
  ASSERT_NE(s.First(AVMEDIA_TYPE_SUBTITLE), nullptr);
  EXPECT_EQ(s.First(AVMEDIA_TYPE_SUBTITLE)->CodecName, "ass");
}

// With no record at all, an input holding only sound gives an output with one audio stream and no
// picture stream.
TEST(TaskSetup, AudioOnlyInputGivesNoVideoStream) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("wav"), nullptr));
  const std::string out = dir.File("out.avi");
  ASSERT_TRUE(task.SetOutputFile(out, nullptr)) << task.LastErrMsg();
  ASSERT_TRUE(RunTask(task));
  const TInspectedOutput s = InspectOutput(out);
  EXPECT_EQ(s.Count(AVMEDIA_TYPE_VIDEO), 0);
  EXPECT_EQ(s.Count(AVMEDIA_TYPE_AUDIO), 1);
}

// DisableVideo drops the pictures while the sound stays, and the language and metadata fields
// reach the output; the year is set but not checked.
TEST(TaskSetup, DisabledKindsAndLanguagesAndMetadata) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo;
  oo.DisableVideo = true;
  oo.AudioLanguage = "fre";
  oo.Info.Title = "A title";
  oo.Info.Year = 2010;
  oo.Info.Album = "An album";
  const std::string out = dir.File("out.mkv");
  ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
  ASSERT_TRUE(RunTask(task));
  const TInspectedOutput s = InspectOutput(out);
  EXPECT_EQ(s.Count(AVMEDIA_TYPE_VIDEO), 0);
  ASSERT_EQ(s.Count(AVMEDIA_TYPE_AUDIO), 1);
  EXPECT_EQ(s.First(AVMEDIA_TYPE_AUDIO)->Language, "fre");
  EXPECT_EQ(s.Tag("title"), "A title");
  EXPECT_EQ(s.Tag("album"), "An album");
}

// Target presets: the norm found from the frame rate, and the record's own fields winning.
struct TTargetCase {
  const char* Name;
  // Any value other than 25 makes the clip run at 30000/1001 pictures per second.
  double InputFps;  // 25 or 29.97
  TOptionTargetType Target;
  TOptionNormType Norm;
  // Left empty when the target's own size should apply.
  TFrameSize FrameSize;  // record override or unset
  int Width;
  int Height;
  double OutputFps;
  const char* VideoCodec;
  const char* AudioCodec;
  int SampleRate;
};

class TargetPresets : public ::testing::TestWithParam<TTargetCase> {};

TEST_P(TargetPresets, ChooseNormSizeRateAndCodecs) {
  const TTargetCase& c = GetParam();
  fixtures::TFixtureDir dir;
  fixtures::TClipSpec clipSpec = fixtures::StandardSpec("avi");
  clipSpec.DurationSec = 1.0;
  // Only the exact value 25.0 keeps the standard clip's rate; every other case is built with the
  // 30000/1001 rate.
  if (c.InputFps != 25.0) {
    clipSpec.Video->FrameRateNum = 30000;
    clipSpec.Video->FrameRateDen = 1001;
  }
  const std::string in = dir.File("in.avi");
  fixtures::MakeClip(in, clipSpec);
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(in, nullptr));
  TOutputOptions oo;
  oo.TargetType = c.Target;
  oo.NormType = c.Norm;
  oo.FrameSize = c.FrameSize;
  const std::string out = dir.File("out.mpg");
  // The capture starts before SetOutputFile, because the norm and size messages are written during
  // set-up.
  TLogCapture log;
  ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
  // Only an automatic norm logs which norm it assumed; a forced norm is not expected to.
  if (c.Norm == ntAuto) {
    const char* line =
        c.InputFps == 25.0 ? "Assuming PAL for target." : "Assuming NTSC for target.";
    EXPECT_TRUE(log.Has(llVerbose, line));
  }
  // A replaced size is one warning line naming the size asked for and the size used.
  const std::string used = std::to_string(c.Width) + "x" + std::to_string(c.Height);
  // The warning is expected only when the record asked for a size and the target replaced it; an
  // unset size or one that the target keeps produces no such line.
  if (c.FrameSize.IsSet() && !(c.FrameSize == TFrameSize{c.Width, c.Height})) {
    EXPECT_TRUE(log.Has(
        llWarning, "frame size " + FrameSizeText(c.FrameSize) + " asked for, " + used + " used"));
  }
  std::string error;
  ASSERT_TRUE(RunTask(task, &error)) << error;
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_TRUE(s.Opened);
  const TInspectedStream* v = s.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->CodecName, c.VideoCodec);
  EXPECT_EQ(v->Width, c.Width);
  EXPECT_EQ(v->Height, c.Height);
  EXPECT_NEAR(v->AverageFrameRate, c.OutputFps, 0.01);
  // The clip lasts one second, so the picture count should be close to the frame rate; the
  // tolerance of 3 covers pictures that the rate conversion adds or drops.
  EXPECT_NEAR(static_cast<double>(v->Frames()), c.OutputFps, 3.0);
  const TInspectedStream* a = s.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->CodecName, c.AudioCodec);
  EXPECT_EQ(a->SampleRate, c.SampleRate);
  // Every target writes stereo, whatever the input's channel count.
  EXPECT_EQ(a->Channels, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, TargetPresets,
    ::testing::Values(
        TTargetCase{
            "VcdAutoPal", 25.0, ttVCD, ntAuto, {}, 352, 288, 25.0, "mpeg1video", "mp2", 44100},
        TTargetCase{
            "VcdAutoNtsc", 29.97, ttVCD, ntAuto, {}, 352, 240, 29.97, "mpeg1video", "mp2", 44100},
        // A record size the disc does not allow gives way to the norm's size;
        // one that it allows stays.
        TTargetCase{"VcdRecordSizeGivesWay",
                    25.0,
                    ttVCD,
                    ntAuto,
                    {320, 240},
                    352,
                    288,
                    25.0,
                    "mpeg1video",
                    "mp2",
                    44100},
        TTargetCase{"DvdRecordHalfSizeStays",
                    29.97,
                    ttDVD,
                    ntAuto,
                    {352, 240},
                    352,
                    240,
                    29.97,
                    "mpeg2video",
                    "ac3",
                    48000},
        TTargetCase{"SvcdForcedNtsc",
                    25.0,
                    ttSVCD,
                    ntNTSC,
                    {},
                    480,
                    480,
                    29.97,
                    "mpeg2video",
                    "mp2",
                    44100},
        TTargetCase{
            "DvdAutoPal", 25.0, ttDVD, ntAuto, {}, 720, 576, 25.0, "mpeg2video", "ac3", 48000}),
    [](const ::testing::TestParamInfo<TTargetCase>& i) { return std::string(i.param.Name); });

// Three joined inputs become one output whose reported total is the sum of their durations, and a
// join accepts no second output.
TEST(TaskSetup, JoinListsOneOutputAndSumsTheDurations) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  // Three clips of 2 s whose pictures are evenly spaced.
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo;
  oo.Join = true;
  oo.VideoCodec = "mpeg4";
  ASSERT_TRUE(task.SetOutputFile(dir.File("joined.mkv"), &oo)) << task.LastErrMsg();
  EXPECT_EQ(task.nb_output_files(), 1);
  // The second output is refused before any file is made, so the check below finds no file.
  EXPECT_FALSE(task.SetOutputFile(dir.File("second.mkv"), nullptr));
  EXPECT_EQ(task.LastErrMsg(), "Cannot join more than one output file.");
  EXPECT_FALSE(FileExists(dir.File("second.mkv")));

  // Starts at -1 so that a run that never reports progress fails the comparison with 6e6 instead
  // of passing by chance.
  int64_t total = -1;
  task.OnProgress = [&total](TCustomFFmpeg*, const TProgressInfo& AInfo) {
    total = AInfo.TotalDuration;
  };
  std::string error;
  ASSERT_TRUE(RunTask(task, &error)) << error;
  // 6e6 is three clips of 2 s each, counted in microseconds.
  EXPECT_NEAR(static_cast<double>(total), 6e6, 0.2e6);
  const TInspectedOutput s = InspectOutput(dir.File("joined.mkv"));
  const TInspectedStream* v = s.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(v, nullptr);
  // About 150 pictures over the 6 s of joined input.
  EXPECT_NEAR(static_cast<double>(v->Frames()), 150.0, 2.0);
  // Each input goes on where the longest stream of the one before ended; a picture may be
  // held for one extra frame time at a join to keep sound and picture together.
  EXPECT_LT(v->MaxGapSec, 0.085) << "no gap between the joined inputs";
  const TInspectedStream* a = s.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(a, nullptr);
  EXPECT_NEAR(a->SpanSec, 6.0, 0.15);
}

// Starting with an input but no output fails at once: StartConvert returns false, the end handler
// runs exactly once and the task is left terminated with a fatal message.
TEST(TaskSetup, StartWithoutInputOrOutputEndsWithAnError) {
  TFFmpeg noOutput(20);
  ASSERT_TRUE(noOutput.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  int ends = 0;
  noOutput.OnTerminate = [&ends](TCustomFFmpeg*) { ++ends; };
  EXPECT_FALSE(noOutput.StartConvert(true, tpNormal));
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(noOutput.FatalException());
  EXPECT_EQ(noOutput.FatalMessage(), "At least one output file must be specified");
  EXPECT_TRUE(noOutput.Terminated());
  // A second start is refused as well and does not call the end handler again, so the count stays
  // at one.
  EXPECT_FALSE(noOutput.StartConvert(false, tpNormal)) << "a task runs at most once";
  EXPECT_EQ(ends, 1);
}

}  // namespace

namespace {

TEST(TaskSetup, InfoTimeStampBecomesTheCreationTime) {
  fixtures::TFixtureDir dir;
  // 2010-01-01 12:00 local time.
  struct tm local {};
  // tm_year counts years from 1900, and the zeroed tm_mon selects the first month.
  local.tm_year = 110;
  local.tm_mday = 1;
  local.tm_hour = 12;
  // -1 lets mktime decide whether daylight saving applies at that local time.
  local.tm_isdst = -1;
  const time_t expected = mktime(&local);
  struct tm utc {};
  // The stored tag is expected in UTC, so the local time is converted before formatting.
  gmtime_r(&expected, &utc);
  char text[32];
  // Gives 19 characters without a zone or fraction, which is why only the tag's first 19
  // characters are compared.
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);

  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("wav"), nullptr));
  TOutputOptions oo;
  // The record's time stamp for the same local moment built above.
  oo.Info.TimeStamp = 40179.5;
  const std::string out = dir.File("stamped.mkv");
  ASSERT_TRUE(task.SetOutputFile(out, &oo));
  ASSERT_TRUE(RunTask(task));
  EXPECT_EQ(InspectOutput(out).Tag("creation_time").substr(0, 19), text);

  TFFmpeg none(20);
  ASSERT_TRUE(none.AddInputFile(TClips::Instance().Path("wav"), nullptr));
  const std::string plain = dir.File("plain.mkv");
  ASSERT_TRUE(none.SetOutputFile(plain, nullptr));
  ASSERT_TRUE(RunTask(none));
  EXPECT_EQ(InspectOutput(plain).Tag("creation_time"), "") << "-1.0 stores no time";
}

}  // namespace

// Vetting a file that an earlier vetting opened takes what that one found while the file stays
// as it was (the same size and modification time): its bytes are not read again. A file that
// changed since is opened and probed again.
TEST(TaskSetup, VettingReusesWhatTheFirstVettingOfAnUnchangedFileFound) {
  // One rewrite of the vetted file: whether it keeps its modification time and whether a second
  // vetting should then accept it.
  struct TCase {
    const char* Name;
    bool KeepTime;  // the rewritten file keeps its modification time
    bool Added;     // the second vetting accepts it
  };
  const TCase cases[] = {{"unchanged", true, true}, {"changed", false, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fixtures::TFixtureDir dir;
    const std::string clip = dir.File("clip.avi");
    // A private copy, so rewriting it cannot damage the shared clip that other tests use.
    std::filesystem::copy_file(TClips::Instance().Path("avi"), clip);
    {
      // The first vetting runs in its own scope, so the task is destroyed before the file is
      // rewritten; whatever it found must outlive it.
      TFFmpeg first(20);
      ASSERT_TRUE(first.AddInputFile(clip, nullptr)) << first.LastErrMsg();
    }
    struct stat before {};
    ASSERT_EQ(stat(clip.c_str(), &before), 0);
    {
      // The same file and size, no media any more.
      std::ofstream junk(clip, std::ios::binary | std::ios::trunc);
      // The same number of bytes as before, so the size alone cannot reveal the change.
      junk << std::string(static_cast<size_t>(before.st_size), 'x');
    }
    // utimensat takes the access time first and the modification time second; both start as they
    // were before the rewrite.
    timespec times[2] = {before.st_atim, before.st_mtim};
    if (!c.KeepTime)
      times[1].tv_sec += 2;
    // Restores the saved times, which the rewrite had changed; a flag of 0 follows symbolic links.
    ASSERT_EQ(utimensat(AT_FDCWD, clip.c_str(), times, 0), 0);
    TFFmpeg second(20);
    // An unchanged size and time make the junk file pass on what the first vetting found; a
    // changed time forces a new probe, which the junk bytes fail.
    EXPECT_EQ(second.AddInputFile(clip, nullptr), c.Added) << second.LastErrMsg();
  }
}
