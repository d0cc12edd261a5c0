/*
 * Builds the program's file locations from the standard folders Qt reports. The path functions
 * return strings and create nothing; redirectXdgDirs does create folders. The data and library
 * paths derive from userDataRoot, so they move with it.
 */
#include "tvn_paths.h"

#include <QDir>
#include <QFile>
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
  // Qt returns an empty string when it cannot determine the location.
  return dir.isEmpty() ? QDir::homePath() : dir;
}

QString localDataDir() { return userDataRoot() + QStringLiteral("/data"); }

QString localConfigFile() { return localDataDir() + QStringLiteral("/studio_config.json"); }

QString localLibraryRoot() {
  return userDataRoot() + QStringLiteral("/library");
}

void redirectXdgDirs(const QString &base) {
  for (const char *var : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    const QString dir = base + QLatin1Char('/') + QLatin1String(var);
    QDir().mkpath(dir);
    // The XDG rules require the runtime folder to be accessible to its owner alone; the same mode
    // suits the other three.
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv(var, dir.toUtf8());
  }
}

}  // namespace tvn::paths
