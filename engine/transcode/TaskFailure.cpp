// Causes of a task's end: what a failed write says of its output.
#include "engine/transcode/TaskFailure.h"

#include <cerrno>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

// Maps the errno of a failed write to the output problem that a TTaskFailure reports.
// ThrowOutputFailure uses it only when the writer kept an error; otherwise it throws a plain
// FFmpegException.
TOutputProblem OutputProblemOf(int AErrno) {
  switch (AErrno) {
    case ENOENT:
    case ENOTDIR:
      return TOutputProblem::FolderMissing;
    case EACCES:
    case EPERM:
    case EROFS:
      return TOutputProblem::ReadOnly;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return TOutputProblem::DiskFull;
    default:
      return TOutputProblem::Unknown;
  }
}

void ThrowOutputFailure(const std::string& AMessage, const AVIOContext* AWriter) {
  if (AWriter && AWriter->error < 0)
    throw TTaskFailure(OutputProblemOf(AVUNERROR(AWriter->error)), AMessage);
  throw FFmpegException(AMessage);
}
