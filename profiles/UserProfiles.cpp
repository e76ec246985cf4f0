// The user's own profiles: their file text, their check against the catalogue, and the folder
// that keeps them.
#include "profiles/UserProfiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "profiles/ProfileCatalogue.h"

namespace fs = std::filesystem;

namespace {

// The header line that UserProfileText writes first; ParseUserProfile reads keys only below a
// header equal to it exactly, after trimming.
constexpr std::string_view kSection = "[VelnorProfile]";
constexpr std::string_view kFileExt = ".ini";

// Strips spaces and tabs from both ends and carriage returns from the end, so lines from a file
// with CRLF endings parse like LF ones; a leading '\r' stays.
std::string_view Trim(std::string_view AText) {
  while (!AText.empty() && (AText.front() == ' ' || AText.front() == '\t'))
    AText.remove_prefix(1);
  while (!AText.empty() && (AText.back() == ' ' || AText.back() == '\t' || AText.back() == '\r'))
    AText.remove_suffix(1);
  return AText;
}

// Whether AText is well-formed UTF-8 without control characters.
bool IsPrintableUtf8(std::string_view AText) {
  size_t i = 0;
  while (i < AText.size()) {
    const auto c = static_cast<unsigned char>(AText[i]);
    // Bytes below 0x20 and DEL are refused at any position, including inside a multibyte
    // sequence's lead position.
    if (c < 0x20 || c == 0x7f)
      return false;
    // The lead byte's top bits give how many continuation bytes must follow; a lone continuation
    // byte or an unknown lead byte ends the check with false.
    size_t more = 0;
    if (c < 0x80) {
      more = 0;
    } else if ((c & 0xe0) == 0xc0 && c >= 0xc2) {
      more = 1;
    } else if ((c & 0xf0) == 0xe0) {
      more = 2;
    } else if ((c & 0xf8) == 0xf0 && c <= 0xf4) {
      more = 3;
    } else {
      return false;
    }
    // The last continuation byte sits at i + more and must be inside the text: for a two-byte lead
    // at i = size - 2, i + 1 = size - 1 passes, while at i = size - 1 it fails.
    if (i + more >= AText.size())
      return false;
    for (size_t k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(AText[i + k]) & 0xc0) != 0x80)
        return false;
    }
    i += more + 1;
  }
  return true;
}

// Succeeds only when the whole text is one decimal int32: "12" gives 12, while "", "12x", " 12",
// "+12" and values past the int32 range fail.
bool ParseInt(std::string_view AText, int32_t& AValue) {
  const char* first = AText.data();
  const char* last = first + AText.size();
  const auto result = std::from_chars(first, last, AValue);
  return !AText.empty() && result.ec == std::errc() && result.ptr == last;
}

std::string ErrnoText(int AError) {
  return std::strerror(AError);
}

// A file name for AName: characters a file name cannot hold, or that would hide it or make
// it a path, become "_".
std::string FileStem(const std::string& AName) {
  // Only '/' and '\\' are replaced, and a leading '.' gets a '_' put in front of it: "a/b" gives
  // "a_b", ".x" gives "_.x". The stem is never empty or hidden, so Load, which skips names
  // starting with '.', reads the file back.
  std::string stem;
  for (const char ch : AName)
    stem += ch == '/' || ch == '\\' ? '_' : ch;
  if (stem.empty() || stem.front() == '.')
    stem.insert(stem.begin(), '_');
  return stem;
}

}  // namespace

// The limit counts bytes after trimming: 100 ASCII letters pass, but 34 three-byte characters (102
// bytes) do not.
std::string CleanProfileName(std::string_view AName) {
  const std::string_view name = Trim(AName);
  if (name.empty() || name.size() > kUserProfileNameMax || !IsPrintableUtf8(name))
    return {};
  return std::string(name);
}

