// The device's standalone round trip against the shipped program, in a
// network of the test's own (the host and the device each in a namespace on
// one bridge). The cases share that network: the remotes here ask through the
// process's HTTP client, whose I/O stays in the network of its first
// request. The remote downloads two of the
// host's three teams with their songs, the program in player mode on the
// device's folders (which has run there before) shows and plays exactly
// those, a cut added there goes back to the host through the upload offer,
// and the host keeps the file it replaced among its backups. An upload the
// host's side refuses once leaves the edit on the device until a later
// connection sends it.

#include "program_bridge.h"
#include "remote_test_support.h"
#include "tvn_async.h"
#include "tvn_pickers.h"
#include "remote_actions.h"
#include "tvn_preferences.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace std::chrono_literals;
using tvn::Json;
using tvn::test::inSharedNetwork;
using tvn::test::Program;
using tvn::test::spinUntil;
using namespace tvn::test::remote;

namespace {

// The host and the device on a bridge of the test's own; the test's remotes at .2.
const QString kHostAddress = QStringLiteral("10.201.0.7");
const QString kDeviceAddress = QStringLiteral("10.201.0.9");

QUrl at(const QString &address) { return QUrl(QStringLiteral("http://%1:8000").arg(address)); }

QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below `folder`, as bytes.
QList<QByteArray> filesIn(const QString &folder) {
  QList<QByteArray> out;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << readAll(it.next());
  return out;
}

QString stateFile(const Program &program) { return program.dataRoot() + "/data/studio_config.json"; }

bool writeState(const Program &program, const Json &document) {
  QDir().mkpath(program.dataRoot() + "/data");
  QFile file(stateFile(program));
  return file.open(QIODevice::WriteOnly) && file.write(tvn::jsonToBytes(document)) > 0;
}

bool answers(const Program &program, const QString &address) {
  return spinUntil([&] { return bool(tvn::test::getProgramJson(address, "/api/state")); }, 60s) && program.running();
}

// The team's cuts as the program answers them; -1 when it does not.
int cutsOf(const QString &address, const QString &teamId) {
  const auto state = tvn::test::getProgramJson(address, "/api/state");
  if (!state) return -1;
  for (const Json &team : state->value("teams", Json::array()))
    if (team.value("id", std::string()) == teamId.toStdString()) return int(team.value("segments", Json::array()).size());
  return -1;
}

// The team's cuts with an end in a state document; -1 when it has no such team.
int cutsIn(const QByteArray &text, const QString &teamId) {
  const auto document = tvn::parseJson(QByteArrayView(text));
  if (!document || !document->is_object()) return -1;
  for (const Json &team : document->value("teams", Json::array())) {
    if (team.value("id", std::string()) != teamId.toStdString()) continue;
    int ended = 0;
    for (const Json &cut : team.value("segments", Json::array()))
      if (cut.is_object() && cut.contains("end") && cut["end"].is_number()) ++ended;
    return ended;
  }
  return -1;
}

// Upload questions answered yes; every one is kept.
class YesToUploads final : public TvnDialogService {
 public:
  QStringList asked;
  QCoro::Task<bool> confirm(TvnConfirmRequest request) override {
    asked << request.title;
    co_return true;
  }
};

// POSTs `body` to a program on `host`; true when it answered 200.
bool postTo(const QString &host, const QByteArray &path, const Json &body) {
  QTcpSocket socket;
  socket.connectToHost(host, 8000);
  if (!socket.waitForConnected(2000)) return false;
  const QByteArray bytes = tvn::jsonToBytes(body);
  socket.write("POST " + path + " HTTP/1.1\r\nHost: " + host.toLatin1() +
               ":8000\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(bytes.size()) +
               "\r\nConnection: close\r\n\r\n" + bytes);
  QByteArray answer;
  while (socket.waitForReadyRead(3000)) answer += socket.readAll();
  return (answer + socket.readAll()).startsWith("HTTP/1.1 200");
}

// The host behind a relay of the test's own that answers the first upload
// of a team package with 500 itself and passes everything else on.
class FailFirstUpload : public QObject {
 public:
  explicit FailFirstUpload(QString upstream) : m_upstream(std::move(upstream)) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *client = m_server.nextPendingConnection()) {
        client->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, this, [this, client, buffer] {
          *buffer += client->readAll();
          const qsizetype end = buffer->indexOf("\r\n\r\n");
          if (end < 0) return;
          QByteArray head;
          qsizetype length = 0;
          for (const QByteArray &line : buffer->left(end).split('\n')) {
            const QByteArray lower = line.trimmed().toLower();
            if (lower.startsWith("content-length:")) length = lower.mid(15).trimmed().toLongLong();
            if (!lower.startsWith("connection:") && !lower.isEmpty()) head += line.trimmed() + "\r\n";
          }
          if (buffer->size() < end + 4 + length) return;
          const QByteArray body = buffer->mid(end + 4, length);
          const bool upload = buffer->startsWith("POST /api/team_package_import");
          buffer->clear();
          if (upload && uploads++ == 0) {
            const QByteArray refusal = R"({"ok":false,"error":"disk full"})";
            client->write("HTTP/1.1 500 Internal Server Error\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(refusal.size()) + "\r\nConnection: close\r\n\r\n" + refusal);
            client->disconnectFromHost();
            return;
          }
          auto *up = new QTcpSocket(client);
          connect(up, &QTcpSocket::connected, up, [up, head, body] { up->write(head + "Connection: close\r\n\r\n" + body); });
          connect(up, &QTcpSocket::readyRead, client, [up, client] { client->write(up->readAll()); });
          connect(up, &QTcpSocket::disconnected, client, [up, client] {
            client->write(up->readAll());
            client->disconnectFromHost();
          });
          up->connectToHost(m_upstream, 8000);
        });
      }
    });
    m_server.listen(QHostAddress::LocalHost, 0);
  }
  QString address() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
  int uploads = 0;

 private:
  QTcpServer m_server;
  QString m_upstream;
};

