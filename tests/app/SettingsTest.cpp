// option.ini: first start, invalid values and their write-back, key-by-key writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/settings/AppSettings.h"
#include "tests/support/MediaFixtures.h"

namespace {

// Returns the whole file as one string; a file that cannot be opened gives an empty string.
std::string FileText(const std::string& APath) {
  std::ifstream in(APath);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Points HOME at the fixture folder, so the default output folder is made inside it, and restores
// the old value afterwards; an unset HOME comes back as an empty one.
class TSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* home = std::getenv("HOME");
    FOldHome = home != nullptr ? home : "";
    ::setenv("HOME", Dir.Path().c_str(), 1);
  }
  void TearDown() override { ::setenv("HOME", FOldHome.c_str(), 1); }

  fixtures::TFixtureDir Dir;
  // Declared after Dir, so Dir exists when its path is taken; the file itself is not created here,
  // as the first test checks.
  TOptionIni Ini{Dir.File("option.ini")};

 private:
  std::string FOldHome;
};

}  // namespace

TEST_F(TSettingsTest, FirstStartWritesEveryDefault) {
  ASSERT_FALSE(Ini.Exists());
  // On first start, reading the output folder creates that folder under HOME and the ini file.
  const std::string folder = ReadOutputFolder(Ini);
  EXPECT_EQ(folder, Dir.Path() + "/Velnor视频软件/输出");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // The file exists by now, so the skin reads as 0; in the next test no file gives no value.
  EXPECT_EQ(ReadSkinIndex(Ini, 11), 0);
  EXPECT_EQ(LoadOptions(Ini), TOptionsValues{});
  const struct {
    const char* Section;
    const char* Key;
    std::string Value;
  } expected[] = {{"OutPath", "OutPath", folder},      {"Skin", "SetSkin", "0"},
                  {"Options", "Thread_Count", "0"},    {"Options", "After_Done", "0"},
                  {"Options", "Thread_Priority", "3"}, {"Options", "Overwrite_File", "1"},
                  {"Options", "Show_Preview", "0"},    {"Options", "Language", "0"}};
  for (const auto& e : expected)
    EXPECT_EQ(Ini.Read(e.Section, e.Key), e.Value) << e.Key;
}

// Without an ini file ReadSkinIndex gives no value but still writes the default 0.
TEST_F(TSettingsTest, SkinWithoutFileIsWrittenAndKept) {
  EXPECT_EQ(ReadSkinIndex(Ini, 11), std::nullopt);
  EXPECT_EQ(Ini.Read("Skin", "SetSkin"), "0");
}

TEST_F(TSettingsTest, InvalidValuesFallBackAndAreWrittenBack) {
  const struct {
    const char* Key;
    const char* Stored;
    const char* WrittenBack;
  } cases[] = {
      {"After_Done", "7", "0"},      {"After_Done", "", "0"},       {"After_Done", "2", "2"},
      {"Thread_Priority", "9", "3"}, {"Thread_Priority", "x", "3"}, {"Overwrite_File", "2", "1"},
      {"Show_Preview", "yes", "0"},  {"Thread_Count", "25", "0"},   {"Thread_Count", "4", "4"},
      {"Thread_Count", "0", "0"},    {"Thread_Count", "-1", "0"},   {"Language", "2", "2"},
      {"Language", "3", "0"},        {"Language", "en", "0"},
  };
  // Each case stores a raw value, loads, and checks what the load left in the file: After_Done
  // accepts 2 but not 7, Thread_Count keeps 4 and 0 but not 25 or -1, Language takes 0 to 2, and
  // empty or non-numeric text falls back.
  for (const auto& c : cases) {
    Ini.Write("Options", c.Key, c.Stored);
    LoadOptions(Ini);
    EXPECT_EQ(Ini.Read("Options", c.Key), c.WrittenBack) << c.Key << "=" << c.Stored;
  }
  Ini.Write("Options", "After_Done", "7");
  Ini.Write("Options", "Thread_Count", "4");
  // A single load returns the fallback for a bad key and the stored value for a good one side by
  // side.
  const TOptionsValues values = LoadOptions(Ini);
  EXPECT_EQ(values.AfterDone, 0);
  EXPECT_EQ(values.ThreadCount, 4);

  // With 11 skins the index must be 0 to 10; each bad text reads as 0 and is rewritten as 0.
  for (const char* stored : {"abc", "11", "-1", ""}) {
    Ini.Write("Skin", "SetSkin", stored);
    EXPECT_EQ(ReadSkinIndex(Ini, 11), 0) << stored;
    EXPECT_EQ(Ini.Read("Skin", "SetSkin"), "0") << stored;
  }
  Ini.Write("Skin", "SetSkin", "10");
  EXPECT_EQ(ReadSkinIndex(Ini, 11), 10);
}

