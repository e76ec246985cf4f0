// Times are int64 microseconds throughout the program; this is the value for "no time".
#pragma once

#include <cstdint>

// The media libraries' value for a missing time stamp; used as "no time given".
inline constexpr int64_t AV_UNSET_TIME = static_cast<int64_t>(UINT64_C(0x8000000000000000));
