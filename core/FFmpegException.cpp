// Raising the engine's formatted error messages.
#include "core/FFmpegException.h"

#include <cstdarg>

void RaiseFmt(const char* AFormat, ...) {
  va_list args;
  va_start(args, AFormat);
  std::string s = VFormatText(AFormat, args);
  va_end(args);
  throw FFmpegException(s);
}
