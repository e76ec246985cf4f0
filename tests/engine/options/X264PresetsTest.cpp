// The libx264 preset table, and that its lines configure the installed libx264 encoder as
// written: the encoder's own settings report is read back from the stream it produces.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "core/FFLogger.h"
#include "core/FFmpegLoader.h"
#include "engine/options/OptionHolders.h"
#include "engine/options/X264Presets.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace {

struct X264PresetsTest : ::testing::Test {
  void SetUp() override {
    // Only the fixture tests load the engine libraries; the tests that only read the preset table
    // run without them.
    ASSERT_TRUE(TFFmpegLoader::Instance().Load(kEngineLibraries));
    TFFLogger::Instance().SetLogLevel(llInfo);
  }
};

// Splits on '\n' with getline, so an empty string gives no lines and a final line without a
// newline is still kept; the default preset's text gives 22 lines, as checked in EntriesAsWritten.
std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> out;
  std::istringstream in(AText);
  std::string line;
  while (std::getline(in, line))
    out.push_back(line);
  return out;
}

// Each line is split at its first '=', so "flags2=+mixed_refs+wpred" sets the option "flags2" to
// "+mixed_refs+wpred"; the failing line is streamed into the message so a rejected option is
// named.
void SetLines(TOptionHolders& AHolders, const std::string& AText) {
  for (const std::string& line : Lines(AText)) {
    const size_t eq = line.find('=');
    EXPECT_TRUE(AHolders.Set(line.substr(0, eq), line.substr(eq + 1))) << line;
  }
}