TEST_F(TSettingsTest, StoredFolderIsCreatedAndKept) {
  const std::string folder = Dir.File("out/deeper");
  WriteOutputFolder(Ini, folder);
  EXPECT_EQ(ReadOutputFolder(Ini), folder);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // "Error" is what Read gives for a missing key, so a stored "Error" is treated as no folder and
  // the default comes back.
  Ini.Write("OutPath", "OutPath", "Error");
  EXPECT_EQ(ReadOutputFolder(Ini), Dir.Path() + "/Velnor视频软件/输出");
}

TEST_F(TSettingsTest, WritesChangeOneKeyAndKeepTheRest) {
  {
    std::ofstream out(Ini.Path());
    out << "; kept\n[OutPath]\nOutPath = /x\n\n[Options]\nAfter_Done=1\n";
  }
  EXPECT_EQ(Ini.Read("OutPath", "OutPath"), "/x");
  EXPECT_EQ(Ini.Read("Options", "Missing"), "Error");
  EXPECT_EQ(Ini.Read("Nowhere", "OutPath"), "Error");
  // A write replaces the value in place and drops the spaces around '='; a new key goes after its
  // section's last key, before the blank line; a new section goes at the end. The comment line and
  // the untouched section stay as they were.
  ASSERT_TRUE(Ini.Write("OutPath", "OutPath", "/y"));
  ASSERT_TRUE(Ini.Write("OutPath", "Extra", "1"));
  ASSERT_TRUE(Ini.Write("Skin", "SetSkin", "2"));
  EXPECT_EQ(
      FileText(Ini.Path()),
      "; kept\n[OutPath]\nOutPath=/y\nExtra=1\n\n[Options]\nAfter_Done=1\n[Skin]\nSetSkin=2\n");
  const TOptionsValues saved{7, 3, true, 1, 0};
  // With false nothing is written for Thread_Count; with true every value is written and loads
  // back equal.
  SaveOptions(Ini, saved, false);
  EXPECT_EQ(Ini.Read("Options", "Thread_Count"), "Error");
  SaveOptions(Ini, saved, true);
  EXPECT_EQ(LoadOptions(Ini), saved);
}

TEST_F(TSettingsTest, IniPlaceFollowsWritableExecutableFolder) {
  // A writable folder given as the executable's gets the file beside it.
  EXPECT_EQ(OptionIniPath(Dir.Path()), Dir.Path() + "/option.ini");
  ::setenv("XDG_CONFIG_HOME", Dir.File("config").c_str(), 1);
  // A folder that cannot be written sends the file under XDG_CONFIG_HOME/velnor, and that folder
  // is created.
  EXPECT_EQ(OptionIniPath("/nonexistent/velnor"), Dir.File("config") + "/velnor/option.ini");
  // An installed program keeps its settings with the user's even when root may write beside it.
  for (const char* installed : {"/usr/bin", "/usr/local/bin", "/bin"})
    EXPECT_EQ(OptionIniPath(installed), Dir.File("config") + "/velnor/option.ini") << installed;
  EXPECT_TRUE(std::filesystem::is_directory(Dir.File("config") + "/velnor"));
  ::unsetenv("XDG_CONFIG_HOME");
}

// Unlike LoadOptions, ReadLanguageChoice neither creates the file nor rewrites a bad value: "9"
// and "x" read as 0 and stay stored as they were.
TEST_F(TSettingsTest, LanguageChoiceIsReadAtStartWithoutWriting) {
  EXPECT_EQ(ReadLanguageChoice(Ini), 0);
  EXPECT_FALSE(Ini.Exists());
  for (const auto& [stored, read] : {std::pair{"2", 2}, {"1", 1}, {"0", 0}, {"9", 0}, {"x", 0}}) {
    Ini.Write("Options", "Language", stored);
    EXPECT_EQ(ReadLanguageChoice(Ini), read) << stored;
    EXPECT_EQ(Ini.Read("Options", "Language"), stored);
  }
}
