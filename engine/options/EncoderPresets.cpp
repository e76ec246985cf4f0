// The built-in speed presets of the newer encoders and their quality options.
#include "engine/options/EncoderPresets.h"

#include <array>

#include "core/TextHelpers.h"

namespace {

// libx265 at "veryfast" converts 720p at about 20 pictures a second on two cores; its own
// log (written straight to the standard error) is kept to errors. SVT-AV1's preset 10 runs at
// about 40, libvpx-vp9 in real-time mode at speed 6 with row threads at about 50; slower
// settings of either fell below 15.
const std::array<TNamedPreset, 3>& EncoderPresets() {
  static const std::array<TNamedPreset, 3> kPresets = {{
      {"libx265-default", "preset=veryfast\nx265-params=log-level=error"},
      {"libsvtav1-default", "preset=10"},
      {"libvpx-vp9-default", "deadline=realtime\ncpu-used=6\nrow-mt=1"},
  }};
  return kPresets;
}

}  // namespace

const TNamedPreset* FindEncoderPreset(const std::string& AName) {
  const std::string name = LowerCase(AName);
  for (const TNamedPreset& preset : EncoderPresets()) {
    if (preset.Name == name)
      return &preset;
  }
  return nullptr;
}

TQualityOption QualityOptionOf(const std::string& ACodec) {
  if (ACodec == "libx264" || ACodec == "libx265" || ACodec == "libsvtav1")
    return {"crf", false};
  if (ACodec == "libvpx-vp9")
    return {"crf", true};
  return {};
}
