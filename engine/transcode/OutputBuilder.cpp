// Building an output file from the task's settings: container, streams and their encoders,
// covers, metadata, the opened file.
#include "engine/transcode/OutputBuilder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "core/MediaError.h"
#include "core/TextFormat.h"
#include "core/UnicodeNames.h"
#include "engine/transcode/AudioConverter.h"
#include "engine/transcode/CoverArt.h"
#include "engine/transcode/TaskFailure.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace {

// Parses "first,last,q/first,last,q/..." into the encoder's rate-control overrides.
void ParseRcOverride(AVCodecContext* AEnc, const std::string& AText) {
  std::vector<RcOverride> entries;
  size_t pos = 0;
  // Using <= lets an empty item after a trailing slash reach sscanf, which then refuses it.
  while (pos <= AText.size()) {
    const size_t slash = AText.find('/', pos);
    const std::string item =
        AText.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    int start = 0, end = 0, q = 0;
    char tail = 0;
    // Exactly three numbers are required. %c catches trailing text, so "1,2,3x" gives 4 fields and
    // is refused.
    if (std::sscanf(item.c_str(), "%d,%d,%d%c", &start, &end, &q, &tail) != 3)
      throw FFmpegException("error parsing rc_override");
    RcOverride o{};
    o.start_frame = start;
    o.end_frame = end;
    // A positive q fixes the quantiser. Zero or negative gives a quality factor instead. For
    // example, "0,99,5/100,199,-150" gives qscale 5 for frames 0–99 and factor 1.5 for frames
    // 100–199.
    if (q > 0) {
      o.qscale = q;
      o.quality_factor = 1.0f;
    } else {
      o.qscale = 0;
      o.quality_factor = -q / 100.0f;
    }
    entries.push_back(o);
    if (slash == std::string::npos)
      break;
    pos = slash + 1;
  }
  // The array is allocated with the library's allocator and stored in the encoder context.
  AEnc->rc_override = static_cast<RcOverride*>(av_malloc_array(entries.size(), sizeof(RcOverride)));
  if (!AEnc->rc_override)
    throw FFmpegException("error parsing rc_override");
  std::memcpy(AEnc->rc_override, entries.data(), entries.size() * sizeof(RcOverride));
  AEnc->rc_override_count = static_cast<int>(entries.size());
}

// A quantiser matrix for the encoder, in memory the encoder frees.
uint16_t* CopyMatrix(const std::array<uint16_t, 64>& AMatrix) {
  // An 8×8 matrix has 64 coefficients.
  auto* m = static_cast<uint16_t*>(av_malloc(64 * sizeof(uint16_t)));
  if (!m)
    throw FFmpegException("Could not alloc stream");
  std::memcpy(m, AMatrix.data(), 64 * sizeof(uint16_t));
  return m;
}

// Sets one tag; only an allocation can fail.
void SetTag(AVDictionary** ATags, const char* AKey, const char* AValue) {
  if (av_dict_set(ATags, AKey, AValue, 0) < 0)
    RaiseFmt("Could not set the tag %s", AKey);
}

// The sample aspect ratio of a picture of AWidth x AHeight shown at display ratio AAspect.
AVRational SampleAspect(double AAspect, int AWidth, int AHeight) {
  // A non-positive display ratio gives 0/1, an unknown sample aspect.
  if (AAspect <= 0.0)
    return AVRational{0, 1};
  // For example, 16/9 at 720×576 gives 1.4222, which becomes 64/45. Without a size a 4:3 frame is
  // assumed, so 16/9 gives 4/3.
  const double sar = AWidth > 0 && AHeight > 0 ? AAspect * AHeight / AWidth : AAspect * 3.0 / 4.0;
  // The fraction is limited to terms of at most 255.
  return av_d2q(sar, 255);
}

// The path of a local file from its name as the library gets it; empty for other protocols.
std::string LocalFilePath(const std::string& ALibName) {
  const char* protocol = avio_find_protocol_name(ALibName.c_str());
  // Only the "file" protocol gives a local path.
  if (!protocol || std::strcmp(protocol, "file") != 0)
    return std::string();
  // A "file:" prefix is stripped. A bare path is kept as it is.
  return ALibName.rfind("file:", 0) == 0 ? ALibName.substr(5) : ALibName;
}

// Throws what creating the local output APath (named AFileName) would say when that could not
// work: a missing folder, a folder in the way, no permission to write. A file is created under
// its part name beside it, so its folder must take new files; a device or a pipe is written in
// place.
void CheckCreatable(const std::string& AFileName, const std::string& APath) {
  // refuse always throws, mapping the errno to an output problem.
  auto refuse = [&AFileName](int AErrno) {
    throw TTaskFailure(OutputProblemOf(AErrno), MediaErrorText(AFileName, AVERROR(AErrno)));
  };
  struct stat st {};
  // An existing directory is refused. A device or pipe only needs write access to itself.
  if (stat(APath.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      refuse(EISDIR);
    if (!S_ISREG(st.st_mode)) {
      if (access(APath.c_str(), W_OK) != 0)
        refuse(errno);
      return;
    }
  } else if (errno != ENOENT) {
    refuse(errno);
  }
  std::string folder = std::filesystem::path(APath).parent_path().string();
  // A bare name lives in the current folder.
  if (folder.empty())
    folder = ".";
  if (stat(folder.c_str(), &st) != 0)
    refuse(errno);
  if (!S_ISDIR(st.st_mode))
    refuse(ENOTDIR);
  // Creating an entry needs both write and search permission on the folder.
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    refuse(errno);
}

}  // namespace

