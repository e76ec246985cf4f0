// option.ini: an INI file of sections and "key=value" lines, read and written one key at a time,
// and where the program keeps it.
#pragma once

#include <string>

// Every read opens the file, reads one key and closes it; every write rewrites the file with the
// one key changed, creating the file and the section when they are missing. All on the UI
// thread.
class TOptionIni {
 public:
  explicit TOptionIni(std::string APath) : FPath(std::move(APath)) {}

  const std::string& Path() const { return FPath; }
  bool Exists() const;
  // The value of AKey in ASection; "Error" when the file, the section or the key is missing.
  std::string Read(const std::string& ASection, const std::string& AKey) const;
  // Sets AKey in ASection to AValue. False when the file cannot be written.
  bool Write(const std::string& ASection, const std::string& AKey, const std::string& AValue);

 private:
  std::string FPath;
};

// The text a missing key reads as.
inline constexpr const char* kIniMissing = "Error";

// Where option.ini lives: beside the executable in AExeDir when that folder is writable (a build
// tree, portable use), otherwise $XDG_CONFIG_HOME/velnor/option.ini ($HOME/.config when the
// variable is unset or not absolute). The folder of the second place is created.
std::string OptionIniPath(const std::string& AExeDir);
