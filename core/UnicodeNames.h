// File names on their way to and from the media libraries. Linux names are UTF-8 bytes and
// pass unchanged, except that a local name which the libraries would read as a URL gets
// their "file:" prefix, so that every name opens and is created exactly.
#pragma once

#include <string>

inline constexpr const char* kUnicodePrefix = "unicode:utf8:";

// The name handed to the library. A name that begins like a URL ("clip: one.wav", a scheme of
// letters, digits, "+", "-" or "." and a colon) is a URL only when the library has a protocol
// of that name ("http", "pipe", "file", ...); otherwise it is a local file and gets "file:" in
// front. A name with the old "unicode:utf8:" prefix is mapped without the prefix.
std::string ToLibraryName(const std::string& AName);
// The user's name of a name the library reports: the "file:" that ToLibraryName added and
// the old "unicode:utf8:" prefix are removed; any other name is unchanged.
std::string FromLibraryName(const std::string& AName);
