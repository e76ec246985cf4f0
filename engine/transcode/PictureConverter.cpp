// Cropping and scaling of the pictures of one video output stream, by swscale or a filter
// graph.
#include "engine/transcode/PictureConverter.h"

#include <algorithm>
#include <cmath>

#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "core/MediaError.h"
#include "core/TextFormat.h"
#include "engine/transcode/CodecFallback.h"
#include "engine/transcode/PooledPicture.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Turns any negative libavfilter result into an FFmpegException carrying the error's reason text.
void CheckFilters(int AErr) {
  if (AErr < 0)
    throw FFmpegException("Error opening filters: " + MediaErrorReason(AErr));
}

}  // namespace

int DisplayRotation(const AVStream* AStream) {
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(AStream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // Requires the full 3x3 matrix of int32 values; a missing or shorter matrix means no rotation.
  if (!matrix || size < 9 * sizeof(int32_t))
    return 0;
  // The matrix turns counter-clockwise; its angle is NaN for a degenerate matrix.
  const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
  // angle == angle is false only for NaN.
  if (!(angle == angle))
    return 0;
  const int quarters = static_cast<int>(std::lround(angle / 90.0));
  // Rounds to the nearest quarter turn and folds negatives into 0..270. For -90, quarters is -1,
  // and ((-1 % 4) + 4) % 4 = 3 gives 270. For 450, quarters is 5, giving 90.
  return ((quarters % 4) + 4) % 4 * 90;
}

// The original size and crop are saved first, because FollowInputChange rescales the crop from
// them. The letterbox is planned only without user filters, since only then is the final size
// known here. Prepare ends by building either the graph or the scaler, never both.
void TPictureConverter::Prepare(const AVStream* AInput, int AFileIndex, AVCodecContext* AEnc) {
  FEnc = AEnc;
  if (AEnc->pix_fmt == AV_PIX_FMT_NONE)
    throw FFmpegException("Video pixel format is unknown, stream cannot be encoded");
  FFileIndex = AFileIndex;
  FStreamIndex = AInput->index;
  const AVCodecParameters* ipar = AInput->codecpar;
  FInWidth = FOrigWidth = ipar->width;
  FInHeight = FOrigHeight = ipar->height;
  FInPixFmt = static_cast<AVPixelFormat>(ipar->format);
  FOrigCrop[0] = FShape.CropTop;
  FOrigCrop[1] = FShape.CropBottom;
  FOrigCrop[2] = FShape.CropLeft;
  FOrigCrop[3] = FShape.CropRight;
  FCropping = FShape.CropTop || FShape.CropBottom || FShape.CropLeft || FShape.CropRight;
  // For example, a 1920x1080 input with 100 cropped left and right and no turn gives a 1720x1080
  // encoder.
  if (AEnc->width <= 0 || AEnc->height <= 0) {
    AEnc->width = TurnedWidth();
    AEnc->height = TurnedHeight();
  }
  if (FShape.Filters.empty()) {
    FitToEncoder(AEnc->width, AEnc->height);
    PlanLetterbox();
  }
  FPicture.reset(av_frame_alloc());
  FFiltered.reset(av_frame_alloc());
  if (!FPicture || !FFiltered)
    throw FFmpegException("Cannot allocate temp picture, check pix fmt");
  // The first graph's output size is read back into FEnc. When the encoder cannot take that size,
  // the graph is rebuilt with a final "fit" scale to the fitted size.
  if (NeedsGraph()) {
    BuildFilterGraph(AInput);
    int width = FEnc->width;
    int height = FEnc->height;
    if (FitToEncoder(width, height)) {
      FGraph.reset();
      BuildFilterGraph(AInput, width, height);
    }
    return;
  }
  // Cropping always goes through the scaler, which copies into aligned pictures.
  FScaling = FCropping || CroppedWidth() != AEnc->width || CroppedHeight() != AEnc->height ||
             FInPixFmt != AEnc->pix_fmt;
  // With an unknown input format no scaler is made yet. The first picture's format then differs
  // from FInPixFmt, so Convert calls FollowInputChange, which makes it.
  if (FScaling && FInPixFmt != AV_PIX_FMT_NONE)
    MakeScaler();
}

bool TPictureConverter::FitToEncoder(int& AWidth, int& AHeight) {
  const int width = AWidth;
  const int height = AHeight;
  // Returns false, leaving size and aspect untouched, when FitFrameSize keeps the size.
  if (!FitFrameSize(FEnc->codec_id, FEnc->pix_fmt, AWidth, AHeight))
    return false;
  TFFLogger::Instance().LogFmt(FRun.LogSender(), llWarning,
                               "Pictures of %dx%d become %dx%d, the nearest size the %s encoder "
                               "takes",
                               width, height, AWidth, AHeight, avcodec_get_name(FEnc->codec_id));
  // The same display aspect on the new size.
  const AVRational sar = FEnc->sample_aspect_ratio.num > 0 && FEnc->sample_aspect_ratio.den > 0
                             ? FEnc->sample_aspect_ratio
                             : AVRational{1, 1};
  // The sample aspect is multiplied by (old width x new height) / (old height x new width), so sar
  // x W / H is unchanged. For 1920x1080 at 1/1 becoming 1920x1088, sar is 1088/1080, which reduces
  // to 136/135.
  av_reduce(&FEnc->sample_aspect_ratio.num, &FEnc->sample_aspect_ratio.den,
            static_cast<int64_t>(sar.num) * width * AHeight,
            static_cast<int64_t>(sar.den) * height * AWidth, 255);
  return true;
}

namespace {

// The display aspect AEnc's pictures can be shown at when their own (AAspect) cannot be
// carried: square samples for FLV1 and RealVideo, which keep no sample aspect, and for
// MPEG-1, whose sample aspects reach from about 0.67 to 1.2; 4:3 or 16:9 for MPEG-2, which
// keeps only those (and 2.21:1 or square samples). 0: AAspect is carried.
double CarriedAspect(const AVCodecContext* AEnc, double AAspect) {
  const AVRational sar = AEnc->sample_aspect_ratio;
  const bool square = sar.num == sar.den;
  switch (AEnc->codec_id) {
    case AV_CODEC_ID_MPEG1VIDEO:
      // Within about 0.66 to 1.22 the sample aspect is kept. Otherwise the frame's own
      // width/height is the aspect shown, as with square samples.
      return av_q2d(sar) > 0.66 && av_q2d(sar) < 1.22
                 ? 0.0
                 : static_cast<double>(AEnc->width) / AEnc->height;
    case AV_CODEC_ID_FLV1:
    case AV_CODEC_ID_RV10:
    case AV_CODEC_ID_RV20:
      return square ? 0.0 : static_cast<double>(AEnc->width) / AEnc->height;
    case AV_CODEC_ID_MPEG2VIDEO:
      if (square)
        return 0.0;
      // Within 3%: 720-wide pictures of 4:3 and 16:9 video (704 of them shown) count as such.
      for (const double carried : {4.0 / 3.0, 16.0 / 9.0, 221.0 / 100.0})
        if (std::fabs(AAspect / carried - 1.0) < 0.03)
          return 0.0;
      // Other aspects snap to 4:3 or 16:9, split at their midpoint of about 1.556: 1.5 gives 4:3,
      // 1.85 gives 16:9.
      return AAspect < (4.0 / 3.0 + 16.0 / 9.0) / 2 ? 4.0 / 3.0 : 16.0 / 9.0;
    default:
      return 0.0;
  }
}

}  // namespace

// The display aspect is sar x W / H; CarriedAspect returning 0 means nothing to do. For FLV1 at
// 640x480 with sar 4/3, aspect is 16/9 and shown is 4/3. aspect > shown, so height becomes 480 x
// (4/3) / (16/9) = 360, giving a 640x360 box in a 640x480 frame.
void TPictureConverter::PlanLetterbox() {
  const AVRational sar = FEnc->sample_aspect_ratio;
  if (sar.num <= 0 || sar.den <= 0 || FEnc->width < 2 || FEnc->height < 2)
    return;
  const double aspect = av_q2d(sar) * FEnc->width / FEnc->height;
  const double shown = CarriedAspect(FEnc, aspect);
  if (shown <= 0.0)
    return;
  int width = FEnc->width;
  int height = FEnc->height;
  if (aspect < shown)
    width = std::max(2, static_cast<int>(std::lround(width * aspect / shown)) & ~1);
  else
    height = std::max(2, static_cast<int>(std::lround(height * shown / aspect)) & ~1);
  // The frame's sar becomes shown x H / W, so the whole frame displays at the shown aspect; the
  // FLV1 example gives (4/3) x 480 / 640 = 1/1. The factor 10000 keeps four decimals before
  // av_reduce limits both terms to 255.
  av_reduce(&FEnc->sample_aspect_ratio.num, &FEnc->sample_aspect_ratio.den,
            std::llround(shown * FEnc->height * 10000), static_cast<int64_t>(FEnc->width) * 10000,
            255);
  // The sample aspect is already changed even when the box fills the whole frame.
  if (width == FEnc->width && height == FEnc->height)
    return;
  FBoxWidth = width;
  FBoxHeight = height;
  TFFLogger::Instance().LogFmt(FRun.LogSender(), llInfo,
                               "Pictures shown at %dx%d in the %dx%d frame: the %s encoder cannot "
                               "carry their aspect",
                               width, height, FEnc->width, FEnc->height,
                               avcodec_get_name(FEnc->codec_id));
}

AVFilterContext* TPictureConverter::AddTurn(int ADegrees, AVFilterContext* ALast) {
  // Filter instance names are unique in a graph: the input's own turn and the job's.
  const std::string name = ALast == FBufferSrc ? "turn" : "job_turn";
  if (ADegrees == 90)
    return AddFilter("transpose", name.c_str(), "clock", ALast);
  if (ADegrees == 270)
    return AddFilter("transpose", name.c_str(), "cclock", ALast);
  // A half turn is hflip followed by vflip. Any other value, such as 0, adds nothing and returns
  // ALast.
  if (ADegrees == 180)
    return AddFilter("vflip", name.c_str(), std::string(),
                     AddFilter("hflip", (name + "_mirror").c_str(), std::string(), ALast));
  return ALast;
}

void TPictureConverter::MakeScaler() {
  // Reads pictures of the cropped size in the input format and writes the encoder's size and
  // format.
  FSws.reset(sws_getContext(CroppedWidth(), CroppedHeight(), FInPixFmt, FEnc->width, FEnc->height,
                            FEnc->pix_fmt, FShape.SwsFlags, nullptr, nullptr, nullptr));
  if (!FSws)
    throw FFmpegException("Cannot get resampling context");
}

AVFilterContext* TPictureConverter::AddFilter(const char* AName, const char* AInstance,
                                              const std::string& AArgs,
                                              AVFilterContext* APrevious) {
  AVFilterContext* filter = nullptr;
  // Empty arguments are passed as null so the filter uses its defaults. A null APrevious leaves
  // the filter unlinked; the source, sink and fit scale are linked elsewhere.
  CheckFilters(avfilter_graph_create_filter(&filter, avfilter_get_by_name(AName), AInstance,
                                            AArgs.empty() ? nullptr : AArgs.c_str(), nullptr,
                                            FGraph.get()));
  if (APrevious)
    CheckFilters(avfilter_link(APrevious, 0, filter, 0));
  return filter;
}

void TPictureConverter::BuildFilterGraph(const AVStream* AInput, int AFitWidth, int AFitHeight) {
  FGraph.reset(avfilter_graph_alloc());
  if (!FGraph)
    throw FFmpegException("Error opening filters!");
  // The stream's sample aspect is preferred over the codec's; non-positive terms become 0/1.
  const AVRational sar = AInput->sample_aspect_ratio.num ? AInput->sample_aspect_ratio
                                                         : AInput->codecpar->sample_aspect_ratio;
  // A time base of 1/AV_TIME_BASE matches the µs times Filter puts on its pictures.
  FBufferSrc = AddFilter("buffer", "in",
                         FormatText("video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=%d/%d",
                                    FInWidth, FInHeight, static_cast<int>(FInPixFmt), AV_TIME_BASE,
                                    sar.num > 0 ? sar.num : 0, sar.den > 0 ? sar.den : 1),
                         nullptr);
  FBufferSink = AddFilter("buffersink", "out", std::string(), nullptr);
  // Limiting the sink to the encoder's pixel format makes the graph convert to it.
  const AVPixelFormat fmts[] = {FEnc->pix_fmt, AV_PIX_FMT_NONE};
  CheckFilters(
      av_opt_set_int_list(FBufferSink, "pix_fmts", fmts, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN));
  // Rotation runs first so the crop applies to upright pictures; then come the job's turn and the
  // mirrors.
  AVFilterContext* last = AddTurn(FShape.Rotation, FBufferSrc);
  if (FCropping)
    last = AddFilter(
        "crop", "crop",
        FormatText("%d:%d:%d:%d", CroppedWidth(), CroppedHeight(), FShape.CropLeft, FShape.CropTop),
        last);
  last = AddTurn(FShape.Turn, last);
  if (FShape.MirrorHorizontal)
    last = AddFilter("hflip", "mirror_h", std::string(), last);
  if (FShape.MirrorVertical)
    last = AddFilter("vflip", "mirror_v", std::string(), last);
  // With a letterbox, pictures are scaled to the box and then padded, centred on even offsets. For
  // a 640x360 box in 640x480, the y offset is 120 / 2 = 60.
  const int width = FBoxWidth > 0 ? FBoxWidth : FEnc->width;
  const int height = FBoxHeight > 0 ? FBoxHeight : FEnc->height;
  if (TurnedWidth() != width || TurnedHeight() != height)
    last = AddFilter("scale", "scale", FormatText("%d:%d:flags=%d", width, height, FShape.SwsFlags),
                     last);
  if (FBoxWidth > 0)
    last = AddFilter("pad", "box",
                     FormatText("%d:%d:%d:%d:black", FEnc->width, FEnc->height,
                                (FEnc->width - width) / 2 & ~1, (FEnc->height - height) / 2 & ~1),
                     last);
  AVFilterContext* end = FBufferSink;
  // The fit scale sits between the last filter (or the user's filters) and the sink.
  if (AFitWidth > 0 && AFitHeight > 0) {
    end = AddFilter("scale", "fit",
                    FormatText("%d:%d:flags=%d", AFitWidth, AFitHeight, FShape.SwsFlags), nullptr);
    CheckFilters(avfilter_link(end, 0, FBufferSink, 0));
  }
  if (FShape.Filters.empty())
    CheckFilters(avfilter_link(last, 0, end, 0));
  else
    LinkUserFilters(last, end);
  CheckFilters(avfilter_graph_config(FGraph.get(), nullptr));
  // The encoder takes whatever size the configured graph puts out, so user filters may change it.
  FEnc->width = av_buffersink_get_w(FBufferSink);
  FEnc->height = av_buffersink_get_h(FBufferSink);
}

void TPictureConverter::LinkUserFilters(AVFilterContext* ALast, AVFilterContext* AEnd) {
  AVFilterInOut* outputs = avfilter_inout_alloc();
  AVFilterInOut* inputs = avfilter_inout_alloc();
  if (!outputs || !inputs) {
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&inputs);
    throw FFmpegException("Error opening filters!");
  }
  // The user's description is joined to the chain through ends named "in" (ALast's output) and
  // "out" (AEnd's input).
  outputs->name = av_strdup("in");
  outputs->filter_ctx = ALast;
  outputs->pad_idx = 0;
  outputs->next = nullptr;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = AEnd;
  inputs->pad_idx = 0;
  inputs->next = nullptr;
  // av_strdup can fail; ENOMEM is then raised through CheckFilters, after both lists are freed.
  const bool named = outputs->name && inputs->name;
  const int err = named ? avfilter_graph_parse_ptr(FGraph.get(), FShape.Filters.c_str(), &inputs,
                                                   &outputs, nullptr)
                        : AVERROR(ENOMEM);
  avfilter_inout_free(&outputs);
  avfilter_inout_free(&inputs);
  CheckFilters(err);
}

