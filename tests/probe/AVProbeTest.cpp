// The media probe on generated clips, broken inputs and hand-made format contexts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "MediaFixtures.h"
#include "core/FFmpegLoader.h"
#include "core/MediaError.h"
#include "core/MediaTime.h"
#include "probe/AVProbe.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/pixfmt.h>
}

namespace {

// Text after the last CRLF is not returned, and the EXPECT flags it. Every line of the probe's
// text must therefore end in CRLF. Empty text yields no lines and passes.
std::vector<std::string> SplitCRLF(const std::string& AText) {
  std::vector<std::string> lines;
  size_t start = 0;
  size_t end = 0;
  while ((end = AText.find("\r\n", start)) != std::string::npos) {
    lines.push_back(AText.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, AText.size()) << "text does not end with CRLF";
  return lines;
}

bool EndsWith(const std::string& AText, const std::string& ASuffix) {
  return AText.size() >= ASuffix.size() &&
         AText.compare(AText.size() - ASuffix.size(), ASuffix.size(), ASuffix) == 0;
}

// Matches whole lines only; a line that merely contains ALine does not count.
bool HasLine(const std::vector<std::string>& ALines, const std::string& ALine) {
  for (const std::string& l : ALines) {
    if (l == ALine)
      return true;
  }
  return false;
}

// The lines the probe itself logged (library lines have the logger as sender).
std::vector<TLogLine> ProbeLines(const TLogCapture& ACapture, const TCustomAVProbe& AProbe) {
  std::vector<TLogLine> out;
  for (const TLogLine& l : ACapture.Lines()) {
    // Matches on the sender's address, so only lines raised by this probe object are kept.
    if (l.Sender == &AProbe)
      out.push_back(l);
  }
  return out;
}

// The state of a probe with no file: -1 for every count and index, an empty string for every name,
// and a null handle.
void ExpectEmpty(const TAVProbe& AProbe) {
  EXPECT_EQ(AProbe.FileHandle(), nullptr);
  EXPECT_EQ(AProbe.FileName(), "");
  EXPECT_EQ(AProbe.FormatName(), "");
  EXPECT_EQ(AProbe.ForceFormat(), "");
  EXPECT_EQ(AProbe.FileSize(), -1);
  EXPECT_EQ(AProbe.StreamCount(), -1);
  EXPECT_EQ(AProbe.ProgramCount(), -1);
  EXPECT_EQ(AProbe.AudioStreamCount(), -1);
  EXPECT_EQ(AProbe.VideoStreamCount(), -1);
  EXPECT_EQ(AProbe.SubtitleStreamCount(), -1);
  EXPECT_EQ(AProbe.FirstAudioStreamIndex(), -1);
  EXPECT_EQ(AProbe.FirstVideoStreamIndex(), -1);
  EXPECT_EQ(AProbe.FirstSubtitleStreamIndex(), -1);
  EXPECT_EQ(AProbe.PositionStreamIndex(), -1);
}

// A format context built by hand, freed on destruction.
struct TOwnContext {
  // Streams and programs added to this context are freed with it by avformat_free_context.
  AVFormatContext* Ctx = avformat_alloc_context();
  ~TOwnContext() { avformat_free_context(Ctx); }
  // Sets only the type, codec and time base. Every other codec parameter keeps its default, so
  // each test fills in what it needs.
  AVStream* AddStream(AVMediaType AType, AVCodecID ACodec, AVRational ATimeBase) {
    AVStream* st = avformat_new_stream(Ctx, nullptr);
    st->codecpar->codec_type = AType;
    st->codecpar->codec_id = ACodec;
    st->time_base = ATimeBase;
    return st;
  }
};

class AVProbeTest : public ::testing::Test {
 protected:
  // The libraries are loaded and the clips generated once for the whole suite. Both objects live
  // on the heap until TearDownTestSuite, so the folder and its clips stay in place across every
  // test.
  static void SetUpTestSuite() {
    TFFBaseComponent libs(kProbeLibraries);
    ASSERT_TRUE(libs.LoadAVLib("")) << libs.LastErrMsg();
    Dir = new fixtures::TFixtureDir;
    Clips = new std::map<std::string, std::string>(fixtures::MakeStandardClips(Dir->Path()));
  }
  static void TearDownTestSuite() {
    delete Clips;
    Clips = nullptr;
    delete Dir;
    Dir = nullptr;
  }
  void SetUp() override {
    // Each test starts with the probe set loaded, whatever an earlier test unloaded.
    ASSERT_TRUE(Probe.LoadAVLib("")) << Probe.LastErrMsg();
  }

  // std::map::at throws for a clip name that was never generated.
  static const std::string& Clip(const std::string& AName) { return Clips->at(AName); }

  static fixtures::TFixtureDir* Dir;
  static std::map<std::string, std::string>* Clips;
  TAVProbe Probe;
};

fixtures::TFixtureDir* AVProbeTest::Dir = nullptr;
std::map<std::string, std::string>* AVProbeTest::Clips = nullptr;

// The First* fields are stream indices, with -1 when the clip has no stream of that kind.
struct TClipExpectation {
  const char* Name;
  const char* FormatName;
  int Video, Audio, Subtitle;
  int FirstVideo, FirstAudio, FirstSubtitle;
  const char* VideoCodec;  // start of the codec name text
  int Width, Height;
  const char* AudioCodec;
  int SampleRate, Channels;
  const char* Title;
  std::vector<std::string> Pieces;  // text that FileInfoText must contain
};

// Stream indices follow each container's own order. For example, flv puts audio at 0 and video at
// 1, and mkv holds video 0, two audio streams 1 and 2, and a subtitle at 3. Most pieces begin or
// end with CRLF, so they match at line boundaries.
const TClipExpectation kClips[] = {
    {"mp4",
     "mov,mp4,m4a,3gp,3g2,mj2",
     1,
     1,
     0,
     0,
     1,
     -1,
     "h264(",
     320,
     240,
     "aac(",
     44100,
     2,
     "Velnor test",
     {"\r\nFormat Long Name: QuickTime / MOV\r\n", "\r\n  title           : Velnor test\r\n",
      "\r\n  artist          : Tester\r\n", "\r\nStream #0[0x1](und), 1/12800: Video: h264",
      ", 320x240", ", 25 fps, 25 tbr, 12800 tbn, 50 tbc, StartTime: 0.000000, Duration: 00:00:02.",
      "\r\nStream #1[0x2](und), 1/44100: Audio: aac", "44100 Hz, stereo",
      "\r\n  Metadata:\r\n    handler_name    : "}},
    {"avi",
     "avi",
     1,
     1,
     0,
     0,
     1,
     -1,
     "mpeg4(",
     320,
     240,
     "mp3",
     44100,
     2,
     "",
     {"\r\nStream #0, 1/25: Video: mpeg4", "(XVID / 0x44495658)", ", 25 fps, 25 tbr, 25 tbn",
      "\r\nStream #1, 32/1225: Audio: mp3"}},
    {"mkv",
     "matroska,webm",
     1,
     2,
     1,
     0,
     1,
     3,
     "h264(",
     320,
     240,
     "aac(",
     44100,
     2,
     "Matroska clip",
     {"\r\n  title           : Matroska clip\r\n", "\r\n  COMMENT         : two audio streams\r\n",
      "\r\nStream #0, 1/1000: Video: h264", ", 25 fps, 25 tbr, 1k tbn",
      "\r\nStream #1(eng), 1/1000: Audio: aac", "\r\nStream #2(fre), 1/1000: Audio: mp3",
      "22050 Hz, mono", "\r\nStream #3(chi), 1/1000: Subtitle: subrip",
      "\r\n  Metadata:\r\n    DURATION        : "}},
    {"mpg",
     "mpeg",
     1,
     1,
     0,
     0,
     1,
     -1,
     "mpeg2video(",
     352,
     288,
     "mp2",
     48000,
     2,
     "",
     {"\r\nStream #0[0x1e0], 1/90000: Video: mpeg2video", ", 25 fps, 25 tbr, 90k tbn, 50 tbc",
      "\r\nStream #1[0x1c0], 1/90000: Audio: mp2", "48000 Hz, stereo"}},
    {"flv",
     "flv",
     1,
     1,
     0,
     1,
     0,
     -1,
     "flv(",
     320,
     240,
     "mp3",
     44100,
     2,
     "",
     {"\r\nStream #0, 1/1000: Audio: mp3", "\r\nStream #1, 1/1000: Video: flv1",
      ", 25 fps, 25 tbr, 1k tbn"}},
    {"mp3",
     "mp3",
     0,
     1,
     0,
     -1,
     0,
     -1,
     "",
     0,
     0,
     "mp3",
     44100,
     2,
     "Sine",
     {"\r\nMetadata:\r\n  title           : Sine\r\n", "\r\n  artist          : Velnor\r\n",
      "\r\n  album           : Fixtures\r\n", "\r\n  genre           : Test\r\n",
      // The library reads the ID3v2 frame TPE2 as album_artist.
      "\r\n  album_artist    : Band\r\n", "\r\nStream #0, 1/14112000: Audio: mp3"}},
    {"wav",
     "wav",
     0,
     1,
     0,
     -1,
     0,
     -1,
     "",
     0,
     0,
     "pcm_s16le(",
     44100,
     2,
     "",
     {"\r\nStream #0, 1/44100: Audio: pcm_s16le ([1][0][0][0] / 0x0001), 44100 Hz, 2 channels"}},
    {"chinese",
     "mov,mp4,m4a,3gp,3g2,mj2",
     1,
     1,
     0,
     0,
     1,
     -1,
     "h264(",
     320,
     240,
     "aac(",
     44100,
     2,
     "Velnor test",
     {"\r\nStream #0[0x1](und), 1/12800: Video: h264"}},
};

}  // namespace

TEST_F(AVProbeTest, StandardClipsAreDescribed) {
  for (const TClipExpectation& c : kClips) {
    SCOPED_TRACE(c.Name);
    const std::string& path = Clip(c.Name);
    // A new capture for each clip, so the error check sees only this load.
    TLogCapture capture;
    ASSERT_TRUE(Probe.LoadFile(path)) << Probe.LastErrMsg();
    // The message after << is built only when the check fails, so front() is taken only on a
    // non-empty list.
    EXPECT_TRUE(capture.Errors().empty()) << capture.Errors().front();
    EXPECT_EQ(Probe.FileName(), path);
    EXPECT_EQ(Probe.FormatName(), c.FormatName);
    EXPECT_EQ(Probe.FileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
    EXPECT_EQ(Probe.StreamCount(), c.Video + c.Audio + c.Subtitle);
    EXPECT_EQ(Probe.ProgramCount(), 0);
    EXPECT_EQ(Probe.VideoStreamCount(), c.Video);
    EXPECT_EQ(Probe.AudioStreamCount(), c.Audio);
    EXPECT_EQ(Probe.SubtitleStreamCount(), c.Subtitle);
    EXPECT_EQ(Probe.FirstVideoStreamIndex(), c.FirstVideo);
    EXPECT_EQ(Probe.FirstAudioStreamIndex(), c.FirstAudio);
    EXPECT_EQ(Probe.FirstSubtitleStreamIndex(), c.FirstSubtitle);
    // The positioning stream is the first video stream, or the first audio stream when there is no
    // video.
    EXPECT_EQ(Probe.PositionStreamIndex(), c.Video > 0 ? c.FirstVideo : c.FirstAudio);

    const TFileStreamInfo file = Probe.FileStreamInfo();
    // Durations are in microseconds: about 2 s, give or take 0.1 s.
    EXPECT_NEAR(static_cast<double>(file.Duration), 2e6, 1e5);
    EXPECT_GT(file.BitRate, 0);
    EXPECT_EQ(file.Title, c.Title);
    EXPECT_EQ(file.TimeStamp, 0);

    if (c.Video > 0) {
      const TVideoStreamInfo v = Probe.FirstVideoStreamInfo();
      // rfind with position 0 is a starts-with test. The "(" in "h264(" requires the codec name to
      // be followed directly by its bracketed detail.
      EXPECT_EQ(v.CodecName.rfind(c.VideoCodec, 0), 0u) << v.CodecName;
      EXPECT_EQ(v.Width, c.Width);
      EXPECT_EQ(v.Height, c.Height);
      EXPECT_EQ(v.PixFmt, AV_PIX_FMT_YUV420P);
      EXPECT_EQ(v.FrameRate.Num, 25);
      EXPECT_EQ(v.FrameRate.Den, 1);
      // Square pixels or no sample aspect at all.
      if (v.AspectRatio != 0.0f) {
        // For square pixels the display aspect is width over height, e.g. 320/240 = 1.333.
        EXPECT_NEAR(v.AspectRatio, static_cast<double>(c.Width) / c.Height, 0.01);
      }
    } else {
      // Without video, the info record comes back with a width of -1.
      EXPECT_EQ(Probe.FirstVideoStreamInfo().Width, -1);
    }
    const TAudioStreamInfo a = Probe.FirstAudioStreamInfo();
    EXPECT_EQ(a.CodecName.rfind(c.AudioCodec, 0), 0u) << a.CodecName;
    EXPECT_EQ(a.SampleRate, c.SampleRate);
    EXPECT_EQ(a.Channels, c.Channels);
    EXPECT_GE(a.SampleFormat, 0);
    EXPECT_GE(a.BitRate, 0);

    const std::string text = Probe.FileInfoText();
    const std::vector<std::string> lines = SplitCRLF(text);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[0], "File Name: " + path);
    EXPECT_EQ(lines[1], "Format Name: " + std::string(c.FormatName));
    EXPECT_EQ(lines[2], "Format Long Name: " + Probe.FormatLongName());
    // The first four lines are fixed. The fifth is the duration, which must show 1 or 2 whole
    // seconds to three decimals.
    EXPECT_EQ(lines[3], "File Size: " + probetext::SizeText(Probe.FileSize()));
    EXPECT_TRUE(std::regex_match(lines[4], std::regex(R"(Duration: 00:00:0[12]\.\d{3})")))
        << lines[4];
    // The bit rate is shown in whole kb/s: BitRate divided by 1000 with integer division.
    EXPECT_TRUE(HasLine(lines, "Bit Rate: " + std::to_string(file.BitRate / 1000) + " kb/s"));
    // The StartTime line appears exactly when the start time is known (not negative).
    EXPECT_EQ(HasLine(lines, "StartTime: " + probetext::SecondsText(file.StartTime)),
              file.StartTime >= 0);
    int streamLines = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      // Languages appear only in brackets after the stream number, never as a "language" tag line.
      EXPECT_EQ(l.find("language"), std::string::npos) << l;
      if (l.rfind("Stream #", 0) == 0) {
        // Standard clips have no programs, so stream lines are numbered 0, 1, 2... in order. Each
        // ends with a duration or "N/A".
        EXPECT_EQ(l.rfind("Stream #" + std::to_string(streamLines), 0), 0u) << l;
        ++streamLines;
        EXPECT_TRUE(std::regex_search(l, std::regex(R"(, Duration: (N/A|\d\d:\d\d:\d\d\.\d{3})$)")))
            << l;
        // What follows a stream line is another stream line or its metadata block.
        if (i + 1 < lines.size()) {
          const std::string& n = lines[i + 1];
          EXPECT_TRUE(n.rfind("Stream #", 0) == 0 || n == "  Metadata:") << n;
        }
      } else if (streamLines > 0) {
        // After the first stream line, any other line is a metadata header or a tag indented four
        // spaces.
        EXPECT_TRUE(l == "  Metadata:" || l.rfind("    ", 0) == 0) << l;
      }
    }
    EXPECT_EQ(streamLines, Probe.StreamCount());
    for (const std::string& piece : c.Pieces)
      EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
  }
}

