// The job list: one row of 25 text columns and one pair of option records per job, at most 501
// jobs. The list view lvFiles shows it; the main window's operations change it.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <vector>

#include "engine/options/OptionRecords.h"

// The columns of a job row. Column 0 is the item caption; sub-item k is column k + 1.
enum TJobColumn : int {
  jcInputFile,
  jcDuration,
  jcFileSize,
  jcOutputFile,
  jcProgress,
  jcFps,
  jcCurrentTime,
  jcConvertedSize,
  jcTaskNumber,
  jcProfile,
  jcParamIndexes,
  jcVideoCodec,
  jcAudioCodec,
  jcAudioChannels,
  jcVideoTag,
  jcFileExt,
  jcFrameSize,
  jcVideoBitrate,
  jcFrameRate,
  jcAudioBitrate,
  jcAudioSampleRate,
  jcAspectRatio,
  jcDisableVideo,
  jcTargetType,
  jcNormType,
  kJobColumnCount
};

// The size of the per-job record store, and so the most jobs the list holds.
inline constexpr int kMaxJobs = 501;

// One job: its row texts and its records (IO1 and OO1 at the row's index).
struct TJob {
  std::array<QString, kJobColumnCount> Columns;
  TInputOptions Input;
  TOutputOptions Output;
  // Why the job failed in the last run; empty when it did not. Shown as the tooltip of its
  // progress cell.
  QString Failure;
};

// Column captions and the widths of the visible columns; hidden columns have width 0.
QString JobColumnCaption(int AColumn);
int JobColumnWidth(int AColumn);
bool JobColumnVisible(int AColumn);

// Read-only for the view: rows are changed only through the operations below, on the UI thread.
class TJobListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TJobListModel(QObject* AParent = nullptr);

  int rowCount(const QModelIndex& AParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& AParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& AIndex, int ARole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

  int Count() const { return static_cast<int>(FJobs.size()); }
  bool Full() const { return Count() >= kMaxJobs; }
  const TJob& Job(int ARow) const { return FJobs.at(static_cast<size_t>(ARow)); }
  TJob& MutableJob(int ARow) { return FJobs.at(static_cast<size_t>(ARow)); }
  QString Text(int ARow, int AColumn) const;
  void SetText(int ARow, int AColumn, const QString& AText);

  // Appends a job; false, with nothing changed, when the store is full.
  bool Append(TJob AJob);
  // Removes a row; the records of later rows move up with their rows.
  void Remove(int ARow);
  // Removes every row; the store is empty (all records back in their unset state).
  void Clear();
  // Exchanges the whole content of two rows, records included.
  void Swap(int ARow1, int ARow2);

 private:
  std::vector<TJob> FJobs;
};
