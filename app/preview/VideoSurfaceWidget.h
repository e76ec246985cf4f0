// The preview's video surface (pnlVideo): a black widget that shows the player's latest picture.
#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

#include "preview/CanvasSurface.h"

// Owns the surface the player draws into. Pictures reach the UI thread through the surface's
// locked latest-picture slot; a change only schedules a queued repaint (at most one pending).
// The player must have stopped drawing before the widget is destroyed.
class TVideoSurfaceWidget : public QWidget {
  Q_OBJECT
 public:
  explicit TVideoSurfaceWidget(QWidget* AParent = nullptr);
  ~TVideoSurfaceWidget() override;

  TCanvasSurface& Surface() { return *FSurface; }
  // Empties the surface (black) and repaints.
  void Clear();

  // Runs on the UI thread after the widget got a new size, once the surface has it too.
  std::function<void(int AWidth, int AHeight)> OnResized;

 protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;

 private:
  void ScheduleRepaint();

  std::atomic<bool> FRepaintPending{false};
  std::unique_ptr<TCanvasSurface> FSurface;
};
