// The container codec fallback: which codecs and tags containers take, and the mended choice
// of a new output stream with its log line.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "core/FFmpegLoader.h"
#include "engine/transcode/CodecFallback.h"

namespace {

// Looks up a muxer by its short name. A miss is a non-fatal expectation, so the test goes on, and
// the failure message names the format that was not found.
const AVOutputFormat* Format(const char* AName) {
  const AVOutputFormat* format = av_guess_format(AName, nullptr, nullptr);
  EXPECT_NE(format, nullptr) << AName;
  return format;
}

// Finds an encoder by name. Encoders such as libmp3lame exist only in some library builds, so the
// failure message names the one that is missing.
const AVCodec* Encoder(const char* AName) {
  const AVCodec* codec = avcodec_find_encoder_by_name(AName);
  EXPECT_NE(codec, nullptr) << AName;
  return codec;
}

// Packs four characters lowest byte first, matching how FFmpeg stores codec tags. For example,
// Tag("XVID") is 'X' | 'V'<<8 | 'I'<<16 | 'D'<<24. The five-element array reference means only
// four-letter string literals compile.
constexpr uint32_t Tag(const char (&AText)[5]) {
  return static_cast<uint32_t>(AText[0]) | static_cast<uint32_t>(AText[1]) << 8 |
         static_cast<uint32_t>(AText[2]) << 16 | static_cast<uint32_t>(AText[3]) << 24;
}

struct CodecFallbackTest : ::testing::Test {
  // Loads the engine's FFmpeg libraries before every test. A fatal assertion in SetUp skips the
  // test body when loading fails, because every later call needs the loaded symbols.
  void SetUp() override { ASSERT_TRUE(TFFmpegLoader::Instance().Load(kEngineLibraries)); }
};

}  // namespace

TEST_F(CodecFallbackTest, ContainersAnswerWhichCodecsTheyTake) {
  struct TCase {
    const char* Format;
    AVMediaType Kind;
    const char* Encoder;
    bool Taken;
  };
  // Each case gives a muxer, a stream kind, an encoder and whether the container should accept
  // that encoder's codec id.
  const TCase cases[] = {
      // Answered from the container's own tables.
      {"mp4", AVMEDIA_TYPE_AUDIO, "aac", true},
      {"mp4", AVMEDIA_TYPE_AUDIO, "libmp3lame", true},
      {"3gp", AVMEDIA_TYPE_AUDIO, "libmp3lame", false},
      {"rm", AVMEDIA_TYPE_VIDEO, "rv20", true},
      {"mp4", AVMEDIA_TYPE_VIDEO, "wmv2", false},
      // The container's default codec is always taken.
      {"swf", AVMEDIA_TYPE_AUDIO, "libmp3lame", true},
      {"svcd", AVMEDIA_TYPE_AUDIO, "mp2", true},
      // MPEG program streams cannot answer; a header written into memory decides.
      {"mpeg", AVMEDIA_TYPE_VIDEO, "mpeg2video", true},
      {"mpeg", AVMEDIA_TYPE_AUDIO, "ac3", true},
      {"mpeg", AVMEDIA_TYPE_AUDIO, "aac", false},
      {"svcd", AVMEDIA_TYPE_AUDIO, "aac", false},
      {"dvd", AVMEDIA_TYPE_AUDIO, "libvorbis", false},
  };
  for (const TCase& c : cases) {
    // Adds the format and encoder names to any failure in this iteration, since the same assertion
    // runs for every case.
    SCOPED_TRACE(std::string(c.Format) + " " + c.Encoder);
    // An empty TStreamShape gives no sample rate or other stream detail.
    EXPECT_EQ(ContainerTakesCodec(Format(c.Format), c.Kind, Encoder(c.Encoder)->id, TStreamShape{}),
              c.Taken);
  }
}

