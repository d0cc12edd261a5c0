// The shipped program attacked as a device on the LAN and through packages,
// each run in a network namespace of its own, the power command a recording
// stand-in: only the master remote powers the host off; a gigabyte song is
// not held in memory and still plays; and `kill -9` at ten points of a
// package import or a season archive leaves, after the restart, the library
// and the document as before or as after, with nothing half done on disk.
//
// Every suite here is a CTest entry of its own with a timeout; without the
// right to make namespaces it ends as skipped.

#include "program_bridge.h"
#include "program_http.h"
#include "program_process.h"
#include "recording_systemctl.h"
#include "tone_wav.h"
#include "tvn_json.h"
#include "tvn_test_support.h"
#include "tvn_zip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tvn::test::server;
using namespace std::chrono_literals;
using tvn::Json;
using tvn::test::inOwnNetwork;
using tvn::test::Program;
using tvn::test::RecordingSystemctl;
using tvn::test::runCommand;

namespace {

// Skips the whole suite (and makes its CTest entry "skipped") where no
// network namespace can be made.
bool namespacesAvailable(QString &why) {
  return inOwnNetwork<bool>(why, [] { return true; }).has_value();
}

#define SKIP_WITHOUT_NAMESPACES()                         \
  do {                                                    \
    QString why;                                          \
    if (!namespacesAvailable(why)) {                      \
      tvn::test::markSuiteSkipped();                      \
      QSKIP(qPrintable(why));                             \
    }                                                     \
  } while (false)

bool programAnswers() { return bool(get("/api/ping", 500ms)); }

void writeDocument(const Program &program, const Json &document) {
  QDir().mkpath(program.dataRoot() + "/data");
  QFile file(program.dataRoot() + "/data/studio_config.json");
  file.open(QIODevice::WriteOnly);
  file.write(tvn::jsonToBytes(document));
}

Json savedDocument(const Program &program) {
  const QByteArray bytes = readFile(program.dataRoot() + "/data/studio_config.json");
  return tvn::parseJson(QByteArrayView(bytes)).value_or(Json::object());
}

Json firstTeam(const Json &document) {
  const Json teams = document.value("teams", Json::array());
  return teams.is_array() && !teams.empty() ? teams[0] : Json::object();
}

// Ends the program as `kill -9` does, and waits for it.
void killHard(Program &program) {
  ::kill(program.pid(), SIGKILL);
  ::waitpid(program.pid(), nullptr, 0);
}

// Peak resident memory of a process in MB (VmHWM), -1 when unknown.
double peakResidentMb(pid_t pid) {
  const QByteArray status = readFile(QStringLiteral("/proc/%1/status").arg(pid));
  for (const QByteArray &line : status.split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return -1;
}

// Makes the named namespace `ns` (kept by `networks`) and joins it to this
// one by a veth pair: `hostSide` here with `hostAddress`, `deviceSide` there
// with `deviceAddress` (both with their prefix length).
bool linkNamespace(tvn::test::NamedNetworks &networks, const QString &ns, const QString &hostSide, const QString &deviceSide,
                   const QString &hostAddress, const QString &deviceAddress, QString &failure) {
  return networks.add(ns, failure) &&
         runCommand({"ip", "link", "add", hostSide, "type", "veth", "peer", "name", deviceSide}, failure) &&
         runCommand({"ip", "link", "set", deviceSide, "netns", ns}, failure) &&
         runCommand({"ip", "addr", "add", hostAddress, "dev", hostSide}, failure) &&
         runCommand({"ip", "link", "set", hostSide, "up"}, failure) &&
         runCommand({"ip", "netns", "exec", ns, "ip", "addr", "add", deviceAddress, "dev", deviceSide}, failure) &&
         runCommand({"ip", "netns", "exec", ns, "ip", "link", "set", deviceSide, "up"}, failure);
}

// Moves the calling thread into the named namespace `ns`.
bool enterNamespace(const QString &ns) {
  const int fd = ::open(("/run/netns/" + ns).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
  const bool entered = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
  if (fd >= 0) ::close(fd);
  return entered;
}

// A WAV header for `dataBytes` of 16-bit stereo at 44.1 kHz, the file made
// that long without writing it (the rest reads as silence).
bool writeSparseWav(const QString &path, qint64 fileBytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const quint32 data = quint32(fileBytes - 44);
  QByteArray head("RIFF");
  auto u32 = [&head](quint32 v) { for (int k = 0; k < 4; ++k) head.append(char((v >> (8 * k)) & 0xff)); };
  auto u16 = [&head](quint16 v) { for (int k = 0; k < 2; ++k) head.append(char((v >> (8 * k)) & 0xff)); };
  u32(36 + data);
  head.append("WAVEfmt ");
  u32(16); u16(1); u16(2); u32(44100); u32(44100 * 4); u16(4); u16(16);
  head.append("data");
  u32(data);
  return file.write(head) == 44 && file.resize(fileBytes);
}

}  // namespace

// --- power ---------------------------------------------------------------------------

class PowerFromTheLanProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SKIP_WITHOUT_NAMESPACES(); }

