// A job's profile as the main window makes it when a file is added: the profile controls set to
// a profile and a choice code, the current profile parameters read from them, the proposed
// output path and the job's output record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/options/OptionRecords.h"
#include "profiles/ChoiceLists.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileParameters.h"

struct TProfileJob {
  TProfilePosition Position{};
  int32_t ProfileNumber = 0;
  // Selected index of each box, by ChoiceSlot, and the same as a twelve-digit choice code.
  TChoiceIndexes Choices{};
  std::string ChoiceCode;
  // The profile's parameters with the six choices in place of size, rates, bit rates and
  // aspect; Video_OutPutFileName holds the proposed output path.
  TProfileParameters Params;
  // The output record of the job (ProfileRecord of ProfileNumber and Choices, the same as
  // OutputOptionsFromProfile of Params).
  TOutputOptions Output;
};

// An English name of a box for messages and listings ("resolution", "video bit rate", ...).
std::string_view ChoiceKindName(TChoiceKind AKind);

// The index of each box's default item for a profile, by ChoiceSlot; nothing when the catalogue
// has no such profile.
std::optional<TChoiceIndexes> DefaultChoiceIndexes(int32_t AProfileNumber);
// The same as a twelve-digit choice code; empty when the catalogue has no such profile.
std::string DefaultChoiceCode(int32_t AProfileNumber);

// Builds the job for AInputFile exactly as the window does when the file is added with profile
// AProfileNumber selected: the category and format are selected, the six boxes filled with the
// format's lists and defaults, then, when AChoiceCode is not empty, its indexes selected;
// ApplyProfile proposes the output path in AFolder under APolicy; ReadChoices takes the boxes'
// values; ProfileRecord makes the record. On failure returns false with AError
// saying why (an unknown profile number, a code that is not twelve digits, or an index that is
// not a position of its box's list) and leaves AJob unspecified.
bool MakeProfileJob(int32_t AProfileNumber, std::string_view AChoiceCode,
                    const std::string& AInputFile, std::string_view AFolder,
                    TIfExistsPolicy APolicy, TProfileJob& AJob, std::string& AError,
                    const TFileExists& AExists = PathExists);

// The output record of profile AProfileNumber with its six boxes at AChoices (selected index by
// ChoiceSlot): the profile's catalogue row with the value of each box's selected item in place
// of size, rates, bit rates and aspect, typed as the record holds them. It is the one
// derivation of a job's record: the window's run (RunRecord), velnor-convert
// (ProfileOutputRecord) and MakeProfileJob all make theirs here, and it gives what the window's
// controls give for that profile and those choices. False with AError when the profile is
// unknown, an index is not a position of its box's list, or the row gives an unreadable number.
bool ProfileRecord(int32_t AProfileNumber, const TChoiceIndexes& AChoices, TOutputOptions& ARecord,
                   std::string& AError);

// The output record of profile AProfileNumber with the choices of AChoiceCode (empty: the
// format's defaults): ProfileRecord of the code's indexes, with the messages MakeProfileJob
// gives for an unknown profile and a code that is not twelve digits. velnor-convert's
// --profile and --choices.
bool ProfileOutputRecord(int32_t AProfileNumber, std::string_view AChoiceCode,
                         TOutputOptions& ARecord, std::string& AError);
