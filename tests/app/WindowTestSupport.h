// A main window for tests: option.ini, $HOME and $XDG_STATE_HOME in a temporary folder, the dialogs
// replaced by answers the test gives, messages and opened addresses recorded, and small generated
// clips.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QUrl>
#include <deque>
#include <memory>
#include <ostream>
#include <string>

#include "app/main_window/MainWindow.h"
#include "tests/support/MediaFixtures.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& AText, std::ostream* AOut) {
  *AOut << '"' << AText.toStdString() << '"';
}

class TWindowTest : public ::testing::Test {
 protected:
  // Made once per test program: "wav" (2 s sound) and "mp4" (2 s picture and sound).
  static const std::string& Clip(const std::string& AName);

  void SetUp() override;
  void TearDown() override;

  // A fresh window on the test's option.ini (closing the one before).
  void MakeWindow();
  // Copies a standard clip to a path inside the test folder and returns it.
  std::string CopyClip(const std::string& AName, const std::string& ARelativePath);
  std::string TestPath(const std::string& ARelativePath) const;

  // Adds files as "add several files" does, with the dialog answering AFiles.
  void AddFiles(const QStringList& AFiles);
  QString Cell(int ARow, int AColumn) const;
  template <typename T>
  T* Find(const char* AName) const {
    T* child = Window->findChild<T*>(QString::fromUtf8(AName));
    EXPECT_NE(child, nullptr) << AName;
    return child;
  }

  std::unique_ptr<fixtures::TFixtureDir> Dir;
  std::unique_ptr<TMainWindow> Window;
  std::string IniPath;
  QStringList Messages;
  QList<QUrl> OpenedUrls;
  QString NextFile;
  QStringList NextFiles;
  QString NextFolder;
  QString NextText;      // what the user types at the next text question; null: cancelled
  QString NextSaveFile;  // the file a save dialog gives
  int NextSkin = -1;
  QStringList Questions;      // the questions asked, in their order
  bool NextAnswer = false;    // the answer to every question: true for Yes
  QStringList Notifications;  // "summary: body"
  int NoticePlays = 0;

 private:
  std::string FOldHome;
  std::string FOldState;
  std::string FOldConfig;
};
