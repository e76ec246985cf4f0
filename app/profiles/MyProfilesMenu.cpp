// The menu of the user's own profiles and its commands.
#include "app/profiles/MyProfilesMenu.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMenu>
#include <utility>

namespace {

// Translates in the "TMyProfilesMenu" context, the same context the QT_TRANSLATE_NOOP markers
// below give, so the extracted source strings and the lookups agree.
QString Tr(const char* AText) {
  return QCoreApplication::translate("TMyProfilesMenu", AText);
}

// QString::fromStdString reads the bytes as UTF-8, so names and reasons from the store must be
// UTF-8.
QString Utf8(const std::string& AText) {
  return QString::fromStdString(AText);
}

QString Title() {
  return Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "我的格式"));
}

// The title of the window's message boxes and questions.
QString MessageTitle() {
  // Uses the "TMainWindow" context so this title shares the translation of the window's own
  // message boxes.
  return QCoreApplication::translate("TMainWindow", "提示");
}

QString FileFilter() {
  return Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "我的格式文件")) + QStringLiteral(" (*.ini)");
}

// The comparison is by position: the same files reported in another order count as a new set and
// are told again.
bool SameProblems(const std::vector<TProfileFileProblem>& A,
                  const std::vector<TProfileFileProblem>& B) {
  if (A.size() != B.size())
    return false;
  for (size_t i = 0; i < A.size(); ++i) {
    if (A[i].File != B[i].File || A[i].Reason != B[i].Reason)
      return false;
  }
  return true;
}

}  // namespace

TMyProfilesMenu::TMyProfilesMenu(QWidget* AParent, TUserProfileStore& AStore,
                                 TMyProfilesAsk ADialogs,
                                 std::function<std::optional<TJobProfile>()> ACurrent,
                                 std::function<void(const TJobProfile&)> AApply)
    : QObject(AParent),
      FMenu(new QMenu(Title(), AParent)),
      FStore(AStore),
      FDialogs(std::move(ADialogs)),
      FCurrent(std::move(ACurrent)),
      FApply(std::move(AApply)) {
  FMenu->setObjectName(QStringLiteral("mnuMyProfiles"));
  FMenu->setAccessibleName(Title());
  // The menu is rebuilt from the folder every time it opens. The constructor's Fill uses whatever
  // the store holds at that moment, without loading it first.
  connect(FMenu, &QMenu::aboutToShow, this, [this] { Reload(); });
  Fill();
}

void TMyProfilesMenu::Reload() {
  FStore.Load();
  Fill();
  const auto& problems = FStore.Problems();
  // An empty list also resets FToldProblems. So a file that fails, is repaired and later fails
  // again is reported a second time.
  if (problems.empty() || SameProblems(problems, FToldProblems)) {
    FToldProblems = problems;
    return;
  }
  FToldProblems = problems;
  QString text = Tr(
      QT_TRANSLATE_NOOP("TMyProfilesMenu", "以下我的格式文件无法读取，已跳过，其余的格式已载入："));
  for (const TProfileFileProblem& problem : problems)
    text += QStringLiteral("\n") + Utf8(problem.File) + QStringLiteral(": ") + Utf8(problem.Reason);
  FDialogs.Message(text, MessageTitle());
}

void TMyProfilesMenu::Fill() {
  // The profiles' submenus go later: one of them may be running the command that refills.
  for (QMenu* old : FMenu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
    // Clearing the name stops a lookup by object name from finding a submenu that is only waiting
    // for deletion. The new submenus reuse the same "mnuMyProfile<n>" names.
    old->setObjectName(QString());
    old->deleteLater();
  }
  FMenu->clear();
  QAction* save = FMenu->addAction(Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "保存为我的格式…")));
  save->setObjectName(QStringLiteral("actSaveMyProfile"));
  connect(save, &QAction::triggered, this, [this] { SaveCurrent(); });
  FMenu->addSeparator();
  int index = 0;
  for (const TUserProfile& profile : FStore.Profiles()) {
    const QString name = Utf8(profile.Name);
    QMenu* sub = FMenu->addMenu(name);
    // Submenus are numbered in the store's order: mnuMyProfile0, mnuMyProfile1, and so on.
    sub->setObjectName(QStringLiteral("mnuMyProfile%1").arg(index++));
    sub->setAccessibleName(name);
    const struct {
      const char* Text;
      const char* Object;
      void (TMyProfilesMenu::*Command)(const QString&);
    } commands[] = {
        {QT_TRANSLATE_NOOP("TMyProfilesMenu", "使用此格式"), "actUse", &TMyProfilesMenu::Use},
        {QT_TRANSLATE_NOOP("TMyProfilesMenu", "重命名…"), "actRename", &TMyProfilesMenu::Rename},
        {QT_TRANSLATE_NOOP("TMyProfilesMenu", "删除…"), "actRemove", &TMyProfilesMenu::Remove},
        {QT_TRANSLATE_NOOP("TMyProfilesMenu", "导出…"), "actExport", &TMyProfilesMenu::Export},
    };
    for (const auto& command : commands) {
      QAction* action = sub->addAction(Tr(command.Text));
      action->setObjectName(QString::fromLatin1(command.Object));
      const auto member = command.Command;
      // The profile's name is copied into the lambda when the menu is filled. If that profile is
      // gone by the time the command runs, Use finds nothing and returns. The other commands pass
      // the stale name on to the store.
      connect(action, &QAction::triggered, this, [this, member, name] { (this->*member)(name); });
    }
  }
  // With no profiles, the menu is just the save item, one separator and the import item.
  if (index > 0)
    FMenu->addSeparator();
  QAction* import = FMenu->addAction(Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "导入我的格式…")));
  import->setObjectName(QStringLiteral("actImportMyProfile"));
  connect(import, &QAction::triggered, this, [this] { Import(); });
}

