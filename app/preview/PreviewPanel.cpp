// Preview group layout.
#include "PreviewPanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "HintedButton.h"

TPreviewPanel::TPreviewPanel(QWidget* AParent) : QGroupBox(QStringLiteral("视频预览"), AParent) {
  setObjectName(QStringLiteral("grpPreview"));
  Surface = new QFrame;
  Surface->setObjectName(QStringLiteral("Panel6"));
  Surface->setStyleSheet(QStringLiteral("background-color: black;"));
  Surface->setMinimumSize(251, 136);
  Surface->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  Slider = new QSlider(Qt::Horizontal);
  Slider->setObjectName(QStringLiteral("bsSkinSlider1"));

  auto* buttons = new QHBoxLayout;
  struct TButtonInfo {
    const char* Name;
    const char* Icon;
    const char* Hint;
  };
  // The sound-on button shares the mute button's place; it is shown while sound is off.
  const TButtonInfo infos[] = {
      {"btnPreviewPlay", "play", "播放"},
      {"btnPreviewPause", "ppause", "暂停"},
      {"btnPreviewStop", "pstop", "停止"},
      {"btnPreviewMute", "mute", "静音"},
      {"btnPreviewSound", "sound", "取消声音"},
      {"btnPreviewSnapshot", "snapshot", "捕捉视频快照"},
      {"btnPreviewSettings", "snapsettings", "视频快照设置"},
  };
  for (const TButtonInfo& info : infos) {
    QToolButton* button =
        HintedButton(QString::fromUtf8(info.Name), QStringLiteral(":/icons/%1.svg").arg(info.Icon),
                     QString::fromUtf8(info.Hint), QSize(22, 22));
    button->setEnabled(false);
    if (QString::fromUtf8(info.Name) == QStringLiteral("btnPreviewSound"))
      button->setVisible(false);
    buttons->addWidget(button);
  }
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(Surface, 1);
  layout->addWidget(Slider);
  layout->addLayout(buttons);
  Slider->setEnabled(false);
}

void TPreviewPanel::OpenFile(const QString& AFileName) {
  FFileName = AFileName;
  Slider->setValue(0);
}

void TPreviewPanel::StopPlayer() {
  FFileName.clear();
  Slider->setValue(0);
}
