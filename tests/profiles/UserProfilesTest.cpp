// The user's own profiles: their file text, saving, renaming, removing, exporting, importing
// and reloading them, with a corrupt file, a file of a newer version and a file whose format
// the catalogue no longer has among the others; nothing replaced unless asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "MediaFixtures.h"
#include "profiles/ProfileJob.h"
#include "profiles/UserProfiles.h"

namespace {

std::string ReadText(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& APath, const std::string& AText) {
  std::ofstream(APath, std::ios::binary) << AText;
}

TUserProfile Profile(const std::string& AName, int32_t ANumber, const std::string& ACode) {
  return *MakeUserProfile(AName, ANumber, *DecodeChoiceCode(ACode));
}

std::vector<std::string> Names(const TUserProfileStore& AStore) {
  std::vector<std::string> names;
  for (const TUserProfile& profile : AStore.Profiles())
    names.push_back(profile.Name);
  return names;
}

// Files of the folder, hidden ones (temporary files) included.
std::vector<std::string> FilesOf(const std::string& AFolder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(AFolder))
    files.push_back(entry.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

TEST(UserProfiles, TextRoundTripsAndRecordsTheCataloguesFormat) {
  const TUserProfile phone = Profile("  手机 720p ", 2200, DefaultChoiceCode(2200));
  EXPECT_EQ(phone.Name, "手机 720p");
  EXPECT_EQ(phone.FormatCaption, "MP4 - H.265/HEVC高效视频(*.mp4)");
  const std::string text = UserProfileText(phone);
  EXPECT_EQ(text,
            "[VelnorProfile]\nVersion=1\nName=手机 720p\nProfile=2200\n"
            "Format=MP4 - H.265/HEVC高效视频(*.mp4)\nChoices=000110000005\n");
  TUserProfile read;
  std::string error;
  ASSERT_TRUE(ParseUserProfile(text, read, error)) << error;
  EXPECT_EQ(read, phone);
  EXPECT_FALSE(MakeUserProfile("x", 2211, {}).has_value());
}

TEST(UserProfiles, RefusesWhatItCannotRead) {
  const struct {
    const char* Text;
    const char* Reason;
  } cases[] = {
      {"", "not a Velnor profile"},
      {"[Other]\nVersion=1\n", "not a Velnor profile"},
      {"[VelnorProfile]\nVersion=2\nName=a\nProfile=100\nFormat=x\nChoices=000000000000\n",
       "newer version of the program (file version 2"},
      {"[VelnorProfile]\nVersion=one\n", "not a version number"},
      {"[VelnorProfile]\nVersion=1\nName=a\nProfile=100\nFormat=x\n", "Choices is missing"},
      {"[VelnorProfile]\nVersion=1\nName=\nProfile=100\nFormat=x\nChoices=000000000000\n",
       "the name is empty"},
      {"[VelnorProfile]\nVersion=1\nName=a\nProfile=1x\nFormat=x\nChoices=000000000000\n",
       "profile number '1x'"},
      {"[VelnorProfile]\nVersion=1\nName=a\nProfile=100\nFormat=x\nChoices=12\n",
       "not a twelve-digit choice code"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TUserProfile profile;
    std::string error;
    EXPECT_FALSE(ParseUserProfile(c.Text, profile, error));
    EXPECT_NE(error.find(c.Reason), std::string::npos) << error;
  }
  EXPECT_EQ(CleanProfileName("a\tb"), "");
  EXPECT_EQ(CleanProfileName(std::string(101, 'a')), "");
  EXPECT_EQ(CleanProfileName("\xff"), "");
  EXPECT_EQ(CleanProfileName(" 我的 "), "我的");
}

// A profile whose number now names another format, or whose choices the list no longer has,
// is refused rather than turned into something else.
TEST(UserProfiles, CheckRefusesAFormatTheCatalogueNoLongerHas) {
  std::string error;
  TUserProfile profile = Profile("p", 2204, DefaultChoiceCode(2204));
  EXPECT_TRUE(CheckUserProfile(profile, error)) << error;
  profile.FormatCaption = "WebM - VP8视频(*.webm)";
  EXPECT_FALSE(CheckUserProfile(profile, error));
  EXPECT_NE(error.find("no longer has its format"), std::string::npos) << error;
  profile = Profile("p", 2204, DefaultChoiceCode(2204));
  profile.Choices[ChoiceSlot(TChoiceKind::VideoBitrate)] = 3;  // the quality list has 3 items
  EXPECT_FALSE(CheckUserProfile(profile, error));
}

TEST(UserProfiles, SaveRenameRemoveExportImportAndReload) {
  fixtures::TFixtureDir dir;
  const std::string folder = dir.File("profiles");
  TUserProfileStore store(folder);
  store.Load();  // the folder does not exist yet
  EXPECT_TRUE(store.Profiles().empty());
  EXPECT_TRUE(store.Problems().empty());

  std::string error;
  ASSERT_TRUE(store.Save(Profile("Phone", 2200, "000210000005"), false, error)) << error;
  ASSERT_TRUE(store.Save(Profile("a/b", 2207, DefaultChoiceCode(2207)), false, error)) << error;
  EXPECT_EQ(Names(store), (std::vector<std::string>{"Phone", "a/b"}));
  EXPECT_EQ(FilesOf(folder), (std::vector<std::string>{"Phone.ini", "a_b.ini"}));

  // The same name again is refused unless replacing is asked for; the file keeps its profile.
  const TUserProfile other = Profile("Phone", 2204, DefaultChoiceCode(2204));
  EXPECT_FALSE(store.Save(other, false, error));
  EXPECT_NE(error.find("exists already"), std::string::npos);
  EXPECT_EQ(store.Find("Phone")->ProfileNumber, 2200);
  ASSERT_TRUE(store.Save(other, true, error)) << error;
  EXPECT_EQ(store.Find("Phone")->ProfileNumber, 2204);

  // Rename: refused onto a taken name, else the file says the new name.
  EXPECT_FALSE(store.Rename("Phone", "a/b", error));
  EXPECT_FALSE(store.Rename("nobody", "x", error));
  ASSERT_TRUE(store.Rename("Phone", "Tablet", error)) << error;
  EXPECT_EQ(Names(store), (std::vector<std::string>{"Tablet", "a/b"}));

  // Export: never over an existing file unless asked.
  const std::string exported = dir.File("tablet.ini");
  ASSERT_TRUE(store.Export("Tablet", exported, false, error)) << error;
  EXPECT_EQ(ReadText(exported), UserProfileText(*store.Find("Tablet")));
  WriteText(dir.File("taken.ini"), "keep me");
  EXPECT_FALSE(store.Export("Tablet", dir.File("taken.ini"), false, error));
  EXPECT_EQ(ReadText(dir.File("taken.ini")), "keep me");
  ASSERT_TRUE(store.Export("Tablet", dir.File("taken.ini"), true, error)) << error;
  EXPECT_EQ(ReadText(dir.File("taken.ini")), ReadText(exported));

  // Remove, then import the exported file back under its name.
  ASSERT_TRUE(store.Remove("Tablet", error)) << error;
  EXPECT_EQ(Names(store), (std::vector<std::string>{"a/b"}));
  EXPECT_FALSE(store.Remove("Tablet", error));
  TUserProfile imported;
  ASSERT_TRUE(TUserProfileStore::ReadFile(exported, imported, error)) << error;
  ASSERT_TRUE(store.Save(imported, false, error)) << error;

  // Files that cannot be read sit beside the others: each is named with its reason, skipped,
  // and the others load.
  WriteText(folder + "/corrupt.ini", "\x01\x02 not a profile");
  WriteText(folder + "/future.ini",
            "[VelnorProfile]\nVersion=7\nName=Future\nProfile=100\nFormat=x\n"
            "Choices=000000000000\n");
  WriteText(folder + "/twin.ini", UserProfileText(*store.Find("a/b")));
  WriteText(folder + "/notes.txt", "not a profile file at all");
  TUserProfileStore reloaded(folder);
  reloaded.Load();
  EXPECT_EQ(Names(reloaded), (std::vector<std::string>{"Tablet", "a/b"}));
  EXPECT_EQ(*reloaded.Find("Tablet"), imported);
  ASSERT_EQ(reloaded.Problems().size(), 3u);
  EXPECT_EQ(reloaded.Problems()[0].File, folder + "/corrupt.ini");
  EXPECT_NE(reloaded.Problems()[0].Reason.find("not a Velnor profile"), std::string::npos);
  EXPECT_EQ(reloaded.Problems()[1].File, folder + "/future.ini");
  EXPECT_NE(reloaded.Problems()[1].Reason.find("newer version"), std::string::npos);
  EXPECT_EQ(reloaded.Problems()[2].File, folder + "/twin.ini");
  EXPECT_NE(reloaded.Problems()[2].Reason.find("is taken by"), std::string::npos);
  // The skipped files are left as they were, and no temporary file stays behind.
  EXPECT_EQ(FilesOf(folder), (std::vector<std::string>{"Tablet.ini", "a_b.ini", "corrupt.ini",
                                                       "future.ini", "notes.txt", "twin.ini"}));
}

TEST(UserProfiles, AtomicWriteKeepsAnExistingFileUnlessReplacing) {
  fixtures::TFixtureDir dir;
  const std::string path = dir.File("f.ini");
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, "one", false, error)) << error;
  EXPECT_FALSE(WriteFileAtomically(path, "two", false, error));
  EXPECT_EQ(ReadText(path), "one");
  ASSERT_TRUE(WriteFileAtomically(path, "three", true, error)) << error;
  EXPECT_EQ(ReadText(path), "three");
  EXPECT_FALSE(WriteFileAtomically(dir.File("missing/f.ini"), "x", true, error));
  EXPECT_EQ(FilesOf(dir.Path()), (std::vector<std::string>{"f.ini"}));
}

TEST(UserProfiles, DefaultFolderFollowsXdgConfigHome) {
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old != nullptr ? old : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(TUserProfileStore::DefaultFolder(), "/cfg/velnor/profiles");
  if (old != nullptr)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}
