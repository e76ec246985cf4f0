// The video synchronisation of an output stream ("vsync"): how many times a decoded picture
// goes to the encoder, so that a constant-rate output repeats or drops pictures to keep its
// rate and a variable-rate one only drops pictures that come too early.
#pragma once

#include <cstdint>

// AMethod: 0 passes the time stamps through, 1 keeps a constant rate, 2 a variable rate, -1
// chooses by the container (AVariableRate: it takes variable rates). ASlot is the picture's
// time in the encoder's time base, from the output's start; APosition the stream's next
// output slot, moved where the synchronisation says so. Returns how many times the picture
// goes out: 0 drops it, more than 1 repeats it.
int64_t VideoSyncRepeats(int AMethod, bool AVariableRate, double ASlot, int64_t& APosition);
