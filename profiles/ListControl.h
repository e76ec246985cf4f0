// A UI-neutral list control: items, one selected index, an enabled state and the change
// notification that runs on every selection the program or the user makes. The category menu,
// the format list box and the six choice boxes are such lists; a window binds its widgets to
// them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TListItem {
  std::string Caption;
  int32_t ImageIndex = -1;  // -1: no image
};

class TListControl {
 public:
  // The control's change handling. Runs after every SetItemIndex, also when the same index is
  // set again, before SetItemIndex returns. It may change this or other controls.
  std::function<void()> OnChange;
  // Tells a bound view to show the control again: runs after any change of items, selection or
  // enabled state (for a selection, before OnChange).
  std::function<void()> OnUpdate;

  const std::vector<TListItem>& Items() const { return items_; }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Selected position, -1 for none.
  int32_t ItemIndex() const { return itemIndex_; }
  // Caption of the selected item; empty when none is selected.
  std::string Text() const;
  bool Enabled() const { return enabled_; }

  // Removes every item and the selection. Not a change of selection: OnChange does not run.
  void Clear();
  void Add(std::string ACaption, int32_t AImageIndex = -1);
  // Selects position AIndex (-1 for none) and runs OnChange. False, with nothing changed and
  // no notification, when AIndex is not -1 and not a position of an item.
  bool SetItemIndex(int32_t AIndex);
  // Selects position AIndex like SetItemIndex but without the change handling.
  bool SetItemIndexSilently(int32_t AIndex);
  void SetEnabled(bool AEnabled);

 private:
  void Notify(const std::function<void()>& AHandler);

  std::vector<TListItem> items_;
  int32_t itemIndex_ = -1;
  bool enabled_ = true;
};
