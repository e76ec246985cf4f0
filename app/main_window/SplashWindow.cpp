// Drawing the splash picture.
#include "app/main_window/SplashWindow.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>

QPixmap SplashPicture() {
  QPixmap pixmap(518, 335);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient background(0, 0, 0, 335);
  background.setColorAt(0, QColor(0x3a, 0x8e, 0xe6));
  background.setColorAt(1, QColor(0x12, 0x3a, 0x78));
  painter.fillRect(pixmap.rect(), background);
  painter.setPen(QPen(QColor(255, 255, 255, 60), 2));
  for (int x = -335; x < 518; x += 40)
    painter.drawLine(x, 335, x + 335, 0);
  painter.drawPixmap(40, 90, QIcon(QStringLiteral(":/icons/velnor.svg")).pixmap(128, 128));
  painter.setPen(Qt::white);
  QFont title = painter.font();
  title.setPixelSize(28);
  title.setBold(true);
  painter.setFont(title);
  painter.drawText(QRect(190, 110, 320, 40), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("VelnorMP4/MPG格式转换器"));
  QFont small = painter.font();
  small.setPixelSize(15);
  small.setBold(false);
  painter.setFont(small);
  painter.drawText(QRect(190, 155, 320, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Ver:1.2.6.0"));
  painter.drawText(QRect(20, 295, 478, 30), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("正在启动…"));
  return pixmap;
}