bool TOutputBuilder::CreateFile(const std::string& AFileName, bool AJoin) {
  const std::string libName = ToLibraryName(AFileName);
  // This may use up a forced format, so it must run once per output.
  const AVOutputFormat* ofmt = ChooseFormat(AFileName, libName);
  auto file = std::make_unique<TOutputFile>();
  file->FileName = AFileName;
  const int made =
      avformat_alloc_output_context2(TOutPointer(file->Ctx), ofmt, nullptr, libName.c_str());
  if (made < 0 || !file->Ctx)
    throw FFmpegException("avformat_alloc_context failed");
  // The file is pushed before its streams are built, so NewOutputStream can find its index. On
  // failure DropLastFile pops it again.
  FOutputFiles.push_back(std::move(file));
  TOutputFile& f = *FOutputFiles.back();
  try {
    // The inputs that decide: in join mode the first one only.
    AddStreams(f, AJoin ? std::min<size_t>(1, FInputFiles.size()) : FInputFiles.size());
    SetFileMetadata(f.Ctx.get());
    // Formats that need a frame number require number syntax in the name.
    if ((ofmt->flags & AVFMT_NEEDNUMBER) && !av_filename_number_test(libName.c_str()))
      throw FFmpegException(AFileName + ": Number syntax expected in filename");
    // The file is opened only after the streams and metadata exist.
    OpenFile(f, AFileName, libName);
    ApplyMuxerSettings(f);
    // True is returned only for a join of more than one input, the only case that sets the
    // expected duration.
    if (!AJoin || FInputFiles.size() <= 1)
      return false;
    StartJoin();
    return true;
  } catch (...) {
    // Any failure removes the half-built file and its streams, then rethrows.
    DropLastFile();
    throw;
  }
}

const AVOutputFormat* TOutputBuilder::ChooseFormat(const std::string& AFileName,
                                                   const std::string& ALibName) {
  if (S.ForcedFormat.empty()) {
    // With no forced format, the format is guessed from the name.
    const AVOutputFormat* guessed = av_guess_format(nullptr, ALibName.c_str(), nullptr);
    if (!guessed)
      RaiseFmt("Unable to find a suitable output format for '%s'", AFileName.c_str());
    return guessed;
  }
  const std::string name = S.ForcedFormat;
  // A forced format applies to this output only, and the next one guesses again.
  S.ForcedFormat.clear();
  const AVOutputFormat* forced = av_guess_format(name.c_str(), nullptr, nullptr);
  if (!forced)
    RaiseFmt("Requested output format '%s' is not a suitable output format", name.c_str());
  return forced;
}

const char* TOutputBuilder::YieldsNothing(const AVStream* AStream) {
  const AVCodecParameters* par = AStream->codecpar;
  // A stream that gives nothing returns a reason text. A null return means the stream is usable.
  if (par->codec_type == AVMEDIA_TYPE_VIDEO && (par->width <= 0 || par->height <= 0))
    return "no picture of it was found (its picture size is unknown)";
  if (par->codec_type == AVMEDIA_TYPE_AUDIO &&
      (par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0))
    return "no sound of it was found (its channels or sample rate are unknown)";
  return nullptr;
}

