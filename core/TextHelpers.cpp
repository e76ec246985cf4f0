// Small text helpers shared by the logger, the probe and the option system.
#include "core/TextHelpers.h"

std::string TrimText(const std::string& AText) {
  size_t b = 0;
  size_t e = AText.size();
  while (b < e && static_cast<unsigned char>(AText[b]) <= ' ')
    ++b;
  while (e > b && static_cast<unsigned char>(AText[e - 1]) <= ' ')
    --e;
  return AText.substr(b, e - b);
}

std::string LowerCase(const std::string& AText) {
  std::string s = AText;
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}
