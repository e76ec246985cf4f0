// The job list's journal: a JSON file written atomically, and the lock that makes it one
// program's.
#include "app/jobs/JobJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <optional>

#include "app/jobs/JobListModel.h"
#include "app/jobs/JobPlan.h"
#include "app/jobs/OutputNaming.h"

namespace {

const QString kJournalName = QStringLiteral("joblist.json");
const QString kLockName = QStringLiteral("joblist.lock");
constexpr int kVersion = 1;

// One list row as a JSON object. Progress and message are not written, so Save's text changes only
// when a job's input, profile, output name or finished-ness changes.
QJsonObject JobObject(const TJob& AJob) {
  QJsonArray choices;
  for (const int32_t choice : AJob.Profile.Choices)
    choices.append(choice);
  return QJsonObject{
      {QStringLiteral("input"), QString::fromStdString(AJob.Input.Path)},
      {QStringLiteral("durationUs"), static_cast<double>(AJob.Input.DurationUs)},
      {QStringLiteral("sizeBytes"), static_cast<double>(AJob.Input.SizeBytes)},
      {QStringLiteral("profile"), AJob.Profile.ProfileNumber},
      {QStringLiteral("choices"), choices},
      {QStringLiteral("output"), QString::fromStdString(AJob.OutputName)},
      {QStringLiteral("finished"),
       AJob.State == TJobState::Finished || AJob.State == TJobState::FinishedEarlier},
  };
}

// The job of one entry; nothing when the entry is not one this program wrote.
std::optional<TJob> JobOf(const QJsonObject& AEntry) {
  TJob job;
  job.Input.Path = AEntry.value(QStringLiteral("input")).toString().toStdString();
  job.Input.DurationUs =
      static_cast<int64_t>(AEntry.value(QStringLiteral("durationUs")).toDouble(0));
  job.Input.SizeBytes =
      static_cast<int64_t>(AEntry.value(QStringLiteral("sizeBytes")).toDouble(-1));
  job.Profile.ProfileNumber = AEntry.value(QStringLiteral("profile")).toInt(-1);
  const QJsonArray choices = AEntry.value(QStringLiteral("choices")).toArray();
  // A missing or non-object entry reads as an empty path and is dropped here. The choice count
  // must equal the count a default TJob's profile holds, so an entry with any other number of
  // choices is dropped too.
  if (job.Input.Path.empty() ||
      choices.size() != static_cast<qsizetype>(job.Profile.Choices.size()))
    return std::nullopt;
  for (size_t i = 0; i < job.Profile.Choices.size(); ++i)
    job.Profile.Choices[i] = choices[static_cast<qsizetype>(i)].toInt(-1);
  job.OutputName = AEntry.value(QStringLiteral("output")).toString().toStdString();
  // The name is joined to the output folder: it must stay a name in that folder.
  if (TypedNameProblem(job.OutputName) || job.OutputName == "." || job.OutputName == ".." ||
      !PlanJob(job.Profile).Valid)
    return std::nullopt;
  job.State = AEntry.value(QStringLiteral("finished")).toBool() ? TJobState::FinishedEarlier
                                                                : TJobState::Waiting;
  return job;
}

}  // namespace

QString TJobJournal::DefaultFolder() {
  // Only an absolute XDG_STATE_HOME is used; an empty or relative value falls back to the home
  // folder's .local/state.
  const QByteArray state = qgetenv("XDG_STATE_HOME");
  const QString base = state.startsWith('/') ? QFile::decodeName(state)
                                             : QDir::homePath() + QStringLiteral("/.local/state");
  return base + QStringLiteral("/velnor");
}

TJobJournal::TJobJournal(TJobListModel& AJobs, const QString& AFolder, QObject* AParent)
    : QObject(AParent), FJobs(AJobs), FFolder(AFolder) {
  QDir().mkpath(FFolder);
  const QByteArray lockPath = QFile::encodeName(FFolder + QLatin1Char('/') + kLockName);
  // The lock file is created and then kept. Only the flock on its descriptor marks the holder, and
  // the kernel drops that lock when the process ends, however it ends.
  const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0)
    return;
  // LOCK_NB makes a second program fail at once instead of waiting. FLock then stays -1, nothing
  // is read, and Left stays empty.
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock);
    return;
  }
  FLock = lock;
  QFile file(Path());
  // A missing or unreadable journal leaves FLeft empty.
  if (file.open(QIODevice::ReadOnly))
    FLeft = Parse(file.readAll());
}

TJobJournal::~TJobJournal() {
  if (FLock >= 0)
    ::close(FLock);
}

QString TJobJournal::Path() const {
  return FFolder + QLatin1Char('/') + kJournalName;
}

void TJobJournal::Start() {
  // The FStarted guard keeps a second call from connecting the signals twice.
  if (!Held() || FStarted)
    return;
  FStarted = true;
  const auto save = [this] { Save(); };
  connect(&FJobs, &QAbstractItemModel::rowsInserted, this, save);
  connect(&FJobs, &QAbstractItemModel::rowsRemoved, this, save);
  connect(&FJobs, &QAbstractItemModel::modelReset, this, save);
  // Progress updates also raise dataChanged. Save then serializes, finds the same text as before
  // and does not rewrite the file.
  connect(&FJobs, &QAbstractItemModel::dataChanged, this, save);
  Save();
}

void TJobJournal::Save() {
  if (!FStarted)
    return;
  if (FJobs.Count() == 0) {
    // An empty list keeps no file, so a later start finds nothing left.
    QFile::remove(Path());
    FWritten.clear();
    return;
  }
  const QByteArray text = Serialize(FJobs);
  if (text == FWritten)
    return;
  QSaveFile file(Path());
  // QSaveFile writes to a temporary file and renames it over the journal in commit, so a crash
  // mid-write leaves the old journal whole. On failure FWritten keeps the older text, so the next
  // change tries again.
  if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) {
    FWritten = text;
    return;
  }
  emit LogLine(QStringLiteral("***Job list not saved to %1: %2").arg(Path(), file.errorString()));
}

void TJobJournal::Remove() {
  if (!Held())
    return;
  FStarted = false;
  // Drops every connection from the model to this journal; with FStarted false, later Save calls
  // do nothing.
  disconnect(&FJobs, nullptr, this, nullptr);
  QFile::remove(Path());
}

QByteArray TJobJournal::Serialize(const TJobListModel& AJobs) {
  QJsonArray jobs;
  for (int row = 0; row < AJobs.Count(); ++row)
    jobs.append(JobObject(AJobs.Job(row)));
  const QJsonObject root{{QStringLiteral("version"), kVersion}, {QStringLiteral("jobs"), jobs}};
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::vector<TJob> TJobJournal::Parse(const QByteArray& AText) {
  std::vector<TJob> jobs;
  // Malformed JSON gives an empty object, whose version reads as 0, so the result is an empty
  // list.
  const QJsonObject root = QJsonDocument::fromJson(AText).object();
  if (root.value(QStringLiteral("version")).toInt() != kVersion)
    return jobs;
  for (const QJsonValue entry : root.value(QStringLiteral("jobs")).toArray()) {
    if (std::optional<TJob> job = JobOf(entry.toObject()))
      jobs.push_back(std::move(*job));
  }
  return jobs;
}
