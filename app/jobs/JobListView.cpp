// The job list view with its editor, moves and drops.
#include "app/jobs/JobListView.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <algorithm>

#include "app/jobs/JobListModel.h"

TJobListView::TJobListView(TJobListModel& AJobs, QWidget* AParent)
    : QTreeView(AParent), FJobs(AJobs) {
  setObjectName(QStringLiteral("lvFiles"));
  setModel(&FJobs);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Built-in editing is off; renaming goes through edtRename instead.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setAllColumnsShowFocus(true);
  setAlternatingRowColors(true);
  setTextElideMode(Qt::ElideMiddle);
  header()->setStretchLastSection(false);
  header()->setSectionsMovable(false);
  // Each column first gets the model's width, then the input and output columns are widened.
  for (int column = 0; column < kJobColumnCount; ++column)
    header()->resizeSection(column, JobColumnWidth(column));
  header()->resizeSection(jcInputFile, 150);
  header()->resizeSection(jcOutputFile, 110);
  // Drops are taken on the viewport, which receives the drag events of a tree view.
  AcceptDropsOn(viewport());
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TJobListView::SelectionChanged);
  connect(this, &QTreeView::doubleClicked, this, &TJobListView::RowDoubleClicked);

  // As a child of the viewport, the editor shares visualRect's coordinates and sits directly over
  // the cell.
  edtRename = new QLineEdit(viewport());
  edtRename->setObjectName(QStringLiteral("edtRename"));
  edtRename->hide();
  // The filter lets eventFilter commit on focus loss and cancel on Escape.
  edtRename->installEventFilter(this);
  connect(edtRename, &QLineEdit::returnPressed, this, &TJobListView::CommitRename);
  // Rows that go take the editor with them.
  connect(&FJobs, &QAbstractItemModel::rowsRemoved, this, &TJobListView::CancelRename);
  connect(&FJobs, &QAbstractItemModel::modelReset, this, &TJobListView::CancelRename);
}

int TJobListView::SelectedRow() const {
  const QModelIndexList rows = selectionModel()->selectedRows();
  // With single selection there is at most one row here.
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TJobListView::SelectRow(int ARow) {
  if (ARow < 0 || ARow >= FJobs.Count()) {
    selectionModel()->clearSelection();
    return;
  }
  const QModelIndex at = FJobs.index(ARow, 0);
  selectionModel()->setCurrentIndex(
      at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(at);
}

void TJobListView::MoveSelected(int ADelta) {
  const int row = SelectedRow();
  const int other = row + ADelta;
  if (row < 0 || other < 0 || other >= FJobs.Count())
    return;
  // The editor closes before the rows swap, so FRenameRow cannot point at the moved job's old row.
  CancelRename();
  FJobs.Swap(row, other);
  SelectRow(other);
  setFocus();
}

void TJobListView::StartRename(int ARow) {
  if (ARow < 0 || ARow >= FJobs.Count())
    return;
  FRenameRow = ARow;
  const QRect cell = visualRect(FJobs.index(ARow, jcOutputFile));
  // At least 120 pixels wide and 4 taller than the cell, so the text fits.
  edtRename->setGeometry(cell.left(), cell.top(), std::max(cell.width(), 120), cell.height() + 4);
  edtRename->setText(
      QFileInfo(QString::fromStdString(FJobs.Job(ARow).OutputName)).completeBaseName());
  edtRename->show();
  edtRename->raise();
  edtRename->selectAll();
  edtRename->setFocus();
}

void TJobListView::CancelRename() {
  // Reset even when the editor is already hidden, so a later CommitRename finds no row.
  FRenameRow = -1;
  if (!edtRename->isVisible())
    return;
  // Hidden before the focus moves, so that leaving it commits nothing.
  edtRename->hide();
  edtRename->clear();
  setFocus();
}

void TJobListView::CommitRename() {
  if (FRenameRow < 0 || !edtRename->isVisible())
    return;
  const int row = FRenameRow;
  const QString text = edtRename->text();
  // Row and text are copied first because CancelRename clears both. The signal goes only after the
  // editor closes, so a handler may open it again.
  CancelRename();
  emit RenameCommitted(row, text);
}

void TJobListView::AcceptDropsOn(QWidget* AWidget) {
  AWidget->setAcceptDrops(true);
  AWidget->installEventFilter(this);
}

bool TJobListView::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == edtRename) {
    if (AEvent->type() == QEvent::FocusOut) {
      // Not consumed: the editor still handles its own focus-out.
      CommitRename();
    } else if (AEvent->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent*>(AEvent)->key() == Qt::Key_Escape) {
      CancelRename();
      // Escape is consumed so it goes no further than the editor.
      return true;
    }
    return false;
  }
  if (DropEvent(AEvent))
    return true;
  return QTreeView::eventFilter(AWatched, AEvent);
}

bool TJobListView::DropEvent(QEvent* AEvent) {
  const QEvent::Type type = AEvent->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
    return false;
  auto* drop = static_cast<QDropEvent*>(AEvent);
  // Drags without URLs, or while CanDrop says no, are not accepted here and fall through to the
  // tree view's own filtering.
  if (!drop->mimeData()->hasUrls() || (CanDrop && !CanDrop()))
    return false;
  // Enter and move events must be accepted too, or the drop itself is never delivered.
  drop->acceptProposedAction();
  if (type == QEvent::Drop) {
    QStringList paths;
    for (const QUrl& url : drop->mimeData()->urls()) {
      // Non-local URLs are skipped; the signal is sent even when no path remains.
      if (url.isLocalFile())
        paths.push_back(url.toLocalFile());
    }
    emit PathsDropped(paths);
  }
  return true;
}
