// The window test fixture.
#include "tests/app/WindowTestSupport.h"

#include <QAbstractItemView>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>

#include "app/settings/AppSettings.h"

// The clips are made on the first call and kept for the rest of the test program, in a folder that
// lives as long as the program. A name other than "wav" or "mp4" makes at() throw.
const std::string& TWindowTest::Clip(const std::string& AName) {
  static fixtures::TFixtureDir dir;
  static std::map<std::string, std::string> clips = [] {
    std::map<std::string, std::string> made;
    for (const char* name : {"wav", "mp4"}) {
      const std::string path = dir.File(std::string("clip.") + name);
      fixtures::MakeClip(path, fixtures::StandardSpec(name));
      made[name] = path;
    }
    return made;
  }();
  return clips.at(AName);
}

void TWindowTest::SetUp() {
  // Each test gets a fresh folder, and HOME, XDG_STATE_HOME and XDG_CONFIG_HOME point into it, so
  // the window reads and writes only inside that folder.
  Dir = std::make_unique<fixtures::TFixtureDir>();
  const char* home = std::getenv("HOME");
  FOldHome = home != nullptr ? home : "";
  ::setenv("HOME", Dir->Path().c_str(), 1);
  const char* state = std::getenv("XDG_STATE_HOME");
  // An unset variable is saved as empty, and TearDown unsets XDG_STATE_HOME and XDG_CONFIG_HOME
  // again when their saved value is empty.
  FOldState = state != nullptr ? state : "";
  ::setenv("XDG_STATE_HOME", Dir->File("state").c_str(), 1);
  const char* config = std::getenv("XDG_CONFIG_HOME");
  FOldConfig = config != nullptr ? config : "";
  ::setenv("XDG_CONFIG_HOME", Dir->File("config").c_str(), 1);
  IniPath = Dir->File("option.ini");
  // The window is built only after the environment is redirected, so it sees the test's paths from
  // the start.
  MakeWindow();
}

void TWindowTest::TearDown() {
  // A run still going is stopped without a question.
  NextAnswer = true;
  // The window is closed and destroyed before the environment is restored and before Dir, whose
  // files it uses, is removed last.
  if (Window)
    Window->close();
  Window.reset();
  ::setenv("HOME", FOldHome.c_str(), 1);
  if (FOldState.empty())
    ::unsetenv("XDG_STATE_HOME");
  else
    ::setenv("XDG_STATE_HOME", FOldState.c_str(), 1);
  if (FOldConfig.empty())
    ::unsetenv("XDG_CONFIG_HOME");
  else
    ::setenv("XDG_CONFIG_HOME", FOldConfig.c_str(), 1);
  Dir.reset();
}

void TWindowTest::MakeWindow() {
  if (Window)
    Window->close();
  // The old window is freed before the new one is made on the same option.ini.
  Window.reset();
  Window = std::make_unique<TMainWindow>(IniPath, Dir->Path());
  Window->show();
  TWindowDialogs& dialogs = Window->Dialogs();
  // The lambdas capture this, so each answers with whatever the Next field holds when the dialog
  // is called, not when the window was made.
  dialogs.OpenFile = [this](const QString&, const QString&) { return NextFile; };
  dialogs.OpenFiles = [this](const QString&, const QString&) { return NextFiles; };
  dialogs.SelectFolder = [this](const QString&, const QString&) { return NextFolder; };
  dialogs.Message = [this](const QString& AText, const QString& ATitle) {
    // A wrong title fails the test but the text is still recorded.
    EXPECT_EQ(ATitle, QStringLiteral("提示"));
    Messages.push_back(AText);
  };
  dialogs.Question = [this](const QString& AText, const QString& ATitle) {
    EXPECT_EQ(ATitle, QStringLiteral("提示"));
    Questions.push_back(AText);
    return NextAnswer;
  };
  dialogs.OpenUrl = [this](const QUrl& AUrl) { OpenedUrls.push_back(AUrl); };
  dialogs.SelectSkin = [this](int) { return NextSkin; };
  dialogs.Notify = [this](const QString& ASummary, const QString& ABody) {
    Notifications.push_back(ASummary + QStringLiteral(": ") + ABody);
  };
  dialogs.PlayNotice = [this] { ++NoticePlays; };
  // One answer per question: a second question in a row is cancelled.
  dialogs.AskText = [this](const QString&, const QString&, const QString&) {
    // For example, with NextText set to "a", the first call returns "a" and the next returns a
    // null string.
    return std::exchange(NextText, QString());
  };
  dialogs.SaveFile = [this](const QString&, const QString&) { return NextSaveFile; };
}

std::string TWindowTest::TestPath(const std::string& ARelativePath) const {
  return Dir->File(ARelativePath);
}

std::string TWindowTest::CopyClip(const std::string& AName, const std::string& ARelativePath) {
  const std::filesystem::path target = TestPath(ARelativePath);
  // Missing parent folders are made first, and an existing target is overwritten.
  std::filesystem::create_directories(target.parent_path());
  std::filesystem::copy_file(Clip(AName), target,
                             std::filesystem::copy_options::overwrite_existing);
  return target.string();
}

void TWindowTest::AddFiles(const QStringList& AFiles) {
  // NextFiles must be set before the click, because the replaced OpenFiles dialog returns it
  // during AddFilesClick.
  NextFiles = AFiles;
  Window->AddFilesClick();
}

QString TWindowTest::Cell(int ARow, int AColumn) const {
  return Window->Jobs().Text(ARow, AColumn);
}
