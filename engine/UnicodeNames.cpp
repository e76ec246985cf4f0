// Name mapping for the media libraries.
#include "UnicodeNames.h"

#include <cstring>

std::string ToLibraryName(const std::string& AName) {
  return AName;
}

std::string FromLibraryName(const std::string& AName) {
  const size_t n = std::strlen(kUnicodePrefix);
  // The strict ">" keeps a name that is only the prefix unchanged instead of turning it empty.
  if (AName.size() > n && AName.compare(0, n, kUnicodePrefix) == 0)
    return AName.substr(n);
  return AName;
}
