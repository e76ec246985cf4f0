// The settings the program keeps in option.ini: the output folder, the skin index and the
// options dialog's values, with their defaults and the write-back of a missing or invalid value.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings/OptionIni.h"

inline constexpr const char* kSectionOutPath = "OutPath";
inline constexpr const char* kKeyOutPath = "OutPath";
inline constexpr const char* kSectionSkin = "Skin";
inline constexpr const char* kKeySetSkin = "SetSkin";
inline constexpr const char* kSectionOptions = "Options";
inline constexpr const char* kKeyThreadCount = "Thread_Count";
inline constexpr const char* kKeyAfterDone = "After_Done";
inline constexpr const char* kKeyShowPreview = "Show_Preview";
inline constexpr const char* kKeyThreadPriority = "Thread_Priority";
inline constexpr const char* kKeyOverwriteFile = "Overwrite_File";
inline constexpr const char* kKeyLanguage = "Language";

// "$HOME/Velnor视频软件/输出" and "$HOME/Velnor视频软件/快照".
std::string DefaultOutputFolder();
std::string DefaultSnapshotFolder();

// The output folder at start-up: the stored "OutPath" when it is neither empty nor "Error",
// else the default folder, which is written back. The folder is created with its parents when
// it is missing; a folder that cannot be created is still returned.
std::string ReadOutputFolder(TOptionIni& AIni);
// Stores a folder the user chose.
void WriteOutputFolder(TOptionIni& AIni, const std::string& AFolder);

// The skin to apply at start-up, or nothing when the current skin stays. Without option.ini,
// "SetSkin" = "0" is written and the skin stays; a stored index of a skin is applied; any other
// value (missing, not a decimal number, outside 0..ASkinCount-1) is rewritten as "0" and skin 0
// is applied.
std::optional<int32_t> ReadSkinIndex(TOptionIni& AIni, int32_t ASkinCount);
void WriteSkinIndex(TOptionIni& AIni, int32_t AIndex);

// The options dialog's values. Indexes follow the order of the dialog's radio buttons.
struct TOptionsValues {
  int32_t ThreadCount = 1;     // 1 to 19
  int32_t AfterDone = 0;       // 0 open the folder, 1 shut down, 2 play a sound, 3 nothing
  bool ShowPreview = false;    // real-time preview during conversion
  int32_t ThreadPriority = 3;  // 0 idle, 1 lowest, 2 lower, 3 normal
  int32_t OverwriteFile = 1;   // 0 overwrite, 1 rename automatically
  int32_t Language = 0;        // 0 follow the system, 1 Chinese, 2 English (TLanguageChoice)
  bool operator==(const TOptionsValues&) const = default;
};

inline constexpr int32_t kMaxThreadCount = 19;

// Loads the dialog's values key by key ("Thread_Count", "After_Done", "Thread_Priority",
// "Overwrite_File", "Show_Preview", "Language"). A value that is not one of the key's values is
// replaced by the default, which is written back ("Thread_Count" writes "0" and keeps the count 1).
TOptionsValues LoadOptions(TOptionIni& AIni);
// Writes the values as "确定" saves them; "Thread_Count" only while AMultiThread is on.
void SaveOptions(TOptionIni& AIni, const TOptionsValues& AValues, bool AMultiThread);
// The stored language choice (0 to 2) read at start-up, before any window; 0 when missing or
// invalid. Writes nothing.
int32_t ReadLanguageChoice(const TOptionIni& AIni);
