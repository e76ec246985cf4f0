// A command set: buttons and menu items that are enabled and disabled together.
#pragma once

#include <QAction>
#include <QWidget>
#include <variant>
#include <vector>

class TCommandSet {
 public:
  TCommandSet() = default;
  TCommandSet(std::initializer_list<std::variant<QWidget*, QAction*>> AMembers)
      : FMembers(AMembers) {}

  void SetEnabled(bool AEnabled) const {
    for (const auto& member : FMembers)
      std::visit([AEnabled](auto* AItem) { AItem->setEnabled(AEnabled); }, member);
  }
  // True when every member is enabled.
  bool Enabled() const {
    for (const auto& member : FMembers) {
      if (!std::visit([](auto* AItem) { return AItem->isEnabled(); }, member))
        return false;
    }
    return true;
  }

 private:
  std::vector<std::variant<QWidget*, QAction*>> FMembers;
};
