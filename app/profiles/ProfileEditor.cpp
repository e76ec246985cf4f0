// The profile controls and the selected job.
#include "app/profiles/ProfileEditor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMenu>
#include <QToolButton>
#include <utility>

#include "app/jobs/JobListModel.h"
#include "app/jobs/JobListView.h"
#include "app/jobs/JobPlan.h"
#include "app/profiles/ChoiceComboBox.h"
#include "app/profiles/ProfileBinding.h"
#include "app/profiles/ProfileIcons.h"
#include "profiles/ProfileControls.h"
#include "profiles/ProfileParameters.h"

TProfileEditor::TProfileEditor(
    TProfileControls& AControls, TJobListModel& AJobs, TJobListView& AView,
    const std::array<TChoiceComboBox*, kChoiceBoxCount>& ABoxes,
    std::function<std::string(int ARow, const std::string& AName)> AFreeName)
    : FControls(AControls),
      FJobs(AJobs),
      FView(AView),
      FBoxes(ABoxes),
      FFreeName(std::move(AFreeName)) {}

// BindCategoryButton runs before the wrapper below so that the wrapper keeps the OnUpdate it set
// and calls it first. Reversing the two would leave the checked menu buttons unwrapped or
// overwritten.
void TProfileEditor::Bind(QToolButton* ACategoryButton, QMenu* ACategoryMenu, QComboBox* AFormats) {
  BindCategoryButton(FControls.CategoryMenu, ACategoryButton);
  // Only menu children named with the "category" prefix become selectable items; any other tool
  // button in the menu is ignored.
  auto items = ACategoryMenu->findChildren<QToolButton*>();
  items.removeIf(
      [](const QToolButton* AItem) { return !AItem->objectName().startsWith(u"category"); });
  for (QToolButton* item : items) {
    // mid(8) drops the eight-letter "category" prefix, so "category12" selects index 12.
    const int category = item->objectName().mid(8).toInt();
    QObject::connect(item, &QToolButton::clicked, ACategoryMenu, [this, ACategoryMenu, category] {
      ACategoryMenu->close();
      // SetItemIndex runs the menu's OnChange as well, so a click leads on to CategoryChosen.
      FControls.CategoryMenu.SetItemIndex(category);
    });
  }
  const auto showCategory = FControls.CategoryMenu.OnUpdate;
  // The button list is captured by value, so the lambda still has it after Bind returns. After
  // each update, exactly the button whose name matches the index is checked; for example, index 3
  // checks "category3".
  FControls.CategoryMenu.OnUpdate = [this, items, showCategory] {
    showCategory();
    const QString selected = QStringLiteral("category%1").arg(FControls.CategoryMenu.ItemIndex());
    for (QToolButton* item : items)
      item->setChecked(item->objectName() == selected);
  };
  FControls.CategoryMenu.OnChange = [this] { CategoryChosen(); };
  FFormats = AFormats;
  BindComboBox(FControls.FormatList, AFormats, [](int AImage) { return FormatImage(AImage); });
  FControls.FormatList.OnChange = [this] { FormatChosen(); };
  for (const TChoiceBoxInfo& info : ChoiceBoxInfos()) {
    TListControl& control = FControls.Box(info.Kind);
    BindComboBox(control, FBoxes[ChoiceSlot(info.Kind)]);
    control.OnChange = [this] { ChoiceChanged(); };
  }
}

void TProfileEditor::CategoryChosen() {
  // Selects the category's first format, whose handling follows.
  FillFormatList(FControls);
}

// Filling the lists selects each box's default, which runs every box's OnChange. FFillingChoices
// makes ChoiceChanged ignore those calls, so the job takes the defaults here in one step.
void TProfileEditor::FormatChosen() {
  // The defaults the lists select belong to the new format: no job takes them one by one.
  FFillingChoices = true;
  FillChoiceLists(FControls);
  FFillingChoices = false;
  // Inside ShowJob the job must stay as it is, so only the lists are refilled.
  if (FShowingJob)
    return;
  ShowUsedValues();
  const int row = FView.SelectedRow();
  const auto profile = ControlsProfile();
  if (row < 0 || !profile || SelectedJobFinished())
    return;
  FJobs.SetProfile(row, *profile);
  const std::string& current = FJobs.Job(row).OutputName;
  // The output name is renamed only when the new plan's extension changes it. FFreeName then picks
  // the name under the free-name rule.
  const std::string name = ReplaceExtension(current, FJobs.Plan(row).Extension);
  if (name != current)
    FJobs.SetOutputName(row, FFreeName(row, name));
  FView.setFocus();
}

void TProfileEditor::ChoiceChanged() {
  if (FFillingChoices || FShowingJob)
    return;
  ShowUsedValues();
  const int row = FView.SelectedRow();
  const auto profile = ControlsProfile();
  if (row < 0 || !profile || SelectedJobFinished())
    return;
  // Only the box's own choice changes: the format stays the job's.
  TJobProfile changed = FJobs.Job(row).Profile;
  changed.Choices = profile->Choices;
  FJobs.SetProfile(row, changed);
  FView.setFocus();
}

