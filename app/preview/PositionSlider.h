// The preview's position slider (sldPosition): reports the press and the release of the mouse
// button and a move by the keys, and a press beside the handle moves the handle there.
#pragma once

#include <QSlider>

class TPositionSlider : public QSlider {
  Q_OBJECT
 public:
  explicit TPositionSlider(QWidget* AParent = nullptr);

 signals:
  // The left button went down on the slider (before the value follows the mouse).
  void MouseDown();
  // The left button came up (after the value took its last position).
  void MouseUp();
  // An arrow, Page, Home or End key moved the value (the slider has the focus by Tab).
  void KeyMoved();

 protected:
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  // The wheel would move the value without seeking; it is left to the parent.
  void wheelEvent(QWheelEvent* AEvent) override;
};
