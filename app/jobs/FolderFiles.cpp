// Listing a folder in name order.
#include "app/jobs/FolderFiles.h"

#include <QDir>
#include <algorithm>

namespace {

// Natural order as file managers sort names: runs of digits compare by their value ("2" before
// "10"), letters without regard to case; names equal that way fall back to their code points.
bool NaturalLess(const QString& A, const QString& B) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < A.size() && j < B.size()) {
    if (A[i].isDigit() && B[j].isDigit()) {
      qsizetype endA = i;
      qsizetype endB = j;
      while (endA < A.size() && A[endA].isDigit())
        ++endA;
      while (endB < B.size() && B[endB].isDigit())
        ++endB;
      // Compare the values: without leading zeros the longer run is the larger number.
      QStringView runA = QStringView(A).mid(i, endA - i);
      QStringView runB = QStringView(B).mid(j, endB - j);
      while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
        runA = runA.mid(1);
      while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
        runB = runB.mid(1);
      if (runA.size() != runB.size())
        return runA.size() < runB.size();
      if (const int order = runA.compare(runB); order != 0)
        return order < 0;
      i = endA;
      j = endB;
      continue;
    }
    const QChar a = A[i].toCaseFolded();
    const QChar b = B[j].toCaseFolded();
    if (a != b)
      return a < b;
    ++i;
    ++j;
  }
  if (A.size() - i != B.size() - j)
    return A.size() - i < B.size() - j;
  return A < B;
}

}  // namespace

QStringList GetFilenames(const QString& AFolder) {
  const QDir folder(AFolder);
  if (AFolder.isEmpty() || !folder.exists())
    return {};
  QStringList names =
      folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  std::sort(names.begin(), names.end(), NaturalLess);
  QStringList paths;
  paths.reserve(names.size());
  for (const QString& name : names)
    paths.push_back(folder.filePath(name));
  return paths;
}
