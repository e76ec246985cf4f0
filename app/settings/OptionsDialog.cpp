// The options dialog's controls and its load and save.
#include "app/settings/OptionsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Button i goes to row i / AColumns and column i % AColumns. With 4 buttons in 2 columns, buttons
// 0 and 1 fill row 0 and buttons 2 and 3 fill row 1. The button group's id equals the array index,
// which is the value stored in option.ini.
template <size_t N>
QGroupBox* RadioGroup(const QString& ATitle, const std::array<QString, N>& ACaptions,
                      std::array<QRadioButton*, N>& AButtons, int AColumns) {
  auto* group = new QGroupBox(ATitle);
  auto* layout = new QGridLayout(group);
  auto* exclusive = new QButtonGroup(group);
  for (size_t i = 0; i < N; ++i) {
    AButtons[i] = new QRadioButton(ACaptions[i]);
    exclusive->addButton(AButtons[i], static_cast<int>(i));
    layout->addWidget(AButtons[i], static_cast<int>(i) / AColumns, static_cast<int>(i) % AColumns);
  }
  return group;
}

// The default comes back only when no button of the group is checked.
template <size_t N>
int CheckedIndex(const std::array<QRadioButton*, N>& AButtons, int ADefault) {
  for (size_t i = 0; i < N; ++i) {
    if (AButtons[i]->isChecked())
      return static_cast<int>(i);
  }
  return ADefault;
}

}  // namespace

TOptionsDialog::TOptionsDialog(TOptionIni& AIni, QWidget* AParent) : QDialog(AParent), FIni(AIni) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(tr("选项"));
  // The window has a title bar and a fixed-size hint, and no minimise or maximise buttons.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(RadioGroup<4>(
      tr("转换工作完成后"),
      {tr("自动打开输出文件夹"), tr("自动关闭计算机"), tr(" 播放提示音乐"), tr("不进行任何操作")},
      FAfterDone, 2));
  layout->addWidget(RadioGroup<2>(
      tr("如果输出文件存在时"), {tr("直接覆盖输出文件"), tr("自动重命名输出文件")}, FOverwrite, 2));

  layout->addWidget(BuildParameters());
  layout->addWidget(RadioGroup<4>(
      tr("转换时CPU利用方式"),
      {tr("系统空闲时进行"), tr("最低优先级进行"), tr("较低优先级进行"), tr("正常优先级进行")},
      FPriority, 2));
  layout->addWidget(BuildLanguage());
  layout->addStretch();

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(tr("确定"));
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(tr("取消"));
  cancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // The values are taken from the controls before accept(). Store saves them and emits Saved, so
  // listeners get them before the dialog closes.
  connect(ok, &QPushButton::clicked, this, [this] {
    Store(Values());
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The count list follows the thread box. The box starts checked and hidden, so the list stays
  // enabled unless the box is changed in code.
  connect(FMultiThread, &QCheckBox::toggled, FCount, &QWidget::setEnabled);
  connect(FPreview, &QCheckBox::toggled, this, &TOptionsDialog::PreviewSwitched);

  setFixedSize(561, 537);
  // Load runs after every Build step, because ShowValues uses each control pointer.
  Load();
  // The loaded value's switch handling runs even when it is the box's initial one.
  emit PreviewSwitched(FPreview->isChecked());
}

QGroupBox* TOptionsDialog::BuildParameters() {
  auto* params = new QGroupBox(tr("转换参数"));
  auto* paramsLayout = new QGridLayout(params);
  // Hidden and checked, so MultiThread() is true and SaveOptions writes the count, unless code
  // clears the box.
  FMultiThread = new QCheckBox(tr("启用多线程模式   （同时进行转换的视频个数）"));
  FMultiThread->setObjectName(QStringLiteral("chkMultiThread"));
  FMultiThread->setChecked(true);
  FMultiThread->setVisible(false);
  paramsLayout->addWidget(FMultiThread, 0, 0, 1, 2);
  auto* countLabel = new QLabel(tr("程序最大运行线程数--（同时进行转换的文件个数）"));
  paramsLayout->addWidget(countLabel, 1, 0);
  FCount = new QComboBox;
  FCount->setObjectName(QStringLiteral("cbThreadCount"));
  // Item i sits at index i - 1, so ShowValues and Values convert by one: the count 4 is index 3.
  for (int i = 1; i <= kMaxThreadCount; ++i)
    FCount->addItem(QString::number(i));
  countLabel->setBuddy(FCount);
  paramsLayout->addWidget(FCount, 1, 1);
  FPreview = new QCheckBox(tr("转换时进行实时视频预览"));
  FPreview->setObjectName(QStringLiteral("chkShowPreview"));
  paramsLayout->addWidget(FPreview, 2, 0, 1, 2);
  return params;
}

QGroupBox* TOptionsDialog::BuildLanguage() {
  auto* group = new QGroupBox(tr("界面语言"));
  auto* layout = new QHBoxLayout(group);
  FLanguage = new QComboBox;
  FLanguage->setObjectName(QStringLiteral("cbLanguage"));
  // The languages are named in their own language, as a user who cannot read the other one
  // looks for them.
  FLanguage->addItems({tr("跟随系统"), QStringLiteral("中文"), QStringLiteral("English")});
  auto* note = new QLabel(tr("下次启动程序时生效"));
  note->setObjectName(QStringLiteral("lblLanguageNote"));
  layout->addWidget(FLanguage);
  layout->addWidget(note, 1);
  return group;
}

void TOptionsDialog::Load() {
  ShowValues(LoadOptions(FIni));
}

void TOptionsDialog::ShowValues(const TOptionsValues& AValues) {
  const TOptionsValues& values = AValues;
  // LoadOptions keeps each value inside its control's range. A value passed to Store outside the
  // button arrays makes at() throw std::out_of_range.
  FCount->setCurrentIndex(values.ThreadCount - 1);
  FAfterDone.at(static_cast<size_t>(values.AfterDone))->setChecked(true);
  FPriority.at(static_cast<size_t>(values.ThreadPriority))->setChecked(true);
  FOverwrite.at(static_cast<size_t>(values.OverwriteFile))->setChecked(true);
  FPreview->setChecked(values.ShowPreview);
  FLanguage->setCurrentIndex(values.Language);
}

TOptionsValues TOptionsDialog::Values() const {
  TOptionsValues values;
  // With the 19 items, index 0..18 gives the count 1..19.
  values.ThreadCount = FCount->currentIndex() + 1;
  values.AfterDone = CheckedIndex(FAfterDone, 0);
  values.ShowPreview = FPreview->isChecked();
  values.ThreadPriority = CheckedIndex(FPriority, 3);
  values.OverwriteFile = CheckedIndex(FOverwrite, 1);
  values.Language = FLanguage->currentIndex();
  return values;
}

bool TOptionsDialog::MultiThread() const {
  return FMultiThread->isChecked();
}

void TOptionsDialog::Store(const TOptionsValues& AValues) {
  // The controls are set first, so that they match what is saved when Store is called from outside
  // the dialog.
  ShowValues(AValues);
  SaveOptions(FIni, AValues, MultiThread());
  emit Saved(AValues);
}
