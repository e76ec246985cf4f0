// A copy of what an opened input holds, for the time its file is closed.
#include "engine/transcode/InputDescription.h"

#include <sys/stat.h>

#include <cstring>

#include "core/FFmpegException.h"

namespace {

void Check(int AResult) {
  if (AResult < 0)
    throw FFmpegException("Out of memory");
}

void CopyStream(AVFormatContext* ADescription, const AVStream& AIn) {
  // avformat_new_stream appends, so copying in input order keeps each stream at the same index it
  // had in the input. The program entries and the kept main-stream indexes rely on this.
  AVStream* out = avformat_new_stream(ADescription, nullptr);
  if (!out)
    throw FFmpegException("Out of memory");
  Check(avcodec_parameters_copy(out->codecpar, AIn.codecpar));
  out->id = AIn.id;
  out->time_base = AIn.time_base;
  out->start_time = AIn.start_time;
  out->duration = AIn.duration;
  out->nb_frames = AIn.nb_frames;
  out->disposition = AIn.disposition;
  out->discard = AIn.discard;
  out->sample_aspect_ratio = AIn.sample_aspect_ratio;
  out->avg_frame_rate = AIn.avg_frame_rate;
  out->r_frame_rate = AIn.r_frame_rate;
  Check(av_dict_copy(&out->metadata, AIn.metadata, 0));
  for (int i = 0; i < AIn.nb_side_data; ++i) {
    const AVPacketSideData& side = AIn.side_data[i];
    // Each side-data block is copied byte for byte into a buffer the description owns.
    uint8_t* data = av_stream_new_side_data(out, side.type, side.size);
    if (!data)
      throw FFmpegException("Out of memory");
    std::memcpy(data, side.data, side.size);
  }
  // A stream without a cover picture has an empty attached_pic, which is left untouched.
  if (AIn.attached_pic.size > 0)
    Check(av_packet_ref(&out->attached_pic, &AIn.attached_pic));
}

void CopyProgram(AVFormatContext* ADescription, const AVProgram& AIn) {
  AVProgram* out = av_new_program(ADescription, AIn.id);
  if (!out)
    throw FFmpegException("Out of memory");
  out->discard = AIn.discard;
  out->program_num = AIn.program_num;
  Check(av_dict_copy(&out->metadata, AIn.metadata, 0));
  for (unsigned i = 0; i < AIn.nb_stream_indexes; ++i)
    av_program_add_stream_index(ADescription, AIn.id, AIn.stream_index[i]);
}

}  // namespace

void TInputContextFree::operator()(AVFormatContext* AContext) const {
  if (Description)
    avformat_free_context(AContext);
  else
    avformat_close_input(&AContext);
}

TInputContextHandle DescribeInput(const AVFormatContext& AInput) {
  // The Description flag makes the handle free it with avformat_free_context, since nothing was
  // opened.
  TInputContextHandle description(avformat_alloc_context(), TInputContextFree{.Description = true});
  if (!description)
    throw FFmpegException("Out of memory");
  AVFormatContext* d = description.get();
  for (unsigned i = 0; i < AInput.nb_streams; ++i)
    CopyStream(d, *AInput.streams[i]);
  // Programs come after streams because a program lists stream indexes that must already exist in
  // d.
  for (unsigned i = 0; i < AInput.nb_programs; ++i)
    CopyProgram(d, *AInput.programs[i]);
  // A missing url becomes an empty string, so d->url is never null here.
  d->url = av_strdup(AInput.url ? AInput.url : "");
  if (!d->url)
    throw FFmpegException("Out of memory");
  d->start_time = AInput.start_time;
  d->duration = AInput.duration;
  d->bit_rate = AInput.bit_rate;
  d->ctx_flags = AInput.ctx_flags;
  Check(av_dict_copy(&d->metadata, AInput.metadata, 0));
  // Named only for what it tells (names, flags); nothing of it is ever called.
  d->iformat = AInput.iformat;
  return description;
}

TProbedInputs& TProbedInputs::Instance() {
  static TProbedInputs inputs;
  return inputs;
}

std::string TProbedInputs::KeyOf(const std::string& AFileName, const std::string& AOpenedWith) {
  struct stat st {};
  // A path that cannot be stat'ed or is not a regular file gets an empty key, which Open takes as
  // "neither look up nor keep".
  if (stat(AFileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return {};
  // A change of device, inode, size or modification time (down to the nanosecond) gives a new key,
  // as does another name or another way of opening.
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
         std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + ":" + AFileName + "\n" + AOpenedWith;
}

void TProbedInputs::Keep(const std::string& AKey, const AVFormatContext& AProbed, int AMainVideo,
                         int AMainAudio) {
  // The description is built before FLock is taken, so the copying runs without holding the lock.
  TProbedInput kept{DescribeInput(AProbed), AMainVideo, AMainAudio};
  std::lock_guard<std::mutex> lock(FLock);
  // A key already held is replaced in place and keeps its place in FOrder; it is not made the
  // newest.
  if (FInputs.find(AKey) == FInputs.end())
    FOrder.push_back(AKey);
  FInputs[AKey] = std::move(kept);
  // With kKept at 1024, the 1025th distinct key drops the oldest.
  while (FOrder.size() > kKept) {
    FInputs.erase(FOrder.front());
    FOrder.pop_front();
  }
}

TProbedInput TProbedInputs::Find(const std::string& AKey) const {
  std::lock_guard<std::mutex> lock(FLock);
  const auto it = FInputs.find(AKey);
  if (it == FInputs.end())
    return {};
  // Each Find hands out a fresh description, so the kept one is never shared with or changed by a
  // caller. A missing key gives a null Description and -1 indexes.
  return {DescribeInput(*it->second.Description), it->second.MainVideo, it->second.MainAudio};
}
