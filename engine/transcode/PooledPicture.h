// Pictures whose memory comes from a buffer pool kept for their size.
#pragma once

#include "core/AVHandles.h"

// Makes AFrame a picture of AWidth x AHeight in AFormat whose memory comes from APool, which is
// made or remade for that size (APoolSize remembers it); AFrame is reset first. Throws
// FFmpegException when the picture cannot be had.
void PooledPicture(TBufferPoolHandle& APool, int& APoolSize, AVFrame* AFrame, AVPixelFormat AFormat,
                   int AWidth, int AHeight);
