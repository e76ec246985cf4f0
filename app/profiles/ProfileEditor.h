// Ties the profile controls to the job list: a category, format or choice the user picks goes
// into the selected job at once, a selected job shows its profile in the controls, and the
// choice boxes show the values the profile really uses.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/jobs/Job.h"
#include "profiles/ChoiceLists.h"

class QComboBox;
class QMenu;
class QToolButton;
class TChoiceComboBox;
class TJobListModel;
class TJobListView;
struct TProfileControls;

// UI thread only. Lives as long as the controls, the list and the boxes it is given.
class TProfileEditor {
 public:
  // ABoxes are the six choice boxes by ChoiceSlot. AFreeName gives the output name a row's job
  // takes when its extension changes (the free-name rule).
  TProfileEditor(TProfileControls& AControls, TJobListModel& AJobs, TJobListView& AView,
                 const std::array<TChoiceComboBox*, kChoiceBoxCount>& ABoxes,
                 std::function<std::string(int ARow, const std::string& AName)> AFreeName);

  // Binds the controls to their widgets (the category button, the category menu with its
  // buttons "category0"..., the format list and the choice boxes) and their changes to the
  // handlings below.
  void Bind(QToolButton* ACategoryButton, QMenu* ACategoryMenu, QComboBox* AFormats);

  // The handlings of the controls' changes (each runs also when the program selects).
  void CategoryChosen();
  void FormatChosen();
  void ChoiceChanged();
  // Puts a saved profile into the controls as the user would choose it: its category, format
  // and choices, which the selected job (if any) takes. False when the catalogue has no such
  // profile or a choice is not in its list.
  bool ApplySaved(const TJobProfile& AProfile);
  // Shows ARow's profile in the controls, leaving the job as it is. False when its profile is
  // not one of the catalogue's (the controls may then show part of it).
  bool ShowJob(int ARow);

  // While a run goes on the format list and the choice boxes are locked; unlocked, the video
  // boxes stay disabled for an audio-only format, the sound boxes for animated pictures.
  void SetLocked(bool ALocked);
  // A finished job's row describes the file it wrote: while one is selected its category,
  // format and choices are locked too (a change would name another file than the one on the
  // disk). Called when the selection or the selected job's state changes.
  void FollowSelection();

  // The profile the controls show, or nothing when no format is selected.
  std::optional<TJobProfile> ControlsProfile() const;

 private:
  // The boxes show the values the controls' profile uses, with a hint where a disc standard
  // fixes one.
  void ShowUsedValues();

  TProfileControls& FControls;
  TJobListModel& FJobs;
  TJobListView& FView;
  std::array<TChoiceComboBox*, kChoiceBoxCount> FBoxes;
  std::function<std::string(int ARow, const std::string& AName)> FFreeName;
  // The selected row's job has finished: its output exists as its profile made it.
  bool SelectedJobFinished() const;
  void ApplyLock();

  QComboBox* FFormats = nullptr;  // the format list's widget
  bool FRunLocked = false;        // a run goes on
  bool FShowingJob = false;       // inside ShowJob
  bool FFillingChoices = false;   // the format handling fills the choice boxes
};
