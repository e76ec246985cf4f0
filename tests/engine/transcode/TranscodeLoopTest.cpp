// The transcoding run: synchronisation, resampling, time windows, stream copy, hooks,
// progress reports, stop, pause and resume.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "OutputInspection.h"
#include "TaskTestSupport.h"
#include "ToolRun.h"
#include "core/MainThreadQueue.h"
#include "core/TextFormat.h"
#include "engine/task/FFmpegTask.h"
#include "engine/task/OutputVerifier.h"
#include "engine/transcode/PartFile.h"
#include "engine/transcode/ProgressReport.h"
#include "engine/transcode/Transcoder.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

// Reads the whole file at APath into memory so that two outputs can be compared byte for byte. A
// file that cannot be opened gives an empty vector, because the stream iterator then starts at its
// end.
std::vector<char> ReadBytes(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Keeps every progress report ATask sends in AReports.
void CollectProgress(TFFmpeg& ATask, std::vector<TProgressInfo>& AReports) {
  // The lambda holds AReports by reference, so the vector must outlive every run of ATask that can
  // still report. Each call appends a copy of the report in the order the reports were sent, so
  // back() is the last one.
  ATask.OnProgress = [&AReports](TCustomFFmpeg*, const TProgressInfo& AInfo) {
    AReports.push_back(AInfo);
  };
}

// A 20 s clip for runs that are stopped or paused half-way.
const std::string& LongClip() {
  // Built once, by the static's initialiser on the first call, and reused by every later caller,
  // so all the stop, pause and destroy tests read the same file. The small 160x120 picture keeps
  // the clip quick to encode while its 20 s still make a run last long enough to be stopped or
  // paused half-way.
  static const std::string path = [] {
    fixtures::TClipSpec clipSpec = fixtures::StandardSpec("avi");
    clipSpec.DurationSec = 20.0;
    clipSpec.Video->Width = 160;
    clipSpec.Video->Height = 120;
    const std::string p = TClips::Instance().Dir() + "/long.avi";
    fixtures::MakeClip(p, clipSpec);
    return p;
  }();
  return path;
}

// Constant-rate output ("vsync 1") of the 25 fps clip at another rate: pictures are doubled
// or dropped to fill the output's slots, and the report line counts them.
struct TFrameRateCase {
  const char* Name;
  const char* VideoCodec;  // empty: the container's
  // FrameRate is the text handed to ParseFrameRate, such as "30000/1001". Rate is the same rate as
  // a number, compared with the output's measured average rate.
  const char* FrameRate;
  double Rate;    // pictures per second of the output
  double Frames;  // pictures in the output
  int Dup;        // counted in the report line
  int Drop;
};

class ConstantRateOutput : public ::testing::TestWithParam<TFrameRateCase> {};

// Worked case: the 25 fps clip of 2 s holds 50 pictures. At 30000/1001, about 29.97, its 2 s need
// 59.94 slots, so about 10 pictures are doubled and none are dropped. At 10 fps only 20 slots
// remain, so 30 of the 50 are dropped.
TEST_P(ConstantRateOutput, FillsTheRateAndCountsDupAndDrop) {
  const TFrameRateCase& c = GetParam();
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("avi"), nullptr));
  TOutputOptions oo;
  oo.VideoCodec = c.VideoCodec;
  // A rate text that ParseFrameRate rejects falls back to kUnsetRational instead of failing the
  // test here.
  oo.FrameRate = ParseFrameRate(c.FrameRate).value_or(kUnsetRational);
  oo.VideoSyncMethod = 1;
  const std::string out = dir.File("out.avi");
  ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
  // The capture begins before the run, so every report line the run writes is kept for the scan
  // below.
  TLogCapture log;
  ASSERT_TRUE(RunTask(task));
  const TInspectedOutput s = InspectOutput(out);
  const TInspectedStream* v = s.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(v, nullptr);
  EXPECT_NEAR(v->AverageFrameRate, c.Rate, 0.01);
  EXPECT_NEAR(static_cast<double>(v->Frames()), c.Frames, 2.0);
  // The counts grow while the run goes on (a slow run logs more report lines on the way): the
  // last report line holds the whole run's.
  std::string last;
  int dup = 0;
  int drop = 0;
  for (const TLogLine& l : log.Lines()) {
    int d = 0;
    int p = 0;
    // Only a line holding " dup=" followed by two numbers that sscanf reads counts. The scan
    // starts at the space so that the format's leading " dup=" matches it. Each later match
    // overwrites the earlier one, which leaves the last line's counts.
    const size_t at = l.Msg.find(" dup=");
    if (at != std::string::npos &&
        std::sscanf(l.Msg.c_str() + at, " dup=%d drop=%d", &d, &p) == 2) {
      last = l.Msg;
      dup = d;
      drop = p;
    }
  }
  ASSERT_FALSE(last.empty()) << "no report line counted duplicated or dropped pictures";
  // " Lsize=" marks the line as the final report of the run, not one written on the way.
  EXPECT_NE(last.find(" Lsize="), std::string::npos) << "not the last report: " << last;
  // Both counts may differ by up to 2 from the case, e.g. 8 to 12 duplicates for the 29.97 case.
  EXPECT_NEAR(dup, c.Dup, 2) << last;
  EXPECT_NEAR(drop, c.Drop, 2) << last;
}

// The last argument names each instance after its Name field, so a failure reads as
// Rates/ConstantRateOutput.FillsTheRateAndCountsDupAndDrop/LowerRateDropsFrames. The empty codec
// of the lower-rate case leaves the choice to the AVI container.
INSTANTIATE_TEST_SUITE_P(
    Rates, ConstantRateOutput,
    ::testing::Values(TFrameRateCase{"HigherRateDuplicatesAboutOneFrameInFive", "mpeg4",
                                     "30000/1001", 29.97, 59.94, 10, 0},
                      TFrameRateCase{"LowerRateDropsFrames", "", "10", 10.0, 20.0, 0, 30}),
    [](const ::testing::TestParamInfo<TFrameRateCase>& AInfo) { return AInfo.param.Name; });

// Input is the clip key given to TClips::Path, and Output is the file name whose extension chooses
// the container. SyncMethod is passed unchanged to AudioSyncMethod.
struct TAudioCase {
  const char* Name;
  const char* Input;
  const char* Output;
  int SampleRate;
  int Channels;
  int SyncMethod;
};

class AudioConversion : public ::testing::TestWithParam<TAudioCase> {};

// Each case checks the asked-for rate and channel count, a span of about the clip's 2 s, and a
// peak above 0.2, so that a silent output cannot pass.
TEST_P(AudioConversion, ResamplesAndRemixes) {
  const TAudioCase& c = GetParam();
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path(c.Input), nullptr));
  TOutputOptions oo;
  oo.AudioSampleRate = c.SampleRate;
  oo.AudioChannels = c.Channels;
  oo.AudioSyncMethod = c.SyncMethod;
  const std::string out = dir.File(c.Output);
  ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
  std::string error;
  ASSERT_TRUE(RunTask(task, &error)) << error;
  const TInspectedOutput aSum = InspectOutput(out);
  const TInspectedStream* a = aSum.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->SampleRate, c.SampleRate);
  EXPECT_EQ(a->Channels, c.Channels);
  EXPECT_NEAR(a->SpanSec, 2.0, 0.1);
  EXPECT_GT(a->Peak, 0.2);
}

// Two cases leave AudioSyncMethod at 0. The MPG-to-WAV case passes 100 and the FLV-to-M4A case
// passes 1, with the rate and channel changes of each.
INSTANTIATE_TEST_SUITE_P(
    Rates, AudioConversion,
    ::testing::Values(TAudioCase{"WavToMonoMp3", "wav", "out.mp3", 22050, 1, 0},
                      TAudioCase{"Mp3ToSixChannelAc3", "mp3", "out.ac3", 48000, 6, 0},
                      TAudioCase{"MpgToWavStretch", "mpg", "out.wav", 44100, 2, 100},
                      TAudioCase{"FlvToAacSync", "flv", "out.m4a", 32000, 2, 1}),
    [](const ::testing::TestParamInfo<TAudioCase>& i) { return std::string(i.param.Name); });

// Sound of more channels than the encoder takes is mixed down to the nearest count it takes,
// every channel heard, not to mono.
TEST(TranscodeLoop, SoundOfMoreChannelsThanTheEncoderTakesIsMixedToTheNearest) {
  // Six channels into MP3 and eight into MP2 expect stereo. Eight into AC-3 expect 6, the largest
  // count below 8 that the test expects that encoder to take.
  fixtures::TFixtureDir dir;
  const struct {
    int Channels;
    const char* Output;
    int Expected;
  } cases[] = {{6, "six.mp3", 2}, {8, "eight.mp2", 2}, {8, "eight.ac3", 6}};
  // SCOPED_TRACE adds the output's name to every failure inside the loop, so the case that failed
  // can be told apart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Output);
    fixtures::TClipSpec clip;
    clip.FormatName = "wav";
    clip.DurationSec = 1.0;
    // The generated clip holds sound alone, with as many 16-bit PCM channels as the case asks.
    fixtures::TAudioSpec sound;
    sound.Codec = "pcm_s16le";
    sound.Channels = c.Channels;
    clip.Audio = {sound};
    // The input is named after the output plus ".wav", so each case writes its own source file and
    // none overwrites another.
    const std::string input = dir.File(std::string(c.Output) + ".wav");
    fixtures::MakeClip(input, clip);
    TFFmpeg task(20);
    ASSERT_TRUE(task.AddInputFile(input, nullptr)) << task.LastErrMsg();
    TOutputOptions oo;
    const std::string out = dir.File(c.Output);
    ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
    std::string error;
    ASSERT_TRUE(RunTask(task, &error)) << error;
    const TInspectedOutput o = InspectOutput(out);
    const TInspectedStream* a = o.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(a, nullptr);
    // Peak above 0.2 on the mixed result shows that the mix-down kept audible sound.
    EXPECT_EQ(a->Channels, c.Expected);
    EXPECT_GT(a->Peak, 0.2);
  }
}

