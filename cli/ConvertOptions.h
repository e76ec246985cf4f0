// Command line of velnor-convert: parsing the arguments and choosing each task's output path.
#pragma once

#include <string>
#include <vector>

#include "cli/EditOptions.h"
#include "engine/options/OptionRecords.h"
#include "engine/task/ThreadPriority.h"

// What the command line asks for.
struct TConvertArgs {
  int Jobs = 1;                            // tasks converting at once (-j)
  TThreadPriority Priority = tpNormal;     // --priority: idle, lowest, lower or normal
  std::string OutDir;                      // -d; empty: each input's own folder
  std::string Ext;                         // --ext, always with its leading dot (".avi")
  std::string OutFile;                     // -o; only with exactly one input
  bool Overwrite = false;                  // --overwrite; false is --rename
  bool Json = false;                       // --json: JSON lines on standard output
  std::vector<std::string> OutputOptions;  // -x lines, in order
  std::vector<std::string> InputOptions;   // -i lines, in order
  std::vector<std::string> Inputs;
  TEditArgs Edits;       // --start, --end, --duration
  bool Help = false;     // --help given: nothing else is checked
  bool Version = false;  // --version given: nothing else is checked
};

// Parses the arguments after the program name. Returns false with a one-line reason in AError
// for a usage error; on success AArgs holds the request.
bool ParseConvertArgs(const std::vector<std::string>& AArgv, TConvertArgs& AArgs,
                      std::string& AError);

// The --help text.
std::string ConvertUsage();

// Joins option lines into ExtOptions text, one per line.
std::string JoinOptionLines(const std::vector<std::string>& ALines);

// The output chosen for one input; Error is empty when the task may run.
struct TPlannedOutput {
  std::string Path;
  std::string Error;
};

// Chooses the output path of every input in order. The wanted path is OutFile, or OutDir (or
// the input's folder) joined with the input's base name and Ext. With --rename a wanted path
// that exists or that an earlier task of this run already writes becomes base_1, base_2, ...;
// with --overwrite such a path is kept when only a file exists, and refused when an earlier
// task writes it. A path naming the same file as any input is always refused. Paths are
// compared in canonical form.
std::vector<TPlannedOutput> PlanOutputs(const TConvertArgs& AArgs);

// The figures of one progress report: "42%  87 fps  00:00:08  1.25 MB" (percentage "--%"
// when the total duration is unknown, fps "-" without video).
std::string ProgressText(const TProgressInfo& AInfo);
// "hh:mm:ss" of a duration in µs (hours not limited to 24).
std::string TimeText(int64_t AMicroseconds);
// Mebibytes with two decimals and "MB".
std::string ProgressSizeText(int64_t ABytes);

// What the tool says about a job that failed or was refused: "INPUT: MESSAGE", or MESSAGE
// alone when it names the input first already (the engine's messages about an input do).
std::string JobMessageText(const std::string& AInput, const std::string& AMessage);
