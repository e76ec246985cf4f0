// velnor-convert's edits of every output: a cut (--start, --end, --duration) and a turn
// (--rotate, --hflip, --vflip), read from the command line, checked against each input, and
// put into the output record.
#pragma once

#include <cstdint>
#include <string>

#include "core/MediaTime.h"
#include "engine/options/OptionRecords.h"

struct TEditArgs {
  int64_t Start = AV_UNSET_TIME;           // --start, µs into the input
  int64_t End = AV_UNSET_TIME;             // --end, µs into the input
  int64_t Duration = AV_UNSET_TIME;        // --duration, µs
  TPictureTurn Turn = TPictureTurn::None;  // --rotate
  bool MirrorHorizontal = false;           // --hflip
  bool MirrorVertical = false;             // --vflip
  // Whether any edit needs to know the input (its length or picture size).
  bool NeedsInput() const;
};

// The "Editing" part of velnor-convert's --help.
std::string EditUsage();

// A time given as seconds ("90", "12.5") or as [HH:]MM:SS[.mmm] ("01:30", "1:02:03.250"),
// in µs; false when AText is neither or is negative.
bool ParseTimeArg(const std::string& AText, int64_t& AMicros);
// "HH:MM:SS.mmm" of a time in µs, as the messages name times.
std::string EditTimeText(int64_t AMicros);

// True when AName is an edit option that takes a value; AError is then empty or says what is
// wrong with AValue, naming it.
bool IsEditOption(const std::string& AName);
// True when AArg is an edit switch (--hflip, --vflip), which it sets in AEdits.
bool SetEditSwitch(const std::string& AArg, TEditArgs& AEdits);
bool SetEditOption(const std::string& AName, const std::string& AValue, TEditArgs& AEdits,
                   std::string& AError);
// The checks of the edits among themselves: the end after the start, not both --end and
// --duration, a duration above 0.
bool CheckEditArgs(const TEditArgs& AEdits, std::string& AError);
// The checks against one input of ADuration µs (-1 unknown): the start before its end.
bool CheckEditsForInput(const TEditArgs& AEdits, const std::string& AInput, int64_t ADuration,
                        std::string& AError);
// The edits as the output record holds them: TimeStart and TimeLength, Turn and the mirrors.
void ApplyEdits(const TEditArgs& AEdits, TOutputOptions& ARecord);