void TPictureConverter::Filter(AVFrame* AIn, int64_t APts,
                               const std::function<void(AVFrame*, int64_t)>& AOut) {
  if (AIn) {
    AIn->pts = APts;
    // KEEP_REF leaves the caller's frame intact. A null input sends end of stream, which flushes
    // the graph.
    CheckFilters(av_buffersrc_add_frame_flags(FBufferSrc, AIn, AV_BUFFERSRC_FLAG_KEEP_REF));
  } else {
    CheckFilters(av_buffersrc_add_frame(FBufferSrc, nullptr));
  }
  // Drains every picture the graph has ready; EAGAIN and EOF both mean there is nothing more for
  // now.
  for (;;) {
    const int err = av_buffersink_get_frame(FBufferSink, FFiltered.get());
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
      break;
    CheckFilters(err);
    // A picture the graph gives without a time takes the input's APts.
    const int64_t pts = FFiltered->pts != AV_NOPTS_VALUE ? FFiltered->pts : APts;
    AOut(FFiltered.get(), pts);
    av_frame_unref(FFiltered.get());
  }
}

void TPictureConverter::FollowInputChange(const AVFrame* AIn) {
  const AVPixelFormat inFmt = static_cast<AVPixelFormat>(AIn->format);
  const bool sizeChanged = AIn->width != FInWidth || AIn->height != FInHeight;
  // The log line is written when the size changed, or for any change once pictures have been
  // converted.
  if (sizeChanged || FConverted > 0)
    TFFLogger::Instance().LogFmt(FRun.LogSender(), llQuiet,
                                 "Input Stream #%d.%d frame size changed to %dx%d, %s", FFileIndex,
                                 FStreamIndex, AIn->width, AIn->height,
                                 av_get_pix_fmt_name(inFmt) ? av_get_pix_fmt_name(inFmt) : "none");
  if (FOrigWidth > 0 && FOrigHeight > 0) {
    // The crop is scaled to the new size and kept even. For example, a left crop of 101 on 1920
    // becomes 101 x 1280 / 1920 = 67 on 1280, then 66.
    FShape.CropTop = (FOrigCrop[0] * AIn->height / FOrigHeight) & ~1;
    FShape.CropBottom = (FOrigCrop[1] * AIn->height / FOrigHeight) & ~1;
    FShape.CropLeft = (FOrigCrop[2] * AIn->width / FOrigWidth) & ~1;
    FShape.CropRight = (FOrigCrop[3] * AIn->width / FOrigWidth) & ~1;
  }
  FInWidth = AIn->width;
  FInHeight = AIn->height;
  FInPixFmt = inFmt;
  FSws.reset();
  // The scaler is always dropped and the need for scaling rechecked against the unchanged encoder
  // size.
  FScaling = FCropping || CroppedWidth() != FEnc->width || CroppedHeight() != FEnc->height ||
             inFmt != FEnc->pix_fmt;
  if (FScaling)
    MakeScaler();
}

