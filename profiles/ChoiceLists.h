// The six parameter choice boxes: their item lists, which lists each format offers with which
// default, the parameter value of a selected item, and the twelve-digit choice code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The six boxes, in the order of the offer table's columns.
enum class TChoiceKind { Resolution, VideoBitrate, FrameRate, Aspect, AudioBitrate, SampleRate };

inline constexpr size_t kChoiceBoxCount = 6;

constexpr size_t ChoiceSlot(TChoiceKind AKind) {
  return static_cast<size_t>(AKind);
}

// How the window presents a box: the parameter it chooses (a name a front end may build its
// control's name from), its label and the page it sits on.
struct TChoiceBoxInfo {
  TChoiceKind Kind = TChoiceKind::Resolution;
  std::string_view Name;
  std::string_view Label;
  std::string_view Page;
};
// Indexed by ChoiceSlot.
const std::array<TChoiceBoxInfo, kChoiceBoxCount>& ChoiceBoxInfos();

// Order in which FillChoiceLists fills and selects the boxes.
inline constexpr std::array<TChoiceKind, kChoiceBoxCount> kFillOrder = {
    TChoiceKind::Resolution,   TChoiceKind::VideoBitrate, TChoiceKind::FrameRate,
    TChoiceKind::AudioBitrate, TChoiceKind::SampleRate,   TChoiceKind::Aspect};
// Order in which FillChoiceLists disables the video boxes of an audio-only format.
inline constexpr std::array<TChoiceKind, 4> kVideoBoxDisableOrder = {
    TChoiceKind::Resolution, TChoiceKind::VideoBitrate, TChoiceKind::Aspect,
    TChoiceKind::FrameRate};
// Order of the boxes' two-digit positions in the choice code; also the order in which a
// job's choices are selected again.
inline constexpr std::array<TChoiceKind, kChoiceBoxCount> kChoiceCodeOrder = {
    TChoiceKind::Resolution, TChoiceKind::VideoBitrate, TChoiceKind::AudioBitrate,
    TChoiceKind::Aspect,     TChoiceKind::FrameRate,    TChoiceKind::SampleRate};

// A named list of item texts for one box ("RE1", "VB5", ...).
struct TChoiceList {
  std::string_view Name;
  TChoiceKind Box = TChoiceKind::Resolution;
  std::span<const std::string_view> Items;
  // Position of an item text, or -1.
  constexpr int32_t IndexOf(std::string_view AText) const {
    for (size_t i = 0; i < Items.size(); ++i) {
      if (Items[i] == AText)
        return static_cast<int32_t>(i);
    }
    return -1;
  }
};

// A list that a format offers in one box and the item selected by default.
struct TChoiceOffer {
  const TChoiceList* List = nullptr;
  std::string_view Default;
  int32_t DefaultIndex() const { return List->IndexOf(Default); }
};

// What one format offers in the six boxes, indexed by ChoiceSlot.
struct TFormatOffer {
  int32_t ProfileNumber = 0;
  std::array<TChoiceOffer, kChoiceBoxCount> Offers;
  const TChoiceOffer& Offer(TChoiceKind AKind) const { return Offers[ChoiceSlot(AKind)]; }
  // True when the format offers the no-video lists (its video boxes are disabled).
  bool AudioOnly() const;
  // True when the format offers the no-sound lists (its sound boxes are disabled).
  bool PicturesOnly() const;
};

// Every list, RE0 to SR8.
std::span<const TChoiceList* const> ChoiceLists();
// A list by name, or nullptr.
const TChoiceList* FindChoiceList(std::string_view AName);
// The offers of all 162 formats, in catalogue order.
std::span<const TFormatOffer> FormatOffers();
// The offers of one profile number, or nullptr.
const TFormatOffer* FindFormatOffer(int32_t AProfileNumber);

// The parameter value of a selected item. Text boxes (resolution, frame rate, aspect, sample
// rate) give Text, empty for "keep the input's" and for the no-sound item; the bit-rate boxes
// give Bitrate in bit/s, kBitrateLeftToTarget (-1000) for the no-video and no-sound items, -1
// (not given) for the lossless item "无损". An item of the quality list ("高质量", "标准",
// "较小文件") in the video bit-rate box gives its QualityLevel (0, 1, 2: the better quality
// first) and no bit rate.
struct TChoiceValue {
  std::string Text;
  int32_t Bitrate = -1;
  int32_t QualityLevel = -1;
  bool operator==(const TChoiceValue&) const = default;
};
// The quality levels of the quality list.
inline constexpr int32_t kQualityLevelCount = 3;

// The value of a box's selected text, or nothing when the text is not an item the box can
// hold (an unknown aspect, a bit rate that is not "<number> kbps" with a whole number of bit/s
// that fits 32 bits). "5.15 kbps" is exactly 5150: decimals are read digit by digit.
std::optional<TChoiceValue> ChoiceValue(TChoiceKind AKind, std::string_view AText);

// The bit rate in bit/s of "<number> kbps" ("816 kbps", "7.95 kbps"), or nothing.
std::optional<int32_t> KbpsToBitrate(std::string_view AText);

// Selected item index per box, indexed by ChoiceSlot; -1 when a box has no selection.
using TChoiceIndexes = std::array<int32_t, kChoiceBoxCount>;

// Twelve digits: the indexes in kChoiceCodeOrder, two digits each ("0" before an index below
// 10). Empty when an index lies outside 0..99.
std::string EncodeChoiceCode(const TChoiceIndexes& AIndexes);
// The indexes of a twelve-digit code, or nothing when the text is not twelve digits.
std::optional<TChoiceIndexes> DecodeChoiceCode(std::string_view ACode);
// Writes one box's index into its two positions of a twelve-digit code, keeping the other
// ten digits. False, with the code unchanged, when the code is not twelve digits or the index
// lies outside 0..99.
bool WriteChoiceIndex(std::string& ACode, TChoiceKind AKind, int32_t AIndex);
