// The choice box that shows the value used.
#include "app/profiles/ChoiceComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "app/widgets/HintedButton.h"

TChoiceComboBox::TChoiceComboBox(QWidget* AParent) : QComboBox(AParent) {}

void TChoiceComboBox::SetShownText(const QString& AText, const QString& AHint) {
  if (AText == FShown && toolTip() == AHint)
    return;
  FShown = AText;
  setToolTip(AHint);
  SetHint(this, AHint, false);
  update();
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
