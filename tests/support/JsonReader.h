// Test helper: a strict reader of JSON text (RFC 8259), for the tools' --json lines. It refuses
// whatever a JSON parser must refuse (trailing commas, unescaped control characters, invalid
// escapes or UTF-8, text after the value), so that a test catches a line scripts could not read.
#pragma once

#include <map>
#include <string>
#include <vector>

struct TJson {
  enum class TKind { Null, Bool, Number, String, Array, Object };
  TKind Kind = TKind::Null;
  bool Bool = false;
  double Number = 0;
  std::string String;  // UTF-8
  std::vector<TJson> Items;
  std::map<std::string, TJson> Members;

  bool IsNull() const { return Kind == TKind::Null; }
  bool Has(const std::string& AName) const { return Members.count(AName) > 0; }
  // The member AName; a null value when there is none.
  const TJson& operator[](const std::string& AName) const;
};

// Reads AText as exactly one JSON value. False, with the position and what was wrong in AError,
// when it is not valid JSON.
bool ReadJson(const std::string& AText, TJson& AValue, std::string& AError);
