// Assistive technology for a drop-down menu of tiles (the category menu: tool buttons laid out in
// a grid inside one widget action). Qt presents a menu by its actions, so the tiles would not be
// in the accessibility tree at all: here the menu presents its tiles as its items, each a menu
// item named by its caption, checked when it is the chosen one, that a press picks.
#pragma once

#include <QList>

class QMenu;
class QToolButton;

// ATiles, in their order, become the items AMenu presents, and AMenu the one child of AOpener,
// the button that opens it. Installs the accessibility factory the first time.
void MakeTilesAccessible(QToolButton* AOpener, QMenu* AMenu, const QList<QToolButton*>& ATiles);
