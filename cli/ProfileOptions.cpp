// velnor-convert's profile options: parsing, the catalogue and choice-list listings, and the
// output record of a profile.
#include "cli/ProfileOptions.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <sstream>
#include <utility>

#include "engine/FFEngine.h"
#include "profiles/ChoiceLists.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileJob.h"
#include "profiles/UserProfiles.h"

namespace {

// A profile number of the catalogue, or 0.
int32_t ParseProfileNumber(const std::string& AText) {
  int32_t value = 0;
  const char* end = AText.data() + AText.size();
  // from_chars must consume the whole text, so "102x" and "" give 0. A well-formed number that
  // FindProfileFormat does not know also gives 0, and callers use IsDigits to tell such a number
  // from a saved profile's name.
  const auto [ptr, ec] = std::from_chars(AText.data(), end, value);
  if (AText.empty() || ec != std::errc() || ptr != end || FindProfileFormat(value) == nullptr)
    return 0;
  return value;
}

// Whether a text is a whole number, as a profile number is written (a saved profile's name is
// looked up for anything else).
bool IsDigits(const std::string& AText) {
  // "0102" is digits, "my clip" and "" are not. Digits that are not a catalogue number therefore
  // get the number error rather than a lookup among saved profiles.
  return !AText.empty() &&
         std::all_of(AText.begin(), AText.end(), [](char ACh) { return ACh >= '0' && ACh <= '9'; });
}

// Splits "--name=value"; AName gets the part before "=".
bool SplitLong(const std::string& AArg, std::string& AName, std::string& AValue) {
  const auto eq = AArg.find('=');
  // Only long options of the form "--name=value" split. "-o=x" and "--profile" come back whole in
  // AName with AValue left as it was, and the caller then reads the value from the next argument.
  if (AArg.rfind("--", 0) != 0 || eq == std::string::npos) {
    AName = AArg;
    return false;
  }
  AName = AArg.substr(0, eq);
  AValue = AArg.substr(eq + 1);
  return true;
}

const TProfileCategory& CategoryOf(const TProfileFormat& AFormat) {
  // The hundreds of the profile number pick the category: 102 / 100 - 1 gives index 0, and 2210
  // gives 21.
  return ProfileCategories()[static_cast<size_t>(AFormat.ProfileNumber / 100 - 1)];
}

// A job for a file that does not matter: only the record and the choices are wanted, and no
// file is looked at.
bool ProbeJob(int32_t AProfile, const std::string& ACode, const std::string& AInputFile,
              TProfileJob& AJob, std::string& AError) {
  // The file-exists callback always answers false and the folder is empty, so only the profile and
  // the choice code are checked. A bad choice code is refused while the arguments are read, before
  // any task starts.
  return MakeProfileJob(AProfile, ACode, AInputFile, {}, TIfExistsPolicy::AutoRename, AJob, AError,
                        [](const std::string&) { return false; });
}

// Canonical form of a path that may not exist yet.
std::filesystem::path CanonicalPath(const std::string& APath) {
  namespace fs = std::filesystem;
  std::error_code error;
  // weakly_canonical resolves the part of the path that exists and normalises the rest. On an
  // error the text as given is only normalised lexically, so it may stay relative.
  fs::path path = fs::weakly_canonical(fs::absolute(APath, error), error);
  return error ? fs::path(APath).lexically_normal() : path;
}

bool SamePath(const std::filesystem::path& ACanonical, const std::filesystem::path& AOther) {
  std::error_code error;
  // Equal texts match at once. Otherwise equivalent compares the files on disk, so a hard link or
  // another route to the same file matches, and a path that does not exist yet reports an error
  // and does not match.
  return ACanonical == AOther || (std::filesystem::equivalent(ACanonical, AOther, error) && !error);
}

bool AnyIs(const std::vector<std::filesystem::path>& APaths, const std::filesystem::path& APath) {
  for (const auto& path : APaths) {
    if (SamePath(path, APath))
      return true;
  }
  return false;
}

// The options of velnor-convert that take a value (ParseConvertArgs).
bool TakesValue(const std::string& AName) {
  // This must list every option of ParseConvertArgs that takes a value. Otherwise a value such as
  // "-o --profile" would be taken for an option of ours.
  for (const char* name :
       {"-o", "--output", "--ext", "-d", "--outdir", "-x", "-i", "-j", "--jobs", "--priority"})
    if (AName == name)
      return true;
  return false;
}

// Which of the switches that profiles check were given.
struct TGiven {
  bool Choices = false;
  bool Ext = false;
  bool Output = false;
  // Set by both --profile NAME and --profile-file.
  bool Saved = false;  // --profile NAME or --profile-file: a saved profile with its choices
};

// A saved profile (of the user's folder by its name, or of a file) as the catalogue profile and
// choice code it keeps; false with the reason, naming the profile or the file.
bool TakeSavedProfile(const std::string& ASwitch, const std::string& AValue, TProfileArgs& AArgs,
                      std::string& AError) {
  TUserProfile profile;
  std::string reason;
  if (ASwitch == "--profile-file") {
    // A profile file is read directly. A name is looked up in the user's folder, which must be
    // loaded before Find.
    if (!TUserProfileStore::ReadFile(AValue, profile, reason)) {
      AError = "--profile-file " + AValue + ": " + reason;
      return false;
    }
  } else {
    TUserProfileStore store;
    store.Load();
    const TUserProfile* found = store.Find(AValue);
    if (found == nullptr) {
      AError =
          "--profile needs a profile number of the catalogue (100 to 2210, see "
          "--list-profiles) or the name of a saved profile in " +
          store.Folder() + ", not '" + AValue + "'";
      return false;
    }
    profile = *found;
  }
  // Even a profile that was found is refused when CheckUserProfile rejects it. Only then are the
  // profile number and the encoded choices written over anything an earlier --profile set.
  if (!CheckUserProfile(profile, reason)) {
    AError = "The saved profile \"" + profile.Name + "\" cannot be used: " + reason;
    return false;
  }
  AArgs.Profile = profile.ProfileNumber;
  AArgs.ChoiceCode = EncodeChoiceCode(profile.Choices);
  return true;
}

// The checks of the profile options once the command line is read: ARest is what is left for
// ParseConvertArgs, and gets the profile's extension unless -o names the output.
bool CheckProfileArgs(TProfileArgs& AArgs, std::vector<std::string>& ARest, TGiven AGiven,
                      std::string& AError) {
  if (AArgs.Listing()) {
    // A listing stands alone: any convert argument, profile or choice code with it is an error.
    if (!ARest.empty() || AArgs.Profile != 0 || AGiven.Choices) {
      AError = "--list-profiles and --list-choices take no other arguments";
      return false;
    }
    return true;
  }
  if (AGiven.Choices && AArgs.Profile == 0) {
    AError = "--choices needs --profile";
    return false;
  }
  if (AGiven.Choices && AGiven.Saved) {
    AError = "--choices cannot be used with a saved profile: it brings its own choices";
    return false;
  }
  // The remaining checks apply only when a profile was chosen, by number or through a saved
  // profile.
  if (AArgs.Profile != 0) {
    if (AGiven.Ext) {
      AError = "--ext cannot be used with --profile: the profile chooses the extension (use -o " +
               std::string("to name the output)");
      return false;
    }
    if (AGiven.Choices || AGiven.Saved) {
      TProfileJob job;
      // The job is made only to validate the choice code: a catalogue profile alone uses its
      // default choices.
      if (!ProbeJob(AArgs.Profile, AArgs.ChoiceCode, "input", job, AError))
        return false;
    }
    if (!AGiven.Output) {
      const TProfileFormat* format = FindProfileFormat(AArgs.Profile);
      // "--ext" and the extension go in front of ARest, so ParseConvertArgs reads them as if given
      // first. With -o they are left out, and the output name decides.
      ARest.insert(ARest.begin(), {"--ext", std::string(format->OutExt)});
    }
  }
  return true;
}

}  // namespace

