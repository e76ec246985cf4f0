// Fixed reason texts for the media libraries' error codes.
#pragma once

#include <string>

// The reason for a negative library error code, e.g. "No such file or directory".
std::string MediaErrorReason(int ACode);
// AName, ": " and the reason, e.g. "clip.mp4: Invalid data found when processing input".
std::string MediaErrorText(const std::string& AName, int ACode);
