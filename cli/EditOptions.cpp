// Reading, checking and applying velnor-convert's edits.
#include "cli/EditOptions.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "core/TextFormat.h"

namespace {

// Whole digits "0".."9" of AText as a number; false for anything else (or nothing).
bool ParseDigits(const std::string& AText, int64_t& AValue) {
  // The 12-digit limit keeps values below 10^12, so whole * 1000000 in ParseSeconds stays well
  // inside int64. from_chars alone would accept a leading "-", which the digit check then refuses.
  if (AText.empty() || AText.size() > 12)
    return false;
  const char* end = AText.data() + AText.size();
  auto [ptr, ec] = std::from_chars(AText.data(), end, AValue);
  return ec == std::errc() && ptr == end &&
         AText.find_first_not_of("0123456789") == std::string::npos;
}

// Seconds with up to six decimals ("12", "12.5", "0.040") in µs.
bool ParseSeconds(const std::string& AText, int64_t& AMicros) {
  // "12.5" splits into whole "12" and fraction digits "5". ".5" is refused because its whole part
  // is empty.
  const size_t dot = AText.find('.');
  int64_t whole = 0;
  if (!ParseDigits(AText.substr(0, dot), whole))
    return false;
  int64_t fraction = 0;
  if (dot != std::string::npos) {
    std::string digits = AText.substr(dot + 1);
    // "12." (no decimals) and more than six decimals are refused.
    if (digits.empty() || digits.size() > 6 || !ParseDigits(digits, fraction))
      return false;
    // The fraction is padded to six places: "5" becomes 500000 and "040" becomes 40000, so "12.5"
    // gives 12,500,000 µs.
    for (size_t i = digits.size(); i < 6; ++i)
      fraction *= 10;
  }
  AMicros = whole * 1000000 + fraction;
  return true;
}

std::vector<std::string> SplitColons(const std::string& AText) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t colon = AText.find(':', from);
    // Empty parts are kept: "1::2" gives "1", "" and "2", and the digit checks then refuse the
    // empty one.
    parts.push_back(AText.substr(from, colon - from));
    if (colon == std::string::npos)
      return parts;
    from = colon + 1;
  }
}

}  // namespace

