// Presets through a whole conversion task: the H.264 stream a task writes carries the
// settings its preset asked for, as the libx264 encoder reports them in the stream.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "LogCapture.h"
#include "MediaFixtures.h"
#include "TaskTestSupport.h"
#include "engine/task/FFmpegTask.h"

namespace {

// The encoder's settings report in the file ("cabac=1 ref=3 ..."), split into name -> value.
std::map<std::string, std::string> EncoderReport(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, std::string> out;
  const size_t at = data.find("x264 - core");
  if (at == std::string::npos)
    return out;
  const size_t options = data.find("options: ", at);
  std::istringstream items(data.substr(options + 9, data.find('\0', options) - options - 9));
  std::string item;
  while (items >> item) {
    const size_t eq = item.find('=');
    if (eq != std::string::npos)
      out[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return out;
}

}  // namespace

TEST(PresetConversion, VideoPresetConfiguresTheEncoder) {
  const struct {
    const char* preset;
    const char* ext;  // ExtOptions of the record
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"libx264-default",
       "",
       {{"ref", "3"},
        {"bframes", "3"},
        {"me", "hex"},
        {"subme", "7"},
        {"keyint", "250"},
        {"keyint_min", "25"},
        {"qpmin", "10"},
        {"8x8dct", "1"},
        {"weightp", "2"},
        {"mixed_ref", "1"},
        {"trellis", "1"},
        {"deblock", "1:0:0"},
        {"chroma_me", "1"}}},
      // ExtOptions lines come after the preset and win; "default" is found as libx264-default.
      {"default",
       "g=100\nrefs=2",
       {{"ref", "2"}, {"keyint", "100"}, {"me", "hex"}, {"bframes", "3"}}},
      {"", "vpre=ultrafast", {{"ref", "1"}, {"bframes", "0"}, {"cabac", "0"}, {"me", "dia"}}},
  };
  TLogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.preset) + " / " + c.ext);
    fixtures::TFixtureDir dir;
    const std::string out = dir.File("out.mp4");
    TFFmpeg task(20);
    ASSERT_TRUE(task.AddInputFile(TClips::Instance().Path("avi"), nullptr)) << task.LastErrMsg();
    TOutputOptions oo;
    oo.VideoCodec = "libx264";
    oo.VideoPreset = c.preset;
    oo.AudioCodec = "aac";
    oo.ExtOptions = c.ext;
    ASSERT_TRUE(task.SetOutputFile(out, &oo)) << task.LastErrMsg();
    std::string error;
    ASSERT_TRUE(RunTask(task, &error)) << error;
    const std::map<std::string, std::string> report = EncoderReport(out);
    ASSERT_FALSE(report.empty());
    for (const auto& [key, value] : c.expected) {
      const auto it = report.find(key);
      ASSERT_NE(it, report.end()) << key;
      EXPECT_EQ(it->second, value) << key;
    }
  }
  EXPECT_EQ(log.Errors(), std::vector<std::string>{});
}