// Sound converted to another rate follows on sample for sample: its times have no gap and no
// overlap, whether the input's times count samples (MP4) or milliseconds (Matroska, FLV).
TEST(TranscodeLoop, ResampledSoundFollowsOnWithoutGaps) {
  // Each of the three clips holds sound whose times count in a different unit. All are converted
  // to AC-3 at 48 kHz in an MPEG program stream.
  for (const char* input : {"mp4", "mkv", "flv"}) {
    SCOPED_TRACE(input);
    fixtures::TFixtureDir dir;
    TFFmpeg task(20);
    ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path(input), nullptr));
    TOutputOptions oo;
    // DisableVideo keeps the pictures out, so out.mpg holds the converted sound alone.
    oo.DisableVideo = true;
    oo.AudioCodec = "ac3";
    oo.AudioSampleRate = 48000;
    const std::string out = dir.File("out.mpg");
    ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
    std::string error;
    ASSERT_TRUE(RunTask(task, &error)) << error;
    const TInspectedOutput s = InspectOutput(out);
    const TInspectedStream* a = s.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->SampleRate, 48000);
    EXPECT_NEAR(a->SpanSec, 2.0, 0.1);
    // The bound is half a sample at 48 kHz, about 10.4 µs, so even a gap or overlap of one whole
    // sample between frames fails.
    EXPECT_LT(a->MaxSoundJump, 0.5 / 48000) << "seconds between one frame's end and the next";
  }
}

// The same WAV is converted three times, with AudioVolume 256, 512 and 0, and each output's peak
// is kept for the comparisons below.
TEST(TranscodeLoop, VolumeScalesTheSamples) {
  fixtures::TFixtureDir dir;
  double peaks[3] = {0, 0, 0};
  const int volumes[3] = {256, 512, 0};
  for (int i = 0; i < 3; ++i) {
    TFFmpeg task(20);
    ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("wav"), nullptr));
    TOutputOptions oo;
    oo.AudioVolume = volumes[i];
    const std::string out = dir.File("out" + std::to_string(i) + ".wav");
    ASSERT_TRUE(task.SetOutputFile(out, &oo));
    ASSERT_TRUE(RunTask(task));
    peaks[i] = InspectOutput(out).First(AVMEDIA_TYPE_AUDIO)->Peak;
  }
  // At 256 the peak stays at about 0.4, at 512 it doubles, so the ratio is 2, and at 0 the output
  // is silent, below 0.001.
  EXPECT_NEAR(peaks[0], 0.4, 0.01);
  EXPECT_NEAR(peaks[1] / peaks[0], 2.0, 0.01);
  EXPECT_LT(peaks[2], 0.001);
}

// TimeStart and TimeLength are in microseconds: the cut begins 0.5 s in and lasts 1 s. That is
// about 25 pictures at 25 per second and about 1 s of sound.
TEST(TranscodeLoop, TimeStartAndTimeLengthCutTheOutput) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo;
  oo.VideoCodec = "mpeg4";
  oo.TimeStart = 500000;
  oo.TimeLength = 1000000;
  const std::string out = dir.File("out.avi");
  ASSERT_TRUE(task.SetOutputFile(out, &oo));
  int64_t total = 0;
  // Only the latest report's TotalDuration is kept. With a window set, it is the window's length
  // of 1 000 000 µs, not the input's 2 s.
  task.OnProgress = [&total](TCustomFFmpeg*, const TProgressInfo& AInfo) {
    total = AInfo.TotalDuration;
  };
  ASSERT_TRUE(RunTask(task));
  EXPECT_EQ(total, 1000000);
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_NE(s.First(AVMEDIA_TYPE_VIDEO), nullptr);
  EXPECT_NEAR(static_cast<double>(s.First(AVMEDIA_TYPE_VIDEO)->Frames()), 25.0, 2.0);
  ASSERT_NE(s.First(AVMEDIA_TYPE_AUDIO), nullptr);
  EXPECT_NEAR(s.First(AVMEDIA_TYPE_AUDIO)->SpanSec, 1.0, 0.1);
}

// An input TimeStart of 1 000 000 µs skips the first second of the 2 s clip, so the MP3 holds
// about 1 s of sound.
TEST(TranscodeLoop, InputTimeStartSeeks) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  TInputOptions io;
  io.TimeStart = 1000000;
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("avi"), &io));
  const std::string out = dir.File("out.mp3");
  // Passing nullptr for the output options lets the extension's container choose the codecs; only
  // the sound is checked.
  ASSERT_TRUE(task.SetOutputFile(out, nullptr));
  ASSERT_TRUE(RunTask(task));
  EXPECT_NEAR(InspectOutput(out).First(AVMEDIA_TYPE_AUDIO)->SpanSec, 1.0, 0.1);
}

// With both codecs set to "copy", the packets go into Matroska unchanged. The codec names stay
// h264 and aac, and the picture count is exactly 50, with no tolerance.
TEST(TranscodeLoop, StreamCopyKeepsThePackets) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo;
  oo.VideoCodec = "copy";
  oo.AudioCodec = "copy";
  const std::string out = dir.File("out.mkv");
  ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
  std::vector<TProgressInfo> reports;
  CollectProgress(task, reports);
  std::string error;
  ASSERT_TRUE(RunTask(task, &error)) << error;
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_NE(s.First(AVMEDIA_TYPE_VIDEO), nullptr);
  EXPECT_EQ(s.First(AVMEDIA_TYPE_VIDEO)->CodecName, "h264");
  EXPECT_EQ(s.First(AVMEDIA_TYPE_VIDEO)->Frames(), 50);
  EXPECT_EQ(s.First(AVMEDIA_TYPE_AUDIO)->CodecName, "aac");
  ASSERT_FALSE(reports.empty());
  // The last report's quality is -1 when the video stream is copied, not encoded.
  EXPECT_FLOAT_EQ(reports.back().Quality, -1.0f) << "a copied video stream has no quantiser";
}

// Each case pairs a copied stream with a feature that needs decoded frames. Message is the exact
// error text the run must give.
struct TRefusalCase {
  const char* Name;
  const char* VideoCodec;
  const char* AudioCodec;
  bool Hook;
  bool Preview;
  int Volume;
  const char* Message;
};

class CopyRefusals : public ::testing::TestWithParam<TRefusalCase> {};

// SetOutputFile must succeed, so the refusal comes from the run itself. OnTerminate is called
// exactly once, FatalException is set, the error text matches word for word, and no output file is
// left behind.
TEST_P(CopyRefusals, EndTheTaskAndRemoveTheEmptyOutput) {
  const TRefusalCase& c = GetParam();
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo;
  oo.VideoCodec = c.VideoCodec;
  oo.AudioCodec = c.AudioCodec;
  oo.CustomHook = c.Hook;
  // The Volume case sets 512 with audio copy. The other two cases pass -1 and differ from it in
  // codecs, hook and preview instead.
  oo.AudioVolume = c.Volume;
  const std::string out = dir.File("out.mkv");
  ASSERT_TRUE(task.SetOutputFile(out, &oo));
  // Preview on with video copy is the case whose message names PostHooks, where the other case
  // names CustomHook.
  task.SetPreview(c.Preview);
  int ends = 0;
  // The counter sees how many times the end is reported. The test needs exactly one, even though
  // the run fails.
  task.OnTerminate = [&ends](TCustomFFmpeg*) { ++ends; };
  std::string error;
  EXPECT_FALSE(RunTask(task, &error));
  EXPECT_EQ(ends, 1);
  EXPECT_TRUE(task.FatalException());
  EXPECT_EQ(error, c.Message);
  EXPECT_FALSE(FileExists(out));
}

INSTANTIATE_TEST_SUITE_P(
    Copy, CopyRefusals,
    ::testing::Values(
        TRefusalCase{"Hook", "copy", "", true, false, -1,
                     "-vcodec copy and CustomHook are incompatible (frames are not decoded)"},
        TRefusalCase{"Preview", "copy", "", false, true, -1,
                     "-vcodec copy and PostHooks are incompatible (frames are not decoded)"},
        TRefusalCase{"Volume", "", "copy", false, false, 512,
                     "-acodec copy and -vol are incompatible (frames are not decoded)"}),
    [](const ::testing::TestParamInfo<TRefusalCase>& i) { return std::string(i.param.Name); });

