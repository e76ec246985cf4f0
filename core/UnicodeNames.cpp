// Name mapping for the media libraries.
#include "core/UnicodeNames.h"

#include <cstring>

extern "C" {
#include <libavformat/avio.h>
}

namespace {

constexpr const char* kFilePrefix = "file:";

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

// The scheme the library would read at the start of AName ("http" of "http://host/a"), or
// empty when the name does not begin with scheme characters and a colon.
std::string LeadingScheme(const std::string& AName) {
  size_t n = 0;
  while (n < AName.size() && IsSchemeChar(AName[n]))
    ++n;
  if (n == 0 || n >= AName.size() || AName[n] != ':')
    return {};
  return AName.substr(0, n);
}

// Whether the library has an input or output protocol of this name.
bool IsLibraryProtocol(const std::string& AScheme) {
  for (int output = 0; output <= 1; ++output) {
    void* opaque = nullptr;
    while (const char* name = avio_enum_protocols(&opaque, output)) {
      if (AScheme == name)
        return true;
    }
  }
  return false;
}

bool StartsWith(const std::string& AText, const char* APrefix) {
  return AText.compare(0, std::strlen(APrefix), APrefix) == 0;
}

}  // namespace

std::string ToLibraryName(const std::string& AName) {
  if (AName.size() > std::strlen(kUnicodePrefix) && StartsWith(AName, kUnicodePrefix))
    return ToLibraryName(AName.substr(std::strlen(kUnicodePrefix)));
  const std::string scheme = LeadingScheme(AName);
  if (scheme.empty() || IsLibraryProtocol(scheme))
    return AName;
  return kFilePrefix + AName;
}

std::string FromLibraryName(const std::string& AName) {
  const size_t unicode = std::strlen(kUnicodePrefix);
  if (AName.size() > unicode && StartsWith(AName, kUnicodePrefix))
    return AName.substr(unicode);
  if (StartsWith(AName, kFilePrefix)) {
    const std::string rest = AName.substr(std::strlen(kFilePrefix));
    if (ToLibraryName(rest) == AName)
      return rest;
  }
  return AName;
}
