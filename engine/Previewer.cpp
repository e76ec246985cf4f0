// The conversion preview window of one task.
#include "engine/Previewer.h"

#include <utility>

#include "core/FFLogger.h"
#include "core/MainThreadQueue.h"
#include "core/MediaTime.h"
#include "core/TextFormat.h"

// Shows microseconds as hours, minutes, seconds and milliseconds; for example, 3723004000 gives
// "01:02:03.004", and hours grow past two digits when needed.
std::string PreviewCaption(int64_t APtsUs) {
  if (APtsUs == AV_UNSET_TIME)
    return "N/A";
  const bool negative = APtsUs < 0;
  // Negates in unsigned arithmetic, so even the most negative value does not overflow.
  const uint64_t us =
      negative ? uint64_t{0} - static_cast<uint64_t>(APtsUs) : static_cast<uint64_t>(APtsUs);
  const uint64_t ms = us / 1000;
  return FormatText("%s%.2llu:%.2llu:%.2llu.%.3llu", negative ? "-" : "",
                    static_cast<unsigned long long>(ms / 3600000),
                    static_cast<unsigned long long>(ms / 60000 % 60),
                    static_cast<unsigned long long>(ms / 1000 % 60),
                    static_cast<unsigned long long>(ms % 1000));
}

TPreviewer::TPreviewer(int32_t ATaskIndex, TPreviewWindowFactory AFactory)
    : FTaskIndex(ATaskIndex), FFactory(std::move(AFactory)) {}

// Destroys the window on the main thread through Synchronize and logs any exception, so none
// escapes the destructor.
TPreviewer::~TPreviewer() {
  if (!FWindow)
    return;
  try {
    TMainThreadQueue::Instance().Synchronize([this] { FWindow.reset(); });
  } catch (const std::exception& e) {
    TFFLogger::Instance().LogFmt(this, llError, "preview window of task %d: %s", FTaskIndex,
                                 e.what());
  }
}

bool TPreviewer::PaintFrame(const TRGBBitmap& ABitmap, int32_t AFrameNumber, int64_t APtsUs) {
  if (FClosed.load())
    return false;
  // FBitmap points at the caller's picture only while the synchronous paint runs on the main
  // thread.
  FBitmap = &ABitmap;
  FFrameNumber = AFrameNumber;
  FTime = APtsUs;
  TMainThreadQueue::Instance().Synchronize([this] { Paint(); });
  FBitmap = nullptr;
  return !FClosed.load();
}

void TPreviewer::Paint() {
  if (FClosed.load() || FBitmap == nullptr)
    return;
  if (!FWindow) {
    // Without a factory, or with a factory that makes no window, the previewer stays closed for
    // good, so later PaintFrame calls return false.
    if (!FFactory) {
      FClosed = true;
      return;
    }
    // The window is made on the first picture, and its close callback sets FClosed.
    FWindow = FFactory(FTaskIndex, [this] { FClosed = true; });
    if (!FWindow) {
      FClosed = true;
      return;
    }
  }
  FWindow->Show(*FBitmap, PreviewCaption(FTime));
}
