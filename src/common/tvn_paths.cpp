#include "tvn_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace tvn::paths {

QString preferencesFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Tenvaro/Tenvaro.ini");
}

QString userDataRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tenvaro");
}

QString cacheRoot() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Tenvaro");
}

QString downloadsDir() {
  const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  return dir.isEmpty() ? QDir::homePath() : dir;
}

}  // namespace tvn::paths
