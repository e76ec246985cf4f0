// What opening an input told, kept without the file: a format context that holds the input's
// format, tags, programs and streams (parameters, rates, times, cover pictures) but no demuxer
// and no open file. A listed task keeps these until it runs, so that it holds no descriptor.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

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

// What the first vetting of a file found when it opened and probed it, so that vetting the same
// file again needs neither: the window vets each file when it is added and the run's tasks are
// made anew, and vetted again, when the run starts. Kept process-wide for files that have not
// changed since (the same device, inode, size and modification time) and are opened the same
// way (the same forced format and demuxer options); the run itself always opens its files.
struct TProbedInput {
  TInputContextHandle Description;  // null when nothing is kept
  int MainVideo = -1;               // the streams the library ranked first on the opened input
  int MainAudio = -1;
};

class TProbedInputs {
 public:
  static TProbedInputs& Instance();

  // The key of AFileName as the file is now, opened as AOpenedWith says; empty for what is not
  // a regular local file.
  static std::string KeyOf(const std::string& AFileName, const std::string& AOpenedWith);
  // Keeps a description of AProbed, an input just opened and probed (nothing read, no program
  // chosen), under AKey; the oldest of more than kKept goes.
  void Keep(const std::string& AKey, const AVFormatContext& AProbed, int AMainVideo,
            int AMainAudio);
  // A copy of what is kept under AKey (its own description, which the caller may change).
  TProbedInput Find(const std::string& AKey) const;

  static constexpr size_t kKept = 1024;

 private:
  mutable std::mutex FLock;  // guards what follows
  std::map<std::string, TProbedInput> FInputs;
  std::deque<std::string> FOrder;  // keys, oldest first
};