// With ProgressInterval 1, at least three reports arrive. Each report before the last must name
// file 0, never go back in frame number, have converted at least 10 000 µs, and give a quality in
// (0, 31].
TEST(TranscodeLoop, ProgressReportsFollowTheDesign) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo;
  oo.VideoCodec = "mpeg4";
  const std::string out = dir.File("out.avi");
  ASSERT_TRUE(task.SetOutputFile(out, &oo));
  task.ProgressInterval = 1;
  std::vector<TProgressInfo> reports;
  CollectProgress(task, reports);
  ASSERT_TRUE(RunTask(task));
  ASSERT_GE(reports.size(), 3u);
  for (size_t i = 0; i + 1 < reports.size(); ++i) {
    EXPECT_EQ(reports[i].FileIndex, 0);
    EXPECT_LE(reports[i].FrameNumber, reports[i + 1].FrameNumber);
    EXPECT_GE(reports[i].CurrentDuration, 10000);
    EXPECT_GT(reports[i].Quality, 0.0f);
    EXPECT_LE(reports[i].Quality, 31.0f);
  }
  const TProgressInfo& last = reports.back();
  // The last report is marked with FileIndex -1 and carries the run's totals: all 50 pictures, and
  // a duration close to the 2 s input.
  EXPECT_EQ(last.FileIndex, -1);
  EXPECT_EQ(last.FrameNumber, 50);
  EXPECT_GE(last.FPS, 0);
  EXPECT_NEAR(static_cast<double>(last.TotalDuration), 2e6, 0.1e6);
  // 50 pictures at 25 per second: the last one's duration counts, so the converted time is
  // the whole 2 s, within one picture of the input's duration.
  EXPECT_EQ(last.CurrentDuration, 2000000);
  EXPECT_NEAR(static_cast<double>(last.CurrentDuration), static_cast<double>(last.TotalDuration),
              40000.0);
  // CurrentSize must equal the file's size on disk, so the last report is sent only after the
  // output is complete.
  EXPECT_EQ(last.CurrentSize, FileSize(out));
  // BitRate is in kbit/s. Worked example: a 250 000-byte file over 2 000 000 µs gives 250000 × 8 /
  // 2 / 1000 = 1000, and the report may differ from that by 0.5.
  EXPECT_NEAR(last.BitRate, last.CurrentSize * 8.0 / (last.CurrentDuration / 1e6) / 1000.0, 0.5);
}

TEST(TranscodeLoop, ProgressFpsIsZeroInTheFirstSecondThenRoundedHalfUp) {
  struct TCase {
    int64_t Frames;
    int64_t Elapsed;  // µs
    int Fps;
  };
  // Worked rows: 61 pictures in 2 s is 30.5, rounded half up to 31; 59 is 29.5, giving 30. 49 in 2
  // 000 001 µs is just under 24.5, giving 24. Up to and including exactly 1 000 000 µs the rate is
  // 0, and 0 pictures give 0 at any time.
  const TCase cases[] = {
      {25, 0, 0},         {25, 999999, 0},   {25, 1000000, 0},  {50, 2000000, 25},
      {61, 2000000, 31},  {59, 2000000, 30}, {45, 1800000, 25}, {49, 2000001, 24},
      {100, 4000000, 25}, {0, 5000000, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ProgressFps(c.Frames, c.Elapsed), c.Fps) << c.Frames << " in " << c.Elapsed;
}

TEST(TranscodeLoop, ProgressQualityIsTheEncodersQuantiser) {
  // A fixed quantiser of 5: each coded picture's quality is 5 × 118, reported as 5.
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo;
  oo.VideoCodec = "mpeg4";
  // The qscale=5 option line fixes the encoder's quantiser. Every report, the last one included,
  // must then give exactly 5.
  oo.ExtOptions = "qscale=5";
  ASSERT_TRUE(task.SetOutputFile(dir.File("q5.avi"), &oo)) << task.LastErrMsg();
  // ProgressInterval 1 makes the run send at least two reports to compare.
  task.ProgressInterval = 1;
  std::vector<TProgressInfo> reports;
  CollectProgress(task, reports);
  ASSERT_TRUE(RunTask(task));
  ASSERT_GE(reports.size(), 2u);
  for (const TProgressInfo& r : reports)
    EXPECT_FLOAT_EQ(r.Quality, 5.0f) << "frame " << r.FrameNumber;
}

// The MP3 output takes only the sound of the MP4 clip. Without an output picture stream, every
// report gives -1 for FrameNumber, FPS and Quality.
TEST(TranscodeLoop, ProgressWithoutVideo) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  ASSERT_TRUE(task.SetOutputFile(dir.File("out.mp3"), nullptr));
  std::vector<TProgressInfo> reports;
  CollectProgress(task, reports);
  ASSERT_TRUE(RunTask(task));
  ASSERT_FALSE(reports.empty());
  for (const TProgressInfo& r : reports) {
    EXPECT_EQ(r.FrameNumber, -1);
    EXPECT_EQ(r.FPS, -1);
    EXPECT_FLOAT_EQ(r.Quality, -1.0f);
  }
  // The sound written reaches the input's end.
  EXPECT_NEAR(static_cast<double>(reports.back().CurrentDuration),
              static_cast<double>(reports.back().TotalDuration), 5000.0);
}

// A sound track that ends well before the pictures holds the converted time back no longer:
// the time goes on with the pictures after the sound's end and reaches the output's end.
TEST(TranscodeLoop, ProgressFollowsThePicturesAfterTheSoundHasEnded) {
  // The clip lasts 6 s, but its sound track stops after 1 s.
  fixtures::TFixtureDir dir;
  fixtures::TClipSpec clip = fixtures::StandardSpec("mp4");
  clip.DurationSec = 6.0;
  clip.Audio[0].DurationSec = 1.0;
  const std::string input = dir.File("short_sound.mp4");
  fixtures::MakeClip(input, clip);
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(input, nullptr)) << task.LastErrMsg();
  TOutputOptions oo;
  oo.VideoCodec = "mpeg4";
  ASSERT_TRUE(task.SetOutputFile(dir.File("out.avi"), &oo)) << task.LastErrMsg();
  task.ProgressInterval = 1;
  std::vector<TProgressInfo> reports;
  CollectProgress(task, reports);
  ASSERT_TRUE(RunTask(task));
  ASSERT_GE(reports.size(), 2u);
  // The range stops one short of the end, so the final report, which reaches 6 s in any case, is
  // excluded. Some report on the way must already be past 2 000 000 µs, well after the sound's 1 s
  // end.
  const bool beyond = std::any_of(reports.begin(), reports.end() - 1, [](const TProgressInfo& r) {
    return r.CurrentDuration > 2000000;
  });
  EXPECT_TRUE(beyond) << "no report before the last went past the sound's end";
  EXPECT_NEAR(static_cast<double>(reports.back().CurrentDuration), 6e6, 0.1e6);
}

// With CustomHook on, OnCustomHook is called for each picture. Each call has the next FrameNumber
// from 1, Update true and StopHook false. The hook zeroes the 320x240 bitmap, and the encoder's
// pictures must then come out black.
TEST(TranscodeLoop, CustomHookDrawsIntoThePictures) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo;
  oo.CustomHook = true;
  oo.VideoCodec = "mpeg4";
  // qscale=2 is a fine quantiser, so the black of the hook's pictures survives encoding and brings
  // the mean luma under 20.
  oo.ExtOptions = "qscale=2";
  const std::string out = dir.File("out.avi");
  ASSERT_TRUE(task.SetOutputFile(out, &oo));
  EXPECT_TRUE(task.CustomHook());
  int calls = 0;
  int lastNumber = 0;
  task.OnCustomHook = [&](TCustomFFmpeg*, THookInfo& AInfo) {
    ++calls;
    EXPECT_EQ(AInfo.FrameNumber, lastNumber + 1);
    lastNumber = AInfo.FrameNumber;
    EXPECT_TRUE(AInfo.Update);
    EXPECT_FALSE(AInfo.StopHook);
    ASSERT_NE(AInfo.Bitmap, nullptr);
    EXPECT_EQ(AInfo.Bitmap->Width, 320);
    EXPECT_EQ(AInfo.Bitmap->Height, 240);
    std::fill(AInfo.Bitmap->Bytes.begin(), AInfo.Bitmap->Bytes.end(), 0);
  };
  ASSERT_TRUE(RunTask(task));
  // Exactly 50 calls: one per picture of the 2 s clip at 25 per second.
  EXPECT_EQ(calls, 50);
  const TInspectedOutput vSum = InspectOutput(out);
  const TInspectedStream* v = vSum.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(v, nullptr);
  EXPECT_LT(v->MeanLuma, 20.0) << "the pictures came back black";
}

TEST(TranscodeLoop, CustomHookStopsWhenAsked) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  TOutputOptions oo;
  oo.CustomHook = true;
  const std::string out = dir.File("out.avi");
  ASSERT_TRUE(task.SetOutputFile(out, &oo));
  int calls = 0;
  // The fifth call sets StopHook, and no call follows it. Update is false on every call, so the
  // pictures are encoded as decoded and their mean luma stays above 20.
  task.OnCustomHook = [&calls](TCustomFFmpeg*, THookInfo& AInfo) {
    if (++calls == 5)
      AInfo.StopHook = true;
    AInfo.Update = false;
  };
  ASSERT_TRUE(RunTask(task));
  EXPECT_EQ(calls, 5);
  const TInspectedOutput vSum = InspectOutput(out);
  const TInspectedStream* v = vSum.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(v, nullptr);
  EXPECT_GT(v->MeanLuma, 20.0) << "pictures left as decoded";
}

