// Frame-hook plug-ins: loading, entry points, configuration, running and release, with the
// small plug-in libraries built beside the tests.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeOptionTarget.h"
#include "LogCapture.h"
#include "core/FFLogger.h"
#include "core/FFmpegLoader.h"
#include "engine/options/FrameHooks.h"
#include "engine/options/OptionVocabulary.h"

namespace {

// Exercises frame-hook plug-ins added through the "vhook" line, using three small libraries whose
// paths come from build definitions. One configures, processes and counts releases; one has only a
// Process entry point; in the third the engine finds no Process entry point. Report reaches the
// reporting functions of a library the engine has already loaded, so each test that reads them
// first applies a line that loads it. Hooks run over a 16x8 GRAY8 picture with 32-byte lines, and
// the checks cover arguments, filled pixels, releases when the settings go, and the messages of
// failures.
const std::string kFull = VELNOR_TEST_HOOK_FULL;
const std::string kProcessOnly = VELNOR_TEST_HOOK_PROCESS_ONLY;
const std::string kNone = VELNOR_TEST_HOOK_NONE;

// A reporting function of a plug-in library (already loaded by the engine).
template <typename F>
F Report(const std::string& ALibrary, const char* AName) {
  // RTLD_NOLOAD yields a handle only for a library already in the process and never loads it, so a
  // null handle means no earlier line loaded the plug-in.
  void* handle = dlopen(ALibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(handle, nullptr) << ALibrary;
  if (handle == nullptr)
    return nullptr;
  F f = reinterpret_cast<F>(dlsym(handle, AName));
  // The returned pointer stays usable because the engine's own reference keeps the library mapped.
  dlclose(handle);  // drops only the reference taken here
  return f;
}

int ReleaseCount() {
  // The count lives in the plug-in library for the whole process, so tests compare it with a value
  // read earlier rather than with zero.
  return Report<int (*)()>(kFull, "TestHookReleaseCount")();
}
std::string LastArgs() {
  return Report<const char* (*)()>(kFull, "TestHookLastArgs")();
}

// A 16x8 grey picture in one plane with a wider line.
struct TPicture {
  std::vector<uint8_t> Plane = std::vector<uint8_t>(32 * 8, 128);
  // A single plane; the 32-byte line is wider than the 16 pixels passed as width, so bytes 16 to
  // 31 of each line are padding a hook must not touch.
  uint8_t* Data[4] = {Plane.data(), nullptr, nullptr, nullptr};
  int Linesize[4] = {32, 0, 0, 0};
  bool Filled(int AValue) const {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 32; ++x) {
        // Columns 0 to 15 must hold AValue and columns 16 to 31 the starting 128, so a hook that
        // writes past the width also fails the check.
        const int expected = x < 16 ? AValue : 128;
        if (Plane[static_cast<size_t>(y * 32 + x)] != expected)
          return false;
      }
    }
    return true;
  }
};

struct FrameHooksTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(TFFmpegLoader::Instance().Load(kEngineLibraries));
    TFFLogger::Instance().SetLogLevel(llInfo);
  }
  std::string ErrorOf(TFakeOptionTarget& ATarget, const std::string& AValue) {
    try {
      // Returns the message of the FFmpegException the line raises, or an empty string when the
      // line succeeds.
      ApplyExtOption(ATarget, "vhook", AValue);
    } catch (const FFmpegException& e) {
      return e.what();
    }
    return {};
  }
  TLogCapture Log;
};

}  // namespace

TEST(FrameHookWords, SplitAtBarsOrBlanks) {
  const struct {
    const char* value;
    std::vector<std::string> words;
  } cases[] = {
      {"lib.so|a b|c", {"lib.so", "a b", "c"}},
      {"lib.so  a\tb", {"lib.so", "a", "b"}},
      {"|lib.so||x|", {"lib.so", "x"}},
      {"lib.so", {"lib.so"}},
      {"   ", {}},
  };
  // With a bar anywhere, bars alone separate words, so "a b" survives as one word; otherwise runs
  // of blanks and tabs separate them, and empty pieces are dropped either way.
  for (const auto& c : cases)
    EXPECT_EQ(SplitFrameHookWords(c.value), c.words) << c.value;
  std::string many = "lib.so";
  for (int i = 0; i < 300; ++i)
    many += " w" + std::to_string(i);
  const std::vector<std::string> words = SplitFrameHookWords(many);
  // Of the 301 words only 254 are kept: the library name and w0 through w252.
  ASSERT_EQ(words.size(), 254u);
  EXPECT_EQ(words.back(), "w252");
}

