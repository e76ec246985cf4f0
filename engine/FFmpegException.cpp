// printf-style helpers for the engine's messages.
#include "FFmpegException.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

// Takes a first vsnprintf pass on a copy to measure the text, because a va_list can be read only
// once, then formats into a string of exactly that length; a length of zero or an encoding error
// gives an empty string.
std::string VFormat(const char* AFormat, va_list AArgs) {
  va_list copy;
  va_copy(copy, AArgs);
  const int n = std::vsnprintf(nullptr, 0, AFormat, copy);
  va_end(copy);
  if (n <= 0)
    return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  // The size plus one lets vsnprintf put its terminator in the string's own trailing null.
  std::vsnprintf(out.data(), out.size() + 1, AFormat, AArgs);
  return out;
}

}  // namespace

std::string FormatText(const char* AFormat, ...) {
  va_list args;
  va_start(args, AFormat);
  std::string s = VFormat(AFormat, args);
  va_end(args);
  return s;
}

void RaiseFmt(const char* AFormat, ...) {
  va_list args;
  va_start(args, AFormat);
  std::string s = VFormat(AFormat, args);
  va_end(args);
  throw FFmpegException(s);
}
