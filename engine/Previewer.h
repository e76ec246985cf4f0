// The conversion preview window of one task: the engine hands it the pictures the task encodes,
// the front end draws the window.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/options/OptionRecords.h"

// A window that shows a task's output pictures, drawn by the front end. Created, shown and
// destroyed on the main thread only.
class IPreviewWindow {
 public:
  virtual ~IPreviewWindow() = default;
  // Shows ABitmap (valid during the call only) under the title ACaption. The first call
  // creates the window: on top of all others, centred on the screen, its picture area of the
  // bitmap's size; it is not resized afterwards.
  virtual void Show(const TRGBBitmap& ABitmap, const std::string& ACaption) = 0;
};

// Makes the window of the task with index ATaskIndex on the main thread. The window calls
// AClosed (on the main thread) when the user closes it; it may do so as long as it exists.
using TPreviewWindowFactory = std::function<std::unique_ptr<IPreviewWindow>(
    int32_t ATaskIndex, std::function<void()> AClosed)>;

// The window title of a picture: its presentation time as "hh:mm:ss.zzz" (whole hours, which
// never wrap), or "N/A" for the unset time.
std::string PreviewCaption(int64_t APtsUs);

// One task's previewer. PaintFrame is called on the task's thread; the window itself lives on
// the main thread and is made on the first picture.
class TPreviewer {
 public:
  TPreviewer(int32_t ATaskIndex, TPreviewWindowFactory AFactory);
  // Frees the window on the main thread (waiting for it when called elsewhere).
  ~TPreviewer();
  TPreviewer(const TPreviewer&) = delete;
  TPreviewer& operator=(const TPreviewer&) = delete;

  // Shows ABitmap, numbered AFrameNumber, with the time APtsUs: false at once when the user
  // closed the window, otherwise paints it on the main thread (the caller waits) and returns
  // whether the window is still open. Task thread; the caller holds PostHookLock, which is
  // also held whenever a previewer is freed, so no previewer goes during a paint.
  bool PaintFrame(const TRGBBitmap& ABitmap, int32_t AFrameNumber, int64_t APtsUs);

  bool Closed() const { return FClosed.load(); }

 private:
  // The paint step, main thread.
  void Paint();

  int32_t FTaskIndex;
  TPreviewWindowFactory FFactory;
  std::unique_ptr<IPreviewWindow> FWindow;  // none until the first picture
  std::atomic<bool> FClosed{false};
  // The picture of the paint in progress; set by the task thread before it waits.
  const TRGBBitmap* FBitmap = nullptr;
  int32_t FFrameNumber = 0;
  int64_t FTime = 0;
};
