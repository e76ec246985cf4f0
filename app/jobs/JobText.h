// The texts a job row shows for times and sizes.
#pragma once

#include <cstdint>
#include <string>

// Whole seconds as "hh:mm:ss", each part at least two digits. Hours do not wrap at 24: a
// 25-hour file reads 25:00:00. Negative counts read as 0.
std::string SecToDate(int64_t ASeconds);

// The progress of a conversion: CurrentDuration × 100 div TotalDuration followed by "%" (the
// quotient truncated), or "N/A" when the total is not greater than 0.
std::string ProgressText(int64_t ACurrentUs, int64_t ATotalUs);

// A byte count in mebibytes rounded to hundredths (ties to even), in the shortest decimal form
// followed by "MB": 12943360 gives "12.34MB", 1572864 "1.5MB", 0 "0MB". A negative count (size
// unknown) gives "N/A".
std::string SizeText(int64_t ABytes);
