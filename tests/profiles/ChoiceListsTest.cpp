// Choice lists: list usage, per-format offers and defaults, item values and the choice code.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "profiles/ChoiceLists.h"
#include "profiles/ProfileCatalogue.h"

namespace {

// One expected row per list: its name, how many format offers use it, and how many items it holds.
struct TListCase {
  const char* Name;
  int32_t Formats;  // how many formats offer the list
  size_t Items;
};

// The ASSERT on ChoiceLists().size() ties this table to the catalogue, so adding or removing a
// list means adding or removing a row here. RE0, VB0, FR0 and AS0 each hold one item and are each
// offered by 32 formats.
const TListCase kListCases[] = {
    {"RE0", 32, 1},
    {"RE1", 87, 27},
    {"RE2", 12, 10},
    {"RE3", 9, 22},
    {"RE4", 6, 6},
    {"RE5", 4, 13},
    {"RE6", 2, 12},
    {"RE7", 1, 19},
    {"RE8", 1, 11},
    {"VB0", 32, 1},
    {"VB1", 53, 8},
    {"VB2", 14, 8},
    {"VB3", 12, 9},
    {"VB4", 7, 9},
    {"VB5", 7, 15},
    {"VB6", 6, 9},
    {"VB7", 6, 12},
    {"VB8", 5, 9},
    {"VB9", 4, 16},
    {"VB10", 1, 10},
    {"VB11", 1, 15},
    {"VB12", 1, 14},
    {"VB13", 1, 12},
    {"VB14", 1, 13},
    {"VB15", 1, 10},
    {"VB16", 1, 14},
    {"VB17", 1, 10},
    {"FR0", 32, 1},
    {"FR1", 95, 12},
    {"FR2", 14, 4},
    {"FR3", 6, 6},
    {"FR4", 6, 10},
    {"FR5", 1, 7},
    {"AS0", 32, 1},
    {"AS1", 129, 5},
    {"AS2", 1, 2},
    {"AB1", 145, 17},
    {"AB2", 12, 5},
    {"AB3", 1, 6},
    {"AB4", 1, 8},
    {"SR1", 128, 6},
    {"SR2", 13, 3},
    {"SR3", 6, 5},
    {"SR4", 6, 4},
    {"SR5", 2, 1},
    // The lists of the modern formats.
    {"RE9", 1, 6},
    {"RE10", 7, 7},
    {"VQ0", 1, 1},
    {"VQ1", 7, 3},
    {"FR6", 7, 8},
    {"FR7", 1, 6},
    {"AB5", 2, 1},
    {"AB6", 1, 1},
    {"SR6", 4, 5},
    {"SR7", 2, 5},
    {"SR8", 1, 1},
};

// Takes its arguments in TChoiceIndexes member order: resolution, video bit rate, frame rate,
// aspect, audio bit rate, sample rate. The choice code stores them in a different order. For
// example, Indexes(3, 1, 1, 0, 2, 4) encodes as 03 01 02 00 01 04, with the audio bit rate third
// and the frame rate fifth.
TChoiceIndexes Indexes(int32_t AResolution, int32_t AVideoBitrate, int32_t AFrameRate,
                       int32_t AAspect, int32_t AAudioBitrate, int32_t ASampleRate) {
  return {AResolution, AVideoBitrate, AFrameRate, AAspect, AAudioBitrate, ASampleRate};
}

}  // namespace

// Counts how many times every list name is referenced across all offers. operator[] starts a
// never-offered name at zero, so a list no format uses would compare as 0.
TEST(ChoiceLists, ListsAndHowManyFormatsOfferThem) {
  std::map<std::string, int32_t> offered;
  for (const TFormatOffer& offer : FormatOffers()) {
    for (const TChoiceOffer& choice : offer.Offers)
      ++offered[std::string(choice.List->Name)];
  }
  // Lookups by a name that is not in the catalogue, such as RE11, give null.
  ASSERT_EQ(ChoiceLists().size(), std::size(kListCases));
  for (const TListCase& c : kListCases) {
    SCOPED_TRACE(c.Name);
    const TChoiceList* list = FindChoiceList(c.Name);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Items.size(), c.Items);
    EXPECT_EQ(offered[c.Name], c.Formats);
  }
  EXPECT_EQ(FindChoiceList("RE11"), nullptr);
}

