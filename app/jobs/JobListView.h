// The job list "lvFiles": one selected row at a time, the rename editor over a row's output
// name, moving the selected job, and files dropped onto the list (or onto a widget that stands
// in for it while it is empty).
#pragma once

#include <QStringList>
#include <QTreeView>
#include <functional>

class QLineEdit;
class TJobListModel;

// UI thread only.
class TJobListView : public QTreeView {
  Q_OBJECT
 public:
  explicit TJobListView(TJobListModel& AJobs, QWidget* AParent = nullptr);

  // The selected row, or -1.
  int SelectedRow() const;
  // Selects ARow (none for a row outside the list) and shows it.
  void SelectRow(int ARow);
  // Moves the selected job one row up (ADelta -1) or down (+1) and keeps it selected; nothing
  // at either end of the list.
  void MoveSelected(int ADelta);

  // Opens the rename editor over ARow's output name with the name without its extension.
  void StartRename(int ARow);
  // Closes the editor without committing.
  void CancelRename();
  QLineEdit* RenameEditor() const { return edtRename; }

  // Files dropped on AWidget are taken as on the list itself.
  void AcceptDropsOn(QWidget* AWidget);
  // Whether drops are taken now; none when empty.
  std::function<bool()> CanDrop;

 signals:
  // A row became selected, or the selection went.
  void SelectionChanged();
  // The user left the rename editor with Enter or by moving the focus; the editor is closed.
  void RenameCommitted(int ARow, const QString& AText);
  // Local files and folders dropped, in their order.
  void PathsDropped(const QStringList& APaths);
  // A row was double-clicked.
  void RowDoubleClicked();

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void CommitRename();
  bool DropEvent(QEvent* AEvent);

  TJobListModel& FJobs;
  QLineEdit* edtRename = nullptr;
  int FRenameRow = -1;
};