TEST_F(FrameHooksTest, ConfiguresRunsAndReleases) {
  TFakeOptionTarget warmUp;  // loads the library, so that its report functions can be reached
  ApplyExtOption(warmUp, "vhook", kFull + "|1");
  // Read after the warm-up, since ReleaseCount needs the library loaded; warmUp's own context is
  // only released when it is destroyed at the end of the test.
  const int before = ReleaseCount();
  {
    TFakeOptionTarget target;
    ApplyExtOption(target, "vhook", kFull + "|7|x");
    // The plug-in reports its arguments joined by bars with the library first, so the
    // blank-separated form below comes back as kFull|9.
    EXPECT_EQ(LastArgs(), kFull + "|7|x");
    ApplyExtOption(target, "vhook", kFull + " 9");
    EXPECT_EQ(LastArgs(), kFull + "|9");
    ASSERT_EQ(target.Settings().FrameHooks.size(), 2u);

    TPicture picture;
    // Each hook fills the visible pixels with the number it was configured with: 7 here and 9 for
    // the second. The last call's pts and pixel format are kept for the checks below.
    target.Settings().FrameHooks[0]->Process(picture.Data, picture.Linesize, AV_PIX_FMT_GRAY8, 16,
                                             8, 40000);
    EXPECT_TRUE(picture.Filled(7));
    target.Settings().FrameHooks[1]->Process(picture.Data, picture.Linesize, AV_PIX_FMT_GRAY8, 16,
                                             8, 80000);
    EXPECT_TRUE(picture.Filled(9));
    EXPECT_EQ(Report<int64_t (*)()>(kFull, "TestHookLastPts")(), 80000);
    EXPECT_EQ(Report<int (*)()>(kFull, "TestHookLastFormat")(), AV_PIX_FMT_GRAY8);
    // No context is released while the target, and with it its settings, is alive.
    EXPECT_EQ(ReleaseCount(), before);
  }
  EXPECT_EQ(ReleaseCount(), before + 2);  // each context released with the task's settings
  EXPECT_EQ(Log.Errors(), std::vector<std::string>{});
}

TEST_F(FrameHooksTest, PluginWithoutConfigure) {
  TFakeOptionTarget target;
  ApplyExtOption(target, "vhook", kProcessOnly);
  ASSERT_EQ(target.Settings().FrameHooks.size(), 1u);
  TPicture picture;
  // Without arguments no Configure call is needed, and this plug-in fills the picture with 200 on
  // its own.
  target.Settings().FrameHooks[0]->Process(picture.Data, picture.Linesize, AV_PIX_FMT_GRAY8, 16, 8,
                                           0);
  EXPECT_TRUE(picture.Filled(200));
}

TEST_F(FrameHooksTest, Failures) {
  const struct {
    std::string value;
    std::string logged;
  } cases[] = {
      {kFull + "|fail", "Failed to Configure " + kFull},
      {kProcessOnly + " arg", "Failed to find Configure entrypoint in " + kProcessOnly},
      {kNone, "Failed to find Process entrypoint in " + kNone},
      {kNone + "|x", "Failed to find Process entrypoint in " + kNone},
      {"/nonexistent/hook.so", "cannot open shared object file"},
      {"", ""},  // no library named: nothing to log, the option fails
  };
  // Each failure raises the same message with the line's value appended and adds no hook. A
  // process-only plug-in fails only once arguments ask for Configure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Log.Clear();
    TFakeOptionTarget target;
    EXPECT_EQ(ErrorOf(target, c.value), "Failed to add video hook function: " + c.value);
    EXPECT_TRUE(target.Settings().FrameHooks.empty());
    if (!c.logged.empty()) {
      // An empty value names no library, so there is no log line to look for.
      EXPECT_TRUE(Log.Has(llError, c.logged));
    }
  }
}

// A plug-in that refuses its configuration still gets its context back.
TEST_F(FrameHooksTest, RefusedConfigurationReleasesTheContext) {
  TFakeOptionTarget warmUp;
  ApplyExtOption(warmUp, "vhook", kFull);
  const int before = ReleaseCount();
  TFakeOptionTarget target;
  EXPECT_THROW(ApplyExtOption(target, "vhook", kFull + "|fail"), FFmpegException);
  // The single context created for the refused configuration has been released by the time the
  // exception reaches the caller.
  EXPECT_EQ(ReleaseCount(), before + 1);
}
