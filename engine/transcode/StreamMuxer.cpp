// Bitstream filters and interleaved writing of one output stream.
#include "engine/transcode/StreamMuxer.h"

#include <algorithm>

#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "core/MediaError.h"
#include "core/TextFormat.h"
#include "engine/transcode/TaskFailure.h"

// Sets up the stream's chain of bitstream filters and writes its packets through that chain into
// the output file. Open must run before Write, because it sets the file, the stream and the time
// base that Mux rescales from. Open builds the filters in order, each one fed the parameters and
// time base that the one before it puts out. Write sends a packet into the first filter, and each
// packet a filter gives goes on recursively to the next. After the last filter, Mux stamps the
// stream index, rescales the times, tracks the furthest end and writes the packet interleaved.
void TStreamMuxer::Open(AVFormatContext* AFile, AVStream* AStream, AVRational APacketTb,
                        bool AStreamCopy) {
  FFile = AFile;
  FStream = AStream;
  FStreamCopy = AStreamCopy;
  FMuxInTb = APacketTb;
  for (const std::string& name : FFilterNames) {
    const AVBitStreamFilter* filter = av_bsf_get_by_name(name.c_str());
    if (!filter)
      RaiseFmt("Unknown bitstream filter %s", name.c_str());
    TBsfHandle handle;
    if (av_bsf_alloc(filter, TOutPointer(handle)) < 0)
      RaiseFmt("Unknown bitstream filter %s", name.c_str());
    AVBSFContext* bsf = handle.get();
    // The first filter takes the stream's own parameters, and each later filter takes the previous
    // filter's output; back() is read here before the new handle is pushed.
    const AVCodecParameters* in = FFilters.empty() ? FStream->codecpar : FFilters.back()->par_out;
    // The handle is stored before the steps that can throw, so the vector owns it on every path.
    FFilters.push_back(std::move(handle));
    if (avcodec_parameters_copy(bsf->par_in, in) < 0)
      RaiseFmt("Unknown bitstream filter %s", name.c_str());
    bsf->time_base_in = FMuxInTb;
    const int err = av_bsf_init(bsf);
    if (err < 0)
      throw FFmpegException(FilterFailure(bsf, err));
    // The next filter, and Mux after the last one, receive packets in this filter's output time
    // base.
    FMuxInTb = bsf->time_base_out;
  }
  // The stream then describes what the filters produce rather than what went into them.
  if (!FFilters.empty() && avcodec_parameters_copy(FStream->codecpar, FFilters.back()->par_out) < 0)
    throw FFmpegException("Could not copy stream parameters");
}

std::string TStreamMuxer::FilterFailure(const AVBSFContext* AFilter, int AError) const {
  return FormatText("%s failed for stream %d, codec %s: ", AFilter->filter->name, FStream->index,
                    FStreamCopy ? "copy" : avcodec_get_name(FStream->codecpar->codec_id)) +
         MediaErrorReason(AError);
}

int TStreamMuxer::Write(AVPacket* APkt) {
  return WriteThroughFilters(APkt, 0);
}

int TStreamMuxer::WriteThroughFilters(AVPacket* APkt, size_t AFilter) {
  // Past the last filter the packet reaches the file and counts as one written.
  if (AFilter >= FFilters.size()) {
    Mux(APkt);
    return 1;
  }
  AVBSFContext* bsf = FFilters[AFilter].get();
  // A failed filter drops the packet; with ExitOnError it throws, otherwise it logs the failure
  // and the caller keeps the count it has so far.
  auto failed = [&](int AErr) {
    av_packet_unref(APkt);
    const std::string message = FilterFailure(bsf, AErr);
    if (FSettings.ExitOnError)
      throw FFmpegException(message);
    TFFLogger::Instance().Log(FRun.LogSender(), llError, message);
  };
  int err = av_bsf_send_packet(bsf, APkt);
  if (err < 0) {
    failed(err);
    return 0;
  }
  int written = 0;
  for (;;) {
    // APkt is reused for every output; one packet in may give several out, or none yet (EAGAIN).
    err = av_bsf_receive_packet(bsf, APkt);
    if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
      break;
    if (err < 0) {
      failed(err);
      break;
    }
    written += WriteThroughFilters(APkt, AFilter + 1);
  }
  return written;
}

void TStreamMuxer::Mux(AVPacket* APkt) {
  APkt->stream_index = FStream->index;
  // For example, pts 10 in 1/25 becomes 36000 in 1/90000.
  av_packet_rescale_ts(APkt, FMuxInTb, FStream->time_base);
  const int64_t ts = APkt->pts != AV_NOPTS_VALUE ? APkt->pts : APkt->dts;
  // FLastEnd keeps the largest end seen, taken from pts or else dts, plus a duration that is never
  // counted below zero.
  if (ts != AV_NOPTS_VALUE)
    FLastEnd = std::max(FLastEnd, ts + std::max<int64_t>(0, APkt->duration));
  const int err = av_interleaved_write_frame(FFile, APkt);
  if (err < 0)
    ThrowOutputFailure("av_interleaved_write_frame(): " + MediaErrorReason(err), FFile->pb);
}
