// The window's real dialogs and desktop calls.
#include "app/main_window/WindowDialogs.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <memory>

#include "app/run/DesktopNotification.h"
#include "app/run/NoticeSound.h"
#include "app/run/PowerOff.h"
#include "app/settings/OptionsDialog.h"
#include "app/settings/SkinDialog.h"

// The open-file filter list in the order the dialogs offer it; the first entry is selected
// when a dialog opens. Patterns are matched without regard to case.
QString OpenFileFilter() {
  // Each entry pairs a display name, marked for translation but translated only in the loop below,
  // with a semicolon-separated pattern list; the first entry's "*" matches every file.
  const struct {
    const char* Name;  // source text, translated when the list is built
    const char* Patterns;
  } entries[] = {
      {QT_TRANSLATE_NOOP("TWindowDialogs", "所有文件格式 (*.*)"), "*"},
      {QT_TRANSLATE_NOOP("TWindowDialogs", "支持的视频/音频文件格式"),
       "*.AVI;*.ASF;*.asx;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;"
       "*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.SWF;*.FLAC;*.M4A;*.MID;"
       "*.MKA;*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;*.RA;*.WV;*.TTA;*.AC3;*.DTS;*.DV;*.m4v;*.3g2;"
       "*.mkv;*.dv;*.yuv;*.h261;*.h264;*.mjpeg;*.dif;*.m4v;*.3gpp;*.3gp2;*.qt"},
      {QT_TRANSLATE_NOOP("TWindowDialogs", "支持的视频文件格式"),
       "*.AVI;*.ASF;*.asx;*.WMV;*.AVS;*.FLV;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;*.OGM;*.VOB;"
       "*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.SWF;*.WV;*.TTA;*.AC3;*.DTS;*.DV;*.m4v;*.3g2;*.mkv;*.dv;"
       "*.yuv;*.h261;*.h264;*.mjpeg;*.dif;*.m4v;*.3gpp;*.3gp2;*.qt"},
      {QT_TRANSLATE_NOOP("TWindowDialogs", "支持的音频文件格式"),
       "*.MP3;*.AAC;*.WAV;*.WMA;*.CDA;*.FLAC;*.M4A;*.MID;*.MKA;*.MP2;*.MPA;*.MPC;*.APE;*.OFR;*.OGG;"
       "*.RA;*.WV;*.TTA;*.AC3"},
  };
  QStringList filters;
  // Each entry becomes "Name (p1 p2 ...)" with spaces between patterns, and the entries are joined
  // with ";;", the separator QFileDialog reads between filters; e.g. {"X", "*.MP3;*.AAC"} gives "X
  // (*.MP3 *.AAC)". SkipEmptyParts keeps a doubled or trailing semicolon from adding an empty
  // pattern.
  for (const auto& entry : entries) {
    const QStringList patterns =
        QString::fromUtf8(entry.Patterns).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    filters.push_back(QCoreApplication::translate("TWindowDialogs", entry.Name) +
                      QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(")"));
  }
  return filters.join(QStringLiteral(";;"));
}

// Every lambda holding AParent keeps the raw pointer, so the returned calls are usable only while
// that widget lives; the file dialogs, apart from the folder one, start in the home folder.
TWindowDialogs DefaultDialogs(QWidget* AParent, const QString& AAppName) {
  TWindowDialogs dialogs;
  dialogs.OpenFile = [AParent](const QString& ATitle, const QString& AFilter) {
    return QFileDialog::getOpenFileName(AParent, ATitle, QDir::homePath(), AFilter);
  };
  dialogs.OpenFiles = [AParent](const QString& ATitle, const QString& AFilter) {
    return QFileDialog::getOpenFileNames(AParent, ATitle, QDir::homePath(), AFilter);
  };
  dialogs.SelectFolder = [AParent](const QString& ATitle, const QString& AStart) {
    return QFileDialog::getExistingDirectory(AParent, ATitle, AStart);
  };
  // ok stays false when the user cancels, and the null QString returned then tells a cancel apart
  // from a confirmed empty line.
  dialogs.AskText = [AParent](const QString& ATitle, const QString& ALabel, const QString& AText) {
    bool ok = false;
    const QString text =
        QInputDialog::getText(AParent, ATitle, ALabel, QLineEdit::Normal, AText, &ok);
    return ok ? text : QString();
  };
  dialogs.SaveFile = [AParent](const QString& ATitle, const QString& AFilter) {
    // The overwrite question is left out so the user is not asked twice.
    return QFileDialog::getSaveFileName(AParent, ATitle, QDir::homePath(), AFilter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
  };
  dialogs.Message = [AParent](const QString& AText, const QString& ATitle) {
    QMessageBox::information(AParent, ATitle, AText, QMessageBox::Ok);
  };
  // No is the default button, so Enter alone answers false.
  dialogs.Question = [AParent](const QString& AText, const QString& ATitle) {
    return QMessageBox::question(AParent, ATitle, AText, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  };
  dialogs.OpenUrl = [](const QUrl& AUrl) { QDesktopServices::openUrl(AUrl); };
  dialogs.SelectSkin = [AParent](int ACurrent) {
    // The dialog lives on the stack for the exec call only; SelectedSkin is read before it is
    // destroyed.
    TSkinDialog dialog(ACurrent, AParent);
    return dialog.exec() == QDialog::Accepted ? dialog.SelectedSkin() : -1;
  };
  dialogs.RunOptions = [](TOptionsDialog& ADialog) { ADialog.exec(); };
  // Shown once the event that reported the failure has returned, so that no engine thread
  // waits for the user.
  dialogs.Warning = [AParent](const QString& AText, const QString& ATitle) {
    // Posted to AParent's event queue and run when control gets back to the loop, so Warning
    // itself returns at once; AText and ATitle are copied into the lambda so they outlive the
    // caller, and the call is dropped if AParent is destroyed first.
    QMetaObject::invokeMethod(
        AParent, [AParent, AText, ATitle] { QMessageBox::warning(AParent, ATitle, AText); },
        Qt::QueuedConnection);
  };
  dialogs.PowerOff = [] { RequestPowerOff(); };
  dialogs.Notify = [AAppName](const QString& ASummary, const QString& ABody) {
    SendDesktopNotification(QDBusConnection::sessionBus(), AAppName, ASummary, ABody);
  };
  // One TNoticeSound is made when the defaults are built and shared by every copy of this
  // function, rather than made again for each play.
  dialogs.PlayNotice = [sound = std::make_shared<TNoticeSound>()] { sound->Play(); };
  return dialogs;
}
