// About box layout.
#include "app/main_window/AboutBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/i18n/Translations.h"
#include "app/main_window/VendorLinks.h"
#include "app/widgets/LinkLabel.h"
#include "core/Version.h"

namespace {

QLabel* LinkLabel(const QString& AUrl, const QString& AText,
                  const std::function<void(const QUrl&)>& AOpenUrl) {
  // A link's activation is passed to AOpenUrl as a QUrl. The lambda keeps its own copy of
  // AOpenUrl, so it stays valid after this call returns.
  QLabel* label = MakeLinkLabel(AUrl, AText);
  QObject::connect(label, &QLabel::linkActivated,
                   [AOpenUrl](const QString& ALink) { AOpenUrl(QUrl(ALink)); });
  return label;
}

}  // namespace

TAboutBox::TAboutBox(std::function<void(const QUrl&)> AOpenUrl, QWidget* AParent)
    : QDialog(AParent) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(tr("关于软件"));
  // With CustomizeWindowHint and only the title hint, the title bar shows no window buttons, so
  // the dialog is closed through its buttons or keys.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);

  auto* picture = new QLabel;
  picture->setObjectName(QStringLiteral("imgAbout"));
  picture->setPixmap(QIcon(QStringLiteral(":/icons/velnor.svg")).pixmap(127, 127));
  // The label is 10 pixels taller than the 127-pixel picture, which stays centred with 5 pixels
  // above and below it.
  picture->setFixedSize(127, 137);
  picture->setAlignment(Qt::AlignCenter);

  auto* title = new QLabel(AppTitle());
  title->setObjectName(QStringLiteral("lblTitle"));
  QFont titleFont = title->font();
  titleFont.setPixelSize(20);
  title->setFont(titleFont);
  auto* version = new QLabel(QStringLiteral("Ver:") + QString::fromUtf8(VelnorVersion()));
  version->setObjectName(QStringLiteral("lblVersion"));
  QFont bold = version->font();
  bold.setBold(true);
  version->setFont(bold);

  auto* links = new QGridLayout;
  links->addWidget(new QLabel(tr("官方网站：")), 0, 0);
  const QString web = QString::fromUtf8(kVendorWebSite);
  links->addWidget(LinkLabel(web, web, AOpenUrl), 0, 1);
  links->addWidget(new QLabel(tr("支持E-Mail：")), 1, 0);
  const QString mail = QString::fromUtf8(kVendorMail);
  // The label shows the bare address, while AOpenUrl receives a "mailto:" URL that opens a new
  // mail.
  links->addWidget(LinkLabel(QStringLiteral("mailto:") + mail, mail, AOpenUrl), 1, 1);
  // Column 1 takes any spare width, so the captions in column 0 stay at their own width.
  links->setColumnStretch(1, 1);

  auto* text = new QVBoxLayout;
  text->addWidget(title);
  text->addWidget(version);
  text->addSpacing(12);
  text->addLayout(links);
  text->addStretch();

  auto* top = new QHBoxLayout;
  top->addWidget(picture, 0, Qt::AlignTop);
  top->addLayout(text, 1);

  auto* ok = new QPushButton(tr("确定"));
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  // OK accepts the dialog, so exec() returns QDialog::Accepted.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(ok);

  // Installing the layout on the dialog reparents every widget above to it, and the dialog deletes
  // them when it is destroyed.
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(bottom);
  // The height starts at the minimum of 264, and only the width is raised by the resize below.
  setMinimumSize(384, 264);
  // Wide enough for the mail address beside the picture in every skin.
  resize(std::max(sizeHint().width(), 460), 264);
}
