// Library check, error texts and file names handed to the libraries.
#include <gtest/gtest.h>

#include <cstring>

#include "core/FFBaseComponent.h"
#include "core/FFmpegLoader.h"
#include "core/MediaError.h"
#include "core/UnicodeNames.h"

extern "C" {
#include <libavutil/error.h>
}

TEST(FFmpegLoader, LoadsTheEngineSetAndUnloadsIt) {
  TFFBaseComponent engine(kEngineLibraries);
  // LoadAVLib with a path stores that path in the loader singleton's LibraryPath. After
  // UnloadAVLib, loading with an empty path succeeds again.
  ASSERT_TRUE(engine.LoadAVLib("/opt/velnor/LibAV")) << engine.LastErrMsg();
  EXPECT_TRUE(engine.AVLibLoaded());
  EXPECT_EQ(TFFmpegLoader::Instance().LibraryPath, "/opt/velnor/LibAV");
  EXPECT_EQ(TFFmpegLoader::Instance().LibraryFileName(avCodec).rfind("libavcodec.so.", 0), 0u);
  engine.UnloadAVLib();
  EXPECT_FALSE(engine.AVLibLoaded());
  EXPECT_TRUE(engine.LoadAVLib(""));
}

TEST(FFmpegLoader, MissingLibraryFailsTheWholeSet) {
  TFFmpegLoader& loader = TFFmpegLoader::Instance();
  // The set is unloaded first, so that the next load really opens the files and meets the new
  // name.
  loader.Unload(kEngineLibraries);
  loader.SetLibraryName(avFilter, "libavfilter.so.1");
  TFFBaseComponent engine(kEngineLibraries);
  // A library set loads all or nothing. The load fails with a message naming the file that failed,
  // and libraries loaded earlier are unloaded again. Once the name is set to an empty string, the
  // set loads again.
  EXPECT_FALSE(engine.LoadAVLib(""));
  EXPECT_EQ(engine.LastErrMsg().rfind("Load library libavfilter.so.1 error: ", 0), 0u)
      << engine.LastErrMsg();
  EXPECT_FALSE(loader.Loaded(avCodec));  // loaded before avFilter, unloaded again
  loader.SetLibraryName(avFilter, "");
  EXPECT_TRUE(engine.LoadAVLib(""));
}

TEST(MediaError, ReasonTexts) {
  const struct {
    int code;
    const char* reason;
  } cases[] = {
      {AVERROR(ENOENT), "No such file or directory"},
      {AVERROR(EIO), "I/O error"},
      {AVERROR(ENOMEM), "Not enough memory"},
      {AVERROR_INVALIDDATA, "Invalid data found when processing input"},
      {AVERROR(EINVAL), "Invalid data found when processing input"},
      {AVERROR_EOF, "End of file"},
      {AVERROR(EPIPE), "End of file"},
      {AVERROR(EILSEQ), "Unknown format"},
      {AVERROR_DEMUXER_NOT_FOUND, "Unknown format"},
      {AVERROR_PROTOCOL_NOT_FOUND, "Unsupported network protocol"},
      {AVERROR_PATCHWELCOME, "Not yet implemented in FFmpeg"},
      {AVERROR(EDOM), "Number syntax expected in filename"},
      {-1234, "Error number -1234 occurred"},
  };
  // Several codes share one reason: EINVAL reads as invalid data, EPIPE as end of file, and EILSEQ
  // as unknown format. A code that is not in the table, such as -1234, gets "Error number <code>
  // occurred". MediaErrorText puts the file name and a colon in front of the reason.
  for (const auto& c : cases)
    EXPECT_EQ(MediaErrorReason(c.code), c.reason) << c.code;
  EXPECT_EQ(MediaErrorText("a.mp4", AVERROR(ENOENT)), "a.mp4: No such file or directory");
}

TEST(UnicodeNames, LocalNamesOpenExactlyAndUrlsStayUrls) {
  const struct {
    std::string name;     // as the user gives it
    std::string library;  // as the library gets it
  } cases[] = {
      {"/tmp/视频 文件.mp4", "/tmp/视频 文件.mp4"},
      {"clip.mp4", "clip.mp4"},
      // A relative name with a colon would be read as a URL of an unknown protocol.
      {"clip: one.wav", "file:clip: one.wav"},
      {"视频:一.mp4", "视频:一.mp4"},  // no scheme characters before the colon
      {"C:movie.avi", "file:C:movie.avi"},
      {"file:clip.mp4", "file:clip.mp4"},
      {"pipe:1", "pipe:1"},
      {"http://host/a.mp4", "http://host/a.mp4"},
      {"unicode:utf8:/tmp/视频.mp4", "/tmp/视频.mp4"},
      {"unicode:utf8:clip: one.wav", "file:clip: one.wav"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToLibraryName(c.name), c.library) << c.name;
    // FromLibraryName gives back the name without the "unicode:utf8:" prefix, because nothing in
    // the library name records that the prefix was given. For example, "unicode:utf8:clip:
    // one.wav" becomes "file:clip: one.wav", which comes back as "clip: one.wav". The prefix
    // alone, with nothing after it, comes back unchanged.
    const std::string back =
        c.name.rfind(kUnicodePrefix, 0) == 0 ? c.name.substr(std::strlen(kUnicodePrefix)) : c.name;
    EXPECT_EQ(FromLibraryName(c.library), back) << c.library;
  }
  EXPECT_EQ(FromLibraryName("unicode:utf8:"), "unicode:utf8:");
}