TOutputBuilder::TStreamKinds TOutputBuilder::WantedKinds(const AVOutputFormat* AFormat,
                                                         size_t AInputs) const {
  TStreamKinds kinds;
  // PNG as a container's default video codec does not by itself ask for video.
  kinds.Video =
      (AFormat->video_codec != AV_CODEC_ID_NONE && AFormat->video_codec != AV_CODEC_ID_PNG) ||
      !S.VideoCodecName.empty() || S.VideoStreamCopy;
  kinds.Audio =
      AFormat->audio_codec != AV_CODEC_ID_NONE || !S.AudioCodecName.empty() || S.AudioStreamCopy;
  kinds.Subtitle = AFormat->subtitle_codec != AV_CODEC_ID_NONE || !S.SubtitleCodecName.empty() ||
                   S.SubtitleStreamCopy;
  // With inputs, each wanted kind also needs a usable stream of that kind among the deciding
  // inputs. With no inputs, the container and the settings alone decide.
  if (!FInputFiles.empty()) {
    bool hasKind[AVMEDIA_TYPE_NB] = {};
    for (size_t i = 0; i < AInputs; ++i) {
      for (unsigned k = 0; k < FInputFiles[i].Ctx->nb_streams; ++k) {
        const AVStream* ist = FInputFiles[i].Ctx->streams[k];
        const int type = ist->codecpar->codec_type;
        // A cover picture is a tag of the file, not a video stream to convert.
        if (type == AVMEDIA_TYPE_UNKNOWN || IsAttachedPicture(ist))
          continue;
        if (type < 0 || type >= AVMEDIA_TYPE_NB)
          throw FFmpegException(
              "check_audio_video_sub_inputs fail: invalid codec_type of input file");
        // A stream the opening found nothing of (a program stream without pictures, 0x0, or
        // sound without channels or rate) would give an output stream that holds nothing.
        const char* nothing = YieldsNothing(ist);
        if (nothing) {
          TFFLogger::Instance().LogFmt(FRun.LogSender(), llWarning,
                                       "%s: stream #%zu:%u (%s) is left out: %s",
                                       FInputFiles[i].FileName.c_str(), i, k,
                                       avcodec_get_name(ist->codecpar->codec_id), nothing);
          continue;
        }
        hasKind[type] = true;
      }
    }
    kinds.Video = kinds.Video && hasKind[AVMEDIA_TYPE_VIDEO];
    kinds.Audio = kinds.Audio && hasKind[AVMEDIA_TYPE_AUDIO];
    kinds.Subtitle = kinds.Subtitle && hasKind[AVMEDIA_TYPE_SUBTITLE];
  }
  // The disable flags override everything above.
  kinds.Video = kinds.Video && !S.VideoDisable;
  kinds.Audio = kinds.Audio && !S.AudioDisable;
  kinds.Subtitle = kinds.Subtitle && !S.SubtitleDisable;
  return kinds;
}

void TOutputBuilder::AddStreams(TOutputFile& AFile, size_t AInputs) {
  const TStreamKinds kinds = WantedKinds(AFile.Ctx->oformat, AInputs);
  // A stream that cannot be made fails the output with the kind named.
  auto add = [this, &AFile](void (TOutputBuilder::*ANew)(TOutputFile&), const char* AWhat) {
    try {
      (this->*ANew)(AFile);
    } catch (const FFmpegException& e) {
      RaiseFmt("%s fail: %s", AWhat, e.what());
    }
  };
  // Streams are added in the order video, audio, subtitle, which sets their indexes.
  if (kinds.Video)
    add(&TOutputBuilder::NewVideoStream, "new_video_stream");
  if (kinds.Audio)
    add(&TOutputBuilder::NewAudioStream, "new_audio_stream");
  if (kinds.Subtitle)
    add(&TOutputBuilder::NewSubtitleStream, "new_subtitle_stream");
  // Covers follow the chosen streams of an output that has any; explicit stream maps name
  // every stream of the output.
  if (S.StreamMaps.empty() && AFile.Ctx->nb_streams > 0)
    AddCovers(AFile, AInputs);
}

void TOutputBuilder::SetFileMetadata(AVFormatContext* AOutput) {
  // A zero timestamp means no creation_time. A set one is written as UTC with zero microseconds.
  if (S.RecordingTimestamp != 0) {
    const time_t t = static_cast<time_t>(S.RecordingTimestamp);
    struct tm utc {};
    gmtime_r(&t, &utc);
    char buf[64];
    strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
    SetTag(&AOutput->metadata, "creation_time", buf);
  }
  // Pairs given later replace earlier ones of the same key.
  for (const auto& [key, value] : S.Metadata)
    SetTag(&AOutput->metadata, key.c_str(), value.c_str());
  // The pairs are used up by this output.
  S.Metadata.clear();
}

void TOutputBuilder::OpenFile(TOutputFile& AFile, const std::string& AFileName,
                              const std::string& ALibName) {
  // Formats that need no file have nothing to open.
  if (AFile.Ctx->oformat->flags & AVFMT_NOFILE)
    return;
  const std::string path = LocalFilePath(ALibName);
  // Vet mode only checks that the file could be created and opens nothing.
  if (FAccess == TFileAccess::Vet) {
    // Names of other protocols are left to the run.
    if (!path.empty())
      CheckCreatable(AFileName, path);
    return;
  }
  struct stat existing {};
  const bool exists = !path.empty() && stat(path.c_str(), &existing) == 0;
  std::string written = ALibName;
  // The part-file route is taken only for a local path that is absent or a regular file.
  if (!path.empty() && (!exists || S_ISREG(existing.st_mode))) {
    // A local file is written under its part name and takes its own when it is closed.
    const int made = AFile.Part.Create(path);
    // EBUSY from the part file means its name is already taken.
    if (made == EBUSY)
      throw TTaskFailure(TOutputProblem::Unknown,
                         AFileName + ": another conversion is writing this output");
    if (made != 0)
      throw TTaskFailure(OutputProblemOf(made), MediaErrorText(AFileName, AVERROR(made)));
    written = ToLibraryName(AFile.Part.PartName());
    // A muxer that reads its file back (to move the index to the front) finds it by this name.
    av_freep(&AFile.Ctx->url);
    AFile.Ctx->url = av_strdup(written.c_str());
    // If the name copy fails, the part file is discarded before throwing.
    if (!AFile.Ctx->url) {
      AFile.Part.Discard();
      throw FFmpegException("Out of memory");
    }
  } else {
    // Devices, pipes and other protocols are written in place. ExistedBefore records whether
    // something was already there.
    AFile.ExistedBefore = exists;
  }
  const int err = avio_open(&AFile.Ctx->pb, written.c_str(), AVIO_FLAG_WRITE);
  if (err < 0) {
    AFile.Part.Discard();
    // AVUNERROR turns the library error back into an errno for the problem mapping.
    throw TTaskFailure(OutputProblemOf(AVUNERROR(err)), MediaErrorText(AFileName, err));
  }
  AFile.FileOpened = true;
}