// Worked sizes from the 320x240 source: 240 − 16 − 16 = 208 rows; 320 − 8 − 8 = 304 columns; the
// scale filter gives 160x120; cropping 10 rows top and bottom and then flipping leaves 320x220.
TEST(TranscodeLoop, CropAndFiltersChangeThePictureSize) {
  fixtures::TFixtureDir dir;
  struct TCase {
    int Top, Bottom, Left, Right;
    const char* Filters;
    int Width, Height;
  } cases[] = {{16, 16, 0, 0, "", 320, 208},
               {0, 0, 8, 8, "", 304, 240},
               {0, 0, 0, 0, "scale=160:120", 160, 120},
               {10, 10, 0, 0, "hflip", 320, 220}};
  // n gives each case its own output file name, out0.avi to out3.avi.
  int n = 0;
  for (const TCase& c : cases) {
    TFFmpeg task(20);
    ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
    TOutputOptions oo;
    oo.CropTop = c.Top;
    oo.CropBottom = c.Bottom;
    oo.CropLeft = c.Left;
    oo.CropRight = c.Right;
    oo.VideoFilters = c.Filters;
    oo.VideoCodec = "mpeg4";
    const std::string out = dir.File("out" + std::to_string(n++) + ".avi");
    ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
    std::string error;
    ASSERT_TRUE(RunTask(task, &error)) << error;
    const TInspectedOutput vSum = InspectOutput(out);
    const TInspectedStream* v = vSum.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Width, c.Width);
    EXPECT_EQ(v->Height, c.Height);
    // Cropping and filtering change the size only: about 50 pictures must remain, within two.
    EXPECT_NEAR(static_cast<double>(v->Frames()), 50.0, 2.0);
  }
}

// A picture size the encoder refuses (odd sizes for 4:2:0, H.263's few sizes, RealVideo's
// multiples of 4) is fitted to the nearest size it takes; the display aspect stays.
TEST(TranscodeLoop, OddPictureSizesAreFittedToWhatTheEncoderTakes) {
  // The source is 333x247, odd in both directions, so it does not fit any encoder in the cases as
  // it is.
  fixtures::TFixtureDir dir;
  fixtures::TClipSpec clip;
  clip.FormatName = "avi";
  clip.DurationSec = 1.0;
  clip.Video = fixtures::TVideoSpec{};
  clip.Video->Codec = "mpeg4";
  clip.Video->Width = 333;
  clip.Video->Height = 247;
  const std::string input = dir.File("odd.avi");
  fixtures::MakeClip(input, clip);
  // Worked sizes: for 4:2:0, 333x247 goes down to the even 332x246, and the scale filter's 331x245
  // to 330x244. RealVideo's multiples of 4 give 332 and 248, the nearest to 333 and 247. H.263
  // takes 352x288.
  const struct {
    const char* Output;
    const char* VideoCodec;
    const char* Filters;
    int Width, Height;
  } cases[] = {{"x264.mp4", "libx264", "", 332, 246},
               {"mpeg4.mkv", "mpeg4", "", 332, 246},
               {"filtered.mp4", "libx264", "scale=331:245", 330, 244},
               {"rv20.rm", "rv20", "", 332, 248},
               {"h263.3gp", "h263", "", 352, 288}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Output);
    TFFmpeg task(20);
    ASSERT_TRUE(task.AddInputFile(input, nullptr)) << task.LastErrMsg();
    TOutputOptions oo;
    oo.VideoCodec = c.VideoCodec;
    oo.VideoFilters = c.Filters;
    const std::string out = dir.File(c.Output);
    ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
    TLogCapture log;
    std::string error;
    ASSERT_TRUE(RunTask(task, &error)) << error;
    // Each fitting must be told in a Warning line that names the size it became.
    EXPECT_TRUE(
        log.Has(llWarning, FormatText("become %dx%d, the nearest size the", c.Width, c.Height)));
    const TInspectedOutput o = InspectOutput(out);
    const TInspectedStream* v = o.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Width, c.Width);
    EXPECT_EQ(v->Height, c.Height);
    EXPECT_GT(v->Frames(), 20);
    // The kept display aspect is the source's 333/247, about 1.348, or the filter's 331/245, about
    // 1.351, when a scale filter set the size first.
    const double aspect = std::string(c.Filters).empty() ? 333.0 / 247.0 : 331.0 / 245.0;
    EXPECT_NEAR(v->DisplayAspect(), aspect, 0.01);
  }
}

// A short clip of moving pictures alone, AWidth x AHeight, in container AFormat.
fixtures::TClipSpec PictureClip(const char* AFormat, int AWidth, int AHeight) {
  // The clip holds pictures alone, 0.4 s of them, so each conversion in the tests below stays
  // short.
  fixtures::TClipSpec clip;
  clip.FormatName = AFormat;
  clip.DurationSec = 0.4;
  clip.Video = fixtures::TVideoSpec{};
  clip.Video->Width = AWidth;
  clip.Video->Height = AHeight;
  return clip;
}

// Converts AInput into AOutput (its extension chooses the container) with the video codec, the
// frame size ("" the input's), the filters and the further option lines given; returns the
// output read back with a checksum per picture.
TInspectedOutput ConvertPictures(const std::string& AInput, const std::string& AOutput,
                                 const char* ACodec, const char* ASize = "",
                                 const char* AFilters = "", const char* AExtOptions = "") {
  // EXPECT is used, not ASSERT, because gtest's ASSERT needs a function that returns void. A
  // failed step is recorded, and the output is still inspected and returned.
  TFFmpeg task(20);
  EXPECT_TRUE(task.AddInputFile(AInput, nullptr)) << task.LastErrMsg();
  TOutputOptions oo;
  oo.VideoCodec = ACodec;
  // An empty or unparsable size leaves a default TFrameSize, which the callers use to mean the
  // input's size.
  oo.FrameSize = ParseFrameSize(ASize).value_or(TFrameSize{});
  oo.VideoFilters = AFilters;
  oo.ExtOptions = AExtOptions;
  EXPECT_TRUE(task.SetOutputFile(AOutput, &oo)) << task.LastErrMsg();
  std::string error;
  EXPECT_TRUE(RunTask(task, &error)) << error;
  // The true asks InspectOutput for the per-picture checksums that the callers compare.
  return InspectOutput(AOutput, true);
}

// A phone's clip stores its pictures sideways and says how to turn them for showing. Converted
// pictures are turned upright (the same pictures as turning the unturned clip with a filter),
// so that the output shows upright without that note; copied pictures keep the note.
TEST(TranscodeLoop, TurnedPicturesAreConvertedUpright) {
  // The same spec is written once without a rotation, as the reference, and then once per case
  // with the rotation set.
  fixtures::TFixtureDir dir;
  fixtures::TClipSpec clip = PictureClip("mp4", 160, 96);
  clip.Video->Codec = "mpeg4";
  const std::string plain = dir.File("plain.mp4");
  fixtures::MakeClip(plain, clip);
  const struct {
    int Rotation;
    const char* Filters;
    int Width, Height;
  } cases[] = {{90, "transpose=clock", 96, 160},
               {180, "hflip,vflip", 160, 96},
               {270, "transpose=cclock", 96, 160}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rotation);
    clip.Video->Rotation = c.Rotation;
    const std::string turned = dir.File(FormatText("turned%d.mp4", c.Rotation));
    fixtures::MakeClip(turned, clip);
    // The conversion is judged only once the fixture is shown to carry the rotation note the case
    // asks for.
    ASSERT_EQ(InspectOutput(turned).First(AVMEDIA_TYPE_VIDEO)->Rotation, c.Rotation);
    // Lossless output, so that the turned pictures can be compared with the filtered ones.
    const TInspectedOutput o =
        ConvertPictures(turned, dir.File(FormatText("out%d.mkv", c.Rotation)), "ffv1");
    const TInspectedOutput expected = ConvertPictures(
        plain, dir.File(FormatText("expected%d.mkv", c.Rotation)), "ffv1", "", c.Filters);
    const TInspectedStream* v = o.First(AVMEDIA_TYPE_VIDEO);
    const TInspectedStream* e = expected.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(v && e);
    EXPECT_EQ(v->Width, c.Width);
    EXPECT_EQ(v->Height, c.Height);
    EXPECT_NEAR(v->DisplayAspect(), static_cast<double>(c.Width) / c.Height, 0.01);
    EXPECT_FALSE(v->FrameHashes.empty());
    // The checksums of the pictures turned by the conversion must equal those turned by the
    // explicit filter, picture for picture.
    EXPECT_EQ(v->FrameHashes, e->FrameHashes);

    // With "copy", the pictures are not decoded, so the note stays at the case's rotation and the
    // stored width stays 160.
    const TInspectedOutput copied =
        ConvertPictures(turned, dir.File(FormatText("copy%d.mp4", c.Rotation)), "copy");
    const TInspectedStream* cv = copied.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(cv, nullptr);
    EXPECT_EQ(cv->Rotation, c.Rotation);
    EXPECT_EQ(cv->Width, 160);
  }
}

