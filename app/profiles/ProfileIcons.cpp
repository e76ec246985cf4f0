// Category icons: a coloured tile with the category's short name; film for video categories,
// a note for sound categories.
#include "app/profiles/ProfileIcons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "profiles/ProfileCatalogue.h"

namespace {

// The short name a tile shows: the Latin part of the caption, or a word for the others.
QString ShortName(int ACategory, const QString& ACaption) {
  // Categories 2, 20 and 21 have fixed texts. Any other category takes the caption's leading
  // characters below 0x80, so "MP4视频" gives "MP4". A caption that starts with such a character
  // gives empty text.
  if (ACategory == 2)
    return QStringLiteral("PC");
  if (ACategory == 20)
    return QStringLiteral("+");
  if (ACategory == 21)
    return QStringLiteral("NEW");
  QString text;
  for (const QChar ch : ACaption) {
    if (ch.unicode() >= 0x80)
      break;
    text += ch;
  }
  return text;
}

bool IsSoundCategory(int ACategory) {
  // Categories 17 to 20 inclusive get the note drawing; all others get the film strip.
  return ACategory >= 17 && ACategory <= 20;
}

QPixmap DrawTile(int ASize, const QColor& AColor, const QString& AText, bool ASound) {
  QPixmap pixmap(ASize, ASize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // All coordinates are laid out on a 48-unit grid and scaled by s; a 24-pixel tile has s = 0.5.
  const qreal s = ASize / 48.0;
  painter.setPen(QPen(AColor.darker(150), 1.5 * s));
  painter.setBrush(AColor);
  painter.drawRoundedRect(QRectF(2 * s, 2 * s, 44 * s, 44 * s), 9 * s, 9 * s);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255, 90));
  if (ASound) {
    painter.drawEllipse(QRectF(8 * s, 20 * s, 9 * s, 7 * s));
    painter.drawRect(QRectF(15 * s, 6 * s, 2.5 * s, 17 * s));
  } else {
    for (int i = 0; i < 4; ++i)
      painter.drawRect(QRectF((8 + i * 9) * s, 6 * s, 5 * s, 4 * s));
  }
  QFont font = painter.font();
  font.setBold(true);
  // More than four characters gives 10, exactly four gives 12, and otherwise 15, all scaled by s.
  // The result is truncated, so "NEW" is 15 px at size 48 and 7 px at size 24.
  font.setPixelSize(static_cast<int>((AText.size() > 4 ? 10 : AText.size() > 3 ? 12 : 15) * s));
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRectF(2 * s, 16 * s, 44 * s, 28 * s), Qt::AlignCenter, AText);
  return pixmap;
}

}  // namespace

QIcon CategoryIcon(int ACategory) {
  const auto categories = ProfileCategories();
  // A position outside the catalogue gives an empty QIcon.
  if (ACategory < 0 || ACategory >= static_cast<int>(categories.size()))
    return {};
  const TProfileCategory& category = categories[static_cast<size_t>(ACategory)];
  const QString caption =
      QString::fromUtf8(category.Caption.data(), static_cast<qsizetype>(category.Caption.size()));
  // The hue follows the category's image number, so neighbours differ.
  const QColor color = QColor::fromHsv((category.Icon * 47) % 360, 150, 200);
  QIcon icon;
  // Both 24 and 48 pixel tiles are added, so QIcon picks the nearer size when drawing.
  for (const int size : {24, 48})
    icon.addPixmap(
        DrawTile(size, color, ShortName(ACategory, caption), IsSoundCategory(ACategory)));
  return icon;
}

QIcon MyProfilesIcon() {
  QIcon icon;
  for (const int size : {24, 48})
    icon.addPixmap(DrawTile(size, QColor::fromHsv(300, 150, 200), QStringLiteral("MY"), false));
  return icon;
}

QIcon FormatImage(int AImage) {
  // Image 0 is drawn blue; any other value is drawn green.
  const QColor color = AImage == 0 ? QColor(0x2f, 0x7f, 0xd8) : QColor(0x2a, 0xa8, 0x4a);
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(color.darker(140), 1.5));
  painter.setBrush(color);
  painter.drawRoundedRect(QRectF(3, 6, 26, 20), 4, 4);
  painter.setBrush(Qt::white);
  painter.setPen(Qt::NoPen);
  QPainterPath play;
  play.moveTo(13, 11);
  play.lineTo(21, 16);
  play.lineTo(13, 21);
  play.closeSubpath();
  painter.drawPath(play);
  return QIcon(pixmap);
}
