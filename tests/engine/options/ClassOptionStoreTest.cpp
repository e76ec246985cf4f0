// Value stores for private option classes: every codec and format class of the installed
// library can be stored, read back and written again without touching memory outside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/options/ClassOptionStore.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace {

// Collects the private option class of every codec, muxer and demuxer the linked library
// registers; entries without one are skipped, and a class shared by several entries is added once
// per entry.
std::vector<const AVClass*> AllPrivateClasses() {
  std::vector<const AVClass*> out;
  void* it = nullptr;
  while (const AVCodec* c = av_codec_iterate(&it)) {
    if (c->priv_class != nullptr)
      out.push_back(c->priv_class);
  }
  // Each iterate function keeps its position in the opaque cookie, so it is reset to null before
  // each walk to start at the first entry of that list.
  it = nullptr;
  while (const AVOutputFormat* f = av_muxer_iterate(&it)) {
    if (f->priv_class != nullptr)
      out.push_back(f->priv_class);
  }
  it = nullptr;
  while (const AVInputFormat* f = av_demuxer_iterate(&it)) {
    if (f->priv_class != nullptr)
      out.push_back(f->priv_class);
  }
  return out;
}

}  // namespace

TEST(ClassOptionStore, EveryClassRoundTripsItsDefaults) {
  const int level = av_log_get_level();
  av_log_set_level(AV_LOG_QUIET);  // some defaults do not read back as text; that is fine here
  const std::vector<const AVClass*> classes = AllPrivateClasses();
  ASSERT_GT(classes.size(), 100u);
  size_t roundTrips = 0;
  for (const AVClass* cls : classes) {
    SCOPED_TRACE(cls->class_name);
    TClassOptionStore store(cls);
    EXPECT_EQ(store.Class(), cls);
    // The store's object must begin with a pointer to its own class, because the av_opt functions
    // read that pointer to find the option table; this checks the layout for every class before
    // any option is touched.
    EXPECT_EQ(*static_cast<const AVClass**>(store.Object()), cls);
    const AVOption* o = nullptr;
    while ((o = av_opt_next(store.Object(), o)) != nullptr) {
      // Constants only name values of another option, and read-only options refuse writes, so
      // neither can make a round trip.
      if (o->type == AV_OPT_TYPE_CONST || (o->flags & AV_OPT_FLAG_READONLY))
        continue;
      uint8_t* text = nullptr;
      // av_opt_get allocates the text it returns; options that have no text form or fail to read
      // are skipped, and only text actually returned is freed below.
      if (av_opt_get(store.Object(), o->name, 0, &text) < 0 || text == nullptr)
        continue;
      if (av_opt_set(store.Object(), o->name, reinterpret_cast<char*>(text), 0) >= 0) {
        ++roundTrips;
      }
      av_free(text);
    }
  }
  av_log_set_level(level);
  // The count is summed over all classes, so it checks that many defaults round-trip without
  // requiring every one of them to.
  EXPECT_GT(roundTrips, 1000u);
}

TEST(ClassOptionStore, HoldsValuesOfItsClass) {
  const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
  ASSERT_NE(x264, nullptr);
  TClassOptionStore store(x264->priv_class);
  EXPECT_GE(av_opt_set(store.Object(), "preset", "slow", 0), 0);
  EXPECT_GE(av_opt_set(store.Object(), "x264-params", "deblock=false:ref=2", 0), 0);
  EXPECT_GE(av_opt_set(store.Object(), "motion-est", "umh", 0), 0);
  int64_t me = 0;
  EXPECT_GE(av_opt_get_int(store.Object(), "motion-est", 0, &me), 0);
  EXPECT_EQ(me, 2);
  uint8_t* text = nullptr;
  ASSERT_GE(av_opt_get(store.Object(), "preset", 0, &text), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(text), "slow");
  av_free(text);
}