TEST_F(AVProbeTest, FileLevelTagsAndStartTimes) {
  ASSERT_TRUE(Probe.LoadFile(Clip("mkv")));
  TFileStreamInfo info = Probe.FileStreamInfo();
  EXPECT_EQ(info.Title, "Matroska clip");
  EXPECT_EQ(info.Comment, "two audio streams");  // stored by the container as "COMMENT"
  EXPECT_EQ(info.Author, "");
  EXPECT_EQ(info.Year, 0);
  EXPECT_EQ(info.Track, 0);
  // -1 asks for the first stream of the kind, here the subtitle at index 3.
  EXPECT_EQ(Probe.GetSubtitleStreamInfo(3).Language, "chi");
  EXPECT_NE(Probe.GetSubtitleStreamInfo(-1).CodecName.find("SubRip"), std::string::npos)
      << Probe.GetSubtitleStreamInfo(-1).CodecName;
  // The second audio stream of the mkv clip is the 22050 Hz mono mp3 in French.
  EXPECT_EQ(Probe.GetAudioStreamInfo(2).Language, "fre");
  EXPECT_EQ(Probe.GetAudioStreamInfo(2).SampleRate, 22050);
  EXPECT_EQ(Probe.GetAudioStreamInfo(2).Channels, 1);

  ASSERT_TRUE(Probe.LoadFile(Clip("mp3")));
  info = Probe.FileStreamInfo();
  EXPECT_EQ(info.Album, "Fixtures");
  EXPECT_EQ(info.Genre, "Test");
  EXPECT_EQ(info.Author, "");  // the clip has an artist, not an author

  // WAV has no start time: no StartTime line, and the record says -1.
  ASSERT_TRUE(Probe.LoadFile(Clip("wav")));
  EXPECT_EQ(Probe.FileStreamInfo().StartTime, -1);
  EXPECT_EQ(Probe.FileInfoText().find("\r\nStartTime:"), std::string::npos);

  // MPEG-PS starts late; the positioning start time is the video stream's.
  ASSERT_TRUE(Probe.LoadFile(Clip("mpg")));
  // The MPEG-PS time base is 1/90000, so the start time in microseconds is StartTime * 1000000 /
  // 90000. The whole file's start time follows the video stream's.
  const TVideoStreamInfo v = Probe.FirstVideoStreamInfo();
  EXPECT_GT(v.StartTimeScaled, 0);
  EXPECT_EQ(v.StartTimeScaled, v.StartTime * 1000000 / 90000);
  EXPECT_EQ(Probe.FileStartTime(), v.StartTimeScaled);
  EXPECT_NE(Probe.FileInfoText().find(", StartTime: " + probetext::SecondsText(v.StartTimeScaled)),
            std::string::npos);
}

