// The speed presets of the newer encoders: every line is an option the installed library has
// and accepts, each preset and the record's constant quality reach the encoder's own context,
// and each encoder takes its quality by the option the engine uses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "core/FFLogger.h"
#include "core/FFmpegLoader.h"
#include "engine/options/EncoderPresets.h"
#include "engine/options/OptionHolders.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace {

struct EncoderPresetsTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(TFFmpegLoader::Instance().Load(kEngineLibraries));
    TFFLogger::Instance().SetLogLevel(llInfo);
  }
};

struct TPresetCase {
  const char* Codec;
  const char* Option;  // a private option the preset sets, read back from the encoder
  const char* Value;
};
const TPresetCase kPresetCases[] = {
    {"libx265", "preset", "veryfast"},
    {"libsvtav1", "preset", "10"},
    {"libvpx-vp9", "cpu-used", "6"},
};

}  // namespace

TEST_F(EncoderPresetsTest, EveryLineReachesItsEncoder) {
  TLogCapture log;
  for (const TPresetCase& c : kPresetCases) {
    SCOPED_TRACE(c.Codec);
    const TNamedPreset* preset = FindEncoderPreset(std::string(c.Codec) + "-default");
    ASSERT_NE(preset, nullptr);
    TOptionHolders holders;
    std::istringstream lines(preset->Text);
    std::string line;
    size_t count = 0;
    while (std::getline(lines, line)) {
      const size_t eq = line.find('=');
      EXPECT_TRUE(holders.Set(line.substr(0, eq), line.substr(eq + 1))) << line;
      ++count;
    }
    EXPECT_EQ(holders.Names().size(), count);
    // The quality, as the transcoder sets a record's number.
    const TQualityOption quality = QualityOptionOf(c.Codec);
    ASSERT_NE(quality.Name, nullptr);
    EXPECT_TRUE(holders.SetNumber(quality.Name, 31));

    const AVCodec* codec = avcodec_find_encoder_by_name(c.Codec);
    ASSERT_NE(codec, nullptr);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    EXPECT_EQ(holders.ApplyCodecOptions(context, true), 0);
    uint8_t* value = nullptr;
    ASSERT_GE(av_opt_get(context->priv_data, c.Option, 0, &value), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(value), c.Value);
    av_free(value);
    double crf = 0;
    ASSERT_GE(av_opt_get_double(context->priv_data, quality.Name, 0, &crf), 0);
    EXPECT_EQ(crf, 31.0);
    avcodec_free_context(&context);
  }
  EXPECT_EQ(log.Errors(), std::vector<std::string>{});
}

TEST(EncoderPresets, LookupAndQualityOptions) {
  EXPECT_NE(FindEncoderPreset("LIBX265-Default"), nullptr);
  EXPECT_EQ(FindEncoderPreset("libx264-default"), nullptr);  // that one is an x264 preset
  EXPECT_EQ(FindEncoderPreset(""), nullptr);
  const struct {
    const char* Codec;
    const char* Name;
    bool ZeroBitrate;
  } cases[] = {
      {"libx264", "crf", false},   {"libx265", "crf", false}, {"libsvtav1", "crf", false},
      {"libvpx-vp9", "crf", true}, {"mpeg4", nullptr, false}, {"gif", nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Codec);
    const TQualityOption option = QualityOptionOf(c.Codec);
    if (c.Name == nullptr) {
      EXPECT_EQ(option.Name, nullptr);
    } else {
      EXPECT_STREQ(option.Name, c.Name);
    }
    EXPECT_EQ(option.ZeroBitrate, c.ZeroBitrate);
  }
}
