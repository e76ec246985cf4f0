// A strict JSON reader for tests.
#include "JsonReader.h"

#include <cstdint>
#include <cstdlib>

namespace {

class TReader {
 public:
  explicit TReader(const std::string& AText) : FText(AText) {}

  // Reads one value, skips trailing whitespace through the comma operator, and then requires the
  // end of the text. For "1 2", Number stops at 1, Space moves to 2, and the result is "at 2: text
  // after". The position in AError is wherever the cursor stood when reading stopped.
  bool Document(TJson& AValue, std::string& AError) {
    const bool ok = Value(AValue, 0) && (Space(), FPos == FText.size() || Fail("text after"));
    if (!ok)
      AError = "at " + std::to_string(FPos) + ": " + FError;
    return ok;
  }

 private:
  // Only the first failure is kept, so an outer message cannot hide the inner cause. For example,
  // when String fails with "unended string", the later "member name expected" is dropped. It
  // returns false so callers can write return Fail(...).
  bool Fail(const std::string& AWhat) {
    if (FError.empty())
      FError = AWhat;
    return false;
  }
  void Space() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t' ||
                                   FText[FPos] == '\n' || FText[FPos] == '\r'))
      ++FPos;
  }
  // Whitespace before the character is consumed even when the character does not match; every
  // caller skips whitespace there anyway.
  bool Take(char AChar) {
    Space();
    if (FPos < FText.size() && FText[FPos] == AChar) {
      ++FPos;
      return true;
    }
    return false;
  }
  // compare clamps its length at the end of the text, so a cut-off literal such as "tru" fails
  // instead of reading past the end.
  bool Word(const char* AWord) {
    const std::string word = AWord;
    if (FText.compare(FPos, word.size(), word) != 0)
      return Fail("bad literal");
    FPos += word.size();
    return true;
  }

  // The depth limit bounds recursion on deeply nested arrays or objects. A character that starts
  // no other kind falls through to Number, which fails with "number expected".
  bool Value(TJson& AValue, int ADepth) {
    if (ADepth > 64)
      return Fail("nested too deep");
    Space();
    if (FPos >= FText.size())
      return Fail("value expected");
    const char c = FText[FPos];
    if (c == '{')
      return Object(AValue, ADepth);
    if (c == '[')
      return Array(AValue, ADepth);
    if (c == '"') {
      AValue.Kind = TJson::TKind::String;
      return String(AValue.String);
    }
    if (c == 't' || c == 'f') {
      // Kind and Bool are set before the literal is checked; a bad literal fails the whole
      // document anyway.
      AValue.Kind = TJson::TKind::Bool;
      AValue.Bool = c == 't';
      return Word(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      AValue.Kind = TJson::TKind::Null;
      return Word("null");
    }
    return Number(AValue);
  }

  // The caller guarantees FPos is on '{', which the increment skips. Members[name] creates the
  // entry before its value is read.
  bool Object(TJson& AValue, int ADepth) {
    AValue.Kind = TJson::TKind::Object;
    ++FPos;
    if (Take('}'))
      return true;
    do {
      Space();
      std::string name;
      // String assumes it starts on an opening quote, so the quote is checked first. In {"a":1,}
      // the '}' after the comma fails here.
      if (FPos >= FText.size() || FText[FPos] != '"' || !String(name))
        return Fail("member name expected");
      if (!Take(':'))
        return Fail("':' expected");
      // A name that appears twice is refused instead of letting the later value replace the
      // earlier one.
      if (AValue.Members.count(name) > 0)
        return Fail("member " + name + " twice");
      if (!Value(AValue.Members[name], ADepth + 1))
        return false;
    } while (Take(','));
    return Take('}') || Fail("'}' expected");
  }

  // A trailing comma, as in [1,], reaches Value at ']', and Number refuses it.
  bool Array(TJson& AValue, int ADepth) {
    AValue.Kind = TJson::TKind::Array;
    ++FPos;
    if (Take(']'))
      return true;
    do {
      AValue.Items.emplace_back();
      if (!Value(AValue.Items.back(), ADepth + 1))
        return false;
    } while (Take(','));
    return Take(']') || Fail("']' expected");
  }

  // Follows the JSON number grammar: an optional '-', then a single 0 or a run of digits, an
  // optional fraction and an optional exponent. "+1" and ".5" fail. In "01" only the 0 is read, so
  // the caller fails on the leftover '1'. strtod converts only the checked substring.
  bool Number(TJson& AValue) {
    const size_t start = FPos;
    const auto digits = [&] {
      const size_t from = FPos;
      while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9')
        ++FPos;
      return FPos > from;
    };
    if (FPos < FText.size() && FText[FPos] == '-')
      ++FPos;
    if (FPos < FText.size() && FText[FPos] == '0')
      ++FPos;
    else if (!digits())
      return Fail("number expected");
    // The comma operator steps past '.' before requiring at least one digit, so "1." fails.
    if (FPos < FText.size() && FText[FPos] == '.' && (++FPos, !digits()))
      return Fail("digits expected after '.'");
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      ++FPos;
      if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-'))
        ++FPos;
      if (!digits())
        return Fail("exponent expected");
    }
    AValue.Kind = TJson::TKind::Number;
    AValue.Number = std::strtod(FText.substr(start, FPos - start).c_str(), nullptr);
    return true;
  }

  // Consumes exactly four hex digits, most significant first; for example "00e9" gives 0xE9 (233).
  bool Hex4(uint32_t& ACode) {
    if (FPos + 4 > FText.size())
      return Fail("\\u needs four hex digits");
    ACode = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = FText[FPos++];
      const int v = h >= '0' && h <= '9'   ? h - '0'
                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                           : -1;
      if (v < 0)
        return Fail("bad hex digit");
      ACode = ACode * 16 + static_cast<uint32_t>(v);
    }
    return true;
  }

  // Encodes a code point as one to four UTF-8 bytes. For example, 0xE9 becomes 0xC3 (0xC0 |
  // 0xE9>>6) followed by 0xA9 (0x80 | 0x29).
  static void Utf8(uint32_t ACode, std::string& AOut) {
    if (ACode < 0x80) {
      AOut += static_cast<char>(ACode);
    } else if (ACode < 0x800) {
      AOut += static_cast<char>(0xC0 | (ACode >> 6));
      AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    } else if (ACode < 0x10000) {
      AOut += static_cast<char>(0xE0 | (ACode >> 12));
      AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
      AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    } else {
      AOut += static_cast<char>(0xF0 | (ACode >> 18));
      AOut += static_cast<char>(0x80 | ((ACode >> 12) & 0x3F));
      AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
      AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    }
  }

  // Called with FPos just past the backslash. A single-character escape maps through its position
  // in kFrom to the same position in kTo.
  bool Escape(std::string& AOut) {
    if (FPos >= FText.size())
      return Fail("unended escape");
    const char e = FText[FPos++];
    static const std::string kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
    if (const size_t at = kFrom.find(e); e != 'u' && at != std::string::npos) {
      AOut += kTo[at];
      return true;
    }
    uint32_t code = 0;
    if (e != 'u' || !Hex4(code))
      return Fail("bad escape");
    if (code >= 0xD800 && code <= 0xDBFF) {
      uint32_t low = 0;
      if (FText.compare(FPos, 2, "\\u") != 0 || (FPos += 2, !Hex4(low)) || low < 0xDC00 ||
          low > 0xDFFF)
        return Fail("lone surrogate");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return Fail("lone surrogate");
    }
    Utf8(code, AOut);
    return true;
  }

  // A raw UTF-8 sequence inside a string, checked.
  bool RawUtf8(std::string& AOut) {
    // The lead byte fixes the sequence length. Continuation bytes, 0xC0, 0xC1 and 0xF5 and above
    // give length 0 and are refused. Each following byte must have the form 10xxxxxx. Valid bytes
    // are copied unchanged.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(FText[i]); };
    const unsigned char lead = byte(FPos);
    const size_t length = lead < 0x80                    ? 1
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || FPos + length > FText.size())
      return Fail("invalid UTF-8");
    for (size_t i = 1; i < length; ++i)
      if ((byte(FPos + i) & 0xC0) != 0x80)
        return Fail("invalid UTF-8");
    AOut.append(FText, FPos, length);
    FPos += length;
    return true;
  }

  // Called with FPos on the opening quote. Raw control characters must be escaped, and reaching
  // the end of the text before a closing quote fails.
  bool String(std::string& AOut) {
    ++FPos;  // the opening quote
    while (FPos < FText.size()) {
      const unsigned char c = static_cast<unsigned char>(FText[FPos]);
      if (c == '"') {
        ++FPos;
        return true;
      }
      if (c < 0x20)
        return Fail("control character in a string");
      if (c == '\\') {
        ++FPos;
        if (!Escape(AOut))
          return false;
      } else if (!RawUtf8(AOut)) {
        return false;
      }
    }
    return Fail("unended string");
  }

  // The reader only refers to the caller's text, so that text must outlive the reader. The
  // temporary in ReadJson meets this.
  const std::string& FText;
  size_t FPos = 0;
  std::string FError;
};

}  // namespace

// A missing member yields a shared null that has no members, so chained lookups such as
// v["a"]["b"] on absent names return null without inserting anything.
const TJson& TJson::operator[](const std::string& AName) const {
  static const TJson kNull;
  const auto it = Members.find(AName);
  return it == Members.end() ? kNull : it->second;
}

bool ReadJson(const std::string& AText, TJson& AValue, std::string& AError) {
  // Reset so nothing from an earlier value survives. After a failure AValue may hold a partly read
  // value.
  AValue = TJson();
  return TReader(AText).Document(AValue, AError);
}