// Opens libx264 with the video options of AHolders, encodes one grey picture and returns the
// encoder's settings report ("cabac=1 ref=3 ...") split into name -> value.
std::map<std::string, std::string> EncoderSettings(const TOptionHolders& AHolders) {
  std::map<std::string, std::string> settings;
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  // A small 64x64 4:2:0 picture keeps the encode quick, and libx264 needs a time base before it
  // opens.
  ctx->width = 64;
  ctx->height = 64;
  ctx->pix_fmt = AV_PIX_FMT_YUV420P;
  ctx->time_base = {1, 25};
  // The option holders are applied before avcodec_open2 because the encoder reads its settings
  // when it is opened.
  EXPECT_EQ(AHolders.ApplyCodecOptions(ctx, true), 0);
  EXPECT_EQ(avcodec_open2(ctx, codec, nullptr), 0);

  AVFrame* frame = av_frame_alloc();
  frame->width = 64;
  frame->height = 64;
  frame->format = AV_PIX_FMT_YUV420P;
  // Alignment 0 lets libavutil choose the buffer alignment, so linesize can be wider than 64.
  EXPECT_EQ(av_frame_get_buffer(frame, 0), 0);
  for (int p = 0; p < 3; ++p) {
    // Fills whole rows of linesize bytes: the luma plane has 64 rows and each 4:2:0 chroma plane
    // has 32; the value 128 makes a flat mid-grey picture.
    std::memset(frame->data[p], 128, static_cast<size_t>(frame->linesize[p]) * (p ? 32 : 64));
  }
  frame->pts = 0;
  EXPECT_EQ(avcodec_send_frame(ctx, frame), 0);
  // Sending a null frame starts draining, so packets held back for B-frames or lookahead are
  // flushed and the receive loop below ends.
  EXPECT_EQ(avcodec_send_frame(ctx, nullptr), 0);
  AVPacket* pkt = av_packet_alloc();
  std::string report;
  // Reads packets until the encoder reports no more, which after the drain is end of stream.
  while (avcodec_receive_packet(ctx, pkt) == 0) {
    const std::string data(reinterpret_cast<const char*>(pkt->data), pkt->size);
    const size_t at = data.find("options: ");
    // Only the first report is kept; 9 is the length of "options: ", and the report runs up to the
    // next NUL byte in the packet.
    if (report.empty() && at != std::string::npos) {
      report = data.substr(at + 9, data.find('\0', at) - at - 9);
    }
    // Unreferencing lets the same packet be reused by the next receive call.
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  av_frame_free(&frame);
  avcodec_free_context(&ctx);

  // The report is split on whitespace into name=value items, so "deblock=1:0:0" maps "deblock" to
  // "1:0:0"; items without '=' are dropped.
  std::istringstream in(report);
  std::string item;
  while (in >> item) {
    const size_t eq = item.find('=');
    if (eq != std::string::npos)
      settings[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return settings;
}

}  // namespace

// The expected list is in byte-wise ascending order, where '_' sorts before lowercase letters, so
// "libx264-fast_firstpass" comes before "libx264-faster"; the table must return exactly these 36
// names in this order.
TEST(X264Presets, TableNamesInOrder) {
  const std::vector<std::string> expected = {"libx264-baseline",
                                             "libx264-default",
                                             "libx264-fast",
                                             "libx264-fast_firstpass",
                                             "libx264-faster",
                                             "libx264-faster_firstpass",
                                             "libx264-fastfirstpass",
                                             "libx264-hq",
                                             "libx264-ipod320",
                                             "libx264-ipod640",
                                             "libx264-lossless_fast",
                                             "libx264-lossless_max",
                                             "libx264-lossless_medium",
                                             "libx264-lossless_slow",
                                             "libx264-lossless_slower",
                                             "libx264-lossless_ultrafast",
                                             "libx264-main",
                                             "libx264-max",
                                             "libx264-medium",
                                             "libx264-medium_firstpass",
                                             "libx264-normal",
                                             "libx264-placebo",
                                             "libx264-placebo_firstpass",
                                             "libx264-slow",
                                             "libx264-slow_firstpass",
                                             "libx264-slower",
                                             "libx264-slower_firstpass",
                                             "libx264-slowfirstpass",
                                             "libx264-superfast",
                                             "libx264-superfast_firstpass",
                                             "libx264-ultrafast",
                                             "libx264-ultrafast_firstpass",
                                             "libx264-veryfast",
                                             "libx264-veryfast_firstpass",
                                             "libx264-veryslow",
                                             "libx264-veryslow_firstpass"};
  std::vector<std::string> names;
  for (const TNamedPreset& p : NamedPresets())
    names.push_back(p.Name);
  EXPECT_EQ(names, expected);
}

// Preset texts are compared byte for byte, with '\n' between lines and none after the last.
TEST(X264Presets, EntriesAsWritten) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"libx264-default",
       "coder=1\nflags=+loop\ncmp=+chroma\npartitions=+parti8x8+parti4x4+partp8x8+partb8x8\n"
       "me_method=hex\nsubq=7\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\n"
       "i_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=3\nrefs=3\n"
       "directpred=1\ntrellis=1\nflags2=+mixed_refs+wpred+dct8x8+fastpskip\nwpredp=2"},
      {"libx264-baseline", "coder=0\nbf=0\nflags2=-wpred-dct8x8\nwpredp=0"},
      {"libx264-ipod320",
       "coder=0\nbf=0\nflags2=-wpred-dct8x8\nlevel=13\nmaxrate=768000\nbufsize=3000000\n"
       "wpredp=0"},
      {"libx264-ipod640",
       "coder=0\nbf=0\nrefs=1\nflags2=-wpred-dct8x8\nlevel=30\nmaxrate=10000000\n"
       "bufsize=10000000\nwpredp=0"},
      {"libx264-main", "flags2=-dct8x8"},
      {"libx264-lossless_ultrafast",
       "coder=0\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partp4x4"
       "-partb8x8\nme_method=dia\nsubq=0\nme_range=16\ng=250\nkeyint_min=25\nsc_threshold=40\n"
       "i_qfactor=0.71\nb_strategy=1\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\ndirectpred=1\n"
       "flags2=+fastpskip\ncqp=0"},
      {"libx264-veryslow_firstpass",
       "coder=1\nflags=+loop\ncmp=+chroma\npartitions=-parti8x8-parti4x4-partp8x8-partb8x8\n"
       "me_method=dia\nsubq=2\nme_range=24\ng=250\nkeyint_min=25\nsc_threshold=40\n"
       "i_qfactor=0.71\nb_strategy=2\nqcomp=0.6\nqmin=10\nqmax=51\nqdiff=4\nbf=8\nrefs=1\n"
       "directpred=3\ntrellis=0\nflags2=+bpyramid-mixed_refs+wpred-dct8x8+fastpskip\nwpredp=2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TNamedPreset* p = FindNamedPreset(c.name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Text, c.text);
  }
  // The default preset has 22 lines, one per option from "coder" to "wpredp".
  EXPECT_EQ(Lines(FindNamedPreset("libx264-default")->Text).size(), 22u);
}

