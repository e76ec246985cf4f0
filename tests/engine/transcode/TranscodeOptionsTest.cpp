// Option lines that steer a whole conversion: stream maps, frame and size limits, two-pass
// encoding, bitstream filters, metadata maps, deinterlacing, previews and thread priorities.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "LogCapture.h"
#include "OutputInspection.h"
#include "TaskTestSupport.h"
#include "engine/task/FFmpegTask.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace {

// Converts AInput to AOutput with AExtOptions as the output's further options.
bool Convert(const std::string& AInput, const std::string& AOutput, const std::string& AExtOptions,
             std::string* AError, TFFmpeg* ATask = nullptr) {
  // A task passed in by the caller is used instead of the local one, so a test can attach event
  // handlers before the run; the local task serves only when ATask is null and ends with this
  // call.
  TFFmpeg own(20);
  TFFmpeg& task = ATask ? *ATask : own;
  // The input is added before the output is set; if either step fails, the task's last error text
  // goes to AError and the run is skipped.
  if (!task.AddInputFile(AInput, nullptr)) {
    *AError = task.LastErrMsg();
    return false;
  }
  // AExtOptions holds one key=value option per line, as the newline-separated strings in the tests
  // below show.
  TOutputOptions oo = OutputOptionsFromText(AExtOptions);
  if (!task.SetOutputFile(AOutput, &oo)) {
    *AError = task.LastErrMsg();
    return false;
  }
  return RunTask(task, AError);
}

TEST(TranscodeOptions, StreamMapsChooseTheSources) {
  fixtures::TFixtureDir dir;
  std::string error;
  const std::string out = dir.File("mapped.mkv");
  // The French MP3 track (input stream 2) becomes the only audio.
  ASSERT_TRUE(Convert(TClips::Instance().Path("mkv"), out, "sn=1\nmap=0.0\nmap=0.2", &error))
      << error;
  // The language tag of the single audio stream in the output shows which input track the maps
  // picked.
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_EQ(s.Count(AVMEDIA_TYPE_AUDIO), 1);
  EXPECT_EQ(s.First(AVMEDIA_TYPE_AUDIO)->Language, "fre");
}

// One failing map setup: Name becomes the test name suffix, Lines is the option text and Message
// is the exact error text the task must report.
struct TMapFailure {
  const char* Name;
  const char* Lines;
  const char* Message;
};

class StreamMapFailures : public ::testing::TestWithParam<TMapFailure> {};

TEST_P(StreamMapFailures, EndTheTask) {
  fixtures::TFixtureDir dir;
  std::string error;
  const std::string out = dir.File("out.avi");
  EXPECT_FALSE(Convert(TClips::Instance().Path("mp4"), out, GetParam().Lines, &error));
  EXPECT_EQ(error, GetParam().Message);
  // The output path is checked after the failed run, so the file the task opened for output must
  // not be left behind.
  EXPECT_FALSE(FileExists(out)) << "the empty output is removed";
}

// The naming lambda turns each case's Name into the test suffix, for example
// Maps/StreamMapFailures.EndTheTask/Sync; in Kind, audio stream 0.1 lands in the first output
// slot, which is video, hence the mismatch text.
INSTANTIATE_TEST_SUITE_P(
    Maps, StreamMapFailures,
    ::testing::Values(
        TMapFailure{"Count", "map=0.0",
                    "Number of stream maps must match number of output streams"},
        TMapFailure{"Missing", "map=0.0\nmap=0.9", "Could not find input stream #0.9"},
        TMapFailure{"Sync", "map=0.0:0.7\nmap=0.1", "Could not find sync stream #0.7"},
        TMapFailure{"Kind", "map=0.1\nmap=0.0",
                    "Codec type mismatch for mapping #0.1 (Audio) -> #0.0 (Video)"}),
    [](const ::testing::TestParamInfo<TMapFailure>& i) { return std::string(i.param.Name); });

