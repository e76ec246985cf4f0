// The text pieces of the probe's file information: sizes, durations, rates, time bases, tag
// names, codec names, time stamps and metadata blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/MediaTime.h"
#include "probe/AVProbe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

using namespace probetext;

namespace {

// Sets TZ for the life of the object and restores the former value.
class TScopedTimeZone {
 public:
  // Only a set TZ is saved, so the destructor can tell a zone that was set from none at all. tzset
  // makes the C library read TZ again, so local-time formatting later in this process sees the new
  // zone at once.
  explicit TScopedTimeZone(const char* AZone) {
    if (const char* old = std::getenv("TZ"))
      FOld = old;
    setenv("TZ", AZone, 1);
    tzset();
  }
  // Restores the saved zone, or removes TZ if none was saved. The second tzset is needed too:
  // without it, later tests in the process would keep this test's zone.
  ~TScopedTimeZone() {
    if (FOld)
      setenv("TZ", FOld->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Left empty when TZ was not set at construction.
  std::optional<std::string> FOld;
};

// Owns an AVDictionary that starts null and is allocated by the first av_dict_set. It is freed
// when the object leaves scope, so each test builds its tags without cleanup code.
struct TDictionary {
  AVDictionary* Tags = nullptr;
  ~TDictionary() { av_dict_free(&Tags); }
  // Flags 0 make av_dict_set copy key and value, and a repeated key replaces its earlier value.
  // Returning *this lets the calls chain.
  TDictionary& Set(const char* AKey, const char* AValue) {
    av_dict_set(&Tags, AKey, AValue, 0);
    return *this;
  }
};

}  // namespace

// A larger unit is used only above 1024 of the smaller one: 1024 stays "1024 Byte" and 1025
// becomes 1.00 KB. Likewise 1048576 is still "1024.00 KB" and only one byte more gives MB. Larger
// units carry two decimals, so 1536 / 1024 gives "1.50 KB". A negative count stays in bytes.
TEST(ProbeText, SizeText) {
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 Byte"},
      {1024, "1024 Byte"},
      {1025, "1.00 KB"},
      {1536, "1.50 KB"},
      {1048576, "1024.00 KB"},
      {1048577, "1.00 MB"},
      {1073741824, "1024.00 MB"},
      {1073741825, "1.00 GB"},
      {5LL * 1073741824, "5.00 GB"},
      {-1, "-1 Byte"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

// Microseconds are cut, not rounded, to milliseconds. 999 gives .000, and 3723456789 is 3723 s (1
// h 2 min 3 s) plus 456 ms, with 789 µs dropped. Hours do not wrap at 24, and both the unset
// marker and negative values give N/A.
TEST(ProbeText, DurationText) {
  const struct {
    int64_t us;
    const char* text;
  } cases[] = {
      {0, "00:00:00.000"},
      {999, "00:00:00.000"},
      {2000000, "00:00:02.000"},
      {3723456789, "01:02:03.456"},
      {100LL * 3600 * 1000000, "100:00:00.000"},
      {AV_UNSET_TIME, "N/A"},
      {-1, "N/A"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DurationText(c.us), c.text) << c.us;
}

// Always six decimals. A negative value under one second keeps its sign, so -21333 gives
// "-0.021333".
TEST(ProbeText, SecondsText) {
  EXPECT_EQ(SecondsText(0), "0.000000");
  EXPECT_EQ(SecondsText(1433367), "1.433367");
  EXPECT_EQ(SecondsText(12000005), "12.000005");
  EXPECT_EQ(SecondsText(-21333), "-0.021333");
  EXPECT_EQ(SecondsText(-1500000), "-1.500000");
}

// A whole quotient prints without decimals (50/2 gives 25), and any other prints with two
// (30000/1001 = 29.97002… gives 29.97, 1/2 gives 0.50). In these cases an exact multiple of 1000
// is shortened with k (90000 to 90k, 14112000 to 14112k), while 12800 and 44100 are printed in
// full.
TEST(ProbeText, RateText) {
  const struct {
    int num, den;
    const char* label;
    const char* text;
  } cases[] = {
      {30000, 1001, "fps", "29.97 fps"}, {24000, 1001, "fps", "23.98 fps"},
      {25, 1, "fps", "25 fps"},          {50, 2, "tbr", "25 tbr"},
      {90000, 1, "tbn", "90k tbn"},      {12800, 1, "tbn", "12800 tbn"},
      {1000, 1, "tbn", "1k tbn"},        {60000, 1001, "tbc", "59.94 tbc"},
      {2997, 100, "fps", "29.97 fps"},   {1, 2, "fps", "0.50 fps"},
      {44100, 1, "tbn", "44100 tbn"},    {14112000, 1, "tbn", "14112k tbn"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RateText(c.num, c.den, c.label), c.text) << c.num << "/" << c.den;
}

// Both parts are divided by their greatest common divisor, so 2/50 becomes 1/25 and 0/25 becomes
// 0/1. 1001/30000 and 32/1225 have a divisor of 1 and stay as they are.
TEST(ProbeText, ReducedTimeBase) {
  EXPECT_EQ(ReducedTimeBaseText(2, 50), "1/25");
  EXPECT_EQ(ReducedTimeBaseText(1, 90000), "1/90000");
  EXPECT_EQ(ReducedTimeBaseText(1001, 30000), "1001/30000");
  EXPECT_EQ(ReducedTimeBaseText(32, 1225), "32/1225");
  EXPECT_EQ(ReducedTimeBaseText(0, 0), "0/0");  // a divisor of 0 counts as 1
  EXPECT_EQ(ReducedTimeBaseText(0, 25), "0/1");
}

// Only exact, case-sensitive keys of four or three letters are renamed. Unknown keys such as TPE2,
// a lower-case key, a key with a trailing space and the empty key come back unchanged.
TEST(ProbeText, ID3NamesAreExactKeys) {
  const struct {
    const char* key;
    const char* shown;
  } cases[] = {
      {"TALB", "album"},     {"TAL", "album"},       {"TCOM", "composer"},
      {"TCON", "genre"},     {"TCO", "genre"},       {"TCOP", "copyright"},
      {"TDRL", "date"},      {"TENC", "encoder"},    {"TEN", "encoder"},
      {"TIT2", "title"},     {"TT2", "title"},       {"TLAN", "language"},
      {"TPE1", "artist"},    {"TP1", "artist"},      {"TPOS", "disc"},
      {"TPUB", "publisher"}, {"TRCK", "track"},      {"TRK", "track"},
      {"TSOA", "albumsort"}, {"TSOP", "authorsort"}, {"TSOT", "titlesort"},
      {"TYER", "year"},      {"TPE2", "TPE2"},       {"tpe1", "tpe1"},
      {"TPE1 ", "TPE1 "},    {"title", "title"},     {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ID3DisplayName(c.key), c.shown) << c.key;
}

// MKTAG puts the first letter in the lowest byte, so XVID reads as 0x44495658. Printable tags show
// their four letters before the hex. Any other tag shows hex only, at least four digits wide
// (0x0002, 0x0000), and wider when needed (0xdeadbeef). A single letter followed by zero bytes
// counts as not printable.
TEST(ProbeText, CodecTagText) {
  EXPECT_EQ(CodecTagText(MKTAG('X', 'V', 'I', 'D')), "XVID / 0x44495658");
  EXPECT_EQ(CodecTagText(MKTAG('a', 'v', 'c', '1')), "avc1 / 0x31637661");
  EXPECT_EQ(CodecTagText(0x0002), "0x0002");
  EXPECT_EQ(CodecTagText(0), "0x0000");
  EXPECT_EQ(CodecTagText(MKTAG('U', 0, 0, 0)), "0x0055");
  EXPECT_EQ(CodecTagText(0xdeadbeef), "0xdeadbeef");
}

// With a decoder, the result is the decoder's short name followed by its long name in brackets.
// H.264 is checked only by prefix, substring and closing bracket. The ASSERT_EQ lines hold the
// premise that these libraries have no decoder for MPEG2TS or TTF, so those show the library's
// name alone. AV_CODEC_ID_NONE falls back to the tag text.
TEST(ProbeText, CodecNameText) {
  const std::string h264 = CodecNameText(AV_CODEC_ID_H264, 0);
  EXPECT_EQ(h264.rfind("h264(", 0), 0u) << h264;
  EXPECT_NE(h264.find("H.264"), std::string::npos) << h264;
  EXPECT_EQ(h264.back(), ')');
  EXPECT_EQ(CodecNameText(AV_CODEC_ID_PCM_S16LE, 1), "pcm_s16le(PCM signed 16-bit little-endian)");
  ASSERT_EQ(avcodec_find_decoder(AV_CODEC_ID_MPEG2TS), nullptr);
  EXPECT_EQ(CodecNameText(AV_CODEC_ID_MPEG2TS, 0), "mpeg2ts");
  EXPECT_EQ(CodecNameText(AV_CODEC_ID_NONE, MKTAG('X', 'V', 'I', 'D')), "XVID / 0x44495658");
  EXPECT_EQ(CodecNameText(AV_CODEC_ID_NONE, 0x1234), "0x1234");
  // A known codec without a decoder is named by the library's name for it.
  ASSERT_EQ(avcodec_find_decoder(AV_CODEC_ID_TTF), nullptr);
  EXPECT_EQ(CodecNameText(AV_CODEC_ID_TTF, 0), "ttf");
}

// Unix seconds are shown in the local zone. 1700000000 is 22:13:20 in UTC. The POSIX zone CST-8
// lies eight hours east of UTC, which moves the time to 06:13:20 on the next day. Each zone object
// is destroyed before the next is made.
TEST(ProbeText, TimeStampIsLocalTime) {
  {
    TScopedTimeZone utc("UTC0");
    EXPECT_EQ(TimeStampText(0), "1970-01-01 00:00:00");
    EXPECT_EQ(TimeStampText(1700000000), "2023-11-14 22:13:20");
  }
  {
    TScopedTimeZone beijing("CST-8");
    EXPECT_EQ(TimeStampText(1700000000), "2023-11-15 06:13:20");
  }
}

// A null dictionary, or one whose only key is "language", gives no lines at all, not even the
// header. Otherwise the header sits at the given indent and each tag two spaces deeper. Tags keep
// the dictionary's order, with the key renamed as ID3DisplayName does (TPE1 becomes artist) and
// padded to 16 columns before ": ". Longer keys get no padding.
TEST(ProbeText, MetadataBlock) {
  EXPECT_TRUE(MetadataBlock(nullptr, "").empty());
  TDictionary onlyLanguage;
  onlyLanguage.Set("language", "eng");
  EXPECT_TRUE(MetadataBlock(onlyLanguage.Tags, "  ").empty());

  TDictionary tags;
  tags.Set("title", "A title")
      .Set("language", "eng")
      .Set("TPE1", "Singer")
      .Set("TPE2", "Band")
      .Set("a_key_longer_than_sixteen", "v");
  const std::vector<std::string> expected = {
      "  Metadata:",
      "    title           : A title",
      "    artist          : Singer",
      "    TPE2            : Band",
      "    a_key_longer_than_sixteen: v",
  };
  EXPECT_EQ(MetadataBlock(tags.Tags, "  "), expected);

  TDictionary upperLanguage;  // only the exact key "language" is left out
  upperLanguage.Set("LANGUAGE", "fre");
  const std::vector<std::string> upper = {"Metadata:", "  LANGUAGE        : fre"};
  EXPECT_EQ(MetadataBlock(upperLanguage.Tags, ""), upper);
}

// Each counted program is walked in turn and gives (program index, stream index) pairs in the
// order the program lists them. Streams that no counted program names follow as (-1, index). In
// the {4, 1} case, program 10 gives (0,3),(0,1), and streams 0 and 2 are then left over. With 0
// streams, nothing is listed.
TEST(ProbeText, StreamListingUsesTheCountsReadOnce) {
  // A context of four streams and two programs. The probe reads the counts once; streams and
  // programs beyond them (added by the demuxer while the text is made) are left out, even
  // where a program names them.
  AVFormatContext* ctx = avformat_alloc_context();
  ASSERT_NE(ctx, nullptr);
  for (int i = 0; i < 4; ++i)
    ASSERT_NE(avformat_new_stream(ctx, nullptr), nullptr);
  ASSERT_NE(av_new_program(ctx, 10), nullptr);
  // Stream 3 is added before stream 1, and the expected listings keep that order rather than
  // sorting it.
  av_program_add_stream_index(ctx, 10, 3);
  av_program_add_stream_index(ctx, 10, 1);
  ASSERT_NE(av_new_program(ctx, 20), nullptr);
  av_program_add_stream_index(ctx, 20, 2);

  using TListing = std::vector<std::pair<int, unsigned>>;
  const struct {
    unsigned Streams;
    unsigned Programs;
    TListing Expected;
  } cases[] = {
      {4, 2, {{0, 3}, {0, 1}, {1, 2}, {-1, 0}}},
      {2, 2, {{0, 1}, {-1, 0}}},                   // streams 2 and 3 came after the count
      {4, 1, {{0, 3}, {0, 1}, {-1, 0}, {-1, 2}}},  // so did program 20
      {0, 2, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StreamListing(ctx, c.Streams, c.Programs), c.Expected)
        << c.Streams << " streams, " << c.Programs << " programs";
  }
  avformat_free_context(ctx);
}
