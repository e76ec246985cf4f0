// Link labels.
#include "app/widgets/LinkLabel.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QVariant>

namespace {

void ShowLink(QLabel* ALabel) {
  const QString color = QApplication::palette().color(QPalette::Link).name();
  ALabel->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2\">%3</a>")
                      .arg(ALabel->property("linkUrl").toString().toHtmlEscaped(), color,
                           ALabel->property("linkText").toString().toHtmlEscaped()));
}

}  // namespace

QLabel* MakeLinkLabel(const QString& AUrl, const QString& AText) {
  auto* label = new QLabel;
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
