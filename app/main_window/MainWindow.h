// The main window "VelnorMP4/MPG格式转换器": it owns the engine component, the job list, the
// profile controls and the run, builds its layout (MainWindowLayout.h) and ties the commands of
// its menus, toolbar and buttons to them.
#pragma once

#include <QMainWindow>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/jobs/JobListModel.h"
#include "app/jobs/OutputNaming.h"
#include "app/jobs/ScratchFolder.h"
#include "app/main_window/CommandSet.h"
#include "app/main_window/MainWindowLayout.h"
#include "app/main_window/WindowDialogs.h"
#include "app/settings/OptionIni.h"
#include "engine/FFEngine.h"
#include "engine/task/SpaceCheck.h"
#include "profiles/ProfileControls.h"
#include "profiles/UserProfiles.h"

class QLabel;
enum class TCompletion;
class QPlainTextEdit;
class TMyProfilesMenu;
class TJobJournal;
class TAboutBox;
class TEngineBridge;
class TOptionsDialog;
class TPreviewPanel;
class TProfileEditor;
class TRunController;
class TRunPanel;
class TRunStatus;

// All operations run on the UI thread.
class TMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // AIniPath is option.ini; AExeDir the executable's folder (media libraries, help.html).
  TMainWindow(const std::string& AIniPath, const std::string& AExeDir, QWidget* AParent = nullptr);
  ~TMainWindow() override;

  TWindowDialogs& Dialogs() { return FDialogs; }
  // The menu of the user's own profiles.
  TMyProfilesMenu& MyProfiles() { return *FMyMenu; }

  // --- Job list operations ---
  void btnAddClick();     // add one file
  void AddFilesClick();   // add several files
  void AddFolderClick();  // add every file of a folder
  void btnRemoveClick();  // remove the selected job
  void btnClearClick();   // clear the list
  void MoveUp();          // move the selected job up
  void MoveDown();        // move the selected job down
  void StartRename();     // open the rename editor over the selected job's output name
  void lvFilesSelectItem();
  void lvFilesClick();
  // Files and folders from the command line or a drop, in their order: a folder's files in
  // name order in its place.
  void AddPaths(const QStringList& APaths);

  // --- Run control ---
  void btnStartClick();
  void btnStopClick();
  void btnPauseClick();
  void btnResumeClick();
  // Workers of the next run: the count list's number while the multi-thread switch is on.
  int RunThreadCount() const;
  TRunController& Run() { return *FRun; }
  // Time left, title progress and the tally of the current or last run.
  const TRunStatus& RunStatus() const { return *FRunStatus; }

  // What the status bar shows: a hint while one shows, else the run's message (the end of the
  // last run), which stays until the next Start or Clear.
  QString StatusText() const;

  // --- Ending and the journal ---
  // Keeps the job list in the journal from now on; a list that a run which did not end
  // normally left there is offered for restoring first. Without it nothing is journalled.
  void OpenJournal();
  // A stop signal came: the run stops as Stop does and the window closes without a question;
  // the journal stays for the next start.
  void CloseForSignal();
  // The process ends while the window is open (the display connection was lost): the run stops
  // as Stop does, waiting for its tasks when called on the UI thread; the journal stays.
  void StopForExit();

  // --- Output folder ---
  void btnBrowseClick();
  void btnOpenClick();
  QString OutputFolder() const;

  // --- Other commands ---
  void ShowOptions();
  void ShowSkinDialog();
  void ShowAbout();
  void ShowHelp();
  void ShowWebSite();
  void ShowLog();
  int SkinIndex() const { return FSkinIndex; }

  // --- State for tests ---
  TJobListModel& Jobs() { return *FJobs; }
  TProfileControls& ProfileControls() { return FControls; }
  TFFEngine& Engine() { return *FEngine; }
  TOptionsDialog& OptionsDialog() { return *FOptions; }
  TAboutBox& AboutBox() { return *FAbout; }
  TOptionIni& Ini() { return FIni; }
  QString LogText() const;
  int SelectedRow() const;
  void SelectRow(int ARow);
  TIfExistsPolicy IfExistsPolicy() const;
  // The help page in the window's language (help.html, help_en.html) that the help command opens.
  QString HelpFile() const;

  // The free space of a folder's disk, as Start checks the outputs against it (tests give
  // another).
  std::function<std::optional<TFileSystemSpace>(const std::string&)> FolderSpaceOf = FolderSpace;

  TCommandSet MoveSet;
  TCommandSet AddSet, RemoveSet, RenameSet, ClearSet, StartSet, StopSet, PauseSet, ResumeSet;

 signals:
  // The end of a run was handled (after its completion action).
  void RunEnded();

 protected:
  void closeEvent(QCloseEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  // Menu items and buttons to the operations they reach.
  void WireCommands();
  void MakeCommandSets();
  // The list's, the format list's and the settings controls' signals.
  void WireControls();
  void BindProfileControls();
  // The options dialog and what follows its settings.
  void MakeOptions();
  void MakeRun();
  // The run settings tab shows the stored settings; a change there is stored as the dialog's
  // "确定" stores it.
  void ApplyOptionsToLists();
  void StoreListSettings();
  // What the end of a run does, as the settings say.
  TCompletion CompletionAction() const;

  void Log(const QString& ALine);
  void LogLines(const QStringList& ALines);
  bool EnsureLibraries();
  // Adds AFiles in their order as "add several files" does; false when the operation stopped
  // early (a file vanished or was refused, or the list is full). ARefused becomes the message
  // that lists the files not added (empty when every file was added), except files of AFound
  // (found in a folder the user gave) that are no media files at all.
  bool AddFileList(const QStringList& AFiles, QString& ARefused, const QSet<QString>& AFound = {});
  // The message of the files an add operation refused, when there is one.
  void ShowRefused(const QString& AText);
  // Selects the last row and focuses the list (after adding).
  void SelectLastRow();
  void UpdateCommandSets();
  void ShowEmptyPicture(bool AShow);
  void ShowMessage(const QString& AText);
  // The inputs and planned outputs of the list, except ARow's output.
  TTakenPaths TakenPaths(int ARow = -1) const;
  // The free output name for ARow's job (the free-name rule).
  std::string FreeName(int ARow, const std::string& AName) const;
  void CommitRename(int ARow, const QString& AText);
  // True when the outputs of the jobs a run would convert are expected to fit on the output
  // folder's disk, or when the user chose to start anyway after being told the figures.
  bool OutputsFit();
  // The run's phases as the command sets and settings show them.
  void RunStarted();
  void RunEnding();
  void LockSettings(bool ALocked);
  // The unfinished outputs an earlier run left in the output folder go.
  void RemoveStaleOutputs();
  // The scratch folders of windows that ended without removing theirs (killed) go.
  void RemoveOrphanedScratch();
  // The jobs of a list the journal found, restored after the user's Yes.
  void RestoreJobs(std::vector<TJob> AJobs);

  TOptionIni FIni;
  std::string FExeDir;
  TWindowDialogs FDialogs;
  std::unique_ptr<TEngineBridge> FBridge;
  std::unique_ptr<TFFEngine> FEngine;
  TProfileControls FControls;
  std::unique_ptr<TProfileEditor> FEditor;
  // The user's own profiles and their menu.
  TUserProfileStore FMyProfiles;
  TMyProfilesMenu* FMyMenu = nullptr;
  QString FOpenFilter;
  int FSkinIndex = 0;
  bool FClosing = false;
  bool FApplyingOptions = false;  // the lists are being set from the stored settings
  // Closed by a stop signal: no question, and the journal stays.
  bool FSignalled = false;
  // Where the engine vets a new job's output settings.
  TScratchFolder FScratch;

  TJobListModel* FJobs = nullptr;
  TMainWindowUi FUi;
  QPlainTextEdit* mmoLog = nullptr;
  TPreviewPanel* FPreview = nullptr;
  TRunPanel* FRunPanel = nullptr;
  TRunStatus* FRunStatus = nullptr;
  TRunController* FRun = nullptr;
  QLabel* FRunMessage = nullptr;  // "lblRunMessage": the run's message in the status bar
  TJobJournal* FJournal = nullptr;
  TOptionsDialog* FOptions = nullptr;
  TAboutBox* FAbout = nullptr;
};
