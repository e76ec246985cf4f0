// The position slider.
#include "app/preview/PositionSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

TPositionSlider::TPositionSlider(QWidget* AParent) : QSlider(Qt::Horizontal, AParent) {
  // Tab reaches it; a click leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
}

void TPositionSlider::mousePressEvent(QMouseEvent* AEvent) {
  if (AEvent->button() != Qt::LeftButton) {
    QSlider::mousePressEvent(AEvent);
    return;
  }
  emit MouseDown();
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect handle =
      style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  const QPoint at = AEvent->position().toPoint();
  if (!handle.contains(at)) {
    // Jump to the pressed place; the press below then grabs the handle there for dragging.
    const QRect groove =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const int span = groove.width() - handle.width();
    const int x = at.x() - groove.x() - handle.width() / 2;
    setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), x, std::max(1, span)));
  }
  QSlider::mousePressEvent(AEvent);
}

void TPositionSlider::mouseReleaseEvent(QMouseEvent* AEvent) {
  QSlider::mouseReleaseEvent(AEvent);
  if (AEvent->button() == Qt::LeftButton)
    emit MouseUp();
}

void TPositionSlider::wheelEvent(QWheelEvent* AEvent) {
  AEvent->ignore();
}

void TPositionSlider::keyPressEvent(QKeyEvent* AEvent) {
  const int before = value();
  QSlider::keyPressEvent(AEvent);
  if (value() != before)
    emit KeyMoved();
}
