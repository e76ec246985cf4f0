// The main window "VelnorMP4/MPG格式转换器": menus, toolbar, the job list with its operations,
// the preview group, the six tabs with the profile controls and settings lists, the run panel
// and the status bar. It owns the engine component, the per-job records and the current profile
// parameters, and ties the controls to the operations.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommandSet.h"
#include "OptionIni.h"
#include "app/jobs/JobListModel.h"
#include "app/jobs/ScratchFolder.h"
#include "engine/FFEngine.h"
#include "profiles/ProfileControls.h"
#include "profiles/ProfileParameters.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QTreeView;
class TAboutBox;
class TEngineBridge;
class TOptionsDialog;
class TPreviewPanel;
class TRunPanel;
class TRunStatus;

// What the window asks of the user and of the desktop. The defaults use Qt's dialogs, message
// boxes and QDesktopServices; tests replace them.
struct TWindowDialogs {
  // One existing file, or empty when cancelled.
  std::function<QString(const QString& ATitle, const QString& AFilter)> OpenFile;
  // Several files in the dialog's order, or none.
  std::function<QStringList(const QString& ATitle, const QString& AFilter)> OpenFiles;
  // A folder, or empty when cancelled.
  std::function<QString(const QString& ATitle, const QString& AStart)> SelectFolder;
  // An information box with an OK button.
  std::function<void(const QString& AText, const QString& ATitle)> Message;
  std::function<void(const QUrl& AUrl)> OpenUrl;
  // The skin dialog: shows ACurrent and returns the chosen skin, or -1 when cancelled.
  std::function<int(int ACurrent)> SelectSkin;
  // An application-modal warning with an OK button (a failed task's message).
  std::function<void(const QString& AText, const QString& ATitle)> Warning;
  // Asks the system to power off (the completion action "关闭计算机").
  std::function<void()> PowerOff;
  // Runs the options dialog modally.
  std::function<void(TOptionsDialog& ADialog)> RunOptions;
  // A desktop notification (org.freedesktop.Notifications) with a summary and a body.
  std::function<void(const QString& ASummary, const QString& ABody)> Notify;
  // The notice sound at the end of a run.
  std::function<void()> PlayNotice;
};

