// Building a job's profile, choices and output record the way the main window does on adding.
#include "profiles/ProfileJob.h"

#include <array>
#include <utility>

#include "profiles/ProfileControls.h"

// The offer is indexed by slot, so entry k of the result is the default of the box at slot k.
std::optional<TChoiceIndexes> DefaultChoiceIndexes(int32_t AProfileNumber) {
  const TFormatOffer* offer = FindFormatOffer(AProfileNumber);
  if (offer == nullptr)
    return std::nullopt;
  TChoiceIndexes indexes{};
  for (size_t k = 0; k < kChoiceBoxCount; ++k)
    indexes[k] = offer->Offers[k].DefaultIndex();
  return indexes;
}

std::string DefaultChoiceCode(int32_t AProfileNumber) {
  const auto indexes = DefaultChoiceIndexes(AProfileNumber);
  // An unknown profile gives an empty string rather than a code.
  return indexes ? EncodeChoiceCode(*indexes) : std::string();
}

namespace {

std::string UnknownProfileText(int32_t AProfileNumber) {
  return "Unknown profile number " + std::to_string(AProfileNumber) +
         " (--list-profiles shows the catalogue)";
}

// Why AChoices do not fit the lists profile AProfileNumber offers; empty when they do.
std::string ChoicesMisfitText(int32_t AProfileNumber, const TFormatOffer& AOffer,
                              const TChoiceIndexes& AChoices) {
  // Kinds are checked in kChoiceCodeOrder and only the first index outside 0..count-1 is reported;
  // index 7 in a box whose list has 5 items gives a message naming that box, "index 7" and "5
  // items".
  for (const TChoiceKind kind : kChoiceCodeOrder) {
    const int32_t index = AChoices[ChoiceSlot(kind)];
    const auto count = static_cast<int32_t>(AOffer.Offer(kind).List->Items.size());
    if (index >= 0 && index < count)
      continue;
    return "Choice code '" + EncodeChoiceCode(AChoices) +
           "': " + std::string(ChoiceKindName(kind)) + " index " + std::to_string(index) +
           " is not in the list of profile " + std::to_string(AProfileNumber) + " (" +
           std::to_string(count) + " items; --list-choices " + std::to_string(AProfileNumber) +
           " shows them)";
  }
  return {};
}

// The value of each box's selected item in its parameter, in the order the window reads them.
bool StoreChoices(const TFormatOffer& AOffer, const TChoiceIndexes& AChoices,
                  TProfileParameters& AParams) {
  static constexpr std::array<TChoiceKind, kChoiceBoxCount> kReadOrder = {
      TChoiceKind::Resolution, TChoiceKind::FrameRate,    TChoiceKind::VideoBitrate,
      TChoiceKind::SampleRate, TChoiceKind::AudioBitrate, TChoiceKind::Aspect};
  bool allRead = true;
  for (const TChoiceKind kind : kReadOrder) {
    const auto& items = AOffer.Offer(kind).List->Items;
    // The index is used unchecked, so the choices must first pass ChoicesMisfitText; the value is
    // read from the list's item text, the text a box filled from that list holds.
    const auto value = ChoiceValue(kind, items[static_cast<size_t>(AChoices[ChoiceSlot(kind)])]);
    if (value)
      StoreChoiceValue(AParams, kind, *value);
    else
      allRead = false;
  }
  return allRead;
}

}  // namespace

bool ProfileRecord(int32_t AProfileNumber, const TChoiceIndexes& AChoices, TOutputOptions& ARecord,
                   std::string& AError) {
  // Both the decoding and the offer lookup must succeed: the position is needed by ApplyProfile,
  // the offer by the choice checks.
  const auto position = DecodeProfileNumber(AProfileNumber);
  const TFormatOffer* offer = FindFormatOffer(AProfileNumber);
  if (!position || offer == nullptr) {
    AError = UnknownProfileText(AProfileNumber);
    return false;
  }
  // The indexes are checked before StoreChoices, which indexes the lists without bounds checks.
  if (std::string misfit = ChoicesMisfitText(AProfileNumber, *offer, AChoices); !misfit.empty()) {
    AError = std::move(misfit);
    return false;
  }
  TProfileParameters params;
  // No folder, AutoRename and an existence test that calls every path free: no file system is
  // consulted, and since OutputOptionsFromProfile never reads the output path, the record depends
  // on profile and choices alone.
  if (!ApplyProfile(params, *position, {}, TIfExistsPolicy::AutoRename,
                    [](const std::string&) { return false; }) ||
      !StoreChoices(*offer, AChoices, params)) {
    AError = "Profile " + std::to_string(AProfileNumber) + " cannot be applied";
    return false;
  }
  // A catalogue or list text that is not a number fails here even though the profile applied.
  if (!OutputOptionsFromProfile(params, ARecord)) {
    AError = "Profile " + std::to_string(AProfileNumber) + " gives an unreadable number";
    return false;
  }
  return true;
}

