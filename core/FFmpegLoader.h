// Checks at run time that the media libraries the program was linked with are present in the
// major versions it was built against, and keeps which of them are in use.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

enum TLibrary : int32_t { avCodec, avDevice, avFilter, avFormat, avUtil, swScale, myUtil, lbSDL };
inline constexpr int kLibraryCount = 8;

// A set of libraries.
class TLibraries {
 public:
  constexpr TLibraries() = default;
  constexpr TLibraries(std::initializer_list<TLibrary> ALibs) {
    for (TLibrary l : ALibs)
      FBits |= 1u << l;
  }
  constexpr bool Contains(TLibrary ALib) const { return (FBits >> ALib) & 1u; }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr TLibraries operator+(TLibraries AOther) const {
    TLibraries r;
    r.FBits = FBits | AOther.FBits;
    return r;
  }

 private:
  uint32_t FBits = 0;
};

// The sets the components load.
inline constexpr TLibraries kEngineLibraries{avCodec, avFilter, avFormat, avUtil, swScale, myUtil};
inline constexpr TLibraries kProbeLibraries{avCodec, avFormat, avUtil, swScale, myUtil};
inline constexpr TLibraries kPlayerLibraries = kEngineLibraries + TLibraries{lbSDL};

// One per process; used from the main thread only.
class TFFmpegLoader {
 public:
  static TFFmpegLoader& Instance();

  // Loads every library of the set in enumeration order; on the first failure the whole set
  // is unloaded again and the result is false with LastErrMsg set.
  bool Load(TLibraries ALibs);
  bool Load(TLibrary ALib);
  bool Loaded(TLibraries ALibs) const;
  bool Loaded(TLibrary ALib) const;
  void Unload(TLibraries ALibs);
  void Unload(TLibrary ALib);

  // File name of a library: the override when set, else its shared-object name, for example
  // "libavcodec.so.59".
  std::string LibraryFileName(TLibrary ALib) const;
  // Replaces the whole file name of one library; empty restores the default.
  void SetLibraryName(TLibrary ALib, const std::string& AName);

  const std::string& LastErrMsg() const { return FLastErrMsg; }
  // Folder named by the caller; recorded for the components, the libraries themselves are
  // the ones the program is linked with.
  std::string LibraryPath;
  bool InstallLogger = true;

 private:
  TFFmpegLoader() = default;
  bool CheckVersion(TLibrary ALib, std::string& AError) const;

  struct TStatus {
    void* Handle = nullptr;
    bool Bound = false;
    std::string NameOverride;
  };
  std::array<TStatus, kLibraryCount> FStatus{};
  std::string FLastErrMsg;
};
