// The job rows and the texts their cells show.
#include "app/jobs/JobListModel.h"

#include <QCoreApplication>
#include <array>
#include <utility>

#include "app/jobs/JobText.h"

namespace {

struct TColumnInfo {
  // Marked with QT_TRANSLATE_NOOP only so the translation tools extract it; JobColumnCaption
  // translates it at run time in the same context.
  const char* Caption;  // source text of the context "TJobListModel"
  // The column's starting width in pixels; the view then overrides the widths of two columns.
  int Width;
};

constexpr std::array<TColumnInfo, kJobColumnCount> kColumns = {{
    {QT_TRANSLATE_NOOP("TJobListModel", "输入文件"), 80},
    {QT_TRANSLATE_NOOP("TJobListModel", "视频时间"), 70},
    {QT_TRANSLATE_NOOP("TJobListModel", "文件大小"), 70},
    {QT_TRANSLATE_NOOP("TJobListModel", "输出文件"), 80},
    {QT_TRANSLATE_NOOP("TJobListModel", "转换进度"), 90},  // wide enough for "已停止 100%"
    {QT_TRANSLATE_NOOP("TJobListModel", "当前时间"), 80},
    {QT_TRANSLATE_NOOP("TJobListModel", "转换大小"), 80},
}};

QString ToQ(const std::string& AText) {
  return QString::fromStdString(AText);
}

}  // namespace

QString JobColumnCaption(int AColumn) {
  // at() throws for a column outside 0..kJobColumnCount-1, and so does JobColumnWidth.
  return QCoreApplication::translate("TJobListModel",
                                     kColumns.at(static_cast<size_t>(AColumn)).Caption);
}

int JobColumnWidth(int AColumn) {
  return kColumns.at(static_cast<size_t>(AColumn)).Width;
}

TJobListModel::TJobListModel(QObject* AParent) : QAbstractTableModel(AParent) {}

int TJobListModel::rowCount(const QModelIndex& AParent) const {
  // A flat table: only the invisible root has rows, so any valid parent gets none.
  return AParent.isValid() ? 0 : Count();
}

int TJobListModel::columnCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : kJobColumnCount;
}

QString TJobListModel::Text(int ARow, int AColumn) const {
  const TJob& job = Job(ARow);
  switch (AColumn) {
    case jcInputFile:
      return ToQ(job.Input.Path);
    case jcDuration:
      // Integer division drops the fraction, so 90,900,000 µs shows as 90 seconds. A duration of 0
      // or less shows "N/A".
      return job.Input.DurationUs > 0 ? ToQ(SecToDate(job.Input.DurationUs / 1000000))
                                      : QStringLiteral("N/A");
    case jcFileSize:
      return ToQ(SizeText(job.Input.SizeBytes));
    case jcOutputFile:
      return ToQ(job.OutputName);
    case jcProgress:
      return ToQ(ProgressCellText(job));
    case jcCurrentTime:
      // Blank until SetProgress has set Reported; ResetRunStates clears it again.
      return job.Progress.Reported ? ToQ(SecToDate(job.Progress.CurrentUs / 1000000)) : QString();
    case jcConvertedSize:
      return job.Progress.Reported ? ToQ(SizeText(job.Progress.SizeBytes)) : QString();
    default:
      return {};
  }
}

QVariant TJobListModel::data(const QModelIndex& AIndex, int ARole) const {
  // A row at or beyond Count returns an empty value instead of reaching Job's at(), which would
  // throw.
  if (!AIndex.isValid() || AIndex.row() >= Count())
    return {};
  const int row = AIndex.row();
  if (ARole == Qt::DisplayRole)
    return Text(row, AIndex.column());
  if (ARole != Qt::ToolTipRole)
    return {};
  // A message takes the progress cell's tooltip; without one, the tooltip falls through to the
  // cell text below.
  if (AIndex.column() == jcProgress && !Job(row).Message.empty())
    return ToQ(Job(row).Message);
  if (AIndex.column() == jcOutputFile)
    return Text(row, jcOutputFile) + QLatin1Char('\n') + ToQ(PlanSummary(Plan(row)));
  return Text(row, AIndex.column());
}

