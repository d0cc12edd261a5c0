#pragma once
#include <QString>

// Where Tenvaro keeps its files. All three follow the XDG base directories, so a
// run is isolated by pointing XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME
// at fresh folders. Read anew on every call: nothing is cached.
namespace tvn::paths {

QString preferencesFile();  // $XDG_CONFIG_HOME/Tenvaro/Tenvaro.ini
QString userDataRoot();     // $XDG_DATA_HOME/Tenvaro
QString cacheRoot();        // $XDG_CACHE_HOME/Tenvaro
QString downloadsDir();     // the user's downloads folder

QString localDataDir();      // userDataRoot()/data: the state document, its backups, archives
QString localConfigFile();   // localDataDir()/studio_config.json, the state document
QString localLibraryRoot();  // userDataRoot()/library: the teams' media

// Points the XDG folders (and the runtime folder) below `base`, for tools and
// tests that must not touch the user's own files. Call before anything reads them.
void redirectXdgDirs(const QString &base);

}  // namespace tvn::paths
