// The probe's description as JSON, read from the opened container.
#include "cli/ProbeJson.h"

#include <cstdint>
#include <vector>

#include "cli/JsonWriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/pixdesc.h>
}

namespace {

std::string TagsJson(const AVDictionary* ATags) {
  TJsonObject tags;
  const AVDictionaryEntry* entry = nullptr;
  while ((entry = av_dict_get(ATags, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr)
    tags.Str(entry->key, entry->value);
  return tags.Text();
}

// A time in AVStream or container units as seconds; null when unset.
void Seconds(TJsonObject& AObject, const char* AName, int64_t AValue, AVRational ATimeBase) {
  if (AValue == AV_NOPTS_VALUE || ATimeBase.den <= 0)
    AObject.Null(AName);
  else
    AObject.Num(AName, static_cast<double>(AValue) * av_q2d(ATimeBase), 3);
}

void PositiveOrNull(TJsonObject& AObject, const char* AName, int64_t AValue) {
  if (AValue > 0)
    AObject.Int(AName, AValue);
  else
    AObject.Null(AName);
}

void VideoFields(TJsonObject& AObject, const AVStream& AStream) {
  const AVCodecParameters& par = *AStream.codecpar;
  PositiveOrNull(AObject, "width", par.width);
  PositiveOrNull(AObject, "height", par.height);
  const char* format = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par.format));
  AObject.StrOrNull("pixel_format", format != nullptr ? format : "");
  AVRational rate = AStream.avg_frame_rate.num > 0 ? AStream.avg_frame_rate : AStream.r_frame_rate;
  if (rate.num > 0 && rate.den > 0)
    AObject.Num("frame_rate", av_q2d(rate), 3);
  else
    AObject.Null("frame_rate");
  AVRational sample = par.sample_aspect_ratio.num > 0 ? par.sample_aspect_ratio : AVRational{1, 1};
  if (par.width > 0 && par.height > 0)
    AObject.Num("display_aspect",
                av_q2d(sample) * static_cast<double>(par.width) / static_cast<double>(par.height),
                3);
  else
    AObject.Null("display_aspect");
}

void AudioFields(TJsonObject& AObject, const AVStream& AStream) {
  const AVCodecParameters& par = *AStream.codecpar;
  PositiveOrNull(AObject, "sample_rate", par.sample_rate);
  PositiveOrNull(AObject, "channels", par.ch_layout.nb_channels);
  char layout[128] = "";
  if (par.ch_layout.nb_channels > 0 &&
      av_channel_layout_describe(&par.ch_layout, layout, sizeof layout) < 0)
    layout[0] = '\0';
  AObject.StrOrNull("channel_layout", layout);
  const char* format = av_get_sample_fmt_name(static_cast<AVSampleFormat>(par.format));
  AObject.StrOrNull("sample_format", format != nullptr ? format : "");
}

std::string StreamJson(const AVStream& AStream) {
  const AVCodecParameters& par = *AStream.codecpar;
  TJsonObject stream;
  stream.Int("index", AStream.index);
  const char* kind = av_get_media_type_string(par.codec_type);
  stream.Str("kind", kind != nullptr ? kind : "unknown");
  const AVCodecDescriptor* codec = avcodec_descriptor_get(par.codec_id);
  stream.StrOrNull("codec", codec != nullptr ? codec->name : "");
  stream.StrOrNull("codec_long", codec != nullptr && codec->long_name ? codec->long_name : "");
  const AVDictionaryEntry* language = av_dict_get(AStream.metadata, "language", nullptr, 0);
  stream.StrOrNull("language", language != nullptr ? language->value : "");
  PositiveOrNull(stream, "bit_rate", par.bit_rate);
  Seconds(stream, "duration", AStream.duration, AStream.time_base);
  if (par.codec_type == AVMEDIA_TYPE_VIDEO)
    VideoFields(stream, AStream);
  else if (par.codec_type == AVMEDIA_TYPE_AUDIO)
    AudioFields(stream, AStream);
  return stream.Raw("tags", TagsJson(AStream.metadata)).Text();
}

}  // namespace

std::string ProbeJson(const std::string& AFile, int64_t ASize, const AVFormatContext& AContext) {
  TJsonObject file;
  file.Str("file", AFile);
  file.StrOrNull("format", AContext.iformat != nullptr ? AContext.iformat->name : "");
  file.StrOrNull("format_long", AContext.iformat != nullptr && AContext.iformat->long_name
                                    ? AContext.iformat->long_name
                                    : "");
  PositiveOrNull(file, "size", ASize);
  Seconds(file, "duration", AContext.duration, AVRational{1, AV_TIME_BASE});
  Seconds(file, "start", AContext.start_time, AVRational{1, AV_TIME_BASE});
  PositiveOrNull(file, "bit_rate", AContext.bit_rate);
  file.Raw("tags", TagsJson(AContext.metadata));
  std::vector<std::string> streams;
  for (unsigned i = 0; i < AContext.nb_streams; ++i)
    streams.push_back(StreamJson(*AContext.streams[i]));
  return file.Raw("streams", JsonArray(streams)).Text();
}

std::string ProbeErrorJson(const std::string& AFile, const std::string& AError) {
  return TJsonObject().Str("file", AFile).Str("error", AError).Text();
}
