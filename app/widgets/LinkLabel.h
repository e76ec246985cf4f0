// Labels that show a link in the current skin's link colour.
#pragma once

#include <QString>

class QLabel;
class QWidget;

// A label with a link to AUrl showing AText; it does not open the link itself (connect
// linkActivated).
QLabel* MakeLinkLabel(const QString& AUrl, const QString& AText);
// Draws every link label below ARoot in the application palette's link colour again (style
// sheets do not reach the colour of links in rich text).
void RefreshLinkLabels(QWidget* ARoot);
