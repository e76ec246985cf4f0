// The library option setter over a task's holders and copying into codecs, containers and
// scalers.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "core/FFLogger.h"
#include "core/FFmpegLoader.h"
#include "engine/options/OptionHolders.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace {

// Tests the holders that collect library options for a task. Set takes a name and text, SetNumber
// takes a name and an integer; both route the option to the codec holder of its media kind, or to
// the container or scaler holder, and record accepted names in order. The Apply and Options calls
// then copy only what was set into codec, format and scaler contexts or into dictionaries, by
// direction and kind. Each test gets a fresh holder set H and a log capture, and the logger level
// is reset around each test because debug options switch the process-wide logger.
struct OptionHoldersTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(TFFmpegLoader::Instance().Load(kEngineLibraries));
    TFFLogger::Instance().SetLogLevel(llInfo);
  }
  // DebugOptionsSwitchTheLoggerToDebug leaves the shared logger at llDebug, so the level is put
  // back for the tests that follow.
  void TearDown() override { TFFLogger::Instance().SetLogLevel(llInfo); }

  int64_t IntOf(AVMediaType AKind, const char* AName) const {
    int64_t v = 0;
    // Reads from the holder's own options object. A failed read is reported with the option name,
    // and 0 is then returned.
    EXPECT_GE(av_opt_get_int(H.Codec(AKind).Object(), AName, 0, &v), 0) << AName;
    return v;
  }

  TOptionHolders H;
  TLogCapture Log;
};

struct TCodecContext {
  // Allocates with the codec's defaults; copying is deleted so that the destructor frees the
  // context exactly once.
  explicit TCodecContext(const AVCodec* ACodec) : Ctx(avcodec_alloc_context3(ACodec)) {}
  ~TCodecContext() { avcodec_free_context(&Ctx); }
  TCodecContext(const TCodecContext&) = delete;
  TCodecContext& operator=(const TCodecContext&) = delete;
  AVCodecContext* Ctx;
};

// Takes ownership of ADict and frees it. Entries come out as "key=value" separated by single
// blanks, and a null buffer reads as an empty string.
std::string DictText(AVDictionary* ADict) {
  char* buf = nullptr;
  av_dict_get_string(ADict, &buf, '=', ' ');
  std::string text = buf != nullptr ? buf : "";
  av_free(buf);
  av_dict_free(&ADict);
  return text;
}

// Log lines without the library's object addresses ("[NULL @ 0x6190007e2780]"), which differ
// between two holders.
std::vector<std::string> WithoutAddresses(std::vector<std::string> ALines) {
  // Built once for all calls; "@ 0x6190007e2780" becomes "@".
  static const std::regex kAddress("@ 0x[0-9a-fA-F]+");
  for (std::string& line : ALines)
    line = std::regex_replace(line, kAddress, "@");
  return ALines;
}

}  // namespace

// Names go to the holders of their media kind; "vb"/"abt" reach video "b" / audio "bt" by
// their kind prefix; "b" stays a video option.
TEST_F(OptionHoldersTest, KindsAndPrefixRule) {
  // Read before any Set, so it can be compared with the value "b" gives video.
  const int64_t audioDefault = H.BitRate(AVMEDIA_TYPE_AUDIO);
  const struct {
    const char* name;
    const char* value;
    AVMediaType kind;
    const char* option;
    int64_t expected;
  } cases[] = {
      {"vb", "800000", AVMEDIA_TYPE_VIDEO, "b", 800000},
      {"ab", "96000", AVMEDIA_TYPE_AUDIO, "b", 96000},
      {"abt", "64000", AVMEDIA_TYPE_AUDIO, "bt", 64000},
      {"b", "500000", AVMEDIA_TYPE_VIDEO, "b", 500000},
      {"g", "12", AVMEDIA_TYPE_VIDEO, "g", 12},
      {"ar", "22050", AVMEDIA_TYPE_AUDIO, "ar", 22050},
  };
  // "vb", "ab" and "abt" lose their kind letter and reach the named kind's "b" or "bt", while
  // plain "b" stays a video option.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(H.Set(c.name, c.value));
    EXPECT_EQ(IntOf(c.kind, c.option), c.expected);
  }
  EXPECT_EQ(H.BitRate(AVMEDIA_TYPE_AUDIO), 96000);  // "b" and "vb" left audio alone
  EXPECT_NE(audioDefault, 500000);
  EXPECT_EQ(H.BitRate(AVMEDIA_TYPE_VIDEO), 500000);
  // The video holder also knows "ar", but its value stays 0 because the line went to audio only.
  EXPECT_EQ(IntOf(AVMEDIA_TYPE_VIDEO, "ar"), 0);  // an audio option stays out of video
  EXPECT_TRUE(Log.Errors().empty());
}