  // A device at the far end of a veth pair (a namespace of its own) polls
  // once with a made-up id, which makes it an online remote, and asks for
  // the power overlay: without a master nothing opens, the log says why, and
  // 31 s later nothing has been powered off. Once the coach made a remote the
  // master on the host, that remote (and only it) opens the overlay.
  void onlyTheMasterOpensThePowerOverlay() {
    struct Outcome {
      QString failure, skip;
      bool openedWithoutMaster = true, openedByStranger = true, openedByMaster = false, closedByMaster = false;
      QString source;
      QByteArray log, calls;
    };
    QString unavailable;
    const auto outcome = inOwnNetwork<Outcome>(unavailable, [] {
      Outcome o;
      RecordingSystemctl systemctl;
      o.skip = systemctl.unavailable;
      if (!o.skip.isEmpty()) return o;
      // The device's side: a namespace of its own at 10.77.0.2, the host's at 10.77.0.1.
      tvn::test::NamedNetworks networks;
      const QString device = "tvlan-" + QString::number(::getpid());
      QString failure;
      if (!linkNamespace(networks, device, "tvh0", "tvd0", "10.77.0.1/24", "10.77.0.2/24", failure)) {
        o.skip = "no veth pair: " + failure;
        return o;
      }
      Program host(QStringLiteral("Host"));
      writeDocument(host, Json::parse(R"({"teams":[{"id":"t","name":"Team"}],"currentId":"t"})"));
      // Once the boot has read the document.
      if (!host.start() || !waitFor(programAnswers, 60s) ||
          !waitFor([] { return stateNow().value("teams", Json::array()).size() == 1; }, 60s)) {
        o.failure = "the program does not answer: " + QString::fromUtf8(host.log().right(2000));
        return o;
      }
      // A request from the device's namespace to the host over the veth pair.
      auto fromDevice = [&device](const QByteArray &method, const QByteArray &path, const QByteArray &body = {}) {
        std::optional<RawResponse> answer;
        std::thread([&] {
          if (enterNamespace(device)) answer = askProgram(method, path, body, 10s, (10u << 24) | (77u << 16) | 1u);
        }).join();
        return answer;
      };
      auto dialogOpen = [] { return stateNow().value("powerDialogOpen", Json(true)) == Json(true); };

      const auto polled = fromDevice("GET", "/api/state?cid=made-up&cname=Fremd");
      const auto asked = fromDevice("POST", "/api/power_dialog", R"({"action":"open","cid":"made-up","cname":"Fremd"})");
      const auto askedAt = std::chrono::steady_clock::now();
      if (!polled || polled->status != 200 || !asked || asked->status != 200) {
        o.failure = QStringLiteral("the host did not answer the device");
        return o;
      }
      o.openedWithoutMaster = dialogOpen();

      // The coach picks the master on the host (its own loopback path).
      fromDevice("GET", "/api/poll?cid=coach&cname=Coach");
      const auto chosen = post("/api/remote_profile", R"({"id":"coach","role":"master","name":"Coach"})");
      if (!chosen || chosen->status != 200) {
        o.failure = QStringLiteral("the master was not set");
        return o;
      }
      fromDevice("POST", "/api/power_dialog", R"({"action":"open","cid":"made-up","cname":"Fremd"})");
      o.openedByStranger = dialogOpen();
      fromDevice("POST", "/api/power_dialog", R"({"action":"open","cid":"coach","cname":"Coach"})");
      o.openedByMaster = dialogOpen();
      o.source = tvn::qstr(stateNow().value("powerDialogSource", Json("")));
      fromDevice("POST", "/api/power_dialog", R"({"action":"cancel","cid":"coach"})");
      o.closedByMaster = !dialogOpen();

      // An overlay opened by the stranger would have powered off after 30 s.
      std::this_thread::sleep_until(askedAt + 31s);
      o.log = host.log();
      o.calls = readFile(systemctl.calls);
      runCommand({"ip", "link", "del", "tvh0"}, failure);
      return o;
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    if (!outcome->skip.isEmpty()) QSKIP(qPrintable(outcome->skip));
    QVERIFY2(outcome->failure.isEmpty(), qPrintable(outcome->failure));
    QVERIFY(!outcome->openedWithoutMaster);
    QVERIFY2(outcome->log.contains("Power-Aktion abgelehnt: open (kein Master-Remote)"), outcome->log.right(2000).constData());
    QVERIFY(!outcome->openedByStranger);
    QVERIFY(outcome->openedByMaster);
    QCOMPARE(outcome->source, QStringLiteral("Coach"));
    QVERIFY(outcome->closedByMaster);
    QCOMPARE(outcome->calls, QByteArray());
  }
};

// --- a gigabyte song -----------------------------------------------------------------

class LargeSongProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SKIP_WITHOUT_NAMESPACES(); }

