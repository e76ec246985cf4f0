// Hints of controls.
#include "app/widgets/HintedButton.h"

#include <QIcon>
#include <QToolButton>
#include <QVariant>

void SetHint(QWidget* AWidget, const QString& AHint, bool APictureOnly) {
  // The property is always set, and HintOf reads it back. Controls with text of their own keep
  // their tooltip and accessible name.
  AWidget->setProperty(kHintProperty, AHint);
  if (APictureOnly) {
    AWidget->setToolTip(AHint);
    AWidget->setAccessibleName(AHint);
  }
}

QString HintOf(const QWidget* AWidget) {
  // A widget without the property gives an invalid QVariant, which converts to an empty string.
  return AWidget->property(kHintProperty).toString();
}

QToolButton* HintedButton(const QString& AObjectName, const QString& AIcon, const QString& AHint,
                          QSize AIconSize) {
  auto* button = new QToolButton;
  button->setObjectName(AObjectName);
  button->setIcon(QIcon(AIcon));
  button->setIconSize(AIconSize);
  // Auto-raise draws the button flat until the mouse is over it.
  button->setAutoRaise(true);
  SetHint(button, AHint, true);
  return button;
}