QVariant TJobListModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole && ASection >= 0 &&
      ASection < kJobColumnCount)
    return JobColumnCaption(ASection);
  return {};
}

int TJobListModel::Append(std::vector<TJob> AJobs) {
  // Only the room left under kMaxJobs is filled. With 500 rows and 3 jobs, 1 is appended and 2 are
  // dropped. A full list returns 0 and emits no signal.
  const int count = std::min(static_cast<int>(AJobs.size()), kMaxJobs - Count());
  if (count <= 0)
    return 0;
  // beginInsertRows must come before FRows changes, and its range must match the count actually
  // appended.
  beginInsertRows(QModelIndex(), Count(), Count() + count - 1);
  FRows.reserve(FRows.size() + static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    TJob& job = AJobs[static_cast<size_t>(i)];
    // Jobs added together mostly share one profile: its plan is made once.
    TJobPlan plan = !FRows.empty() && FRows.back().Job.Profile == job.Profile
                        ? FRows.back().Plan
                        : PlanJob(job.Profile);
    FRows.push_back({std::move(job), std::move(plan)});
  }
  endInsertRows();
  return count;
}

void TJobListModel::Remove(int ARow) {
  if (ARow < 0 || ARow >= Count())
    return;
  beginRemoveRows(QModelIndex(), ARow, ARow);
  FRows.erase(FRows.begin() + ARow);
  endRemoveRows();
}

void TJobListModel::Clear() {
  beginResetModel();
  FRows.clear();
  endResetModel();
}

void TJobListModel::Swap(int ARow1, int ARow2) {
  // Out-of-range or equal rows do nothing and emit no signal.
  if (ARow1 < 0 || ARow2 < 0 || ARow1 >= Count() || ARow2 >= Count() || ARow1 == ARow2)
    return;
  std::swap(FRows[static_cast<size_t>(ARow1)], FRows[static_cast<size_t>(ARow2)]);
  // One signal covers every row from the lower to the higher, including the untouched rows between
  // them.
  emit dataChanged(index(std::min(ARow1, ARow2), 0),
                   index(std::max(ARow1, ARow2), kJobColumnCount - 1));
}

void TJobListModel::SetProfile(int ARow, const TJobProfile& AProfile) {
  TRow& row = FRows.at(static_cast<size_t>(ARow));
  // An unchanged profile keeps its plan and emits nothing, so the journal is not asked to save.
  if (row.Job.Profile == AProfile)
    return;
  row.Job.Profile = AProfile;
  // The plan is rebuilt on each change, so Plan always matches the current profile.
  row.Plan = PlanJob(AProfile);
  RowChanged(ARow);
}

void TJobListModel::SetOutputName(int ARow, const std::string& AName) {
  FRows.at(static_cast<size_t>(ARow)).Job.OutputName = AName;
  RowChanged(ARow);
}

void TJobListModel::SetState(int ARow, TJobState AState, const std::string& AMessage) {
  TJob& job = FRows.at(static_cast<size_t>(ARow)).Job;
  job.State = AState;
  job.Message = AMessage;
  RowChanged(ARow);
}

void TJobListModel::SetProgress(int ARow, const TJobProgress& AProgress) {
  TJob& job = FRows.at(static_cast<size_t>(ARow)).Job;
  job.Progress = AProgress;
  // Marks the row as reported, so its current-time and converted-size cells stop being blank.
  job.Progress.Reported = true;
  RowChanged(ARow);
}

void TJobListModel::ResetRunStates() {
  for (TRow& row : FRows) {
    // Jobs restored as finished stay finished, so a new run leaves them alone.
    if (row.Job.State == TJobState::FinishedEarlier)
      continue;
    row.Job.State = TJobState::Waiting;
    row.Job.Progress = {};
    row.Job.Message.clear();
  }
  if (Count() > 0)
    emit dataChanged(index(0, 0), index(Count() - 1, kJobColumnCount - 1));
}

void TJobListModel::RowChanged(int ARow) {
  // Every column of the row is signalled, since one field can change several cells: the state
  // drives both the progress text and its tooltip.
  emit dataChanged(index(ARow, 0), index(ARow, kJobColumnCount - 1));
}
