// The window's part of the user's own profiles ("我的格式"): the menu that saves the profile the
// controls show under a name, lists the saved profiles (each with use, rename, delete and
// export) and imports one from a file; every question and file choice goes through the
// window's replaceable dialogs (TMyProfilesAsk).
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "app/jobs/Job.h"
#include "profiles/UserProfiles.h"

class QMenu;
class QWidget;

// What the menu asks of the user, as the window's replaceable dialogs answer it: a text (null
// when cancelled), a file to write or to read (empty when cancelled), a message, a question.
struct TMyProfilesAsk {
  std::function<QString(const QString& ATitle, const QString& ALabel, const QString& AText)>
      AskText;
  std::function<QString(const QString& ATitle, const QString& AFilter)> SaveFile;
  std::function<QString(const QString& ATitle, const QString& AFilter)> OpenFile;
  std::function<void(const QString& AText, const QString& ATitle)> Message;
  std::function<bool(const QString& AText, const QString& ATitle)> Question;
};

// UI thread only. Lives as long as the window.
class TMyProfilesMenu final : public QObject {
 public:
  // ACurrent gives the profile the controls show (the selected job's, or the one new files
  // get); AApply puts a saved profile into the controls and the selected job.
  TMyProfilesMenu(QWidget* AParent, TUserProfileStore& AStore, TMyProfilesAsk ADialogs,
                  std::function<std::optional<TJobProfile>()> ACurrent,
                  std::function<void(const TJobProfile&)> AApply);

  // "mnuMyProfiles": built again from the folder each time it opens.
  QMenu* Menu() const { return FMenu; }
  // Reads the folder again and fills the menu; a file that cannot be read is named in one
  // message (once for the same set of files).
  void Reload();

  // The menu's commands, also for tests and the keyboard.
  void SaveCurrent();
  void Use(const QString& AName);
  void Rename(const QString& AName);
  void Remove(const QString& AName);
  void Export(const QString& AName);
  void Import();

 private:
  void Fill();
  // Saves AProfile under its name, asking before a profile of that name is replaced and for
  // another name when the user keeps the old one. False when nothing was saved.
  bool SaveAsking(TUserProfile AProfile);

  QMenu* FMenu;
  TUserProfileStore& FStore;
  TMyProfilesAsk FDialogs;
  std::function<std::optional<TJobProfile>()> FCurrent;
  std::function<void(const TJobProfile&)> FApply;
  std::vector<TProfileFileProblem> FToldProblems;
};