// Each failure sets LastErrMsg to "path: reason", logs that same text once as an error, and leaves
// the probe empty.
TEST_F(AVProbeTest, BrokenInputsFailWithTheirMessageAndLeaveTheProbeEmpty) {
  const std::string missing = Dir->File("missing.mp4");
  const std::string empty = Dir->File("empty.mp4");
  const std::string random = Dir->File("random.bin");
  const std::string truncated = Dir->File("truncated.mp4");
  const std::string folder = Dir->File("folder.avi");
  fixtures::MakeEmptyFile(empty);
  fixtures::MakeRandomFile(random, 64 * 1024, 7);
  fixtures::MakeTruncated(Clip("mp4"), truncated);
  // A folder named like a media file must fail to open as one.
  std::filesystem::create_directory(folder);

  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {missing, missing + ": No such file or directory"},
      {empty, empty + ": Invalid data found when processing input"},
      {random, random + ": Invalid data found when processing input"},
      {truncated, truncated + ": Invalid data found when processing input"},
      {folder, MediaErrorText(folder, AVERROR(EISDIR))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(Probe.LoadFile(Clip("mp4")));  // a loaded probe is emptied by the failure
    TLogCapture capture;
    EXPECT_FALSE(Probe.LoadFile(c.path));
    EXPECT_EQ(Probe.LastErrMsg(), c.message);
    const std::vector<TLogLine> logged = ProbeLines(capture, Probe);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].Level, llError);
    EXPECT_EQ(logged[0].Msg, c.message);
    ExpectEmpty(Probe);
    // With nothing loaded, FileInfoText returns "" and warns instead.
    capture.Clear();
    EXPECT_EQ(Probe.FileInfoText(), "");
    EXPECT_TRUE(capture.Has(llWarning, "file not loaded."));
  }
}

