/*
 * Puts the global state that host tests share into a known start: isolatedHost() sets up fake
 * players, folders, preferences and clock, and the players it installs write to one log.
 */
#include "host_test_support.h"
#include "tvn_test_support.h"
#include "tvn_paths.h"
#include "tvn_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tvn::test::host {


QString writeFile(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(bytes);
  return path;
}

// The cast is unchecked, so the player must really be a FakePlayer, as those made by
// installFakePlayers() are.
FakePlayer *fake(TvnAudioPlayer *player) { return static_cast<FakePlayer *>(player); }

QStringList &playerLog() {
  // One list for the whole process, not emptied here between tests.
  static QStringList log;
  return log;
}

void installFakePlayers() {
  tvn::audio::playerFactory() = [](TvnPlayerRole role) -> std::unique_ptr<TvnAudioPlayer> {
    // Indexed by the role's number: 2 gives "countmaster".
    static const char *names[] = {"main", "extra", "countmaster", "special"};
    playerLog().push_back(QStringLiteral("create ") + names[int(role)]);
    return std::make_unique<FakePlayer>(names[int(role)]);
  };
}

std::unique_ptr<QTemporaryDir> isolatedHost() {
  tvn::test::failOnQmlWarnings();
  installFakePlayers();
  auto root = std::make_unique<QTemporaryDir>();
  tvn::paths::redirectXdgDirs(root->path());
  tvn::test::freshPreferences();
  TvnClock::setInstance(nullptr);
  return root;
}

}  // namespace tvn::test::host
