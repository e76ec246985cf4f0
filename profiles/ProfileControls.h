// The profile controls of the main window as a UI-neutral model: the category menu, the
// format list box and the six parameter choice boxes, with the operations that fill them from
// the catalogue and read the parameters back.
#pragma once

#include <array>
#include <optional>

#include "profiles/ChoiceLists.h"
#include "profiles/ListControl.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileParameters.h"

// All controls live as long as the window that binds them. Every operation here runs on the
// user-interface thread.
struct TProfileControls {
  TListControl CategoryMenu;  // category captions with their icon numbers
  TListControl FormatList;    // format captions with their list icons
  std::array<TListControl, kChoiceBoxCount> ChoiceBoxes;  // indexed by ChoiceSlot

  TListControl& Box(TChoiceKind AKind) { return ChoiceBoxes[ChoiceSlot(AKind)]; }
  const TListControl& Box(TChoiceKind AKind) const { return ChoiceBoxes[ChoiceSlot(AKind)]; }
};

// Fills the category menu with the 22 categories and places it on position 0 without running
// its change handling (the window's start-up state).
void FillCategoryMenu(TProfileControls& AControls);

// Empties the format list box, adds the formats of the menu's selected category in catalogue
// order with their list icons, and selects position 0, which always runs the format list's
// change handling. False, with nothing changed, when no category is selected.
bool FillFormatList(TProfileControls& AControls);

// The (category, format) pair that the menu and the format list box select, or nothing when
// the pair is not in the catalogue.
std::optional<TProfilePosition> SelectedProfile(const TProfileControls& AControls);

// Fills the six boxes with the lists the selected format offers: empties and enables all six;
// then, box by box in kFillOrder, adds the list's items and selects the default, whose change
// handling runs before the next box is filled; for an audio-only format finally disables the
// four video boxes in kVideoBoxDisableOrder, for animated pictures the two sound boxes. False,
// with nothing changed, when the selected pair is not in the catalogue.
bool FillChoiceLists(TProfileControls& AControls);

// Sets Video_FrameSize, Video_FrameRate, Video_VideoBitrate, Video_AudioSampleRate,
// Video_AudioBitrate and Video_FrameAspectRatio to the ChoiceValue of the six boxes' selected
// texts, leaving every other parameter alone. A box whose text gives no value leaves its
// parameter unchanged and makes the result false.
bool ReadChoices(const TProfileControls& AControls, TProfileParameters& AParams);

// Writes a box's parameter from a value of ChoiceValue.
void StoreChoiceValue(TProfileParameters& AParams, TChoiceKind AKind, const TChoiceValue& AValue);

// The selected index of each box.
TChoiceIndexes SelectedChoiceIndexes(const TProfileControls& AControls);

// Selects the given indexes in kChoiceCodeOrder; every selection runs that box's change
// handling. Stops at the first index that is not a position of its box's list and gives false.
bool SelectChoiceIndexes(TProfileControls& AControls, const TChoiceIndexes& AIndexes);