// Covers every generated clip. A cut file may still open: then it needs at least one stream and a
// size below the whole clip's. If it does not open, the failure must follow the same "path:
// reason" form and the probe must be left empty.
TEST_F(AVProbeTest, TruncatedClipsOpenOrFailGracefully) {
  for (const auto& [name, path] : *Clips) {
    SCOPED_TRACE(name);
    const std::string cut = Dir->File("cut-" + std::filesystem::path(path).filename().string());
    fixtures::MakeTruncated(path, cut);
    if (Probe.LoadFile(cut)) {
      EXPECT_EQ(Probe.FileInfoText().rfind("File Name: " + cut + "\r\n", 0), 0u);
      EXPECT_GT(Probe.StreamCount(), 0);
      EXPECT_LT(Probe.FileSize(), static_cast<int64_t>(std::filesystem::file_size(path)));
    } else {
      EXPECT_EQ(Probe.LastErrMsg().rfind(cut + ": ", 0), 0u) << Probe.LastErrMsg();
      ExpectEmpty(Probe);
    }
  }
}

// RecognisedContainer returns the container name found from the file's content. It returns an
// empty string when nothing is recognised, including for a missing file.
TEST_F(AVProbeTest, ADamagedContainerIsRecognisedByItsContentAndOtherFilesAreNot) {
  const std::string truncated = Dir->File("cut.mp4");
  const std::string renamed = Dir->File("cut-renamed.dat");
  const std::string text = Dir->File("notes.mp4");
  const std::string empty = Dir->File("empty.mp4");
  const std::string random = Dir->File("random.mp4");
  fixtures::MakeTruncated(Clip("mp4"), truncated);
  std::filesystem::copy_file(truncated, renamed);
  // A .mp4 name on plain text must not be recognised.
  std::ofstream(text) << "not a media file, whatever its name says\n";
  fixtures::MakeEmptyFile(empty);
  fixtures::MakeRandomFile(random, 64 * 1024, 7);
  const struct {
    std::string Path;
    bool Recognised;
  } cases[] = {
      {truncated, true},  // the header of an MP4 whose index is missing
      {renamed, true},    // the content counts, not the name
      {Clip("wav"), true},
      {text, false},
      {empty, false},
      {random, false},
      {Dir->File("missing.mp4"), false},
  };
  for (const auto& c : cases) {
    const std::string container = RecognisedContainer(c.Path);
    EXPECT_EQ(!container.empty(), c.Recognised) << c.Path << " " << container;
  }
  EXPECT_NE(RecognisedContainer(truncated).find("mp4"), std::string::npos);
}

