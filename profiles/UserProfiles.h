// The user's own profiles ("我的格式"): a catalogue format and its six choices kept under a name
// the user gives, one small INI text file each in a folder of their own
// ($XDG_CONFIG_HOME/velnor/profiles/), written atomically (a temporary file renamed over the
// old one). A profile remembers the catalogue format it came from by its number and its
// caption, so that a later catalogue in which that number names another format refuses it
// instead of turning it into that other format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profiles/ChoiceLists.h"

// The version of the file this program writes; a file of a higher version is not read.
inline constexpr int32_t kUserProfileVersion = 1;
// A name is 1 to this many bytes of UTF-8 after trimming.
inline constexpr size_t kUserProfileNameMax = 100;

struct TUserProfile {
  std::string Name;
  int32_t ProfileNumber = 0;  // the catalogue format it came from
  std::string FormatCaption;  // that format's caption when it was saved
  TChoiceIndexes Choices{};   // by ChoiceSlot
  bool operator==(const TUserProfile&) const = default;
};

// A profile of the catalogue's format AProfileNumber with AChoices, named AName (its caption
// taken from the catalogue); nothing when the catalogue has no such format.
std::optional<TUserProfile> MakeUserProfile(std::string_view AName, int32_t AProfileNumber,
                                            const TChoiceIndexes& AChoices);

// The name as it is kept: trimmed of blanks; empty when it is empty, longer than
// kUserProfileNameMax, not UTF-8, or holds a control character.
std::string CleanProfileName(std::string_view AName);

// The file's text: "[VelnorProfile]", then Version, Name, Profile, Format and Choices (the
// twelve-digit choice code) lines.
std::string UserProfileText(const TUserProfile& AProfile);
// Reads a file's text; false with the reason in AError (no such section or key, a version
// this program cannot read, a bad name, number or code).
bool ParseUserProfile(std::string_view AText, TUserProfile& AProfile, std::string& AError);

// Whether the catalogue still has the profile's format (the same caption at its number) and
// its choices fit that format's lists; false with the reason in AError.
bool CheckUserProfile(const TUserProfile& AProfile, std::string& AError);

// A file that could not be read, and why.
struct TProfileFileProblem {
  std::string File;
  std::string Reason;
};

// The profiles of one folder. Every change is written to disk at once; nothing replaces a
// profile or a file unless the call says so.
class TUserProfileStore {
 public:
  // AFolder empty: DefaultFolder().
  explicit TUserProfileStore(std::string AFolder = {});

  // $XDG_CONFIG_HOME/velnor/profiles, or ~/.config/velnor/profiles without it.
  static std::string DefaultFolder();
  const std::string& Folder() const { return FFolder; }

  // Reads every "*.ini" file of the folder (a missing folder holds none). A file that cannot be
  // read, or that names a profile a file read before already named, is listed in Problems()
  // with the reason ("written by a newer version ...") and skipped; the others load. The
  // profiles are kept in name order.
  void Load();
  const std::vector<TUserProfile>& Profiles() const { return FProfiles; }
  const std::vector<TProfileFileProblem>& Problems() const { return FProblems; }
  const TUserProfile* Find(std::string_view AName) const;

  // Writes AProfile under its (cleaned) name. A profile of that name is replaced only with
  // AReplace; otherwise false with AError. The folder is made when it is missing.
  bool Save(const TUserProfile& AProfile, bool AReplace, std::string& AError);
  // Gives a profile another name; refused when no profile has AOld or one has ANew already.
  bool Rename(std::string_view AOld, std::string_view ANew, std::string& AError);
  // Removes a profile and its file.
  bool Remove(std::string_view AName, std::string& AError);
  // Writes a profile into the file APath; an existing file is replaced only with AOverwrite.
  bool Export(std::string_view AName, const std::string& APath, bool AOverwrite,
              std::string& AError) const;
  // Reads the profile of the file APath (not yet kept: Save it, under its own name or another).
  static bool ReadFile(const std::string& APath, TUserProfile& AProfile, std::string& AError);

 private:
  struct TEntry {
    TUserProfile Profile;
    std::string File;  // path of its file
  };
  // A file name for a new profile: its name with the characters a file name cannot hold
  // replaced, and "-2", "-3", ... when that file exists.
  std::string NewFilePath(const std::string& AName) const;
  const TEntry* Entry(std::string_view AName) const;
  TEntry* Entry(std::string_view AName);
  void Sort();

  std::string FFolder;
  std::vector<TEntry> FEntries;
  std::vector<TUserProfile> FProfiles;
  std::vector<TProfileFileProblem> FProblems;
};

// Writes AText into APath through a temporary file in the same folder that is flushed and then
// renamed over APath (AReplace) or linked to it (otherwise: an existing APath, even one that
// appeared meanwhile, is kept and the call fails). False with the reason in AError; APath is
// then as it was.
bool WriteFileAtomically(const std::string& APath, std::string_view AText, bool AReplace,
                         std::string& AError);