std::optional<TUserProfile> MakeUserProfile(std::string_view AName, int32_t AProfileNumber,
                                            const TChoiceIndexes& AChoices) {
  // The caption is copied from the catalogue now, so that CheckUserProfile can later notice a
  // number reused for another format. A name that cleans to empty stays empty here, and Save
  // refuses it.
  const TProfileFormat* format = FindProfileFormat(AProfileNumber);
  if (format == nullptr)
    return std::nullopt;
  TUserProfile profile;
  profile.Name = CleanProfileName(AName);
  profile.ProfileNumber = AProfileNumber;
  profile.FormatCaption = std::string(format->Caption);
  profile.Choices = AChoices;
  return profile;
}

// Keys go out in a fixed order, though ParseUserProfile takes them in any order. The name is
// written as given; Save and Rename pass cleaned names.
std::string UserProfileText(const TUserProfile& AProfile) {
  std::string text(kSection);
  text += "\nVersion=" + std::to_string(kUserProfileVersion);
  text += "\nName=" + AProfile.Name;
  text += "\nProfile=" + std::to_string(AProfile.ProfileNumber);
  text += "\nFormat=" + AProfile.FormatCaption;
  text += "\nChoices=" + EncodeChoiceCode(AProfile.Choices);
  text += "\n";
  return text;
}

// Keeps the last value of each known key found under a [VelnorProfile] header, and skips blank
// lines, lines starting with ';' or '#', lines without '=', and unknown keys. The checks then run
// in order, and AProfile is assigned only when all of them pass, so a failure leaves it unchanged.
bool ParseUserProfile(std::string_view AText, TUserProfile& AProfile, std::string& AError) {
  std::istringstream lines{std::string(AText)};
  std::string raw;
  bool inSection = false;
  std::optional<std::string> version, name, number, caption, choices;
  while (std::getline(lines, raw)) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == ';' || line.front() == '#')
      continue;
    if (line.front() == '[') {
      // Any other header stops keys from counting until [VelnorProfile] appears again.
      inSection = line == kSection;
      continue;
    }
    if (!inSection)
      continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
      continue;
    const std::string_view key = Trim(line.substr(0, eq));
    std::string value(Trim(line.substr(eq + 1)));
    if (key == "Version")
      version = value;
    else if (key == "Name")
      name = value;
    else if (key == "Profile")
      number = value;
    else if (key == "Format")
      caption = value;
    else if (key == "Choices")
      choices = value;
  }
  // The version is checked before the other keys, so a file from a newer program is reported as
  // such even when its keys differ.
  if (!version) {
    AError = "not a Velnor profile (no " + std::string(kSection) + " section with a Version)";
    return false;
  }
  int32_t fileVersion = 0;
  if (!ParseInt(*version, fileVersion) || fileVersion < 1) {
    AError = "the version '" + *version + "' is not a version number";
    return false;
  }
  if (fileVersion > kUserProfileVersion) {
    AError = "written by a newer version of the program (file version " +
             std::to_string(fileVersion) + ", this program reads version " +
             std::to_string(kUserProfileVersion) + ")";
    return false;
  }
  if (!name || !number || !caption || !choices) {
    AError = "one of Name, Profile, Format and Choices is missing";
    return false;
  }
  TUserProfile profile;
  profile.Name = CleanProfileName(*name);
  if (profile.Name.empty()) {
    AError = "the name is empty, too long or not printable text";
    return false;
  }
  // Any int32 passes here, negative too; whether the catalogue knows the number is left to
  // CheckUserProfile.
  if (!ParseInt(*number, profile.ProfileNumber)) {
    AError = "the profile number '" + *number + "' is not a number";
    return false;
  }
  profile.FormatCaption = *caption;
  const auto indexes = DecodeChoiceCode(*choices);
  if (!indexes) {
    AError = "the choices '" + *choices + "' are not a twelve-digit choice code";
    return false;
  }
  profile.Choices = *indexes;
  AProfile = std::move(profile);
  return true;
}

