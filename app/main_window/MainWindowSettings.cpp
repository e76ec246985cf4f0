// The main window's output folder, dialogs and help, and the run settings tab, which shows and
// stores the same settings as the options dialog.
#include "app/main_window/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>
#include <algorithm>

#include "app/bridge/EngineBridge.h"
#include "app/i18n/Translations.h"
#include "app/jobs/AddSequence.h"
#include "app/jobs/AddingSession.h"
#include "app/jobs/FolderFiles.h"
#include "app/jobs/JobListView.h"
#include "app/main_window/AboutBox.h"
#include "app/main_window/VendorLinks.h"
#include "app/preview/PreviewPanel.h"
#include "app/profiles/ChoiceComboBox.h"
#include "app/profiles/MyProfilesMenu.h"
#include "app/profiles/ProfileEditor.h"
#include "app/run/PreviewWindow.h"
#include "app/run/RunController.h"
#include "app/run/RunPanel.h"
#include "app/run/RunStatus.h"
#include "app/settings/AppSettings.h"
#include "app/settings/OptionsDialog.h"
#include "app/settings/Skins.h"
#include "app/widgets/HintedButton.h"
#include "app/widgets/LinkLabel.h"

// ---------------------------------------------------------------------------------------------
// Folder, dialogs, help

TIfExistsPolicy TMainWindow::IfExistsPolicy() const {
  return IfExistsPolicyFromIndex(FUi.IfExistsBox->currentIndex());
}

// Returns the edit's text as it stands, so a folder typed by hand counts as it is; only a folder
// picked through Browse is cleaned and stored.
QString TMainWindow::OutputFolder() const {
  return FUi.Video_OutPut_Folder_Edit->text();
}

void TMainWindow::btnBrowseClick() {
  const QString folder = FDialogs.SelectFolder(tr("选择输出目录"), OutputFolder());
  // An empty result or a path that is not a directory leaves both the edit and the stored folder
  // unchanged. Focus returns to the job list either way.
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
    FUi.Video_OutPut_Folder_Edit->setText(QDir::cleanPath(folder));
    WriteOutputFolder(FIni, OutputFolder().toStdString());
  }
  FUi.lvFiles->setFocus();
}

void TMainWindow::btnOpenClick() {
  FDialogs.OpenUrl(QUrl::fromLocalFile(OutputFolder()));
  FUi.lvFiles->setFocus();
}

void TMainWindow::ShowOptions() {
  // The dialog opens on the stored settings; "确定" stores what it shows, "取消" nothing.
  FOptions->Load();
  FDialogs.RunOptions(*FOptions);
  // Loads again once the dialog closes, so FOptions holds the stored settings whichever button
  // closed it.
  FOptions->Load();
}

void TMainWindow::ShowSkinDialog() {
  const int chosen = FDialogs.SelectSkin(FSkinIndex);
  // A result outside 0..kSkinCount-1 keeps the current skin. The index is written to the ini below
  // either way.
  if (chosen >= 0 && chosen < kSkinCount) {
    FSkinIndex = chosen;
    ApplySkin(FSkinIndex);
    RefreshLinkLabels(this);
  }
  WriteSkinIndex(FIni, FSkinIndex);
}

void TMainWindow::ShowAbout() {
  FAbout->exec();
}

QString TMainWindow::HelpFile() const {
  // English gets help_en.html and every other language gets help.html. The first existing
  // candidate wins: beside the program, then in ../share/velnor/ relative to it.
  const QString page = CurrentLanguage() == TLanguage::English ? QStringLiteral("help_en.html")
                                                               : QStringLiteral("help.html");
  const QString exeDir = QString::fromStdString(FExeDir);
  for (const QString& candidate :
       {exeDir + QLatin1Char('/') + page, exeDir + QStringLiteral("/../share/velnor/") + page}) {
    if (QFileInfo::exists(candidate))
      return QDir::cleanPath(candidate);
  }
  // Neither beside the program nor installed: the copy in the resources is written out.
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  QDir().mkpath(cache);
  const QString target = cache + QLatin1Char('/') + page;
  // QFile::copy does not overwrite an existing file, so the old copy is removed first. This way
  // each call writes the resource's page afresh.
  QFile::remove(target);
  QFile::copy(QStringLiteral(":/") + page, target);
  return target;
}

void TMainWindow::ShowHelp() {
  FDialogs.OpenUrl(QUrl::fromLocalFile(HelpFile()));
}