// The device in player mode, driven as its own remote would: a cut added to
// the current team with an end, saved by player mode before it ends.
QString addCutInPlayerMode(Program &device, const QString &ns, const QString &address) {
  if (!tvn::test::startInNamespace(device, ns) || !answers(device, address))
    return "the device in player mode does not answer: " + QString::fromUtf8(device.log().right(1500));
  RemoteRig driver;
  auto poll = [&] {
    driver.clock->advanceMs(5000);
    driver.poll();
  };
  driver.connection().switchServer(at(address));
  if (!spinUntil([&] { poll(); return driver.mirror().currentTeam() != nullptr; }, 20s)) return QStringLiteral("no team in player mode");
  const TvnTeamPtr before = driver.mirror().currentTeam();
  const QString teamId = before->id;
  const int index = int(before->segments.size());
  driver.actions().addRemoteSegment();
  if (!spinUntil([&] { poll(); return cutsOf(address, teamId) == index + 1 && driver.mirror().currentTeam()->segments.size() == std::size_t(index + 1); }, 20s))
    return QStringLiteral("no cut added in player mode");
  const TvnTeamPtr team = driver.mirror().currentTeam();
  driver.actions().setRemoteSegmentTime(TvnRemoteCutRef::of(team->segments.at(std::size_t(index)), index), "0:01", true);
  auto preferred = [&] {
    const auto text = TvnSettingsPreferenceStore(device.preferencesFile()).getString(TvnRemoteStandalone::kLocalStateKey);
    return text ? text->toUtf8() : QByteArray();
  };
  if (!spinUntil([&] { return cutsIn(readAll(stateFile(device)), teamId) == index + 1 && cutsIn(preferred(), teamId) == index + 1; }, 20s))
    return "player mode did not save the cut: " + QString::fromUtf8(readAll(stateFile(device)));
  device.stop();
  return QString();
}

// The host's and the device's namespaces on a bridge of their own; `tag`
// keeps the names of the two cases apart. Empty when made, else why ("SKIP "
// first when this machine cannot make a bridge).
QString hostAndDeviceOnABridge(tvn::test::NamedNetworks &namespaces, const QString &tag, QString &hostNs,
                               QString &deviceNs) {
  QString failure;
  const QString suffix = QString::number(QCoreApplication::applicationPid());
  const QString bridge = "tv" + tag + "br";
  if (!namespaces.addBridge(bridge, "10.201.0.2/24", failure)) return "SKIP " + failure;
  hostNs = "tv" + tag + "h-" + suffix;
  deviceNs = "tv" + tag + "d-" + suffix;
  if (!namespaces.addOnBridge(bridge, hostNs, "tv" + tag + "7", kHostAddress + "/24", failure) ||
      !namespaces.addOnBridge(bridge, deviceNs, "tv" + tag + "9", kDeviceAddress + "/24", failure))
    return failure;
  return {};
}

}  // namespace

class RemoteStandaloneProgramTest : public QObject {
  Q_OBJECT
  std::shared_ptr<YesToUploads> m_dialogs;

 private slots:
  void init() {
    m_dialogs = std::make_shared<YesToUploads>();
    TvnDialogService::setInstance(m_dialogs);
  }
  void cleanup() { TvnDialogService::setInstance(nullptr); }

