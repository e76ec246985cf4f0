// The run panel: the start button "开始转换", the stop button "停止", and the pause and resume
// buttons "暂停" / "继续", which share one place. The run control drives their states.
#pragma once

#include <QFrame>

class QPushButton;
class QStackedWidget;

class TRunPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TRunPanel(QWidget* AParent = nullptr);

  // Shows the pause button (APause) or the resume button in their shared place.
  void ShowPauseButton(bool APause);

  QPushButton* btnStart = nullptr;
  QPushButton* btnStop = nullptr;
  QPushButton* btnPause = nullptr;
  QPushButton* btnResume = nullptr;

 private:
  QStackedWidget* FPauseResume = nullptr;
};