TEST(TranscodeOptions, FrameLimitEndsTheOutput) {
  fixtures::TFixtureDir dir;
  std::string error;
  const std::string out = dir.File("ten.avi");
  // an=1 drops the sound, so only the picture limit decides where the output ends.
  ASSERT_TRUE(Convert(TClips::Instance().Path("mp4"), out, "vframes=10\nan=1", &error)) << error;
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_NE(s.First(AVMEDIA_TYPE_VIDEO), nullptr);
  EXPECT_EQ(s.First(AVMEDIA_TYPE_VIDEO)->Frames(), 10);
}

// Kind and Frames let one test check either a picture limit or a sound limit. For sound, Frames
// counts samples rather than coded frames.
struct TFrameLimitCase {
  const char* Name;
  const char* Lines;
  const char* Output;
  int Kind;        // AVMediaType of the limited stream
  int64_t Frames;  // decoded pictures or samples of that stream in the output
};

class FrameLimits : public ::testing::TestWithParam<TFrameLimitCase> {};

TEST_P(FrameLimits, EndTheStreamAndTheRun) {
  const TFrameLimitCase& c = GetParam();
  fixtures::TFixtureDir dir;
  std::string error;
  const std::string out = dir.File(c.Output);
  ASSERT_TRUE(Convert(TClips::Instance().Path("mp4"), out, c.Lines, &error)) << error;
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_NE(s.First(c.Kind), nullptr);
  EXPECT_EQ(s.First(c.Kind)->Frames(), c.Frames);
  // Reaching the limit ends the run: pictures stop with the sound (0.26 s of the 2 s clip).
  if (const TInspectedStream* v = s.First(AVMEDIA_TYPE_VIDEO); v && c.Kind == AVMEDIA_TYPE_AUDIO) {
    // 0.26 s at 25 pictures per second (the 50 pictures of the 2 s clip expected elsewhere here)
    // is about 7 pictures. The bound of 20 leaves slack but stays far below 50. Only the third
    // case has both a video stream and an audio Kind.
    EXPECT_LT(v->Frames(), 20);
  }
}

// For the sound cases, 10 MP2 frames of 1152 samples give 10 × 1152 = 11520 samples, far short of
// the 76 frames of the whole clip.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FrameLimits,
    ::testing::Values(
        TFrameLimitCase{"Pictures", "vframes=12\nan=1", "twelve.avi", AVMEDIA_TYPE_VIDEO, 12},
        // MP2 frames hold 1152 samples each; the 2 s clip would give 76 of them.
        TFrameLimitCase{"SoundFrames", "aframes=10\nvn=1\nacodec=mp2", "ten.mkv",
                        AVMEDIA_TYPE_AUDIO, 10 * 1152},
        TFrameLimitCase{"SoundFramesEndTheRun", "aframes=10\nacodec=mp2\nvcodec=mpeg4", "both.mkv",
                        AVMEDIA_TYPE_AUDIO, 10 * 1152}),
    [](const ::testing::TestParamInfo<TFrameLimitCase>& i) { return std::string(i.param.Name); });

TEST(TranscodeOptions, FileSizeLimitEndsTheOutput) {
  fixtures::TFixtureDir dir;
  std::string error;
  const std::string out = dir.File("small.mkv");
  ASSERT_TRUE(
      Convert(TClips::Instance().Path("mp4"), out, "vcodec=mpeg4\nb=800000\nfs=40000", &error))
      << error;
  // The size is checked only against twice the fs value, so the test requires the output to stay
  // near the limit, not to stop at an exact byte.
  EXPECT_LT(FileSize(out), 40000 + 40000);
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_TRUE(s.Opened);
  ASSERT_NE(s.First(AVMEDIA_TYPE_VIDEO), nullptr);
  // At b=800000, the 2 s clip would take about 800000 × 2 / 8 = 200000 bytes, so fewer than 45 of
  // the 50 pictures shows that the size limit cut the video.
  EXPECT_LT(s.First(AVMEDIA_TYPE_VIDEO)->Frames(), 45);
}