bool ExtractProfileArgs(std::vector<std::string>& AArgv, TProfileArgs& AArgs, std::string& AError) {
  // Starts from defaults, so nothing of an earlier call remains.
  AArgs = TProfileArgs();
  std::vector<std::string> rest;
  TGiven given;
  size_t i = 0;
  for (; i < AArgv.size(); ++i) {
    const std::string& arg = AArgv[i];
    // "--" ends our options. It and everything after it go to ARest untouched in the loop below.
    if (arg == "--")
      break;
    std::string name;
    std::string value;
    const bool inlineValue = SplitLong(arg, name, value);
    // Recorded for "--ext value" and "--ext=value" alike, and for -o with a separate value, so
    // CheckProfileArgs can refuse --ext or skip the added extension.
    if (name == "--ext")
      given.Ext = true;
    if (name == "-o" || name == "--output")
      given.Output = true;
    // "--list-profiles=x" is not ours and goes on to ParseConvertArgs.
    if (name == "--list-profiles" && !inlineValue) {
      AArgs.ListProfiles = true;
      continue;
    }
    if (name != "--profile" && name != "--profile-file" && name != "--choices" &&
        name != "--list-choices") {
      rest.push_back(arg);
      // Keep an option's value with it, so that a value is never taken for an option of ours
      // (the valued options of ParseConvertArgs).
      if (TakesValue(name) && !inlineValue && i + 1 < AArgv.size()) {
        rest.push_back(AArgv[++i]);
      }
      continue;
    }
    // The value is the next argument even when it starts with "-": "--choices --stats" takes
    // "--stats" as the code.
    if (!inlineValue) {
      if (i + 1 >= AArgv.size()) {
        AError = "option " + name + " needs a value";
        return false;
      }
      value = AArgv[++i];
    }
    if (name == "--choices") {
      AArgs.ChoiceCode = value;
      given.Choices = true;
      continue;
    }
    const int32_t number = name == "--profile-file" ? 0 : ParseProfileNumber(value);
    // --profile with non-digit text names a saved profile. "--profile 99999" is digits, so it gets
    // the catalogue error below instead of a lookup, and --list-choices never looks up a saved
    // profile.
    if (name == "--profile-file" || (name == "--profile" && number == 0 && !IsDigits(value))) {
      if (!TakeSavedProfile(name, value, AArgs, AError))
        return false;
      given.Saved = true;
      continue;
    }
    if (number == 0) {
      AError = name + " needs a profile number of the catalogue (100 to 2210, see " +
               "--list-profiles), not '" + value + "'";
      return false;
    }
    (name == "--profile" ? AArgs.Profile : AArgs.ListChoices) = number;
  }
  for (; i < AArgv.size(); ++i)
    rest.push_back(AArgv[i]);
  if (!CheckProfileArgs(AArgs, rest, given, AError))
    return false;
  // AArgv is replaced only on success; after a failure it still holds the original arguments.
  AArgv = std::move(rest);
  return true;
}

