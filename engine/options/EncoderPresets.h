// What the engine gives the newer encoders (libx265, libsvtav1, libvpx-vp9) of its own: a
// built-in speed preset each, chosen so that a 720p minute converts in about a minute or less
// on two cores, and the option that carries a record's constant quality.
#pragma once

#include <string>

#include "engine/options/X264Presets.h"

// The built-in preset named AName ("libx265-default", ...), compared ignoring ASCII case;
// null when there is none. Its lines are option lines "name=value" as in a preset file.
const TNamedPreset* FindEncoderPreset(const std::string& AName);

// How a video encoder takes a constant quality: the option's name, and whether the bit rate
// has to be 0 for the encoder to use it (libvpx-vp9 otherwise takes the quality as a limit
// under the bit rate).
struct TQualityOption {
  const char* Name = nullptr;
  bool ZeroBitrate = false;
};
// The quality option of the encoder named ACodec; Name is null for an encoder without one.
TQualityOption QualityOptionOf(const std::string& ACodec);
