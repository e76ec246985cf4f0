// What opening an input told, kept without the file: a format context that holds the input's
// format, tags, programs and streams (parameters, rates, times, cover pictures) but no demuxer
// and no open file. A listed task keeps these until it runs, so that it holds no descriptor.
#pragma once

#include <memory>

#include "core/AVHandles.h"

// Frees an input's context as a task keeps it: the demuxer of an opened input
// (avformat_close_input), or a description of one (avformat_free_context).
struct TInputContextFree {
  bool Description = false;
  void operator()(AVFormatContext* AContext) const;
};
using TInputContextHandle = std::unique_ptr<AVFormatContext, TInputContextFree>;

// A description of the opened AInput, which may be closed afterwards. Its streams, programs and
// tags read as the input's; nothing can be read from it, and the library ranks its streams
// (av_find_best_stream) without the frame counts the opened input had from its probe. Throws
// FFmpegException "Out of memory" when a copy fails.
TInputContextHandle DescribeInput(const AVFormatContext& AInput);