TEST(TranscodeOptions, TwoPassEncoding) {
  fixtures::TFixtureDir dir;
  const std::string prefix = dir.File("pass");
  std::string error;
  ASSERT_TRUE(Convert(TClips::Instance().Path("mp4"), dir.File("first.avi"),
                      "vcodec=mpeg4\nan=1\npass=1\npasslogfile=" + prefix, &error))
      << error;
  // Pass 1 writes its statistics to the prefix plus "-0.log". Pass 2 reads that same file back, so
  // both runs must share passlogfile.
  EXPECT_GT(FileSize(prefix + "-0.log"), 0);
  const std::string out = dir.File("second.avi");
  ASSERT_TRUE(Convert(TClips::Instance().Path("mp4"), out,
                      "vcodec=mpeg4\nan=1\nb=300000\npass=2\npasslogfile=" + prefix, &error))
      << error;
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_NE(s.First(AVMEDIA_TYPE_VIDEO), nullptr);
  EXPECT_NEAR(static_cast<double>(s.First(AVMEDIA_TYPE_VIDEO)->Frames()), 50.0, 2.0);
  // A prefix with no log file behind it makes pass 2 fail, and the message names the missing log
  // path.
  EXPECT_FALSE(Convert(TClips::Instance().Path("mp4"), dir.File("third.avi"),
                       "vcodec=mpeg4\nan=1\npass=2\npasslogfile=" + dir.File("none"), &error));
  EXPECT_EQ(error, "Cannot read file: Error reading log file \"" + dir.File("none") +
                       "-0.log\" for pass-2 encoding");
}

TEST(TranscodeOptions, BitstreamFiltersRunOnCopiedPackets) {
  fixtures::TFixtureDir dir;
  std::string error;
  const std::string out = dir.File("annexb.ts");
  // With copy, packets pass through without decoding. The h264_mp4toannexb filter rewrites the
  // copied H.264 packets into the start-code form that an MPEG-TS file carries, and all 50 frames
  // are kept.
  ASSERT_TRUE(Convert(TClips::Instance().Path("mp4"), out,
                      "vcodec=copy\nacodec=copy\nvbsf=h264_mp4toannexb", &error))
      << error;
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_NE(s.First(AVMEDIA_TYPE_VIDEO), nullptr);
  EXPECT_EQ(s.First(AVMEDIA_TYPE_VIDEO)->CodecName, "h264");
  EXPECT_EQ(s.First(AVMEDIA_TYPE_VIDEO)->Frames(), 50);
}

TEST(TranscodeOptions, MetadataMapCopiesTheInputTags) {
  fixtures::TFixtureDir dir;
  std::string error;
  const std::string out = dir.File("tagged.mkv");
  ASSERT_TRUE(Convert(TClips::Instance().Path("mp3"), out, "map_meta_data=0:0", &error)) << error;
  const TInspectedOutput in = InspectOutput(TClips::Instance().Path("mp3"));
  const TInspectedOutput s = InspectOutput(out);
  // The input tag is asserted non-empty first, so the equality below cannot pass by comparing two
  // empty strings.
  ASSERT_FALSE(in.Tag("title").empty());
  EXPECT_EQ(s.Tag("title"), in.Tag("title"));
  // The first number is the output file index, as the error for 3:0 shows. Only index 0 exists, so
  // the run fails.
  EXPECT_FALSE(
      Convert(TClips::Instance().Path("mp3"), dir.File("bad.mkv"), "map_meta_data=3:0", &error));
  EXPECT_EQ(error, "Invalid output file index 3 map_meta_data(3,0)");
}

