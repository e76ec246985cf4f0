// The scratch folder.
#include "app/jobs/ScratchFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>
#include <vector>

TScratchFolder::TScratchFolder() {
  std::error_code error;
  const std::string pattern =
      (std::filesystem::temp_directory_path(error) / "velnor-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!error && ::mkdtemp(name.data()) != nullptr)
    FPath = name.data();
}

TScratchFolder::~TScratchFolder() {
  if (FPath.empty())
    return;
  std::error_code error;
  std::filesystem::remove_all(FPath, error);
}

std::string TScratchFolder::File(const std::string& AName) const {
  return (FPath.empty() ? std::string("/nonexistent") : FPath) + "/" + AName;
}