TEST_F(AVProbeTest, ChineseFileNameOpens) {
  const std::string& path = Clip("chinese");
  // Confirms that the generated path really carries the non-ASCII name before testing it.
  ASSERT_NE(path.find("视频 测试.mp4"), std::string::npos);
  ASSERT_TRUE(Probe.LoadFile(path)) << Probe.LastErrMsg();
  EXPECT_EQ(Probe.FileName(), path);
  EXPECT_EQ(Probe.FileInfoText().rfind("File Name: " + path + "\r\n", 0), 0u);
}

TEST_F(AVProbeTest, RelativeNameWithAColonOpensAsAFile) {
  // "clip: one.wav" begins like a URL of the protocol "clip"; it must still open as the file.
  namespace fs = std::filesystem;
  const std::string name = "clip: one.wav";
  fs::copy_file(Clip("wav"), Dir->File(name), fs::copy_options::overwrite_existing);
  // The working directory is changed so that the relative name resolves inside the clip folder. It
  // is restored before any ASSERT, because a failing ASSERT returns early and would otherwise
  // leave the process in the wrong directory.
  const fs::path previous = fs::current_path();
  fs::current_path(Dir->Path());
  const bool loaded = Probe.LoadFile(name);
  const std::string fileName = Probe.FileName();
  const std::string text = Probe.FileInfoText();
  fs::current_path(previous);
  ASSERT_TRUE(loaded) << Probe.LastErrMsg();
  // The probe reports the name exactly as given, not as an absolute path.
  EXPECT_EQ(fileName, name);
  EXPECT_EQ(Probe.FileSize(), static_cast<int64_t>(fs::file_size(Clip("wav"))));
  EXPECT_EQ(text.rfind("File Name: clip: one.wav\r\nFormat Name: wav\r\n", 0), 0u) << text;
}

TEST_F(AVProbeTest, ForcedFormat) {
  TLogCapture capture;
  // An unknown forced format fails before any file is opened. The message is stored but not
  // logged, and the probe stays empty.
  EXPECT_FALSE(Probe.LoadFile(Clip("mp4"), "no_such_format"));
  EXPECT_EQ(Probe.LastErrMsg(), "Unknown input format: no_such_format");
  EXPECT_TRUE(ProbeLines(capture, Probe).empty());  // stored, not logged
  ExpectEmpty(Probe);

  ASSERT_TRUE(Probe.LoadFile(Clip("wav"), "wav"));
  EXPECT_EQ(Probe.ForceFormat(), "wav");
  EXPECT_EQ(Probe.FormatName(), "wav");
  Probe.CloseFile();
  // Closing also clears the forced format.
  EXPECT_EQ(Probe.ForceFormat(), "");
  ExpectEmpty(Probe);
}