// Pictures deeper than 8 bits or with more chroma than 4:2:0 (10-bit, 4:2:2, 4:4:4 sources)
// become 8-bit 4:2:0 H.264 and MPEG-2, the kind players and discs decode; an asked-for
// format, and other codecs' formats, are kept.
TEST(TranscodeLoop, DeepOrFullChromaPicturesBecomeEightBit420UnlessAsked) {
  // The last two cases show what is kept: an asked-for yuv444p through the pix_fmt option line,
  // and ffv1, which takes 4:4:4 as it is.
  fixtures::TFixtureDir dir;
  const struct {
    const char* Input;   // the source's picture format
    const char* Output;  // file name: its extension chooses the container
    const char* VideoCodec;
    const char* Options;   // further option lines
    const char* Expected;  // the output's picture format
  } cases[] = {{"yuv420p10le", "a.mp4", "libx264", "", "yuv420p"},
               {"yuv422p", "b.mp4", "libx264", "", "yuv420p"},
               {"yuv444p", "c.mkv", "libx264", "", "yuv420p"},
               {"yuv422p", "d.mpg", "mpeg2video", "", "yuv420p"},
               {"yuv444p", "e.mp4", "libx264", "pix_fmt=yuv444p", "yuv444p"},
               {"yuv444p", "f.mkv", "ffv1", "", "yuv444p"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Output);
    // Each case writes its own Matroska source, named after the output plus ".mkv", in the case's
    // picture format.
    fixtures::TClipSpec clip = PictureClip("matroska", 320, 240);
    clip.Video->PixelFormat = c.Input;
    const std::string input = dir.File(std::string(c.Output) + ".mkv");
    fixtures::MakeClip(input, clip);
    const TInspectedOutput o =
        ConvertPictures(input, dir.File(c.Output), c.VideoCodec, "", "", c.Options);
    const TInspectedStream* v = o.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->PixelFormat, c.Expected);
    EXPECT_GT(v->Frames(), 5);
  }
}

// Pictures whose display aspect the encoder cannot carry (FLV1 and RealVideo keep no sample
// aspect, MPEG-1 a few, MPEG-2 only 4:3 and 16:9) are scaled to an aspect it carries inside the
// same frame and padded with black: the same pictures as the explicit filters give, instead of
// squashed ones. An aspect the encoder carries is kept.
TEST(TranscodeLoop, PicturesOfAnAspectTheEncoderCannotCarryAreBoxed) {
  // The 320x240 frame with a sample aspect of 4:3 shows as about 427 by 240, which is 16:9.
  fixtures::TFixtureDir dir;
  fixtures::TClipSpec clip = PictureClip("matroska", 320, 240);
  clip.Video->SarNum = 4;  // shown 16:9
  clip.Video->SarDen = 3;
  const std::string wide = dir.File("wide.mkv");
  fixtures::MakeClip(wide, clip);
  const std::string tall = dir.File("tall.mkv");  // a phone's upright picture
  fixtures::MakeClip(tall, PictureClip("matroska", 240, 320));
  // 720x576 with a sample aspect of 12:11: the 704 shown columns give 704 × 12 / 11 = 768, and 768
  // / 576 = 4/3, an aspect that MPEG-2 carries.
  clip = PictureClip("matroska", 720, 576);
  clip.Video->SarNum = 12;  // 4:3 video, 704 of its 720 columns shown
  clip.Video->SarDen = 11;
  const std::string itu = dir.File("itu.mkv");
  fixtures::MakeClip(itu, clip);
  const struct {
    const std::string& Input;
    const char* Output;
    const char* VideoCodec;
    const char* FrameSize;  // empty: the input's
    const char* Same;       // filters giving the same pictures ("null": not boxed)
    int Width, Height;
    double Aspect;
  } cases[] = {{wide, "a.flv", "flv", "", "scale=320:180,pad=320:240:0:30:black", 320, 240, 0},
               {wide, "b.rm", "rv20", "", "scale=320:180,pad=320:240:0:30:black", 320, 240, 0},
               {wide, "c.mkv", "mpeg4", "", "null", 320, 240, 16.0 / 9.0},
               {wide, "d.mpg", "mpeg2video", "", "null", 320, 240, 16.0 / 9.0},
               {itu, "g.mpg", "mpeg2video", "", "null", 720, 576, 4.0 / 3.0},
               {tall, "e.mpg", "mpeg2video", "352x288", "scale=198:288,pad=352:288:76:0:black", 352,
                288, 4.0 / 3.0},
               {tall, "f.mpg", "mpeg1video", "352x288", "scale=216:288,pad=352:288:68:0:black", 352,
                288, 352.0 / 288.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Output);
    const TInspectedOutput o =
        ConvertPictures(c.Input, dir.File(c.Output), c.VideoCodec, c.FrameSize);
    const TInspectedStream* v = o.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Width, c.Width);
    EXPECT_EQ(v->Height, c.Height);
    // Aspect 0 in the FLV and RealVideo cases skips the display-aspect check, since those outputs
    // keep no sample aspect.
    if (c.Aspect > 0) {
      EXPECT_NEAR(v->DisplayAspect(), c.Aspect, 0.01);
    }
    // The reference is converted at the input's size with the explicit filters, or with "null"
    // where no box is expected. Its picture checksums must match the output's.
    const TInspectedOutput e = ConvertPictures(
        c.Input, dir.File(std::string("expected-") + c.Output), c.VideoCodec, "", c.Same);
    ASSERT_NE(e.First(AVMEDIA_TYPE_VIDEO), nullptr);
    EXPECT_FALSE(v->FrameHashes.empty());
    EXPECT_EQ(v->FrameHashes, e.First(AVMEDIA_TYPE_VIDEO)->FrameHashes);
  }
}

// Subtitles an output container cannot hold as they are become a kind of subtitles it holds
// (bitmaps to bitmaps), or are left out with a Warning line; they never fail a job whose
// pictures and sound convert.
TEST(TranscodeLoop, SubtitlesTheContainerCannotHoldNeverFailTheJob) {
  fixtures::TFixtureDir dir;
  fixtures::TClipSpec clip;
  // The source is a 3 s MPEG-TS with MPEG-2 pictures, MP2 sound at 48 kHz and a DVB bitmap
  // subtitle stream.
  clip.FormatName = "mpegts";
  clip.DurationSec = 3.0;
  clip.Video = fixtures::TVideoSpec{};
  clip.Video->Codec = "mpeg2video";
  clip.Video->Width = 160;
  clip.Video->Height = 120;
  fixtures::TAudioSpec sound;
  sound.Codec = "mp2";
  sound.SampleRate = 48000;
  clip.Audio = {sound};
  clip.Subtitle = true;
  clip.SubtitleCodec = "dvbsub";
  const std::string input = dir.File("dvb.ts");
  fixtures::MakeClip(input, clip);
  const struct {
    const char* Output;
    const char* VideoCodec;
    const char* AudioCodec;
    const char* ExtOptions;
    const char* Subtitles;  // the output's subtitle codec; empty: none
    const char* Warning;    // part of the Warning line; empty: none
  } cases[] = {// Matroska's own format is text: the bitmaps stay bitmaps of their own format.
               {"out.mkv", "mpeg4", "libmp3lame", "", "dvb_subtitle", ""},
               // WebM holds text subtitles only: left out.
               {"out.webm", "libvpx", "libvorbis", "", "",
                "cannot hold the subtitles of the input; they are left out"},
               // A text encoder asked for cannot take bitmaps: the stream stays empty.
               {"text.mkv", "mpeg4", "libmp3lame", "scodec=ass", "ass",
                "Subtitle encoding failed for output stream #0.2; its subtitles are left out"},
               // MP4 takes no subtitles of its own accord.
               {"out.mp4", "mpeg4", "aac", "", "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Output);
    TFFmpeg task(20);
    ASSERT_TRUE(task.AddInputFile(input, nullptr)) << task.LastErrMsg();
    TOutputOptions oo;
    oo.VideoCodec = c.VideoCodec;
    oo.AudioCodec = c.AudioCodec;
    oo.ExtOptions = c.ExtOptions;
    const std::string out = dir.File(c.Output);
    // The capture begins before SetOutputFile, so lines written while the output is set up are
    // kept as well as the run's.
    TLogCapture log;
    ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
    std::string error;
    ASSERT_TRUE(RunTask(task, &error)) << error;
    const TInspectedOutput o = InspectOutput(out);
    ASSERT_NE(o.First(AVMEDIA_TYPE_VIDEO), nullptr);
    ASSERT_NE(o.First(AVMEDIA_TYPE_AUDIO), nullptr);
    // Whatever happens to the subtitles, the pictures and the sound must both be there, with the
    // pictures lasting about the input's 3 s.
    EXPECT_NEAR(o.First(AVMEDIA_TYPE_VIDEO)->DurationSec, 3.0, 0.2);
    const TInspectedStream* subtitles = o.First(AVMEDIA_TYPE_SUBTITLE);
    if (std::string(c.Subtitles).empty()) {
      EXPECT_EQ(subtitles, nullptr);
    } else {
      ASSERT_NE(subtitles, nullptr);
      EXPECT_EQ(subtitles->CodecName, c.Subtitles);
    }
    // An empty Warning skips the log check. Otherwise the Warning line must contain the given
    // text.
    if (*c.Warning) {
      EXPECT_TRUE(log.Has(llWarning, c.Warning));
    }
  }
}

// HE-AAC v2 at 22.05 kHz (decoded as stereo at 44.1 kHz): all of its 0.51 s arrives in every
// output, the DVD target's AC-3 at 48 kHz as much as MP4's AAC.
TEST(TranscodeLoop, HeAacSoundConvertsWhole) {
  fixtures::TFixtureDir dir;
  fixtures::TClipSpec clip;
  // The "ipod" format gives the .m4a container. The sound is mono HE-AAC v2 at 22.05 kHz and 32
  // kbit/s, 0.51 s long.
  clip.FormatName = "ipod";
  clip.DurationSec = 0.51;
  fixtures::TAudioSpec sound;
  sound.SampleRate = 22050;
  sound.Channels = 1;
  sound.BitRate = 32000;
  sound.HeAacV2 = true;
  clip.Audio = {sound};
  const std::string input = dir.File("he.m4a");
  fixtures::MakeClip(input, clip);
  const TInspectedOutput in = InspectOutput(input);
  ASSERT_NE(in.First(AVMEDIA_TYPE_AUDIO), nullptr);
  // These asserts check that the decoder sees the source as 44.1 kHz stereo before any output is
  // judged.
  ASSERT_EQ(in.First(AVMEDIA_TYPE_AUDIO)->SampleRate, 44100);
  ASSERT_EQ(in.First(AVMEDIA_TYPE_AUDIO)->Channels, 2);
  const struct {
    const char* Output;
    const char* ExtOptions;
    int Rate;
    int FrameSize;  // the encoder's samples per frame: the last one is filled with silence
  } cases[] = {{"dvd.mpg", "target=pal-dvd", 48000, 1536},
               {"aac.mp4", "acodec=aac", 44100, 1024},
               {"mp3.avi", "acodec=libmp3lame", 44100, 1152}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Output);
    TFFmpeg task(20);
    ASSERT_TRUE(task.AddInputFile(input, nullptr)) << task.LastErrMsg();
    TOutputOptions oo;
    oo.ExtOptions = c.ExtOptions;
    const std::string out = dir.File(c.Output);
    ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
    std::string error;
    ASSERT_TRUE(RunTask(task, &error)) << error;
    const TInspectedOutput o = InspectOutput(out);
    const TInspectedStream* a = o.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->SampleRate, c.Rate);
    // Worked bound: for the DVD target's AC-3, 0.51 + 2 × 1536 / 48000 = 0.574 s. For AAC, 0.51 +
    // 2048 / 44100 ≈ 0.556 s. The lower bound of 0.50 s shows the whole sound arrived.
    const double seconds = static_cast<double>(a->Samples) / c.Rate;
    EXPECT_GE(seconds, 0.50);
    EXPECT_LE(seconds, 0.51 + 2.0 * c.FrameSize / c.Rate);
  }
}