std::string EditUsage() {
  return R"(Editing (every output):
  --start TIME       the output begins with the picture shown at TIME of the input (exact
                     to the picture whatever the input's key-picture spacing)
  --end TIME         the output ends at TIME of the input; not with --duration
  --duration TIME    the output lasts TIME
  --rotate DEGREES turn the pictures 90, 180 or 270 degrees clockwise as they are shown
                     (an input's own display rotation is applied first); 90 and 270 swap the
                     output's width and height
  --hflip            mirror the pictures left to right (after --rotate)
  --vflip            mirror the pictures top to bottom (after --rotate)
  TIME is seconds (90, 12.5) or [HH:]MM:SS[.mmm] (01:30, 1:02:03.250). An end that is not
  after the start, a start past the end of an input, or another --rotate, is a usage error:
  nothing is written.
)";
}

bool TEditArgs::NeedsInput() const {
  // Only a start or an end makes this true; a duration, rotation or mirror alone does not.
  return Start != AV_UNSET_TIME || End != AV_UNSET_TIME;
}

bool ParseTimeArg(const std::string& AText, int64_t& AMicros) {
  const std::vector<std::string> parts = SplitColons(AText);
  if (parts.size() > 3)
    return false;
  int64_t seconds = 0;
  if (!ParseSeconds(parts.back(), seconds))
    return false;
  // Plain seconds have no upper limit: "90" is 90,000,000 µs.
  if (parts.size() == 1) {
    AMicros = seconds;
    return true;
  }
  // Minutes and seconds of a clock time stay below 60; hours are not limited.
  int64_t minutes = 0;
  int64_t hours = 0;
  if (seconds >= 60 * 1000000 || !ParseDigits(parts[parts.size() - 2], minutes) ||
      (parts.size() == 3 && (minutes >= 60 || !ParseDigits(parts[0], hours))))
    return false;
  // "1:02:03.250" gives seconds 3,250,000, minutes 2 and hours 1, so (62*60)*1000000 + 3,250,000 =
  // 3,723,250,000 µs.
  AMicros = ((hours * 60 + minutes) * 60) * 1000000 + seconds;
  return true;
}

std::string EditTimeText(int64_t AMicros) {
  // Truncated to whole milliseconds: 3,723,250,000 µs prints "01:02:03.250".
  const int64_t ms = AMicros / 1000;
  return FormatText("%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                    static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                    static_cast<long long>(ms % 1000));
}

bool IsEditOption(const std::string& AName) {
  return AName == "--start" || AName == "--end" || AName == "--duration" || AName == "--rotate";
}

// Returns false for any other argument, so SetSwitch can report that the argument is not a switch.
bool SetEditSwitch(const std::string& AArg, TEditArgs& AEdits) {
  if (AArg == "--hflip")
    AEdits.MirrorHorizontal = true;
  else if (AArg == "--vflip")
    AEdits.MirrorVertical = true;
  else
    return false;
  return true;
}

namespace {

// Exact strings only: "90" matches, while "+90", "-90" and "450" do not. ATurn is unchanged on
// failure.
bool ParseTurn(const std::string& AText, TPictureTurn& ATurn) {
  static const std::pair<const char*, TPictureTurn> kTurns[] = {
      {"90", TPictureTurn::Quarter},
      {"180", TPictureTurn::Half},
      {"270", TPictureTurn::ThreeQuarters}};
  for (const auto& [text, turn] : kTurns) {
    if (AText == text) {
      ATurn = turn;
      return true;
    }
  }
  return false;
}

}  // namespace

bool SetEditOption(const std::string& AName, const std::string& AValue, TEditArgs& AEdits,
                   std::string& AError) {
  if (AName == "--rotate") {
    if (!ParseTurn(AValue, AEdits.Turn))
      AError = "--rotate must be 90, 180 or 270 (degrees clockwise), not '" + AValue + "'";
    return AError.empty();
  }
  // Every edit option except --rotate is a time. IsEditOption limits the names, so anything that
  // is not --start or --end lands in Duration.
  int64_t& target = AName == "--start" ? AEdits.Start
                    : AName == "--end" ? AEdits.End
                                       : AEdits.Duration;
  if (!ParseTimeArg(AValue, target))
    AError =
        AName + " needs a time as seconds (90, 12.5) or [HH:]MM:SS[.mmm], not '" + AValue + "'";
  return AError.empty();
}

bool CheckEditArgs(const TEditArgs& AEdits, std::string& AError) {
  // An unset start counts as 0, so "--end 0" alone fails as not after the start.
  const int64_t start = AEdits.Start != AV_UNSET_TIME ? AEdits.Start : 0;
  if (AEdits.End != AV_UNSET_TIME && AEdits.Duration != AV_UNSET_TIME)
    AError = "--end and --duration exclude each other";
  else if (AEdits.End != AV_UNSET_TIME && AEdits.End <= start)
    AError = "--end " + EditTimeText(AEdits.End) + " is not after the start " + EditTimeText(start);
  else if (AEdits.Duration == 0)
    AError = "--duration must be longer than 0";
  return AError.empty();
}

bool CheckEditsForInput(const TEditArgs& AEdits, const std::string& AInput, int64_t ADuration,
                        std::string& AError) {
  // An unknown or zero input length skips the check. A start equal to the length already counts as
  // past the end.
  if (ADuration > 0 && AEdits.Start != AV_UNSET_TIME && AEdits.Start >= ADuration)
    AError = "--start " + EditTimeText(AEdits.Start) + " is past the end of " + AInput + " (" +
             EditTimeText(ADuration) + ")";
  return AError.empty();
}

void ApplyEdits(const TEditArgs& AEdits, TOutputOptions& ARecord) {
  // Turn and the mirrors are always copied, replacing the record's values even when no edit was
  // given. TimeStart is set only when --start was.
  ARecord.Turn = AEdits.Turn;
  ARecord.MirrorHorizontal = AEdits.MirrorHorizontal;
  ARecord.MirrorVertical = AEdits.MirrorVertical;
  if (AEdits.Start != AV_UNSET_TIME)
    ARecord.TimeStart = AEdits.Start;
  const int64_t start = AEdits.Start != AV_UNSET_TIME ? AEdits.Start : 0;
  // A duration is used as it stands; otherwise the length is the end minus the start, so --start
  // 10 --end 25 gives 15,000,000 µs.
  if (AEdits.Duration != AV_UNSET_TIME)
    ARecord.TimeLength = AEdits.Duration;
  else if (AEdits.End != AV_UNSET_TIME)
    ARecord.TimeLength = AEdits.End - start;
}
