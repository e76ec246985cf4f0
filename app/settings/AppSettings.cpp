// Defaults, validation and write-back of the settings in option.ini.
#include "app/settings/AppSettings.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>

namespace {

// An unset or empty HOME gives "/tmp", so the default folders built on it never start from an
// empty base.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr && home[0] != '\0' ? home : "/tmp";
}

// The value of a decimal text within [AMin, AMax], or nothing.
std::optional<int32_t> DecimalIn(const std::string& AText, int32_t AMin, int32_t AMax) {
  int32_t value = 0;
  const char* end = AText.data() + AText.size();
  // from_chars takes an optional leading minus but no plus sign or spaces. For example, "3x"
  // parses 3 and stops before "x", so the ptr != end test refuses it. "07" is accepted as 7. A
  // number too large for int32_t sets an error instead.
  const auto [ptr, error] = std::from_chars(AText.data(), end, value);
  if (AText.empty() || error != std::errc() || ptr != end || value < AMin || value > AMax)
    return std::nullopt;
  return value;
}

// A key of the "Options" section whose values are AMin..AMax; the default is written back when
// the stored value is not one of them.
int32_t ReadChoice(TOptionIni& AIni, const char* AKey, int32_t AMin, int32_t AMax,
                   int32_t ADefault) {
  // A missing key reads as "Error", which is no decimal number, so it also takes the default path
  // below and gets written.
  if (const auto value = DecimalIn(AIni.Read(kSectionOptions, AKey), AMin, AMax))
    return *value;
  // The result of the write is not checked: the default is returned even when option.ini cannot be
  // written.
  AIni.Write(kSectionOptions, AKey, std::to_string(ADefault));
  return ADefault;
}

}  // namespace

std::string DefaultOutputFolder() {
  return HomeFolder() + "/Velnor视频软件/输出";
}

std::string DefaultSnapshotFolder() {
  return HomeFolder() + "/Velnor视频软件/快照";
}

std::string ReadOutputFolder(TOptionIni& AIni) {
  // Without the file the "Error" marker is used directly, so the default folder is taken without
  // reading.
  std::string folder = AIni.Exists() ? AIni.Read(kSectionOutPath, kKeyOutPath) : kIniMissing;
  std::error_code error;
  if (!folder.empty() && folder != kIniMissing) {
    // create_directories reports no error for a folder that already exists, so an existing stored
    // folder is returned as it is.
    std::filesystem::create_directories(folder, error);
    if (!error)
      return folder;
  }
  // Reached for an empty or missing value, or for one whose creation failed. Here the creation
  // error is not checked: the default is written back and returned either way.
  folder = DefaultOutputFolder();
  std::filesystem::create_directories(folder, error);
  AIni.Write(kSectionOutPath, kKeyOutPath, folder);
  return folder;
}

void WriteOutputFolder(TOptionIni& AIni, const std::string& AFolder) {
  AIni.Write(kSectionOutPath, kKeyOutPath, AFolder);
}

std::optional<int32_t> ReadSkinIndex(TOptionIni& AIni, int32_t ASkinCount) {
  // With no option.ini, 0 is stored so that the next start finds an index, and the current skin
  // stays.
  if (!AIni.Exists()) {
    WriteSkinIndex(AIni, 0);
    return std::nullopt;
  }
  // With ASkinCount 11 the range is 0..10, so "11", "-1" or "Error" rewrite "0". With ASkinCount 0
  // or less the maximum is below the minimum, so every value is refused.
  if (const auto index = DecimalIn(AIni.Read(kSectionSkin, kKeySetSkin), 0, ASkinCount - 1))
    return *index;
  WriteSkinIndex(AIni, 0);
  return 0;
}

void WriteSkinIndex(TOptionIni& AIni, int32_t AIndex) {
  AIni.Write(kSectionSkin, kKeySetSkin, std::to_string(AIndex));
}

TOptionsValues LoadOptions(TOptionIni& AIni) {
  TOptionsValues values;
  // ThreadCount keeps its default 1 unless the stored value is 1 to 19.
  if (const auto count =
          DecimalIn(AIni.Read(kSectionOptions, kKeyThreadCount), 1, kMaxThreadCount)) {
    values.ThreadCount = *count;
  } else if (!DecimalIn(AIni.Read(kSectionOptions, kKeyThreadCount), 0, 0)) {
    AIni.Write(kSectionOptions, kKeyThreadCount, "0");
  }
  values.AfterDone = ReadChoice(AIni, kKeyAfterDone, 0, 3, 0);
  // The defaults passed here match the member defaults of TOptionsValues.
  values.ThreadPriority = ReadChoice(AIni, kKeyThreadPriority, 0, 3, 3);
  values.OverwriteFile = ReadChoice(AIni, kKeyOverwriteFile, 0, 1, 1);
  values.ShowPreview = ReadChoice(AIni, kKeyShowPreview, 0, 1, 0) == 1;
  values.Language = ReadChoice(AIni, kKeyLanguage, 0, 2, 0);
  return values;
}

void SaveOptions(TOptionIni& AIni, const TOptionsValues& AValues, bool AMultiThread) {
  // When AMultiThread is off, the stored count is left untouched.
  if (AMultiThread)
    AIni.Write(kSectionOptions, kKeyThreadCount, std::to_string(AValues.ThreadCount));
  AIni.Write(kSectionOptions, kKeyAfterDone, std::to_string(AValues.AfterDone));
  AIni.Write(kSectionOptions, kKeyShowPreview, AValues.ShowPreview ? "1" : "0");
  AIni.Write(kSectionOptions, kKeyThreadPriority, std::to_string(AValues.ThreadPriority));
  AIni.Write(kSectionOptions, kKeyOverwriteFile, std::to_string(AValues.OverwriteFile));
  AIni.Write(kSectionOptions, kKeyLanguage, std::to_string(AValues.Language));
}

// Unlike LoadOptions, this takes a const ini and only reads, so it can run before any window
// exists.
int32_t ReadLanguageChoice(const TOptionIni& AIni) {
  if (!AIni.Exists())
    return 0;
  return DecimalIn(AIni.Read(kSectionOptions, kKeyLanguage), 0, 2).value_or(0);
}