  // The current team's song is a 1 GiB WAV in the library (a sparse file):
  // the program prepares it, warms every song up and plays it, and its
  // resident memory never goes near the song's size; the log says once that
  // the song plays from its file.
  void aGigabyteSongPlaysFromItsFile() {
    struct Outcome {
      QString failure;
      double peakAfterWarmup = -1, peakWhilePlaying = -1;
      double playedTo = 0;
      QByteArray log;
    };
    QString unavailable;
    const auto outcome = inOwnNetwork<Outcome>(unavailable, [] {
      Outcome o;
      Program host(QStringLiteral("Host"));
      const QString lib = host.dataRoot() + "/library";
      if (!writeSparseWav(lib + "/teams/T/huge.wav", qint64(1) << 30)) {
        o.failure = QStringLiteral("no sparse WAV");
        return o;
      }
      writeToneWav(lib + "/teams/S/small.wav", 5);
      writeDocument(host, Json::parse(R"({"teams":[{"id":"t","name":"Groß","track":"teams/T/huge.wav"},
                                                   {"id":"s","name":"Klein","track":"teams/S/small.wav"}],"currentId":"t"})"));
      if (!host.start() || !waitFor(programAnswers, 60s)) {
        o.failure = "the program does not answer: " + QString::fromUtf8(host.log().right(2000));
        return o;
      }
      // The boot's preload and the warm-up of both songs.
      if (!waitFor([&] { return host.log().contains("Hauptlieder im Arbeitsspeicher: "); }, 120s)) {
        o.failure = "no warm-up: " + QString::fromUtf8(host.log().right(2000));
        return o;
      }
      o.peakAfterWarmup = peakResidentMb(host.pid());
      const auto played = post("/api/cmd", R"({"action":"play_main","cid":"r1"})");
      if (!played || played->status != 200) {
        o.failure = QStringLiteral("play_main refused");
        return o;
      }
      waitFor([&] {
        const Json at = stateNow().value("currentTime", Json(0.0));
        o.playedTo = at.is_number() ? at.get<double>() : 0.0;
        return o.playedTo >= 1.0;
      }, 60s);
      o.peakWhilePlaying = peakResidentMb(host.pid());
      post("/api/cmd", R"({"action":"pause_main","cid":"r1"})");
      o.log = host.log();
      return o;
    });
    if (!outcome) QSKIP(qPrintable(unavailable));
    QVERIFY2(outcome->failure.isEmpty(), qPrintable(outcome->failure));
    qInfo("peak resident memory: %.0f MB after the warm-up, %.0f MB while playing", outcome->peakAfterWarmup,
          outcome->peakWhilePlaying);
    QVERIFY2(outcome->playedTo >= 1.0, outcome->log.right(2000).constData());
    QVERIFY(outcome->peakAfterWarmup > 0);
    QVERIFY(outcome->peakAfterWarmup < 300);
    QVERIFY(outcome->peakWhilePlaying < 300);
    const QByteArray line = "Hauptlied wird direkt von der Datei abgespielt (zu groß für den Arbeitsspeicher): huge.wav (1024.0 MB)";
    QCOMPARE(outcome->log.count(line), 1);
    QVERIFY(outcome->log.contains("Hauptlied im Arbeitsspeicher: small.wav"));
  }
};

// --- kill -9 during an import ----------------------------------------------------

