// Reading and writing option.ini key by key.
#include "app/settings/OptionIni.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Strips spaces, tabs and carriage returns at both ends, for example "  [Skin] \t" becomes
// "[Skin]". A line of blanks only becomes empty.
std::string Trim(const std::string& AText) {
  const auto first = AText.find_first_not_of(" \t\r");
  if (first == std::string::npos)
    return {};
  const auto last = AText.find_last_not_of(" \t\r");
  return AText.substr(first, last - first + 1);
}

std::vector<std::string> ReadLines(const std::string& APath) {
  std::vector<std::string> lines;
  // A missing or unreadable file gives no lines: Read then returns "Error" and Write starts from
  // an empty file. Binary mode keeps a trailing CR, which is removed below so that CRLF files
  // parse like LF files.
  std::ifstream in(APath, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The name inside the brackets is trimmed too, so "[ Options ]" is the section "Options". AName
// may be null when only the test is needed.
bool IsSection(const std::string& ALine, std::string* AName) {
  const std::string line = Trim(ALine);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']')
    return false;
  if (AName != nullptr)
    *AName = Trim(line.substr(1, line.size() - 2));
  return true;
}

// The key of a "key=value" line; false for other lines.
bool KeyOf(const std::string& ALine, std::string& AKey, std::string* AValue) {
  // The line is split at its first '=', so a value may hold more of them: "a=b=c" gives the key
  // "a" and the value "b=c".
  const auto eq = ALine.find('=');
  if (eq == std::string::npos)
    return false;
  AKey = Trim(ALine.substr(0, eq));
  if (AValue != nullptr)
    *AValue = Trim(ALine.substr(eq + 1));
  return true;
}

}  // namespace

bool TOptionIni::Exists() const {
  std::error_code error;
  return std::filesystem::is_regular_file(FPath, error);
}

// The whole file is read on each call. The first matching key in a matching section wins.
std::string TOptionIni::Read(const std::string& ASection, const std::string& AKey) const {
  std::string section;
  bool inSection = false;
  for (const std::string& line : ReadLines(FPath)) {
    if (IsSection(line, &section)) {
      // Each header sets inSection afresh, so a later header with the same name is searched again.
      inSection = section == ASection;
      continue;
    }
    std::string key;
    std::string value;
    if (inSection && KeyOf(line, key, &value) && key == AKey)
      return value;
  }
  return kIniMissing;
}

bool TOptionIni::Write(const std::string& ASection, const std::string& AKey,
                       const std::string& AValue) {
  std::vector<std::string> lines = ReadLines(FPath);
  const std::string entry = AKey + "=" + AValue;
  std::string section;
  bool inSection = false;
  bool written = false;
  // The index just after the last non-blank line of the target section, where a new key goes, so
  // blank lines that end the section stay after it.
  size_t sectionEnd = 0;
  bool sectionFound = false;
  for (size_t i = 0; i < lines.size() && !written; ++i) {
    if (IsSection(lines[i], &section)) {
      // Only the first section with this name is edited: the scan stops at the header that follows
      // it.
      if (inSection)
        break;
      inSection = section == ASection;
      if (inSection) {
        sectionFound = true;
        sectionEnd = i + 1;
      }
      continue;
    }
    if (!inSection)
      continue;
    std::string key;
    if (KeyOf(lines[i], key, nullptr) && key == AKey) {
      // The whole line is replaced, so its old spacing is lost. Later duplicates of the key are
      // left as they are.
      lines[i] = entry;
      written = true;
    } else if (!Trim(lines[i]).empty()) {
      sectionEnd = i + 1;
    }
  }
  if (!written) {
    if (sectionFound) {
      // Example: for "[Options]", "A=1", "", "[Skin]", sectionEnd is 2, so the entry lands before
      // the blank line.
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), entry);
    } else {
      // A missing section is appended at the end of the file together with its key.
      lines.push_back("[" + ASection + "]");
      lines.push_back(entry);
    }
  }
  std::ostringstream text;
  // Every line is ended with "\n", so a file with CRLF endings is written back with LF.
  for (const std::string& line : lines)
    text << line << "\n";
  // Write beside the file and rename over it, so that a failed write keeps the old settings.
  const std::string temporary = FPath + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out)
      return false;
    out << text.str();
    if (!out.flush())
      return false;
  }
  std::error_code error;
  // On POSIX, rename replaces an existing FPath in one step.
  std::filesystem::rename(temporary, FPath, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

namespace {

// The folders a package installs programs into: a program there is installed, not carried
// about, even when the user running it (root) may write into them.
bool IsSystemProgramFolder(const std::string& AFolder) {
  std::error_code error;
  // Symbolic links and ".." are resolved, so "/usr/local/bin/../bin" compares as "/usr/local/bin".
  // On error the folder is compared as given.
  const std::filesystem::path real = std::filesystem::weakly_canonical(AFolder, error);
  const std::string path = error ? AFolder : real.string();
  // rfind from position 0 is a prefix test. It needs the slash, so "/usrlocal" does not match
  // while "/usr/lib" does.
  return path == "/bin" || path == "/sbin" || path == "/usr" || path.rfind("/usr/", 0) == 0;
}

}  // namespace

std::string OptionIniPath(const std::string& AExeDir) {
  // access() tests whether the real user may write the folder. A system program folder is passed
  // over even when it is writable.
  if (!AExeDir.empty() && ::access(AExeDir.c_str(), W_OK) == 0 && !IsSystemProgramFolder(AExeDir))
    return (std::filesystem::path(AExeDir) / "option.ini").string();
  std::filesystem::path config;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute XDG_CONFIG_HOME is used; an empty or relative one falls back to
  // $HOME/.config.
  if (xdg != nullptr && xdg[0] == '/') {
    config = xdg;
  } else {
    const char* home = std::getenv("HOME");
    config = std::filesystem::path(home != nullptr ? home : "/tmp") / ".config";
  }
  const std::filesystem::path folder = config / "velnor";
  std::error_code error;
  // A creation error is ignored: the path is still returned, and a later Write to it returns
  // false.
  std::filesystem::create_directories(folder, error);
  return (folder / "option.ini").string();
}
