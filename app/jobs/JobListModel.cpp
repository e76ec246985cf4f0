// The job rows and their record pairs.
#include "JobListModel.h"

#include <utility>

namespace {

struct TColumnInfo {
  const char* Caption;
  int Width;
};

// Captions and widths in column order; a width of 0 marks a hidden column.
constexpr std::array<TColumnInfo, kJobColumnCount> kColumns = {{
    {"输入文件", 80},  {"视频时间", 70},  {"文件大小", 70},  {"输出文件", 80},  {"转换进度", 70},
    {"", 0},           {"当前时间", 80},  {"转换大小", 80},  {"视频序号", 0},   {"视频类别", 0},
    {"视频选项", 0},   {"视频编码", 0},   {"音频编码", 0},   {"声音频道", 0},   {"VideoTag", 0},
    {"FileExt", 0},    {"视频分辨率", 0}, {"视频比特率", 0}, {"视频帧率", 0},   {"音频比特率", 0},
    {"音频采样率", 0}, {"视频缩放", 0},   {"视频能否", 0},   {"TargetType", 0}, {"", 0},
}};

}  // namespace

QString JobColumnCaption(int AColumn) {
  return QString::fromUtf8(kColumns.at(static_cast<size_t>(AColumn)).Caption);
}

int JobColumnWidth(int AColumn) {
  return kColumns.at(static_cast<size_t>(AColumn)).Width;
}

bool JobColumnVisible(int AColumn) {
  return JobColumnWidth(AColumn) > 0;
}

TJobListModel::TJobListModel(QObject* AParent) : QAbstractTableModel(AParent) {}

int TJobListModel::rowCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : Count();
}

int TJobListModel::columnCount(const QModelIndex& AParent) const {
  return AParent.isValid() ? 0 : kJobColumnCount;
}

QVariant TJobListModel::data(const QModelIndex& AIndex, int ARole) const {
  if (!AIndex.isValid() || AIndex.row() >= Count())
    return {};
  if (ARole == Qt::ToolTipRole && AIndex.column() == jcProgress &&
      !Job(AIndex.row()).Failure.isEmpty())
    return Job(AIndex.row()).Failure;
  if (ARole == Qt::DisplayRole || ARole == Qt::ToolTipRole)
    return Text(AIndex.row(), AIndex.column());
  return {};
}

QVariant TJobListModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole && ASection >= 0 &&
      ASection < kJobColumnCount)
    return JobColumnCaption(ASection);
  return {};
}

QString TJobListModel::Text(int ARow, int AColumn) const {
  return Job(ARow).Columns.at(static_cast<size_t>(AColumn));
}

void TJobListModel::SetText(int ARow, int AColumn, const QString& AText) {
  QString& cell = MutableJob(ARow).Columns.at(static_cast<size_t>(AColumn));
  if (cell == AText)
    return;
  cell = AText;
  const QModelIndex at = index(ARow, AColumn);
  emit dataChanged(at, at, {Qt::DisplayRole});
}

bool TJobListModel::Append(TJob AJob) {
  if (Full())
    return false;
  beginInsertRows(QModelIndex(), Count(), Count());
  FJobs.push_back(std::move(AJob));
  endInsertRows();
  return true;
}

void TJobListModel::Remove(int ARow) {
  if (ARow < 0 || ARow >= Count())
    return;
  beginRemoveRows(QModelIndex(), ARow, ARow);
  FJobs.erase(FJobs.begin() + ARow);
  endRemoveRows();
}

void TJobListModel::Clear() {
  beginResetModel();
  FJobs.clear();
  endResetModel();
}

void TJobListModel::Swap(int ARow1, int ARow2) {
  if (ARow1 < 0 || ARow2 < 0 || ARow1 >= Count() || ARow2 >= Count() || ARow1 == ARow2)
    return;
  std::swap(MutableJob(ARow1), MutableJob(ARow2));
  emit dataChanged(index(std::min(ARow1, ARow2), 0),
                   index(std::max(ARow1, ARow2), kJobColumnCount - 1));
}
