// Reason texts for library error codes.
#include "core/MediaError.h"

#include <cerrno>

#include "core/TextFormat.h"

extern "C" {
#include <libavutil/error.h>
}

std::string MediaErrorReason(int ACode) {
  // Codes that share a meaning share a text; any other code, e.g. -1234, gives "Error number -1234
  // occurred".
  switch (ACode) {
    case AVERROR_PATCHWELCOME:
      return "Not yet implemented in FFmpeg";
    case AVERROR_PROTOCOL_NOT_FOUND:
      return "Unsupported network protocol";
    case AVERROR(EILSEQ):
    case AVERROR_DEMUXER_NOT_FOUND:
      return "Unknown format";
    case AVERROR(EDOM):
      return "Number syntax expected in filename";
    case AVERROR_EOF:
    case AVERROR(EPIPE):  // the code older releases gave for the end of a file
      return "End of file";
    case AVERROR(EINVAL):
    // Both a rejected argument and undecodable data get the same text.
    case AVERROR_INVALIDDATA:
      return "Invalid data found when processing input";
    case AVERROR(ENOMEM):
      return "Not enough memory";
    case AVERROR(EIO):
      return "I/O error";
    case AVERROR(ENOENT):
      return "No such file or directory";
    default:
      return FormatText("Error number %d occurred", ACode);
  }
}

std::string MediaErrorText(const std::string& AName, int ACode) {
  // E.g. "clip.mp4" with AVERROR(ENOENT) gives "clip.mp4: No such file or directory".
  return AName + ": " + MediaErrorReason(ACode);
}
