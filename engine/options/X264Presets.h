// The built-in named presets of the libx264 encoder: option lines written with the option
// names of the old codec library (translated by LegacyOptionMap.h when they are set).
#pragma once

#include <string>
#include <vector>

struct TNamedPreset {
  std::string Name;
  std::string Text;  // option lines "name=value", separated by line feeds
};

// The 36 presets, "libx264-baseline" to "libx264-veryslow_firstpass", in table order.
const std::vector<TNamedPreset>& NamedPresets();

// The preset named AName, compared ignoring ASCII case; null when there is none.
const TNamedPreset* FindNamedPreset(const std::string& AName);
