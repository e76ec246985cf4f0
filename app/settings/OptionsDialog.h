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
  // preview box's switch handling runs for the loaded value (PreviewSwitched).
  explicit TOptionsDialog(TOptionIni& AIni, QWidget* AParent = nullptr);

  // The values the controls show now (also after "取消": the controls keep what was changed).
  TOptionsValues Values() const;
  bool MultiThread() const;
  void SetThreadCount(int ACount);

 signals:
  // The preview box was ticked or cleared, by the user or by the load.
  void PreviewSwitched(bool AOn);
  // "确定" saved the settings.
  void Saved(const TOptionsValues& AValues);
  // The count list was changed by the user.
  void ThreadCountChanged(int ACount);

 private:
  // The group "转换参数": the thread switch and count, the preview switch.
  QGroupBox* BuildParameters();
  // The group "界面语言": follow the system, Chinese or English.
  QGroupBox* BuildLanguage();
  void Load();
  void Save();

  TOptionIni& FIni;
  std::array<QRadioButton*, 4> FAfterDone{};
  std::array<QRadioButton*, 2> FOverwrite{};
  std::array<QRadioButton*, 4> FPriority{};
  QComboBox* FCount = nullptr;
  QCheckBox* FPreview = nullptr;
  QCheckBox* FMultiThread = nullptr;
  QComboBox* FLanguage = nullptr;
};
