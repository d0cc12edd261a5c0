// Failures on the way to a file that only the log tells about: each row makes
// its failure happen for real and reads the line it leaves, which must carry
// the cause, not only the place.

#include "host_test_access.h"
#include "host_test_support.h"
#include "local_state_store.h"
#include "tvn_paths.h"
#include "records.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_audio_player.h"
#include "tvn_files.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString lastLine(TenvaroDesktopPageState &host) {
  const QStringList lines = host.log()->logLines();
  return lines.isEmpty() ? QString() : lines.last().section(QLatin1Char(' '), 1);
}

// Runs `work` as a user without the right to read folders of others, when the
// tests run as root (who may read anything); chmod alone is enough otherwise.
template <typename Work>
void asUnprivileged(Work &&work) {
  const bool root = geteuid() == 0;
  if (root) QVERIFY(seteuid(65534) == 0);
  work();
  if (root) QVERIFY(seteuid(0) == 0);
}

}  // namespace

class FailureLogsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  void init() { m_root = tvn::test::host::isolatedHost(); }
  void cleanup() {
    tvn::test::host::installFakePlayers();
    m_root.reset();
  }

  void causeIsLogged_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("line");   // how the line starts
    QTest::addColumn<QString>("cause");  // what it must also say
    QTest::newRow("main track the player cannot open")
        << "main track" << "Main-Track konnte nicht vorbereitet werden: " << "";
    QTest::newRow("a file where the backups folder belongs")
        << "backups" << "Backup-Info konnte nicht gelesen werden: " << "Not a directory";
    QTest::newRow("special folder without read access")
        << "special folder" << "Special-Ordner konnte nicht gelesen werden: " << "Permission denied";
  }

  void causeIsLogged() {
    QFETCH(QString, failure);
    QFETCH(QString, line);
    QFETCH(QString, cause);
    if (failure == "main track") {
      tvn::audio::playerFactory() = [](TvnPlayerRole) { return tvn::audio::makeQtAudioPlayer(); };
      tvn::test::host::writeFile(tvn::paths::localLibraryRoot() + "/broken.wav");
    }
    TenvaroDesktopPageState host;
    host.initState();

    if (failure == "main track") {
      TvnTestAccess::setTeams(*host.teams(),
                              {TvnTeam::fromJson(tvn::Json::parse(R"({"id":"a","name":"A","track":"broken.wav"})"))},
                              QStringLiteral("a"));
      QVERIFY(!tvn::test::waitFor(host.playback()->ensureMainTrackLoaded()));
      QVERIFY(host.playback()->loadedMainTrackPath().isEmpty());
      // The next try opens the file anew and fails the same way.
      QVERIFY(!tvn::test::waitFor(host.playback()->ensureMainTrackLoaded()));
    } else if (failure == "backups") {
      tvn::test::host::writeFile(tvn::paths::localDataDir() + "/backups", "not a folder");
      tvn::test::waitFor(host.store()->refreshBackupInfo());
    } else if (failure == "special folder") {
      // Every folder on the way may be entered; the chosen one not read.
      QVERIFY(::chmod(QFile::encodeName(m_root->path()).constData(), 0755) == 0);
      const QString folder = m_root->path() + "/intervals";
      tvn::test::host::writeFile(folder + "/01.mp3");
      QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0) == 0);
      QStringList found{QStringLiteral("not asked")};
      asUnprivileged([&] { found = tvn::test::waitFor(host.teams()->findSpecialTracks("tabata", folder)); });
      ::chmod(QFile::encodeName(folder).constData(), 0755);
      QVERIFY2(found.isEmpty(), qPrintable(found.join(", ") + " / " + host.log()->logLines().join(" / ")));
    }

    const QString logged = lastLine(host);
    QVERIFY2(logged.startsWith(line), qPrintable(logged));
    QVERIFY2(logged.size() > line.size(), qPrintable(logged));
    QVERIFY2(logged.contains(cause), qPrintable(logged));
    host.dispose();
  }
};

QObject *makeFailureLogsTest() { return new FailureLogsTest; }
#include "tst_failure_logs.moc"