bool TPictureConverter::CroppedPlanes(const AVFrame* AIn, const uint8_t* APlanes[4]) const {
  for (int p = 0; p < 4; ++p)
    APlanes[p] = AIn->data[p];
  if (!FCropping)
    return true;
  // Cropping works by offsetting plane pointers instead of copying. The bottom and right are cut
  // by giving the scaler the cropped height and width.
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(AIn->format));
  if (!d ||
      (d->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL)))
    return false;
  int steps[4] = {0, 0, 0, 0};
  av_image_fill_max_pixsteps(steps, nullptr, d);
  for (int p = 0; p < 4 && AIn->data[p]; ++p) {
    const bool chroma = p == 1 || p == 2;
    // Chroma planes 1 and 2 move by the crop shifted by the subsampling. For yuv420p, a crop of
    // top 10, left 20 moves chroma by 5 rows and 10 pixels. steps holds each plane's bytes per
    // pixel.
    const int top = chroma ? FShape.CropTop >> d->log2_chroma_h : FShape.CropTop;
    const int left = chroma ? FShape.CropLeft >> d->log2_chroma_w : FShape.CropLeft;
    APlanes[p] = AIn->data[p] + static_cast<ptrdiff_t>(top) * AIn->linesize[p] + left * steps[p];
  }
  return true;
}