std::string ProfileCatalogueText() {
  // One line per profile, as number, category caption and profile caption separated by tabs, in
  // the order of ProfileFormats.
  std::string text;
  for (const TProfileFormat& format : ProfileFormats()) {
    text += std::to_string(format.ProfileNumber);
    text += '\t';
    text += CategoryOf(format).Caption;
    text += '\t';
    text += format.Caption;
    text += '\n';
  }
  return text;
}

std::string ChoiceListsText(int32_t AProfileNumber) {
  const TProfileFormat* format = FindProfileFormat(AProfileNumber);
  const TFormatOffer* offer = FindFormatOffer(AProfileNumber);
  // An unknown profile gives empty text, not an error.
  if (format == nullptr || offer == nullptr)
    return {};
  std::ostringstream out;
  out << "Profile " << AProfileNumber << ": " << format->Caption << "\n";
  out << "Category: " << CategoryOf(*format).Caption << "\n";
  out << "Output extension: " << format->OutExt << "\n";
  out << "Default choice code: " << DefaultChoiceCode(AProfileNumber) << "\n";
  out << "A choice code (--choices) is twelve digits: the two-digit index of the chosen item of "
         "each list below, in this order.\n";
  // Each list takes two digits of the code in kChoiceCodeOrder order: the first list digits 1-2,
  // the second 3-4, and so on.
  int digit = 1;
  for (const TChoiceKind kind : kChoiceCodeOrder) {
    const TChoiceOffer& choice = offer->Offer(kind);
    out << "\n"
        << ChoiceKindName(kind) << " (" << ChoiceBoxInfos()[ChoiceSlot(kind)].Label << ") list "
        << choice.List->Name << ", code digits " << digit << "-" << digit + 1 << ":\n";
    digit += 2;
    const int32_t defaultIndex = choice.DefaultIndex();
    for (size_t k = 0; k < choice.List->Items.size(); ++k) {
      // Indexes below 10 get a leading zero, matching their two code digits: item 7 prints as
      // "07". The default item is marked " * ".
      out << "  " << (k < 10 ? "0" : "") << k
          << (static_cast<int32_t>(k) == defaultIndex ? " * " : "   ") << choice.List->Items[k]
          << "\n";
    }
  }
  return out.str();
}

void PrintProfileListings(const TProfileArgs& AArgs, std::ostream& AOut) {
  if (AArgs.ListProfiles)
    AOut << ProfileCatalogueText();
  if (AArgs.ListChoices != 0) {
    // With both listings, a blank line separates them.
    if (AArgs.ListProfiles)
      AOut << "\n";
    AOut << ChoiceListsText(AArgs.ListChoices);
  }
}

// The record does not depend on the input: a job's profile alone makes it.
bool ProfileOutputOptions(const TProfileArgs& AArgs, const std::string& /*AInputFile*/,
                          const std::string& AExtOptions, TOutputOptions& ARecord,
                          std::string& AError) {
  if (!ProfileOutputRecord(AArgs.Profile, AArgs.ChoiceCode, ARecord, AError))
    return false;
  // The -x lines are set after the profile's record is built, so ProfileOutputRecord cannot
  // replace them.
  ARecord.ExtOptions = AExtOptions;
  return true;
}