TEST_F(AVProbeTest, StreamQueriesReportWhyTheyFail) {
  // Each case runs a query on a probe holding the named clip, or on no file. It must log exactly
  // one probe line, at the given level and with the given text, and the same text must be stored
  // in LastErrMsg.
  struct TCase {
    const char* clip;                      // nullptr: no file loaded
    std::function<bool(TAVProbe&)> query;  // true when the query answered as expected
    TLogLevel level;
    std::string message;
  };
  // With no file the probe warns. A bad index or a stream of the wrong kind is an error. The mp4
  // clip has video at 0 and audio at 1, so index 2 is out of range.
  const std::vector<TCase> cases = {
      {nullptr, [](TAVProbe& p) { return !p.IsAudioStream(0); }, llWarning, "file not loaded."},
      {nullptr, [](TAVProbe& p) { return p.GetVideoStreamInfo(0).Width == -1; }, llWarning,
       "file not loaded."},
      {nullptr, [](TAVProbe& p) { return p.FileStreamInfo().Duration == -1; }, llWarning,
       "file not loaded."},
      {nullptr, [](TAVProbe& p) { return p.FileInfoText().empty(); }, llWarning,
       "file not loaded."},
      {"mp4", [](TAVProbe& p) { return !p.IsVideoStream(-1); }, llError,
       "stream index #-1 is invalid."},
      {"mp4", [](TAVProbe& p) { return !p.IsAudioStream(2); }, llError,
       "stream index #2 is invalid."},
      {"mp4", [](TAVProbe& p) { return p.GetVideoStreamInfo(99).CodecName.empty(); }, llError,
       "stream index #99 is invalid."},
      {"mp4", [](TAVProbe& p) { return p.GetAudioStreamInfo(0).SampleRate == -1; }, llError,
       "stream #0 is not audio stream."},
      {"mp4", [](TAVProbe& p) { return p.GetVideoStreamInfo(1).Height == -1; }, llError,
       "stream #1 is not video stream."},
      {"mp4", [](TAVProbe& p) { return p.GetSubtitleStreamInfo(0).CodecName.empty(); }, llError,
       "stream #0 is not subtitle stream."},
      {"mp4", [](TAVProbe& p) { return p.FirstSubtitleStreamInfo().Language.empty(); }, llError,
       "no subtitle stream."},
      {"mp3", [](TAVProbe& p) { return p.GetVideoStreamInfo(-1).FrameRate.Num == -1; }, llError,
       "no video stream."},
      {"wav", [](TAVProbe& p) { return p.FirstVideoStreamInfo().AspectRatio == -1.0f; }, llError,
       "no video stream."},
      {"mkv", [](TAVProbe& p) { return p.GetAudioStreamInfo(3).Channels == -1; }, llError,
       "stream #3 is not audio stream."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.message + " on " + (c.clip ? c.clip : "no file"));
    // Reloading or closing for each case resets the probe between cases.
    if (c.clip != nullptr)
      ASSERT_TRUE(Probe.LoadFile(Clip(c.clip)));
    else
      Probe.CloseFile();
    TLogCapture capture;
    EXPECT_TRUE(c.query(Probe));
    const std::vector<TLogLine> logged = ProbeLines(capture, Probe);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].Level, c.level);
    EXPECT_EQ(logged[0].Msg, c.message);
    EXPECT_EQ(Probe.LastErrMsg(), c.message);
  }

  // Valid questions answer without a word.
  ASSERT_TRUE(Probe.LoadFile(Clip("mkv")));
  TLogCapture capture;
  EXPECT_TRUE(Probe.IsVideoStream(0));
  EXPECT_TRUE(Probe.IsAudioStream(1));
  EXPECT_TRUE(Probe.IsAudioStream(2));
  EXPECT_TRUE(Probe.IsSubtitleStream(3));
  EXPECT_FALSE(Probe.IsSubtitleStream(0));
  EXPECT_EQ(Probe.GetAudioStreamInfo(1).Language, "eng");
  EXPECT_TRUE(ProbeLines(capture, Probe).empty());
}

TEST_F(AVProbeTest, AttachedContextIsReadButNotClosed) {
  AVFormatContext* ctx = nullptr;
  ASSERT_EQ(avformat_open_input(&ctx, Clip("mkv").c_str(), nullptr, nullptr), 0);
  ASSERT_GE(avformat_find_stream_info(ctx, nullptr), 0);
  {
    TAVProbe attached;
    // The probe describes a context its caller opened. The name and size come from that context
    // and its file.
    attached.SetFileHandle(ctx);
    EXPECT_EQ(attached.FileHandle(), ctx);
    EXPECT_EQ(attached.StreamCount(), 4);
    EXPECT_EQ(attached.AudioStreamCount(), 2);
    EXPECT_EQ(attached.FileName(), Clip("mkv"));
    EXPECT_EQ(attached.FileSize(), static_cast<int64_t>(std::filesystem::file_size(Clip("mkv"))));
    EXPECT_EQ(attached.ForceFormat(), "");
    EXPECT_FALSE(attached.FileInfoText().empty());
    attached.CloseFile();  // forgets the context without closing it
    ExpectEmpty(attached);
    attached.SetFileHandle(ctx);
    EXPECT_EQ(attached.StreamCount(), 4);
    // Destroyed while attached: the context stays open for its owner.
  }
  // Reading nb_streams after the probe is destroyed shows that the context is still open and
  // intact.
  EXPECT_EQ(ctx->nb_streams, 4u);

  TLogCapture capture;
  Probe.SetFileHandle(ctx);
  // Attaching null detaches the probe and leaves it empty.
  Probe.SetFileHandle(nullptr);
  ExpectEmpty(Probe);
  EXPECT_EQ(Probe.FileInfoText(), "");
  EXPECT_TRUE(capture.Has(llWarning, "file not loaded."));
  // The caller opened the context, so the caller closes it.
  avformat_close_input(&ctx);
}

