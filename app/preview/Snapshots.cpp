// Snapshot folder, type, names and writers.
#include "app/preview/Snapshots.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <string>

#include "preview/GifWriter.h"

namespace {

// The option.ini section and the two keys that hold the snapshot folder and type; every read and
// write below goes through these names.
const std::string kSection = "SnapShot";
const std::string kKeyDir = "Dir";
const std::string kKeyPicture = "Picture";

}  // namespace

QString DefaultSnapshotFolder() {
  return QDir::homePath() + QStringLiteral("/Velnor视频软件/快照");
}

QString ResolveSnapshotFolder(TOptionIni& AIni) {
  if (AIni.Exists()) {
    const QString stored = QString::fromStdString(AIni.Read(kSection, kKeyDir));
    // An empty value or one equal to kIniMissing counts as unset and falls through to the default
    // folder.
    if (!stored.isEmpty() && stored != QString::fromUtf8(kIniMissing)) {
      // QDir::mkpath also succeeds when the folder already exists, so a stored folder that was
      // deleted since is created again on each call.
      QDir().mkpath(stored);
      return stored;
    }
  }
  const QString folder = DefaultSnapshotFolder();
  QDir().mkpath(folder);
  AIni.Write(kSection, kKeyDir, folder.toStdString());
  return folder;
}

QString ResolveSnapshotType(TOptionIni& AIni) {
  if (AIni.Exists()) {
    const QString stored = QString::fromStdString(AIni.Read(kSection, kKeyPicture));
    // The match is exact and case-sensitive: a stored "jpg" matches no entry, so it is replaced by
    // "BMP" and written back.
    for (const QString& type : kSnapshotTypes) {
      if (stored == type)
        return type;
    }
  }
  WriteSnapshotType(AIni, kSnapshotTypes[0]);
  return kSnapshotTypes[0];
}

void WriteSnapshotType(TOptionIni& AIni, const QString& ATypeName) {
  AIni.Write(kSection, kKeyPicture, ATypeName.toStdString());
}

QString SnapshotExtension(const QString& ATypeName) {
  return QLatin1Char('.') + ATypeName.toLower();
}

QString FreeSnapshotPath(const QString& AFolder, const QString& ABase, const QString& AExtension) {
  for (int n = 1;; ++n) {
    const QString path =
        AFolder + QLatin1Char('/') + ABase + QLatin1Char('_') + QString::number(n) + AExtension;
    if (!QFileInfo::exists(path))
      return path;
  }
}

bool SaveSnapshot(const TRGBBitmap& ABitmap, const QString& APath, const QString& ATypeName,
                  QString& AError) {
  // A bitmap with no width or height is refused before either writer sees it.
  if (ABitmap.Width <= 0 || ABitmap.Height <= 0) {
    AError = QStringLiteral("no picture");
    return false;
  }
  // GIF goes to its own writer; every other type goes through Qt's image writers.
  if (ATypeName == QStringLiteral("GIF")) {
    std::string error;
    const bool written = WriteGifImage(ABitmap, APath.toStdString(), error);
    AError = QString::fromStdString(error);
    return written;
  }
  // The bitmap's rows wrapped without a copy; Qt writes a 24-bit bitmap from this format.
  const QImage image(ABitmap.Bytes.data(), ABitmap.Width, ABitmap.Height, ABitmap.Stride,
                     QImage::Format_RGB888);
  // "JPG" becomes Qt's format name "JPEG"; "BMP" and "PNG" pass through unchanged.
  const QByteArray format =
      ATypeName == QStringLiteral("JPG") ? QByteArray("JPEG") : ATypeName.toLatin1();
  if (!image.save(APath, format.constData())) {
    AError = APath + QStringLiteral(": cannot be written");
    return false;
  }
  return true;
}