TEST(TranscodeLoop, X264WithTheDefaultPreset) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("avi"), nullptr));
  TOutputOptions oo;
  // The x264 encoder with the preset named "libx264-default", AAC sound and a 300 kbit/s video bit
  // rate.
  oo.VideoCodec = "libx264";
  oo.VideoPreset = "libx264-default";
  oo.AudioCodec = "aac";
  oo.VideoBitrate = 300000;
  const std::string out = dir.File("out.mp4");
  ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
  float quality = -1.0f;
  task.OnProgress = [&quality](TCustomFFmpeg*, const TProgressInfo& AInfo) {
    quality = AInfo.Quality;
  };
  TLogCapture log;
  std::string error;
  ASSERT_TRUE(RunTask(task, &error)) << error;
  // The streamed message is evaluated only when the check fails, so front() is read only when at
  // least one Error line was logged.
  EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
  // The last report's quality must lie in (0, 51].
  EXPECT_GT(quality, 0.0f);
  EXPECT_LE(quality, 51.0f);
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_NE(s.First(AVMEDIA_TYPE_VIDEO), nullptr);
  EXPECT_EQ(s.First(AVMEDIA_TYPE_VIDEO)->CodecName, "h264");
  EXPECT_NEAR(static_cast<double>(s.First(AVMEDIA_TYPE_VIDEO)->Frames()), 50.0, 2.0);
  EXPECT_NEAR(s.First(AVMEDIA_TYPE_AUDIO)->SpanSec, 2.0, 0.1);
}

TEST(TranscodeLoop, InputChangedAfterSetUpIsReadAsItIsWhenTheTaskRuns) {
  // A listed task keeps no file open: the run opens the input anew and reads what is there.
  fixtures::TFixtureDir dir;
  const std::string in = dir.File("in.avi");
  fixtures::MakeClip(in, fixtures::StandardSpec("avi"));
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(in, nullptr));
  const std::string out = dir.File("out.mp3");
  ASSERT_TRUE(task.SetOutputFile(out, nullptr));
  fixtures::TClipSpec longer = fixtures::StandardSpec("avi");
  longer.DurationSec = 3.0;
  // The input is rewritten as a 3 s clip after the task was set up. The output's 3 s span shows
  // that the run read the new file.
  fixtures::MakeClip(in, longer);
  ASSERT_TRUE(RunTask(task));
  EXPECT_NEAR(InspectOutput(out).First(AVMEDIA_TYPE_AUDIO)->SpanSec, 3.0, 0.1);
}

TEST(TranscodeLoop, TruncatedInputConvertsWhatIsThere) {
  fixtures::TFixtureDir dir;
  const std::string in = dir.File("half.avi");
  // The copy is cut part-way through the standard AVI. The run must still succeed and convert the
  // pictures that remain.
  fixtures::MakeTruncated(TClips::Instance().Path("avi"), in);
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(in, nullptr)) << task.LastErrMsg();
  const std::string out = dir.File("out.avi");
  ASSERT_TRUE(task.SetOutputFile(out, nullptr));
  std::string error;
  ASSERT_TRUE(RunTask(task, &error)) << error;
  const TInspectedOutput vSum = InspectOutput(out);
  const TInspectedStream* v = vSum.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(v, nullptr);
  EXPECT_GT(v->Frames(), 5);
  // More than 5 but fewer than 50 pictures: some were converted, but not the whole clip.
  EXPECT_LT(v->Frames(), 50);
}

// Inputs whose last picture is shown for a while, through containers of constant and of
// variable rate: every output lasts as long as its input, the last picture included, and the
// check of the finished output agrees.
TEST(TranscodeLoop, LastPictureKeepsItsDisplayTime) {
  fixtures::TFixtureDir dir;
  // The slow video spec has a frame-rate numerator of 1. It serves the ten-picture MP4, the clip
  // with negative offsets and the GIF.
  fixtures::TVideoSpec slow;
  slow.Width = 160;
  slow.Height = 120;
  slow.FrameRateNum = 1;
  fixtures::TClipSpec tenPictures;
  tenPictures.FormatName = "mp4";
  tenPictures.DurationSec = 10.0;
  tenPictures.Video = slow;
  // B-frames with negative composition offsets: the pictures' times start before their
  // decoding times.
  fixtures::TClipSpec negativeOffsets = tenPictures;
  negativeOffsets.DurationSec = 13.0;
  negativeOffsets.Video->MaxBFrames = 2;
  negativeOffsets.MuxOptions = {{"movflags", "negative_cts_offsets"}};
  // One picture shown for 10 s.
  fixtures::TClipSpec gif;
  gif.FormatName = "gif";
  gif.DurationSec = 1.0;
  gif.Video = slow;
  gif.Video->Codec = "gif";
  gif.Video->Width = 64;
  gif.Video->Height = 48;
  gif.MuxOptions = {{"final_delay", "1000"}};
  const struct {
    const char* Name;
    const fixtures::TClipSpec& Clip;
    double Seconds;
  } inputs[] = {{"ten.mp4", tenPictures, 10.0},
                {"offsets.mp4", negativeOffsets, 13.0},
                {"still.gif", gif, 10.0}};
  for (const auto& in : inputs) {
    const std::string input = dir.File(in.Name);
    fixtures::MakeClip(input, in.Clip);
    // Each input is converted to three containers: AVI, MP4 and an MPEG program stream.
    for (const char* ext : {".avi", ".mp4", ".mpg"}) {
      SCOPED_TRACE(std::string(in.Name) + " to " + ext);
      TFFmpeg task(20);
      ASSERT_TRUE(task.AddInputFile(input, nullptr)) << task.LastErrMsg();
      TOutputOptions oo;
      // Each output is asked for 25 pictures a second. The last picture's display time must
      // therefore be filled at that rate, so the output lasts as long as the input.
      oo.FrameRate = {25, 1};
      const std::string out = input + ext;
      ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
      std::vector<TOutputCheck> checks;
      // The hook records each check it is given and returns VerifyOutput's verdict. Exactly one
      // check must come per run.
      task.OnVerifyOutput = [&checks](const TOutputCheck& ACheck) {
        checks.push_back(ACheck);
        return VerifyOutput(ACheck);
      };
      std::string error;
      ASSERT_TRUE(RunTask(task, &error)) << error;
      EXPECT_TRUE(task.Verified());
      ASSERT_EQ(checks.size(), 1u);
      // ExpectedDuration is in microseconds and must come within 50 ms of the input's length, the
      // last picture's display time included.
      EXPECT_NEAR(static_cast<double>(checks[0].ExpectedDuration) / 1e6, in.Seconds, 0.05);
      const TInspectedOutput o = InspectOutput(out);
      // An MPEG program stream tells its duration from the times of its last packets, which
      // may start several pictures before its end: the repeats of a still last picture are so
      // small that many share a pack and carry no time of their own.
      EXPECT_NEAR(o.DurationSec, in.Seconds, std::string(ext) == ".mpg" ? 0.6 : 0.1);
      ASSERT_NE(o.First(AVMEDIA_TYPE_VIDEO), nullptr);
      // The video stream's own duration uses the 0.1 s bound in all three containers.
      EXPECT_NEAR(o.First(AVMEDIA_TYPE_VIDEO)->DurationSec, in.Seconds, 0.1);
    }
  }
}

