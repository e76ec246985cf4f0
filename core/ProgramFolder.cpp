// The folder of the running executable.
#include "core/ProgramFolder.h"

#include <unistd.h>

std::string ProgramFolder() {
  char path[4096];
  // readlink adds no terminating zero, so only the returned length n is used; e.g. "/usr/bin/tool"
  // gives "/usr/bin/".
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0)
    return "./";
  const std::string exe(path, static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}
