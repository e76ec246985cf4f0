// Drawing the splash picture.
#include "app/main_window/SplashWindow.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>

#include "app/i18n/Translations.h"
#include "core/Version.h"

// Draws onto a fixed 518x335 pixmap: a vertical blue gradient, diagonal translucent stripes, the
// icon at the left, then the title and version at the right and the start-up line in the bottom
// right corner.
QPixmap SplashPicture() {
  QPixmap pixmap(518, 335);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient background(0, 0, 0, 335);
  background.setColorAt(0, QColor(0x3a, 0x8e, 0xe6));
  background.setColorAt(1, QColor(0x12, 0x3a, 0x78));
  painter.fillRect(pixmap.rect(), background);
  painter.setPen(QPen(QColor(255, 255, 255, 60), 2));
  // Each line rises 335 pixels over 335, so starting 335 pixels left of the picture lets the first
  // stripes still cross the left edge; steps of 40 cover all 518 pixels.
  for (int x = -335; x < 518; x += 40)
    painter.drawLine(x, 335, x + 335, 0);
  painter.drawPixmap(40, 90, QIcon(QStringLiteral(":/icons/velnor.svg")).pixmap(128, 128));
  painter.setPen(Qt::white);
  // The title in 28 pixels, smaller when a translation would not fit beside the picture.
  const QString titleText = AppTitle();
  QFont title = painter.font();
  title.setBold(true);
  // Tries 28, 27 and so on down to 16 pixels; when even 16 is wider than 320 the loop ends with
  // the font left at 16.
  for (int size = 28; size >= 16; --size) {
    title.setPixelSize(size);
    if (QFontMetrics(title).horizontalAdvance(titleText) <= 320)
      break;
  }
  painter.setFont(title);
  painter.drawText(QRect(190, 110, 320, 40), Qt::AlignLeft | Qt::AlignVCenter, titleText);
  // Copies the bold title font, so bold is switched off again here.
  QFont small = painter.font();
  small.setPixelSize(15);
  small.setBold(false);
  painter.setFont(small);
  painter.drawText(QRect(190, 155, 320, 30), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Ver:") + QString::fromUtf8(VelnorVersion()));
  painter.drawText(QRect(20, 295, 478, 30), Qt::AlignRight | Qt::AlignVCenter,
                   QCoreApplication::translate("TSplashWindow", "正在启动…"));
  return pixmap;
}
