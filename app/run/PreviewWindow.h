// The conversion preview window of one running task: a small window that stays on top and shows
// the pictures the task encodes, titled with each picture's time, and is dragged by its picture.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>

#include "engine/Previewer.h"

// UI thread only. Made by the engine's previewer on the task's first picture and freed by it;
// closing the window hides it and tells the previewer, which then refuses further pictures.
class TPreviewWindow : public QWidget, public IPreviewWindow {
  Q_OBJECT
 public:
  TPreviewWindow(int ATaskIndex, std::function<void()> AClosed);

  void Show(const TRGBBitmap& ABitmap, const std::string& ACaption) override;

  int TaskIndex() const { return FTaskIndex; }
  // Pictures shown so far.
  int Pictures() const { return FPictures; }

 protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

 private:
  int FTaskIndex;
  std::function<void()> FClosed;
  QImage FPicture;
  int FPictures = 0;
  bool FDragging = false;
  QPoint FDragOffset;  // from the window's top-left corner to the pointer
};