AVFrame* TPictureConverter::Convert(AVFrame* AIn) {
  if (AIn->width != FInWidth || AIn->height != FInHeight ||
      static_cast<AVPixelFormat>(AIn->format) != FInPixFmt)
    FollowInputChange(AIn);
  // Pictures passed through unchanged are counted too; FollowInputChange uses the count to decide
  // whether to log.
  ++FConverted;
  if (!FScaling)
    return AIn;
  if (!FSws)
    throw FFmpegException("Internal error: no scaler for a picture that needs one");
  const uint8_t* planes[4] = {};
  if (!CroppedPlanes(AIn, planes)) {
    if (FSettings.ExitOnError)
      throw FFmpegException("error cropping picture");
    TFFLogger::Instance().Log(FRun.LogSender(), llError, "error cropping picture");
    return nullptr;
  }
  // The target picture comes from the pool made for the encoder's size and format.
  PooledPicture(FPool, FPoolSize, FPicture.get(), FEnc->pix_fmt, FEnc->width, FEnc->height);
  if (av_frame_copy_props(FPicture.get(), AIn) < 0)
    throw FFmpegException("Cannot allocate temp picture, check pix fmt");
  // One slice covers the whole cropped height from row 0, using the input's line sizes with the
  // offset planes.
  if (sws_scale(FSws.get(), planes, AIn->linesize, 0, CroppedHeight(), FPicture->data,
                FPicture->linesize) < 0)
    throw FFmpegException("Video encoding failed");
  return FPicture.get();
}
