// Picture buttons whose hint shows in the status bar while the mouse is over them.
#pragma once

#include <QSize>
#include <QString>

class QToolButton;
class QWidget;

// The dynamic property that holds a control's status-bar hint.
inline constexpr const char* kHintProperty = "statusHint";

// Gives AWidget its status-bar hint; a picture-only control also gets it as tooltip and as
// accessible name.
void SetHint(QWidget* AWidget, const QString& AHint, bool APictureOnly);
QString HintOf(const QWidget* AWidget);

// A picture-only tool button with its object name, an icon from the resources and its hint.
QToolButton* HintedButton(const QString& AObjectName, const QString& AIcon, const QString& AHint,
                          QSize AIconSize);