TEST(TranscodeOptions, DeinterlacedPicturesAreEncoded) {
  fixtures::TFixtureDir dir;
  std::string error;
  const std::string out = dir.File("deint.avi");
  // The capture starts before the run, so it sees any "Deinterlacing failed." line logged during
  // the conversion.
  TLogCapture log;
  ASSERT_TRUE(Convert(TClips::Instance().Path("mpg"), out, "deinterlace=1", &error)) << error;
  EXPECT_FALSE(log.Has(llError, "Deinterlacing failed."));
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_NE(s.First(AVMEDIA_TYPE_VIDEO), nullptr);
  EXPECT_NEAR(static_cast<double>(s.First(AVMEDIA_TYPE_VIDEO)->Frames()), 50.0, 2.0);
}

TEST(TranscodeOptions, ProgramIdThatNoInputHasFailsTheInput) {
  TFFmpeg task(20);
  TInputOptions io;
  // Program 5 is absent from the mp4 clip, so AddInputFile refuses the input with the message
  // below.
  io.ProgramID = 5;
  EXPECT_FALSE(task.AddInputFile(TClips::Instance().Path("mp4"), &io));
  EXPECT_EQ(task.LastErrMsg(), "Specified program id not found");
  // The same task accepts the input after the refused attempt, so a failed AddInputFile leaves the
  // task usable.
  io.ProgramID = 0;
  EXPECT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), &io)) << "0 selects no program";
}

TEST(TranscodeOptions, PreviewBitmapsAndPreviewWindow) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  // With both the bitmap handler and the window enabled, pictures reach OnPreviewBitmap. s=qcif
  // scales them to 176x144.
  task.SetPreviewBitmap(true);
  task.SetPreview(true);
  int bitmaps = 0;
  task.OnPreviewBitmap = [&bitmaps](TCustomFFmpeg*, const TPreviewInfo& AInfo) {
    ++bitmaps;
    // ASSERT inside the lambda returns only from the lambda, skipping that call's remaining
    // checks.
    ASSERT_NE(AInfo.Bitmap, nullptr);
    EXPECT_EQ(AInfo.Bitmap->Width, 176);
    EXPECT_EQ(AInfo.Bitmap->Height, 144);
    EXPECT_GT(AInfo.FrameNumber, 0);
  };
  std::string error;
  ASSERT_TRUE(Convert(TClips::Instance().Path("mp4"), dir.File("a.avi"), "s=qcif", &error, &task))
      << error;
  EXPECT_GE(bitmaps, 1);

  // Without a bitmap handler the window is painted; a window that cannot be shown is not tried
  // again.
  TFFmpeg second(20);
  second.SetPreview(true);
  int paints = 0;
  // Returning false reports that the window could not be shown, so painting is not tried again and
  // paints stays at 1. Without s=, the picture keeps width 320.
  second.OnPreviewPaint = [&paints](TCustomFFmpeg*, const TRGBBitmap& ABitmap, int64_t) {
    ++paints;
    EXPECT_EQ(ABitmap.Width, 320);
    return false;
  };
  ASSERT_TRUE(Convert(TClips::Instance().Path("mp4"), dir.File("b.avi"), "", &error, &second));
  EXPECT_EQ(paints, 1);
  bool closed = false;
  // The close handler is set after the run and fires when SetPreview(false) turns the preview off.
  second.OnPreviewClose = [&closed](TCustomFFmpeg*) { closed = true; };
  second.SetPreview(false);
  EXPECT_TRUE(closed);
}

TEST(TranscodeOptions, RunningTaskCountFollowsTheConversion) {
  fixtures::TFixtureDir dir;
  TFFmpeg task(20);
  // -1 stays if no progress event ever came, which the check of 1 would catch.
  int during = -1;
  task.OnProgress = [&during](TCustomFFmpeg*, const TProgressInfo&) {
    during = RunningTaskCount();
  };
  std::string error;
  ASSERT_TRUE(Convert(TClips::Instance().Path("mp4"), dir.File("a.mp3"), "", &error, &task));
  // Progress events fire while the task runs, so they see it counted. After RunTask returns, the
  // count is back to 0.
  EXPECT_EQ(during, 1);
  EXPECT_EQ(RunningTaskCount(), 0);
}

