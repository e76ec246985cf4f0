// Skin names and their style sheets.
#include "Skins.h"

#include <QApplication>
#include <QFile>
#include <array>

namespace {

constexpr std::array<const char*, kSkinCount> kSkinNames = {
    "蓝色Office2010", "银色Office2010", "黑色Office2010", "典雅绿色", "典雅粉色",  "典雅蓝色",
    "经典灰色",       "经典蓝色",       "蓝色平面",       "灰色平面", "深灰色皮肤"};

}  // namespace

QString SkinName(int AIndex) {
  if (AIndex < 0 || AIndex >= kSkinCount)
    return {};
  return QString::fromUtf8(kSkinNames[static_cast<size_t>(AIndex)]);
}

QString SkinStyleSheet(int AIndex) {
  if (AIndex < 0 || AIndex >= kSkinCount)
    return {};
  QFile file(QStringLiteral(":/skins/skin%1.qss").arg(AIndex, 2, 10, QLatin1Char('0')));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll());
}

bool ApplySkin(int AIndex) {
  const QString sheet = SkinStyleSheet(AIndex);
  if (sheet.isEmpty())
    return false;
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    app->setStyleSheet(sheet);
  return true;
}

void InitResources() {
  Q_INIT_RESOURCE(velnor);
}
