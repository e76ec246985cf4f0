// The UI-neutral list control.
#include "profiles/ListControl.h"

std::string TListControl::Text() const {
  if (itemIndex_ < 0 || itemIndex_ >= Count())
    return {};
  return items_[static_cast<size_t>(itemIndex_)].Caption;
}

void TListControl::Clear() {
  items_.clear();
  itemIndex_ = -1;
  Notify(OnUpdate);
}

void TListControl::Add(std::string ACaption, int32_t AImageIndex) {
  items_.push_back(TListItem{std::move(ACaption), AImageIndex});
  Notify(OnUpdate);
}

bool TListControl::SetItemIndex(int32_t AIndex) {
  if (!SetItemIndexSilently(AIndex))
    return false;
  Notify(OnChange);
  return true;
}

bool TListControl::SetItemIndexSilently(int32_t AIndex) {
  if (AIndex < -1 || AIndex >= Count())
    return false;
  itemIndex_ = AIndex;
  Notify(OnUpdate);
  return true;
}

void TListControl::SetEnabled(bool AEnabled) {
  enabled_ = AEnabled;
  Notify(OnUpdate);
}

void TListControl::Notify(const std::function<void()>& AHandler) {
  // A copy, so that a handler may replace or clear the control's handlers while it runs.
  const std::function<void()> handler = AHandler;
  if (handler)
    handler();
}