// The number and the exact caption must both match, so a catalogue that put another format at this
// number fails here instead of quietly giving that format. Each choice, in choice-code order, must
// index into the format's list; a missing offer fails at the first choice.
bool CheckUserProfile(const TUserProfile& AProfile, std::string& AError) {
  const TProfileFormat* format = FindProfileFormat(AProfile.ProfileNumber);
  if (format == nullptr || format->Caption != AProfile.FormatCaption) {
    AError = "the catalogue no longer has its format \"" + AProfile.FormatCaption +
             "\" as profile " + std::to_string(AProfile.ProfileNumber);
    return false;
  }
  const TFormatOffer* offer = FindFormatOffer(AProfile.ProfileNumber);
  for (const TChoiceKind kind : kChoiceCodeOrder) {
    const int32_t index = AProfile.Choices[ChoiceSlot(kind)];
    // A negative index is refused before it is cast to size_t.
    if (offer == nullptr || index < 0 ||
        static_cast<size_t>(index) >= offer->Offer(kind).List->Items.size()) {
      AError = "the choice " + std::to_string(index) + " is not in the format's list";
      return false;
    }
  }
  return true;
}

bool WriteFileAtomically(const std::string& APath, std::string_view AText, bool AReplace,
                         std::string& AError) {
  const fs::path target(APath);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // The temporary file lies in the target's own folder, so rename() and link() stay within one
  // filesystem. Its leading '.' keeps Load from reading it, and mkstemp replaces the six X's in
  // place, creating the file with mode 0600.
  std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    AError = "cannot write in " + folder.string() + ": " + ErrnoText(errno);
    return false;
  }
  size_t written = 0;
  bool ok = true;
  // Loops over partial writes and retries a write interrupted by a signal; a write that returns 0
  // or fails otherwise ends the loop.
  while (ok && written < AText.size()) {
    const ssize_t n = write(fd, AText.data() + written, AText.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    ok = n > 0;
    if (ok)
      written += static_cast<size_t>(n);
  }
  int error = ok ? 0 : errno;
  // Flushes the data to disk before any name points at it.
  if (ok && fsync(fd) != 0) {
    ok = false;
    error = errno;
  }
  // A close error is recorded only when nothing failed before, so the first error's errno is the
  // one reported.
  if (close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok) {
    // Without AReplace a file that appeared meanwhile is kept: link() does not replace.
    if (AReplace) {
      ok = rename(temp.c_str(), APath.c_str()) == 0;
    } else {
      ok = link(temp.c_str(), APath.c_str()) == 0;
    }
    error = ok ? 0 : errno;
  }
  // After link() the temporary name is a second name and is dropped, and after a failure the
  // temporary file is removed. After a successful rename nothing is left under the temporary name.
  if (!AReplace || !ok)
    unlink(temp.c_str());
  if (!ok) {
    // EEXIST comes from link() when APath is already there, and gets the plainer message.
    AError = error == EEXIST ? APath + " exists already" : APath + ": " + ErrnoText(error);
    return false;
  }
  return true;
}

TUserProfileStore::TUserProfileStore(std::string AFolder)
    : FFolder(AFolder.empty() ? DefaultFolder() : std::move(AFolder)) {}

std::string TUserProfileStore::DefaultFolder() {
  // XDG_CONFIG_HOME counts only when it is absolute: "/x" gives /x/velnor/profiles, while "cfg" or
  // an empty value falls back to $HOME/.config, or to /tmp/.config without HOME.
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/')
    return (fs::path(xdg) / "velnor" / "profiles").string();
  const char* home = std::getenv("HOME");
  return (fs::path(home != nullptr ? home : "/tmp") / ".config" / "velnor" / "profiles").string();
}