namespace {

constexpr int kOldFiles = 1000;
constexpr int kPackageFiles = 2000;

QString songName(int i) { return QStringLiteral("f%1.mp3").arg(i, 4, 10, QLatin1Char('0')); }

QByteArray songBytes(const char *kind, int i) {
  return QByteArray(kind) + " " + QByteArray::number(i) + QByteArray(4000, kind[0]);
}

// The package: team "t1" renamed "Neu", 2,000 songs of which the first 1,000
// replace the host's own.
bool writeImportPackage(const QString &path) {
  std::vector<tvn::zip::WriteEntry> entries;
  const Json document = Json::parse(R"({"teams":[{"id":"t1","name":"Neu","track":"teams/T/f1999.mp3","teamModified":2000000000.0}],"currentId":"t1"})");
  entries.push_back({QStringLiteral("studio_config.json"), tvn::jsonToBytes(document), {}});
  for (int i = 0; i < kPackageFiles; ++i)
    entries.push_back({QStringLiteral("library/teams/T/") + songName(i), songBytes("neu", i), {}});
  try {
    tvn::zip::writeArchiveFile(path, entries);
    return true;
  } catch (const std::exception &) {
    return false;
  }
}

struct LibraryLook {
  int parts = 0, originals = 0, songs = 0;
  bool staging = false, journal = false;
};

LibraryLook lookAt(const QString &lib) {
  LibraryLook look;
  for (const QFileInfo &info : QDir(lib).entryInfoList({".tvn-import-*"}, QDir::Dirs | QDir::Files | QDir::Hidden)) {
    if (info.isDir()) {
      look.staging = true;
      for (const QString &name : QDir(info.absoluteFilePath()).entryList(QDir::Files | QDir::Hidden)) {
        if (name.endsWith(".part")) ++look.parts;
        if (name.endsWith(".orig")) ++look.originals;
      }
    } else if (info.fileName().endsWith(".journal")) {
      look.journal = true;
    }
  }
  look.songs = int(QDir(lib + "/teams/T").entryList(QDir::Files).size());
  return look;
}

// "before", "after", or what is wrong.
QString judgeImport(const Program &host) {
  const QString lib = host.dataRoot() + "/library";
  if (!QDir(lib).entryList({".tvn-import-*"}, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System).isEmpty())
    return "left in the library: " + QDir(lib).entryList({".tvn-import-*"}, QDir::Dirs | QDir::Files | QDir::Hidden).join(",");
  const QString name = tvn::qstr(firstTeam(savedDocument(host)).value("name", Json("")));
  int oldSongs = 0, newSongs = 0, missing = 0;
  for (int i = 0; i < kPackageFiles; ++i) {
    const QByteArray bytes = readFile(lib + "/teams/T/" + songName(i));
    if (bytes.isEmpty()) ++missing;
    else if (bytes == songBytes("alt", i)) ++oldSongs;
    else if (bytes == songBytes("neu", i)) ++newSongs;
  }
  if (name == "Alt" && oldSongs == kOldFiles && newSongs == 0 && missing == kPackageFiles - kOldFiles) return "before";
  if (name == "Neu" && newSongs == kPackageFiles) return "after";
  return QStringLiteral("half done: team \"%1\", %2 old songs, %3 new, %4 missing").arg(name).arg(oldSongs).arg(newSongs).arg(missing);
}

}  // namespace

class InterruptedImportProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SKIP_WITHOUT_NAMESPACES(); }

  // A package of 2,000 songs (1,000 of them replacing the host's) is posted
  // to the host, which is killed at ten points: while the songs are staged,
  // before and while they are moved into place, after the document is saved
  // and after the end. After each restart the library and the document are
  // as before or as after, and no staging folder or journal is left.
  void killedImportsAreFinishedOrTakenBack() {
    struct Round {
      QString point, result, failure;
    };
    QTemporaryDir packageDir;
    const QString package = packageDir.filePath("package.zip");
    QVERIFY(writeImportPackage(package));
    const QByteArray body = readFile(package);
    using Look = std::function<bool(const LibraryLook &, const Program &)>;
    const std::vector<std::pair<QString, Look>> points = {
        {"staging begun", [](const LibraryLook &l, const Program &) { return l.staging; }},
        {"half staged", [](const LibraryLook &l, const Program &) { return l.parts >= kPackageFiles / 2; }},
        {"journal written", [](const LibraryLook &l, const Program &) { return l.journal; }},
        {"first song replaced", [](const LibraryLook &l, const Program &) { return l.originals >= 1; }},
        {"half the replacements", [](const LibraryLook &l, const Program &) { return l.originals >= kOldFiles / 2; }},
        {"first new song", [](const LibraryLook &l, const Program &) { return l.songs > kOldFiles; }},
        {"three quarters placed", [](const LibraryLook &l, const Program &) { return l.songs >= kPackageFiles * 3 / 4; }},
        {"all placed", [](const LibraryLook &l, const Program &) { return l.songs >= kPackageFiles; }},
        {"document saved", [](const LibraryLook &, const Program &p) { return savedDocument(p).dump().find("Neu") != std::string::npos; }},
        {"import done", [](const LibraryLook &l, const Program &p) { return !l.journal && p.log().contains("Team-ZIP importiert"); }},
    };
    QString unavailable;
    const auto rounds = inOwnNetwork<std::vector<Round>>(unavailable, [&] {
      std::vector<Round> out;
      for (const auto &[point, reached] : points) {
        Round round{point, {}, {}};
        Program host(QStringLiteral("Host"));
        const QString lib = host.dataRoot() + "/library";
        for (int i = 0; i < kOldFiles; ++i) {
          QDir().mkpath(lib + "/teams/T");
          QFile song(lib + "/teams/T/" + songName(i));
          song.open(QIODevice::WriteOnly);
          song.write(songBytes("alt", i));
        }
        writeDocument(host, Json::parse(R"({"teams":[{"id":"t1","name":"Alt","track":"teams/T/f0000.mp3"}],"currentId":"t1"})"));
        auto booted = [] { return stateNow().value("teams", Json::array()).size() == 1; };
        if (!host.start() || !waitFor(programAnswers, 60s) || !waitFor(booted, 60s)) {
          round.failure = "the program does not start: " + QString::fromUtf8(host.log().right(2000));
          out.push_back(round);
          return out;
        }
        std::thread upload([&] {
          const QByteArray head = "POST /api/team_package_import HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                                  "Content-Type: application/zip\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
          rawExchange(INADDR_LOOPBACK, 8000, {{head + body}}, 120s, [](const QByteArray &in) { return !parseResponses(in).isEmpty(); });
        });
        // A point the import went past unseen ends the wait with its end.
        auto ended = [&host] { return host.log().contains("Team-ZIP importiert") || host.log().contains("Import fehlgeschlagen"); };
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < end && !reached(lookAt(lib), host) && !ended())
          std::this_thread::sleep_for(1ms);
        if (point == "import done") waitFor([&] { return reached(lookAt(lib), host); }, 30s);
        killHard(host);
        upload.join();
        if (!host.start() || !waitFor(programAnswers, 60s) || !waitFor(booted, 60s)) {
          round.failure = "the program does not start again: " + QString::fromUtf8(host.log().right(2000));
        } else {
          round.result = judgeImport(host);
          const QString served = tvn::qstr(firstTeam(stateNow()).value("name", Json("")));
          if (served != tvn::qstr(firstTeam(savedDocument(host)).value("name", Json(""))))
            round.failure = "the host shows " + served;
        }
        host.stop();
        out.push_back(round);
      }
      return out;
    });
    if (!rounds) QSKIP(qPrintable(unavailable));
    int before = 0, after = 0;
    for (const Round &round : *rounds) {
      qInfo("killed at \"%s\": %s", qPrintable(round.point), qPrintable(round.failure.isEmpty() ? round.result : round.failure));
      QVERIFY2(round.failure.isEmpty(), qPrintable(round.point + ": " + round.failure));
      QVERIFY2(round.result == "before" || round.result == "after", qPrintable(round.point + ": " + round.result));
      (round.result == "before" ? before : after) += 1;
    }
    QCOMPARE(int(rounds->size()), int(points.size()));
    QVERIFY(before > 0);
    QVERIFY(after > 0);
  }
};

// --- kill -9 during a season archive ---------------------------------------------

