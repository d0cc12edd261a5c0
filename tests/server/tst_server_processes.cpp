// The real Tenvaro program, started as a process of its own in a network
// namespace of its own (nothing leaves it; port 8000 is free there): a second
// program on the port fails to bind while the first keeps answering, and
// 1,100 idle connections against a file limit of 1024 leave the server
// answering and idle.
//
// The namespace belongs to one thread of this test: its sockets and the
// programs it starts live in it. Making one takes the right to (root here);
// without it these tests are skipped.

#include "program_http.h"
#include "program_process.h"
#include "recording_systemctl.h"
#include "raw_http.h"
#include "tone_wav.h"
#include "tvn_http.h"
#include "tvn_json.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <net/if.h>
#include <sys/mount.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

using namespace tvn::test::server;
using tvn::test::inOwnNetwork;
using tvn::test::Program;
using tvn::test::RecordingSystemctl;
using namespace std::chrono_literals;

namespace {

QString hostNameOf(const RawResponse &answer) {
  return tvn::qstr(tvn::parseJson(QByteArrayView(answer.body)).value_or(tvn::Json::object()).value("host_name", tvn::Json()));
}

}  // namespace

class ServerProcessTest : public QObject {
  Q_OBJECT

 private slots:
  // The cut commands from a remote against the real program with a generated
  // WAV: each edit shows in /api/state, a played cut ends by itself, and a
  // capture makes a cut.
  void cutCommandsFromARemote() {
    QString unavailable;
    const auto outcome = inOwnNetwork<QString>(unavailable, []() -> QString {
      Program program(QStringLiteral("Schnitt"));
      const QString wav = program.dataRoot() + "/library/teams/T/tone.wav";
      writeToneWav(wav, 30);
      QDir().mkpath(program.dataRoot() + "/data");
      QFile config(program.dataRoot() + "/data/studio_config.json");
      config.open(QIODevice::WriteOnly);
      config.write(R"({"teams":[{"id":"t","name":"T","track":"teams/T/tone.wav","segments":[)"
                   R"({"name":"Eins","start":1,"end":2,"syncId":"s1"},{"name":"Zwei","start":3,"end":5,"syncId":"s2"}],)"
                   R"("extraTracks":[{"id":"e1","name":"E1","track":"e1.mp3"},{"id":"e2","name":"E2","track":"e2.mp3"}]}],)"
                   R"("currentId":"t"})");
      config.close();
      if (!program.start() || !waitFor([] { return stateNow().value("teams", tvn::Json::array()).size() == 1; }, 60s))
        return "the program does not answer with its team: " + QString::fromUtf8(program.log().right(2000));
      auto cuts = [] {
        QStringList names;
        const tvn::Json state = stateNow();
        for (const auto &team : state.value("teams", tvn::Json::array()))
          for (const auto &cut : team.value("segments", tvn::Json::array())) names << tvn::qstr(cut.value("name", tvn::Json("")));
        return names;
      };
      auto cmd = [](const QByteArray &body) {
        const auto answer = post("/api/cmd", body);
        return answer && answer->status == 200 && answer->body.contains("\"ok\":true");
      };
      if (!cmd(R"({"action":"add_segment","teamId":"t","cid":"r1"})") || cuts() != QStringList{"Eins", "Zwei", ""})
        return "add: " + cuts().join(",");
      if (!cmd(R"({"action":"update_segment","teamId":"t","index":2,"name":"Drei","start":"6","end":8})") ||
          cuts() != QStringList{"Eins", "Zwei", "Drei"})
        return "update: " + cuts().join(",");
      if (!cmd(R"({"action":"reorder_segment","teamId":"t","oldIndex":2,"newIndex":0})") ||
          cuts() != QStringList{"Drei", "Eins", "Zwei"})
        return "reorder: " + cuts().join(",");
      if (!cmd(R"({"action":"delete_segment","teamId":"t","index":0})") || cuts() != QStringList{"Eins", "Zwei"})
        return "delete: " + cuts().join(",");
      if (!cmd(R"({"action":"reorder_extra_track","teamId":"t","oldIndex":0,"newIndex":1})") ||
          stateNow()["teams"][0]["extraTracks"][0].value("id", tvn::Json("")) != tvn::Json("e2"))
        return "extra tracks: " + QString::fromUtf8(get("/api/state")->body.left(600));
      if (!cmd(R"({"action":"play_cut","index":0})")) return "play_cut refused";
      const tvn::Json playing = stateNow();
      if (playing.value("activeSegment", tvn::Json(-1)) != tvn::Json(0) || playing.value("mainPlaying", tvn::Json(false)) != tvn::Json(true))
        return "play_cut: " + QString::fromUtf8(tvn::jsonToBytes(playing).right(800));
      if (!waitFor([] {
            const tvn::Json s = stateNow();
            return s.value("activeSegment", tvn::Json(0)) == tvn::Json(-1) && s.value("mainPlaying", tvn::Json(true)) == tvn::Json(false);
          }, 15s))
        return "the cut did not end: " + QString::fromUtf8(tvn::jsonToBytes(stateNow()).right(800));
      if (!cmd(R"({"action":"start_cut_capture"})") || stateNow().value("cutCaptureActive", tvn::Json(false)) != tvn::Json(true))
        return "capture did not start";
      std::this_thread::sleep_for(2200ms);
      if (!cmd(R"({"action":"finish_cut_capture"})") || stateNow().value("cutCaptureActive", tvn::Json(true)) != tvn::Json(false))
        return "capture did not finish";
      if (cuts().size() != 3) return "capture made no cut: " + cuts().join(",");
      cmd(R"({"action":"pause_main"})");
      if (!waitFor([] { return stateNow().value("mainPlaying", tvn::Json(true)) == tvn::Json(false); }, 10s))
        return "pause did not stop the music";
      // Every edit was saved.
      QFile saved(program.dataRoot() + "/data/studio_config.json");
      saved.open(QIODevice::ReadOnly);
      if (!saved.readAll().contains("\"Eins\"")) return "the edits were not saved";
      return QString();
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    QVERIFY2(outcome->isEmpty(), qPrintable(*outcome));
  }

  // A second program on port 8000 logs the failed bind and goes on without a
  // server; every request meanwhile is answered by the first.
  void secondProgramOnThePortFailsToBind() {
    struct Outcome {
      QString failure;
      int answered = 0;
      QStringList answeredBy;
      QByteArray secondLog;
    };
    QString unavailable;
    const auto outcome = inOwnNetwork<Outcome>(unavailable, [] {
      Outcome o;
      Program first(QStringLiteral("Erster Host"));
      Program second(QStringLiteral("Zweiter Host"));
      if (!first.start() || !waitFor([] { return bool(get("/api/ping", 500ms)); }, 60s)) {
        o.failure = "the first program does not answer: " + QString::fromUtf8(first.log().right(2000));
        return o;
      }
      if (!second.start()) {
        o.failure = "the second program did not start";
        return o;
      }
      auto failedBind = [&second] { return second.log().contains("Nativer Server konnte nicht gestartet werden: "); };
      // Requests all along the second program's start, and a few after it gave up.
      int after = 0;
      const auto end = std::chrono::steady_clock::now() + 60s;
      while (after < 20 && std::chrono::steady_clock::now() < end) {
        if (failedBind()) ++after;
        const auto answer = get("/api/ip");
        if (answer && answer->status == 200) ++o.answered;
        const QString by = answer ? hostNameOf(*answer) : QStringLiteral("nobody");
        if (!o.answeredBy.contains(by)) o.answeredBy << by;
        std::this_thread::sleep_for(20ms);
      }
      if (!second.running()) o.failure = "the second program ended";
      o.secondLog = second.log();
      return o;
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    QVERIFY2(outcome->failure.isEmpty(), qPrintable(outcome->failure));
    QCOMPARE(outcome->answeredBy, QStringList{"Erster Host"});
    QVERIFY(outcome->answered >= 20);
    const QByteArray line = "Nativer Server konnte nicht gestartet werden: Address already in use (0.0.0.0:8000)";
    QVERIFY2(outcome->secondLog.contains(line), outcome->secondLog.right(2000).constData());
    QVERIFY(!outcome->secondLog.contains("Nativer Norv-Server läuft auf"));
  }

  // Far more idle connections than the program has file descriptors: the
  // oldest idle ones are closed to make room, new requests are answered, and
  // nothing spins.
  void idleConnectionsPastTheFileLimit() {
    struct Outcome {
      QString failure;
      int opened = 0, closedByServer = 0, answered = 0;
      double slowestMs = 0, idleCpu = -1, busyCpu = -1;
    };
    // This process holds the client side of every connection.
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_cur < 4096) {
      own.rlim_cur = std::min<rlim_t>(4096, own.rlim_max);
      ::setrlimit(RLIMIT_NOFILE, &own);
    }
    QString unavailable;
    const auto outcome = inOwnNetwork<Outcome>(unavailable, [] {
      Outcome o;
      Program host(QStringLiteral("Host"), rlim_t(1024));
      if (!host.start() || !waitFor([] { return bool(get("/api/ping", 500ms)); }, 60s)) {
        o.failure = "the program does not answer: " + QString::fromUtf8(host.log().right(2000));
        return o;
      }
      std::this_thread::sleep_for(1s);  // past the boot
      auto cpuOver = [&host](std::chrono::seconds span) {
        const double before = host.cpuSeconds();
        std::this_thread::sleep_for(span);
        return (host.cpuSeconds() - before) / double(span.count());
      };
      o.idleCpu = cpuOver(2s);
      std::vector<int> idle;
      for (int i = 0; i < 1100; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(8000);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
          o.failure = "connection " + QString::number(i) + ": " + QString::fromLocal8Bit(std::strerror(errno));
          if (fd >= 0) ::close(fd);
          break;
        }
        idle.push_back(fd);
      }
      o.opened = int(idle.size());
      std::this_thread::sleep_for(500ms);  // the server takes what is queued
      for (int i = 0; i < 20; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto answer = get("/api/ping");
        o.slowestMs = std::max(o.slowestMs, timer.nsecsElapsed() / 1e6);
        if (answer && answer->status == 200) ++o.answered;
      }
      o.busyCpu = cpuOver(2s);
      for (const int fd : idle) {
        char byte;
        if (::recv(fd, &byte, 1, MSG_DONTWAIT) == 0) ++o.closedByServer;
        ::close(fd);
      }
      if (!host.running()) o.failure = "the program ended: " + QString::fromUtf8(host.log().right(2000));
      return o;
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    QVERIFY2(outcome->failure.isEmpty(), qPrintable(outcome->failure));
    qInfo("1,100 idle connections: %d closed by the server, 20 new requests answered, slowest %.1f ms; "
          "CPU %.0f %% before, %.0f %% after",
          outcome->closedByServer, outcome->slowestMs, outcome->idleCpu * 100, outcome->busyCpu * 100);
    QCOMPARE(outcome->opened, 1100);
    QCOMPARE(outcome->answered, 20);
    // At most 512 stay open: the oldest idle ones made room for the newer.
    QVERIFY(outcome->closedByServer >= 1100 - int(tvn::http::kMaxConnections));
    // Spinning on a full descriptor table would take a whole core.
    QVERIFY2(outcome->busyCpu < 0.5, qPrintable(QString::number(outcome->busyCpu)));
  }

  // The real power command of the program, with a recording stand-in bound
  // over every `systemctl` of the search path in a mount namespace of this
  // test's thread (nothing outside it sees the stand-in): "open", then
  // "reboot" from loopback calls it once, with "reboot".
  void powerCommandReachesTheSystem() {
    struct Outcome {
      QString failure, skip;
      QByteArray calls;
    };
    QString unavailable;
    const auto outcome = inOwnNetwork<Outcome>(unavailable, [] {
      Outcome o;
      RecordingSystemctl systemctl;
      o.skip = systemctl.unavailable;
      if (!o.skip.isEmpty()) return o;
      Program host(QStringLiteral("Host"));
      if (!host.start() || !waitFor([] { return bool(get("/api/ping", 500ms)); }, 60s)) {
        o.failure = "the program does not answer: " + QString::fromUtf8(host.log().right(2000));
        return o;
      }
      const auto opened = post("/api/power_dialog", R"({"action":"open","cname":"Test"})");
      const auto rebooted = post("/api/power_dialog", R"({"action":"reboot"})");
      if (!opened || opened->status != 200 || !rebooted || rebooted->status != 200) {
        o.failure = QStringLiteral("the route did not answer");
        return o;
      }
      auto read = [&systemctl] { return readFile(systemctl.calls); };
      waitFor([&] { return !read().isEmpty(); }, 10s);
      std::this_thread::sleep_for(1s);  // a second call would have come by now
      o.calls = read();
      if (o.calls.isEmpty()) o.failure = "no call: " + QString::fromUtf8(host.log().right(2000));
      return o;
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    if (!outcome->skip.isEmpty()) QSKIP(qPrintable(outcome->skip));
    QVERIFY2(outcome->failure.isEmpty(), qPrintable(outcome->failure));
    QCOMPARE(outcome->calls, QByteArray("reboot\n"));
  }

  // The data folder on a 20 MiB disk of its own. Full by other means, an edit
  // is answered as before but its save fails: the log says so, the document
  // and its backups stay as they were, and once there is room again the edit
  // reaches the disk by itself.
  void fullDiskLosesNoEdit() {
    struct Outcome {
      QString failure, skip;
      QByteArray beforeFull, whileFull, afterRoom, bak1WhileFull, log;
      bool editAnswered = false;
    };
    QString unavailable;
    const auto outcome = inOwnNetwork<Outcome>(unavailable, [] {
      Outcome o;
      Program host(QStringLiteral("Host"));
      const QByteArray disk = QFile::encodeName(QFileInfo(host.dataRoot()).path());
      if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          ::mount("tvn-test", disk.constData(), "tmpfs", 0, "size=20m") != 0) {
        o.skip = QStringLiteral("no tmpfs of its own: ") + QString::fromLocal8Bit(std::strerror(errno));
        return o;
      }
      if (!host.start() || !waitFor([] { return bool(get("/api/ping", 500ms)); }, 60s)) {
        o.failure = "the program does not answer: " + QString::fromUtf8(host.log().right(2000));
        return o;
      }
      const QString config = host.dataRoot() + "/data/studio_config.json";
      auto pushName = [](const char *name) {
        tvn::Json state = tvn::Json::parse(R"({"teams":[{"id":"t"}],"currentId":"t"})");
        state["teams"][0]["name"] = name;
        const auto answer = post("/api/push_state", tvn::jsonToBytes(state));
        return answer && answer->status == 200;
      };
      // The server answers before the boot has read the document and refuses
      // changes until then: the first edit is sent again until it is taken.
      for (const char *name : {"Eins", "Zwei"})
        if (!waitFor([&] { return pushName(name); }, 60s) || !waitFor([&] { return readFile(config).contains(name); }, 10s)) {
          o.failure = QStringLiteral("the first edits were not saved: ") + QString::fromUtf8(host.log().right(2000));
          return o;
        }
      o.beforeFull = readFile(config);
      // Fill every byte left.
      QFile filler(QString::fromLocal8Bit(disk) + "/filler");
      filler.open(QIODevice::WriteOnly);
      const QByteArray block(1 << 16, 'f');
      while (filler.write(block) == block.size() && filler.flush()) {
      }
      o.editAnswered = pushName("Drei");
      if (!waitFor([&] { return host.log().contains("Lokales Config-Backup fehlgeschlagen"); }, 10s)) {
        o.failure = "no failed save logged: " + QString::fromUtf8(host.log().right(2000));
        return o;
      }
      o.whileFull = readFile(config);
      o.bak1WhileFull = readFile(config + ".bak1");
      filler.close();
      filler.remove();
      // No further edit: the save is tried again by itself.
      waitFor([&] { return readFile(config).contains("Drei"); }, 20s);
      o.afterRoom = readFile(config);
      o.log = host.log();
      return o;
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    if (!outcome->skip.isEmpty()) QSKIP(qPrintable(outcome->skip));
    QVERIFY2(outcome->failure.isEmpty(), qPrintable(outcome->failure));
    QVERIFY(outcome->editAnswered);
    QCOMPARE(outcome->whileFull, outcome->beforeFull);
    QVERIFY(outcome->bak1WhileFull.contains("Eins"));
    QVERIFY2(outcome->afterRoom.contains("Drei"), outcome->log.right(2000).constData());
  }
};

QObject *makeServerProcessTest() { return new ServerProcessTest; }

#include "tst_server_processes.moc"
