#pragma once
// What the remote's benchmarks share: the real Tenvaro program as host with a
// library of the benchmark's own, the event loop run for a while or until a
// condition holds, and quantiles of the figures.

#include "tvn_json.h"
#include "tvn_team.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace tvn::bench {

inline double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, std::size_t(q * double(v.size() - 1) + 0.5));
  return v[i];
}

// Runs the event loop for `ms`.
inline void spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Runs the event loop until `done` or `ms` passed; false on time-out.
inline bool spinUntil(const std::function<bool()> &done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QEventLoop loop;
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// The Tenvaro program in player mode on 0.0.0.0:8000 with folders of its own
// and `library` as its teams, the first current. `prepare` may put files into
// its user data folder first (a song under library/).
struct HostProgram {
  QTemporaryDir root;
  QProcess process;
  bool start(const QString &program, const std::vector<TvnTeamPtr> &library,
             const std::function<void(const QString &dataRoot)> &prepare = {}) {
    for (const char *dir : {"config/Tenvaro", "data/Tenvaro/data", "cache", "runtime", "home"})
      QDir().mkpath(root.path() + QLatin1Char('/') + QLatin1String(dir));
    QFile::setPermissions(root.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile ini(root.path() + "/config/Tenvaro/Tenvaro.ini");
    if (!ini.open(QIODevice::WriteOnly)) return false;
    ini.write("[General]\ntvn_app_mode=player\ntvn_startup_intro_enabled=false\ntvn_host_name=Bench Host\n");
    ini.close();
    if (prepare) prepare(root.path() + "/data/Tenvaro");
    tvn::Json document = {{"teams", tvn::Json::array()}, {"currentId", library.front()->id.toStdString()}};
    for (const auto &team : library) document["teams"].push_back(team->toJson());
    QFile state(root.path() + "/data/Tenvaro/data/studio_config.json");
    if (!state.open(QIODevice::WriteOnly)) return false;
    state.write(tvn::jsonToBytes(document));
    state.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", root.path() + "/config");
    env.insert("XDG_DATA_HOME", root.path() + "/data");
    env.insert("XDG_CACHE_HOME", root.path() + "/cache");
    env.insert("XDG_RUNTIME_DIR", root.path() + "/runtime");
    env.insert("HOME", root.path() + "/home");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_QUICK_BACKEND", "software");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(root.path() + "/home");
    process.setStandardOutputFile(root.path() + "/program.log");
    process.setStandardErrorFile(root.path() + "/program.log");
    process.start(program, {});
    return process.waitForStarted(10000);
  }
  ~HostProgram() {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(2000);
  }
};

}  // namespace tvn::bench
