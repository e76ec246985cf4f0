// Free output names for jobs and the run.
#include "app/jobs/OutputNaming.h"

#include <QtGlobal>
#include <filesystem>

std::string NormalPath(const std::string& APath) {
  // Normalization is purely textual: "a/./b" and "a//b" become "a/b", and ".." is folded without
  // looking at the disk or following links.
  return std::filesystem::path(APath).lexically_normal().string();
}

void TTakenPaths::AddPlanned(const std::string& APath) {
  FPlanned.insert(NormalPath(APath));
}

void TTakenPaths::AddInput(const std::string& APath) {
  FInputs.insert(NormalPath(APath));
}

bool TTakenPaths::Contains(const std::string& APath, bool AWithPlanned) const {
  const std::string path = NormalPath(APath);
  return FInputs.count(path) > 0 || (AWithPlanned && FPlanned.count(path) > 0);
}

TFileExists TakenCheck(const TTakenPaths& ATaken, TIfExistsPolicy APolicy,
                       const TFileExists& AExists) {
  // ATaken is captured by reference and AExists by copy. Under AutoRename a path is taken if it is
  // an input, a planned output or an existing file. Under any other policy only inputs count.
  return [&ATaken, APolicy, AExists](const std::string& APath) {
    if (APolicy == TIfExistsPolicy::AutoRename)
      return ATaken.Contains(APath, true) || AExists(APath);
    return ATaken.Contains(APath, false);
  };
}

namespace {

std::string JoinFolder(const std::string& AFolder, const std::string& AName) {
  // An empty folder yields the bare name, and a trailing slash is not doubled.
  if (AFolder.empty())
    return AName;
  return AFolder.back() == '/' ? AFolder + AName : AFolder + "/" + AName;
}

// Splits a file name into base and extension as ReplaceExtension does.
void SplitName(const std::string& AName, std::string& ABase, std::string& AExt) {
  const auto dot = AName.rfind('.');
  // A dot at position 0 does not start an extension, so ".mp4" and "movie" both keep their whole
  // name as the base. "a.b.mp4" splits into "a.b" and ".mp4".
  if (dot == std::string::npos || dot == 0) {
    ABase = AName;
    AExt.clear();
    return;
  }
  ABase = AName.substr(0, dot);
  AExt = AName.substr(dot);
}

}  // namespace

std::string FreeOutputName(const std::string& AFolder, const std::string& AName,
                           const TFileExists& AIsTaken) {
  if (!AIsTaken(JoinFolder(AFolder, AName)))
    return AName;
  std::string base;
  std::string ext;
  SplitName(AName, base, ext);
  // The loop ends only at a free candidate. If "clip.mp4" is taken, it tries "clip_1.mp4", then
  // "clip_2.mp4", and so on.
  for (int64_t n = 1;; ++n) {
    std::string candidate = base + "_" + std::to_string(n) + ext;
    if (!AIsTaken(JoinFolder(AFolder, candidate)))
      return candidate;
  }
}

std::optional<std::string> TypedNameProblem(const std::string& AText) {
  // The checks run in order (empty, then '/', then only spaces), and the message returned is the
  // untranslated source text.
  if (AText.empty())
    return std::string(QT_TRANSLATE_NOOP("TOutputNaming", "输出文件名不能为空！"));
  if (AText.find('/') != std::string::npos)
    return std::string(QT_TRANSLATE_NOOP("TOutputNaming", "输出文件名不能包含“/”！"));
  if (AText.find_first_not_of(' ') == std::string::npos)
    return std::string(QT_TRANSLATE_NOOP("TOutputNaming", "输出文件名不能只包含空格！"));
  return std::nullopt;
}

std::vector<TRunOutputChange> ResolveRunOutputs(std::vector<TRunOutput>& AJobs,
                                                const TFileExists& AExists) {
  std::vector<TRunOutputChange> changes;
  TTakenPaths taken;  // every input, and the outputs of the jobs before
  // Every input is added before any row is resolved, so the input of a later job already blocks
  // the output of an earlier one.
  for (const TRunOutput& job : AJobs)
    taken.AddInput(job.Input);
  for (size_t row = 0; row < AJobs.size(); ++row) {
    // A colliding output is checked against the list only. An output that collides with nothing
    // keeps its path even if a file exists there; the file check applies only to the "_N"
    // candidates.
    if (!taken.Contains(AJobs[row].Output, true)) {
      // Free outputs are recorded too, so that later rows cannot take them.
      taken.AddPlanned(AJobs[row].Output);
      continue;
    }
    // Folder and name are split from the normalized path, so the new output is written in normal
    // form.
    const std::filesystem::path path(NormalPath(AJobs[row].Output));
    const std::string name = FreeOutputName(
        path.parent_path().string(), path.filename().string(), [&](const std::string& ACandidate) {
          return taken.Contains(ACandidate, true) || AExists(NormalPath(ACandidate));
        });
    AJobs[row].Output = (path.parent_path() / name).string();
    taken.AddPlanned(AJobs[row].Output);
    // A change is recorded only for rows that were renamed.
    changes.push_back({static_cast<int32_t>(row), AJobs[row].Output});
  }
  return changes;
}