std::vector<TPlannedOutput> PlanProfileOutputs(const TConvertArgs& AArgs,
                                               const TProfileArgs& AProfile) {
  // With -o, PlanOutputs plans as for any output name, and none of the checks below run.
  if (!AArgs.OutFile.empty())
    return PlanOutputs(AArgs);
  // Inputs are compared canonically, so "clip.mp4" and "./clip.mp4" count as the same file.
  std::vector<std::filesystem::path> inputs;
  for (const std::string& input : AArgs.Inputs)
    inputs.push_back(CanonicalPath(input));
  std::vector<std::filesystem::path> taken;  // outputs of earlier tasks
  const TIfExistsPolicy policy =
      AArgs.Overwrite ? TIfExistsPolicy::Overwrite : TIfExistsPolicy::AutoRename;
  // Under --rename a name planned for an earlier task counts as taken, like an existing file.
  const TFileExists exists = [&](const std::string& APath) {
    // Example with -d out and two inputs a/clip.mp4 and b/clip.mov, both giving out/clip.mp4.
    // Under --rename the second finds it taken and gets another name from MakeProfileJob. Under
    // --overwrite it keeps that name and is refused below as written by another task.
    return PathExists(APath) ||
           (policy == TIfExistsPolicy::AutoRename && AnyIs(taken, CanonicalPath(APath)));
  };

  std::vector<TPlannedOutput> plan;
  for (const std::string& input : AArgs.Inputs) {
    TPlannedOutput output;
    // parent_path of a bare "clip.mp4" is empty, and an empty folder is passed on as is.
    const std::string folder =
        AArgs.OutDir.empty() ? std::filesystem::path(input).parent_path().string() : AArgs.OutDir;
    TProfileJob job;
    if (!MakeProfileJob(AProfile.Profile, AProfile.ChoiceCode, input, folder, policy, job,
                        output.Error, exists)) {
      // A task that cannot be made keeps MakeProfileJob's error and no path. The plan still holds
      // one entry per input, in input order.
      plan.push_back(output);
      continue;
    }
    const std::string& path = job.Params.Video_OutPutFileName;
    const std::filesystem::path canonical = CanonicalPath(path);
    // The input check comes first and holds under --overwrite too, so an input is never an output.
    if (AnyIs(inputs, canonical)) {
      output.Error = "output " + path + " is the same file as an input";
    } else if (AnyIs(taken, canonical)) {
      output.Error = "output " + path + " is already written by another task";
    } else {
      output.Path = path;
      // Only outputs that were accepted are taken; a refused one blocks no later task.
      taken.push_back(canonical);
    }
    plan.push_back(output);
  }
  return plan;
}

// Returns an empty string on success, otherwise the first error, from the record or from the
// engine. The edits change the record before the engine receives it.
std::string SetProfileOutput(TFFEngine& AEngine, int32_t ATaskIndex, const TProfileArgs& AArgs,
                             const std::string& AInputFile, const std::string& AOutputFile,
                             const std::string& AExtOptions, const TEditArgs& AEdits) {
  TOutputOptions record;
  std::string error;
  if (!ProfileOutputOptions(AArgs, AInputFile, AExtOptions, record, error))
    return error;
  ApplyEdits(AEdits, record);
  if (!AEngine.SetOutputFile(ATaskIndex, AOutputFile, &record))
    return AEngine.LastErrMsg();
  return {};
}

std::string ProfileUsage() {
  return R"(Output profiles (the catalogue of 162 formats that the program offers):
  --profile N        convert with profile N: its container, codecs, frame size, frame rate,
                     bit rates, channels and sample rate, exactly as the window sets them. The
                     output is <input base name> plus the profile's extension, in -d or the
                     input's folder. When that file exists, or is the input itself, --rename
                     (default) writes <base>_1, <base>_2, ... instead; --overwrite replaces
                     an existing file but never an input. --ext is not allowed (the profile
                     chooses it); -o names the output; -x lines are added to the profile.
                     Example: velnor-convert --profile 102 clip.mp4
                       writes clip_1.mp4 beside clip.mp4 (H.264 + MP3, 25 fps, 1200 kbit/s)
  --profile NAME     convert with the saved profile NAME (我的格式, saved in the window): its
                     catalogue profile and its six choices; kept as one file each in
                     $XDG_CONFIG_HOME/velnor/profiles (~/.config/velnor/profiles). A profile
                     whose format the catalogue no longer has is refused.
  --profile-file FILE
                     convert with the saved profile of FILE (one the window exported)
  --choices CODE     the twelve-digit choice code of the profile's six parameter lists
                     (resolution, video bit rate, audio bit rate, aspect, frame rate, sample
                     rate; two digits each); default: the format's default choices; not with
                     a saved profile
  --list-profiles    print every profile: number, category and caption, tab-separated
  --list-choices N   print the six choice lists of profile N with their item indexes, the
                     default items marked "*", and the default choice code
)";
}
