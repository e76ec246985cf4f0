// The texts a job's state gives.
#include "app/jobs/Job.h"

#include <QtGlobal>

#include "app/i18n/Translations.h"
#include "app/jobs/JobText.h"

// Converting and Paused leave the switch and show the last report's progress, or nothing before
// one. Stopped puts the same progress text into the "%1" of its translated phrase.
std::string ProgressCellText(const TJob& AJob) {
  switch (AJob.State) {
    case TJobState::Waiting:
      return {};
    case TJobState::Finished:
    case TJobState::FinishedEarlier:
      return "100%";
    case TJobState::Failed:
    case TJobState::Refused:
      return Translated("TJob", QT_TRANSLATE_NOOP("TJob", "失败"));
    case TJobState::NotStarted:
      return Translated("TJob", QT_TRANSLATE_NOOP("TJob", "未开始"));
    case TJobState::Stopped:
      return AJob.Progress.Reported
                 ? Translated("TJob", QT_TRANSLATE_NOOP("TJob", "已停止 %1"),
                              {ProgressText(AJob.Progress.CurrentUs, AJob.Progress.TotalUs)})
                 : Translated("TJob", QT_TRANSLATE_NOOP("TJob", "已停止"));
    case TJobState::Converting:
    case TJobState::Paused:
      break;
  }
  if (!AJob.Progress.Reported)
    return {};
  return ProgressText(AJob.Progress.CurrentUs, AJob.Progress.TotalUs);
}