// The context has no file behind it, so the name lines are empty and the size is -1.
TEST_F(AVProbeTest, HandMadeContextCoversTheRareLines) {
  TOwnContext own;
  AVFormatContext* ctx = own.Ctx;
  av_dict_set(&ctx->metadata, "language", "eng", 0);  // alone: no metadata block
  // Unknown file start time and duration give -1 in the record and "N/A" in the text.
  ctx->start_time = AV_NOPTS_VALUE;
  ctx->duration = AV_NOPTS_VALUE;

  AVStream* video = own.AddStream(AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG2VIDEO, {1, 90000});
  video->codecpar->width = 720;
  video->codecpar->height = 480;
  video->codecpar->format = AV_PIX_FMT_YUV420P;
  video->codecpar->sample_aspect_ratio = {1, 1};
  // The stream's 8:9 is what the PAR field prints. DAR is 720*8 : 480*9 = 5760:4320 = 4:3.
  video->sample_aspect_ratio = {8, 9};
  // 30000/1001 prints as 29.97.
  video->avg_frame_rate = {30000, 1001};
  video->r_frame_rate = {30000, 1001};
  // 90000 units of 1/90000 s is 1 s, hence StartTimeScaled 1000000 and "StartTime: 1.000000".
  video->start_time = 90000;
  video->duration = AV_NOPTS_VALUE;
  av_dict_set(&video->metadata, "language", "chi", 0);

  // The 2/50 time base is printed reduced, as "1/25".
  AVStream* audio = own.AddStream(AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_MP2, {2, 50});
  audio->codecpar->sample_rate = 48000;
  audio->duration = 100;  // 100 * 2/50 s = 4 s
  // TPE1 is shown as "artist", while TPE2 keeps its raw name in this stream block.
  av_dict_set(&audio->metadata, "TPE1", "Singer", 0);
  av_dict_set(&audio->metadata, "TPE2", "Band", 0);

  AVStream* data = own.AddStream(AVMEDIA_TYPE_DATA, AV_CODEC_ID_NONE, {3, 0});
  data->codecpar->codec_tag = MKTAG('a', 'b', 'c', 'd');
  data->start_time = 5;  // a denominator of 0 takes the numerator: 3/3 s per unit

  // Program 7 holds only stream 1. Its provider and name print as "Velnor@Channel".
  AVProgram* program = av_new_program(ctx, 7);
  av_dict_set(&program->metadata, "service_provider", "Velnor", 0);
  av_dict_set(&program->metadata, "service_name", "Channel", 0);
  av_program_add_stream_index(ctx, 7, 1);

  Probe.SetFileHandle(ctx);
  EXPECT_EQ(Probe.StreamCount(), 3);
  EXPECT_EQ(Probe.ProgramCount(), 1);
  EXPECT_EQ(Probe.VideoStreamCount(), 1);
  EXPECT_EQ(Probe.AudioStreamCount(), 1);
  EXPECT_EQ(Probe.SubtitleStreamCount(), 0);
  EXPECT_EQ(Probe.FileSize(), -1);

  const TVideoStreamInfo v = Probe.FirstVideoStreamInfo();
  EXPECT_EQ(v.Language, "chi");
  EXPECT_EQ(v.StartTime, 90000);
  EXPECT_EQ(v.StartTimeScaled, 1000000);
  EXPECT_EQ(v.Duration, AV_NOPTS_VALUE);
  // The raw duration keeps the unset marker, while the scaled one becomes -1.
  EXPECT_EQ(v.DurationScaled, -1);
  EXPECT_FLOAT_EQ(v.AspectRatio, 1.5f);  // the codec's square pixels, not the stream's
  EXPECT_EQ(v.FrameRate.Num, 30000);
  EXPECT_EQ(v.FrameRate.Den, 1001);
  const TAudioStreamInfo a = Probe.FirstAudioStreamInfo();
  EXPECT_EQ(a.DurationScaled, 4000000);
  // The audio stream's start time was never set, so its scaled value is -1.
  EXPECT_EQ(a.StartTimeScaled, -1);

  const TFileStreamInfo f = Probe.FileStreamInfo();
  EXPECT_EQ(f.StartTime, -1);
  EXPECT_EQ(f.Duration, -1);

  const std::vector<std::string> lines = SplitCRLF(Probe.FileInfoText());
  const std::vector<std::string> head = {
      "File Name: ",
      "Format Name: ",
      "Format Long Name: ",
      "File Size: -1 Byte",
      "Duration: N/A",
      "Bit Rate: N/A",
      "Program 7 Velnor@Channel",
      "  Metadata:",
      "    service_provider: Velnor",
  };
  // 16 lines: six file lines, four program lines, the audio stream with three metadata lines, then
  // one line each for video and data.
  ASSERT_EQ(lines.size(), 16u);
  for (size_t i = 0; i < head.size(); ++i)
    EXPECT_EQ(lines[i], head[i]);
  EXPECT_EQ(lines[9], "    service_name    : Channel");
  // The program's stream first, then the others in index order.
  EXPECT_EQ(lines[10].rfind("Stream #1, 1/25: Audio: mp2", 0), 0u) << lines[10];
  EXPECT_TRUE(EndsWith(lines[10], ", Duration: 00:00:04.000")) << lines[10];
  const std::vector<std::string> audioTags = {"  Metadata:", "    artist          : Singer",
                                              "    TPE2            : Band"};
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 11, lines.begin() + 14), audioTags);
  EXPECT_EQ(lines[14].rfind("Stream #0(chi), 1/90000: Video: mpeg2video", 0), 0u) << lines[14];
  // No codec time base is known for a hand-made stream, so there is no "tbc".
  EXPECT_TRUE(EndsWith(lines[14],
                       ", PAR 8:9 DAR 4:3, 29.97 fps, 29.97 tbr, 90k tbn, "
                       "StartTime: 1.000000, Duration: N/A"))
      << lines[14];
  // MKTAG puts the first character in the lowest byte, so the tag prints as 0x64636261.
  EXPECT_EQ(lines[15].rfind("Stream #2, 1/0: Data: none (abcd / 0x64636261)", 0), 0u) << lines[15];
  EXPECT_TRUE(EndsWith(lines[15], ", StartTime: 5.000000, Duration: N/A")) << lines[15];

  // Detach before TOwnContext frees the context.
  Probe.SetFileHandle(nullptr);
  ExpectEmpty(Probe);
}

