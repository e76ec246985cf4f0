// The splash window shown while the program starts: a picture the program draws itself.
#pragma once

#include <QPixmap>

// The 518x335 splash picture.
QPixmap SplashPicture();