void TOutputBuilder::ApplyMuxerSettings(TOutputFile& AFile) {
  AVFormatContext* oc = AFile.Ctx.get();
  // Seconds become µs. For example, 0.7 becomes 700000.
  oc->max_delay = static_cast<int>(S.MuxMaxDelay * 1000000.0f);
  // Set only where the muxer has the option; a value it refuses is left at its default.
  auto setIfKnown = [this, oc](const char* AName, int64_t AValue) {
    if (!oc->priv_data || !av_opt_find(oc->priv_data, AName, nullptr, 0, 0))
      return;
    if (av_opt_set_int(oc->priv_data, AName, AValue, 0) < 0)
      TFFLogger::Instance().LogFmt(FRun.LogSender(), llWarning, "Option %s=%lld was not accepted",
                                   AName, static_cast<long long>(AValue));
  };
  setIfKnown("preload", static_cast<int64_t>(S.MuxPreload * 1000000.0f));
  // A negative LoopOutput leaves the muxer's loop option alone.
  if (S.LoopOutput >= 0)
    setIfKnown("loop", S.LoopOutput);
  FHolders.ApplyFormatOptions(oc, true);
  AFile.LimitFileSize = S.LimitFileSize;
  // The stream id map is cleared so the next output does not inherit it.
  S.StreamIdMap = {};
}

void TOutputBuilder::StartJoin() {
  int64_t sum = 0;
  // Only positive known durations are summed. For example, 60 s, unknown and 30 s give 90000000
  // µs, and no known durations give -1.
  for (const TInputFile& in : FInputFiles)
    if (in.Duration != AV_NOPTS_VALUE && in.Duration > 0)
      sum += in.Duration;
  S.ExpectedDuration = sum > 0 ? sum : -1;
}

void TOutputBuilder::AddCovers(TOutputFile& AFile, size_t AInputs) {
  for (size_t i = 0; i < AInputs; ++i) {
    const AVFormatContext* ic = FInputFiles[i].Ctx.get();
    for (unsigned k = 0; k < ic->nb_streams; ++k) {
      const AVStream* cover = ic->streams[k];
      if (!IsAttachedPicture(cover))
        continue;
      // A null from AddCoverStream skips that cover. Each kept cover pairs its output stream with
      // its source.
      if (AVStream* out = AddCoverStream(AFile.Ctx.get(), cover))
        AFile.Covers.push_back({out, cover});
    }
  }
}

void TOutputBuilder::DropLastFile() {
  const int fileIndex = static_cast<int>(FOutputFiles.size()) - 1;
  // The streams of the last file are removed by its index before the file itself goes.
  std::erase_if(FOutputStreams, [fileIndex](const std::unique_ptr<TOutputStream>& AOst) {
    return AOst->FileIndex == fileIndex;
  });
  // The file was made by this set-up; it goes with the output.
  FOutputFiles.back()->RemoveOnClose = true;
  FOutputFiles.pop_back();
}

TOutputStream& TOutputBuilder::NewOutputStream(TOutputFile& AFile, AVMediaType AKind) {
  AVStream* st = avformat_new_stream(AFile.Ctx.get(), nullptr);
  if (!st)
    throw FFmpegException("Could not alloc stream");
  // A nonzero map entry sets the stream id, for indexes below kMaxStreams only.
  if (st->index < kMaxStreams && S.StreamIdMap[st->index] != 0)
    st->id = S.StreamIdMap[st->index];
  auto ost = std::make_unique<TOutputStream>();
  ost->FileIndex = static_cast<int>(FOutputFiles.size()) - 1;
  // AFile need not be the last file, so its index is found by address.
  for (int i = 0; i < static_cast<int>(FOutputFiles.size()); ++i)
    if (FOutputFiles[i].get() == &AFile)
      ost->FileIndex = i;
  ost->Index = st->index;
  ost->Kind = AKind;
  ost->St = st;
  st->codecpar->codec_type = AKind;
  // The stream is owned through unique_ptr, so the returned reference stays valid as the vector
  // grows.
  FOutputStreams.push_back(std::move(ost));
  return *FOutputStreams.back();
}

const AVCodec* TOutputBuilder::ChooseEncoder(TOutputFile& AFile, AVMediaType AKind,
                                             const std::string& AName) {
  if (!AName.empty())
    return FindCodec(AName, AKind, true, CodecStrictness(FHolders));
  // With no name, the id is guessed from the container and the file name. Null is returned when
  // none fits.
  const AVCodecID id = av_guess_codec(AFile.Ctx->oformat, nullptr, AFile.Ctx->url, nullptr, AKind);
  return id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
}