// The file record takes TimeStamp from creation_time, Year from the leading year of "date", and
// Track from the number before "/". Tag keys match whatever their case.
TEST_F(AVProbeTest, TimeStampYearAndTrackComeFromTags) {
  TOwnContext own;
  av_dict_set(&own.Ctx->metadata, "creation_time", "2020-01-02T03:04:05.000000Z", 0);
  av_dict_set(&own.Ctx->metadata, "date", "2009-05-01", 0);
  av_dict_set(&own.Ctx->metadata, "track", "3/12", 0);
  av_dict_set(&own.Ctx->metadata, "Title", "Mixed case", 0);
  own.Ctx->bit_rate = 1500;
  own.Ctx->start_time = 2500000;
  own.Ctx->duration = 61000000;
  Probe.SetFileHandle(own.Ctx);
  const TFileStreamInfo f = Probe.FileStreamInfo();
  // Seconds since the Unix epoch, parsed from the creation_time tag.
  EXPECT_EQ(f.TimeStamp, 1577934245);
  EXPECT_EQ(f.Year, 2009);
  EXPECT_EQ(f.Track, 3);
  EXPECT_EQ(f.Title, "Mixed case");
  EXPECT_EQ(f.BitRate, 1500);
  const std::vector<std::string> lines = SplitCRLF(Probe.FileInfoText());
  // 61000000 µs is 61 s, shown as 00:01:01.000. The start of 2500000 µs is shown as 2.500000.
  EXPECT_TRUE(HasLine(lines, "Duration: 00:01:01.000"));
  EXPECT_TRUE(HasLine(lines, "StartTime: 2.500000"));
  // 1500 / 1000 with integer division gives 1 kb/s.
  EXPECT_TRUE(HasLine(lines, "Bit Rate: 1 kb/s"));
  EXPECT_TRUE(HasLine(lines, "Time Stamp: " + probetext::TimeStampText(1577934245)));
  // The tag is printed under its own key, "Title", not a lower-cased one.
  EXPECT_TRUE(HasLine(lines, "  Title           : Mixed case"));
  Probe.SetFileHandle(nullptr);
}

TEST_F(AVProbeTest, LibraryCheckRaises) {
  // The loader is a process-wide instance, so unloading one library through it is seen by Probe.
  TFFmpegLoader& loader = TFFmpegLoader::Instance();
  const struct {
    TLibrary lib;
    const char* message;
  } cases[] = {
      {avCodec, "LibAVCodec not loaded."},
      {avFormat, "LibAVFormat not loaded."},
      {avUtil, "LibAVUtil not loaded."},
      {swScale, "LibSwScale not loaded."},
  };
  // Each pass reloads everything and then removes one library. LoadFile and SetFileHandle must
  // then throw runtime_error naming that library.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ASSERT_TRUE(Probe.LoadAVLib("")) << Probe.LastErrMsg();
    loader.Unload(c.lib);
    EXPECT_FALSE(Probe.AVLibLoaded());
    try {
      Probe.LoadFile(Clip("wav"));
      // Reached only when LoadFile did not throw.
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_THROW(Probe.SetFileHandle(nullptr), std::runtime_error);
  }
  // After a full unload, LoadAVLib restores the probe to working order.
  Probe.UnloadAVLib();
  EXPECT_FALSE(Probe.AVLibLoaded());
  ASSERT_TRUE(Probe.LoadAVLib(""));
  EXPECT_TRUE(Probe.AVLibLoaded());
  EXPECT_TRUE(Probe.LoadFile(Clip("wav")));
}
