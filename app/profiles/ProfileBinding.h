// Binds the profile model's list controls to Qt widgets: a combo box shows a TListControl (its
// captions in the window's language) and hands the user's choice back to it; the category button
// shows the selected category.
#pragma once

#include <QComboBox>
#include <QIcon>
#include <QToolButton>
#include <functional>

#include "profiles/ListControl.h"

// Shows AControl in ABox (items, selection, enabled state) whenever the control tells its view to
// update, and selects in the control what the user picks in the box (which runs the control's
// change handling). AIcon gives an item's icon from its image index; may be empty.
void BindComboBox(TListControl& AControl, QComboBox* ABox,
                  std::function<QIcon(int AImageIndex)> AIcon = {});

// Shows the selected item of the category menu on its button: the caption and the icon of the
// item's position.
void BindCategoryButton(TListControl& AControl, QToolButton* AButton);
