// The options dialog "选项": completion action, if-exists policy, worker count with the
// real-time preview switch, the CPU priority and the window's language (used from the next
// start), loaded from and saved to option.ini.
#pragma once

#include <QDialog>
#include <array>

#include "app/settings/AppSettings.h"

class QCheckBox;
class QGroupBox;
class QComboBox;
class QRadioButton;

class TOptionsDialog : public QDialog {
  Q_OBJECT
 public:
  // Loads the settings from AIni (which must outlive the dialog) and sets the controls; the
  // preview box's switch handling runs for the loaded value (PreviewSwitched), and again
  // whenever the box changes.
  explicit TOptionsDialog(TOptionIni& AIni, QWidget* AParent = nullptr);

  // The values the controls show now: the stored ones, but while the dialog is open what the
  // user has changed in it.
  TOptionsValues Values() const;
  bool MultiThread() const;
  // Shows the stored values again (before the dialog opens: what "取消" left is forgotten).
  void Load();
  // Stores AValues as "确定" does (option.ini, Saved) and shows them: the window's own lists
  // change the same settings.
  void Store(const TOptionsValues& AValues);

 signals:
  // The preview box was ticked or cleared, by the user or by the load.
  void PreviewSwitched(bool AOn);
  // The settings were stored ("确定", or the window's lists).
  void Saved(const TOptionsValues& AValues);

 private:
  // The group "转换参数": the thread switch and count, the preview switch.
  QGroupBox* BuildParameters();
  // The group "界面语言": follow the system, Chinese or English.
  QGroupBox* BuildLanguage();
  // Sets the controls to AValues.
  void ShowValues(const TOptionsValues& AValues);

  TOptionIni& FIni;
  std::array<QRadioButton*, 4> FAfterDone{};
  std::array<QRadioButton*, 2> FOverwrite{};
  std::array<QRadioButton*, 4> FPriority{};
  QComboBox* FCount = nullptr;
  QCheckBox* FPreview = nullptr;
  QCheckBox* FMultiThread = nullptr;
  QComboBox* FLanguage = nullptr;
};