TEST(ThreadPriority, MapsOntoSchedulingAndNiceValues) {
  struct TCase {
    TThreadPriority Priority;
    int Policy;
    int Nice;
  } cases[] = {{tpIdle, SCHED_IDLE, -100},
               {tpLowest, SCHED_OTHER, 19},
               {tpLower, SCHED_OTHER, 10},
               {tpNormal, SCHED_OTHER, 0}};
  for (const TCase& c : cases) {
    // Each priority is applied on a fresh thread, so one case's setting cannot carry into the next
    // or into the test thread. c outlives the thread because join waits before the loop advances.
    std::thread worker([&c] {
      ApplyThreadPriority(c.Priority);
      int policy = -1;
      sched_param param{};
      pthread_getschedparam(pthread_self(), &policy, &param);
      EXPECT_EQ(policy, c.Policy) << c.Priority;
      if (c.Nice != -100) {
        const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
        // errno is cleared first because -1 is a valid getpriority result, and only errno
        // separates it from a failure.
        errno = 0;
        // On Linux, PRIO_PROCESS with a thread id reads that one thread's nice value.
        EXPECT_EQ(getpriority(PRIO_PROCESS, tid), c.Nice) << c.Priority;
      }
    });
    worker.join();
  }
  // Above normal: raised when permitted, else left at normal without an error.
  std::thread high([] {
    // Lowering nice to -10 needs privilege. Without it, the thread stays at 0 and no error is
    // raised.
    ApplyThreadPriority(tpHighest);
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    EXPECT_TRUE(nice == -10 || nice == 0) << nice;
  });
  high.join();
}

}  // namespace

namespace {

TEST(TranscodeOptions, ReportLinesWithPsnrAndQuantiserHistogram) {
  fixtures::TFixtureDir dir;
  std::string error;
  TLogCapture log;
  ASSERT_TRUE(Convert(TClips::Instance().Path("mp4"), dir.File("q.avi"),
                      "vcodec=mpeg4\npsnr=1\nqphist=1\nv=1", &error))
      << error;
  bool last = false;
  bool summary = false;
  for (const TLogLine& l : log.Lines()) {
    // The last report of the 50-picture run starts with "frame=   50 " and holds " L". It must
    // carry the PSNR text, "*:" and size=.
    if (l.Msg.rfind("frame=   50 ", 0) == 0 && l.Msg.find(" L") != std::string::npos) {
      last = true;
      EXPECT_NE(l.Msg.find("PSNR=Y:"), std::string::npos) << l.Msg;
      EXPECT_NE(l.Msg.find("*:"), std::string::npos) << l.Msg;
      EXPECT_NE(l.Msg.find("size="), std::string::npos) << l.Msg;
    }
    // The closing summary starts with "video:" and names the muxing overhead.
    if (l.Msg.rfind("video:", 0) == 0 && l.Msg.find("muxing overhead") != std::string::npos)
      summary = true;
  }
  EXPECT_TRUE(last);
  EXPECT_TRUE(summary);
}

}  // namespace

