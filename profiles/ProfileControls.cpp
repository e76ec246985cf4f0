// Filling the profile controls from the catalogue and the choice lists, and reading the
// parameters from the choice boxes.
#include "profiles/ProfileControls.h"

// Clears first so a refill does not append to the old captions; position 0 is set silently, so the
// format list is not refilled here.
void FillCategoryMenu(TProfileControls& AControls) {
  AControls.CategoryMenu.Clear();
  for (const TProfileCategory& category : ProfileCategories()) {
    AControls.CategoryMenu.Add(std::string(category.Caption), category.Icon);
  }
  AControls.CategoryMenu.SetItemIndexSilently(0);
}

bool FillFormatList(TProfileControls& AControls) {
  // The formats come from whatever category the menu selects; an empty result returns before
  // Clear, so the old format list stays as it was.
  const auto formats = CategoryFormats(AControls.CategoryMenu.ItemIndex());
  if (formats.empty())
    return false;
  AControls.FormatList.Clear();
  for (size_t i = 0; i < formats.size(); ++i) {
    // The list icon follows the format's position within the category, not the format itself.
    AControls.FormatList.Add(std::string(formats[i].Caption),
                             FormatListIcon(static_cast<int32_t>(i)));
  }
  AControls.FormatList.SetItemIndex(0);
  return true;
}

std::optional<TProfilePosition> SelectedProfile(const TProfileControls& AControls) {
  const TProfilePosition position{AControls.CategoryMenu.ItemIndex(),
                                  AControls.FormatList.ItemIndex()};
  if (FindProfileFormat(position) == nullptr)
    return std::nullopt;
  return position;
}

bool FillChoiceLists(TProfileControls& AControls) {
  const auto position = SelectedProfile(AControls);
  // The offer is looked up by the profile number of the selected pair; no pair means no offer.
  const TFormatOffer* offer = position ? FindFormatOffer(ProfileNumber(*position)) : nullptr;
  if (offer == nullptr)
    return false;
  // Every box is emptied and re-enabled first, so boxes disabled for an earlier audio-only or
  // picture format do not stay disabled.
  for (TListControl& box : AControls.ChoiceBoxes) {
    box.Clear();
    box.SetEnabled(true);
  }
  for (const TChoiceKind kind : kFillOrder) {
    const TChoiceOffer& choice = offer->Offer(kind);
    TListControl& box = AControls.Box(kind);
    for (const std::string_view item : choice.List->Items)
      box.Add(std::string(item));
    box.SetItemIndex(choice.DefaultIndex());
  }
  // Disabling comes after all boxes are filled, so the disabled boxes still hold their lists and
  // defaults.
  if (offer->AudioOnly()) {
    for (const TChoiceKind kind : kVideoBoxDisableOrder)
      AControls.Box(kind).SetEnabled(false);
  }
  if (offer->PicturesOnly()) {
    AControls.Box(TChoiceKind::AudioBitrate).SetEnabled(false);
    AControls.Box(TChoiceKind::SampleRate).SetEnabled(false);
  }
  return true;
}

void StoreChoiceValue(TProfileParameters& AParams, TChoiceKind AKind, const TChoiceValue& AValue) {
  switch (AKind) {
    case TChoiceKind::Resolution:
      AParams.Video_FrameSize = AValue.Text;
      break;
    case TChoiceKind::VideoBitrate:
      // A bit-rate choice carries both a bit rate and a quality level, and both are written.
      AParams.Video_VideoBitrate = AValue.Bitrate;
      AParams.Video_VideoQuality = AValue.QualityLevel;
      break;
    case TChoiceKind::FrameRate:
      AParams.Video_FrameRate = AValue.Text;
      break;
    case TChoiceKind::Aspect:
      AParams.Video_FrameAspectRatio = AValue.Text;
      break;
    case TChoiceKind::AudioBitrate:
      AParams.Video_AudioBitrate = AValue.Bitrate;
      break;
    case TChoiceKind::SampleRate:
      AParams.Video_AudioSampleRate = AValue.Text;
      break;
  }
}

bool ReadChoices(const TProfileControls& AControls, TProfileParameters& AParams) {
  static constexpr std::array<TChoiceKind, kChoiceBoxCount> kReadOrder = {
      TChoiceKind::Resolution, TChoiceKind::FrameRate,    TChoiceKind::VideoBitrate,
      TChoiceKind::SampleRate, TChoiceKind::AudioBitrate, TChoiceKind::Aspect};
  bool allRead = true;
  for (const TChoiceKind kind : kReadOrder) {
    // Each box is read by its displayed text, not its index; a text ChoiceValue cannot read leaves
    // its parameter untouched, and the loop still goes on to the remaining boxes.
    const auto value = ChoiceValue(kind, AControls.Box(kind).Text());
    if (value) {
      StoreChoiceValue(AParams, kind, *value);
    } else {
      allRead = false;
    }
  }
  return allRead;
}

TChoiceIndexes SelectedChoiceIndexes(const TProfileControls& AControls) {
  TChoiceIndexes indexes{};
  // Position k of the result is box k of ChoiceBoxes, the ChoiceSlot order, not kChoiceCodeOrder.
  for (size_t k = 0; k < kChoiceBoxCount; ++k)
    indexes[k] = AControls.ChoiceBoxes[k].ItemIndex();
  return indexes;
}

bool SelectChoiceIndexes(TProfileControls& AControls, const TChoiceIndexes& AIndexes) {
  for (const TChoiceKind kind : kChoiceCodeOrder) {
    const int32_t index = AIndexes[ChoiceSlot(kind)];
    // A negative index is refused before SetItemIndex is asked; boxes selected before the failing
    // one keep their new selection.
    if (index < 0 || !AControls.Box(kind).SetItemIndex(index))
      return false;
  }
  return true;
}