// Runs the long clip to AOut in a worker; AControl is called on the main thread while it
// runs, with the number of progress reports seen so far.
std::unique_ptr<TFFmpeg> RunLong(const std::string& AOut,
                                 const std::function<void(TFFmpeg&, int)>& AControl) {
  // The long clip is converted to MPEG-4 video and MP3 sound.
  auto task = std::make_unique<TFFmpeg>(20);
  TOutputOptions oo;
  oo.VideoCodec = "mpeg4";
  oo.AudioCodec = "libmp3lame";
  // If set-up fails, the failure is recorded and the task is returned unstarted, so the caller's
  // checks on it fail instead of crashing.
  if (!task->AddInputFile(LongClip(), nullptr) || !task->SetOutputFile(AOut, &oo)) {
    ADD_FAILURE() << task->LastErrMsg();
    return task;
  }
  // An interval of 1000 makes the reports sparse, so counts such as 2 or 3 are reached only
  // part-way into the run.
  task->ProgressInterval = 1000;
  // The worker adds to the counter while the main thread reads it, hence the atomic. The
  // shared_ptr copied into the lambda keeps the counter alive for as long as the callback exists.
  auto reports = std::make_shared<std::atomic<int>>(0);
  task->OnProgress = [reports](TCustomFFmpeg*, const TProgressInfo&) { ++*reports; };
  EXPECT_TRUE(task->StartConvert(true, tpNormal));
  // The main-thread queue is served, with AControl called on each check, until the task reports it
  // has terminated.
  TMainThreadQueue::Instance().ServeUntil(
      [&] {
        if (AControl)
          AControl(*task, reports->load());
        return task->Terminated();
      },
      2);
  // Stop is called after the loop, however the run ended, before the task goes back to the caller.
  task->Stop(true);
  return task;
}

TEST(TranscodeLoop, StopEndsTheTaskWithAValidShortenedFile) {
  fixtures::TFixtureDir dir;
  const std::string out = dir.File("out.avi");
  bool stopped = false;
  // The stop is issued once, on the first check that sees 3 or more reports. The task must be
  // terminated as soon as Stop(true) returns.
  const auto task = RunLong(out, [&stopped](TFFmpeg& ATask, int AReports) {
    if (!stopped && AReports >= 3) {
      stopped = true;
      ATask.Stop(true);
      EXPECT_TRUE(ATask.Terminated());
    }
  });
  ASSERT_TRUE(stopped);
  // A stopped run is neither finished nor failed. Its output must still open and hold some
  // pictures, but fewer than 450.
  EXPECT_FALSE(task->Finished());
  EXPECT_FALSE(task->FatalException());
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_TRUE(s.Opened) << s.Error;
  const TInspectedStream* v = s.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(v, nullptr);
  EXPECT_GT(v->Frames(), 0);
  EXPECT_LT(v->Frames(), 450);
}

TEST(TranscodeLoop, PauseAndResumeGiveTheSameOutput) {
  fixtures::TFixtureDir dir;
  const std::string plain = dir.File("plain.avi");
  const std::string paused = dir.File("paused.avi");
  // The first run has no control callback and goes through unpaused, giving the reference output.
  const auto first = RunLong(plain, nullptr);
  ASSERT_TRUE(first->Finished());

  int phase = 0;
  int reportsWhenPaused = 0;
  std::chrono::steady_clock::time_point pausedAt;
  // The phases are: 0, pause after 2 reports; 1, 50 ms later, take the report count; 2, after 300
  // ms, check the count is unchanged and resume; 3, done. Taking the count 50 ms after the pause
  // keeps a report sent just as the pause took hold from counting as one sent while paused.
  const auto second = RunLong(paused, [&](TFFmpeg& ATask, int AReports) {
    if (phase == 0 && AReports >= 2) {
      ATask.Pause();
      EXPECT_TRUE(ATask.Paused());
      pausedAt = std::chrono::steady_clock::now();
      phase = 1;
    } else if (phase == 1 &&
               std::chrono::steady_clock::now() - pausedAt > std::chrono::milliseconds(50)) {
      reportsWhenPaused = AReports;
      phase = 2;
    } else if (phase == 2 &&
               std::chrono::steady_clock::now() - pausedAt > std::chrono::milliseconds(300)) {
      EXPECT_EQ(AReports, reportsWhenPaused) << "no packet is read while paused";
      ATask.Resume();
      phase = 3;
    }
  });
  // Phase 3 shows that the run lasted long enough for the pause and the resume both to happen.
  EXPECT_EQ(phase, 3);
  ASSERT_TRUE(second->Finished());
  // The paused run must give a file identical byte for byte to the unpaused one.
  EXPECT_EQ(ReadBytes(plain), ReadBytes(paused));
}

// Stopping a task that has an input but was never started must still report its end. It is
// reported exactly once, on a thread other than the caller's, with neither Finished nor
// FatalException set. Stop returns only after the report.
TEST(TranscodeLoop, StopBeforeStartReportsTheEndFromAHelperThread) {
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  // Atomic because the counter is incremented on the helper thread and read on this one.
  std::atomic<int> ends{0};
  std::thread::id reporter;
  task.OnTerminate = [&](TCustomFFmpeg* ASender) {
    ++ends;
    reporter = std::this_thread::get_id();
    EXPECT_FALSE(ASender->Finished());
    EXPECT_FALSE(ASender->FatalException());
  };
  task.Stop(true);
  EXPECT_EQ(ends.load(), 1);
  EXPECT_NE(reporter, std::this_thread::get_id());
  EXPECT_TRUE(task.Terminated());
  // A second Stop on a terminated task must not report the end again.
  task.Stop(true);
  EXPECT_EQ(ends.load(), 1) << "the end is reported once";
}

TEST(TranscodeLoop, ThreadedRunReportsItsEndOnTheWorker) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("flv"), nullptr));
  ASSERT_TRUE(task.SetOutputFile(dir.File("out.avi"), nullptr));
  std::atomic<int> ends{0};
  task.OnTerminate = [&ends](TCustomFFmpeg*) { ++ends; };
  std::string error;
  // RunTaskThreaded runs the conversion on a worker. The end is reported once, and afterwards the
  // task is no longer converting.
  EXPECT_TRUE(RunTaskThreaded(task, &error)) << error;
  EXPECT_EQ(ends.load(), 1);
  EXPECT_FALSE(task.Converting());
}

}  // namespace

namespace {

TEST(TranscodeLoop, DestroyingARunningTaskStopsItFirst) {
  fixtures::TFixtureDir dir;
  const std::string out = dir.File("out.avi");
  int ends = 0;
  {
    // The task lives only in this block. It is started at lower priority and destroyed while still
    // converting.
    TFFmpeg task(20);
    ASSERT_TRUE(task.AddInputFile(LongClip(), nullptr));
    ASSERT_TRUE(task.SetOutputFile(out, nullptr));
    task.OnTerminate = [&ends](TCustomFFmpeg* ASender) {
      ++ends;
      EXPECT_FALSE(ASender->Finished());
    };
    ASSERT_TRUE(task.StartConvert(true, tpLower));
    EXPECT_TRUE(task.Converting());
  }
  // The destructor stopped the run and reported its end exactly once, with Finished false.
  EXPECT_EQ(ends, 1);
  // The stop may come before any file is written. Only a file that does exist is required to open.
  if (FileExists(out)) {
    EXPECT_TRUE(InspectOutput(out).Opened) << "what is left is a valid file";
  }
}

}  // namespace

TEST(TranscodeLoop, ProgressTotalIsUnknownWhenNoInputKnowsItsDuration) {
  // A raw H.264 stream carries no duration and no bit rate to estimate one from.
  fixtures::TFixtureDir dir;
  // A raw H.264 stream with the default video spec: 50 pictures, with no container to give a
  // duration.
  fixtures::TClipSpec clipSpec;
  clipSpec.FormatName = "h264";
  clipSpec.Video = fixtures::TVideoSpec{};
  const std::string raw = dir.File("raw.h264");
  fixtures::MakeClip(raw, clipSpec);
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(raw, nullptr)) << task.LastErrMsg();
  TOutputOptions oo;
  oo.VideoCodec = "mpeg4";
  ASSERT_TRUE(task.SetOutputFile(dir.File("out.avi"), &oo)) << task.LastErrMsg();
  std::vector<TProgressInfo> reports;
  CollectProgress(task, reports);
  ASSERT_TRUE(RunTask(task));
  ASSERT_FALSE(reports.empty());
  // Every report, the last one included, gives -1 for TotalDuration, because no input knows its
  // length.
  for (const TProgressInfo& r : reports)
    EXPECT_EQ(r.TotalDuration, -1);
  EXPECT_EQ(reports.back().FrameNumber, 50);
}

