// The process-wide codec lock.
#pragma once

#include <mutex>

// Held around every codec open and close and every stream-information probe, process-wide.
std::mutex& CodecLock();
