// The user's own profiles through the window's real widgets: saving the selected job's profile
// under a name, using it on another job, renaming, exporting (never over a file without
// asking), deleting, importing, and a folder with a corrupt and a newer version's file.
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/profiles/MyProfilesMenu.h"
#include "profiles/ChoiceLists.h"
#include "tests/app/WindowTestSupport.h"

namespace {

std::string ReadText(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

class TMyProfilesTest : public TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    AddFiles({QString::fromStdString(CopyClip("mp4", "in/clip.mp4"))});
    ASSERT_EQ(Window->SelectedRow(), 0);
  }
  std::string Folder() const { return Dir->File("config/velnor/profiles"); }
  QMenu* Menu() { return Find<QMenu>("mnuMyProfiles"); }
  // Opens the menu as the user does (it reads the folder again), then triggers an action of
  // it or of the submenu of the saved profile ASubmenu.
  void Trigger(const char* AAction, const char* ASubmenu = nullptr) {
    emit Menu()->aboutToShow();
    QMenu* menu = ASubmenu != nullptr ? Menu()->findChild<QMenu*>(ASubmenu) : Menu();
    ASSERT_NE(menu, nullptr) << ASubmenu;
    QAction* action = menu->findChild<QAction*>(AAction);
    ASSERT_NE(action, nullptr) << AAction;
    action->trigger();
  }
  QStringList SubmenuTitles() {
    QStringList titles;
    for (QAction* action : Menu()->actions()) {
      if (action->menu() != nullptr)
        titles.push_back(action->text());
    }
    return titles;
  }
  void Choose(const char* ABox, const QString& AText) {
    QComboBox* box = Find<QComboBox>(ABox);
    const int index = box->findText(AText);
    ASSERT_GE(index, 0) << AText.toStdString();
    emit box->activated(index);
  }
};

TEST_F(TMyProfilesTest, SaveUseRenameExportDeleteAndImport) {
  // The button beside the format list and the category menu's last entry both lead here.
  QToolButton* button = Find<QToolButton>("btnMyProfiles");
  EXPECT_EQ(button->menu(), Menu());
  EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
  EXPECT_FALSE(button->accessibleName().isEmpty());
  EXPECT_EQ(Find<QToolButton>("btnMyProfilesCategory")->text(), QStringLiteral("我的格式"));

  // WebM VP9 at high quality, saved as "网页".
  Find<QToolButton>("category21")->click();
  emit Find<QComboBox>("cbFormat")->activated(4);
  Choose("cbVideoBitrate", QStringLiteral("高质量"));
  const TJobProfile saved = Window->Jobs().Job(0).Profile;
  ASSERT_EQ(saved.ProfileNumber, 2204);
  NextText = QStringLiteral("网页");
  Trigger("actSaveMyProfile");
  ASSERT_TRUE(std::filesystem::exists(Folder() + "/网页.ini"));
  EXPECT_NE(ReadText(Folder() + "/网页.ini").find("Format=WebM - VP9视频 Opus音频(*.webm)"),
            std::string::npos);
  EXPECT_EQ(SubmenuTitles(), QStringList{QStringLiteral("网页")});

  // The same name again: asked, and No keeps the saved one (and a cancelled name saves none).
  Find<QToolButton>("category0")->click();
  NextAnswer = false;
  NextText = QString();
  Trigger("actSaveMyProfile");
  EXPECT_EQ(Questions.size(), 0);  // no name given: nothing asked, nothing saved
  NextText = QStringLiteral("网页");
  Trigger("actSaveMyProfile");
  ASSERT_EQ(Questions.size(), 1);
  EXPECT_TRUE(Questions.back().contains(QStringLiteral("网页")));
  EXPECT_NE(ReadText(Folder() + "/网页.ini").find("Profile=2204"), std::string::npos);

  // Using it puts its format and choices into the selected job.
  ASSERT_EQ(Window->Jobs().Job(0).Profile.ProfileNumber, 100);
  Trigger("actUse", "mnuMyProfile0");
  EXPECT_EQ(Window->Jobs().Job(0).Profile.ProfileNumber, 2204);
  EXPECT_EQ(Window->Jobs().Job(0).Profile.Choices, saved.Choices);
  EXPECT_EQ(Window->Jobs().Job(0).OutputName, "clip.webm");
  EXPECT_EQ(Find<QComboBox>("cbVideoBitrate")->currentText(), QStringLiteral("高质量"));

  // Rename.
  NextText = QStringLiteral("网页 VP9");
  Trigger("actRename", "mnuMyProfile0");
  EXPECT_EQ(SubmenuTitles(), QStringList{QStringLiteral("网页 VP9")});

  // Export, then again onto the same file: asked first, No leaves it.
  const std::string exported = Dir->File("vp9.ini");
  NextSaveFile = QString::fromStdString(exported);
  Trigger("actExport", "mnuMyProfile0");
  const std::string text = ReadText(exported);
  EXPECT_NE(text.find("Name=网页 VP9"), std::string::npos);
  std::ofstream(exported) << "mine";
  NextAnswer = false;
  Trigger("actExport", "mnuMyProfile0");
  EXPECT_TRUE(Questions.back().contains(QString::fromStdString(exported)));
  EXPECT_EQ(ReadText(exported), "mine");
  NextAnswer = true;
  Trigger("actExport", "mnuMyProfile0");
  EXPECT_EQ(ReadText(exported), text);

  // Delete after a Yes, then import the exported file back.
  Trigger("actRemove", "mnuMyProfile0");
  EXPECT_TRUE(SubmenuTitles().isEmpty());
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/网页.ini"));
  NextFile = QString::fromStdString(exported);
  Trigger("actImportMyProfile");
  EXPECT_EQ(SubmenuTitles(), QStringList{QStringLiteral("网页 VP9")});
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join(QStringLiteral("\n")).toStdString();
}

TEST_F(TMyProfilesTest, UnreadableFilesAreNamedAndSkipped) {
  NextText = QStringLiteral("好的");
  Trigger("actSaveMyProfile");
  std::ofstream(Folder() + "/corrupt.ini") << "garbage";
  std::ofstream(Folder() + "/future.ini") << "[VelnorProfile]\nVersion=5\n";
  emit Menu()->aboutToShow();
  EXPECT_EQ(SubmenuTitles(), QStringList{QStringLiteral("好的")});
  ASSERT_EQ(Messages.size(), 1);
  EXPECT_TRUE(Messages[0].contains(QString::fromStdString(Folder() + "/corrupt.ini")));
  EXPECT_TRUE(Messages[0].contains(QString::fromStdString(Folder() + "/future.ini")));
  EXPECT_TRUE(Messages[0].contains(QStringLiteral("newer version")));
  // The same files are not told again each time the menu opens.
  emit Menu()->aboutToShow();
  EXPECT_EQ(Messages.size(), 1);
  EXPECT_TRUE(std::filesystem::exists(Folder() + "/corrupt.ini"));
}
