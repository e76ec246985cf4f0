// The choice box that shows the value used.
#include "app/profiles/ChoiceComboBox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "app/widgets/HintedButton.h"

namespace {

// What assistive technology reads of the box: its value is what the box shows (a value a disc
// standard fixes, in place of the selected item), and its description, where the box has none of
// its own, the hint that says why (its tooltip).
// Its one child is the list of its items, as for any combo box.
class TChoiceBoxAccessible final : public QAccessibleWidget {
 public:
  explicit TChoiceBoxAccessible(TChoiceComboBox* ABox)
      : QAccessibleWidget(ABox, QAccessible::ComboBox) {}

  QString text(QAccessible::Text AKind) const override {
    switch (AKind) {
      case QAccessible::Value:
        return Box()->ShownText();
      default:
        return QAccessibleWidget::text(AKind);
    }
  }
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int AIndex) const override {
    return AIndex == 0 ? QAccessible::queryAccessibleInterface(Box()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* AChild) const override {
    return AChild != nullptr && AChild->object() == Box()->view() ? 0 : -1;
  }
  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& AAction) override {
    if (AAction == showMenuAction() || AAction == pressAction())
      Box()->showPopup();
    else
      QAccessibleWidget::doAction(AAction);
  }

 private:
  TChoiceComboBox* Box() const { return static_cast<TChoiceComboBox*>(widget()); }
};

QAccessibleInterface* ChoiceBoxFactory(const QString&, QObject* AObject) {
  if (auto* box = qobject_cast<TChoiceComboBox*>(AObject))
    return new TChoiceBoxAccessible(box);
  return nullptr;
}

}  // namespace

TChoiceComboBox::TChoiceComboBox(QWidget* AParent) : QComboBox(AParent) {
  static const bool installed = [] {
    QAccessible::installFactory(ChoiceBoxFactory);
    return true;
  }();
  (void)installed;
}

void TChoiceComboBox::SetShownText(const QString& AText, const QString& AHint) {
  if (AText == FShown && toolTip() == AHint)
    return;
  FShown = AText;
  setToolTip(AHint);
  SetHint(this, AHint, false);
  update();
  QAccessibleValueChangeEvent changed(this, ShownText());
  QAccessible::updateAccessibility(&changed);
}

QString TChoiceComboBox::ShownText() const {
  return FShown.isEmpty() ? currentText() : FShown;
}

void TChoiceComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  if (!FShown.isEmpty())
    option.currentText = FShown;
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
