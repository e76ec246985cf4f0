// The statistics file of two-pass video encoding ("pass", "passlogfile"): written by the first
// pass, read back by the second.
#pragma once

#include <string>

#include "core/AVHandles.h"

class TTwoPassLog {
 public:
  // For the encoder AEnc (first or second pass by its flags): pass 1 creates AFileName, pass 2
  // reads it whole and hands it to the encoder, which keeps pointing at it until the log goes.
  // Throws FFmpegException with the file's name.
  void Open(const std::string& AFileName, AVCodecContext* AEnc);
  // Appends what the encoder reported of the last picture (pass 1).
  void Write(const char* AStats);

 private:
  TFileHandle FFile;               // pass 1
  TAVMemoryHandle<char> FStatsIn;  // pass 2
};