// Raw H.264 streams carry no times: each picture follows the one before by the frame rate,
// from 0, whatever the decoder's reordering delay (B-frames) and however the pictures are coded
// (interlaced). Every picture is converted, at the output's rate, and the check counts them.
TEST(TranscodeLoop, PicturesOfAStreamWithoutTimesAreTimedByItsFrameRate) {
  fixtures::TFixtureDir dir;
  const struct {
    const char* Name;
    bool Interlaced;
    int BFrames;
    const char* Rate;  // the output's frame rate; empty: the input's
    int Pictures;
  } cases[] = {{"progressive with B-frames", false, 2, "", 50},
               {"interlaced with B-frames", true, 2, "", 50},
               {"interlaced to 50 pictures a second", true, 2, "50", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fixtures::TClipSpec clipSpec;
    clipSpec.FormatName = "h264";
    clipSpec.Video = fixtures::TVideoSpec{};
    clipSpec.Video->Interlaced = c.Interlaced;
    clipSpec.Video->MaxBFrames = c.BFrames;
    // The same file names serve every case. Each case overwrites the raw stream and the output of
    // the case before it.
    const std::string raw = dir.File("raw.264");
    fixtures::MakeClip(raw, clipSpec);
    TFFmpeg task(20);
    ASSERT_TRUE(task.AddInputFile(raw, nullptr)) << task.LastErrMsg();
    TOutputOptions oo;
    oo.VideoCodec = "mpeg4";
    oo.FrameRate = ParseFrameRate(c.Rate).value_or(kUnsetRational);
    const std::string out = dir.File("out.avi");
    ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
    std::vector<TOutputCheck> checks;
    task.OnVerifyOutput = [&checks](const TOutputCheck& ACheck) {
      checks.push_back(ACheck);
      return VerifyOutput(ACheck);
    };
    std::string error;
    ASSERT_TRUE(RunTask(task, &error)) << error;
    EXPECT_TRUE(task.Verified());
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].ExpectedPictures, c.Pictures);
    const TInspectedOutput o = InspectOutput(out);
    ASSERT_NE(o.First(AVMEDIA_TYPE_VIDEO), nullptr);
    EXPECT_EQ(o.First(AVMEDIA_TYPE_VIDEO)->Pictures, c.Pictures);
    EXPECT_NEAR(o.First(AVMEDIA_TYPE_VIDEO)->DurationSec, 2.0, 0.05);
  }
}

// An MPEG-TS whose program table changes after its start, and whose MPEG-2 stream of the first
// table never carries a picture (the opening finds it 0x0): that stream is left out when the
// output is set up, with a warning, and the sound converts and passes the check. Without the
// sound nothing is left to convert: the task fails and leaves no file.
TEST(TranscodeLoop, StreamsThatYieldNothingAreLeftOutWithAWarning) {
  fixtures::TFixtureDir dir;
  // The first part has an MPEG-2 stream with no pictures, beside MP2 sound. The second part uses
  // x264 pictures with tables_version 1, so its program table differs from the first's.
  fixtures::TClipSpec empty;
  empty.FormatName = "mpegts";
  empty.Video = fixtures::TVideoSpec{};
  empty.Video->Codec = "mpeg2video";
  empty.Video->NoPackets = true;
  fixtures::TAudioSpec sound;
  sound.Codec = "mp2";
  sound.SampleRate = 48000;
  empty.Audio.push_back(sound);
  fixtures::TClipSpec later = empty;
  later.Video->Codec = "libx264";
  later.Video->NoPackets = false;
  later.MuxOptions = {{"tables_version", "1"}};
  const std::string first = dir.File("first.ts");
  const std::string second = dir.File("second.ts");
  fixtures::MakeClip(first, empty);
  fixtures::MakeClip(second, later);
  const std::string changing = dir.File("changing.ts");
  // Streaming each input's rdbuf into the new file writes the first part and then the second,
  // whole and in that order, making the table change mid-stream.
  std::ofstream(changing, std::ios::binary) << std::ifstream(first, std::ios::binary).rdbuf()
                                            << std::ifstream(second, std::ios::binary).rdbuf();
  // A copy of the first part without the sound: only the empty picture stream is left to convert.
  fixtures::TClipSpec silent = empty;
  silent.Audio.clear();
  const std::string pictureless = dir.File("pictureless.ts");
  fixtures::MakeClip(pictureless, silent);

  for (const char* ext : {".avi", ".mp4"}) {
    SCOPED_TRACE(ext);
    TLogCapture log;
    TFFmpeg task(20);
    ASSERT_TRUE(task.AddInputFile(changing, nullptr)) << task.LastErrMsg();
    const std::string out = dir.File(std::string("out") + ext);
    ASSERT_TRUE(task.SetOutputFile(out, nullptr)) << task.LastErrMsg();
    task.OnVerifyOutput = [](const TOutputCheck& ACheck) { return VerifyOutput(ACheck); };
    std::string error;
    ASSERT_TRUE(RunTask(task, &error)) << error;
    EXPECT_TRUE(task.Verified());
    EXPECT_TRUE(log.Has(llWarning,
                        "stream #0:0 (mpeg2video) is left out: no picture of it was "
                        "found"));
    const TInspectedOutput o = InspectOutput(out);
    // The empty MPEG-2 stream is left out, so no video stream reaches the output. The sound must
    // decode without errors and last more than 1.9 s.
    EXPECT_EQ(o.Count(AVMEDIA_TYPE_VIDEO), 0);
    ASSERT_NE(o.First(AVMEDIA_TYPE_AUDIO), nullptr);
    EXPECT_EQ(o.First(AVMEDIA_TYPE_AUDIO)->DecodeErrors, 0);
    EXPECT_GT(o.First(AVMEDIA_TYPE_AUDIO)->DurationSec, 1.9);
  }

  TFFmpeg task(20);
  const std::string out = dir.File("nothing.avi");
  std::string error;
  // SetOutputFile is tried only if AddInputFile succeeds. Either the set-up or the run may refuse
  // the pictureless input, but the error must not be empty, and neither the output nor its part
  // file may remain.
  const bool set = task.AddInputFile(pictureless, nullptr) && task.SetOutputFile(out, nullptr);
  if (set) {
    EXPECT_FALSE(RunTask(task, &error));
  } else {
    error = task.LastErrMsg();
  }
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(FileExists(out));
  EXPECT_FALSE(FileExists(PartFileName(out)));
}

namespace {

// Inputs that open and describe their streams but give no picture or sound.
struct TNothingDecodedCase {
  const char* Name;
  const char* Output;
  bool OutputExisted;  // the output name was taken before the task
  // Make writes the input at AInput, using ADir for any whole clip it cuts the input from.
  std::function<void(const std::string& ADir, const std::string& AInput)> Make;
};

class NothingDecoded : public ::testing::TestWithParam<TNothingDecodedCase> {};

// When OutputExisted is set, "older file" is written at the output's name first, to show that a
// failed run leaves a file it did not create untouched.
TEST_P(NothingDecoded, FailsNamingTheInputAndLeavesNoEmptyOutput) {
  const TNothingDecodedCase& c = GetParam();
  fixtures::TFixtureDir dir;
  const std::string input = dir.File(std::string(c.Name) + ".input");
  c.Make(dir.Path(), input);
  const std::string out = dir.File(c.Output);
  if (c.OutputExisted)
    std::ofstream(out) << "older file";
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(input, nullptr)) << task.LastErrMsg();
  ASSERT_TRUE(task.SetOutputFile(out, nullptr)) << task.LastErrMsg();
  std::string error;
  EXPECT_FALSE(RunTask(task, &error));
  EXPECT_TRUE(task.FatalException());
  // The error must name the input with the fixed phrase, and also name the output.
  EXPECT_NE(error.find(input + ": no audio or video could be decoded from it"), std::string::npos)
      << error;
  EXPECT_NE(error.find(out), std::string::npos) << error;
  // The task's own header-only output goes; a file whose name was taken before stays as it was.
  EXPECT_EQ(FileExists(out), c.OutputExisted);
  if (c.OutputExisted) {
    EXPECT_EQ(ReadFileText(out), "older file");
  }
  // No part file of the output remains, and the input itself is never removed.
  EXPECT_FALSE(FileExists(PartFileName(out)));
  EXPECT_TRUE(FileExists(input));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NothingDecoded,
    ::testing::Values(
        TNothingDecodedCase{"Mp4CutInItsSampleData", "out.avi", false,
                            [](const std::string& ADir, const std::string& AInput) {
                              fixtures::TClipSpec clip = fixtures::StandardSpec("mp4");
                              // faststart puts the index ahead of the sample data, so the file cut
                              // at mdat still opens and describes its streams but has no samples.
                              clip.MuxOptions = {{"movflags", "faststart"}};
                              const std::string whole = ADir + "/whole.mp4";
                              fixtures::MakeClip(whole, clip);
                              fixtures::MakeCutAtData(whole, AInput, "mdat");
                            }},
        TNothingDecodedCase{"WavHeaderWithoutSamples", "out.mp3", false,
                            [](const std::string& ADir, const std::string& AInput) {
                              const std::string whole = ADir + "/whole.wav";
                              fixtures::MakeClip(whole, fixtures::StandardSpec("wav"));
                              // The WAV is cut at its data chunk, which leaves a header that
                              // describes sound but holds no samples.
                              fixtures::MakeCutAtData(whole, AInput, "data");
                            }},
        TNothingDecodedCase{"AviWithoutADecodablePicture", "out.mp4", false,
                            [](const std::string& ADir, const std::string& AInput) {
                              fixtures::TClipSpec clip = fixtures::StandardSpec("avi");
                              // Without sound, the AVI's pictures, made undecodable by the
                              // fixture, are the only content left.
                              clip.Audio.clear();
                              const std::string whole = ADir + "/whole.avi";
                              fixtures::MakeClip(whole, clip);
                              fixtures::MakeUndecodableAvi(whole, AInput);
                            }},
        TNothingDecodedCase{"OutputThatExistedBefore", "out.wav", true,
                            [](const std::string& ADir, const std::string& AInput) {
                              // This input is made like the WAV case, but the output name out.wav
                              // is already taken before the run.
                              const std::string whole = ADir + "/whole.wav";
                              fixtures::MakeClip(whole, fixtures::StandardSpec("wav"));
                              fixtures::MakeCutAtData(whole, AInput, "data");
                            }}),
    [](const ::testing::TestParamInfo<TNothingDecodedCase>& i) {
      return std::string(i.param.Name);
    });

}  // namespace
