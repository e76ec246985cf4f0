// Resetting option records and reading ExtOptions text.
#include "engine/options/OptionRecords.h"

#include <cerrno>
#include <cstdlib>

#include "core/TextHelpers.h"

void ResetInputOptions(TInputOptions& AOptions) {
  AOptions = TInputOptions{};
}

void ResetOutputOptions(TOutputOptions& AOptions) {
  AOptions = TOutputOptions{};
}

namespace {

// The whole text with its line ends made LF and its outer blanks and control characters cut.
std::string NormaliseLines(const std::string& AText) {
  const std::string text = TrimText(AText);
  const size_t e = text.size();
  std::string out;
  out.reserve(e);
  static const std::string kCRLF = "<CRLF>";
  for (size_t i = 0; i < e; ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < e && text[i + 1] == '\n')
        ++i;
    } else if (text.compare(i, kCRLF.size(), kCRLF) == 0) {
      out += '\n';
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
  if (text.empty())
    return lines;
  size_t start = 0;
  for (;;) {
    size_t lf = text.find('\n', start);
    lines.push_back(text.substr(start, lf == std::string::npos ? std::string::npos : lf - start));
    if (lf == std::string::npos)
      break;
    start = lf + 1;
  }
  return lines;
}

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
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(AText.c_str(), &end, 10);
  if (errno != 0 || end == AText.c_str() || *end != '\0')
    return AV_UNSET_TIME;
  return v;
}

}  // namespace

std::vector<TExtOption> ParseExtOptions(const std::string& AText) {
  std::vector<TExtOption> options;
  for (const std::string& line : SplitLines(AText))
    options.push_back(SplitOption(line));
  return options;
}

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
      o.CustomHook = true;
    } else if (name == "join") {
      o.Join = true;
    } else {
      o.ExtOptions += line + "\n";
    }
  }
  return o;
}