// Offers and formats run in the same order: the i-th offer has the i-th format's number, and
// lookup by number returns that same element. The offer's audio-only flag must match the one
// IsAudioOnly derives from the format row.
TEST(ChoiceLists, EveryFormatHasItsOfferAndAudioOnlyAgrees) {
  const auto formats = ProfileFormats();
  const auto offers = FormatOffers();
  ASSERT_EQ(offers.size(), formats.size());
  for (size_t i = 0; i < offers.size(); ++i) {
    SCOPED_TRACE(formats[i].ProfileNumber);
    EXPECT_EQ(offers[i].ProfileNumber, formats[i].ProfileNumber);
    EXPECT_EQ(FindFormatOffer(formats[i].ProfileNumber), &offers[i]);
    EXPECT_EQ(offers[i].AudioOnly(), IsAudioOnly(formats[i]));
    // Every offer fills each box slot with a list of that slot's box kind and a default whose
    // index in the list is not negative.
    for (size_t k = 0; k < kChoiceBoxCount; ++k) {
      EXPECT_EQ(ChoiceSlot(offers[i].Offers[k].List->Box), k);
      EXPECT_GE(offers[i].Offers[k].DefaultIndex(), 0);
    }
  }
  EXPECT_EQ(FindFormatOffer(99), nullptr);
}