namespace {

constexpr int kArchiveSongs = 24;

// Noise, so the archive cannot shrink it and its writing takes a while.
QByteArray noiseWav(int bytes) {
  QByteArray data(bytes, Qt::Uninitialized);
  QRandomGenerator generator(7);
  generator.fillRange(reinterpret_cast<quint32 *>(data.data()), bytes / 4);
  QByteArray head("RIFF");
  auto u32 = [&head](quint32 v) { for (int k = 0; k < 4; ++k) head.append(char((v >> (8 * k)) & 0xff)); };
  auto u16 = [&head](quint16 v) { for (int k = 0; k < 2; ++k) head.append(char((v >> (8 * k)) & 0xff)); };
  u32(36 + quint32(bytes));
  head.append("WAVEfmt ");
  u32(16); u16(1); u16(1); u32(22050); u32(44100); u16(2); u16(16);
  head.append("data");
  u32(quint32(bytes));
  return head + data;
}

Json seasonTeam() {
  Json extras = Json::array();
  for (int i = 1; i < kArchiveSongs; ++i)
    extras.push_back({{"id", "e" + std::to_string(i)}, {"name", "E" + std::to_string(i)},
                      {"track", "teams/T/e" + std::to_string(i) + ".wav"}});
  return {{"id", "t1"}, {"name", "Team"}, {"track", "teams/T/e0.wav"}, {"seasonEpoch", 1700000000.0},
          {"seasonLabel", "2024"}, {"extraTracks", extras}};
}

// A season that began in the past: a later start than the host's clock
// allows would be refused.
QByteArray seasonResetBatch() {
  const Json event = {{"id", "ev-season"}, {"sourceServerId", "tvn-peer"}, {"createdAt", "2026-01-01T10:00:00.000"},
                      {"type", "team.season.reset"}, {"teamId", "t1"},
                      {"payload", {{"seasonEpoch", 1760000000.0}, {"seasonLabel", "2025"}}}};
  return tvn::jsonToBytes(Json{{"sourceServerId", "tvn-peer"}, {"sourceName", "Halle 9"}, {"events", Json::array({event})}});
}

struct ArchiveLook {
  bool anyFile = false, partFile = false, complete = false;
  qint64 temporaryBytes = 0;
};

ArchiveLook lookAtArchives(const QString &folder) {
  ArchiveLook look;
  for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
    look.anyFile = true;
    const QString name = info.fileName();
    if (name.endsWith(".zip")) {
      if (info.size() > 0) look.complete = true;
    } else {
      look.partFile = look.partFile || name.contains(".zip.part");
      look.temporaryBytes = std::max(look.temporaryBytes, info.size());
    }
  }
  return look;
}

// "before", "after", "archived" (the archive is made and listed, the season
// not yet reset), or what is wrong.
QString judgeArchive(const Program &host) {
  const QString folder = host.dataRoot() + "/data/season_archives/t1";
  QSettings prefs(host.preferencesFile(), QSettings::IniFormat);
  const auto index = tvn::parseJson(prefs.value("tvn_season_archives").toString()).value_or(Json::array());
  QStringList indexed;
  for (const Json &entry : index) indexed << QFileInfo(tvn::qstr(entry.value("filePath", Json("")))).fileName();
  for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
    if (!info.fileName().endsWith(".zip")) return "temporary file left: " + info.fileName();
    if (info.size() == 0) return "empty archive left: " + info.fileName();
  }
  for (const QString &name : indexed) {
    try {
      tvn::zip::CheckedReader::openFile(folder + "/" + name);
    } catch (const std::exception &error) {
      return "listed archive " + name + " does not read: " + QString::fromUtf8(error.what());
    }
  }
  const Json team = firstTeam(savedDocument(host));
  const QString label = tvn::qstr(team.value("seasonLabel", Json("")));
  const QString track = tvn::qstr(team.value("track", Json("")));
  if (label == "2024" && track == "teams/T/e0.wav") return indexed.isEmpty() ? "before" : "archived";
  if (label == "2025" && track.isEmpty() && indexed.size() == 1) return "after";
  return QStringLiteral("half done: season \"%1\", track \"%2\", %3 archives listed").arg(label, track).arg(indexed.size());
}

// A paired peer as the host meets it: a namespace of its own at 10.78.0.2,
// joined to the host's namespace (10.78.0.1) by a veth pair, where a small
// server on port 8000 answers discovery and the heartbeat with a state
// document under the id "tvn-peer" and takes every batch. The season reset
// is then posted from that same address, so the host takes it as the peer's.
struct StandInPeer {
  static constexpr quint32 kHostAddress = (10u << 24) | (78u << 16) | 1u;
  static constexpr quint32 kPeerAddress = (10u << 24) | (78u << 16) | 2u;
  tvn::test::NamedNetworks networks;
  QString ns = "tvarc-" + QString::number(::getpid());
  QString failure;
  std::atomic<bool> stop{false};
  std::thread server;