  void downloadPlayAndSendBack() {
    QString unavailable;
    const auto outcome = inSharedNetwork<QString>(unavailable, [&]() -> QString {
      tvn::test::NamedNetworks namespaces;
      QString hostNs, deviceNs;
      if (const QString why = hostAndDeviceOnABridge(namespaces, "s", hostNs, deviceNs); !why.isEmpty()) return why;

      // The device has played a team of its own in player mode before.
      Program device(QStringLiteral("Tablet"));
      if (!writeState(device, Json{{"teams", {{{"id", "own"}, {"name", "Eigenes"}}}}, {"currentId", "own"}}))
        return QStringLiteral("no device state");
      if (!tvn::test::startInNamespace(device, deviceNs) || !answers(device, kDeviceAddress))
        return "the device program does not answer: " + QString::fromUtf8(device.log().right(1500));
      device.stop();

      // Three teams with a song each, made by sox.
      Program host(QStringLiteral("Halle"));
      Json document = {{"teams", Json::array()}, {"currentId", "a"}};
      for (const QString id : {"a", "b", "c"}) {
        const QString relative = "teams/" + id + "/main/song.wav";
        const QString song = host.dataRoot() + "/library/" + relative;
        QDir().mkpath(QFileInfo(song).path());
        const int frequency = 300 + 100 * (id.at(0).unicode() - 'a');
        if (QProcess::execute("sox", {"-n", "-r", "22050", "-c", "1", song, "synth", "2", "sine",
                                      QString::number(frequency)}) != 0)
          return QStringLiteral("sox made no song");
        document["teams"].push_back(Json{{"id", id.toStdString()}, {"name", ("Team " + id.toUpper()).toStdString()},
                                         {"track", relative.toStdString()}});
      }
      if (!writeState(host, document)) return QStringLiteral("no host state");
      if (!tvn::test::startInNamespace(host, hostNs) || !answers(host, kHostAddress))
        return "the host does not answer: " + QString::fromUtf8(host.log().right(1500));

      // The device's remote mode shares the program's preferences and folders.
      {
        RemoteRig remote(std::make_shared<TvnSettingsPreferenceStore>(device.preferencesFile()), device.dataRoot());
        remote.connection().switchServer(at(kHostAddress));
        if (!spinUntil([&] { remote.poll(); return remote.connection().connected() && !remote.mirror().teams().empty(); }, 20s))
          return QStringLiteral("the remote did not connect");
        tvn::runToEnd(remote.flows().downloadStandaloneTeamPackage(QStringList{"a", "c"}));
        for (const QString id : {"a", "c"}) {
          const QString relative = "/library/teams/" + id + "/main/song.wav";
          if (readAll(device.dataRoot() + relative) != readAll(host.dataRoot() + relative) ||
              readAll(host.dataRoot() + relative).isEmpty())
            return "song of " + id + " differs";
        }
        if (QFile::exists(device.dataRoot() + "/library/teams/b/main/song.wav")) return QStringLiteral("b came along");
      }

      // Player mode on the device shows exactly the two, plays one, and a cut is added there.
      if (!tvn::test::startInNamespace(device, deviceNs) || !answers(device, kDeviceAddress))
        return "the device in player mode does not answer: " + QString::fromUtf8(device.log().right(1500));
      {
        RemoteRig driver;
        // Each poll after the hold-back windows of the last command.
        auto poll = [&] {
          driver.clock->advanceMs(5000);
          driver.poll();
        };
        driver.connection().switchServer(at(kDeviceAddress));
        spinUntil([&] { poll(); return !driver.mirror().teams().empty(); }, 20s);
        QStringList shown;
        for (const TvnTeamPtr &team : driver.mirror().teams()) shown << team->id;
        shown.sort();
        if (shown != QStringList{"a", "c"}) return "player mode shows " + shown.join(',');
        tvn::runToEnd(driver.actions().dispatchRemoteAction(QStringLiteral("play_main")));
        if (!spinUntil([&] { poll(); return driver.mirror().mainPlaying(); }, 20s))
          return "player mode does not play: " + QString::fromUtf8(device.log().right(1500));
        tvn::runToEnd(driver.actions().dispatchRemoteAction(QStringLiteral("pause_main")));
        if (!spinUntil([&] { poll(); return !driver.mirror().mainPlaying(); }, 20s)) return QStringLiteral("no pause");
        const TvnTeamPtr before = driver.mirror().currentTeam();
        if (!before || before->id != "a") return QStringLiteral("player mode's current team is not a");
        const int index = int(before->segments.size());
        driver.actions().addRemoteSegment();
        if (!spinUntil([&] { poll(); return cutsOf(kDeviceAddress, "a") == index + 1 && driver.mirror().currentTeam()->segments.size() == std::size_t(index + 1); }, 20s))
          return QStringLiteral("no cut added in player mode");
        const TvnTeamPtr team = driver.mirror().currentTeam();
        driver.actions().setRemoteSegmentTime(TvnRemoteCutRef::of(team->segments.at(std::size_t(index)), index), "0:01", true);
        // Player mode has saved the cut, with its end, in its file and in the
        // preference the remote reads, before it ends.
        auto preferred = [&] {
          const auto text = TvnSettingsPreferenceStore(device.preferencesFile()).getString(TvnRemoteStandalone::kLocalStateKey);
          return text ? text->toUtf8() : QByteArray();
        };
        if (!spinUntil([&] { return cutsIn(readAll(stateFile(device)), "a") == index + 1 && cutsIn(preferred(), "a") == index + 1; }, 20s))
          return "player mode did not save the cut: " + QString::fromUtf8(readAll(stateFile(device)));
      }
      device.stop();

      // Back in remote mode at the host: the upload is offered and taken.
      const int hostCutsBefore = cutsOf(kHostAddress, "a");
      const QByteArray replaced = readAll(stateFile(host));
      {
        // Read afresh: player mode wrote its saves into the same preferences.
        RemoteRig remote(std::make_shared<TvnSettingsPreferenceStore>(device.preferencesFile()), device.dataRoot());
        QStringList notices;
        QObject::connect(remote.page->screens(), &TvnRemoteScreens::remoteNotice, [&](const QString &t) { notices << t; });
        // The whole connection: its first poll's copy of the host's teams waits for the offer.
        tvn::runToEnd(remote.flows().connect(kHostAddress));
        if (m_dialogs->asked != QStringList{"Standalone-Änderungen gefunden"})
          return "asked: " + m_dialogs->asked.join(" | ") +
                 (remote.standalone().loadRemoteStandaloneState() ? QString() : QStringLiteral(" (no stored document)"));
        if (notices != QStringList{"Standalone-Stand auf Server übertragen"}) return "notices: " + notices.join(" | ");
      }
      if (!spinUntil([&] { return cutsOf(kHostAddress, "a") == hostCutsBefore + 1; }, 20s))
        return QStringLiteral("the host lacks the cut");
      if (!filesIn(host.dataRoot() + "/data").contains(replaced) || readAll(stateFile(host)) == replaced)
        return QStringLiteral("the replaced state file is not among the host's backups");
      return QString();
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    if (outcome->startsWith("SKIP ")) QSKIP(qPrintable(outcome->mid(5)));
    QVERIFY2(outcome->isEmpty(), qPrintable(*outcome));
  }

  // The device keeps two of the host's three teams; a cut is added on the
  // device while the host is away. Back at the host, the upload is refused
  // once: the edit stays on the device, through the polls of that
  // connection and a restart, and is offered again; the second upload
  // reaches the host. Then the host picks the team the device does not
  // keep: the remote shows it as the host's current team.
  void failedUploadKeepsTheEdit() {
    QString unavailable;
    const auto outcome = inSharedNetwork<QString>(unavailable, [&]() -> QString {
      tvn::test::NamedNetworks namespaces;
      QString hostNs, deviceNs;
      if (const QString why = hostAndDeviceOnABridge(namespaces, "f", hostNs, deviceNs); !why.isEmpty()) return why;

      Program host(QStringLiteral("Halle"));
      Json document = {{"teams", Json::array()}, {"currentId", "a"}};
      for (const QString id : {"a", "b", "c"}) {
        const QString relative = "teams/" + id + "/main/song.wav";
        const QString song = host.dataRoot() + "/library/" + relative;
        QDir().mkpath(QFileInfo(song).path());
        if (QProcess::execute("sox", {"-n", "-r", "22050", "-c", "1", song, "synth", "2", "sine", "440"}) != 0)
          return QStringLiteral("sox made no song");
        document["teams"].push_back(Json{{"id", id.toStdString()}, {"name", ("Team " + id.toUpper()).toStdString()},
                                         {"track", relative.toStdString()}});
      }
      if (!writeState(host, document)) return QStringLiteral("no host state");
      if (!tvn::test::startInNamespace(host, hostNs) || !answers(host, kHostAddress))
        return "the host does not answer: " + QString::fromUtf8(host.log().right(1500));

      // Two of the three teams come onto the device.
      Program device(QStringLiteral("Tablet"));
      auto devicePreferences = [&] { return std::make_shared<TvnSettingsPreferenceStore>(device.preferencesFile()); };
      {
        RemoteRig remote(devicePreferences(), device.dataRoot());
        remote.connection().switchServer(at(kHostAddress));
        if (!spinUntil([&] { remote.poll(); return remote.connection().connected() && !remote.mirror().teams().empty(); }, 20s))
          return QStringLiteral("the remote did not connect");
        tvn::runToEnd(remote.flows().downloadStandaloneTeamPackage(QStringList{"a", "c"}));
      }
      if (!QFile::exists(device.dataRoot() + "/library/teams/a/main/song.wav")) return QStringLiteral("a did not come");

      // The host is away; a cut is added to team a on the device.
      host.stop();
      if (const QString failed = addCutInPlayerMode(device, deviceNs, kDeviceAddress); !failed.isEmpty()) return failed;
      const QByteArray edited = TvnSettingsPreferenceStore(device.preferencesFile())
                                    .getString(TvnRemoteStandalone::kLocalStateKey).value_or(QString()).toUtf8();
      const int deviceCuts = cutsIn(edited, "a");

      // The host is back, behind a relay that refuses the first upload.
      if (!tvn::test::startInNamespace(host, hostNs) || !answers(host, kHostAddress))
        return "the host does not answer again: " + QString::fromUtf8(host.log().right(1500));
      const int hostCutsBefore = cutsOf(kHostAddress, "a");
      FailFirstUpload relay(kHostAddress);
      auto storedCuts = [&] {
        return cutsIn(TvnSettingsPreferenceStore(device.preferencesFile())
                          .getString(TvnRemoteStandalone::kLocalStateKey).value_or(QString()).toUtf8(), "a");
      };
      for (int attempt = 1; attempt <= 2; ++attempt) {
        RemoteRig remote(devicePreferences(), device.dataRoot());
        // The page's start reads the device's selection.
        remote.standalone().setStandaloneTeamIds(remote.standalone().storedSelection());
        QStringList notices;
        QObject::connect(remote.page->screens(), &TvnRemoteScreens::remoteNotice, [&](const QString &t) { notices << t; });
        m_dialogs->asked.clear();
        tvn::runToEnd(remote.flows().connect(relay.address()));
        if (m_dialogs->asked != QStringList{"Standalone-Änderungen gefunden"})
          return QStringLiteral("attempt %1 asked: ").arg(attempt) + m_dialogs->asked.join(" | ");
        if (attempt == 1) {
          if (notices.size() != 1 || !notices.at(0).startsWith("Standalone-Stand konnte nicht gesendet werden: HTTP 500"))
            return "notices: " + notices.join(" | ");
          // The connection goes on polling; the device keeps its edit.
          for (int i = 0; i < 5; ++i) {
            remote.clock->advanceMs(5000);
            remote.poll();
          }
          if (!spinUntil([&] { return storedCuts() == deviceCuts; }, 2s) || storedCuts() != deviceCuts)
            return QStringLiteral("the device lost its edit: %1 cuts, it had %2").arg(storedCuts()).arg(deviceCuts);
          continue;
        }
        if (notices != QStringList{"Standalone-Stand auf Server übertragen"}) return "notices: " + notices.join(" | ");
        if (!spinUntil([&] { return cutsOf(kHostAddress, "a") == hostCutsBefore + 1; }, 20s))
          return QStringLiteral("the host lacks the cut");

        // The host picks Team B, which the device does not keep.
        if (!postTo(kHostAddress, "/api/cmd", Json{{"action", "select_team"}, {"id", "b"}, {"cid", "linux-coach"}}))
          return QStringLiteral("the host took no pick");
        if (!spinUntil([&] { remote.clock->advanceMs(5000); remote.poll(); return remote.mirror().currentId() == "b"; }, 20s))
          return QStringLiteral("the host's pick did not arrive");
        if (remote.mirror().teamList()->indexOfTeam(QStringLiteral("b")) < 0)
          return QStringLiteral("the host's current team is not shown");
        if (remote.mirror().offDeviceTeamId() != "b")
          return QStringLiteral("the host's current team is not marked as not on this device");
        if (!remote.mirror().currentTeam() || remote.mirror().currentTeam()->id != "b")
          return QStringLiteral("the remote has no current team");
      }
      if (relay.uploads != 2) return QStringLiteral("%1 uploads").arg(relay.uploads);
      return QString();
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    if (outcome->startsWith("SKIP ")) QSKIP(qPrintable(outcome->mid(5)));
    QVERIFY2(outcome->isEmpty(), qPrintable(*outcome));
  }
};

QObject *makeRemoteStandaloneProgramTest() { return new RemoteStandaloneProgramTest; }

#include "tst_remote_standalone_program.moc"