// Lists and Defaults are written by slot, so column k here is box k of the offer. Profile 2112
// shows one-item lists in the four video boxes alongside AB4 and SR5.
TEST(ChoiceLists, OfferedListsAndDefaults) {
  struct TCase {
    int32_t Number;
    const char* Lists[kChoiceBoxCount];     // by ChoiceSlot
    const char* Defaults[kChoiceBoxCount];  // by ChoiceSlot
  };
  const TCase cases[] = {
      {400,
       {"RE1", "VB5", "FR1", "AS1", "AB1", "SR1"},
       {"保持原分辨率", "900 kbps", "25.00", "保持原视频模式", "128 kbps", "44100"}},
      {2112,
       {"RE0", "VB0", "FR0", "AS0", "AB4", "SR5"},
       {"该格式无视频", "无视频", "无视频", "无视频", "7.4 kbps", "8000"}},
      {702,
       {"RE5", "VB3", "FR4", "AS1", "AB2", "SR4"},
       {"720*406", "768 kbps", "25.00", "宽屏视频16:9模式", "128 kbps", "48000"}},
      {309,
       {"RE8", "VB11", "FR5", "AS2", "AB3", "SR5"},
       {"176*144", "128 kbps", "12", "保持原视频模式", "12 kbps", "8000"}},
      {1900,
       {"RE0", "VB0", "FR0", "AS0", "AB1", "SR1"},
       {"该格式无视频", "无视频", "无视频", "无视频", "224 kbps", "48000"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Number);
    const TFormatOffer* offer = FindFormatOffer(c.Number);
    ASSERT_NE(offer, nullptr);
    for (size_t k = 0; k < kChoiceBoxCount; ++k) {
      EXPECT_EQ(offer->Offers[k].List->Name, c.Lists[k]);
      EXPECT_EQ(offer->Offers[k].Default, c.Defaults[k]);
    }
  }
}

// A bit-rate item gives bits per second, which is its kbps number times 1000. Decimals are
// accepted only where the product is whole: 5.1500 gives 5150, while 5.1234 would give 5123.4 and
// is refused. Leading spaces and a missing space before kbps are accepted. Text boxes return their
// text, or just the ratio for an aspect item. Items with no number give an empty value and -1,
// except 无视频 in the video bit-rate box, which gives -1000.
TEST(ChoiceLists, ChoiceValueOfItems) {
  using K = TChoiceKind;
  struct TCase {
    K Kind;
    const char* Text;
    bool Valid;
    const char* Value;  // text boxes
    int32_t Bitrate;    // bit-rate boxes
  };
  const TCase cases[] = {
      {K::Resolution, "保持原分辨率", true, "", -1},
      {K::Resolution, "该格式无视频", true, "", -1},
      {K::Resolution, "320*240", true, "320*240", -1},
      {K::VideoBitrate, "无视频", true, "", -1000},
      {K::VideoBitrate, "816 kbps", true, "", 816000},
      {K::VideoBitrate, "8 kbps", true, "", 8000},
      {K::VideoBitrate, "4500 kbps", true, "", 4500000},
      {K::FrameRate, "保持原帧速率", true, "", -1},
      {K::FrameRate, "无视频", true, "", -1},
      {K::FrameRate, "29.97", true, "29.97", -1},
      {K::FrameRate, "12", true, "12", -1},
      {K::Aspect, "保持原视频模式", true, "", -1},
      {K::Aspect, "无视频", true, "", -1},
      {K::Aspect, "普通视频4:3模式", true, "4:3", -1},
      {K::Aspect, "宽屏视频16:9模式", true, "16:9", -1},
      {K::Aspect, "宽屏视频37:20模式", true, "37:20", -1},
      {K::Aspect, "宽屏视频47:20模式", true, "47:20", -1},
      {K::AudioBitrate, "128 kbps", true, "", 128000},
      {K::AudioBitrate, "4.75 kbps", true, "", 4750},
      {K::AudioBitrate, "5.15 kbps", true, "", 5150},
      {K::AudioBitrate, "5.9 kbps", true, "", 5900},
      {K::AudioBitrate, "6.7 kbps", true, "", 6700},
      {K::AudioBitrate, "7.4 kbps", true, "", 7400},
      {K::AudioBitrate, "7.95 kbps", true, "", 7950},
      {K::AudioBitrate, "10.2 kbps", true, "", 10200},
      {K::AudioBitrate, "12.2 kbps", true, "", 12200},
      {K::AudioBitrate, "5.1500 kbps", true, "", 5150},
      {K::AudioBitrate, "  64kbps", true, "", 64000},
      {K::SampleRate, "44100", true, "44100", -1},
      // Texts no box holds.
      {K::Aspect, "宽屏视频21:9模式", false, "", -1},
      {K::AudioBitrate, "5.1234 kbps", false, "", -1},
      {K::AudioBitrate, "1.2.3 kbps", false, "", -1},
      {K::AudioBitrate, "5. kbps", false, "", -1},
      {K::AudioBitrate, ".5 kbps", false, "", -1},
      {K::AudioBitrate, "-5 kbps", false, "", -1},
      {K::AudioBitrate, "128", false, "", -1},
      {K::AudioBitrate, "kbps", false, "", -1},
      {K::AudioBitrate, "无视频", false, "", -1},
      {K::VideoBitrate, "", false, "", -1},
      {K::VideoBitrate, "2147484 kbps", false, "", -1},  // more than 32 bits of bit/s
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const auto value = ChoiceValue(c.Kind, c.Text);
    ASSERT_EQ(value.has_value(), c.Valid);
    if (c.Valid) {
      EXPECT_EQ(*value, (TChoiceValue{c.Value, c.Bitrate}));
    }
  }
  // 2147483 kbps is 2147483000 bit/s, which fits in 32 bits (at most 2147483647). 2147484 kbps
  // above would exceed that limit, which is why it is refused.
  EXPECT_EQ(KbpsToBitrate("2147483 kbps"), 2147483000);
}

// The items of the modern formats that are no bit rate or rate: the quality list's levels,
// lossless sound, the input's sample rate kept, and no sound.
TEST(ChoiceLists, ModernItemsGiveTheirValues) {
  using K = TChoiceKind;
  // The third member is the quality level: -1 for any item that is not a quality item, 0 to 2 for
  // the three quality items, which carry no bit rate (-1).
  const struct {
    K Kind;
    const char* Text;
    TChoiceValue Value;
  } cases[] = {
      {K::VideoBitrate, "高质量", {"", -1, 0}},
      {K::VideoBitrate, "标准", {"", -1, 1}},
      {K::VideoBitrate, "较小文件", {"", -1, 2}},
      {K::AudioBitrate, "无损", {"", -1, -1}},
      {K::AudioBitrate, "无音频", {"", -1000, -1}},
      {K::SampleRate, "保持原采样率", {"", -1, -1}},
      {K::SampleRate, "无音频", {"", -1, -1}},
      {K::SampleRate, "96000", {"96000", -1, -1}},
      {K::FrameRate, "60.00", {"60.00", -1, -1}},
      {K::Resolution, "3840*2160", {"3840*2160", -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(ChoiceValue(c.Kind, c.Text), c.Value);
  }
  // A quality item is no item of the audio bit-rate box.
  EXPECT_FALSE(ChoiceValue(K::AudioBitrate, "高质量").has_value());
}

// The boxes give bit rates only within their range: every item of every list has one.
TEST(ChoiceLists, EveryItemHasAValueInTheDesignedRange) {
  // Every item of every list must parse under its own list's box kind. Video bit rates must lie in
  // 8000..4500000 or be -1000, and audio bit rates in 4750..320000, apart from the lossless and
  // no-sound items.
  for (const TChoiceList* list : ChoiceLists()) {
    for (const std::string_view item : list->Items) {
      SCOPED_TRACE(std::string(list->Name) + " " + std::string(item));
      const auto value = ChoiceValue(list->Box, item);
      ASSERT_TRUE(value.has_value());
      // Besides bit rates: the quality list's levels, no bit rate for "无损" (lossless) and
      // the no-sound item.
      if (list->Box == TChoiceKind::VideoBitrate && value->QualityLevel >= 0) {
        EXPECT_EQ(value->Bitrate, -1);
        EXPECT_LT(value->QualityLevel, kQualityLevelCount);
      } else if (list->Box == TChoiceKind::VideoBitrate) {
        EXPECT_TRUE(value->Bitrate == -1000 ||
                    (value->Bitrate >= 8000 && value->Bitrate <= 4500000));
      } else if (list->Box == TChoiceKind::AudioBitrate && item == "无损") {
        EXPECT_EQ(value->Bitrate, -1);
      } else if (list->Box == TChoiceKind::AudioBitrate && item == "无音频") {
        EXPECT_EQ(value->Bitrate, -1000);
      } else if (list->Box == TChoiceKind::AudioBitrate) {
        EXPECT_TRUE(value->Bitrate >= 4750 && value->Bitrate <= 320000);
      }
    }
  }
}

// The code is six two-digit decimal fields, so any index outside 0..99 makes encoding give an
// empty string, as -1 and 100 show. Decoding needs exactly twelve digits: eleven or thirteen
// characters, a letter or a minus sign all fail.
TEST(ChoiceLists, ChoiceCodeEncodesInCodeOrder) {
  // Resolution 3, video bit rate 1, audio bit rate 2, aspect 0, frame rate 1, sample rate 4.
  EXPECT_EQ(EncodeChoiceCode(Indexes(3, 1, 1, 0, 2, 4)), "030102000104");
  const std::pair<TChoiceIndexes, const char*> cases[] = {
      {Indexes(0, 0, 0, 0, 14, 5), "000014000005"},  // WMA defaults
      {Indexes(2, 1, 2, 0, 13, 5), "020113000205"},  // an HD job's choices
      {Indexes(26, 15, 11, 4, 16, 5), "261516041105"},
      {Indexes(99, 0, 0, 0, 0, 0), "990000000000"},
  };
  for (const auto& [indexes, code] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(EncodeChoiceCode(indexes), code);
    const auto decoded = DecodeChoiceCode(code);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, indexes);
  }
  EXPECT_EQ(EncodeChoiceCode(Indexes(-1, 0, 0, 0, 0, 0)), "");
  EXPECT_EQ(EncodeChoiceCode(Indexes(0, 0, 0, 0, 0, 100)), "");
  for (const char* bad : {"", "00001400000", "0000140000050", "00001400000a", "-00014000005"}) {
    EXPECT_FALSE(DecodeChoiceCode(bad).has_value()) << bad;
  }
}

// Only the two digits of the given box are overwritten. The video bit rate sits at characters 2
// and 3, the frame rate at 8 and 9, and the sample rate at 10 and 11. An index outside 0..99, or a
// code too short to hold the slot, returns false and leaves the string untouched.
TEST(ChoiceLists, WriteChoiceIndexKeepsTheOtherDigits) {
  std::string code = "000014000005";
  EXPECT_TRUE(WriteChoiceIndex(code, TChoiceKind::VideoBitrate, 5));
  EXPECT_EQ(code, "000514000005");
  EXPECT_TRUE(WriteChoiceIndex(code, TChoiceKind::FrameRate, 12));
  EXPECT_EQ(code, "000514001205");
  EXPECT_TRUE(WriteChoiceIndex(code, TChoiceKind::SampleRate, 3));
  EXPECT_EQ(code, "000514001203");
  EXPECT_FALSE(WriteChoiceIndex(code, TChoiceKind::Aspect, 100));
  EXPECT_FALSE(WriteChoiceIndex(code, TChoiceKind::Aspect, -1));
  EXPECT_EQ(code, "000514001203");
  std::string shortCode = "0005";
  EXPECT_FALSE(WriteChoiceIndex(shortCode, TChoiceKind::Resolution, 1));
  EXPECT_EQ(shortCode, "0005");
}

// The descriptions are stored in slot order, each giving the box's kind, name, label and page.
TEST(ChoiceLists, BoxDescriptions) {
  const auto& infos = ChoiceBoxInfos();
  const char* names[] = {"Resolution", "VideoBitrate", "FrameRate",
                         "Aspect",     "AudioBitrate", "SampleRate"};
  for (size_t k = 0; k < kChoiceBoxCount; ++k) {
    EXPECT_EQ(ChoiceSlot(infos[k].Kind), k);
    EXPECT_EQ(infos[k].Name, names[k]);
  }
  EXPECT_EQ(infos[ChoiceSlot(TChoiceKind::SampleRate)].Label, "音频采样率：");
  EXPECT_EQ(infos[ChoiceSlot(TChoiceKind::SampleRate)].Page, "音频参数");
}
