#pragma once
// The real program for a benchmark: in player mode, without the intro, with
// folders of its own under a temporary root and its log in root/program.log.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace tvn::bench {

// The program's folders and preferences under `root`; its data folder is
// root/data/Tenvaro/data. False when they cannot be written.
inline bool prepareProgramFolders(const QString &root) {
  for (const char *dir : {"config/Tenvaro", "data/Tenvaro/data", "cache", "runtime", "home"})
    QDir().mkpath(root + QLatin1Char('/') + QLatin1String(dir));
  QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QFile ini(root + "/config/Tenvaro/Tenvaro.ini");
  if (!ini.open(QIODevice::WriteOnly)) return false;
  ini.write("[General]\ntvn_app_mode=player\ntvn_startup_intro_enabled=false\ntvn_host_name=Bench Host\n");
  return true;
}

// Starts `program` on the folders of prepareProgramFolders(root), through
// `launcher` when given (e.g. "ip netns exec <name>").
inline bool startProgram(QProcess &process, const QString &root, const QString &program,
                         const QStringList &launcher = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_CONFIG_HOME", root + "/config");
  env.insert("XDG_DATA_HOME", root + "/data");
  env.insert("XDG_CACHE_HOME", root + "/cache");
  env.insert("XDG_RUNTIME_DIR", root + "/runtime");
  env.insert("HOME", root + "/home");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QT_QUICK_BACKEND", "software");
  process.setProcessEnvironment(env);
  process.setWorkingDirectory(root + "/home");
  process.setStandardOutputFile(root + "/program.log");
  process.setStandardErrorFile(root + "/program.log");
  if (launcher.isEmpty()) process.start(program, {});
  else process.start(launcher.first(), launcher.mid(1) << program);
  return process.waitForStarted(10000);
}

}  // namespace tvn::bench