void TOutputBuilder::NewVideoStream(TOutputFile& AFile) {
  TOutputStream& ost = NewOutputStream(AFile, AVMEDIA_TYPE_VIDEO);
  ost.BitstreamFilters = std::move(S.VideoBitstreamFilters);
  // The clear puts the moved-from vector in a definite empty state.
  S.VideoBitstreamFilters.clear();
  ost.PictureShape = TPictureShape{.CropTop = S.CropTop,
                                   .CropBottom = S.CropBottom,
                                   .CropLeft = S.CropLeft,
                                   .CropRight = S.CropRight,
                                   .Filters = S.VideoFilters,
                                   .SwsFlags = FHolders.ScalerFlags(),
                                   .Rotation = S.FrameRotation,
                                   .Turn = S.PictureTurn,
                                   .MirrorHorizontal = S.MirrorHorizontal,
                                   .MirrorVertical = S.MirrorVertical};
  const AVRational sar = SampleAspect(S.FrameAspectRatio, S.FrameWidth, S.FrameHeight);
  ost.St->sample_aspect_ratio = sar;
  // A copied stream has no encoder. Its ratio and tag go to the stream parameters.
  if (S.VideoStreamCopy) {
    ost.StreamCopy = true;
    ost.CopySar = sar;
    ost.St->codecpar->codec_tag = S.VideoCodecTag;
  } else {
    SetUpVideoEncoder(ost, AFile, sar);
  }
  SetLanguage(ost.St, S.VideoLanguage);
  // The per-stream video settings are reset so the next video stream starts fresh.
  S.VideoDisable = false;
  S.VideoCodecName.clear();
  S.VideoStreamCopy = false;
  S.FramePixFmt = AV_PIX_FMT_NONE;
  S.FramePixFmtAsked = false;
}

void TOutputBuilder::SetLanguage(AVStream* AStream, std::string& ALanguage) {
  if (!ALanguage.empty())
    SetTag(&AStream->metadata, "language", ALanguage.c_str());
  // The language is used up whether or not it was set.
  ALanguage.clear();
}

namespace {

// True for 8-bit pictures with chroma halved both ways (YUV 4:2:0, planar or not).
bool EightBitHalfChroma(AVPixelFormat AFormat) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AFormat);
  // For example, yuv420p and nv12 pass. A 10-bit 4:2:0 format fails on depth, and yuv422p fails on
  // vertical chroma.
  return d && d->nb_components == 3 && d->comp[0].depth == 8 && d->log2_chroma_w == 1 &&
         d->log2_chroma_h == 1 && !(d->flags & AV_PIX_FMT_FLAG_RGB);
}

// The picture format for AEnc: the settings' AWanted when ACodec takes it, else the codec's
// first; YUV 4:2:0 when nothing says otherwise. H.264 and MPEG-2 pictures of the input that
// are deeper than 8 bits or keep more chroma (10-bit, 4:2:2, 4:4:4 sources) become 8-bit
// YUV 4:2:0, the only kind the players and discs these outputs are for decode, unless an
// option (AAsked) chose the format.
AVPixelFormat ChoosePixelFormat(const AVCodec* ACodec, const AVCodecContext* AEnc,
                                AVPixelFormat AWanted, bool AAsked) {
  AVPixelFormat pix = AWanted;
  // A codec that lists no formats keeps the wanted one.
  if (ACodec && ACodec->pix_fmts) {
    bool supported = false;
    bool takesYuv420 = false;
    for (const AVPixelFormat* p = ACodec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p) {
      if (*p == pix)
        supported = true;
      if (*p == AV_PIX_FMT_YUV420P)
        takesYuv420 = true;
    }
    // MJPEG below normal compliance also takes planar 4:2:0 and 4:2:2.
    if (ACodec->id == AV_CODEC_ID_MJPEG && AEnc->strict_std_compliance < FF_COMPLIANCE_NORMAL &&
        (pix == AV_PIX_FMT_YUV420P || pix == AV_PIX_FMT_YUV422P))
      supported = true;
    // An unlisted format falls back to the codec's first listed one.
    if (!supported)
      pix = ACodec->pix_fmts[0];
    else if (!AAsked && takesYuv420 && pix != AV_PIX_FMT_NONE && !EightBitHalfChroma(pix) &&
             (ACodec->id == AV_CODEC_ID_H264 || ACodec->id == AV_CODEC_ID_MPEG2VIDEO))
      pix = AV_PIX_FMT_YUV420P;
  }
  return pix == AV_PIX_FMT_NONE ? AV_PIX_FMT_YUV420P : pix;
}

}  // namespace

