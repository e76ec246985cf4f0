// The check of a finished task's output: the file is opened again with the probe, which must
// find the streams the task made and the duration it should have.
#pragma once

#include <cstdint>
#include <string>

#include "engine/task/FFmpegTask.h"

// Opens ACheck.FileName with a probe (no decoding) and compares it with what the task made:
// at least the video, audio and subtitle streams it created, and, when the converted duration
// and the file's are both known, a duration that falls short of the converted one by no more
// than DurationTolerance (a longer file has lost nothing); when ExpectedPictures is given, at
// least that many video packets less 2 % (at least two).
// Returns an empty text when the file is as expected, else a message that names the file and
// says what differed. Any thread; takes the codec lock like every
// stream-information probe.
std::string VerifyOutput(const TOutputCheck& ACheck);