// All operations run on the UI thread.
class TMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // AIniPath is option.ini; AExeDir the executable's folder (media libraries, help.html).
  TMainWindow(const std::string& AIniPath, const std::string& AExeDir, QWidget* AParent = nullptr);
  ~TMainWindow() override;

  TWindowDialogs& Dialogs() { return FDialogs; }

  // --- Job list operations ---
  void btnAddClick();     // add one file
  void Button8Click();    // add several files
  void Button12Click();   // add every file of a folder
  void btnRemoveClick();  // remove the selected job
  void btnClearClick();   // clear the list
  void MoveUp();          // move the selected job up
  void MoveDown();        // move the selected job down
  void StartRename();     // open the rename editor over the selected job's output name
  // Commits the rename (Enter, or the editor lost the focus) and closes the editor; a refused
  // name is said in a message and changes nothing. Escape closes it without committing.
  void edtExit();
  void lvFilesSelectItem();
  void lvFilesClick();
  // Files and folders from the command line or a drop: files as "add several files" adds them,
  // folders as "add a folder" adds their files.
  void AddPaths(const QStringList& APaths);

  // --- Run control ---
  void btnStartClick();
  void btnStopClick();
  void btnPauseClick();
  void btnResumeClick();
  // The engine's events, on the UI thread.
  void FFEngineProgress(const TProgressInfo& AInfo);
  void FFEngineTerminate(const TTerminateInfo& AInfo);
  // Workers of the next run: the count list's number while the multi-thread switch is on.
  int RunThreadCount() const;
  // Time left, title progress and the tally of the current or last run.
  const TRunStatus& RunStatus() const { return *FRunStatus; }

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

  // --- State for the run control and tests ---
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
  // The help page the help command opens.
  QString HelpFile() const;

  TCommandSet MoveSet;
  TCommandSet AddSet, RemoveSet, RenameSet, ClearSet, StartSet, StopSet, PauseSet, ResumeSet;

 signals:
  // The end of a run was handled (after its completion action).
  void RunEnded();

 protected:
  void closeEvent(QCloseEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  enum class TAddResult { Added, Skipped, Stop };

  void BuildMenus();
  void BuildToolBar();
  QWidget* BuildJobPanel();
  QWidget* BuildTabs();
  void BindProfileControls();
  void ApplyOptionsToLists();

  void Log(const QString& ALine);
  void LogBlock(const QString& ALine);  // an empty line, the line, an empty line
  bool EnsureLibraries();
  // Steps 4 to 15 of adding one file.
  TAddResult AddOneFile(const QString& APath);
  // Processes AFiles in their order with the stop and skip rules of adding several files;
  // false when the operation stopped early.
  bool AddFileList(const QStringList& AFiles);
  void AfterJobAdded();
  void UpdateCommandSets();
  void ShowEmptyPicture(bool AShow);
  void ShowMessage(const QString& AText);
  // Whether a path is taken for the output of row ARow (-1 for a new job): by a file, by the
  // output planned for another job, or by an input. ANewInput is the input of a job being
  // added.
  std::function<bool(const std::string&)> TakenCheckFor(int ARow,
                                                        const std::string& ANewInput = {}) const;
  // The profile the controls show: the selected profile number and choices.
  std::optional<TJobProfile> ControlsProfile() const;
  // The choice boxes show the values the controls' profile really uses.
  void ShowUsedValues();
  void SwapRows(int ARow, int AOther);
  void CancelRename();
  // Run control.
  bool BuildTasks();
  // The engine refused the row's job when the run started.
  void MarkRefused(int ARow, const QString& AMessage);
  // Every job in state AFrom goes to ATo (pause and resume of the run).
  void SetConvertingState(TJobState AFrom, TJobState ATo);
  void LockSettings(bool ALocked);

  // Profile handlers.
  void bsSkinImagesMenu1Change();
  void bsSkinOfficeComboBox1Change();
  void ChoiceChanged(TChoiceKind AKind);
  void SelectCategoryFromMenu(int ACategory);

  TOptionIni FIni;
  std::string FExeDir;
  TWindowDialogs FDialogs;
  std::unique_ptr<TEngineBridge> FBridge;
  std::unique_ptr<TFFEngine> FEngine;
  TProfileControls FControls;
  QString FFileOutPutPath;
  QString FOpenFilter;
  int FSkinIndex = 0;
  bool FSelecting = false;       // inside the job-selected handling
  bool FFillingChoices = false;  // the format handling fills the choice boxes
  // Where the engine vets a new job's output settings.
  TScratchFolder FScratch;
  bool FClosing = false;
  bool FUserStopped = false;
  // The row of each engine task of the current run, by task index.
  std::vector<int> FTaskRows;

  TJobListModel* FJobs = nullptr;
  QTreeView* lvFiles = nullptr;
  QStackedWidget* FListStack = nullptr;
  QLabel* FEmptyPicture = nullptr;
  QLineEdit* edtRename = nullptr;
  QLineEdit* Video_OutPut_Folder_Edit = nullptr;
  QToolButton* bsSkinMenuSpeedButton2 = nullptr;
  QMenu* bsSkinImagesMenu1 = nullptr;
  QComboBox* bsSkinOfficeComboBox1 = nullptr;
  QComboBox* FAfterDoneBox = nullptr;  // bsSkinComboBox5
  QComboBox* FIfExistsBox = nullptr;   // bsSkinComboBox6
  QComboBox* FPriorityBox = nullptr;   // bsSkinComboBox7
  QComboBox* FCountBox = nullptr;      // bsSkinComboBox8
  QCheckBox* FPreviewBox = nullptr;
  QMenu* FAddMenu = nullptr;
  QPlainTextEdit* mmoLog = nullptr;
  TPreviewPanel* FPreview = nullptr;
  TRunPanel* FRunPanel = nullptr;
  TRunStatus* FRunStatus = nullptr;
  TOptionsDialog* FOptions = nullptr;
  TAboutBox* FAbout = nullptr;
};