  // Sets up the link and starts the server; false with `failure` set.
  bool start() {
    if (!linkNamespace(networks, ns, "tva0", "tva1", "10.78.0.1/24", "10.78.0.2/24", failure)) return false;
    std::promise<bool> listening;
    auto ready = listening.get_future();
    server = std::thread([this, &listening] { serve(listening); });
    if (ready.get()) return true;
    failure = QStringLiteral("the stand-in peer does not listen");
    return false;
  }

  ~StandInPeer() {
    stop = true;
    if (server.joinable()) server.join();
    QString ignored;
    runCommand({"ip", "link", "del", "tva0"}, ignored);
  }

  // POSTs `body` to the host from the peer's address.
  std::optional<RawResponse> postToHost(const QByteArray &path, const QByteArray &body, std::chrono::milliseconds deadline) {
    std::optional<RawResponse> answer;
    std::thread([&] {
      if (enterNamespace(ns)) answer = askProgram("POST", path, body, deadline, kHostAddress);
    }).join();
    return answer;
  }

 private:

  void serve(std::promise<bool> &listening) {
    const int listener = enterNamespace(ns) ? ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(8000);
    at.sin_addr.s_addr = htonl(kPeerAddress);
    const int yes = 1;
    if (listener >= 0) ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const bool ok = listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) == 0 &&
                    ::listen(listener, 64) == 0;
    listening.set_value(ok);
    if (!ok) {
      if (listener >= 0) ::close(listener);
      return;
    }
    const QByteArray state = R"({"serverKind":"norv-native","hostName":"Halle 9","stageLinkServerId":"tvn-peer","teams":[]})";
    const QByteArray taken = R"({"ok":true,"applied":0})";
    while (!stop) {
      pollfd wait{listener, POLLIN, 0};
      if (::poll(&wait, 1, 100) <= 0) continue;
      const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      // One request a connection: its head and the body its length names.
      QByteArray request;
      const auto end = std::chrono::steady_clock::now() + 5s;
      qsizetype headEnd = -1, length = 0;
      while (std::chrono::steady_clock::now() < end) {
        pollfd in{client, POLLIN, 0};
        if (::poll(&in, 1, 100) <= 0) continue;
        char buffer[16384];
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0) break;
        request.append(buffer, n);
        if (headEnd < 0 && (headEnd = request.indexOf("\r\n\r\n")) >= 0) {
          const QRegularExpression lengthLine("\r\ncontent-length:\\s*(\\d+)", QRegularExpression::CaseInsensitiveOption);
          const auto match = lengthLine.match(QString::fromLatin1(request.left(headEnd + 2)));
          length = match.hasMatch() ? match.captured(1).toLongLong() : 0;
        }
        if (headEnd >= 0 && request.size() >= headEnd + 4 + length) break;
      }
      const QByteArray body = request.startsWith("GET /api/state") ? state : taken;
      const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                                QByteArray::number(body.size()) + "\r\n\r\n" + body;
      (void)!::write(client, answer.constData(), answer.size());
      ::close(client);
    }
    ::close(listener);
  }
};

}  // namespace

class InterruptedArchiveProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SKIP_WITHOUT_NAMESPACES(); }

  // A paired peer's season reset makes the host archive a team of 24 songs
  // (50 MB of noise); the host is killed at ten points of the archive's
  // writing and after it. After each restart no temporary archive and no
  // empty archive is left, every listed archive reads, and the team is as
  // before or as after.
  void killedArchivesLeaveNothingBehind() {
    struct Round {
      QString point, result, failure;
    };
    QTemporaryDir songs;
    const QByteArray song = noiseWav(2 * 1024 * 1024);
    for (int i = 0; i < kArchiveSongs; ++i) {
      QFile file(songs.filePath(QStringLiteral("e%1.wav").arg(i)));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(song);
    }
    const qint64 mb = 1024 * 1024;
    using Look = std::function<bool(const ArchiveLook &, const Program &)>;
    const std::vector<std::pair<QString, Look>> points = {
        {"name reserved", [](const ArchiveLook &l, const Program &) { return l.anyFile; }},
        {"writing begun", [](const ArchiveLook &l, const Program &) { return l.partFile || l.temporaryBytes > 0; }},
        {"2 MB written", [mb](const ArchiveLook &l, const Program &) { return l.temporaryBytes >= 2 * mb; }},
        {"10 MB written", [mb](const ArchiveLook &l, const Program &) { return l.temporaryBytes >= 10 * mb; }},
        {"20 MB written", [mb](const ArchiveLook &l, const Program &) { return l.temporaryBytes >= 20 * mb; }},
        {"30 MB written", [mb](const ArchiveLook &l, const Program &) { return l.temporaryBytes >= 30 * mb; }},
        {"40 MB written", [mb](const ArchiveLook &l, const Program &) { return l.temporaryBytes >= 40 * mb; }},
        {"48 MB written", [mb](const ArchiveLook &l, const Program &) { return l.temporaryBytes >= 48 * mb; }},
        {"archive complete", [](const ArchiveLook &l, const Program &) { return l.complete; }},
        {"season reset", [](const ArchiveLook &, const Program &p) { return p.log().contains("Saison archiviert: "); }},
    };
    QString unavailable;
    QString noLink;
    const auto rounds = inOwnNetwork<std::vector<Round>>(unavailable, [&] {
      std::vector<Round> out;
      StandInPeer peer;
      if (!peer.start()) {
        noLink = peer.failure;
        return out;
      }
      for (const auto &[point, reached] : points) {
        Round round{point, {}, {}};
        Program host(QStringLiteral("Host"), std::nullopt, {{"tvn_vozad_idod_auto_connect_server_ids_v1", "tvn-peer"}});
        const QString lib = host.dataRoot() + "/library/teams/T";
        QDir().mkpath(lib);
        for (int i = 0; i < kArchiveSongs; ++i) {
          const QString name = QStringLiteral("e%1.wav").arg(i);
          ::link(QFile::encodeName(songs.filePath(name)).constData(), QFile::encodeName(lib + "/" + name).constData());
        }
        writeDocument(host, Json{{"teams", Json::array({seasonTeam()})}, {"currentId", "t1"}});
        auto booted = [] { return stateNow().value("teams", Json::array()).size() == 1; };
        auto paired = [&host] { return host.log().contains("Automatisch mit Halle 9 verbunden: http://10.78.0.2:8000"); };
        if (!host.start() || !waitFor(programAnswers, 60s) || !waitFor(booted, 60s) || !waitFor(paired, 60s)) {
          round.failure = "the program does not start and pair: " + QString::fromUtf8(host.log().right(2000));
          out.push_back(round);
          return out;
        }
        const QByteArray batch = seasonResetBatch();
        std::optional<RawResponse> taken;
        std::thread posting([&] { taken = peer.postToHost("/api/vozad_idod/events", batch, 120s); });
        const QString folder = host.dataRoot() + "/data/season_archives/t1";
        // A point the archive went past unseen ends the wait with the archive.
        auto ended = [&host] { return host.log().contains("Saison archiviert: ") || host.log().contains("fehlgeschlagen"); };
        const auto end = std::chrono::steady_clock::now() + 120s;
        while (std::chrono::steady_clock::now() < end && !reached(lookAtArchives(folder), host) && !ended())
          std::this_thread::sleep_for(1ms);
        killHard(host);
        posting.join();
        if (taken && taken->status != 200)
          round.failure = "the host refused the peer's season reset: " + QString::fromUtf8(taken->body);
        else if (!host.start() || !waitFor(programAnswers, 60s) || !waitFor(booted, 60s))
          round.failure = "the program does not start again: " + QString::fromUtf8(host.log().right(2000));
        else
          round.result = judgeArchive(host);
        host.stop();
        out.push_back(round);
      }
      return out;
    });
    if (!rounds) QSKIP(qPrintable(unavailable));
    if (!noLink.isEmpty()) QSKIP(qPrintable("no veth pair: " + noLink));
    int before = 0, later = 0;
    for (const Round &round : *rounds) {
      qInfo("killed at \"%s\": %s", qPrintable(round.point), qPrintable(round.failure.isEmpty() ? round.result : round.failure));
      QVERIFY2(round.failure.isEmpty(), qPrintable(round.point + ": " + round.failure));
      QVERIFY2(QStringList({"before", "archived", "after"}).contains(round.result), qPrintable(round.point + ": " + round.result));
      (round.result == "before" ? before : later) += 1;
    }
    QCOMPARE(int(rounds->size()), int(points.size()));
    QVERIFY(before > 0);
    QVERIFY(later > 0);
  }
};

QObject *makePowerFromTheLanProgramTest() { return new PowerFromTheLanProgramTest; }
QObject *makeLargeSongProgramTest() { return new LargeSongProgramTest; }
QObject *makeInterruptedImportProgramTest() { return new InterruptedImportProgramTest; }
QObject *makeInterruptedArchiveProgramTest() { return new InterruptedArchiveProgramTest; }

#include "tst_safety_programs.moc"
