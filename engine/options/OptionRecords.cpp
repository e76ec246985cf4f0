// Resetting option records and reading ExtOptions text.
#include "engine/options/OptionRecords.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/TextHelpers.h"

extern "C" {
#include <libavutil/parseutils.h>
}

// Assigning a value-initialised record restores every field to its default.
void ResetInputOptions(TInputOptions& AOptions) {
  AOptions = TInputOptions{};
}

void ResetOutputOptions(TOutputOptions& AOptions) {
  AOptions = TOutputOptions{};
}

namespace {

// The whole text with its line ends made LF and its outer blanks and control characters cut.
std::string NormaliseLines(const std::string& AText) {
  // Trimming happens before splitting, so leading and trailing blank lines never become lines.
  const std::string text = TrimText(AText);
  const size_t e = text.size();
  std::string out;
  out.reserve(e);
  static const std::string kCRLF = "<CRLF>";
  for (size_t i = 0; i < e; ++i) {
    // A lone CR, a CR LF pair and the literal text "<CRLF>" each become one LF; "a\r\nb<CRLF>c"
    // becomes "a\nb\nc".
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < e && text[i + 1] == '\n')
        ++i;
    } else if (text.compare(i, kCRLF.size(), kCRLF) == 0) {
      out += '\n';
      // One less than the marker length, because the loop's ++i steps past its last character.
      i += kCRLF.size() - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<std::string> SplitLines(const std::string& AText) {
  std::vector<std::string> lines;
  const std::string text = NormaliseLines(AText);
  // Empty text gives no lines at all, while an inner empty line, as in "a\n\nb", gives an empty
  // string.
  if (text.empty())
    return lines;
  size_t start = 0;
  for (;;) {
    size_t lf = text.find('\n', start);
    // On the last line lf is npos and substr takes the rest of the text.
    lines.push_back(text.substr(start, lf == std::string::npos ? std::string::npos : lf - start));
    if (lf == std::string::npos)
      break;
    start = lf + 1;
  }
  return lines;
}

// Splits at the first '=', so "x=a=b" gives name "x" and value "a=b"; a line without '=' is all
// name with an empty value. Nothing is trimmed.
TExtOption SplitOption(const std::string& ALine) {
  const size_t eq = ALine.find('=');
  if (eq == std::string::npos)
    return {ALine, ""};
  return {ALine.substr(0, eq), ALine.substr(eq + 1)};
}

// A whole decimal integer, or the unset time when the text is not one.
int64_t TimeFromText(const std::string& AText) {
  if (AText.empty())
    return AV_UNSET_TIME;
  // errno is cleared because strtoll sets it only on overflow; the checks refuse overflow, text
  // without digits and trailing characters, so "12s" gives AV_UNSET_TIME.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(AText.c_str(), &end, 10);
  if (errno != 0 || end == AText.c_str() || *end != '\0')
    return AV_UNSET_TIME;
  return v;
}

}  // namespace

std::optional<TFrameSize> ParseFrameSize(const std::string& AText) {
  int width = 0;
  int height = 0;
  if (av_parse_video_size(&width, &height, AText.c_str()) < 0)
    return std::nullopt;
  return TFrameSize{width, height};
}

std::optional<AVRational> ParseFrameRate(const std::string& AText) {
  AVRational rate{0, 0};
  if (av_parse_video_rate(&rate, AText.c_str()) < 0)
    return std::nullopt;
  return rate;
}

namespace {

// Leading decimal integer of AText (blanks skipped, stops at the first non-digit), or nothing
// when it does not fit an int.
std::optional<int> LeadingInt(const std::string& AText) {
  errno = 0;
  // errno catches overflow of long, the range check values that fit a long but not an int;
  // trailing text is ignored, so "16abc" gives 16.
  const long v = std::strtol(AText.c_str(), nullptr, 10);
  if (errno != 0 || v < INT_MIN || v > INT_MAX)
    return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

std::optional<AVRational> ParseAspectRatio(const std::string& AText) {
  const size_t colon = AText.find(':');
  if (colon != std::string::npos) {
    const std::optional<int> x = LeadingInt(AText.substr(0, colon));
    const std::optional<int> y = LeadingInt(AText.substr(colon + 1));
    // Example: "16:9" gives 16/9; "0:1", "4:0" and "4:-3" are refused, while a negative first
    // number passes.
    if (!x || !y || *y <= 0 || *x == 0)
      return std::nullopt;
    return AVRational{*x, *y};
  }
  double v = 0.0;
  const char* first = AText.data();
  const char* last = first + AText.size();
  // The whole text must be a number with no leading blanks; zero, infinities and NaN are refused,
  // then av_d2q turns the value into a rational with terms up to INT_MAX.
  const auto [end, error] = std::from_chars(first, last, v);
  if (error != std::errc() || end != last || v == 0.0 || !std::isfinite(v))
    return std::nullopt;
  return av_d2q(v, INT_MAX);
}

std::string FrameSizeText(TFrameSize ASize) {
  return std::to_string(ASize.Width) + "x" + std::to_string(ASize.Height);
}

std::string FrameRateText(AVRational ARate) {
  // Rates with denominator 1 print as integers; others get three decimals with trailing zeros and
  // a bare point cut: 30000/1001 gives "29.970" then "29.97", 50/2 gives "25.000" then "25".
  if (ARate.den == 1)
    return std::to_string(ARate.num);
  char text[32] = {};
  std::snprintf(text, sizeof text, "%.3f", av_q2d(ARate));
  std::string out = text;
  out.erase(out.find_last_not_of('0') + 1);
  if (!out.empty() && out.back() == '.')
    out.pop_back();
  return out;
}

std::vector<TExtOption> ParseExtOptions(const std::string& AText) {
  std::vector<TExtOption> options;
  for (const std::string& line : SplitLines(AText))
    options.push_back(SplitOption(line));
  return options;
}

// Only "timestart", in any case, is taken out, the last one winning; every other line, even one
// without '=', is kept verbatim with an LF in ExtOptions.
TInputOptions InputOptionsFromText(const std::string& AExtOptions) {
  TInputOptions o;
  for (const std::string& line : SplitLines(AExtOptions)) {
    const TExtOption opt = SplitOption(line);
    if (LowerCase(opt.Name) == "timestart") {
      o.TimeStart = TimeFromText(opt.Value);
    } else {
      o.ExtOptions += line + "\n";
    }
  }
  return o;
}

TOutputOptions OutputOptionsFromText(const std::string& AExtOptions) {
  TOutputOptions o;
  for (const std::string& line : SplitLines(AExtOptions)) {
    const TExtOption opt = SplitOption(line);
    const std::string name = LowerCase(opt.Name);
    if (name == "timestart") {
      o.TimeStart = TimeFromText(opt.Value);
    } else if (name == "timelength") {
      o.TimeLength = TimeFromText(opt.Value);
    } else if (name == "hook" || name == "customhook") {
      // The hook and join flags are set whatever the value, so "join=0" also sets Join.
      o.CustomHook = true;
    } else if (name == "join") {
      o.Join = true;
    } else {
      o.ExtOptions += line + "\n";
    }
  }
  return o;
}
