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

// The last picture of a stream keeps its display time, which ends at slot AEndSlot (encoder's
// time base, from the output's start): at a constant rate it is repeated up to that slot; at a
// variable rate, or with the time stamps passed through, it goes out once more one slot before
// the end. APosition (the stream's next slot) moves to where the repetition starts. Returns how
// many times the picture goes out again: 0 when the stream reaches AEndSlot already.
int64_t LastPictureRepeats(int AMethod, bool AVariableRate, int64_t AEndSlot, int64_t& APosition);
