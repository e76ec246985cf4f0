// What the window asks of the user and of the desktop, as replaceable calls: the defaults use
// Qt's dialogs and message boxes, QDesktopServices and the desktop's D-Bus services; tests put
// answers of their own in their place.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWidget;
class TOptionsDialog;

struct TWindowDialogs {
  // One existing file, or empty when cancelled.
  std::function<QString(const QString& ATitle, const QString& AFilter)> OpenFile;
  // Several files in the dialog's order, or none.
  std::function<QStringList(const QString& ATitle, const QString& AFilter)> OpenFiles;
  // A folder, or empty when cancelled.
  std::function<QString(const QString& ATitle, const QString& AStart)> SelectFolder;
  // An information box with an OK button.
  std::function<void(const QString& AText, const QString& ATitle)> Message;
  // A question with the buttons Yes and No: true for Yes.
  std::function<bool(const QString& AText, const QString& ATitle)> Question;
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
  // A line of text the user types (ALabel before the field, AText in it), or a null string
  // when cancelled.
  std::function<QString(const QString& ATitle, const QString& ALabel, const QString& AText)>
      AskText;
  // A file to write, or empty when cancelled; an existing file is not asked about here (the
  // caller asks before replacing it).
  std::function<QString(const QString& ATitle, const QString& AFilter)> SaveFile;
};

// The real dialogs, parented to AParent; AAppName names the program in notifications.
TWindowDialogs DefaultDialogs(QWidget* AParent, const QString& AAppName);

// The filter list of both open-file dialogs, in the order they offer it.
QString OpenFileFilter();