void TOutputBuilder::SetUpVideoEncoder(TOutputStream& AOst, TOutputFile& AFile, AVRational ASar) {
  // Without a valid frame rate, 25 fps is used.
  AVRational rate = S.FrameRate.num > 0 && S.FrameRate.den > 0 ? S.FrameRate : AVRational{25, 1};
  // The rate is approximated with a numerator of at most 65535.
  if (rate.num > 65535)
    av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
  uint32_t codecTag = S.VideoCodecTag;
  const AVCodec* codec = AllocEncoder(
      AOst, AFile, S.VideoCodecName,
      TStreamShape{.Width = S.FrameWidth, .Height = S.FrameHeight, .FrameRate = rate}, codecTag);
  AVCodecContext* enc = AOst.Enc.get();
  // A codec with a fixed rate list gets the nearest listed rate unless ForceFps is set. For
  // example, 26 with 25 and 30 listed becomes 25.
  if (codec && codec->supported_framerates && !S.ForceFps)
    rate = codec->supported_framerates[av_find_nearest_q_idx(rate, codec->supported_framerates)];
  // The encoder ticks once per frame at the chosen rate.
  enc->time_base = av_inv_q(rate);
  enc->framerate = rate;
  enc->width = S.FrameWidth;
  enc->height = S.FrameHeight;
  enc->sample_aspect_ratio = ASar;
  enc->pix_fmt = ChoosePixelFormat(codec, enc, S.FramePixFmt, S.FramePixFmtAsked);
  if (S.IntraOnly)
    enc->gop_size = 0;
  // For example, qscale 4 gives global_quality 4 × 118 = 472. SameQuality alone turns on fixed
  // quality with the scale as set.
  if (S.VideoQScale > 0.0f || S.SameQuality) {
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    enc->global_quality = static_cast<int>(FF_QP2LAMBDA * S.VideoQScale);
  }
  if (S.IntraMatrix)
    enc->intra_matrix = CopyMatrix(*S.IntraMatrix);
  if (S.InterMatrix)
    enc->inter_matrix = CopyMatrix(*S.InterMatrix);
  if (!S.RcOverride.empty())
    ParseRcOverride(enc, S.RcOverride);
  // An unset initial occupancy becomes three quarters of the buffer size.
  if (!enc->rc_initial_buffer_occupancy)
    enc->rc_initial_buffer_occupancy = enc->rc_buffer_size * 3 / 4;
  // The setting is in bits and the encoder field counts from 8. For example, 10 becomes 2.
  enc->intra_dc_precision = S.IntraDcPrecision - 8;
  if (codecTag)
    enc->codec_tag = codecTag;
  ApplyVideoEncoderFlags(enc, AFile);
}

void TOutputBuilder::ApplyVideoEncoderFlags(AVCodecContext* AEnc, const TOutputFile& AFile) {
  if (S.DoPSNR)
    AEnc->flags |= AV_CODEC_FLAG_PSNR;
  if (S.DoPass == 1)
    AEnc->flags |= AV_CODEC_FLAG_PASS1;
  if (S.DoPass == 2)
    AEnc->flags |= AV_CODEC_FLAG_PASS2;
  // Bit 1 forces a global header. Zero follows the container's flag.
  if ((S.VideoGlobalHeader & 1) ||
      (S.VideoGlobalHeader == 0 && (AFile.Ctx->oformat->flags & AVFMT_GLOBALHEADER)))
    AEnc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // Bit 2 asks for local headers, so the value 3 sets both.
  if (S.VideoGlobalHeader & 2)
    AEnc->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
}

const AVCodec* TOutputBuilder::AllocEncoder(TOutputStream& AOst, TOutputFile& AFile,
                                            const std::string& AName, const TStreamShape& AShape,
                                            uint32_t& ACodecTag) {
  const AVCodec* codec = ChooseEncoder(AFile, AOst.Kind, AName);
  if (codec) {
    // The container may swap the encoder and its tag, and both results are taken.
    const TCodecChoice choice =
        MendOutputCodec(AFile.Ctx->oformat, AOst.Kind, codec, ACodecTag, AShape, FRun.LogSender());
    codec = choice.Encoder;
    ACodecTag = choice.CodecTag;
  }
  AOst.EncCodec = codec;
  // With no codec the context is generic, and its id is guessed below.
  AOst.Enc.reset(avcodec_alloc_context3(codec));
  if (!AOst.Enc)
    throw FFmpegException("Could not alloc stream");
  AOst.Enc->codec_type = AOst.Kind;
  if (!codec)
    AOst.Enc->codec_id =
        av_guess_codec(AFile.Ctx->oformat, nullptr, AFile.Ctx->url, nullptr, AOst.Kind);
  // Options are applied after the type and id are set.
  FHolders.ApplyCodecOptions(AOst.Enc.get(), true);
  return codec;
}

void TOutputBuilder::NewAudioStream(TOutputFile& AFile) {
  TOutputStream& ost = NewOutputStream(AFile, AVMEDIA_TYPE_AUDIO);
  ost.BitstreamFilters = std::move(S.AudioBitstreamFilters);
  S.AudioBitstreamFilters.clear();
  if (S.AudioStreamCopy) {
    ost.StreamCopy = true;
    // For a copied stream, only the settings' rate, default layout and tag are written to its
    // parameters.
    ost.St->codecpar->sample_rate = S.AudioSampleRate;
    av_channel_layout_default(&ost.St->codecpar->ch_layout, S.AudioChannels);
    ost.St->codecpar->codec_tag = S.AudioCodecTag;
  } else {
    SetUpAudioEncoder(ost, AFile);
  }
  SetLanguage(ost.St, S.AudioLanguage);
  // The audio settings are reset for the next audio stream.
  S.AudioDisable = false;
  S.AudioCodecName.clear();
  S.AudioStreamCopy = false;
}