TEST_F(CodecFallbackTest, ContainersAnswerWhichTagsTheyTake) {
  struct TCase {
    const char* Format;
    AVCodecID Codec;
    uint32_t Tag;
    bool Taken;
  };
  // A zero tag asks for no particular tag, and the cases expect it to be accepted.
  const TCase cases[] = {
      {"avi", AV_CODEC_ID_MPEG4, Tag("DX50"), true},
      {"avi", AV_CODEC_ID_MPEG4, Tag("XVID"), true},
      {"matroska", AV_CODEC_ID_MPEG4, Tag("DX50"), true},
      // MP4 knows its own tag for MPEG-4 video and no other.
      {"mp4", AV_CODEC_ID_MPEG4, Tag("DX50"), false},
      {"mp4", AV_CODEC_ID_MPEG4, Tag("mp4v"), true},
      // A tag that stands for another codec.
      {"avi", AV_CODEC_ID_MPEG4, Tag("H264"), false},
      {"mp4", AV_CODEC_ID_MPEG4, 0, true},
      // No tag tables: anything goes.
      {"mpeg", AV_CODEC_ID_MPEG1VIDEO, Tag("XVID"), true},
  };
  for (const TCase& c : cases) {
    // Prints the tag through the code under test, so a failing case shows its four letters.
    SCOPED_TRACE(std::string(c.Format) + " " + CodecTagText(c.Tag));
    EXPECT_EQ(ContainerTakesTag(Format(c.Format), c.Codec, c.Tag), c.Taken);
  }
}

TEST_F(CodecFallbackTest, RefusedCodecBecomesTheContainersDefaultAndIsLogged) {
  TLogCapture log;
  // SVCD refuses AAC audio in the first test, so the mend must land on the container's default
  // audio encoder. The 48000 Hz shape is the only stream detail it is given.
  const TCodecChoice choice = MendOutputCodec(Format("svcd"), AVMEDIA_TYPE_AUDIO, Encoder("aac"), 0,
                                              TStreamShape{.SampleRate = 48000});
  ASSERT_NE(choice.Encoder, nullptr);
  EXPECT_STREQ(choice.Encoder->name, "mp2");
  // The default codec is taken with tag 0, so the muxer picks its own tag.
  EXPECT_EQ(choice.CodecTag, 0u);
  const std::string line =
      "Audio codec 'aac' is not supported by the output format 'svcd'; using its default 'mp2' "
      "instead";
  EXPECT_EQ(choice.Note, line);
  // The same text that goes into Note must also be logged once at warning level.
  EXPECT_TRUE(log.Has(llWarning, line));
}

TEST_F(CodecFallbackTest, RefusedTagBecomesTheContainersOwn) {
  TLogCapture log;
  const TCodecChoice choice = MendOutputCodec(Format("mp4"), AVMEDIA_TYPE_VIDEO, Encoder("mpeg4"),
                                              Tag("DX50"), TStreamShape{});
  EXPECT_STREQ(choice.Encoder->name, "mpeg4");
  // Tag 0 is how "the format's own tag" in the message is carried.
  EXPECT_EQ(choice.CodecTag, 0u);
  const std::string line =
      "Video tag 'DX50' is not valid for codec 'mpeg4' in the output format 'mp4'; using the "
      "format's own tag instead";
  EXPECT_EQ(choice.Note, line);
  EXPECT_TRUE(log.Has(llWarning, line));
}

TEST_F(CodecFallbackTest, AcceptedRequestsStandUnchangedAndQuiet) {
  TLogCapture log;
  struct TCase {
    const char* Format;
    AVMediaType Kind;
    const char* Encoder;
    uint32_t Tag;
  };
  const TCase cases[] = {
      {"avi", AVMEDIA_TYPE_VIDEO, "mpeg4", Tag("DX50")},
      {"mp4", AVMEDIA_TYPE_VIDEO, "libx264", 0},
      {"matroska", AVMEDIA_TYPE_AUDIO, "aac", 0},
      {"amr", AVMEDIA_TYPE_AUDIO, "libopencore_amrnb", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Format);
    const AVCodec* requested = Encoder(c.Encoder);
    const TCodecChoice choice =
        MendOutputCodec(Format(c.Format), c.Kind, requested, c.Tag, TStreamShape{});
    // Compares pointers: an accepted request must return the very AVCodec it was given.
    EXPECT_EQ(choice.Encoder, requested);
    EXPECT_EQ(choice.CodecTag, c.Tag);
    EXPECT_EQ(choice.Note, "");
  }
  // Accepted requests must write nothing at all to the log, not merely no warnings.
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CodecFallbackTest, TagTextShowsUnprintableBytes) {
  EXPECT_EQ(CodecTagText(Tag("XVID")), "XVID");
  // The bytes, lowest first, are 0x58, 3, 2 and 1. The printable byte shows as its character, and
  // each other byte shows as its decimal value in brackets.
  EXPECT_EQ(CodecTagText(0x01020358u), "X[3][2][1]");
}