bool TMyProfilesMenu::SaveAsking(TUserProfile AProfile) {
  // Each round checks the current name again. Example: "A" is taken, the user refuses to replace
  // it and types "B"; if "B" is free, the profile is saved as "B" with replace false. Cancelling
  // the name prompt returns false.
  for (;;) {
    const bool taken = FStore.Find(AProfile.Name) != nullptr;
    bool replace = false;
    if (taken) {
      replace = FDialogs.Question(
          Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "已有名为“%1”的我的格式，是否替换它？"))
              .arg(Utf8(AProfile.Name)),
          MessageTitle());
      if (!replace) {
        const QString other =
            FDialogs.AskText(Title(), Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "另起一个名称：")),
                             Utf8(AProfile.Name));
        if (other.isNull())
          return false;
        AProfile.Name = CleanProfileName(other.toStdString());
        continue;
      }
    }
    std::string error;
    // replace is true only after the user agreed to overwrite the existing profile of that name.
    if (FStore.Save(AProfile, replace, error)) {
      Fill();
      return true;
    }
    FDialogs.Message(Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "无法保存我的格式：")) + Utf8(error),
                     MessageTitle());
    return false;
  }
}

void TMyProfilesMenu::SaveCurrent() {
  const std::optional<TJobProfile> current = FCurrent();
  // When the controls give no profile, nothing is asked and nothing is said.
  if (!current)
    return;
  const QString name =
      FDialogs.AskText(Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "保存为我的格式")),
                       Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "格式名称：")), QString());
  // Only a cancelled prompt gives a null string. An empty name goes on to MakeUserProfile; if that
  // yields nothing, nothing is saved and no message is shown.
  if (name.isNull())
    return;
  auto profile = MakeUserProfile(name.toStdString(), current->ProfileNumber, current->Choices);
  if (profile)
    SaveAsking(std::move(*profile));
}

void TMyProfilesMenu::Use(const QString& AName) {
  const TUserProfile* profile = FStore.Find(AName.toStdString());
  if (profile == nullptr)
    return;
  std::string reason;
  // The stored profile is checked before it reaches the controls. On failure, the reason is shown
  // and nothing is applied.
  if (!CheckUserProfile(*profile, reason)) {
    FDialogs.Message(Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "我的格式“%1”无法使用：")).arg(AName) +
                         Utf8(reason),
                     MessageTitle());
    return;
  }
  FApply(TJobProfile{profile->ProfileNumber, profile->Choices});
}

void TMyProfilesMenu::Rename(const QString& AName) {
  const QString name =
      FDialogs.AskText(Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "重命名我的格式")),
                       Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "新名称：")), AName);
  if (name.isNull())
    return;
  std::string error;
  // Clashes and bad names are left to the store to refuse. The menu is refilled only after a
  // successful rename.
  if (!FStore.Rename(AName.toStdString(), name.toStdString(), error)) {
    FDialogs.Message(Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "无法重命名我的格式：")) + Utf8(error),
                     MessageTitle());
    return;
  }
  Fill();
}

void TMyProfilesMenu::Remove(const QString& AName) {
  if (!FDialogs.Question(
          Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "确定要删除我的格式“%1”吗？")).arg(AName),
          MessageTitle()))
    return;
  std::string error;
  if (!FStore.Remove(AName.toStdString(), error)) {
    FDialogs.Message(Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "无法删除我的格式：")) + Utf8(error),
                     MessageTitle());
    return;
  }
  Fill();
}

void TMyProfilesMenu::Export(const QString& AName) {
  const QString path =
      FDialogs.SaveFile(Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "导出我的格式")), FileFilter());
  if (path.isEmpty())
    return;
  // exists is passed to the store, which may then overwrite the file only after the user has
  // confirmed the replacement here.
  const bool exists = QFileInfo::exists(path);
  if (exists &&
      !FDialogs.Question(
          Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "文件“%1”已存在，是否替换它？")).arg(path),
          MessageTitle()))
    return;
  std::string error;
  if (!FStore.Export(AName.toStdString(), path.toStdString(), exists, error)) {
    FDialogs.Message(Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "无法导出我的格式：")) + Utf8(error),
                     MessageTitle());
  }
}

void TMyProfilesMenu::Import() {
  const QString path =
      FDialogs.OpenFile(Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "导入我的格式")), FileFilter());
  if (path.isEmpty())
    return;
  TUserProfile profile;
  std::string reason;
  // The two checks short-circuit, so reason holds the message of whichever step failed first.
  if (!TUserProfileStore::ReadFile(path.toStdString(), profile, reason) ||
      !CheckUserProfile(profile, reason)) {
    FDialogs.Message(Tr(QT_TRANSLATE_NOOP("TMyProfilesMenu", "无法导入我的格式文件")) +
                         QStringLiteral(" ") + path + QStringLiteral(": ") + Utf8(reason),
                     MessageTitle());
    return;
  }
  // An imported profile keeps the name stored in its file and goes through the same replace or
  // rename questions as a save.
  SaveAsking(std::move(profile));
}
