// The skin selection dialog with its preview pane.
#include "app/settings/SkinDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/settings/Skins.h"

// The list holds the skins in index order, so a row number is the skin index that SelectedSkin
// returns.
TSkinDialog::TSkinDialog(int ACurrent, QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("SkinDialog"));
  setWindowTitle(tr("Select skin"));
  auto* layout = new QHBoxLayout;
  FList = new QListWidget;
  FList->setObjectName(QStringLiteral("lbSkins"));
  for (int i = 0; i < kSkinCount; ++i)
    FList->addItem(SkinName(i));
  FList->setMinimumWidth(170);
  layout->addWidget(FList);

  // The preview pane carries the selected skin's sheet, so its sample controls show it.
  FPreview = new QWidget;
  FPreview->setObjectName(QStringLiteral("skinPreview"));
  auto* sample = new QVBoxLayout(FPreview);
  auto* group = new QGroupBox(tr("视频参数"));
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addWidget(new QLabel(tr("视频分辨率：")));
  auto* combo = new QComboBox;
  // These sample entries only show the look of a list; nothing reads them.
  combo->addItems({QStringLiteral("1280*720"), QStringLiteral("640*480")});
  groupLayout->addWidget(combo);
  auto* edit = new QLineEdit(tr("输出目录"));
  groupLayout->addWidget(edit);
  groupLayout->addWidget(new QCheckBox(tr("转换时进行实时视频预览")));
  sample->addWidget(group);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(new QPushButton(tr("开始转换")));
  auto* disabled = new QPushButton(tr("停止"));
  disabled->setEnabled(false);
  buttons->addWidget(disabled);
  sample->addLayout(buttons);
  sample->addStretch();
  FPreview->setMinimumSize(260, 240);
  // The sample only shows the skin: its controls take neither the keyboard focus nor the mouse,
  // so Tab goes from the list straight to the buttons.
  for (QWidget* control : FPreview->findChildren<QWidget*>())
    control->setFocusPolicy(Qt::NoFocus);
  FPreview->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(FPreview, 1);

  auto* box = new QDialogButtonBox;
  box->addButton(tr("确定"), QDialogButtonBox::AcceptRole);
  box->addButton(tr("取消"), QDialogButtonBox::RejectRole);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* outer = new QVBoxLayout(this);
  outer->addLayout(layout);
  outer->addWidget(box);

  // Connected before SelectSkin: the first row set changes the current row from -1, which emits
  // the signal and styles the preview. The sheet is set on the pane only, so the list and buttons
  // keep the dialog's look.
  connect(FList, &QListWidget::currentRowChanged, this,
          [this](int ARow) { FPreview->setStyleSheet(SkinStyleSheet(ARow)); });
  SelectSkin(ACurrent);
}

// -1 when no row is current.
int TSkinDialog::SelectedSkin() const {
  return FList->currentRow();
}

void TSkinDialog::SelectSkin(int AIndex) {
  // An index outside 0..kSkinCount-1, such as -1 or 11, selects skin 0.
  FList->setCurrentRow(AIndex >= 0 && AIndex < kSkinCount ? AIndex : 0);
}
