// printf-style formatting into a std::string, shared by the logger, the probe and the
// engine's error messages.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

// The text that vsnprintf makes of AFormat and AArgs, of any length; empty when the format
// cannot be applied. AArgs is consumed as by vsnprintf.
inline std::string VFormatText(const char* AFormat, va_list AArgs) {
  va_list copy;
  va_copy(copy, AArgs);
  const int n = std::vsnprintf(nullptr, 0, AFormat, copy);
  va_end(copy);
  if (n <= 0)
    return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  std::vsnprintf(out.data(), out.size() + 1, AFormat, AArgs);
  return out;
}

// printf formatting into a std::string.
inline std::string FormatText(const char* AFormat, ...) __attribute__((format(printf, 1, 2)));

inline std::string FormatText(const char* AFormat, ...) {
  va_list args;
  va_start(args, AFormat);
  std::string text = VFormatText(AFormat, args);
  va_end(args);
  return text;
}