bool MakeProfileJob(int32_t AProfileNumber, std::string_view AChoiceCode,
                    const std::string& AInputFile, std::string_view AFolder,
                    TIfExistsPolicy APolicy, TProfileJob& AJob, std::string& AError,
                    const TFileExists& AExists) {
  const auto position = DecodeProfileNumber(AProfileNumber);
  if (!position) {
    AError = UnknownProfileText(AProfileNumber);
    return false;
  }
  std::optional<TChoiceIndexes> requested;
  // An empty code keeps the defaults FillChoiceLists selects; any other code must decode or the
  // job fails before any control is built.
  if (!AChoiceCode.empty()) {
    requested = DecodeChoiceCode(AChoiceCode);
    if (!requested) {
      AError = "Choice code '" + std::string(AChoiceCode) + "' is not twelve digits";
      return false;
    }
  }

  // The window's controls, driven as the user drives them: category, format, then choices.
  TProfileControls controls;
  FillCategoryMenu(controls);
  // The menu was put on 0 silently; the requested category is set the same way, so only
  // FillFormatList, which reads the menu's index, fills the formats.
  controls.CategoryMenu.SetItemIndexSilently(position->Category);
  // SetItemIndex fails when the format index lies past the category's list; FillChoiceLists then
  // takes the pair from the two controls.
  if (!FillFormatList(controls) || !controls.FormatList.SetItemIndex(position->Format) ||
      !FillChoiceLists(controls)) {
    AError = "Profile " + std::to_string(AProfileNumber) + " cannot be selected";
    return false;
  }
  if (requested) {
    // The code's indexes are checked before any is selected, so a misfit is reported with its
    // reason before any box changes.
    std::string misfit =
        ChoicesMisfitText(AProfileNumber, *FindFormatOffer(AProfileNumber), *requested);
    if (!misfit.empty()) {
      AError = std::move(misfit);
      return false;
    }
    SelectChoiceIndexes(controls, *requested);
  }

  AJob = TProfileJob{};
  AJob.Position = *position;
  AJob.ProfileNumber = AProfileNumber;
  // The choices are read back from the boxes, so with no code they are the format's defaults.
  AJob.Choices = SelectedChoiceIndexes(controls);
  AJob.ChoiceCode = EncodeChoiceCode(AJob.Choices);
  // The input path is set before ApplyProfile, whose reset keeps it and whose output proposal is
  // built from it.
  AJob.Params.Video_AddFileName = AInputFile;
  if (!ApplyProfile(AJob.Params, *position, AFolder, APolicy, AExists) ||
      !ReadChoices(controls, AJob.Params)) {
    AError = "Profile " + std::to_string(AProfileNumber) + " cannot be applied";
    return false;
  }
  // The record is the one every front end derives from the profile and the choices.
  return ProfileRecord(AProfileNumber, AJob.Choices, AJob.Output, AError);
}

bool ProfileOutputRecord(int32_t AProfileNumber, std::string_view AChoiceCode,
                         TOutputOptions& ARecord, std::string& AError) {
  // One lookup both rejects an unknown profile and gives the defaults used for an empty code.
  const std::optional<TChoiceIndexes> defaults = DefaultChoiceIndexes(AProfileNumber);
  if (!defaults) {
    AError = UnknownProfileText(AProfileNumber);
    return false;
  }
  const std::optional<TChoiceIndexes> choices =
      AChoiceCode.empty() ? defaults : DecodeChoiceCode(AChoiceCode);
  if (!choices) {
    AError = "Choice code '" + std::string(AChoiceCode) + "' is not twelve digits";
    return false;
  }
  return ProfileRecord(AProfileNumber, *choices, ARecord, AError);
}

std::string_view ChoiceKindName(TChoiceKind AKind) {
  switch (AKind) {
    case TChoiceKind::Resolution:
      return "resolution";
    case TChoiceKind::VideoBitrate:
      return "video bit rate";
    case TChoiceKind::FrameRate:
      return "frame rate";
    case TChoiceKind::Aspect:
      return "aspect";
    case TChoiceKind::AudioBitrate:
      return "audio bit rate";
    case TChoiceKind::SampleRate:
      return "sample rate";
  }
  // A value outside the six enumerators gives an empty name.
  return {};
}
