// The error raised inside a running task and by the option setters; caught at the task's
// boundary, where its message becomes the task's fatal message or the caller's LastErrMsg.
#pragma once

#include <stdexcept>
#include <string>

#include "core/TextFormat.h"

class FFmpegException : public std::runtime_error {
 public:
  explicit FFmpegException(const std::string& AMessage) : std::runtime_error(AMessage) {}
};

// Builds a message with printf formatting and throws it as FFmpegException.
[[noreturn]] void RaiseFmt(const char* AFormat, ...) __attribute__((format(printf, 1, 2)));
