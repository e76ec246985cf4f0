// Loading frame-hook plug-ins with the dynamic loader and running them.
#include "engine/options/FrameHooks.h"
#include "core/ProgramFolder.h"

#include <dlfcn.h>
#include <unistd.h>

#include <map>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr size_t kMaxWords = 254;

// Loaded plug-in libraries by the name they were asked for; they stay loaded until the
// process ends, as plug-ins of running tasks may still use them.
class TPluginLibraries {
 public:
  static TPluginLibraries& Instance() {
    static TPluginLibraries libraries;
    return libraries;
  }
  // The library's handle, loading it on first use; null with AError set when it fails.
  void* Get(const std::string& AName, std::string& AError) {
    std::lock_guard<std::mutex> g(FLock);
    const auto it = FHandles.find(AName);
    if (it != FHandles.end())
      return it->second;
    void* handle = Open(AName, AError);
    if (handle != nullptr)
      FHandles.emplace(AName, handle);
    return handle;
  }

 private:
  TPluginLibraries() = default;
  ~TPluginLibraries() {
    for (auto& [name, handle] : FHandles)
      dlclose(handle);
  }

  // A bare name is looked for beside the program first, as plug-ins are shipped with it; a
  // name with a folder is loaded from there, its own dependencies resolving through the
  // library's run path.
  static void* Open(const std::string& AName, std::string& AError) {
    if (AName.find('/') == std::string::npos) {
      const std::string local = ProgramFolder() + AName;
      if (access(local.c_str(), F_OK) == 0) {
        if (void* h = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL))
          return h;
      }
    }
    void* h = dlopen(AName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
      const char* err = dlerror();
      AError = err != nullptr ? err : AName;
    }
    return h;
  }

  std::mutex FLock;
  std::map<std::string, void*> FHandles;
};

}  // namespace

TFrameHook::TFrameHook(std::string ALibrary, void* AContext, VelnorHookProcess AProcess,
                       VelnorHookRelease ARelease)
    : FLibrary(std::move(ALibrary)), FContext(AContext), FProcess(AProcess), FRelease(ARelease) {}

TFrameHook::~TFrameHook() {
  if (FRelease != nullptr)
    FRelease(FContext);
}

void TFrameHook::Process(uint8_t* AData[4], int ALinesize[4], AVPixelFormat APixFmt, int AWidth,
                         int AHeight, int64_t APts) {
  VelnorHookPicture picture{};
  for (int i = 0; i < 4; ++i) {
    picture.data[i] = AData[i];
    picture.linesize[i] = ALinesize[i];
  }
  FProcess(FContext, &picture, static_cast<int>(APixFmt), AWidth, AHeight, APts);
}

std::vector<std::string> SplitFrameHookWords(const std::string& AValue) {
  const bool bars = AValue.find('|') != std::string::npos;
  std::vector<std::string> words;
  std::string word;
  const auto flush = [&] {
    if (!word.empty() && words.size() < kMaxWords)
      words.push_back(word);
    word.clear();
  };
  for (const char c : AValue) {
    const bool separator = bars ? c == '|' : (c == ' ' || c == '\t');
    if (separator) {
      flush();
    } else {
      word += c;
    }
  }
  flush();
  return words;
}

std::shared_ptr<TFrameHookPlugin> LoadFrameHook(const std::string& AValue) {
  std::vector<std::string> words = SplitFrameHookWords(AValue);
  if (words.empty())
    return nullptr;
  const std::string& name = words[0];

  std::string error;
  void* handle = TPluginLibraries::Instance().Get(name, error);
  if (handle == nullptr) {
    av_log(nullptr, AV_LOG_ERROR, "%s\n", error.c_str());
    return nullptr;
  }
  const auto process = reinterpret_cast<VelnorHookProcess>(dlsym(handle, "Process"));
  const auto configure = reinterpret_cast<VelnorHookConfigure>(dlsym(handle, "Configure"));
  const auto release = reinterpret_cast<VelnorHookRelease>(dlsym(handle, "Release"));
  if (process == nullptr) {
    av_log(nullptr, AV_LOG_ERROR, "Failed to find Process entrypoint in %s\n", name.c_str());
    return nullptr;
  }
  if (words.size() > 1 && configure == nullptr) {
    av_log(nullptr, AV_LOG_ERROR, "Failed to find Configure entrypoint in %s\n", name.c_str());
    return nullptr;
  }
  void* context = nullptr;
  if (configure != nullptr) {
    std::vector<char*> argv;
    for (std::string& w : words)
      argv.push_back(w.data());
    argv.push_back(nullptr);
    if (configure(&context, static_cast<int>(words.size()), argv.data()) != 0) {
      av_log(nullptr, AV_LOG_ERROR, "Failed to Configure %s\n", name.c_str());
      // A plug-in that refused may still have made a context; give it back.
      if (context != nullptr && release != nullptr)
        release(context);
      return nullptr;
    }
  }
  return std::make_shared<TFrameHook>(name, context, process, release);
}
