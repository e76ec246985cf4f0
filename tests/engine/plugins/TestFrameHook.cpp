// A frame-hook plug-in for the engine tests. Built three times: with every entry point, with
// "Process" only, and with none. It fills the first plane with a value given as its first
// argument and reports what it saw through the TestHook* functions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/options/FrameHookApi.h"

namespace {

struct TContext {
  int Fill = 0;
};

int gReleaseCount = 0;
std::string gLastArgs;
int64_t gLastPts = -1;
int gLastFormat = -1;

}  // namespace

extern "C" {

#if defined(HOOK_CONFIGURE)
// Refuses when the first argument is "fail" (after making a context, which Release frees).
int Configure(void** ctxp, int argc, char* argv[]) {
  gLastArgs.clear();
  for (int i = 0; i < argc; ++i)
    gLastArgs += (i > 0 ? "|" : "") + std::string(argv[i]);
  *ctxp = new TContext{argc > 1 ? std::atoi(argv[1]) : 0};
  return (argc > 1 && std::strcmp(argv[1], "fail") == 0) ? 1 : 0;
}
#endif

#if defined(HOOK_PROCESS)
void Process(void* ctx, VelnorHookPicture* picture, int pix_fmt, int width, int height,
             int64_t pts) {
  const int fill = ctx != nullptr ? static_cast<TContext*>(ctx)->Fill : 200;
  for (int y = 0; y < height; ++y) {
    std::memset(picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0], fill,
                static_cast<size_t>(width));
  }
  gLastPts = pts;
  gLastFormat = pix_fmt;
}
#endif

#if defined(HOOK_RELEASE)
void Release(void* ctx) {
  ++gReleaseCount;
  delete static_cast<TContext*>(ctx);
}
#endif

int TestHookReleaseCount() {
  return gReleaseCount;
}
const char* TestHookLastArgs() {
  return gLastArgs.c_str();
}
int64_t TestHookLastPts() {
  return gLastPts;
}
int TestHookLastFormat() {
  return gLastFormat;
}
}
