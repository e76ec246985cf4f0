// Time and size texts of the job rows.
#include "app/jobs/JobText.h"

#include <cstdio>

std::string SecToDate(int64_t ASeconds) {
  // Negative counts are clamped to 0 first, so they read "00:00:00".
  const int64_t s = ASeconds < 0 ? 0 : ASeconds;
  char text[32] = {};
  // The ".2" precision pads each part to at least two digits, so 3725 gives "01:02:05". Hours are
  // not reduced modulo 24.
  std::snprintf(text, sizeof text, "%.2lld:%.2lld:%.2lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return text;
}

std::string ProgressText(int64_t ACurrentUs, int64_t ATotalUs) {
  if (ATotalUs <= 0)
    return "N/A";
  // The quotient is truncated: 1 of 3 gives "33%". A current time past the total gives more than
  // 100%.
  return std::to_string(ACurrentUs * 100 / ATotalUs) + "%";
}

std::string SizeText(int64_t ABytes) {
  if (ABytes < 0)
    return "N/A";
  // Hundredths of a mebibyte, rounded to nearest with ties to even, in exact integers.
  constexpr uint64_t kMiB = 1024 * 1024;
  const auto bytes = static_cast<uint64_t>(ABytes);
  // Whole mebibytes and the remainder are scaled separately, so the multiplication by 100 only
  // ever applies to a value below kMiB. Example: 12943360 is 12 MiB and 360448 bytes, which gives
  // 1200 + 34 hundredths with a rest of 393216.
  const uint64_t scaledRest = bytes % kMiB * 100;
  uint64_t hundredths = bytes / kMiB * 100 + scaledRest / kMiB;
  const uint64_t rest = scaledRest % kMiB;
  // In the example, twice the rest (786432) is below kMiB, so 1234 stays and the result reads
  // "12.34".
  if (rest * 2 > kMiB || (rest * 2 == kMiB && hundredths % 2 == 1))
    ++hundredths;
  std::string text = std::to_string(hundredths / 100);
  const uint64_t fraction = hundredths % 100;
  // Trailing zeros of the fraction are dropped: 150 hundredths gives "1.5", and 100 gives "1".
  if (fraction != 0) {
    text += '.';
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0)
      text += static_cast<char>('0' + fraction % 10);
  }
  return text + "MB";
}
