#pragma once
// What the remote's benchmarks share: the real Tenvaro program as host with a
// library of the benchmark's own, the event loop run for a while or until a
// condition holds, and quantiles of the figures.

#include "bench_program.h"
#include "tvn_json.h"
#include "tvn_team.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include "bench_stats.h"

#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace tvn::bench {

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
    if (!prepareProgramFolders(root.path())) return false;
    if (prepare) prepare(root.path() + "/data/Tenvaro");
    tvn::Json document = {{"teams", tvn::Json::array()}, {"currentId", library.front()->id.toStdString()}};
    for (const auto &team : library) document["teams"].push_back(team->toJson());
    QFile state(root.path() + "/data/Tenvaro/data/studio_config.json");
    if (!state.open(QIODevice::WriteOnly)) return false;
    state.write(tvn::jsonToBytes(document));
    state.close();
    return startProgram(process, root.path(), program);
  }
  ~HostProgram() {
    process.terminate();
    if (!process.waitForFinished(5000)) process.kill();
    process.waitForFinished(2000);
  }
};

}  // namespace tvn::bench