void TUserProfileStore::Load() {
  FEntries.clear();
  FProblems.clear();
  std::error_code error;
  std::vector<fs::path> files;
  // The error_code form does not throw: a missing or unreadable folder, or an error while
  // stepping, just ends the listing with the files found so far.
  for (fs::directory_iterator it(FFolder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    // Only names ending in exactly ".ini" and not starting with '.' are read.
    if (path.extension() == kFileExt && path.filename().string().front() != '.')
      files.push_back(path);
  }
  // Sorting the paths fixes which file wins a duplicate name: if a.ini and b.ini both name "Fast",
  // a.ini loads and b.ini goes to Problems.
  std::sort(files.begin(), files.end());
  for (const fs::path& path : files) {
    TUserProfile profile;
    std::string reason;
    // Files are parsed here but not checked against the catalogue, so a profile whose format has
    // gone still loads; Save runs that check.
    if (!ReadFile(path.string(), profile, reason)) {
      FProblems.push_back({path.string(), reason});
      continue;
    }
    if (const TEntry* other = Entry(profile.Name)) {
      FProblems.push_back(
          {path.string(), "the name \"" + profile.Name + "\" is taken by " + other->File});
      continue;
    }
    FEntries.push_back({std::move(profile), path.string()});
  }
  Sort();
}

// A linear search by exact, cleaned name. Names are unique among entries because Load, Save and
// Rename refuse duplicates.
const TUserProfileStore::TEntry* TUserProfileStore::Entry(std::string_view AName) const {
  for (const TEntry& entry : FEntries) {
    if (entry.Profile.Name == AName)
      return &entry;
  }
  return nullptr;
}

TUserProfileStore::TEntry* TUserProfileStore::Entry(std::string_view AName) {
  // Reuses the const search; *this is non-const in this overload, so the entry it returns may be
  // changed.
  return const_cast<TEntry*>(std::as_const(*this).Entry(AName));
}

// The pointer points into FEntries and holds only until the next Load, Save, Rename or Remove
// reorders or reallocates it.
const TUserProfile* TUserProfileStore::Find(std::string_view AName) const {
  const TEntry* entry = Entry(AName);
  return entry != nullptr ? &entry->Profile : nullptr;
}

// Orders entries by the byte order of their names and rebuilds FProfiles as copies, so every
// change to FEntries ends with this call to keep Profiles() in step.
void TUserProfileStore::Sort() {
  std::sort(FEntries.begin(), FEntries.end(),
            [](const TEntry& A, const TEntry& B) { return A.Profile.Name < B.Profile.Name; });
  FProfiles.clear();
  for (const TEntry& entry : FEntries)
    FProfiles.push_back(entry.Profile);
}

std::string TUserProfileStore::NewFilePath(const std::string& AName) const {
  const std::string stem = FileStem(AName);
  std::error_code error;
  // Tries stem.ini, then stem-2.ini, stem-3.ini and so on: for "A/B" with A_B.ini taken, it gives
  // A_B-2.ini. symlink_status counts a dangling link as taken.
  for (int n = 1;; ++n) {
    const std::string name = stem + (n == 1 ? std::string() : "-" + std::to_string(n));
    const fs::path path = fs::path(FFolder) / (name + std::string(kFileExt));
    if (!fs::exists(fs::symlink_status(path, error)))
      return path.string();
  }
}

bool TUserProfileStore::Save(const TUserProfile& AProfile, bool AReplace, std::string& AError) {
  // Works on a copy so that the name can be cleaned: "  Fast " is saved and kept as "Fast".
  TUserProfile profile = AProfile;
  profile.Name = CleanProfileName(AProfile.Name);
  if (profile.Name.empty()) {
    AError = "A profile needs a name of 1 to " + std::to_string(kUserProfileNameMax) +
             " bytes of printable text";
    return false;
  }
  if (!CheckUserProfile(profile, AError))
    return false;
  TEntry* existing = Entry(profile.Name);
  if (existing != nullptr && !AReplace) {
    AError = "A profile named \"" + profile.Name + "\" exists already";
    return false;
  }
  std::error_code error;
  fs::create_directories(FFolder, error);
  if (error) {
    AError = "Cannot make the folder " + FFolder + ": " + error.message();
    return false;
  }
  // A replaced profile keeps its file and is renamed over it. A new one gets a free path and is
  // linked, so a file that appeared there after NewFilePath makes the call fail instead of being
  // overwritten.
  const std::string file = existing != nullptr ? existing->File : NewFilePath(profile.Name);
  if (!WriteFileAtomically(file, UserProfileText(profile), existing != nullptr, AError))
    return false;
  // Memory changes only after the file is written, so a failed write leaves the store as it was.
  if (existing != nullptr) {
    existing->Profile = profile;
  } else {
    FEntries.push_back({profile, file});
  }
  Sort();
  return true;
}

bool TUserProfileStore::Rename(std::string_view AOld, std::string_view ANew, std::string& AError) {
  TEntry* entry = Entry(AOld);
  if (entry == nullptr) {
    AError = "There is no profile named \"" + std::string(AOld) + "\"";
    return false;
  }
  const std::string name = CleanProfileName(ANew);
  if (name.empty()) {
    AError = "A profile needs a name of 1 to " + std::to_string(kUserProfileNameMax) +
             " bytes of printable text";
    return false;
  }
  // A new name that cleans to the current one succeeds without writing anything.
  if (name == entry->Profile.Name)
    return true;
  if (Entry(name) != nullptr) {
    AError = "A profile named \"" + name + "\" exists already";
    return false;
  }
  TUserProfile renamed = entry->Profile;
  renamed.Name = name;
  // Only the file's text changes; the file keeps its path. After renaming "Fast" to "Slow",
  // Fast.ini holds Slow, and a new "Fast" then gets Fast-2.ini.
  if (!WriteFileAtomically(entry->File, UserProfileText(renamed), true, AError))
    return false;
  entry->Profile = renamed;
  Sort();
  return true;
}

bool TUserProfileStore::Remove(std::string_view AName, std::string& AError) {
  const auto it = std::find_if(FEntries.begin(), FEntries.end(),
                               [AName](const TEntry& A) { return A.Profile.Name == AName; });
  if (it == FEntries.end()) {
    AError = "There is no profile named \"" + std::string(AName) + "\"";
    return false;
  }
  // A file already gone (ENOENT) still lets the entry be dropped; any other unlink error keeps the
  // entry.
  if (unlink(it->File.c_str()) != 0 && errno != ENOENT) {
    AError = "Cannot remove " + it->File + ": " + ErrnoText(errno);
    return false;
  }
  FEntries.erase(it);
  Sort();
  return true;
}

bool TUserProfileStore::Export(std::string_view AName, const std::string& APath, bool AOverwrite,
                               std::string& AError) const {
  const TUserProfile* profile = Find(AName);
  if (profile == nullptr) {
    AError = "There is no profile named \"" + std::string(AName) + "\"";
    return false;
  }
  // AOverwrite becomes AReplace: without it, an existing APath makes the call fail.
  return WriteFileAtomically(APath, UserProfileText(*profile), AOverwrite, AError);
}

bool TUserProfileStore::ReadFile(const std::string& APath, TUserProfile& AProfile,
                                 std::string& AError) {
  std::ifstream in(APath, std::ios::binary);
  if (!in) {
    AError = "cannot be opened: " + ErrnoText(errno);
    return false;
  }
  std::ostringstream text;
  // The whole file is read before its size is checked against the 64 KiB cap.
  text << in.rdbuf();
  if (in.bad()) {
    AError = "cannot be read";
    return false;
  }
  // A profile file is a few lines; anything large is something else.
  if (text.str().size() > 64 * 1024) {
    AError = "too large for a profile";
    return false;
  }
  return ParseUserProfile(text.str(), AProfile, AError);
}