// Matching ignores case but needs the whole name, so the bare suffix "default" and the empty
// string find nothing.
TEST(X264Presets, LookupIgnoresCase) {
  ASSERT_NE(FindNamedPreset("LIBX264-Default"), nullptr);
  EXPECT_EQ(FindNamedPreset("LIBX264-Default")->Name, "libx264-default");
  EXPECT_EQ(FindNamedPreset("default"), nullptr);
  EXPECT_EQ(FindNamedPreset(""), nullptr);
}

// Every line of every preset names an option the installed library has and accepts.
TEST_F(X264PresetsTest, EveryLineIsAcceptedByTheLibrary) {
  // The capture collects log output for the whole loop, and the check at the end requires that no
  // errors were logged.
  TLogCapture log;
  for (const TNamedPreset& p : NamedPresets()) {
    SCOPED_TRACE(p.Name);
    TOptionHolders holders;
    SetLines(holders, p.Text);
    // The count of stored names equals the line count only if every line was stored under its own
    // name.
    EXPECT_EQ(holders.Names().size(), Lines(p.Text).size());
  }
  EXPECT_EQ(log.Errors(), std::vector<std::string>{});
}

// The encoder runs with the settings the preset lines ask for.
TEST_F(X264PresetsTest, PresetsConfigureTheEncoder) {
  // Expected values are in the encoder's own report format: i_qfactor=0.71 reads back as ip_ratio
  // 1.41 (1/0.71 ≈ 1.408), qcomp 0.6 prints as "0.60", and ipod640's maxrate and bufsize of
  // 10000000 bit/s appear as vbv_maxrate and vbv_bufsize of 10000 kbit/s.
  const struct {
    const char* presets;  // applied in order, separated by blanks
    std::map<std::string, std::string> expected;
  } cases[] = {
      {"libx264-default",
       {{"cabac", "1"},      {"ref", "3"},      {"deblock", "1:0:0"}, {"analyse", "0x3:0x113"},
        {"me", "hex"},       {"subme", "7"},    {"mixed_ref", "1"},   {"me_range", "16"},
        {"chroma_me", "1"},  {"trellis", "1"},  {"8x8dct", "1"},      {"fast_pskip", "1"},
        {"bframes", "3"},    {"b_adapt", "1"},  {"direct", "1"},      {"weightb", "1"},
        {"weightp", "2"},    {"keyint", "250"}, {"keyint_min", "25"}, {"scenecut", "40"},
        {"qcomp", "0.60"},   {"qpmin", "10"},   {"qpmax", "51"},      {"qpstep", "4"},
        {"ip_ratio", "1.41"}}},
      // libx264's "partitions" option reaches the analysis of P and B frames only; I frames
      // keep the 4x4 intra partition.
      {"libx264-ultrafast",
       {{"cabac", "0"},
        {"ref", "1"},
        {"deblock", "0:0:0"},
        {"analyse", "0x1:0"},
        {"me", "dia"},
        {"subme", "0"},
        {"mixed_ref", "0"},
        {"trellis", "0"},
        {"8x8dct", "0"},
        {"bframes", "0"},
        {"weightp", "0"},
        {"scenecut", "0"},
        {"mbtree", "0"}}},
      {"libx264-lossless_ultrafast", {{"rc", "cqp"}, {"qp", "0"}, {"cabac", "0"}, {"me", "dia"}}},
      {"libx264-max",
       {{"me", "tesa"},
        {"subme", "10"},
        {"me_range", "24"},
        {"ref", "16"},
        {"trellis", "2"},
        {"fast_pskip", "0"},
        {"b_adapt", "2"},
        {"direct", "3"},
        {"analyse", "0x3:0x133"}}},
      {"libx264-veryfast", {{"b_pyramid", "2"}, {"mbtree", "0"}, {"weightp", "0"}}},
      {"libx264-default libx264-baseline",
       {{"cabac", "0"}, {"bframes", "0"}, {"8x8dct", "0"}, {"weightp", "0"}}},
      {"libx264-default libx264-ipod640",
       {{"cabac", "0"},
        {"bframes", "0"},
        {"ref", "1"},
        {"vbv_maxrate", "10000"},
        {"vbv_bufsize", "10000"}}},
  };
  TLogCapture log;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.presets);
    TOptionHolders holders;
    std::istringstream names(c.presets);
    std::string name;
    // Presets are applied one after another to the same holders, so later lines win: default
    // followed by baseline ends with coder=0, and the report shows cabac 0.
    while (names >> name)
      SetLines(holders, FindNamedPreset(name)->Text);
    const std::map<std::string, std::string> settings = EncoderSettings(holders);
    // An empty map means no settings report was found in the stream, and the per-key checks would
    // then be meaningless.
    ASSERT_FALSE(settings.empty());
    for (const auto& [key, value] : c.expected) {
      const auto it = settings.find(key);
      ASSERT_NE(it, settings.end()) << key;
      EXPECT_EQ(it->second, value) << key;
    }
  }
  EXPECT_EQ(log.Errors(), std::vector<std::string>{});
}

