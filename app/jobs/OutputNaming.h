// Output names that never collide: the free-name rule for a job's output against existing
// files, the names planned for the other jobs and every job's input, the checks of a typed name,
// and the last pass over the whole list when a run starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "profiles/ProfileParameters.h"

// Paths that a job's output must not take: the outputs planned for the jobs of the list (folder
// + their output names) and the inputs of all jobs. Paths are kept and compared in their
// lexically normal form; a look-up costs the same however many jobs there are.
class TTakenPaths {
 public:
  void AddPlanned(const std::string& APath);
  void AddInput(const std::string& APath);
  // Whether APath names one of the inputs, or (when AWithPlanned) one of the planned outputs.
  bool Contains(const std::string& APath, bool AWithPlanned) const;

 private:
  std::unordered_set<std::string> FPlanned;
  std::unordered_set<std::string> FInputs;
};

// The existence check for a job's output under APolicy: with "自动重命名" a path counts as
// taken when a file exists there or a job plans it; under either policy an input path is always
// taken. The check refers to ATaken, which must outlive it.
TFileExists TakenCheck(const TTakenPaths& ATaken, TIfExistsPolicy APolicy,
                       const TFileExists& AExists = PathExists);

// The first free name for AName (a file name with its extension) in AFolder under the check
// AIsTaken: AName itself, else base + "_" + N + extension with N = 1, 2, ... Returns the file
// name without the folder.
std::string FreeOutputName(const std::string& AFolder, const std::string& AName,
                           const TFileExists& AIsTaken);

// Why a name typed in the rename editor is refused (empty, only spaces, or with a "/"), or
// nothing when it may be used. The text is a source text of the context "TOutputNaming".
std::optional<std::string> TypedNameProblem(const std::string& AText);

// One job as the run sees it: its input and the output path it plans to write.
struct TRunOutput {
  std::string Input;
  std::string Output;
};

// A change made by ResolveRunOutputs: the job's row index and its new output path.
struct TRunOutputChange {
  int32_t Row = 0;
  std::string Output;
};

// Makes the outputs of a list distinct just before a run: in row order, an output equal to an
// input of any job or to the output of an earlier job takes the next free "_N" name (one that
// no job uses, no input is and no file has). Changes AJobs in place and lists the changes.
std::vector<TRunOutputChange> ResolveRunOutputs(std::vector<TRunOutput>& AJobs,
                                                const TFileExists& AExists = PathExists);

// A path in its lexically normal form, for comparisons.
std::string NormalPath(const std::string& APath);
