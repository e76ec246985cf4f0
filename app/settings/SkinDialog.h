// The skin dialog "Select skin": the built-in skins in a list, with a live preview of the one
// under the selection.
#pragma once

#include <QDialog>

class QListWidget;
class QWidget;

class TSkinDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TSkinDialog(int ACurrent, QWidget* AParent = nullptr);
  // The skin selected in the list.
  int SelectedSkin() const;
  void SelectSkin(int AIndex);

 private:
  QListWidget* FList = nullptr;
  QWidget* FPreview = nullptr;
};
