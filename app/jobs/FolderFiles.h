// The files of a folder as "add a folder" takes them.
#pragma once

#include <QString>
#include <QStringList>

// Every entry of AFolder that is not itself a folder (subfolders are not entered, no extension
// filter applies), as full paths in name order as a file manager shows it (natural order:
// "clip2" before "clip10"). Empty when AFolder is not an existing folder.
QStringList GetFilenames(const QString& AFolder);
