// The picture hooks of a task: deinterlacing, the custom hook (the task's listener draws on an
// RGB copy of each decoded picture), the frame-hook plug-ins ("vhook"), and the previews of the
// pictures handed to the encoder. Owns its pictures and converters. The decoders' threads
// apply the hooks and the converters' threads show the previews; each half takes its own lock,
// so that several video streams may use it at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/AVHandles.h"
#include "core/RGBConverter.h"
#include "engine/options/OptionRecords.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/TaskRun.h"

class TFrameHookStage {
 public:
  TFrameHookStage(ITaskRun& ARun, const TTaskSettings& ASettings)
      : FRun(ARun), FSettings(ASettings) {}

  // Before the run: the custom hook is on when an output record asked for it and the task has
  // a listener. Throws FFmpegException when the hook picture cannot be allocated.
  void Prepare(bool ACustomHook);
  // A decoded picture: counted, then deinterlaced and hooked when any of that is asked for.
  // Returns the picture to encode, AFrame itself or the stage's hooked copy (valid until the
  // next call; its memory stays while a reference to it is kept).
  AVFrame* Apply(AVFrame* AFrame, int64_t APts);
  // A picture handed to the encoder: shown in the preview bitmap or window at most every
  // 100 ms while the task's switches are on (under PostHookLock).
  void Preview(AVFrame* APicture, int64_t APts);
  // Frees the pictures (the end of the run).
  void Free();

 private:
  AVFrame* Hook(AVFrame* AFrame, int64_t APts);

  static constexpr int64_t kPreviewInterval = 100000;  // µs between two previews

  ITaskRun& FRun;
  const TTaskSettings& FSettings;
  std::mutex FHookLock;     // the hooks: FPicture to FFromRGB, FBitmap
  std::mutex FPreviewLock;  // the previews: FPreview* and FLastPreview
  TFrameHandle FPicture;    // the hooked copy of a decoded picture
  TBufferPoolHandle FPool;
  int FPoolSize = 0;
  std::vector<uint8_t> FDeinterlaceTemp;
  std::atomic<int> FFrameNumber{0};  // decoded pictures so far
  bool FCustomHookOn = false;
  bool FPreviewBitmapOn = true;  // off once its conversion failed
  bool FPreviewWindowOn = true;  // off once its conversion failed or the window refused
  int64_t FLastPreview = 0;
  TRGBConverter FToRGB, FFromRGB, FPreviewRGB;
  TRGBBitmap FBitmap, FPreviewBitmap;
};
