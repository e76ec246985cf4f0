// The program's version, from the compile definition VELNOR_VERSION (core/CMakeLists.txt).
#include "core/Version.h"

const char* VelnorVersion() {
  return VELNOR_VERSION;
}

std::string VersionLine(const std::string& AToolName) {
  return AToolName + " (Velnor) " + VELNOR_VERSION;
}
