// The old-name table against the installed library, and the translation of old lines.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/options/LegacyOptionMap.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace {

// Checks the table that maps old encoder option lines to current names: first against the options
// the installed libraries declare, then by translating sample lines. FindIn looks an option up in
// a class without an object. ContainerDeclares tries the generic format class, then each muxer's
// private class. Describe writes a result as blank-separated name=value pairs, using "+=" for
// options merged into an existing value. Map calls the translator with a lookup that answers only
// "partitions", using the current value the caller gives.
const AVOption* FindIn(const AVClass* AClass, const char* AName) {
  // AV_OPT_SEARCH_FAKE_OBJ makes av_opt_find treat the address of the class pointer as an object,
  // so no instance has to be allocated.
  return av_opt_find(&AClass, AName, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
}

bool ContainerDeclares(const char* AName) {
  if (FindIn(avformat_get_class(), AName) != nullptr)
    return true;
  void* it = nullptr;
  // av_muxer_iterate walks every registered muxer through the opaque state in it and returns null
  // after the last one.
  while (const AVOutputFormat* f = av_muxer_iterate(&it)) {
    if (f->priv_class != nullptr && FindIn(f->priv_class, AName) != nullptr)
      return true;
  }
  return false;
}

std::string Describe(const std::vector<TMappedOption>& AOptions) {
  std::string out;
  for (const TMappedOption& o : AOptions) {
    if (!out.empty())
      out += ' ';
    out += o.Name + (o.MergeParams ? "+=" : "=") + o.Value;
  }
  return out;
}

TMapResult Map(AVMediaType AKind, const std::string& AName, const std::string& AValue,
               const std::string& APartitions = "") {
  return MapLegacyOption(AKind, AName, AValue, [&](const std::string& AOption) {
    // Every other option reads as unset, so only partition lines see earlier state.
    return AOption == "partitions" ? APartitions : std::string();
  });
}

}  // namespace

// Every current name of the table exists in the installed library where the table says, and
// the libx264 rows' values are accepted by the encoder's options.
TEST(LegacyOptionMap, EveryRowExistsInTheInstalledLibrary) {
  const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
  // libx264 must be present in the installed library; without it the whole check stops here.
  ASSERT_NE(x264, nullptr);
  AVCodecContext* ctx = avcodec_alloc_context3(x264);
  ASSERT_NE(ctx, nullptr);
  for (const TLegacyOption& row : LegacyOptionTable()) {
    SCOPED_TRACE(std::string(row.OldName) + " " + row.Token);
    // Place says which class must declare the new name: the generic codec options, libx264's
    // private options, or any container.
    switch (row.Place) {
      case TLegacyPlace::lpCodec:
        EXPECT_NE(FindIn(avcodec_get_class(), row.NewName), nullptr);
        break;
      case TLegacyPlace::lpX264:
        EXPECT_NE(FindIn(x264->priv_class, row.NewName), nullptr);
        break;
      case TLegacyPlace::lpContainer:
        EXPECT_TRUE(ContainerDeclares(row.NewName));
        break;
    }
    // For flag rows, both the on and the off value must be accepted by libx264's private options
    // on a real context; list rows are checked with their on value only.
    if (row.Rule == TLegacyRule::lrFlagBool || row.Rule == TLegacyRule::lrFlagParams) {
      EXPECT_GE(av_opt_set(ctx->priv_data, row.NewName, row.OnValue, 0), 0);
      EXPECT_GE(av_opt_set(ctx->priv_data, row.NewName, row.OffValue, 0), 0);
    }
    if (row.Rule == TLegacyRule::lrFlagList) {
      EXPECT_GE(av_opt_set(ctx->priv_data, row.NewName, row.OnValue, 0), 0);
    }
  }
  // The context was allocated once for all rows and is freed here.
  avcodec_free_context(&ctx);
}

