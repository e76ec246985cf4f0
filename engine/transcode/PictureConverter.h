// The picture path of one video output stream between the decoder (after the hooks) and the
// encoder: cropping and scaling with swscale, or a filter graph ("vf") that does the cropping
// and scaling as well. Owns its scaler, graph and pictures; runs on the thread of its output
// stream's converter stage.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/AVHandles.h"
#include "engine/options/TaskSettings.h"
#include "engine/transcode/TaskRun.h"

// What set-up fixes for the picture path of one output stream.
struct TPictureShape {
  int CropTop = 0, CropBottom = 0, CropLeft = 0, CropRight = 0;
  std::string Filters;  // filter graph description; empty: swscale alone
  int SwsFlags = 4;
  // Degrees (90, 180, 270) the pictures are turned clockwise before anything else, so that
  // they are stored upright; the crop applies to the turned pictures.
  int Rotation = 0;
  // Degrees (90, 180, 270) the job turns the cropped pictures clockwise, then its mirrors.
  int Turn = 0;
  bool MirrorHorizontal = false;
  bool MirrorVertical = false;
};

// The degrees (0, 90, 180 or 270) AStream's pictures are turned clockwise to be shown, from
// the display matrix it carries (the nearest quarter turn; mirroring is not followed).
int DisplayRotation(const AVStream* AStream);

class TPictureConverter {
 public:
  TPictureConverter(ITaskRun& ARun, const TTaskSettings& ASettings)
      : FRun(ARun), FSettings(ASettings) {}

  void SetShape(TPictureShape AShape) { FShape = std::move(AShape); }

  // Before the run: pictures come from AInput (named "#AFileIndex.index" in the log); an unset
  // encoder size becomes the cropped input size. Builds the filter graph (which fixes the
  // encoder's size) or the scaler. A size the encoder does not take is fitted to the nearest
  // one it takes (FitFrameSize), its sample aspect changed to keep the display aspect, with a
  // Warning line. Throws FFmpegException.
  void Prepare(const AVStream* AInput, int AFileIndex, AVCodecContext* AEnc);

  // True when the pictures pass a filter graph (Filter), else they are converted (Convert).
  bool Filtering() const { return FGraph != nullptr; }
  // Hands AIn (null: the end of the stream) at APts (µs) to the graph and calls AOut with
  // each picture the graph gives back and its time. Throws on a graph error.
  void Filter(AVFrame* AIn, int64_t APts, const std::function<void(AVFrame*, int64_t)>& AOut);
  // The picture to encode for AIn: AIn itself when it has the encoder's size and format, else
  // the converter's cropped and scaled copy (valid until the next call). Follows a change of
  // the input's size or format. Null when the picture cannot be cropped and "xerror" is off
  // (logged); throws otherwise.
  AVFrame* Convert(AVFrame* AIn);

 private:
  // The graph: buffer -> [turn] -> [crop] -> [scale] -> [pad to the letterbox] -> [the user's
  // filters] -> [scale to AFitWidth x AFitHeight when given] -> buffersink.
  void BuildFilterGraph(const AVStream* AInput, int AFitWidth = 0, int AFitHeight = 0);
  // Fits AWidth x AHeight to what the encoder takes; true (and logged) when it changed.
  bool FitToEncoder(int& AWidth, int& AHeight);
  AVFilterContext* AddFilter(const char* AName, const char* AInstance, const std::string& AArgs,
                             AVFilterContext* APrevious);
  void LinkUserFilters(AVFilterContext* ALast, AVFilterContext* AEnd);
  // Input width and height after turning and cropping.
  bool QuarterTurn() const { return FShape.Rotation % 180 != 0; }
  int CroppedWidth() const {
    return (QuarterTurn() ? FInHeight : FInWidth) - FShape.CropLeft - FShape.CropRight;
  }
  int CroppedHeight() const {
    return (QuarterTurn() ? FInWidth : FInHeight) - FShape.CropTop - FShape.CropBottom;
  }
  // The size of the cropped pictures after the job's turn.
  int TurnedWidth() const { return FShape.Turn % 180 != 0 ? CroppedHeight() : CroppedWidth(); }
  int TurnedHeight() const { return FShape.Turn % 180 != 0 ? CroppedWidth() : CroppedHeight(); }
  // True when the pictures go through a filter graph: filters are given or the pictures are
  // turned or mirrored.
  bool NeedsGraph() const {
    return !FShape.Filters.empty() || FShape.Rotation != 0 || FBoxWidth > 0 || FShape.Turn != 0 ||
           FShape.MirrorHorizontal || FShape.MirrorVertical;
  }
  // Adds the filters that turn the pictures ADegrees clockwise after ALast.
  AVFilterContext* AddTurn(int ADegrees, AVFilterContext* ALast);
  // For an encoder that cannot carry the pictures' display aspect (FLV1 and RealVideo keep
  // no sample aspect, MPEG-1 a few, MPEG-2 only 4:3 and 16:9), the pictures are scaled inside the
  // encoder's size (FBoxWidth x FBoxHeight) to an aspect it carries and padded with black, so that
  // they are not shown squashed.
  void PlanLetterbox();
  // The input's size or format changed: the crop scaled to the new size, a new scaler.
  void FollowInputChange(const AVFrame* AIn);
  void MakeScaler();
  // The planes of AIn with the crop's top and left taken off; false for a format that cannot
  // be cropped that way.
  bool CroppedPlanes(const AVFrame* AIn, const uint8_t* APlanes[4]) const;

  ITaskRun& FRun;
  const TTaskSettings& FSettings;
  TPictureShape FShape;
  int FOrigCrop[4] = {0, 0, 0, 0};  // top, bottom, left, right at the start
  int FOrigWidth = 0, FOrigHeight = 0;
  int FInWidth = 0, FInHeight = 0;
  int FBoxWidth = 0, FBoxHeight = 0;  // the letterboxed picture inside the encoder's size
  AVPixelFormat FInPixFmt = AV_PIX_FMT_NONE;
  int FFileIndex = 0, FStreamIndex = 0;
  AVCodecContext* FEnc = nullptr;  // the stream's encoder context, owned by the stream
  bool FCropping = false;
  bool FScaling = false;
  TSwsHandle FSws;
  TBufferPoolHandle FPool;  // pictures of the encoder's size and format
  int FPoolSize = 0;
  TFrameHandle FPicture;  // the converted picture
  int64_t FConverted = 0;
  TFilterGraphHandle FGraph;
  AVFilterContext* FBufferSrc = nullptr;   // owned by FGraph
  AVFilterContext* FBufferSink = nullptr;  // owned by FGraph
  TFrameHandle FFiltered;
};
