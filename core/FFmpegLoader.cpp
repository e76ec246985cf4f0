// Run-time check of the linked media libraries.
#include "core/FFmpegLoader.h"

#include <dlfcn.h>

#include <cassert>
#include "core/FFLogger.h"
#include "core/TextFormat.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

// Linked major version and run-time version of each checked library; -1 where the library is
// not linked and only its presence is checked.
struct TVersionInfo {
  // Prefix of the shared-object name; the major version is appended unless BuiltMajor is negative.
  const char* BaseName;
  // Compared with the major part of RunTime's result; -1 makes the base name the full file name.
  int BuiltMajor;
  // The library's version query, or null when none is linked; null makes CheckVersion pass without
  // a check.
  unsigned (*RunTime)();
};

TVersionInfo VersionInfo(TLibrary ALib) {
  switch (ALib) {
    case avCodec:
      return {"libavcodec.so.", LIBAVCODEC_VERSION_MAJOR, &avcodec_version};
    case avDevice:
      // Not linked; its major version follows libavformat's in every release we build on.
      return {"libavdevice.so.", LIBAVFORMAT_VERSION_MAJOR, nullptr};
    case avFilter:
      return {"libavfilter.so.", LIBAVFILTER_VERSION_MAJOR, &avfilter_version};
    case avFormat:
      return {"libavformat.so.", LIBAVFORMAT_VERSION_MAJOR, &avformat_version};
    case avUtil:
      return {"libavutil.so.", LIBAVUTIL_VERSION_MAJOR, &avutil_version};
    case swScale:
      return {"libswscale.so.", LIBSWSCALE_VERSION_MAJOR, &swscale_version};
    case myUtil:
      return {"libc.so.6", -1, nullptr};
    case lbSDL:
      return {"libSDL2-2.0.so.0", -1, nullptr};
  }
  // Reached only for a value outside the enumeration.
  return {"", -1, nullptr};
}

}  // namespace

// A function-local static: built on the first call, and the language runs its construction once
// even if first calls race.
TFFmpegLoader& TFFmpegLoader::Instance() {
  static TFFmpegLoader loader;
  return loader;
}

std::string TFFmpegLoader::LibraryFileName(TLibrary ALib) const {
  const TStatus& st = FStatus[ALib];
  if (!st.NameOverride.empty())
    return st.NameOverride;
  const TVersionInfo v = VersionInfo(ALib);
  // myUtil and lbSDL carry -1, so their fixed names are used as they stand, e.g.
  // "libSDL2-2.0.so.0".
  if (v.BuiltMajor < 0)
    return v.BaseName;
  // E.g. base "libavcodec.so." with major 59 gives "libavcodec.so.59".
  return std::string(v.BaseName) + std::to_string(v.BuiltMajor);
}

void TFFmpegLoader::SetLibraryName(TLibrary ALib, const std::string& AName) {
  FStatus[ALib].NameOverride = AName;
}

bool TFFmpegLoader::CheckVersion(TLibrary ALib, std::string& AError) const {
  const TVersionInfo v = VersionInfo(ALib);
  if (v.RunTime == nullptr)
    return true;
  // The run-time value packs major<<16 | minor<<8 | micro, so for 59.37.100 the shift yields 59,
  // which must equal BuiltMajor.
  const unsigned rt = v.RunTime();
  if (static_cast<int>(rt >> 16) == v.BuiltMajor) {
    // libswresample does the resampling that libavcodec once did, so it is checked with it.
    if (ALib == avCodec &&
        static_cast<int>(swresample_version() >> 16) != LIBSWRESAMPLE_VERSION_MAJOR) {
      AError = "libswresample version mismatch";
      return false;
    }
    return true;
  }
  AError = FormatText("version %u.%u.%u found, major %d expected", rt >> 16, (rt >> 8) & 0xff,
                      rt & 0xff, v.BuiltMajor);
  return false;
}

bool TFFmpegLoader::Load(TLibrary ALib) {
  TStatus& st = FStatus[ALib];
  const std::string name = LibraryFileName(ALib);
  // A handle from an earlier call is reused; only a missing one is opened.
  if (st.Handle == nullptr) {
    // The libraries are linked, so opening by name finds the copy already in the process;
    // a name that is not there fails with the system's own reason.
    st.Handle = dlopen(name.c_str(), RTLD_NOW);
    if (st.Handle == nullptr) {
      const char* err = dlerror();
      FLastErrMsg = "Load library " + name + " error: " + (err ? err : "unknown error");
      return false;
    }
  }
  // The version check runs once per load; after it passes, later calls skip it until Unload clears
  // Bound.
  if (!st.Bound) {
    std::string err;
    if (CheckVersion(ALib, err)) {
      st.Bound = true;
    } else {
      FLastErrMsg = "Load library " + name + " error: " + err;
    }
  }
  // A failed check closes the handle again, so the library is not left open; LastErrMsg keeps the
  // reason.
  if (!st.Bound) {
    Unload(ALib);
    return false;
  }
  // Only the utility library affects the logger: it learns of the binding and, when InstallLogger
  // is set, takes over the library's log output.
  if (ALib == avUtil) {
    TFFLogger::Instance().SetLibraryBound(true);
    if (InstallLogger)
      TFFLogger::Instance().InstallAVLogCallback();
  }
  return true;
}

bool TFFmpegLoader::Load(TLibraries ALibs) {
  // An empty set is a caller error; without asserts it loads nothing and returns true.
  assert(!ALibs.Empty());
  for (int i = 0; i < kLibraryCount; ++i) {
    const auto lib = static_cast<TLibrary>(i);
    // On failure every library of the set is unloaded, including those loaded earlier in this loop
    // or by earlier calls.
    if (ALibs.Contains(lib) && !Load(lib)) {
      Unload(ALibs);
      return false;
    }
  }
  return true;
}

bool TFFmpegLoader::Loaded(TLibrary ALib) const {
  // An open handle alone is not enough: the version check must also have passed.
  return FStatus[ALib].Handle != nullptr && FStatus[ALib].Bound;
}

bool TFFmpegLoader::Loaded(TLibraries ALibs) const {
  for (int i = 0; i < kLibraryCount; ++i) {
    const auto lib = static_cast<TLibrary>(i);
    if (ALibs.Contains(lib) && !Loaded(lib))
      return false;
  }
  return true;
}

void TFFmpegLoader::Unload(TLibrary ALib) {
  TStatus& st = FStatus[ALib];
  // Bound is cleared before the handle is closed, and for avUtil the logger stops setting the
  // library's level before the close.
  st.Bound = false;
  if (ALib == avUtil)
    TFFLogger::Instance().SetLibraryBound(false);
  if (st.Handle != nullptr) {
    dlclose(st.Handle);
    st.Handle = nullptr;
  }
}

void TFFmpegLoader::Unload(TLibraries ALibs) {
  for (int i = 0; i < kLibraryCount; ++i) {
    if (ALibs.Contains(static_cast<TLibrary>(i)))
      Unload(static_cast<TLibrary>(i));
  }
}