TEST_F(OptionHoldersTest, NamesOncePerSuccessfulSetInOrder) {
  // Names gets one entry per accepted call, in call order and with blanks trimmed: " g " is
  // recorded as "g", and a second accepted "g" is recorded again. Refused calls add nothing: the
  // unknown name, a non-number, a blank value and an empty name.
  EXPECT_TRUE(H.Set("vb", "1000000"));
  EXPECT_FALSE(H.Set("nosuchoption", "1"));
  EXPECT_TRUE(H.Set(" g ", " 25 "));
  EXPECT_FALSE(H.Set("g", "abc"));
  EXPECT_TRUE(H.Set("g", "26"));
  EXPECT_FALSE(H.Set("g", "  "));
  EXPECT_FALSE(H.Set("", "1"));
  EXPECT_EQ(H.Names(), (std::vector<std::string>{"vb", "g", "g"}));
  // The last accepted value wins: 25, then 26.
  EXPECT_EQ(IntOf(AVMEDIA_TYPE_VIDEO, "g"), 26);
}

TEST_F(OptionHoldersTest, RejectedValueLogsInvalidValue) {
  EXPECT_FALSE(H.Set("g", "abc"));
  EXPECT_TRUE(Log.Has(llError, "Invalid value \"abc\" for option \"g\""));
  Log.Clear();
  EXPECT_FALSE(H.Set("nosuchoption", "1"));  // unknown: no line
  EXPECT_TRUE(Log.Errors().empty());
  // An old name is accepted as a name, but a refused value is reported under the name as it was
  // written.
  EXPECT_FALSE(H.Set("me_method", "nosuchmethod"));
  EXPECT_TRUE(Log.Has(llError, "Invalid value \"nosuchmethod\" for option \"me_method\""));
}

