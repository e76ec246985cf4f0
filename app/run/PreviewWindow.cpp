// The conversion preview window of one running task.
#include "app/run/PreviewWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>
#include <utility>

namespace {
constexpr int kCascadeStep = 32;    // px
constexpr int kCascadeWindows = 8;  // then the cascade starts again at the centre
}  // namespace

TPreviewWindow::TPreviewWindow(int ATaskIndex, std::function<void()> AClosed)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FTaskIndex(ATaskIndex),
      FClosed(std::move(AClosed)) {
  setObjectName(QStringLiteral("frmPreview%1").arg(ATaskIndex + 1));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::SizeAllCursor);
}

void TPreviewWindow::Show(const TRGBBitmap& ABitmap, const std::string& ACaption) {
  if (ABitmap.Width <= 0 || ABitmap.Height <= 0)
    return;
  // The engine's bitmap lives only during the paint; the window keeps its own copy for repaints.
  FPicture = QImage(ABitmap.Bytes.data(), ABitmap.Width, ABitmap.Height, ABitmap.Stride,
                    QImage::Format_RGB888)
                 .copy();
  ++FPictures;
  setWindowTitle(QString::fromStdString(ACaption));
  if (FPictures == 1) {
    setFixedSize(ABitmap.Width, ABitmap.Height);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      // Centred; each preview window of another task already shown moves this one down and to
      // the right by a title bar's height, so that windows of the same size do not hide one
      // another.
      int others = 0;
      for (QWidget* widget : QApplication::topLevelWidgets())
        others += widget != this && qobject_cast<TPreviewWindow*>(widget) != nullptr &&
                  widget->isVisible();
      const QRect area = screen->availableGeometry();
      move(area.center() - QPoint(ABitmap.Width / 2, ABitmap.Height / 2) +
           QPoint(kCascadeStep, kCascadeStep) * (others % kCascadeWindows));
    }
    show();
  }
  update();
}

void TPreviewWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (FPicture.isNull())
    painter.fillRect(rect(), Qt::black);
  else
    painter.drawImage(QPoint(0, 0), FPicture);
}

void TPreviewWindow::closeEvent(QCloseEvent* AEvent) {
  if (FClosed)
    FClosed();
  AEvent->accept();
}

void TPreviewWindow::mousePressEvent(QMouseEvent* AEvent) {
  if (AEvent->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(AEvent);
    return;
  }
  // The window manager moves the window when it can; otherwise the window follows the pointer.
  if (windowHandle() != nullptr && windowHandle()->startSystemMove())
    return;
  FDragging = true;
  FDragOffset = AEvent->globalPosition().toPoint() - pos();
}

void TPreviewWindow::mouseMoveEvent(QMouseEvent* AEvent) {
  if (FDragging && (AEvent->buttons() & Qt::LeftButton))
    move(AEvent->globalPosition().toPoint() - FDragOffset);
}

void TPreviewWindow::mouseReleaseEvent(QMouseEvent* AEvent) {
  if (AEvent->button() == Qt::LeftButton)
    FDragging = false;
}
