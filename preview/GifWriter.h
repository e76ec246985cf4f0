// Writes one picture as a GIF image file through libavcodec's "gif" encoder.
#pragma once

#include <string>

#include "core/RGBBitmap.h"

// Writes ABitmap (24-bit RGB) to APath as a single-frame GIF: the picture is reduced to the
// encoder's 8-bit 3-3-2 palette by the scaler (with its dithering) and written by the "gif"
// container without a loop block. Creates or replaces APath. False with AError when a step of
// the libraries fails; a partly written file is removed.
bool WriteGifImage(const TRGBBitmap& ABitmap, const std::string& APath, std::string& AError);
