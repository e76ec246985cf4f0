// Running a command-line tool from a test with its output streams captured in files.
#include "ToolRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

// The test's own environment, handed on to each spawned tool.
extern char** environ;

// Whole file as bytes; a missing file gives an empty string.
std::string ReadFileText(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs ATool to completion with stdout and stderr written to files in ADir, truncated on each run,
// and ADir as working folder. posix_spawn does not search PATH, so ATool must be a path. Status is
// the exit code, or -1 when the tool ended by a signal.
TToolRun RunToolCapturing(const std::string& ATool, const fixtures::TFixtureDir& ADir,
                          const std::vector<std::string>& AArgs) {
  const std::string out = ADir.File("stdout.txt");
  const std::string err = ADir.File("stderr.txt");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Relative names in AArgs are taken from ADir, as a user working in that folder gives them.
  posix_spawn_file_actions_addchdir_np(&actions, ADir.Path().c_str());
  // argv needs modifiable char pointers, so the tool name and the arguments are copied.
  std::string tool = ATool;
  std::vector<std::string> args = AArgs;
  std::vector<char*> argv{tool.data()};
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  TToolRun run;
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(rc, 0) << "cannot start " << tool;
  // On a failed start run keeps its default fields.
  if (rc != 0)
    return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadFileText(out);
  run.Err = ReadFileText(err);
  return run;
}

// Starts ATool with stdout on a pipe read by ReadLine and stderr in a file; unlike
// RunToolCapturing, the working folder is not changed.
TToolChild::TToolChild(const std::string& ATool, const fixtures::TFixtureDir& ADir,
                       std::vector<std::string> AArgs)
    : FErrFile(ADir.File("stderr.txt")) {
  int fds[2] = {-1, -1};
  EXPECT_EQ(pipe(fds), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, FErrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::string tool = ATool;
  std::vector<char*> argv{tool.data()};
  for (std::string& a : AArgs)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Closing the parent's write end lets read report end of file once the child exits.
  close(fds[1]);
  FPid = pid;
  FOut = fds[0];
  EXPECT_EQ(rc, 0) << "cannot start " << tool;
}

// Closes only the pipe; the child is not waited for.
TToolChild::~TToolChild() {
  if (FOut >= 0)
    close(FOut);
}

// Reads one byte at a time; a newline ends the line and is kept only in FAllOut. At end of file a
// trailing unterminated line still returns true, and false comes once nothing remains.
bool TToolChild::ReadLine(std::string& ALine) {
  ALine.clear();
  char c = 0;
  while (read(FOut, &c, 1) == 1) {
    FAllOut += c;
    if (c == '\n')
      return true;
    ALine += c;
  }
  return !ALine.empty();
}

void TToolChild::Signal(int ASignal) {
  kill(FPid, ASignal);
}

// Drains the rest of stdout before waiting, so the child cannot block on a full pipe; Out holds
// everything ever read.
TToolRun TToolChild::Wait() {
  std::string line;
  while (ReadLine(line)) {
  }
  int status = 0;
  waitpid(FPid, &status, 0);
  TToolRun run;
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = FAllOut;
  run.Err = ReadFileText(FErrFile);
  return run;
}
