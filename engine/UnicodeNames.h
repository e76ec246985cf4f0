// File names on their way to and from the media libraries. Linux names are UTF-8 bytes, so a
// name passes unchanged; names that still carry the old "unicode:utf8:" prefix lose it.
#pragma once

#include <string>

inline constexpr const char* kUnicodePrefix = "unicode:utf8:";

// The name handed to the library: unchanged, so that every Unicode name opens exactly.
std::string ToLibraryName(const std::string& AName);
// The user's name of a name the library reports: a "unicode:utf8:" name loses the prefix.
std::string FromLibraryName(const std::string& AName);
