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
  void Add(std::variant<QWidget*, QAction*> AMember) { FMembers.push_back(AMember); }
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

// The set of AWindow's buttons and menu items with these object names.
inline TCommandSet CommandSetOf(const QWidget* AWindow, std::initializer_list<const char*> ANames) {
  TCommandSet set;
  for (const char* name : ANames) {
    const QString objectName = QString::fromUtf8(name);
    if (auto* item = AWindow->findChild<QAction*>(objectName))
      set.Add(item);
    else
      set.Add(AWindow->findChild<QWidget*>(objectName));
  }
  return set;
}
