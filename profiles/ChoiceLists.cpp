// The choice lists and the per-format offers as data, checked for consistency at compile
// time; the value rule of a selected item and the choice code.
#include "profiles/ChoiceLists.h"

#include <limits>

#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileParameters.h"

namespace {

// clang-format off
constexpr std::string_view kRE0Items[] = {"该格式无视频"};
// An item's position in its list is the number the choice code stores for it, so inserting,
// removing or reordering items changes what an already stored code selects. Item 0 here is the
// keep-original item, which ChoiceValue turns into an empty Text; every other item is a
// "width*height" text that ChoiceValue passes on unchanged.
constexpr std::string_view kRE1Items[] = {"保持原分辨率", "128*96", "176*144", "240*176", "320*240", "352*240", "352*288", "384*288", "480*480", "480*576", "640*368", "640*480", "704*480", "704*576", "720*480", "720*576", "800*600", "852*480", "1024*768", "1280*720", "1280*1024", "1600*1024", "1600*1200", "1920*1080", "1920*1200", "2048*1536", "2560*1600"};
// Starts at 1024*768 after its keep-original item, so index 1 here is a different size from index
// 1 of kRE1Items; indexes are only meaningful together with the list they were taken from.
constexpr std::string_view kRE2Items[] = {"保持原分辨率", "1024*768", "1280*720", "1280*1024", "1600*1024", "1600*1200", "1920*1080", "1920*1200", "2048*1536", "2560*1600"};
constexpr std::string_view kRE3Items[] = {"保持原分辨率", "128*96", "176*144", "240*176", "320*240", "352*240", "352*288", "384*288", "400*242", "480*272", "480*480", "480*576", "640*368", "640*480", "704*480", "704*576", "720*480", "720*576", "800*480", "800*600", "852*480", "1024*768"};
// Has no keep-original item, so every choice from this list yields a size Text. Offers 600 to 605
// use it with defaults "640*480" or "720*576".
constexpr std::string_view kRE4Items[] = {"640*480", "720*480", "720*576", "960*540", "1024*768", "1280*720"};
// Differs from kRE6Items only by the last item "720*406". Offer 702 defaults to that item, so
// pointing 702 at RE6 instead would fail the static_assert below.
constexpr std::string_view kRE5Items[] = {"128*96", "176*144", "160*120", "320*240", "352*288", "368*208", "480*320", "480*368", "512*384", "640*272", "640*353", "640*480", "720*406"};
constexpr std::string_view kRE6Items[] = {"128*96", "176*144", "160*120", "320*240", "352*288", "368*208", "480*320", "480*368", "512*384", "640*272", "640*353", "640*480"};
constexpr std::string_view kRE7Items[] = {"保持原分辨率", "128*96", "176*144", "240*176", "320*240", "352*240", "352*288", "384*288", "480*480", "480*576", "640*368", "640*480", "704*480", "704*576", "720*480", "720*576", "800*600", "852*480", "1024*768"};
// The small sizes of offer 309, whose default "176*144" is index 4 here.
constexpr std::string_view kRE8Items[] = {"112*96", "128*96", "160*112", "160*120", "176*144", "192*144", "208*176", "220*176", "320*208", "320*224", "320*240"};
// The lone no-video item. For the video bit-rate box ChoiceValue maps it to kBitrateLeftToTarget
// rather than to a number.
constexpr std::string_view kVB0Items[] = {"无视频"};
// Bit-rate items are "<number> kbps" texts that KbpsToBitrate converts; "816 kbps" gives 816000
// bit/s. The text must keep the " kbps" ending or ChoiceValue returns nothing.
constexpr std::string_view kVB1Items[] = {"128 kbps", "288 kbps", "528 kbps", "816 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps"};
constexpr std::string_view kVB2Items[] = {"816 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps", "4000 kbps"};
constexpr std::string_view kVB3Items[] = {"192 kbps", "384 kbps", "600 kbps", "768 kbps", "1000 kbps", "1200 kbps", "1500 kbps", "1800 kbps", "2000 kbps"};
constexpr std::string_view kVB4Items[] = {"128 kbps", "288 kbps", "528 kbps", "816 kbps", "1000 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps"};
constexpr std::string_view kVB5Items[] = {"128 kbps", "288 kbps", "528 kbps", "600 kbps", "768 kbps", "816 kbps", "900 kbps", "1000 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps", "3500 kbps"};
constexpr std::string_view kVB6Items[] = {"128 kbps", "288 kbps", "528 kbps", "768 kbps", "816 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps"};
constexpr std::string_view kVB7Items[] = {"128 kbps", "288 kbps", "528 kbps", "816 kbps", "1000 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps", "3500 kbps"};
constexpr std::string_view kVB8Items[] = {"128 kbps", "288 kbps", "528 kbps", "600 kbps", "816 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps"};
constexpr std::string_view kVB9Items[] = {"128 kbps", "288 kbps", "528 kbps", "600 kbps", "768 kbps", "816 kbps", "900 kbps", "1000 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps", "3500 kbps", "4000 kbps"};
constexpr std::string_view kVB10Items[] = {"128 kbps", "288 kbps", "528 kbps", "600 kbps", "816 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps", "2500 kbps"};
// Goes down to "8 kbps", which KbpsToBitrate turns into 8000 bit/s; used only by offer 309 among
// the rows shown.
constexpr std::string_view kVB11Items[] = {"8 kbps", "16 kbps", "24 kbps", "32 kbps", "48 kbps", "56 kbps", "64 kbps", "80 kbps", "96 kbps", "128 kbps", "160 kbps", "192 kbps", "256 kbps", "320 kbps", "384 kbps"};
constexpr std::string_view kVB12Items[] = {"128 kbps", "288 kbps", "528 kbps", "768 kbps", "816 kbps", "1000 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps", "3500 kbps", "4500 kbps"};
constexpr std::string_view kVB13Items[] = {"128 kbps", "288 kbps", "528 kbps", "768 kbps", "816 kbps", "1000 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps"};
constexpr std::string_view kVB14Items[] = {"128 kbps", "288 kbps", "528 kbps", "768 kbps", "816 kbps", "1000 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps", "3500 kbps"};
constexpr std::string_view kVB15Items[] = {"128 kbps", "288 kbps", "528 kbps", "600 kbps", "816 kbps", "1000 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps"};
constexpr std::string_view kVB16Items[] = {"128 kbps", "288 kbps", "528 kbps", "600 kbps", "816 kbps", "1000 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps", "2500 kbps", "3000 kbps", "3500 kbps", "4000 kbps"};
constexpr std::string_view kVB17Items[] = {"128 kbps", "288 kbps", "528 kbps", "600 kbps", "768 kbps", "816 kbps", "1200 kbps", "1600 kbps", "1800 kbps", "2000 kbps"};
// ChoiceValue gives this item an empty Text in the frame-rate box, the same result as the
// keep-original item.
constexpr std::string_view kFR0Items[] = {"无视频"};
// Rates are not parsed: ChoiceValue hands "23.97" on as the Text exactly as written, so the two
// decimals reach whatever reads the Text.
constexpr std::string_view kFR1Items[] = {"保持原帧速率", "10.00", "13.00", "15.00", "18.00", "20.00", "23.00", "23.97", "24.00", "25.00", "29.97", "30.00"};
constexpr std::string_view kFR2Items[] = {"保持原帧速率", "25.00", "29.97", "30.00"};
constexpr std::string_view kFR3Items[] = {"保持原帧速率", "23.98", "24.00", "25.00", "29.97", "30.00"};
constexpr std::string_view kFR4Items[] = {"保持原帧速率", "10.00", "12.00", "15.00", "20.00", "23.98", "24.00", "25.00", "29.97", "30.00"};
// Whole numbers without decimals; they are also passed on as text, so "12" stays "12".
constexpr std::string_view kFR5Items[] = {"1", "2", "3", "5", "10", "12", "15"};
constexpr std::string_view kAS0Items[] = {"无视频"};
// ChoiceValue turns the four mode items into "4:3", "16:9", "37:20" and "47:20" and the
// keep-original item into an empty Text. Any item added here needs its own case there, else
// ChoiceValue returns no value for it.
constexpr std::string_view kAS1Items[] = {"保持原视频模式", "普通视频4:3模式", "宽屏视频16:9模式", "宽屏视频37:20模式", "宽屏视频47:20模式"};
// Keep-original plus the 4:3 mode only; offer 309 uses it.
constexpr std::string_view kAS2Items[] = {"保持原视频模式", "普通视频4:3模式"};
// Audio bit rates go through the same KbpsToBitrate path as video ones, so "128 kbps" gives 128000
// bit/s.
constexpr std::string_view kAB1Items[] = {"16 kbps", "24 kbps", "32 kbps", "40 kbps", "48 kbps", "56 kbps", "64 kbps", "80 kbps", "96 kbps", "112 kbps", "128 kbps", "144 kbps", "160 kbps", "192 kbps", "224 kbps", "256 kbps", "320 kbps"};
constexpr std::string_view kAB2Items[] = {"64 kbps", "96 kbps", "128 kbps", "160 kbps", "192 kbps"};
constexpr std::string_view kAB3Items[] = {"5 kbps", "6 kbps", "7 kbps", "8 kbps", "10 kbps", "12 kbps"};
// Decimal items: KbpsToBitrate turns "4.75 kbps" into 4750 and "5.9 kbps" into 5900 bit/s. Offer
// 2112 defaults to "7.4 kbps", that is 7400.
constexpr std::string_view kAB4Items[] = {"4.75 kbps", "5.15 kbps", "5.9 kbps", "6.7 kbps", "7.4 kbps", "7.95 kbps", "10.2 kbps", "12.2 kbps"};
// Sample rates stay text; ChoiceValue passes "44100" on unchanged.
constexpr std::string_view kSR1Items[] = {"11025", "16000", "22050", "32000", "44100", "48000"};
constexpr std::string_view kSR2Items[] = {"11025", "22050", "44100"};
constexpr std::string_view kSR3Items[] = {"22050", "24000", "32000", "44100", "48000"};
constexpr std::string_view kSR4Items[] = {"22050", "32000", "44100", "48000"};
// A one-item list: offers that use it can only produce "8000".
constexpr std::string_view kSR5Items[] = {"8000"};
// The lists of today's formats: 16:9 sizes up to 2160p, rates up to 60, the quality list in
// the video bit-rate box of formats that encode at a constant quality, the lossless item of
// FLAC sound, Opus's sample rates, and the no-sound items of animated pictures.
constexpr std::string_view kRE9Items[] = {"保持原分辨率", "240*135", "320*180", "480*270", "640*360", "854*480"};
// Every item but the first is a 16:9 size; the keep-original item is the default of offers 2200 to
// 2206.
constexpr std::string_view kRE10Items[] = {"保持原分辨率", "640*360", "854*480", "1280*720", "1920*1080", "2560*1440", "3840*2160"};
// Its single item has the same text as the middle item of kRE1Items' quality counterpart VQ1, and
// ChoiceValue looks quality texts up in VQ1, so choosing it yields QualityLevel 1, not 0.
constexpr std::string_view kVQ0Items[] = {"标准"};
// The position of an item is the QualityLevel ChoiceValue returns: 0, 1 or 2.
constexpr std::string_view kVQ1Items[] = {"高质量", "标准", "较小文件"};
constexpr std::string_view kFR6Items[] = {"保持原帧速率", "23.98", "24.00", "25.00", "29.97", "30.00", "50.00", "60.00"};
constexpr std::string_view kFR7Items[] = {"5", "8", "10", "12", "15", "20"};
// ChoiceValue returns the value untouched for this item, with neither a bit rate nor a quality
// level written.
constexpr std::string_view kAB5Items[] = {"无损"};
// PicturesOnly recognises an offer by this list's address; ChoiceValue maps its item to
// kBitrateLeftToTarget.
constexpr std::string_view kAB6Items[] = {"无音频"};
constexpr std::string_view kSR6Items[] = {"8000", "12000", "16000", "24000", "48000"};
// Starts with the keep-original item, which ChoiceValue turns into an empty Text, unlike the other
// sample-rate lists that offer only numbers.
constexpr std::string_view kSR7Items[] = {"保持原采样率", "22050", "44100", "48000", "96000"};
// ChoiceValue compares sample-rate texts with this no-audio item and leaves the Text empty for it.
constexpr std::string_view kSR8Items[] = {"无音频"};

// Each list carries the name FindChoiceList matches, the box kind it may fill and its items;
// OffersAreConsistent checks the kind against the box an offer puts the list in.
constexpr TChoiceList RE0{"RE0", TChoiceKind::Resolution, kRE0Items};
constexpr TChoiceList RE1{"RE1", TChoiceKind::Resolution, kRE1Items};
constexpr TChoiceList RE2{"RE2", TChoiceKind::Resolution, kRE2Items};
constexpr TChoiceList RE3{"RE3", TChoiceKind::Resolution, kRE3Items};
constexpr TChoiceList RE4{"RE4", TChoiceKind::Resolution, kRE4Items};
constexpr TChoiceList RE5{"RE5", TChoiceKind::Resolution, kRE5Items};
constexpr TChoiceList RE6{"RE6", TChoiceKind::Resolution, kRE6Items};
constexpr TChoiceList RE7{"RE7", TChoiceKind::Resolution, kRE7Items};
constexpr TChoiceList RE8{"RE8", TChoiceKind::Resolution, kRE8Items};
constexpr TChoiceList VB0{"VB0", TChoiceKind::VideoBitrate, kVB0Items};
constexpr TChoiceList VB1{"VB1", TChoiceKind::VideoBitrate, kVB1Items};
constexpr TChoiceList VB2{"VB2", TChoiceKind::VideoBitrate, kVB2Items};
constexpr TChoiceList VB3{"VB3", TChoiceKind::VideoBitrate, kVB3Items};
constexpr TChoiceList VB4{"VB4", TChoiceKind::VideoBitrate, kVB4Items};
constexpr TChoiceList VB5{"VB5", TChoiceKind::VideoBitrate, kVB5Items};
constexpr TChoiceList VB6{"VB6", TChoiceKind::VideoBitrate, kVB6Items};
constexpr TChoiceList VB7{"VB7", TChoiceKind::VideoBitrate, kVB7Items};
constexpr TChoiceList VB8{"VB8", TChoiceKind::VideoBitrate, kVB8Items};
constexpr TChoiceList VB9{"VB9", TChoiceKind::VideoBitrate, kVB9Items};
constexpr TChoiceList VB10{"VB10", TChoiceKind::VideoBitrate, kVB10Items};
constexpr TChoiceList VB11{"VB11", TChoiceKind::VideoBitrate, kVB11Items};
constexpr TChoiceList VB12{"VB12", TChoiceKind::VideoBitrate, kVB12Items};
constexpr TChoiceList VB13{"VB13", TChoiceKind::VideoBitrate, kVB13Items};
constexpr TChoiceList VB14{"VB14", TChoiceKind::VideoBitrate, kVB14Items};
constexpr TChoiceList VB15{"VB15", TChoiceKind::VideoBitrate, kVB15Items};
constexpr TChoiceList VB16{"VB16", TChoiceKind::VideoBitrate, kVB16Items};
constexpr TChoiceList VB17{"VB17", TChoiceKind::VideoBitrate, kVB17Items};
constexpr TChoiceList FR0{"FR0", TChoiceKind::FrameRate, kFR0Items};
constexpr TChoiceList FR1{"FR1", TChoiceKind::FrameRate, kFR1Items};
constexpr TChoiceList FR2{"FR2", TChoiceKind::FrameRate, kFR2Items};
constexpr TChoiceList FR3{"FR3", TChoiceKind::FrameRate, kFR3Items};
constexpr TChoiceList FR4{"FR4", TChoiceKind::FrameRate, kFR4Items};
constexpr TChoiceList FR5{"FR5", TChoiceKind::FrameRate, kFR5Items};
constexpr TChoiceList AS0{"AS0", TChoiceKind::Aspect, kAS0Items};
constexpr TChoiceList AS1{"AS1", TChoiceKind::Aspect, kAS1Items};
constexpr TChoiceList AS2{"AS2", TChoiceKind::Aspect, kAS2Items};
constexpr TChoiceList AB1{"AB1", TChoiceKind::AudioBitrate, kAB1Items};
constexpr TChoiceList AB2{"AB2", TChoiceKind::AudioBitrate, kAB2Items};
constexpr TChoiceList AB3{"AB3", TChoiceKind::AudioBitrate, kAB3Items};
constexpr TChoiceList AB4{"AB4", TChoiceKind::AudioBitrate, kAB4Items};
constexpr TChoiceList SR1{"SR1", TChoiceKind::SampleRate, kSR1Items};
constexpr TChoiceList SR2{"SR2", TChoiceKind::SampleRate, kSR2Items};
constexpr TChoiceList SR3{"SR3", TChoiceKind::SampleRate, kSR3Items};
constexpr TChoiceList SR4{"SR4", TChoiceKind::SampleRate, kSR4Items};
constexpr TChoiceList SR5{"SR5", TChoiceKind::SampleRate, kSR5Items};
// Declared after SR5 but grouped with the other resolution lists in kChoiceLists; the order in
// that array is what ChoiceLists returns.
constexpr TChoiceList RE9{"RE9", TChoiceKind::Resolution, kRE9Items};
constexpr TChoiceList RE10{"RE10", TChoiceKind::Resolution, kRE10Items};
// Both quality lists are of the video bit-rate kind, so an offer may put them in the video
// bit-rate box; the static_assert would reject them anywhere else.
constexpr TChoiceList VQ0{"VQ0", TChoiceKind::VideoBitrate, kVQ0Items};
constexpr TChoiceList VQ1{"VQ1", TChoiceKind::VideoBitrate, kVQ1Items};
constexpr TChoiceList FR6{"FR6", TChoiceKind::FrameRate, kFR6Items};
constexpr TChoiceList FR7{"FR7", TChoiceKind::FrameRate, kFR7Items};
constexpr TChoiceList AB5{"AB5", TChoiceKind::AudioBitrate, kAB5Items};
constexpr TChoiceList AB6{"AB6", TChoiceKind::AudioBitrate, kAB6Items};
constexpr TChoiceList SR6{"SR6", TChoiceKind::SampleRate, kSR6Items};
constexpr TChoiceList SR7{"SR7", TChoiceKind::SampleRate, kSR7Items};
constexpr TChoiceList SR8{"SR8", TChoiceKind::SampleRate, kSR8Items};

// A list missing from this array is neither found by FindChoiceList nor size-checked by
// OffersAreConsistent. The count must match the initialisers: more fails to compile, and fewer
// leaves null entries whose dereference in the constant evaluation also fails to compile.
constexpr std::array<const TChoiceList*, 56> kChoiceLists = {{
    &RE0, &RE1, &RE2, &RE3, &RE4, &RE5, &RE6, &RE7, &RE8, &RE9, &RE10,
    &VB0, &VB1, &VB2, &VB3, &VB4, &VB5, &VB6, &VB7, &VB8, &VB9, &VB10, &VB11, &VB12, &VB13, &VB14, &VB15, &VB16, &VB17,
    &VQ0, &VQ1,
    &FR0, &FR1, &FR2, &FR3, &FR4, &FR5, &FR6, &FR7,
    &AS0, &AS1, &AS2,
    &AB1, &AB2, &AB3, &AB4, &AB5, &AB6,
    &SR1, &SR2, &SR3, &SR4, &SR5, &SR6, &SR7, &SR8,
}};

// Per profile number the offered list and default item of resolution, video bit rate, frame
// rate, aspect, audio bit rate and sample rate. Audio-only formats offer RE0, VB0, FR0, AS0.
constexpr std::array<TFormatOffer, kFormatCount> kFormatOffers = {{
    {100, {{{&RE7, "320*240"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {101, {{{&RE1, "保持原分辨率"}, {&VB1, "1200 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {102, {{{&RE1, "保持原分辨率"}, {&VB1, "1200 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {103, {{{&RE1, "保持原分辨率"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {104, {{{&RE1, "保持原分辨率"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {105, {{{&RE1, "保持原分辨率"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {106, {{{&RE1, "320*240"}, {&VB10, "816 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {200, {{{&RE1, "保持原分辨率"}, {&VB4, "1000 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {201, {{{&RE1, "320*240"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {202, {{{&RE1, "保持原分辨率"}, {&VB4, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {203, {{{&RE1, "保持原分辨率"}, {&VB6, "768 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {204, {{{&RE2, "1280*1024"}, {&VB2, "1600 kbps"}, {&FR2, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {205, {{{&RE2, "1280*1024"}, {&VB2, "1600 kbps"}, {&FR2, "30.00"}, {&AS1, "保持原视频模式"}, {&AB1, "192 kbps"}, {&SR1, "48000"}}}},
    {206, {{{&RE1, "640*480"}, {&VB8, "600 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {207, {{{&RE1, "320*240"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "96 kbps"}, {&SR1, "32000"}}}},
    {208, {{{&RE1, "704*480"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {209, {{{&RE1, "480*480"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {210, {{{&RE1, "320*240"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {300, {{{&RE1, "保持原分辨率"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {301, {{{&RE1, "保持原分辨率"}, {&VB6, "768 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {302, {{{&RE1, "保持原分辨率"}, {&VB4, "1000 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {303, {{{&RE1, "保持原分辨率"}, {&VB6, "768 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {304, {{{&RE1, "保持原分辨率"}, {&VB4, "1000 kbps"}, {&FR1, "保持原帧速率"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {305, {{{&RE1, "保持原分辨率"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {306, {{{&RE1, "320*240"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {307, {{{&RE1, "保持原分辨率"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {308, {{{&RE1, "保持原分辨率"}, {&VB1, "816 kbps"}, {&FR1, "保持原帧速率"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {309, {{{&RE8, "176*144"}, {&VB11, "128 kbps"}, {&FR5, "12"}, {&AS2, "保持原视频模式"}, {&AB3, "12 kbps"}, {&SR5, "8000"}}}},
    {310, {{{&RE1, "保持原分辨率"}, {&VB8, "600 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {311, {{{&RE1, "704*480"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {312, {{{&RE1, "480*480"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {313, {{{&RE1, "320*240"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {314, {{{&RE1, "320*240"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {400, {{{&RE1, "保持原分辨率"}, {&VB5, "900 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {401, {{{&RE1, "1280*720"}, {&VB12, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "192 kbps"}, {&SR1, "44100"}}}},
    {402, {{{&RE1, "704*480"}, {&VB5, "768 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {403, {{{&RE1, "保持原分辨率"}, {&VB7, "528 kbps"}, {&FR1, "20.00"}, {&AS1, "保持原视频模式"}, {&AB1, "96 kbps"}, {&SR1, "32000"}}}},
    {404, {{{&RE1, "保持原分辨率"}, {&VB7, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {405, {{{&RE1, "保持原分辨率"}, {&VB7, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {406, {{{&RE1, "保持原分辨率"}, {&VB7, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {407, {{{&RE1, "保持原分辨率"}, {&VB7, "1000 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {408, {{{&RE1, "保持原分辨率"}, {&VB7, "1000 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {500, {{{&RE1, "保持原分辨率"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR2, "22050"}}}},
    {501, {{{&RE1, "保持原分辨率"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR2, "22050"}}}},
    {502, {{{&RE1, "保持原分辨率"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR2, "22050"}}}},
    {503, {{{&RE1, "保持原分辨率"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR2, "22050"}}}},
    {504, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR2, "22050"}}}},
    {505, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR2, "22050"}}}},
    {600, {{{&RE4, "640*480"}, {&VB3, "1200 kbps"}, {&FR3, "30.00"}, {&AS1, "保持原视频模式"}, {&AB2, "128 kbps"}, {&SR3, "32000"}}}},
    {601, {{{&RE4, "720*576"}, {&VB3, "1200 kbps"}, {&FR3, "30.00"}, {&AS1, "保持原视频模式"}, {&AB2, "128 kbps"}, {&SR3, "44100"}}}},
    {602, {{{&RE4, "640*480"}, {&VB3, "1000 kbps"}, {&FR3, "30.00"}, {&AS1, "保持原视频模式"}, {&AB2, "128 kbps"}, {&SR3, "32000"}}}},
    {603, {{{&RE4, "720*576"}, {&VB3, "1500 kbps"}, {&FR3, "30.00"}, {&AS1, "保持原视频模式"}, {&AB2, "160 kbps"}, {&SR3, "48000"}}}},
    {604, {{{&RE4, "640*480"}, {&VB3, "1000 kbps"}, {&FR3, "30.00"}, {&AS1, "保持原视频模式"}, {&AB2, "128 kbps"}, {&SR3, "24000"}}}},
    {605, {{{&RE4, "640*480"}, {&VB3, "1200 kbps"}, {&FR3, "30.00"}, {&AS1, "保持原视频模式"}, {&AB2, "128 kbps"}, {&SR3, "44100"}}}},
    {700, {{{&RE6, "480*320"}, {&VB3, "768 kbps"}, {&FR4, "25.00"}, {&AS1, "保持原视频模式"}, {&AB2, "128 kbps"}, {&SR4, "48000"}}}},
    {701, {{{&RE6, "640*480"}, {&VB3, "768 kbps"}, {&FR4, "25.00"}, {&AS1, "保持原视频模式"}, {&AB2, "128 kbps"}, {&SR4, "48000"}}}},
    {702, {{{&RE5, "720*406"}, {&VB3, "768 kbps"}, {&FR4, "25.00"}, {&AS1, "宽屏视频16:9模式"}, {&AB2, "128 kbps"}, {&SR4, "48000"}}}},
    {703, {{{&RE5, "640*480"}, {&VB3, "1200 kbps"}, {&FR4, "25.00"}, {&AS1, "保持原视频模式"}, {&AB2, "128 kbps"}, {&SR4, "48000"}}}},
    {704, {{{&RE5, "320*240"}, {&VB3, "768 kbps"}, {&FR4, "25.00"}, {&AS1, "保持原视频模式"}, {&AB2, "128 kbps"}, {&SR4, "48000"}}}},
    {705, {{{&RE5, "480*320"}, {&VB3, "768 kbps"}, {&FR4, "25.00"}, {&AS1, "保持原视频模式"}, {&AB2, "128 kbps"}, {&SR4, "48000"}}}},
    {800, {{{&RE1, "保持原分辨率"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {801, {{{&RE1, "1280*720"}, {&VB2, "1600 kbps"}, {&FR2, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {802, {{{&RE1, "320*240"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {803, {{{&RE1, "保持原分辨率"}, {&VB4, "1000 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {804, {{{&RE1, "320*240"}, {&VB8, "600 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {805, {{{&RE1, "保持原分辨率"}, {&VB1, "528 kbps"}, {&FR1, "20.00"}, {&AS1, "保持原视频模式"}, {&AB1, "96 kbps"}, {&SR1, "32000"}}}},
    {806, {{{&RE1, "1280*720"}, {&VB2, "1600 kbps"}, {&FR2, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {900, {{{&RE1, "保持原分辨率"}, {&VB13, "1000 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {901, {{{&RE1, "1280*720"}, {&VB14, "1600 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {902, {{{&RE1, "640*480"}, {&VB5, "900 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {903, {{{&RE1, "保持原分辨率"}, {&VB6, "528 kbps"}, {&FR1, "20.00"}, {&AS1, "保持原视频模式"}, {&AB1, "96 kbps"}, {&SR1, "32000"}}}},
    {1000, {{{&RE1, "保持原分辨率"}, {&VB15, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1001, {{{&RE1, "1280*720"}, {&VB16, "1600 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "160 kbps"}, {&SR1, "48000"}}}},
    {1002, {{{&RE1, "704*480"}, {&VB17, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1003, {{{&RE1, "352*240"}, {&VB8, "528 kbps"}, {&FR1, "20.00"}, {&AS1, "保持原视频模式"}, {&AB1, "112 kbps"}, {&SR1, "32000"}}}},
    {1100, {{{&RE1, "保持原分辨率"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR2, "22050"}}}},
    {1101, {{{&RE1, "1280*720"}, {&VB1, "1600 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR2, "22050"}}}},
    {1102, {{{&RE1, "320*240"}, {&VB8, "600 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR2, "22050"}}}},
    {1103, {{{&RE1, "320*240"}, {&VB1, "528 kbps"}, {&FR1, "20.00"}, {&AS1, "保持原视频模式"}, {&AB1, "96 kbps"}, {&SR2, "22050"}}}},
    {1104, {{{&RE1, "保持原分辨率"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR2, "22050"}}}},
    {1105, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR2, "22050"}}}},
    {1106, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR2, "22050"}}}},
    {1200, {{{&RE1, "704*480"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1201, {{{&RE1, "704*480"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1202, {{{&RE1, "704*480"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1203, {{{&RE1, "704*480"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1204, {{{&RE1, "480*480"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1205, {{{&RE1, "480*480"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1206, {{{&RE1, "320*240"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1207, {{{&RE1, "320*240"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1300, {{{&RE2, "1280*720"}, {&VB2, "1600 kbps"}, {&FR2, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {1301, {{{&RE2, "1280*720"}, {&VB2, "1200 kbps"}, {&FR2, "30.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {1302, {{{&RE2, "1280*720"}, {&VB2, "1200 kbps"}, {&FR2, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "192 kbps"}, {&SR1, "48000"}}}},
    {1303, {{{&RE2, "1280*1024"}, {&VB2, "1600 kbps"}, {&FR2, "30.00"}, {&AS1, "保持原视频模式"}, {&AB1, "192 kbps"}, {&SR1, "48000"}}}},
    {1304, {{{&RE2, "1280*1024"}, {&VB2, "1600 kbps"}, {&FR2, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "160 kbps"}, {&SR1, "48000"}}}},
    {1305, {{{&RE2, "1280*1024"}, {&VB2, "1200 kbps"}, {&FR2, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {1306, {{{&RE2, "1280*1024"}, {&VB2, "1600 kbps"}, {&FR2, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {1307, {{{&RE2, "1280*720"}, {&VB2, "1200 kbps"}, {&FR2, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {1308, {{{&RE2, "1280*1024"}, {&VB2, "1600 kbps"}, {&FR2, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {1309, {{{&RE2, "1280*1024"}, {&VB2, "1600 kbps"}, {&FR2, "30.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {1400, {{{&RE1, "320*240"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1401, {{{&RE1, "320*240"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1402, {{{&RE1, "480*480"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1403, {{{&RE1, "480*480"}, {&VB1, "528 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1404, {{{&RE1, "704*480"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1405, {{{&RE1, "704*480"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1406, {{{&RE1, "704*480"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1407, {{{&RE1, "704*480"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1500, {{{&RE3, "320*240"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1501, {{{&RE3, "320*240"}, {&VB6, "768 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1502, {{{&RE3, "320*240"}, {&VB4, "1000 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1503, {{{&RE3, "320*240"}, {&VB6, "768 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {1504, {{{&RE3, "320*240"}, {&VB4, "1000 kbps"}, {&FR1, "保持原帧速率"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1505, {{{&RE3, "320*240"}, {&VB1, "1200 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1506, {{{&RE3, "320*240"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1507, {{{&RE3, "320*240"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1508, {{{&RE3, "320*240"}, {&VB1, "816 kbps"}, {&FR1, "保持原帧速率"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {1600, {{{&RE1, "1280*720"}, {&VB5, "1600 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1601, {{{&RE1, "1280*720"}, {&VB5, "1600 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1602, {{{&RE1, "1280*720"}, {&VB5, "1600 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1603, {{{&RE1, "1280*720"}, {&VB5, "1600 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1604, {{{&RE1, "保持原分辨率"}, {&VB1, "816 kbps"}, {&FR1, "25.00"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1700, {{{&RE1, "1280*720"}, {&VB9, "1800 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1701, {{{&RE1, "1280*720"}, {&VB9, "1800 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1702, {{{&RE1, "1280*720"}, {&VB9, "1800 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1703, {{{&RE1, "1280*720"}, {&VB9, "1800 kbps"}, {&FR1, "29.97"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1800, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "192 kbps"}, {&SR1, "48000"}}}},
    {1801, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "96 kbps"}, {&SR1, "22050"}}}},
    {1802, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1803, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {1900, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "224 kbps"}, {&SR1, "48000"}}}},
    {1901, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "112 kbps"}, {&SR1, "22050"}}}},
    {1902, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "112 kbps"}, {&SR1, "32000"}}}},
    {1903, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {2000, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "192 kbps"}, {&SR1, "48000"}}}},
    {2001, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "96 kbps"}, {&SR1, "22050"}}}},
    {2002, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "144 kbps"}, {&SR1, "44100"}}}},
    {2003, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {2100, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {2101, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {2102, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "192 kbps"}, {&SR1, "48000"}}}},
    {2103, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {2104, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "112 kbps"}, {&SR1, "44100"}}}},
    {2105, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {2106, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "112 kbps"}, {&SR1, "44100"}}}},
    {2107, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {2108, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {2109, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR1, "44100"}}}},
    {2110, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "192 kbps"}, {&SR1, "48000"}}}},
    {2111, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "160 kbps"}, {&SR1, "48000"}}}},
    {2112, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB4, "7.4 kbps"}, {&SR5, "8000"}}}},
    {2200, {{{&RE10, "保持原分辨率"}, {&VQ1, "标准"}, {&FR6, "保持原帧速率"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {2201, {{{&RE10, "保持原分辨率"}, {&VQ1, "标准"}, {&FR6, "保持原帧速率"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {2202, {{{&RE10, "保持原分辨率"}, {&VQ1, "标准"}, {&FR6, "保持原帧速率"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR6, "48000"}}}},
    {2203, {{{&RE10, "保持原分辨率"}, {&VQ1, "标准"}, {&FR6, "保持原帧速率"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR6, "48000"}}}},
    {2204, {{{&RE10, "保持原分辨率"}, {&VQ1, "标准"}, {&FR6, "保持原帧速率"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR6, "48000"}}}},
    {2205, {{{&RE10, "保持原分辨率"}, {&VQ1, "标准"}, {&FR6, "保持原帧速率"}, {&AS1, "保持原视频模式"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {2206, {{{&RE10, "保持原分辨率"}, {&VQ1, "标准"}, {&FR6, "保持原帧速率"}, {&AS1, "保持原视频模式"}, {&AB5, "无损"}, {&SR7, "保持原采样率"}}}},
    {2207, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "96 kbps"}, {&SR6, "48000"}}}},
    {2208, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB1, "128 kbps"}, {&SR1, "48000"}}}},
    {2209, {{{&RE0, "该格式无视频"}, {&VB0, "无视频"}, {&FR0, "无视频"}, {&AS0, "无视频"}, {&AB5, "无损"}, {&SR7, "保持原采样率"}}}},
    {2210, {{{&RE9, "480*270"}, {&VQ0, "标准"}, {&FR7, "10"}, {&AS1, "保持原视频模式"}, {&AB6, "无音频"}, {&SR8, "无音频"}}}},
}};

// One row per box: its kind, an identifier, the label text and the group heading text; the first
// four rows share the video group heading and the last two the audio one.
constexpr std::array<TChoiceBoxInfo, kChoiceBoxCount> kChoiceBoxInfos = {{
    {TChoiceKind::Resolution, "Resolution", "视频分辨率：", "视频参数"},
    {TChoiceKind::VideoBitrate, "VideoBitrate", "视频比特率：", "视频参数"},
    {TChoiceKind::FrameRate, "FrameRate", "视频帧率：", "视频参数"},
    {TChoiceKind::Aspect, "Aspect", "视频缩放：", "视频参数"},
    {TChoiceKind::AudioBitrate, "AudioBitrate", "音频比特率：", "音频参数"},
    {TChoiceKind::SampleRate, "SampleRate", "音频采样率：", "音频参数"},
}};
// clang-format on

// Every list has between 1 and 99 items, so that its indexes fit the choice code; the offer
// rows are in rising profile-number order; every offer names a list of its own box and a
// default that is an item of that list.
constexpr bool OffersAreConsistent() {
  // An empty list could have no default, and 100 or more items would need indexes beyond the two
  // digits each box has in the choice code.
  for (const TChoiceList* list : kChoiceLists) {
    if (list->Items.empty() || list->Items.size() > 99)
      return false;
  }
  // The rows must rise strictly, so a repeated profile number fails as well; FindFormatOffer can
  // therefore match at most one row.
  for (size_t row = 0; row < kFormatOffers.size(); ++row) {
    const TFormatOffer& offer = kFormatOffers[row];
    if (row > 0 && offer.ProfileNumber <= kFormatOffers[row - 1].ProfileNumber)
      return false;
    // Checks every box of every row: each position k must hold a list whose kind maps to slot k.
    for (size_t k = 0; k < kChoiceBoxCount; ++k) {
      const TChoiceOffer& choice = offer.Offers[k];
      // Putting, say, an audio bit-rate list in the resolution position makes ChoiceSlot return a
      // different slot and stops the build.
      if (ChoiceSlot(choice.List->Box) != k)
        return false;
      // The default must equal an item exactly; a typo such as "1200kbps" without the space gives
      // -1 here.
      if (choice.List->IndexOf(choice.Default) < 0)
        return false;
    }
  }
  return true;
}
// Any inconsistency in the tables becomes a compile error, so a bad edit to the data cannot reach
// run time.
static_assert(OffersAreConsistent());

// A whole number of digits only, within 0..ALimit.
std::optional<int64_t> ParseDigits(std::string_view AText, int64_t ALimit) {
  // Rejecting empty text makes ".5 kbps" fail, since the whole part before the point is empty.
  if (AText.empty())
    return std::nullopt;
  int64_t value = 0;
  for (const char ch : AText) {
    // Signs, spaces and separators are all rejected; leading zeros are accepted, so "007" gives 7.
    if (ch < '0' || ch > '9')
      return std::nullopt;
    value = value * 10 + (ch - '0');
    // Checking after every digit keeps value at most ALimit before each multiplication, so it
    // cannot overflow. With ALimit 999, "1000" is rejected at its fourth digit.
    if (value > ALimit)
      return std::nullopt;
  }
  return value;
}

// Removes only the space character from both ends; tabs and other blanks stay and make ParseDigits
// fail.
std::string_view TrimSpaces(std::string_view AText) {
  while (!AText.empty() && AText.front() == ' ')
    AText.remove_prefix(1);
  while (!AText.empty() && AText.back() == ' ')
    AText.remove_suffix(1);
  return AText;
}

}  // namespace

// Compares the resolution list's address with RE0 rather than its name or items, so a different
// list with the same item would not count as audio only.
bool TFormatOffer::AudioOnly() const {
  return Offer(TChoiceKind::Resolution).List == &RE0;
}

// Among the rows shown only offer 2210 uses AB6, so only it reports true.
bool TFormatOffer::PicturesOnly() const {
  return Offer(TChoiceKind::AudioBitrate).List == &AB6;
}

// Returns the static table itself; the reference stays valid for the whole run.
const std::array<TChoiceBoxInfo, kChoiceBoxCount>& ChoiceBoxInfos() {
  return kChoiceBoxInfos;
}

// The span views the static array, so it never dangles and lists the 56 pointers in kChoiceLists
// order.
std::span<const TChoiceList* const> ChoiceLists() {
  return kChoiceLists;
}

// A linear, case-sensitive exact match on the list name; nullptr when no list has that name.
const TChoiceList* FindChoiceList(std::string_view AName) {
  for (const TChoiceList* list : kChoiceLists) {
    if (list->Name == AName)
      return list;
  }
  return nullptr;
}

// The rows in rising profile-number order, as the static_assert guarantees.
std::span<const TFormatOffer> FormatOffers() {
  return kFormatOffers;
}

// A linear scan; returns nullptr for a number no row has, for example 107.
const TFormatOffer* FindFormatOffer(int32_t AProfileNumber) {
  for (const TFormatOffer& offer : kFormatOffers) {
    if (offer.ProfileNumber == AProfileNumber)
      return &offer;
  }
  return nullptr;
}

// Example: "7.95 kbps" finds the unit at 5, trims the number "7.95", splits it into "7" and "95",
// gives 7000 plus 95 * 10 and returns 7950.
std::optional<int32_t> KbpsToBitrate(std::string_view AText) {
  const auto unit = AText.rfind("kbps");
  // The unit must end the text, so "128 kbps " or "128 kbit" fail; "128kbps" without a space
  // passes because the space is only trimmed, not required.
  if (unit == std::string_view::npos || unit + 4 != AText.size())
    return std::nullopt;
  // Spaces between the number and the unit, or before the number, are dropped here.
  const std::string_view number = TrimSpaces(AText.substr(0, unit));
  const auto point = number.find('.');
  // Without a point substr takes the whole number, and fraction stays empty.
  const std::string_view whole = number.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : number.substr(point + 1);
  // A point with nothing after it, as in "5. kbps", is rejected rather than read as 5.
  if (point != std::string_view::npos && fraction.empty())
    return std::nullopt;
  // Digits past the third decimal must be zeros: the result is a whole number of bit/s.
  while (fraction.size() > 3 && fraction.back() == '0')
    fraction.remove_suffix(1);
  // After trailing zeros are stripped, "1.2500" is left with "250" and passes, while "1.2345"
  // keeps four digits and fails, since it would need a fraction of a bit/s.
  if (fraction.size() > 3)
    return std::nullopt;
  // 2147483647, so the whole part may be at most 2147483 kbps.
  constexpr int64_t kMaxBitrate = std::numeric_limits<int32_t>::max();
  const auto kbps = ParseDigits(whole, kMaxBitrate / 1000);
  if (!kbps)
    return std::nullopt;
  // Cannot overflow: the largest whole part gives 2147483000.
  int64_t bitrate = *kbps * 1000;
  if (!fraction.empty()) {
    // At most three digits remain, so the 999 limit always holds for digits.
    const auto decimals = ParseDigits(fraction, 999);
    if (!decimals)
      return std::nullopt;
    // One decimal scales by 100, two by 10, three by 1: "5.9" adds 9 * 100 = 900 to 5000.
    int64_t scale = 1000;
    for (size_t i = 0; i < fraction.size(); ++i)
      scale /= 10;
    bitrate += *decimals * scale;
  }
  // Catches a fraction pushing past the limit: "2147483.648 kbps" gives 2147483648 and is
  // rejected.
  if (bitrate > kMaxBitrate)
    return std::nullopt;
  return static_cast<int32_t>(bitrate);
}

// Items that mean keep or none return the untouched value; other resolution, frame-rate and
// sample-rate texts are copied without checking, so any text passes. Only an unknown aspect item
// or an unreadable bit rate returns no value.
std::optional<TChoiceValue> ChoiceValue(TChoiceKind AKind, std::string_view AText) {
  TChoiceValue value;
  switch (AKind) {
    case TChoiceKind::Resolution:
      // The keep-original and no-video items both leave Text empty; anything else, even text from
      // no list, becomes the Text.
      if (AText != "保持原分辨率" && AText != "该格式无视频")
        value.Text = AText;
      return value;
    case TChoiceKind::FrameRate:
      if (AText != "保持原帧速率" && AText != "无视频")
        value.Text = AText;
      return value;
    case TChoiceKind::SampleRate:
      // The no-audio text here is SR8's item, so pictures-only offers give an empty sample-rate
      // Text.
      if (AText != "保持原采样率" && AText != "无音频")
        value.Text = AText;
      return value;
    case TChoiceKind::Aspect:
      // Both the keep-original and the no-video item return the value with an empty Text.
      if (AText == "保持原视频模式" || AText == "无视频")
        return value;
      if (AText == "普通视频4:3模式")
        value.Text = "4:3";
      else if (AText == "宽屏视频16:9模式")
        value.Text = "16:9";
      else if (AText == "宽屏视频37:20模式")
        value.Text = "37:20";
      else if (AText == "宽屏视频47:20模式")
        value.Text = "47:20";
      else
        return std::nullopt;
      return value;
    // Order matters: the no-video item is tested first, then the quality items, and only then the
    // bit-rate parsing shared with audio.
    case TChoiceKind::VideoBitrate:
      if (AText == "无视频") {
        value.Bitrate = kBitrateLeftToTarget;
        return value;
      }
      // VQ0's lone item has the same text as VQ1's item 1, so both quality lists yield level 1 for
      // it.
      if (const int32_t level = VQ1.IndexOf(AText); level >= 0) {
        value.QualityLevel = level;
        return value;
      }
      // Falling through means the video box also accepts the lossless and no-audio items and any
      // kbps text.
      [[fallthrough]];
    case TChoiceKind::AudioBitrate: {
      // Returns before parsing, since this item has no number for KbpsToBitrate.
      if (AText == "无损")
        return value;
      if (AText == "无音频") {
        value.Bitrate = kBitrateLeftToTarget;
        return value;
      }
      const auto bitrate = KbpsToBitrate(AText);
      // An item in the wrong form, such as "128 Kbps", ends here with no value.
      if (!bitrate)
        return std::nullopt;
      value.Bitrate = *bitrate;
      return value;
    }
  }
  // Reached only for a value of AKind that is none of the six kinds handled above.
  return std::nullopt;
}

// Writes two decimal digits per box in kChoiceCodeOrder; indexes 0 and 7 become "00" and "07".
std::string EncodeChoiceCode(const TChoiceIndexes& AIndexes) {
  std::string code;
  for (const TChoiceKind kind : kChoiceCodeOrder) {
    const int32_t index = AIndexes[ChoiceSlot(kind)];
    // Any index outside 0..99 yields an empty string, never a partial code.
    if (index < 0 || index > 99)
      return {};
    // Tens then units: 23 gives '2' then '3'.
    code += static_cast<char>('0' + index / 10);
    code += static_cast<char>('0' + index % 10);
  }
  return code;
}

namespace {

// Two digits per box, matching what EncodeChoiceCode writes.
constexpr size_t kChoiceCodeLength = 2 * kChoiceBoxCount;

// Checks only the length and that every character is a digit; it does not check the indexes
// against the lists' sizes.
bool IsChoiceCode(std::string_view ACode) {
  if (ACode.size() != kChoiceCodeLength)
    return false;
  for (const char ch : ACode) {
    if (ch < '0' || ch > '9')
      return false;
  }
  return true;
}

// Offset of a box's first digit in the code.
size_t CodeOffset(TChoiceKind AKind) {
  // A box's first digit sits at twice its position in kChoiceCodeOrder, so the third box starts at
  // offset 4.
  for (size_t i = 0; i < kChoiceCodeOrder.size(); ++i) {
    if (kChoiceCodeOrder[i] == AKind)
      return 2 * i;
  }
  // A kind not in kChoiceCodeOrder falls back to offset 0, the first box's digits.
  return 0;
}

}  // namespace

// The inverse of EncodeChoiceCode for a well-formed code; "99" decodes to 99 even when the box's
// list is shorter, so callers must check the index against their list.
std::optional<TChoiceIndexes> DecodeChoiceCode(std::string_view ACode) {
  if (!IsChoiceCode(ACode))
    return std::nullopt;
  // Starts at zero, so any slot whose kind is not in kChoiceCodeOrder reads index 0.
  TChoiceIndexes indexes{};
  for (const TChoiceKind kind : kChoiceCodeOrder) {
    const size_t at = CodeOffset(kind);
    // Rebuilds the index from its two digits: '1' and '2' give 12.
    indexes[ChoiceSlot(kind)] = (ACode[at] - '0') * 10 + (ACode[at + 1] - '0');
  }
  return indexes;
}

bool WriteChoiceIndex(std::string& ACode, TChoiceKind AKind, int32_t AIndex) {
  // Needs an already valid code, so it cannot build one from an empty string; on false ACode is
  // left unchanged.
  if (!IsChoiceCode(ACode) || AIndex < 0 || AIndex > 99)
    return false;
  const size_t at = CodeOffset(AKind);
  // Overwrites only this box's two digits in place, leaving the other boxes as they were.
  ACode[at] = static_cast<char>('0' + AIndex / 10);
  ACode[at + 1] = static_cast<char>('0' + AIndex % 10);
  return true;
}