bool TProfileEditor::ApplySaved(const TJobProfile& AProfile) {
  const auto position = DecodeProfileNumber(AProfile.ProfileNumber);
  if (!position)
    return false;
  // The category is set without its handling: the format chosen next runs the cascade once.
  FControls.CategoryMenu.SetItemIndexSilently(position->Category);
  return FillFormatList(FControls) && FControls.FormatList.SetItemIndex(position->Format) &&
         SelectChoiceIndexes(FControls, AProfile.Choices);
}

bool TProfileEditor::ShowJob(int ARow) {
  const TJobProfile profile = FJobs.Job(ARow).Profile;
  const auto position = DecodeProfileNumber(profile.ProfileNumber);
  if (!position)
    return false;
  // While FShowingJob is set, FormatChosen and ChoiceChanged leave the job alone. The flag is
  // cleared whether or not the chain succeeded.
  FShowingJob = true;
  const bool shown = FControls.CategoryMenu.SetItemIndexSilently(position->Category) &&
                     FillFormatList(FControls) &&
                     FControls.FormatList.SetItemIndex(position->Format) &&
                     SelectChoiceIndexes(FControls, profile.Choices);
  FShowingJob = false;
  if (shown)
    ShowUsedValues();
  // Runs even when showing failed, so the lock follows the job now selected.
  ApplyLock();
  return shown;
}

void TProfileEditor::SetLocked(bool ALocked) {
  FRunLocked = ALocked;
  ApplyLock();
}

void TProfileEditor::FollowSelection() {
  ApplyLock();
}

bool TProfileEditor::SelectedJobFinished() const {
  const int row = FView.SelectedRow();
  // A selection outside the model's rows counts as not finished.
  if (row < 0 || row >= FJobs.Count())
    return false;
  const TJobState state = FJobs.Job(row).State;
  return state == TJobState::Finished || state == TJobState::FinishedEarlier;
}

// Worked cases: during a run with an unfinished job selected, the category stays enabled while the
// format and all boxes are disabled. With a finished job selected, everything is disabled. When
// nothing is locked, an audio-only format disables the four video kinds, and a pictures-only
// format disables the other kinds.
void TProfileEditor::ApplyLock() {
  const bool finished = SelectedJobFinished();
  const bool locked = FRunLocked || finished;
  // A run leaves the category to choose (for the jobs added later); a finished job does not.
  FControls.CategoryMenu.SetEnabled(!finished);
  FControls.FormatList.SetEnabled(!locked);
  const auto position = SelectedProfile(FControls);
  const TProfileFormat* format = position ? FindProfileFormat(*position) : nullptr;
  const bool audioOnly = format != nullptr && IsAudioOnly(*format);
  const bool picturesOnly = format != nullptr && IsPicturesOnly(*format);
  for (const TChoiceKind kind : kFillOrder) {
    const bool video = kind == TChoiceKind::Resolution || kind == TChoiceKind::VideoBitrate ||
                       kind == TChoiceKind::Aspect || kind == TChoiceKind::FrameRate;
    FControls.Box(kind).SetEnabled(!locked && !(video ? audioOnly : picturesOnly));
  }
}

std::optional<TJobProfile> TProfileEditor::ControlsProfile() const {
  const auto position = SelectedProfile(FControls);
  if (!position)
    return std::nullopt;
  return TJobProfile{ProfileNumber(*position), SelectedChoiceIndexes(FControls)};
}

void TProfileEditor::ShowUsedValues() {
  const auto profile = ControlsProfile();
  // Without a selected format, a default TJobPlan is used. Boxes with no fixed value then get an
  // empty text and hint.
  const TJobPlan plan = profile ? PlanJob(*profile) : TJobPlan();
  for (const TChoiceBoxInfo& info : ChoiceBoxInfos()) {
    const auto fixed = FixedChoiceText(plan, info.Kind);
    FBoxes[ChoiceSlot(info.Kind)]->SetShownText(
        fixed ? QString::fromStdString(*fixed) : QString(),
        fixed ? QString::fromStdString(FixedChoiceHint(plan, *fixed)) : QString());
  }
  // A screen reader hears the picture size the output gets (the one the resolution box shows,
  // which a disc standard may fix), and what else it gets, with the format.
  if (FFormats != nullptr) {
    QString name = QCoreApplication::translate("TMainWindowLayout", "输出格式");
    // The size is appended only for a valid plan with a set frame size; for example, 1280 by 720
    // adds " 1280*720" to the name.
    if (plan.Valid && plan.Used.FrameSize.IsSet())
      name +=
          QStringLiteral(" %1*%2").arg(plan.Used.FrameSize.Width).arg(plan.Used.FrameSize.Height);
    FFormats->setAccessibleName(name);
    FFormats->setAccessibleDescription(plan.Valid ? QString::fromStdString(PlanSummary(plan))
                                                  : QString());
  }
}