// Worked example: flags2 "+bpyramid-mixed_refs+fast-mbtree" first keeps the unknown token as
// "flags2=+fast", then adds b-pyramid=normal, mixed-refs=0 and mbtree=0 in token order. A line
// with nothing to translate, like "+fast", is msNotMapped, and an unknown partition token makes
// the line msInvalid. For audio, libx264 tokens are dropped, so "+mixed_refs+wpred" is msMapped
// with no options.
TEST(LegacyOptionMap, TranslatesOldLines) {
  const struct {
    AVMediaType kind;
    const char* name;
    const char* value;
    TMapStatus status;
    const char* result;
  } cases[] = {
      {AVMEDIA_TYPE_VIDEO, "me_method", "hex", TMapStatus::msMapped, "motion-est=hex"},
      {AVMEDIA_TYPE_VIDEO, "directpred", "3", TMapStatus::msMapped, "direct-pred=3"},
      {AVMEDIA_TYPE_VIDEO, "wpredp", "2", TMapStatus::msMapped, "weightp=2"},
      {AVMEDIA_TYPE_VIDEO, "cqp", "0", TMapStatus::msMapped, "qp=0"},
      {AVMEDIA_TYPE_VIDEO, "flags2", "+mixed_refs+wpred+dct8x8+fastpskip", TMapStatus::msMapped,
       "mixed-refs=1 weightb=1 8x8dct=1 fast-pskip=1"},
      {AVMEDIA_TYPE_VIDEO, "flags2", "+bpyramid-mixed_refs+fast-mbtree", TMapStatus::msMapped,
       "flags2=+fast b-pyramid=normal mixed-refs=0 mbtree=0"},
      {AVMEDIA_TYPE_VIDEO, "flags2", "-bpyramid", TMapStatus::msMapped, "b-pyramid=none"},
      {AVMEDIA_TYPE_VIDEO, "flags2", "+fast", TMapStatus::msNotMapped, ""},
      {AVMEDIA_TYPE_VIDEO, "flags", "+loop", TMapStatus::msMapped,
       "flags=+loop x264-params+=deblock=true"},
      {AVMEDIA_TYPE_VIDEO, "flags", "-loop+global_header", TMapStatus::msMapped,
       "flags=-loop+global_header x264-params+=deblock=false"},
      {AVMEDIA_TYPE_VIDEO, "flags", "+global_header", TMapStatus::msNotMapped, ""},
      {AVMEDIA_TYPE_VIDEO, "partitions", "+parti8x8+parti4x4+partp8x8+partb8x8",
       TMapStatus::msMapped, "partitions=i4x4,i8x8,p8x8,b8x8"},
      {AVMEDIA_TYPE_VIDEO, "partitions", "-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8",
       TMapStatus::msMapped, "partitions=none"},
      {AVMEDIA_TYPE_VIDEO, "partitions", "i8x8,p8x8", TMapStatus::msNotMapped, ""},
      {AVMEDIA_TYPE_VIDEO, "partitions", "+parti8x8+partx", TMapStatus::msInvalid, ""},
      {AVMEDIA_TYPE_VIDEO, "b", "1000", TMapStatus::msNotMapped, ""},
      {AVMEDIA_TYPE_VIDEO, "g", "12", TMapStatus::msNotMapped, ""},
      // Other holders: libx264 tokens dropped, libx264 names not translated, "b" not audio.
      {AVMEDIA_TYPE_AUDIO, "flags2", "+mixed_refs+wpred", TMapStatus::msMapped, ""},
      {AVMEDIA_TYPE_AUDIO, "flags2", "+mixed_refs+fast", TMapStatus::msMapped, "flags2=+fast"},
      {AVMEDIA_TYPE_AUDIO, "flags", "+loop", TMapStatus::msMapped, "flags=+loop"},
      {AVMEDIA_TYPE_AUDIO, "partitions", "+parti8x8", TMapStatus::msNotMapped, ""},
      {AVMEDIA_TYPE_AUDIO, "me_method", "hex", TMapStatus::msNotMapped, ""},
      {AVMEDIA_TYPE_AUDIO, "b", "1000", TMapStatus::msMapped, ""},
      {AVMEDIA_TYPE_DATA, "b", "1000", TMapStatus::msNotMapped, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value + " kind " + std::to_string(c.kind));
    // Each line is translated with no partitions set by earlier lines.
    const TMapResult r = Map(c.kind, c.name, c.value);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(Describe(r.Options), c.result);
  }
}

// Partition lines add to and remove from what earlier lines set.
TEST(LegacyOptionMap, PartitionsAccumulate) {
  const struct {
    const char* current;
    const char* value;
    const char* result;
  } cases[] = {
      {"i4x4,i8x8", "-parti8x8+partb8x8", "partitions=i4x4,b8x8"},
      {"all", "-partp4x4", "partitions=i4x4,i8x8,p8x8,b8x8"},
      {"none", "+partp4x4", "partitions=p4x4"},
      {"", "-parti4x4", "partitions=none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " " + c.value);
    // The fourth argument is what earlier lines set. "all" counts as all five partitions, so
    // removing p4x4 leaves the other four, and an empty value starts from none.
    const TMapResult r = Map(AVMEDIA_TYPE_VIDEO, "partitions", c.value, c.current);
    EXPECT_EQ(r.Status, TMapStatus::msMapped);
    EXPECT_EQ(Describe(r.Options), c.result);
  }
}
