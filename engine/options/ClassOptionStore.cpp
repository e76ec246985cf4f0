// Value store for the options of one AVClass.
#include "engine/options/ClassOptionStore.h"

#include <algorithm>
#include <cstddef>
#include <new>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace {

// Room past the last option's offset: covers the largest option value (a channel layout, a
// binary pointer with its length) with a wide margin.
constexpr size_t kTailRoom = 256;

size_t ObjectSize(const AVClass* AClass) {
  size_t last = sizeof(const AVClass*);
  // The logging code reads these two offsets when they are set.
  last = std::max(last, static_cast<size_t>(std::max(AClass->log_level_offset_offset, 0)));
  last = std::max(last, static_cast<size_t>(std::max(AClass->parent_log_context_offset, 0)));
  const AVOption* o = nullptr;
  while ((o = av_opt_next(&AClass, o)) != nullptr) {
    if (o->type == AV_OPT_TYPE_CONST)
      continue;
    last = std::max(last, static_cast<size_t>(std::max(o->offset, 0)));
  }
  return last + kTailRoom;
}

}  // namespace

TClassOptionStore::TClassOptionStore(const AVClass* AClass)
    : FClass(AClass), FObject(av_mallocz(ObjectSize(AClass))) {
  if (FObject == nullptr)
    throw std::bad_alloc();
  *static_cast<const AVClass**>(FObject) = AClass;
  av_opt_set_defaults(FObject);
}

TClassOptionStore::~TClassOptionStore() {
  av_opt_free(FObject);
  av_free(FObject);
}