void TOutputBuilder::SetUpAudioEncoder(TOutputStream& AOst, TOutputFile& AFile) {
  uint32_t codecTag = S.AudioCodecTag;
  const AVCodec* codec = AllocEncoder(
      AOst, AFile, S.AudioCodecName,
      TStreamShape{.SampleRate = S.AudioSampleRate, .Channels = S.AudioChannels}, codecTag);
  AVCodecContext* enc = AOst.Enc.get();
  // A quality scale above this floor turns on fixed quality.
  if (S.AudioQScale > -99999.0f) {
    enc->flags |= AV_CODEC_FLAG_QSCALE;
    enc->global_quality = static_cast<int>(FF_QP2LAMBDA * S.AudioQScale);
  }
  ChooseChannelLayout(codec, enc);
  AVSampleFormat fmt = S.AudioSampleFmt;
  // An unlisted format falls back to the codec's first one, and no format at all gives S16.
  if (codec && codec->sample_fmts) {
    bool listed = false;
    for (const AVSampleFormat* p = codec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
      if (*p == fmt)
        listed = true;
    if (!listed)
      fmt = codec->sample_fmts[0];
  }
  enc->sample_fmt = fmt == AV_SAMPLE_FMT_NONE ? AV_SAMPLE_FMT_S16 : fmt;
  const int rate = ChooseSampleRate(codec);
  enc->sample_rate = rate;
  // For example, 48000 Hz gives a time base of 1/48000.
  enc->time_base = AVRational{1, rate};
  if (codecTag)
    enc->codec_tag = codecTag;
  if (AFile.Ctx->oformat->flags & AVFMT_GLOBALHEADER)
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // This runs last, against the fully set encoder.
  RefuseUnconvertibleSound(enc);
}

void TOutputBuilder::RefuseUnconvertibleSound(const AVCodecContext* AEnc) const {
  // Every input's main audio stream is checked, and the first refusal is thrown.
  for (const TInputFile& in : FInputFiles) {
    const int index = av_find_best_stream(in.Ctx.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index < 0)
      continue;
    const std::string refusal = ResamplerRefusal(in.Ctx->streams[index]->codecpar, AEnc);
    if (!refusal.empty())
      throw FFmpegException(refusal);
  }
}

void TOutputBuilder::ChooseChannelLayout(const AVCodec* ACodec, AVCodecContext* AEnc) {
  // With no channel count set, stereo is used.
  const int channels = S.AudioChannels > 0 ? S.AudioChannels : 2;
  av_channel_layout_uninit(&AEnc->ch_layout);
  // A mask counts only when its bit count matches the channel count. Otherwise the default layout
  // is used.
  if (!S.ChannelLayout || av_popcount64(S.ChannelLayout) != channels ||
      av_channel_layout_from_mask(&AEnc->ch_layout, S.ChannelLayout) < 0)
    av_channel_layout_default(&AEnc->ch_layout, channels);
  if (!ACodec || !ACodec->ch_layouts)
    return;
  // The encoder lists its layouts: keep ours, else the first of the nearest channel count,
  // fewer before more (5.1 sound becomes stereo for a stereo encoder, 7.1 becomes 5.1 for
  // AC-3, never mono).
  const AVChannelLayout* nearest = nullptr;
  auto distance = [channels](const AVChannelLayout* ALayout) {
    const int d = ALayout->nb_channels - channels;
    // Having fewer channels costs 2 per channel, and having more costs 2 per channel plus 1. For
    // example, for 4 channels, stereo scores 4 and 5.1 scores 5, so stereo wins.
    return d < 0 ? -2 * d : 2 * d + 1;
  };
  // The list ends at an entry with zero channels.
  for (const AVChannelLayout* l = ACodec->ch_layouts; l->nb_channels; ++l) {
    if (!av_channel_layout_compare(l, &AEnc->ch_layout))
      return;
    // The strict comparison keeps the earlier layout on a tie.
    if (!nearest || distance(l) < distance(nearest))
      nearest = l;
  }
  av_channel_layout_uninit(&AEnc->ch_layout);
  if (av_channel_layout_copy(&AEnc->ch_layout, nearest) < 0)
    throw FFmpegException("Could not alloc stream");
}

int TOutputBuilder::ChooseSampleRate(const AVCodec* ACodec) const {
  // With no rate set, 44100 is used.
  const int rate = S.AudioSampleRate > 0 ? S.AudioSampleRate : 44100;
  if (!ACodec || !ACodec->supported_samplerates)
    return rate;
  int best = 0;
  for (const int* r = ACodec->supported_samplerates; *r; ++r) {
    if (*r == rate)
      return rate;
    // For example, 44100 asked with 48000 and 32000 listed gives 48000, which is 3900 away. The
    // earlier rate wins a tie.
    if (!best || std::abs(*r - rate) < std::abs(best - rate))
      best = *r;
  }
  TFFLogger::Instance().LogFmt(FRun.LogSender(), llWarning,
                               "Requested sampling rate unsupported using closest supported (%d)",
                               best);
  return best;
}

void TOutputBuilder::NewSubtitleStream(TOutputFile& AFile) {
  const AVCodec* codec = nullptr;
  if (!S.SubtitleStreamCopy) {
    // The encoder is found before the stream is created, so a container that cannot hold subtitles
    // gets no stream.
    codec = S.SubtitleCodecName.empty() ? ContainerSubtitleEncoder(AFile)
                                        : FindCodec(S.SubtitleCodecName, AVMEDIA_TYPE_SUBTITLE,
                                                    true, CodecStrictness(FHolders));
    // Subtitles the container cannot hold in any form cost the output its subtitles, not the
    // conversion.
    if (!codec) {
      TFFLogger::Instance().LogFmt(
          FRun.LogSender(), llWarning,
          "The output format '%s' cannot hold the subtitles of the input; they are left out",
          AFile.Ctx->oformat->name);
      // The subtitle settings are used up even though nothing is added.
      S.SubtitleBitstreamFilters.clear();
      S.SubtitleLanguage.clear();
      S.SubtitleDisable = false;
      return;
    }
  }
  TOutputStream& ost = NewOutputStream(AFile, AVMEDIA_TYPE_SUBTITLE);
  ost.BitstreamFilters = std::move(S.SubtitleBitstreamFilters);
  S.SubtitleBitstreamFilters.clear();
  if (S.SubtitleStreamCopy) {
    ost.StreamCopy = true;
    ost.St->codecpar->codec_tag = S.SubtitleCodecTag;
  } else {
    ost.EncCodec = codec;
    ost.Enc.reset(avcodec_alloc_context3(codec));
    if (!ost.Enc)
      throw FFmpegException("Could not alloc stream");
    ost.Enc->codec_type = AVMEDIA_TYPE_SUBTITLE;
    FHolders.ApplyCodecOptions(ost.Enc.get(), true);
    if (S.SubtitleCodecTag)
      ost.Enc->codec_tag = S.SubtitleCodecTag;
  }
  SetLanguage(ost.St, S.SubtitleLanguage);
  S.SubtitleDisable = false;
  S.SubtitleCodecName.clear();
  S.SubtitleStreamCopy = false;
}

const AVCodec* TOutputBuilder::ContainerSubtitleEncoder(TOutputFile& AFile) {
  // The kind (text or bitmap) of the subtitles the output will take: those of the first input
  // that has any, its main subtitle stream.
  const int kinds = AV_CODEC_PROP_TEXT_SUB | AV_CODEC_PROP_BITMAP_SUB;
  // kind holds the text and bitmap property bits of the first input that has a subtitle stream.
  int kind = 0;
  AVCodecID own = AV_CODEC_ID_NONE;
  for (const TInputFile& in : FInputFiles) {
    const int index = av_find_best_stream(in.Ctx.get(), AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    if (index < 0)
      continue;
    own = in.Ctx->streams[index]->codecpar->codec_id;
    const AVCodecDescriptor* d = avcodec_descriptor_get(own);
    kind = d ? d->props & kinds : 0;
    break;
  }
  // Subtitles of an unknown kind cannot be converted.
  if (!kind)
    return nullptr;
  // The container's own subtitle format first, then the input's, then the other formats of
  // that kind that the container holds: subtitles convert between formats of one kind only.
  const AVOutputFormat* ofmt = AFile.Ctx->oformat;
  static const AVCodecID kFormats[] = {
      AV_CODEC_ID_MOV_TEXT, AV_CODEC_ID_ASS,          AV_CODEC_ID_SUBRIP,       AV_CODEC_ID_WEBVTT,
      AV_CODEC_ID_TEXT,     AV_CODEC_ID_DVD_SUBTITLE, AV_CODEC_ID_DVB_SUBTITLE, AV_CODEC_ID_XSUB};
  // The candidates run in order: the container's own format, the input's format, then the fixed
  // list. A NONE entry is skipped.
  std::vector<AVCodecID> candidates = {ofmt->subtitle_codec, own};
  candidates.insert(candidates.end(), std::begin(kFormats), std::end(kFormats));
  for (const AVCodecID id : candidates) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    const AVCodec* codec = id == AV_CODEC_ID_NONE ? nullptr : avcodec_find_encoder(id);
    // A candidate must have an encoder and match the input's kind.
    if (!codec || !d || !(d->props & kind))
      continue;
    // For example, a text input and a container whose own format is mov_text give mov_text. Other
    // candidates need the container to accept them at normal compliance.
    if (id == ofmt->subtitle_codec || avformat_query_codec(ofmt, id, FF_COMPLIANCE_NORMAL) == 1)
      return codec;
  }
  return nullptr;
}
