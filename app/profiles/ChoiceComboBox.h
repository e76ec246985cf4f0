// A parameter choice box that can show, in place of its selected item, the value that will
// really be used (a disc standard may fix it), with a hint that says why. Assistive technology
// reads its accessible name as its name (Qt's own combo box reads its item there on Linux) and
// what it shows as its value.
#pragma once

#include <QComboBox>
#include <QString>

class TChoiceComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TChoiceComboBox(QWidget* AParent = nullptr);

  // Shows AText instead of the selected item's text, with AHint as the box's tooltip and
  // status-bar hint; an empty AText shows the selected item again and clears the hint.
  void SetShownText(const QString& AText, const QString& AHint);
  // What the closed box shows.
  QString ShownText() const;

 protected:
  void paintEvent(QPaintEvent* AEvent) override;

 private:
  QString FShown;
};
