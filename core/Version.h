// The program's version: one number for the window, every command-line tool, the package and
// the AppStream release, CMake's project version given to Version.cpp at build time.
#pragma once

#include <string>

// "1.2.6.0".
const char* VelnorVersion();

// The line a tool prints for --version: "NAME (Velnor) 1.2.6.0".
std::string VersionLine(const std::string& AToolName);
