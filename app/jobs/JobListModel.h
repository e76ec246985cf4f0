// The job list as a Qt model: one typed job per row, at most 501; every cell is formatted from
// the job (and from the plan its profile makes) when the view asks for it.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <vector>

#include "app/jobs/Job.h"
#include "app/jobs/JobPlan.h"

// The columns of a job row.
enum TJobColumn : int {
  jcInputFile,      // "输入文件": the input's full path
  jcDuration,       // "视频时间": the probed duration, or "N/A"
  jcFileSize,       // "文件大小": the input's size
  jcOutputFile,     // "输出文件": the output name; its tooltip says what the output gets
  jcProgress,       // "转换进度": the state; a failure's message is its tooltip
  jcCurrentTime,    // "当前时间": the converted media time
  jcConvertedSize,  // "转换大小": the output bytes written
  kJobColumnCount
};

// The most jobs the list holds.
inline constexpr int kMaxJobs = 501;

QString JobColumnCaption(int AColumn);
int JobColumnWidth(int AColumn);

// Read-only for the view: rows change only through the operations below, on the UI thread.
class TJobListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TJobListModel(QObject* AParent = nullptr);

  int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& AIndex, int ARole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

  int Count() const { return static_cast<int>(FRows.size()); }
  bool Full() const { return Count() >= kMaxJobs; }
  const TJob& Job(int ARow) const { return FRows.at(static_cast<size_t>(ARow)).Job; }
  // The plan of the row's profile as it is now.
  const TJobPlan& Plan(int ARow) const { return FRows.at(static_cast<size_t>(ARow)).Plan; }
  // The text a cell shows.
  QString Text(int ARow, int AColumn) const;

  // Appends the jobs in their order with one insertion for all; as many as fit. Returns how
  // many were appended.
  int Append(std::vector<TJob> AJobs);
  void Remove(int ARow);
  void Clear();
  // Exchanges two rows.
  void Swap(int ARow1, int ARow2);

  void SetProfile(int ARow, const TJobProfile& AProfile);
  void SetOutputName(int ARow, const std::string& AName);
  void SetState(int ARow, TJobState AState, const std::string& AMessage = {});
  void SetProgress(int ARow, const TJobProgress& AProgress);
  // Every job waits again, its progress and message cleared (a run starts), except the jobs
  // finished before the list was restored.
  void ResetRunStates();

 private:
  struct TRow {
    TJob Job;
    TJobPlan Plan;
  };
  void RowChanged(int ARow);

  std::vector<TRow> FRows;
};
