// Test helper: runs one of the program's command-line tools as a child process and collects
// its exit status and output streams.
#pragma once

#include <string>
#include <vector>

#include "MediaFixtures.h"

struct TToolRun {
  int Status = -1;  // exit status; -1 when the tool did not start or did not exit normally
  std::string Out;
  std::string Err;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFileText(const std::string& APath);

// Runs ATool with AArgs in the folder ADir and waits for it; its standard output and error go
// to "stdout.txt"
// and "stderr.txt" in ADir and are read back from there. A tool that cannot be started fails
// the current test.
TToolRun RunToolCapturing(const std::string& ATool, const fixtures::TFixtureDir& ADir,
                          const std::vector<std::string>& AArgs);

// A tool started in the background: its standard output comes through a pipe, read line by line
// as it comes; its standard error goes to "stderr.txt" in ADir.
class TToolChild {
 public:
  TToolChild(const std::string& ATool, const fixtures::TFixtureDir& ADir,
             std::vector<std::string> AArgs);
  ~TToolChild();
  TToolChild(const TToolChild&) = delete;
  TToolChild& operator=(const TToolChild&) = delete;

  // Reads standard output up to and including the next line; false at its end.
  bool ReadLine(std::string& ALine);
  void Signal(int ASignal);
  // Reads the rest of standard output and waits for the tool's end.
  TToolRun Wait();

 private:
  std::string FErrFile;
  int FPid = -1;
  int FOut = -1;
  std::string FAllOut;
};
