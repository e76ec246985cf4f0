// The job list kept on disk while the program runs, so that a crash, a kill or a lost display
// does not lose it: written on every change of the list (a temporary file renamed over the
// journal), removed after a normal close. A journal found at start was left by a program that
// did not end normally. One program at a time holds the journal (a lock on a file beside it);
// another one started meanwhile keeps no journal.
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "app/jobs/Job.h"

class TJobListModel;

// UI thread only.
class TJobJournal : public QObject {
  Q_OBJECT
 public:
  // The folder of the journal: $XDG_STATE_HOME/velnor, or ~/.local/state/velnor.
  static QString DefaultFolder();

  // Takes the journal in AFolder (made when missing) unless another program holds it, and reads
  // the list it holds. Nothing is written before Start.
  TJobJournal(TJobListModel& AJobs, const QString& AFolder, QObject* AParent = nullptr);
  // Lets go of the journal; its file stays as it is.
  ~TJobJournal() override;

  // This program holds the journal.
  bool Held() const { return FLock >= 0; }
  QString Path() const;
  // The jobs of the list found when the journal was taken, in their order: the inputs, profiles
  // and output names as they were, the finished ones FinishedEarlier, the others Waiting.
  // Entries that cannot be read are left out.
  const std::vector<TJob>& Left() const { return FLeft; }

  // Writes the list now and on every change from now on (held journal only).
  void Start();
  // Writes the list when it differs from what was written last; an empty list removes the file.
  void Save();
  // The list ended normally: the file goes and nothing is written any more.
  void Remove();

  // The list as the journal holds it, and back (Left's rules).
  static QByteArray Serialize(const TJobListModel& AJobs);
  static std::vector<TJob> Parse(const QByteArray& AText);

 signals:
  // A line for the diagnostic log (the journal could not be written).
  void LogLine(const QString& ALine);

 private:
  TJobListModel& FJobs;
  QString FFolder;
  int FLock = -1;  // descriptor of the lock file while the journal is held
  bool FStarted = false;
  QByteArray FWritten;  // the text written last
  std::vector<TJob> FLeft;
};
