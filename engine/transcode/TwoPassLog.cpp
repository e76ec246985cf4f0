// Writing and reading the two-pass statistics file.
#include "engine/transcode/TwoPassLog.h"

#include <algorithm>
#include <cstdio>

#include "core/FFmpegException.h"

// Only the pass-1 flag is checked: any encoder without it is treated as the second pass and reads
// the file.
void TTwoPassLog::Open(const std::string& AFileName, AVCodecContext* AEnc) {
  const char* name = AFileName.c_str();
  if (AEnc->flags & AV_CODEC_FLAG_PASS1) {
    FFile.reset(std::fopen(name, "wb"));
    if (!FFile)
      RaiseFmt("Cannot write log file %s for pass-1 encoding", name);
    return;
  }
  TFileHandle f(std::fopen(name, "rb"));
  if (!f)
    RaiseFmt("Cannot read file: Error reading log file \"%s\" for pass-2 encoding", name);
  // The size comes from seeking to the end; a failed seek or ftell leaves -1 and raises.
  long size = -1;
  if (std::fseek(f.get(), 0, SEEK_END) == 0)
    size = std::ftell(f.get());
  if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0)
    RaiseFmt("Cannot read file: Error reading log file \"%s\" for pass-2 encoding", name);
  // One extra byte holds the terminator; a short read is still terminated after the bytes it got.
  FStatsIn.reset(static_cast<char*>(av_malloc(static_cast<size_t>(size) + 1)));
  if (!FStatsIn)
    RaiseFmt("Could not allocate file buffer: Error reading log file \"%s\" for pass-2 encoding",
             name);
  const size_t got = std::fread(FStatsIn.get(), 1, static_cast<size_t>(size), f.get());
  FStatsIn.get()[got] = 0;
  AEnc->stats_in = FStatsIn.get();
}

// Only pass 1 has an open file, so in pass 2 this does nothing; null stats are skipped.
void TTwoPassLog::Write(const char* AStats) {
  if (FFile && AStats)
    std::fputs(AStats, FFile.get());
}
