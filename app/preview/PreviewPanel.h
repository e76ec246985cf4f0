// The preview group "视频预览": the video surface, the position slider and the picture buttons.
// Placed and disabled until the player is wired in; it remembers the file it was handed.
#pragma once

#include <QGroupBox>
#include <QString>

class QFrame;
class QSlider;
class QToolButton;

class TPreviewPanel : public QGroupBox {
  Q_OBJECT
 public:
  explicit TPreviewPanel(QWidget* AParent = nullptr);

  // The selected job's input file.
  void OpenFile(const QString& AFileName);
  // Stops playing and puts the position slider back to 0.
  void StopPlayer();
  const QString& FileName() const { return FFileName; }

  QFrame* Surface = nullptr;  // Panel6
  QSlider* Slider = nullptr;  // bsSkinSlider1

 private:
  QString FFileName;
};
