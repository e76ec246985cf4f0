// JSON text for the tools' --json output.
#include "cli/JsonWriter.h"

#include <cmath>
#include <cstdio>

namespace {

// The length of the UTF-8 sequence that starts at AText[APos], 0 when it is not a valid one
// (a stray continuation byte, an overlong form, a surrogate, or beyond U+10FFFF).
size_t Utf8Length(const std::string& AText, size_t APos) {
  // APos must be inside AText; JsonString calls this only with i < size.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(AText[i]); };
  const unsigned char lead = byte(APos);
  size_t length = 0;
  uint32_t code = 0;
  if (lead < 0x80)
    return 1;
  // 0xC0 and 0xC1 are left out because they can only start overlong two-byte forms, and 0xF5 and
  // above because they would exceed U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is invalid.
  if (APos + length > AText.size())
    return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(APos + i) & 0xC0u) != 0x80u)
      return 0;
    code = (code << 6) | (byte(APos + i) & 0x3Fu);
  }
  // Three- and four-byte overlong forms are caught from the decoded value, as are UTF-16
  // surrogates and values above U+10FFFF.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
    return 0;
  return length;
}

}  // namespace

std::string JsonString(const std::string& AText) {
  std::string out = "\"";
  for (size_t i = 0; i < AText.size();) {
    const unsigned char c = static_cast<unsigned char>(AText[i]);
    const size_t length = Utf8Length(AText, i);
    if (length == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    // Valid multi-byte sequences are copied unchanged, since JSON text may hold UTF-8.
    if (length > 1) {
      out.append(AText, i, length);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
    i += length;
  }
  return out + "\"";
}

std::string JsonNumber(double AValue, int ADecimals) {
  // Infinity and NaN have no JSON form, so they are written as null.
  if (!std::isfinite(AValue))
    return "null";
  char text[64];
  // Fixed decimals are printed, then trailing zeros and a bare point are trimmed: with 3 decimals,
  // 1.5 prints "1.500" and becomes "1.5", and 2.0 becomes "2".
  std::snprintf(text, sizeof text, "%.*f", ADecimals, AValue);
  std::string out = text;
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0')
      out.pop_back();
    if (out.back() == '.')
      out.pop_back();
  }
  // A small negative value that rounds to zero, such as -0.0004 at 3 decimals, prints "-0" and is
  // written as "0".
  return out == "-0" ? "0" : out;
}

TJsonObject& TJsonObject::Member(const std::string& AName, const std::string& AJson) {
  // A comma goes before every member but the first, and FText holds the members in call order.
  if (!FText.empty())
    FText += ',';
  FText += JsonString(AName) + ":" + AJson;
  return *this;
}

TJsonObject& TJsonObject::Str(const std::string& AName, const std::string& AValue) {
  return Member(AName, JsonString(AValue));
}

TJsonObject& TJsonObject::StrOrNull(const std::string& AName, const std::string& AValue) {
  return Member(AName, AValue.empty() ? "null" : JsonString(AValue));
}

TJsonObject& TJsonObject::Int(const std::string& AName, int64_t AValue) {
  return Member(AName, std::to_string(AValue));
}

TJsonObject& TJsonObject::Num(const std::string& AName, double AValue, int ADecimals) {
  return Member(AName, JsonNumber(AValue, ADecimals));
}

TJsonObject& TJsonObject::Bool(const std::string& AName, bool AValue) {
  return Member(AName, AValue ? "true" : "false");
}

TJsonObject& TJsonObject::Null(const std::string& AName) {
  return Member(AName, "null");
}

TJsonObject& TJsonObject::Raw(const std::string& AName, const std::string& AJson) {
  return Member(AName, AJson);
}

// Items are expected to be JSON already and are joined without escaping.
std::string JsonArray(const std::vector<std::string>& AItems) {
  std::string out = "[";
  for (size_t i = 0; i < AItems.size(); ++i)
    out += (i > 0 ? "," : "") + AItems[i];
  return out + "]";
}
