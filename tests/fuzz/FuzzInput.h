// Fuzzing helper: hands the bytes of one fuzzer input to the libraries as a file name.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes of one input in an anonymous in-memory file, named by its /proc path so that every
// part of the program opens it as it opens a user's file. Nothing touches the disk.
class TFuzzInput {
 public:
  TFuzzInput(const uint8_t* AData, size_t ASize) {
    FFd = memfd_create("velnor-fuzz-input", MFD_CLOEXEC);
    if (FFd < 0)
      return;
    size_t done = 0;
    while (done < ASize) {
      const ssize_t n = write(FFd, AData + done, ASize - done);
      if (n <= 0)
        break;
      done += static_cast<size_t>(n);
    }
    FPath = "/proc/self/fd/" + std::to_string(FFd);
  }
  ~TFuzzInput() {
    if (FFd >= 0)
      close(FFd);
  }
  TFuzzInput(const TFuzzInput&) = delete;
  TFuzzInput& operator=(const TFuzzInput&) = delete;

  // Empty when the in-memory file could not be made.
  const std::string& Path() const { return FPath; }

 private:
  int FFd = -1;
  std::string FPath;
};
