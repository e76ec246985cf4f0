// The JSON the command-line tools print with --json: one object per line, its members in the
// order they are added. Texts are written as valid UTF-8 JSON strings whatever bytes they hold
// (a file name that is not UTF-8 has its stray bytes shown as U+FFFD).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// AText as a JSON string, quotes included.
std::string JsonString(const std::string& AText);

// AValue as a JSON number with up to ADecimals decimals (trailing zeros dropped); null when it
// is not finite.
std::string JsonNumber(double AValue, int ADecimals);

class TJsonObject {
 public:
  TJsonObject& Str(const std::string& AName, const std::string& AValue);
  // A string member, or null when AValue is empty.
  TJsonObject& StrOrNull(const std::string& AName, const std::string& AValue);
  TJsonObject& Int(const std::string& AName, int64_t AValue);
  TJsonObject& Num(const std::string& AName, double AValue, int ADecimals);
  TJsonObject& Bool(const std::string& AName, bool AValue);
  TJsonObject& Null(const std::string& AName);
  // AJson is JSON text already (an object or an array).
  TJsonObject& Raw(const std::string& AName, const std::string& AJson);
  bool Empty() const { return FText.empty(); }
  // "{...}" on one line.
  std::string Text() const { return "{" + FText + "}"; }

 private:
  TJsonObject& Member(const std::string& AName, const std::string& AJson);
  std::string FText;
};

// "[a,b,...]" of JSON texts.
std::string JsonArray(const std::vector<std::string>& AItems);
