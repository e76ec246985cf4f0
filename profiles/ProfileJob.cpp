// Building a job's profile, choices and output record the way the main window does on adding.
#include "profiles/ProfileJob.h"

#include <utility>

#include "profiles/ProfileControls.h"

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
  return indexes ? EncodeChoiceCode(*indexes) : std::string();
}

bool MakeProfileJob(int32_t AProfileNumber, std::string_view AChoiceCode,
                    const std::string& AInputFile, std::string_view AFolder,
                    TIfExistsPolicy APolicy, TProfileJob& AJob, std::string& AError,
                    const TFileExists& AExists) {
  const auto position = DecodeProfileNumber(AProfileNumber);
  if (!position) {
    AError = "Unknown profile number " + std::to_string(AProfileNumber) +
             " (--list-profiles shows the catalogue)";
    return false;
  }
  std::optional<TChoiceIndexes> requested;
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
  controls.CategoryMenu.SetItemIndexSilently(position->Category);
  if (!FillFormatList(controls) || !controls.FormatList.SetItemIndex(position->Format) ||
      !FillChoiceLists(controls)) {
    AError = "Profile " + std::to_string(AProfileNumber) + " cannot be selected";
    return false;
  }
  if (requested) {
    for (const TChoiceKind kind : kChoiceCodeOrder) {
      const int32_t index = (*requested)[ChoiceSlot(kind)];
      const TListControl& box = controls.Box(kind);
      if (index >= box.Count()) {
        AError = "Choice code '" + std::string(AChoiceCode) +
                 "': " + std::string(ChoiceKindName(kind)) + " index " + std::to_string(index) +
                 " is not in the list of profile " + std::to_string(AProfileNumber) + " (" +
                 std::to_string(box.Count()) + " items; --list-choices " +
                 std::to_string(AProfileNumber) + " shows them)";
        return false;
      }
    }
    SelectChoiceIndexes(controls, *requested);
  }

  AJob = TProfileJob{};
  AJob.Position = *position;
  AJob.ProfileNumber = AProfileNumber;
  AJob.Choices = SelectedChoiceIndexes(controls);
  AJob.ChoiceCode = EncodeChoiceCode(AJob.Choices);
  AJob.Params.Video_AddFileName = AInputFile;
  if (!ApplyProfile(AJob.Params, *position, AFolder, APolicy, AExists) ||
      !ReadChoices(controls, AJob.Params)) {
    AError = "Profile " + std::to_string(AProfileNumber) + " cannot be applied";
    return false;
  }
  if (!OutputOptionsFromProfile(AJob.Params, AJob.Output)) {
    AError = "Profile " + std::to_string(AProfileNumber) + " gives an unreadable number";
    return false;
  }
  return true;
}

bool ProfileOutputRecord(int32_t AProfileNumber, std::string_view AChoiceCode,
                         TOutputOptions& ARecord, std::string& AError) {
  TProfileJob job;
  if (!MakeProfileJob(AProfileNumber, AChoiceCode, {}, {}, TIfExistsPolicy::AutoRename, job, AError,
                      [](const std::string&) { return false; }))
    return false;
  ARecord = std::move(job.Output);
  return true;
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
  return {};
}
