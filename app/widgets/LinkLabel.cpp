// Link labels.
#include "app/widgets/LinkLabel.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QPalette>
#include <QVariant>

namespace {

// Tab and Shift+Tab land on the link itself: a plain label would first take the focus with no
// link marked (a stop that shows nothing and where Return opens nothing), and mark the link
// only at the next Tab.
class TLinkLabel final : public QLabel {
 protected:
  void focusInEvent(QFocusEvent* AEvent) override {
    QLabel::focusInEvent(AEvent);
    if (AEvent->reason() == Qt::TabFocusReason || AEvent->reason() == Qt::BacktabFocusReason)
      QLabel::focusNextPrevChild(AEvent->reason() == Qt::TabFocusReason);
  }
};

void ShowLink(QLabel* ALabel) {
  const QString color = QApplication::palette().color(QPalette::Link).name();
  ALabel->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
                      .arg(ALabel->property("linkUrl").toString().toHtmlEscaped(), color,
                           ALabel->property("linkText").toString().toHtmlEscaped()));
}

}  // namespace

QLabel* MakeLinkLabel(const QString& AUrl, const QString& AText) {
  auto* label = new TLinkLabel;
  label->setProperty("linkUrl", AUrl);
  label->setProperty("linkText", AText);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::TextBrowserInteraction);
  label->setOpenExternalLinks(false);
  ShowLink(label);
  return label;
}

void RefreshLinkLabels(QWidget* ARoot) {
  for (QLabel* label : ARoot->findChildren<QLabel*>()) {
    if (label->property("linkUrl").isValid())
      ShowLink(label);
  }
}
