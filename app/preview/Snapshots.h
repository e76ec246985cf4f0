// Snapshot files: the snapshot folder and type kept in option.ini ("SnapShot"/"Dir" and
// "SnapShot"/"Picture"), the first free name in the folder, and the four image writers.
#pragma once

#include <QString>

#include "app/settings/OptionIni.h"
#include "engine/options/OptionRecords.h"

// The snapshot types in the menu's order, as option.ini stores them.
inline const QString kSnapshotTypes[] = {QStringLiteral("BMP"), QStringLiteral("JPG"),
                                         QStringLiteral("GIF"), QStringLiteral("PNG")};

// $HOME/Velnor视频软件/快照.
QString DefaultSnapshotFolder();

// The folder snapshots go to: the stored "Dir" when option.ini exists and holds one (neither
// empty nor "Error"), otherwise the default folder, which is then stored. The folder is created
// with its parents when missing; a folder that cannot be created is not reported.
QString ResolveSnapshotFolder(TOptionIni& AIni);

// The stored snapshot type; a missing, empty or unknown value is replaced by "BMP", which is
// written back.
QString ResolveSnapshotType(TOptionIni& AIni);

// Stores ATypeName (one of kSnapshotTypes) as the snapshot type.
void WriteSnapshotType(TOptionIni& AIni, const QString& ATypeName);

// The file extension of a snapshot type: ".bmp", ".jpg", ".gif" or ".png".
QString SnapshotExtension(const QString& ATypeName);

// AFolder/ABase_n + AExtension with the smallest n >= 1 that names no existing file.
QString FreeSnapshotPath(const QString& AFolder, const QString& ABase, const QString& AExtension);

// Writes ABitmap (24-bit RGB) to APath as ATypeName: a 24-bit Windows bitmap, a JPEG or a PNG
// at Qt's default settings, or a one-frame GIF. False with AError when it cannot be written.
bool SaveSnapshot(const TRGBBitmap& ABitmap, const QString& APath, const QString& ATypeName,
                  QString& AError);
