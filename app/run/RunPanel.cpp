// Run panel layout.
#include "app/run/RunPanel.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QIcon>
#include <QPushButton>
#include <QStackedWidget>

#include "app/widgets/HintedButton.h"

namespace {

// ACaption and AHint are source texts of the context "TRunPanel".
QPushButton* RunButton(const char* AName, const char* ACaption, const char* AIcon,
                       const char* AHint) {
  // The icon is a resource named after AIcon, for example "start" gives :/icons/start.svg. The
  // caption and the hint are translated when the button is created.
  auto* button = new QPushButton(QIcon(QStringLiteral(":/icons/%1.svg").arg(AIcon)),
                                 QCoreApplication::translate("TRunPanel", ACaption));
  button->setObjectName(QString::fromUtf8(AName));
  SetHint(button, QCoreApplication::translate("TRunPanel", AHint), false);
  // Each run button starts disabled and stays so until code outside the panel enables it.
  button->setEnabled(false);
  return button;
}

}  // namespace

TRunPanel::TRunPanel(QWidget* AParent) : QFrame(AParent) {
  setObjectName(QStringLiteral("runPanel"));
  setFrameShape(QFrame::StyledPanel);
  // The start button is the large one: a bigger icon and font, and it spans both grid rows in
  // column 0.
  btnStart = RunButton("btnStart", QT_TRANSLATE_NOOP("TRunPanel", "开始转换"), "start",
                       QT_TRANSLATE_NOOP("TRunPanel", "开始转换视频和音频"));
  btnStart->setIconSize(QSize(40, 40));
  btnStart->setMinimumSize(130, 85);
  QFont big = btnStart->font();
  big.setPixelSize(16);
  big.setBold(true);
  btnStart->setFont(big);
  btnStop = RunButton("btnStop", QT_TRANSLATE_NOOP("TRunPanel", "停止"), "stop",
                      QT_TRANSLATE_NOOP("TRunPanel", "停止全部视频的转换"));
  btnPause = RunButton("btnPause", QT_TRANSLATE_NOOP("TRunPanel", "暂停"), "pause",
                       QT_TRANSLATE_NOOP("TRunPanel", "暂停视频的转换"));
  btnResume = RunButton("btnResume", QT_TRANSLATE_NOOP("TRunPanel", "继续"), "resume",
                        QT_TRANSLATE_NOOP("TRunPanel", "恢复视频的转换"));
  for (QPushButton* button : {btnStop, btnPause, btnResume}) {
    button->setIconSize(QSize(20, 20));
    button->setMinimumWidth(96);
  }
  // Pause and resume share one grid cell through a stacked widget, so only one of them is visible
  // at a time.
  FPauseResume = new QStackedWidget;
  FPauseResume->addWidget(btnPause);
  FPauseResume->addWidget(btnResume);

  auto* layout = new QGridLayout(this);
  layout->addWidget(btnStart, 0, 0, 2, 1);
  layout->addWidget(btnStop, 0, 1);
  layout->addWidget(FPauseResume, 1, 1);
  // A new panel shows pause, not resume.
  ShowPauseButton(true);
}

void TRunPanel::ShowPauseButton(bool APause) {
  FPauseResume->setCurrentWidget(APause ? btnPause : btnResume);
}
