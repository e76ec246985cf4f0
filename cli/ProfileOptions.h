// velnor-convert's profile options: --profile and --choices make each output record from the
// profile catalogue exactly as the main window does when a file is added; --list-profiles and
// --list-choices print the catalogue and a format's choice lists.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ConvertOptions.h"
#include "engine/options/OptionRecords.h"

class TFFEngine;

struct TProfileArgs {
  int32_t Profile = 0;     // --profile N, or a saved profile's; 0 none
  std::string ChoiceCode;  // --choices CODE; empty: the format's default choices
  bool ListProfiles = false;
  int32_t ListChoices = 0;  // --list-choices N; 0 none

  bool Listing() const { return ListProfiles || ListChoices != 0; }
};

// Takes the profile options ("--profile N", "--profile=N", "--profile NAME", "--profile-file
// FILE", "--choices CODE", "--list-profiles", "--list-choices N") out of AArgv, the arguments
// after the program name, and leaves every other argument in its order; nothing after "--" is
// looked at. A --profile value that is not a whole number names a saved profile of the user's
// folder (TUserProfileStore); it and --profile-file give Profile and ChoiceCode from the saved
// profile, once CheckUserProfile finds its format still in the catalogue. The listing options stand
// alone: other arguments with them are a usage error. The numbers and the code are
// checked against the catalogue. Returns false with a one-line reason in AError for a usage
// error. When a profile is given and neither "--ext" nor "-o"/"--output" is, "--ext" with the
// profile's output extension is added, so that the outputs are named after the profile; "--ext"
// together with --profile is refused (the profile chooses the extension and the container;
// -o names an output explicitly).
bool ExtractProfileArgs(std::vector<std::string>& AArgv, TProfileArgs& AArgs, std::string& AError);

// Prints what the listing options ask for: the catalogue (one line per profile: number,
// category, caption) and the choice lists of a format. Does nothing when none was asked.
void PrintProfileListings(const TProfileArgs& AArgs, std::ostream& AOut);

// The catalogue as printed by --list-profiles.
std::string ProfileCatalogueText();
// The six choice lists of a format as printed by --list-choices, in the order of the choice
// code, every item with its two-digit index and the default marked with "*"; empty when the
// catalogue has no such profile.
std::string ChoiceListsText(int32_t AProfileNumber);

// The output record of AInputFile under the profile of AArgs (which must have one): the record
// the main window gives a job added with that profile and choice code, with AExtOptions (the
// -x lines as ExtOptions text) added to it. False with the reason in AError.
bool ProfileOutputOptions(const TProfileArgs& AArgs, const std::string& AInputFile,
                          const std::string& AExtOptions, TOutputOptions& ARecord,
                          std::string& AError);

// The output path of every input under a profile, in order, named as the window names a job's
// output: without -o, the input's base name with the profile's output extension in -d or the
// input's own folder; under --rename (the default) a path that exists, or that an earlier task
// of this run writes, becomes base_1, base_2, ...; under --overwrite an existing file is
// replaced, but a path that an earlier task writes is refused. The input itself is never
// chosen (it is renamed away from under either policy) and no other input is either. With -o
// the tool's own planning (PlanOutputs) applies.
std::vector<TPlannedOutput> PlanProfileOutputs(const TConvertArgs& AArgs,
                                               const TProfileArgs& AProfile);

// Sets the output AOutputFile of task ATaskIndex with the profile's record for AInputFile (see
// ProfileOutputOptions) and the edits AEdits. Returns an empty text on success, otherwise why
// it failed.
std::string SetProfileOutput(TFFEngine& AEngine, int32_t ATaskIndex, const TProfileArgs& AArgs,
                             const std::string& AInputFile, const std::string& AOutputFile,
                             const std::string& AExtOptions, const TEditArgs& AEdits);

// The --help section of these options.
std::string ProfileUsage();
