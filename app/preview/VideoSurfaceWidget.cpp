// The video surface widget: paints the latest picture of its canvas surface.
#include "app/preview/VideoSurfaceWidget.h"

#include <QImage>
#include <QPainter>
#include <QResizeEvent>

TVideoSurfaceWidget::TVideoSurfaceWidget(QWidget* AParent)
    : QWidget(AParent), FSurface(std::make_unique<TCanvasSurface>([this] { ScheduleRepaint(); })) {
  // Every pixel is painted here; Qt need not erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAutoFillBackground(false);
}

TVideoSurfaceWidget::~TVideoSurfaceWidget() = default;

void TVideoSurfaceWidget::Clear() {
  FSurface->Clear();
}

void TVideoSurfaceWidget::ScheduleRepaint() {
  // Any thread. Pictures that come faster than the UI thread paints collapse into one repaint
  // of the latest.
  if (FRepaintPending.exchange(true))
    return;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FRepaintPending = false;
        update();
      },
      Qt::QueuedConnection);
}

void TVideoSurfaceWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  FSurface->Read([&](const TCanvasSurface::TView& AView) {
    if (!AView.Pixels || AView.SurfaceWidth <= 0 || AView.SurfaceHeight <= 0)
      return;
    const QImage picture(AView.Pixels, AView.Width, AView.Height, AView.Stride,
                         QImage::Format_RGB32);
    QRect target(AView.Rect.X, AView.Rect.Y, AView.Rect.Width, AView.Rect.Height);
    // While a new size is on its way to the player, the old surface is drawn scaled.
    if (AView.SurfaceWidth != width() || AView.SurfaceHeight != height()) {
      const double sx = static_cast<double>(width()) / AView.SurfaceWidth;
      const double sy = static_cast<double>(height()) / AView.SurfaceHeight;
      target = QRect(qRound(target.x() * sx), qRound(target.y() * sy), qRound(target.width() * sx),
                     qRound(target.height() * sy));
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    painter.drawImage(target, picture);
  });
}

void TVideoSurfaceWidget::resizeEvent(QResizeEvent* AEvent) {
  QWidget::resizeEvent(AEvent);
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  FSurface->GetClientSize(surfaceWidth, surfaceHeight);
  // Only a surface the player has sized follows the widget; the player learns the new size.
  if (surfaceWidth > 0 && surfaceHeight > 0) {
    FSurface->Resize(width(), height());
    if (OnResized)
      OnResized(width(), height());
  }
}
