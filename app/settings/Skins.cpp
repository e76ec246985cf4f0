// Skin names and their style sheets.
#include "app/settings/Skins.h"

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QPalette>
#include <array>

namespace {

// QT_TRANSLATE_NOOP only marks the names in the "TSkins" context. SkinName translates them when
// called, so the language loaded at that moment decides.
constexpr std::array<const char*, kSkinCount> kSkinNames = {
    QT_TRANSLATE_NOOP("TSkins", "蓝色Office2010"), QT_TRANSLATE_NOOP("TSkins", "银色Office2010"),
    QT_TRANSLATE_NOOP("TSkins", "黑色Office2010"), QT_TRANSLATE_NOOP("TSkins", "典雅绿色"),
    QT_TRANSLATE_NOOP("TSkins", "典雅粉色"),       QT_TRANSLATE_NOOP("TSkins", "典雅蓝色"),
    QT_TRANSLATE_NOOP("TSkins", "经典灰色"),       QT_TRANSLATE_NOOP("TSkins", "经典蓝色"),
    QT_TRANSLATE_NOOP("TSkins", "蓝色平面"),       QT_TRANSLATE_NOOP("TSkins", "灰色平面"),
    QT_TRANSLATE_NOOP("TSkins", "深灰色皮肤")};

// The colour of links in each skin: readable on the skin's panels.
constexpr std::array<const char*, kSkinCount> kLinkColors = {
    "#1f5fae", "#34495e", "#ffc266", "#1f7a2e", "#a8325a", "#1f5fae",
    "#0a246a", "#163e7a", "#1565c0", "#303030", "#8cc4ff"};

}  // namespace

QString SkinName(int AIndex) {
  if (AIndex < 0 || AIndex >= kSkinCount)
    return {};
  return QCoreApplication::translate("TSkins", kSkinNames[static_cast<size_t>(AIndex)]);
}

QString SkinStyleSheet(int AIndex) {
  if (AIndex < 0 || AIndex >= kSkinCount)
    return {};
  // The index is padded with zeros to two digits, for example skin 3 reads ":/skins/skin03.qss"
  // and skin 10 reads ":/skins/skin10.qss".
  QFile file(QStringLiteral(":/skins/skin%1.qss").arg(AIndex, 2, 10, QLatin1Char('0')));
  // A resource that cannot be opened gives an empty sheet, which ApplySkin treats as failure.
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll());
}

bool ApplySkin(int AIndex) {
  const QString sheet = SkinStyleSheet(AIndex);
  if (sheet.isEmpty())
    return false;
  // Without a QApplication nothing is applied, yet true is still returned for a valid sheet.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    // Style sheets do not reach the colour of links in rich text; the palette does.
    app->setStyleSheet(sheet);
    // The current palette is copied, so only the link colour changes.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Link, QColor(kLinkColors[static_cast<size_t>(AIndex)]));
    QApplication::setPalette(palette);
  }
  return true;
}

void InitResources() {
  // Each name is the base name of a resource collection linked into the program, registered here
  // so that ":/" paths resolve.
  Q_INIT_RESOURCE(velnor);
  Q_INIT_RESOURCE(velnor_i18n);
}