// The options also read back from the opened encoder's context.
TEST_F(X264PresetsTest, DefaultPresetValuesOnTheContext) {
  TOptionHolders holders;
  SetLines(holders, FindNamedPreset("libx264-default")->Text);
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  ASSERT_EQ(holders.ApplyCodecOptions(ctx, true), 0);
  EXPECT_EQ(ctx->refs, 3);
  EXPECT_EQ(ctx->max_b_frames, 3);
  EXPECT_EQ(ctx->gop_size, 250);
  EXPECT_EQ(ctx->keyint_min, 25);
  EXPECT_EQ(ctx->qmin, 10);
  EXPECT_EQ(ctx->qmax, 51);
  EXPECT_EQ(ctx->max_qdiff, 4);
  EXPECT_EQ(ctx->me_subpel_quality, 7);
  EXPECT_EQ(ctx->me_range, 16);
  EXPECT_EQ(ctx->trellis, 1);
  EXPECT_FLOAT_EQ(ctx->i_quant_factor, 0.71f);
  EXPECT_FLOAT_EQ(ctx->qcompress, 0.6f);
  EXPECT_TRUE(ctx->me_cmp & FF_CMP_CHROMA);
  // These options are private to the libx264 wrapper and are read from priv_data by name; the
  // names differ from the preset's line names, such as "motion-est" for me_method and
  // "direct-pred" for directpred.
  const struct {
    const char* name;
    int64_t value;
  } priv[] = {{"coder", 1},         {"motion-est", 1 /* hex */},
              {"sc_threshold", 40}, {"b_strategy", 1},
              {"direct-pred", 1},   {"weightp", 2},
              {"mixed-refs", 1},    {"weightb", 1},
              {"8x8dct", 1},        {"fast-pskip", 1}};
  for (const auto& p : priv) {
    // Starting from -99 means a failed read cannot pass by leaving a value that matches an
    // expected one.
    int64_t v = -99;
    EXPECT_GE(av_opt_get_int(ctx->priv_data, p.name, 0, &v), 0) << p.name;
    EXPECT_EQ(v, p.value) << p.name;
  }
  uint8_t* text = nullptr;
  // av_opt_get returns the partitions flags as a newly allocated, comma-separated string in the
  // library's own flag names, which is freed with av_free below.
  ASSERT_GE(av_opt_get(ctx->priv_data, "partitions", 0, &text), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "i4x4,i8x8,p8x8,b8x8");
  av_free(text);
  avcodec_free_context(&ctx);
}