void TMainWindow::ShowWebSite() {
  FDialogs.OpenUrl(QUrl(QString::fromUtf8(kVendorWebSite)));
}

void TMainWindow::ShowLog() {
  mmoLog->show();
  mmoLog->raise();
  mmoLog->activateWindow();
}

// ---------------------------------------------------------------------------------------------
// Diagnostic log, messages, state

void TMainWindow::Log(const QString& ALine) {
  // Lines arriving after FClosing is set are dropped instead of going to the log window.
  if (!FClosing)
    mmoLog->appendPlainText(ALine);
}

void TMainWindow::LogLines(const QStringList& ALines) {
  // The lines are joined into one append, so they land as a single block. An empty list adds no
  // blank line.
  if (!ALines.isEmpty())
    Log(ALines.join(QLatin1Char('\n')));
}

QString TMainWindow::LogText() const {
  return mmoLog->toPlainText();
}

void TMainWindow::ShowMessage(const QString& AText) {
  FDialogs.Message(AText, tr("提示"));
}

void TMainWindow::ShowEmptyPicture(bool AShow) {
  FUi.ListStack->setCurrentWidget(AShow ? static_cast<QWidget*>(FUi.EmptyPicture) : FUi.lvFiles);
}

void TMainWindow::UpdateCommandSets() {
  // Only these four sets follow whether the list has jobs. Add, Stop, Pause and Resume are left as
  // they are.
  const bool hasJobs = FJobs->Count() > 0;
  RemoveSet.SetEnabled(hasJobs);
  RenameSet.SetEnabled(hasJobs);
  ClearSet.SetEnabled(hasJobs);
  StartSet.SetEnabled(hasJobs);
}

namespace {

// The completion list of the run settings tab has the dialog's items, with the sound last (the
// designed list had no sound item; "不进行任何操作" keeps its place).
constexpr int kAfterDoneOfListItem[] = {0, 1, 3, 2};
// The list swaps the dialog's values 2 and 3, and a swap is its own inverse, so both tables are
// the same. For example, AfterDone 2 (the sound) shows as list item 3, the last, and AfterDone 3
// shows as item 2.
constexpr int kListItemOfAfterDone[] = {0, 1, 3, 2};

}  // namespace

void TMainWindow::ApplyOptionsToLists() {
  const TOptionsValues values = LoadOptions(FIni);
  // While this is set, StoreListSettings returns at once. Setting the four indexes one by one
  // therefore cannot store a mix of new and old values.
  FApplyingOptions = true;
  FUi.AfterDoneBox->setCurrentIndex(kListItemOfAfterDone[values.AfterDone]);
  FUi.IfExistsBox->setCurrentIndex(values.OverwriteFile);
  FUi.PriorityBox->setCurrentIndex(values.ThreadPriority);
  // ThreadCount is 1-based and the list is 0-based: item 0 means one file at once, which matches
  // RunThreadCount's +1.
  FUi.CountBox->setCurrentIndex(values.ThreadCount - 1);
  FApplyingOptions = false;
}

void TMainWindow::StoreListSettings() {
  if (FApplyingOptions)
    return;
  // Loading first keeps the stored fields this tab does not show. Only the four list values are
  // replaced.
  TOptionsValues values = LoadOptions(FIni);
  // The clamp keeps the table lookup in range. An index of -1 (no item) reads item 0, so AfterDone
  // becomes 0.
  values.AfterDone = kAfterDoneOfListItem[std::clamp(FUi.AfterDoneBox->currentIndex(), 0, 3)];
  values.OverwriteFile = FUi.IfExistsBox->currentIndex();
  values.ThreadPriority = FUi.PriorityBox->currentIndex();
  values.ThreadCount = FUi.CountBox->currentIndex() + 1;
  FOptions->Store(values);
}

TCompletion TMainWindow::CompletionAction() const {
  // The list item is mapped to the dialog's value before the switch. For example, item 3 gives 2,
  // which is PlayNotice, and item 2 gives 3, which is Nothing.
  switch (kAfterDoneOfListItem[std::clamp(FUi.AfterDoneBox->currentIndex(), 0, 3)]) {
    case 0:
      return TCompletion::OpenFolder;
    case 1:
      return TCompletion::PowerOff;
    case 2:
      return TCompletion::PlayNotice;
    default:
      return TCompletion::Nothing;
  }
}