TEST_F(OptionHoldersTest, DebugOptionsSwitchTheLoggerToDebug) {
  const struct {
    const char* name;  // of the video holder, of the container
    const char* value;
  } cases[] = {{"debug", "+skip"}, {"fdebug", "ts"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOptionHolders holders;
    TFFLogger::Instance().SetLogLevel(llInfo);
    // A zero value leaves the logger alone; only a value that turns on a debug flag moves it to
    // llDebug.
    EXPECT_TRUE(holders.Set(c.name, "0"));
    EXPECT_EQ(TFFLogger::Instance().LogLevel(), llInfo);
    EXPECT_TRUE(holders.Set(c.name, c.value));
    EXPECT_EQ(TFFLogger::Instance().LogLevel(), llDebug);
  }
}

// Only what was set, for the right direction and kind, reaches a codec; flag lines change
// just the bits they name.
TEST_F(OptionHoldersTest, CopiesIntoEncodersAndDecoders) {
  ASSERT_TRUE(H.Set("g", "12"));
  ASSERT_TRUE(H.Set("bf", "2"));
  ASSERT_TRUE(H.Set("b", "300000"));
  ASSERT_TRUE(H.Set("ab", "96000"));
  ASSERT_TRUE(H.Set("flags", "+qpel"));
  ASSERT_TRUE(H.Set("flags", "-gray"));

  TCodecContext video(avcodec_find_encoder_by_name("mpeg4"));
  // The context starts with GLOBAL_HEADER|GRAY. "+qpel" adds QPEL and "-gray" clears GRAY, leaving
  // GLOBAL_HEADER|QPEL, so bits the lines do not name survive.
  video.Ctx->flags = AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_GRAY;
  const int defaultQmin = video.Ctx->qmin;
  EXPECT_EQ(H.ApplyCodecOptions(video.Ctx, true), 0);
  EXPECT_EQ(video.Ctx->gop_size, 12);
  EXPECT_EQ(video.Ctx->max_b_frames, 2);
  EXPECT_EQ(video.Ctx->bit_rate, 300000);
  // qmin was never set, so the encoder keeps its default: only set options are copied.
  EXPECT_EQ(video.Ctx->qmin, defaultQmin);
  EXPECT_EQ(video.Ctx->flags, AV_CODEC_FLAG_GLOBAL_HEADER | AV_CODEC_FLAG_QPEL);

  TCodecContext audio(avcodec_find_encoder_by_name("mp2"));
  // The audio encoder's gop_size is noted so the check can show that the video "g" did not reach
  // it.
  const int audioGop = audio.Ctx->gop_size;
  EXPECT_EQ(H.ApplyCodecOptions(audio.Ctx, true), 0);
  EXPECT_EQ(audio.Ctx->bit_rate, 96000);
  EXPECT_EQ(audio.Ctx->gop_size, audioGop);

  TCodecContext decoder(avcodec_find_decoder_by_name("mpeg4"));
  const int64_t decoderRate = decoder.Ctx->bit_rate;
  // false selects the decoding direction, and encoding options are not copied to it.
  EXPECT_EQ(H.ApplyCodecOptions(decoder.Ctx, false), 0);
  EXPECT_EQ(decoder.Ctx->bit_rate, decoderRate);  // "b" is an encoding option
  EXPECT_TRUE(Log.Errors().empty());
}

TEST_F(OptionHoldersTest, AudioBitRateToleranceReachesTheAudioEncoder) {
  ASSERT_TRUE(H.Set("abt", "32000"));
  TCodecContext audio(avcodec_find_encoder_by_name("mp2"));
  EXPECT_EQ(H.ApplyCodecOptions(audio.Ctx, true), 0);
  // "abt" reaches the audio encoder's bit_rate_tolerance and leaves the video encoder's default
  // unchanged.
  EXPECT_EQ(audio.Ctx->bit_rate_tolerance, 32000);
  TCodecContext video(avcodec_find_encoder_by_name("mpeg4"));
  const int videoTolerance = video.Ctx->bit_rate_tolerance;
  EXPECT_EQ(H.ApplyCodecOptions(video.Ctx, true), 0);
  EXPECT_EQ(video.Ctx->bit_rate_tolerance, videoTolerance);
}

// Private options of one encoder go only to that encoder.
TEST_F(OptionHoldersTest, PrivateOptionsReachTheirCodecOnly) {
  ASSERT_TRUE(H.Set("preset", "slow"));
  ASSERT_TRUE(H.Set("crf", "20"));
  ASSERT_TRUE(H.Set("g", "50"));
  // libx264 receives its private preset and crf together with the generic g; mpeg4 receives only
  // g, and the h264 decoder receives nothing. Entries keep the order in which they were set.
  EXPECT_EQ(DictText(H.CodecOptions(avcodec_find_encoder_by_name("libx264"), true)),
            "preset=slow crf=20 g=50");
  EXPECT_EQ(DictText(H.CodecOptions(avcodec_find_encoder_by_name("mpeg4"), true)), "g=50");
  EXPECT_EQ(DictText(H.CodecOptions(avcodec_find_decoder_by_name("h264"), false)), "");

  TCodecContext x264(avcodec_find_encoder_by_name("libx264"));
  EXPECT_EQ(H.ApplyCodecOptions(x264.Ctx, true), 0);
  uint8_t* preset = nullptr;
  // av_opt_get allocates the returned text, which is freed with av_free after the comparison.
  ASSERT_GE(av_opt_get(x264.Ctx->priv_data, "preset", 0, &preset), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(preset), "slow");
  av_free(preset);
  EXPECT_EQ(x264.Ctx->gop_size, 50);
}

TEST_F(OptionHoldersTest, ContainerOptions) {
  ASSERT_TRUE(H.Set("packetsize", "2324"));
  ASSERT_TRUE(H.Set("muxrate", "1411200"));
  EXPECT_EQ(H.Names(), (std::vector<std::string>{"packetsize", "muxrate"}));

  AVFormatContext* out = nullptr;
  // The vcd muxer's private class declares muxrate; packetsize is a generic format field, read
  // here from packet_size.
  ASSERT_GE(avformat_alloc_output_context2(&out, nullptr, "vcd", nullptr), 0);
  EXPECT_EQ(H.ApplyFormatOptions(out, true), 0);
  EXPECT_EQ(out->packet_size, 2324u);
  int64_t muxrate = 0;
  ASSERT_GE(av_opt_get_int(out->priv_data, "muxrate", 0, &muxrate), 0);
  EXPECT_EQ(muxrate, 1411200);
  avformat_free_context(out);

  const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
  ASSERT_NE(mp4, nullptr);
  // mp4's private class has no muxrate, so only packetsize is listed. With no class and the
  // demuxing direction, nothing is listed.
  EXPECT_EQ(DictText(H.FormatOptions(mp4->priv_class, true)), "packetsize=2324");
  EXPECT_EQ(DictText(H.FormatOptions(nullptr, false)), "");  // packetsize is for muxing
}

TEST_F(OptionHoldersTest, ScalerOptions) {
  // The constructor's argument sets the default scaler flags; with no argument they are
  // SWS_BICUBIC.
  TOptionHolders holders(SWS_BILINEAR);
  EXPECT_EQ(holders.ScalerFlags(), SWS_BILINEAR);
  ASSERT_TRUE(holders.Set("sws_flags", "lanczos"));
  EXPECT_EQ(holders.ScalerFlags(), SWS_LANCZOS);
  SwsContext* sws = sws_alloc_context();
  ASSERT_NE(sws, nullptr);
  // Writes the holder's sws_flags into the scaler context, where they are read back below as an
  // integer.
  EXPECT_EQ(holders.ApplyScalerOptions(sws), 0);
  int64_t flags = 0;
  ASSERT_GE(av_opt_get_int(sws, "sws_flags", 0, &flags), 0);
  EXPECT_EQ(flags, SWS_LANCZOS);
  sws_freeContext(sws);
  EXPECT_EQ(TOptionHolders().ScalerFlags(), SWS_BICUBIC);
}

// A number reaches the same holders as its decimal text does, with the same result and the same
// names; container options and options no holder knows included.
TEST_F(OptionHoldersTest, NumbersGoWhereTheirTextGoes) {
  const struct {
    const char* name;
    int64_t value;
    bool accepted;
  } cases[] = {
      {"vb", 900000, true},       {"b", 1150000, true},
      {"ab", 224000, true},       {"g", 15, true},
      {"maxrate", 9000000, true}, {"minrate", 0, true},
      {"bufsize", 1835008, true}, {"abt", 32000, true},
      {"packetsize", 2324, true}, {"muxrate", 10080000, true},
      {"bf", -5, false},          {"nosuchoption", 1, false},
  };
  constexpr AVMediaType kKinds[] = {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_DATA,
                                    AVMEDIA_TYPE_SUBTITLE, AVMEDIA_TYPE_ATTACHMENT};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOptionHolders fromText;
    TOptionHolders fromNumber;
    Log.Clear();
    // std::to_string gives the decimal text, so both paths see the same number. Both refuse -5 for
    // "bf", and both refuse the unknown name.
    EXPECT_EQ(fromText.Set(c.name, std::to_string(c.value)), c.accepted);
    const auto textErrors = WithoutAddresses(Log.Errors());
    Log.Clear();
    EXPECT_EQ(fromNumber.SetNumber(c.name, c.value), c.accepted);
    // Error lines are compared with object addresses removed, since each holder has its own
    // objects.
    EXPECT_EQ(WithoutAddresses(Log.Errors()), textErrors);
    EXPECT_EQ(fromNumber.Names(), fromText.Names());
    for (const AVMediaType kind : kKinds) {
      EXPECT_EQ(fromNumber.Codec(kind).Names(), fromText.Codec(kind).Names()) << kind;
      // Get("b") compares the stored text per kind, which would differ if a number were routed to
      // a different kind than its text.
      EXPECT_EQ(fromNumber.Codec(kind).Get("b"), fromText.Codec(kind).Get("b")) << kind;
    }
    EXPECT_EQ(fromNumber.Container().Names(), fromText.Container().Names());
    EXPECT_EQ(fromNumber.Container().Get(c.name), fromText.Container().Get(c.name));
  }
}

// A bit rate reaches the encoder as the number it is: written as text and read back it would
// lose its last digit (past 2^53 a double cannot hold it).
TEST_F(OptionHoldersTest, ANumberReachesTheEncoderExactly) {
  const int64_t exact = (int64_t{1} << 53) + 1;
  // 2^53 + 1 is 9007199254740993. The nearest double is 9007199254740992, so a route through a
  // double would end in 2 instead of 3.
  ASSERT_TRUE(H.SetNumber("vb", exact));
  ASSERT_TRUE(H.SetNumber("g", 18));
  TCodecContext video(avcodec_find_encoder_by_name("mpeg4"));
  EXPECT_EQ(H.ApplyCodecOptions(video.Ctx, true), 0);
  EXPECT_EQ(video.Ctx->bit_rate, exact);
  EXPECT_EQ(video.Ctx->gop_size, 18);
  EXPECT_TRUE(Log.Errors().empty());
}
