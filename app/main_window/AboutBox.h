// The About box "关于软件": picture, title, version and the vendor's links.
#pragma once

#include <QDialog>
#include <QUrl>
#include <functional>

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  // AOpenUrl opens a link (the web site, a new mail).
  TAboutBox(std::function<void(const QUrl&)> AOpenUrl, QWidget* AParent = nullptr);
};
