// Closing an output file of the tables: its last bytes, then its name or its removal.
#include "engine/transcode/TranscodeStreams.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/FFLogger.h"
#include "core/FFmpegException.h"
#include "core/MediaError.h"
#include "engine/transcode/TaskFailure.h"

void TOutputFile::Close() {
  if (!FileOpened || !Ctx || !Ctx->pb)
    return;
  const int closed = avio_closep(&Ctx->pb);
  struct stat st {};
  const bool regular = stat(WrittenName().c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // A part file whose last bytes could not be written is unfinished: it never takes the name.
  const bool unfinished = closed < 0 && Part.Active() && !RemoveOnClose;
  // A part file the task wrote no packet into (stopped before its first one) holds a header and
  // no picture or sound: it does not take the name either.
  const bool empty = Part.Active() && PacketsWritten == 0;
  const bool remove = RemoveOnClose || unfinished || empty || (regular && st.st_size == 0);
  int named = 0;
  if (Part.Active()) {
    if (remove)
      Part.Discard();
    else
      named = Part.Commit();
  } else if (remove && regular) {
    unlink(FileName.c_str());
  }
  if (closed < 0)
    throw TTaskFailure(OutputProblemOf(AVUNERROR(closed)),
                       MediaErrorText(FileName, closed) +
                           (unfinished ? " (the unfinished output was removed)" : ""));
  if (named != 0)
    throw TTaskFailure(OutputProblemOf(named), MediaErrorText(FileName, AVERROR(named)));
}

TOutputFile::~TOutputFile() {
  try {
    Close();
  } catch (const std::exception& e) {
    TFFLogger::Instance().Log(nullptr, llError, e.what());
  }
}