namespace {

// The 32 histogram digits of a report line ("... q=2.0 L0120..."), or empty.
std::string HistogramDigits(const std::string& ALine) {
  // Capture group 1 takes the 32 hex digits after the q value and an optional L. The -? and [0-9.]
  // parts accept negative or fractional q values.
  static const std::regex kDigits(R"(q=\s*-?[0-9.]+ L?([0-9A-F]{32}))");
  std::smatch m;
  // A line without a match yields an empty string, which the caller treats as a line with no
  // histogram.
  return std::regex_search(ALine, m, kDigits) ? m[1].str() : std::string();
}

// Each task counts its own quantisers: the first report of a task has seen one picture
// quantiser, once (one digit 1, every other digit 0), also after another task has reported.
TEST(TranscodeOptions, QuantiserHistogramBelongsToItsTask) {
  fixtures::TFixtureDir dir;
  // The second conversion runs after the first has reported, so a histogram shared between tasks
  // would show a digit above 1 or a second non-zero digit.
  for (const char* name : {"first.avi", "second.avi"}) {
    SCOPED_TRACE(name);
    // A fresh capture for each run keeps the first run's lines out of the second run's search.
    TLogCapture log;
    std::string error;
    ASSERT_TRUE(Convert(TClips::Instance().Path("mp4"), dir.File(name),
                        "vcodec=mpeg4\nqscale=4\nqphist=1\nv=1", &error))
        << error;
    std::string first;
    for (const TLogLine& l : log.Lines()) {
      first = HistogramDigits(l.Msg);
      if (!first.empty())
        break;
    }
    ASSERT_EQ(first.size(), 32u) << "no report line with a histogram";
    // One '1' and 31 '0's leave no room for other digits, so exactly one bucket holds exactly one
    // picture.
    EXPECT_EQ(std::count(first.begin(), first.end(), '1'), 1) << first;
    EXPECT_EQ(std::count(first.begin(), first.end(), '0'), 31) << first;
  }
}

}  // namespace

namespace {

TEST(TranscodeOptions, LoopedInputFillsTheRecordingTime) {
  fixtures::TFixtureDir dir;
  std::string error;
  const std::string out = dir.File("looped.mkv");
  ASSERT_TRUE(
      Convert(TClips::Instance().Path("mp4"), out, "vcodec=mpeg4\nloop_input=1\nt=5", &error))
      << error;
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_NE(s.First(AVMEDIA_TYPE_VIDEO), nullptr);
  EXPECT_NEAR(static_cast<double>(s.First(AVMEDIA_TYPE_VIDEO)->Frames()), 125.0, 3.0);
  // A largest gap under 0.085 s, just over two 0.04 s picture intervals, means the loop points
  // leave no hole in the pictures.
  EXPECT_LT(s.First(AVMEDIA_TYPE_VIDEO)->MaxGapSec, 0.085);
  ASSERT_NE(s.First(AVMEDIA_TYPE_AUDIO), nullptr);
  EXPECT_NEAR(s.First(AVMEDIA_TYPE_AUDIO)->SpanSec, 5.0, 0.15);
}

}  // namespace

namespace {

TEST(TranscodeOptions, ShortestEndsWithTheShortestInput) {
  fixtures::TFixtureDir dir;
  fixtures::TClipSpec clipSpec = fixtures::StandardSpec("wav");
  // The sound input is generated at 1 s, so it ends before the 2 s picture clip.
  clipSpec.DurationSec = 1.0;
  const std::string sound = dir.File("short.wav");
  fixtures::MakeClip(sound, clipSpec);
  TFFmpeg task(20);
  ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("mp4"), nullptr));
  ASSERT_TRUE(task.AddInputFile(sound, nullptr));
  // map=1.0 takes the sound from the second input, and shortest=1 ends the output when the shorter
  // stream ends.
  TOutputOptions oo = OutputOptionsFromText("map=0.0\nmap=1.0\nshortest=1");
  // The video codec is set on the parsed options directly rather than as a text line.
  oo.VideoCodec = "mpeg4";
  const std::string out = dir.File("short.mkv");
  ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
  std::string error;
  ASSERT_TRUE(RunTask(task, &error)) << error;
  const TInspectedOutput s = InspectOutput(out);
  ASSERT_NE(s.First(AVMEDIA_TYPE_VIDEO), nullptr);
  // 1 s at 25 pictures per second gives about 25 pictures. The tolerance of 4 allows for where the
  // cut lands.
  EXPECT_NEAR(static_cast<double>(s.First(AVMEDIA_TYPE_VIDEO)->Frames()), 25.0, 4.0);
  ASSERT_NE(s.First(AVMEDIA_TYPE_AUDIO), nullptr);
  EXPECT_NEAR(s.First(AVMEDIA_TYPE_AUDIO)->SpanSec, 1.0, 0.1);
}

}  // namespace
