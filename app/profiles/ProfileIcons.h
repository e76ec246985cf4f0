// The category and format list icons, drawn by the program itself.
#pragma once

#include <QIcon>

// The icon of a category in the category menu (48x48), by the category's menu position.
QIcon CategoryIcon(int ACategory);
// The list icon of a format (32x32): image 0 or 1 of the list strip.
QIcon FormatImage(int AImage);
// The icon of the user's own profiles in the category menu (48x48).
QIcon MyProfilesIcon();
