// Taking an offered song version: between real hosts on 127.0.0.2/3/4, and
// against a source on 127.0.0.5 whose answers the test writes byte by byte
// (short, long, endless, silent, changed headers, playback starting midway).

#include "host_test_access.h"
#include "host_test_support.h"
#include "peer_hosts.h"
#include "song_sink.h"
#include "song_take.h"
#include "tvn_clock.h"
#include "tvn_files.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"
#include "tvn_async.h"
#include "tvn_dialog_host.h"
#include "tvn_test_support.h"
#include "dialog_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QPointingDevice>

using tvn::Json;

// Runs whole song takes in one process and checks what they leave behind: the library file, the
// team's track, the stored offer, the journal, the log and the dialogs. A test builds a host
// holding an old song, puts an offer into its sync state, lets a scripted loopback server or
// another real host answer, then compares the result. Server and hosts share the test's event
// loop, so waiting must go through helpers that keep the loop turning. Library and preferences are
// process-wide state that is set up afresh for each test function. The check macros return from
// the function they stand in, so a failed check ends the enclosing function and skips its later
// cases.
#define JCOMPARE(actual, expected)                                                          \
  do {                                                                                      \
    const Json a_ = (actual), e_ = (expected);                                              \
    QVERIFY2(a_ == e_, qPrintable(tvn::jsonToString(a_) + " != " + tvn::jsonToString(e_))); \
  } while (false)

namespace {

// team() and offerFor() both use this value, so by default an offer belongs to the team's current
// season. The "season gone" case only has to add 1 to make it a foreign one.
constexpr double kSeason = 1700000000.0;
const QByteArray kOld = "old count-master song";
// Must stay longer than 10 bytes: several cases hold the body back after 10 bytes or leave room
// for just 10, and a shorter song would be complete by then.
const QByteArray kNew = "the newer count-master song, 40 bytes..";

// The digest comes out in lower-case hex, which is plain ASCII, so callers can turn it into header
// bytes with toLatin1() without loss.
QString sha(const QByteArray &bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Joins without normalising. Where the result is compared with a hash cache key or a logged path,
// the caller applies QDir::cleanPath first.
QString libraryPath(const QString &relative) { return tvn::paths::localLibraryRoot() + "/" + relative; }

// A file that cannot be opened gives a marker text instead of empty bytes, so a failed comparison
// tells a missing file from an empty one.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Nothing of a take may stay beside a file.
bool leftovers(const QString &target) {
  // A take can leave two kinds of files beside its target, the partial download and the backup of
  // the old song. Either one alone counts as a leftover.
  return QFileInfo::exists(tvn::peers::stageLinkDownloadPath(target)) ||
         QFileInfo::exists(tvn::peers::stageLinkBackupPath(target));
}

// The library's disk has room for `bytes` only.
void roomFor(TenvaroDesktopPageState &host, qint64 bytes) {
  // Reads the limits, replaces one field and writes them back, so the short timeouts set by
  // hostWithOffer survive. The path argument is ignored: whichever folder is asked about, the
  // answer is the same.
  tvn::peers::SongDownloadLimits limits = host.peerSync()->songDownloadLimits();
  limits.freeBytes = [bytes](const QString &) { return bytes; };
  host.peerSync()->setSongDownloadLimits(limits);
}

// Builds the team through its JSON form. It has one main program with two eight-count anchors,
// which slotsOfTheTeam uses to see whether a take keeps or drops them.
TvnTeamPtr team(const QString &id, const QString &name, const QString &cmTrack, Json extra = Json::object()) {
  Json t{{"id", id.toStdString()},
         {"name", name.toStdString()},
         {"seasonEpoch", kSeason},
         {"cmTrack", cmTrack.toStdString()},
         {"activeProgramId", "p1"},
         {"mainPrograms", Json::array({Json{{"id", "p1"},
                                            {"name", "Kür"},
                                            {"track", "teams/t1/main.mp3"},
                                            {"eightCountAnchors", Json::array({1.0, 2.0})},
                                            {"segments", Json::array()}}})}};
  // Laid over the base last, so a key in extra replaces the default of the same name instead of
  // being merged with it.
  for (const auto &[k, v] : extra.items()) t[k] = v;
  return TvnTeam::fromJson(t);
}

// A song source whose answer the test writes: status and headers, then the
// body, optionally held back after `holdAfter` bytes until released, or sent
// without end.
class SongSource : public QObject {
 public:
  // The public fields are a script that answer() reads when a request is complete. Change them
  // before the take starts; later changes reach only the next request, except that release() reads
  // body and holdAfter again.
  QByteArray statusLine = "HTTP/1.1 200 OK";
  QList<QByteArray> headers;
  QByteArray body;
  // Without a length the client learns the end of the body only from the closed connection, so it
  // cannot know beforehand how much is coming.
  bool sendLength = true;
  bool endless = false;
  // Negative switches holding off. 0 would also hold, right after the headers and before the first
  // byte of the body.
  int holdAfter = -1;  // bytes of the body sent before holding
  bool headNeverEnds = false;  // one more header line every few ms, for ever
  int dripMs = 0;              // above 0: the body one byte at a time, this far apart
  // Counts complete request heads over all connections. A count of 0 therefore proves that a take
  // was refused before anything was asked of the source.
  int requests = 0;
  QByteArray lastRequest;
  // Goes up once the first part has been written and is not lowered again, so a test that steps in
  // midway can poll for it.
  bool holding = false;

  SongSource() {
    // Port 0 lets the system choose a free port, so several sources can live side by side on the
    // same address; base() reports the chosen one.
    QVERIFY(m_server.listen(QHostAddress("127.0.0.5"), 0));
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
          // One buffer serves all connections, so requests to one source have to come one after
          // another. A head may arrive in several pieces; it is collected until the blank line
          // that ends it.
          m_request += socket->readAll();
          if (!m_request.contains("\r\n\r\n")) return;
          ++requests;
          lastRequest = m_request;
          m_request.clear();
          answer(socket);
        });
      }
    });
  }
  // The headers a song route sends for `bytes` from server `serverId`.
  void serve(const QByteArray &bytes, const QString &serverId) {
    // body and headers are set together here and are not tied afterwards. A case that edits body
    // later, such as "wrong bytes", thereby gets headers that still promise the original hash.
    body = bytes;
    // The order matters: the failure cases replace headers[1] as the content hash and headers[3]
    // as the server id. Insert new headers at the end.
    headers = {"Content-Type: application/octet-stream", "x-tenvaro-content-sha256: " + sha(bytes).toLatin1(),
               "x-tenvaro-revision: " + sha(bytes).toLatin1(), "x-tenvaro-server-id: " + serverId.toLatin1()};
  }
  void release() {
    // The pointer is empty when nothing was held and clears itself when the socket is deleted, for
    // instance after the client gave up; releasing then does nothing.
    if (m_socket) {
      m_socket->write(body.mid(holdAfter));
      // Closes only after the bytes still queued have been sent, so the client gets the full rest
      // before it sees the end.
      m_socket->disconnectFromHost();
    }
  }
  QString base() const { return "http://127.0.0.5:" + QString::number(m_server.serverPort()); }

 private:
  // The first mode that applies wins, in this order: endless head, endless body, drip, hold, plain
  // answer. All but the plain answer return with the connection open, so the client's own limits
  // or a later release() must end the exchange.
  void answer(QTcpSocket *socket) {
    if (headNeverEnds) {
      socket->write(statusLine + "\r\n");
      // The timer is a child of the socket, so it stops for good when the socket is deleted and
      // cannot write to a dead one.
      auto *pump = new QTimer(socket);
      connect(pump, &QTimer::timeout, socket, [socket] { socket->write("X-More: yes\r\n"); });
      pump->start(5);
      return;
    }
    QByteArray head = statusLine + "\r\nConnection: close\r\n";
    for (const QByteArray &h : headers) head += h + "\r\n";
    // The length is taken from body as it is now. With "tail" appended the header honestly
    // announces four bytes more than the offer, which lets the client refuse by the header alone.
    if (sendLength && !endless) head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    socket->write(head + "\r\n");
    if (endless) {
      auto *pump = new QTimer(socket);
      connect(pump, &QTimer::timeout, socket, [socket] { socket->write(QByteArray(64 * 1024, 'x')); });
      pump->start(1);
      return;
    }
    if (dripMs > 0) {
      auto *pump = new QTimer(socket);
      // The lambda keeps its own position between ticks, hence mutable. After the last byte it
      // goes on ticking without sending or closing.
      connect(pump, &QTimer::timeout, socket, [this, socket, at = qsizetype(0)]() mutable {
        if (at < body.size()) socket->write(body.mid(at++, 1));
      });
      pump->start(dripMs);
      return;
    }
    if (holdAfter >= 0) {
      socket->write(body.left(holdAfter));
      // Pushes the first bytes out at once, so the client has begun to receive when holding is
      // seen as true.
      socket->flush();
      m_socket = socket;
      holding = true;
      return;
    }
    socket->write(body);
    socket->disconnectFromHost();
  }
  QTcpServer m_server;
  QByteArray m_request;
  QPointer<QTcpSocket> m_socket;
};

// Builds an offer that passes as genuine: size, hash, revision and keys all come from the same
// bytes. By default the keys are for the countmaster slot; a changed slot does not recompute them,
// so tests with other slots supply their own versionKey.
Json offerFor(const QByteArray &bytes, const QString &sourceBase, Json changes = Json::object()) {
  const QString hash = sha(bytes);
  Json offer{{"teamId", "t1"},
             {"teamName", "Team One"},
             {"seasonEpoch", kSeason},
             {"slot", "countmaster"},
             {"path", "teams/t1/cm.mp3"},
             {"fileName", "cm.mp3"},
             {"size", bytes.size()},
             {"modifiedAt", 1700000123.456},
             {"revision", hash.toStdString()},
             {"id", ""},
             {"kind", "song_offer"},
             {"identityKey", TvnPeerSync::stageLinkSongIdentityKey("t1", "countmaster", kSeason).toStdString()},
             {"versionKey", TvnPeerSync::stageLinkSongVersionKey("t1", "countmaster", hash, kSeason).toStdString()},
             {"contentHash", hash.toStdString()},
             {"hashVerified", true},
             {"peerServerId", "tvn-x"},
             {"peerAddress", sourceBase.toStdString()},
             {"sourceName", "Halle X"},
             {"sources", Json::array({Json{{"serverId", "tvn-x"}, {"address", sourceBase.toStdString()}}})},
             {"status", "pending"}};
  // Copied before the changes are applied. Overriding versionKey alone leaves id at the derived
  // key; takeAllFromTheDialog sets both for that reason.
  offer["id"] = offer["versionKey"];
  for (const auto &[k, v] : changes.items()) offer[k] = v;
  return offer;
}

// Collects the journal entries with the given status, files in name order and lines in file order.
// The journal is written in the background, so wait for journalIdle() first. The empty piece after
// a final newline does not parse and is skipped.
std::vector<Json> journalLines(const char *status) {
  std::vector<Json> out;
  const QDir dir(tvn::paths::localDataDir() + "/vozad_idod_logs");
  for (const QString &name : dir.entryList({"*.jsonl"})) {
    for (const QByteArray &line : readAll(dir.filePath(name)).split('\n')) {
      const auto json = tvn::parseJson(QString::fromUtf8(line));
      if (json && json->is_object() && (*json)["status"] == status) out.push_back(*json);
    }
  }
  return out;
}

// A window for the dialogs of the notice button.
struct NoticeWindow {
  // Must outlive the dialogs shown in it. The dialog host is a single shared instance that is
  // given this window, so the destructor closes the dialogs and takes the window away again before
  // the view is destroyed.
  tvn::test::QmlWindow window{1280, 800};
  NoticeWindow() {
    window.load(QStringLiteral("Item {}"));
    TvnDialogHost::instance().setWindow(&window.view(), window.view().engine());
  }
  ~NoticeWindow() { tvn::test::closeDialogsAndLeaveWindow(); }
  QQuickItem *shown(const QString &name) { return tvn::test::shownItem(&window.view(), name); }
  void click(const QString &name) {
    QQuickItem *item = shown(name);
    // Stops before a null item is used, but returns from this helper only. The calling test is
    // marked as failed and runs on to its own next check.
    QVERIFY2(item, qPrintable(name));
    tvn::test::clickItem(&window.view(), item);
  }
  void touch(const QString &name) {
    QQuickItem *item = shown(name);
    QVERIFY2(item, qPrintable(name));
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    // The caller owns the created device. It is declared before the two touch sequences, which
    // send their event when the temporary object ends, so it is still alive for both.
    std::unique_ptr<QPointingDevice> screen(QTest::createTouchDevice());
    QTest::touchEvent(&window.view(), screen.get()).press(0, at);
    QTest::touchEvent(&window.view(), screen.get()).release(0, at);
  }
};

}  // namespace

// Qt Test runs the private slots one by one, with init() before and cleanup() after each. Nothing
// is carried from slot to slot except m_root, which init() replaces; loops inside a slot share one
// library and have to clear it themselves.
class SongTakeTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

  // One host with team t1 whose count-master song lies at
  // "teams/t1/cm.mp3" in the library, and `offer` pending.
  std::unique_ptr<TenvaroDesktopPageState> hostWithOffer(const Json &offer, std::vector<TvnTeamPtr> more = {}) {
    // Tests that set their offers later pass an empty object here and overwrite the list before
    // they start a take.
    auto host = hostOn("127.0.0.2", "tvn-a", false);
    tvn::test::host::writeFile(libraryPath("teams/t1/cm.mp3"), kOld);
    std::vector<TvnTeamPtr> teams{team("t1", "Team One", "teams/t1/cm.mp3")};
    for (auto &t : more) teams.push_back(t);
    TvnTestAccess::setTeams(*host->teams(), teams, QString("t1"));
    // Written straight into the sync state, so no pass with a peer is needed and the offer is
    // exactly what the test built.
    TvnTestAccess::peerSync(*host->peerSync()).stageLinkSongOffers = {offer};
    // Silence ends a source after a moment here, not after 30 s.
    host->peerSync()->setSongDownloadLimits({.connect = std::chrono::milliseconds(8000),
                                             .head = std::chrono::milliseconds(20000),
                                             .idle = std::chrono::milliseconds(400)});
    return host;
  }

 private slots:
  // Assigning the new root releases the previous one, so a file that an earlier slot left in the
  // library cannot be met again.
  void init() { m_root = tvn::test::host::isolatedHost(); }
  // retryBackOff installs a manual clock. Taking it out here rather than at the end of that test
  // covers the case where the test returns early on a failed check.
  void cleanup() { TvnClock::setInstance(nullptr); }

  // Three real hosts: A takes B's count-master song into its own library;
  // then, with C holding the next version and B refusing it, from C.
  void hostsTakeFromEachOther() {
    // The three songs lie outside the library and are named by absolute paths, so a peer's path is
    // of no use on another host and the take has to find a place of its own.
    QTemporaryDir folders[3];
    auto a = hostOn("127.0.0.2", "tvn-a");
    auto b = hostOn("127.0.0.3", "tvn-b");
    auto c = hostOn("127.0.0.4", "tvn-c");
    auto write = [](const QString &path, const QByteArray &bytes) { return tvn::test::host::writeFile(path, bytes); };
    const QString songA = write(folders[0].filePath("cm.mp3"), "version-a");
    const QString songB = write(folders[1].filePath("cm.mp3"), "version-b");
    const QString songC = write(folders[2].filePath("cm.mp3"), "version-c");
    TvnTestAccess::setTeams(*a->teams(), {team("t1", "Team One", songA)}, QString("t1"));
    TvnTestAccess::setTeams(*b->teams(), {team("t1", "Team One", songB)}, QString("t1"));
    TvnTestAccess::setTeams(*c->teams(), {team("t1", "Team One", songC)}, QString("t1"));
    tvn::test::waitFor(a->flows()->syncPassFlows()->runStageLinkSync(true, baseOf(*b)));
    QCOMPARE(a->peerSync()->songOfferCount(), 1);
    const Json offer = a->peerSync()->stageLinkSongOffers()[0];

    QVERIFY(tvn::test::waitFor(a->flows()->songTakeFlows()->acceptStageLinkSongOffer(offer)));
    // B's path is absolute: the song goes to the team's own place in A's library.
    const QString relative = "teams/Team One/countmaster/cm.mp3";
    const QString target = libraryPath(relative);
    QCOMPARE(readAll(target), QByteArray("version-b"));
    QVERIFY(!leftovers(target));
    QCOMPARE(a->teams()->teamById(QString("t1"))->cmTrack, relative);
    QCOMPARE(readAll(songA), QByteArray("version-a"));  // A's old file is not A's slot any more, and untouched
    // Bound as const, so looking up a key cannot add it to the cache.
    const Json &cache = a->peerSync()->fields().stageLinkSongHashCache;
    const std::string key = QDir::cleanPath(target).toStdString();
    QVERIFY(cache.contains(key));
    JCOMPARE(cache[key]["hash"], Json(sha("version-b").toStdString()));
    // The cached time has to be the one the file now has on disk. If it differed, the cache entry
    // would not fit the file and the song would be hashed anew.
    JCOMPARE(cache[key]["modifiedMicros"], Json(*tvn::files::modifiedMicros(target)));
    const std::string version = tvn::jsonValueText(offer["versionKey"]).toStdString();
    JCOMPARE(a->peerSync()->fields().stageLinkSongDecisions[version]["action"], Json("accepted"));
    // The decision is kept twice: in the sync state checked above and in the stored preferences,
    // where an accepted version also counts among the dismissed ones.
    QVERIFY(TvnPreferenceStore::instance()
                .getStringList("tvn_vozad_idod_dismissed_song_versions")
                .value_or(QStringList())
                .contains(QString::fromStdString(version)));
    QCOMPARE(a->peerSync()->songOfferCount(), 0);
    QCOMPARE(tvn::jsonValueText(a->peerSync()->fields().stageLinkLastNotice->value("title", Json())),
             QStringLiteral("Lied übernommen"));
    // B still serves version-b, which A now holds as well. Another pass must not bring the same
    // offer back.
    tvn::test::waitFor(a->flows()->syncPassFlows()->runStageLinkSync(true, baseOf(*b)));
    QCOMPARE(a->peerSync()->songOfferCount(), 0);

    // B and C hold the next version; B then changes it again before A asks.
    write(songB, "version-d");
    write(songC, "version-d");
    // B and C hold identical bytes, so the two passes must give one offer that lists both as
    // sources, not two offers.
    tvn::test::waitFor(a->flows()->syncPassFlows()->runStageLinkSync(true, baseOf(*b)));
    tvn::test::waitFor(a->flows()->syncPassFlows()->runStageLinkSync(true, baseOf(*c)));
    QCOMPARE(a->peerSync()->songOfferCount(), 1);
    const Json second = a->peerSync()->stageLinkSongOffers()[0];
    QCOMPARE(second["sources"].size(), 2u);
    // Makes the first source stale after the offer was collected. The take asks for the offered
    // version, so it must end with version-d from C and not with B's newer version-e.
    write(songB, "version-e");
    QVERIFY(tvn::test::waitFor(a->flows()->songTakeFlows()->acceptStageLinkSongOffer(second)));
    QCOMPARE(readAll(target), QByteArray("version-d"));
    QVERIFY(!leftovers(target));
    // Entries are written behind the take, so reading the folder earlier could miss the last one.
    // The peer in each entry is the host that really delivered: B first, then C.
    tvn::test::waitFor(a->peerSync()->journalIdle());
    const auto applied = journalLines("song_applied");
    QCOMPARE(applied.size(), 2u);
    JCOMPARE(applied[0]["peer"], Json("tvn-b"));
    JCOMPARE(applied[1]["peer"], Json("tvn-c"));
  }

  // Everything that must refuse or fail a take, each against a fresh host
  // and source: the old file stays, nothing is left beside it, the team is
  // unchanged and the offer pending with its failure.
  void failures() {
    struct Case {
      const char *name;
      // Runs after the host exists and before the take starts. It may bend the source, the offer
      // or the host, which arrive in their working state, so each case shows just its own
      // deviation.
      std::function<void(SongSource &, Json &, TenvaroDesktopPageState &)> setup;
      const char *status;
      QString message;  // a trailing "*" compares the beginning only
      // 0 marks a refusal that comes before any connection, 1 a failure found in the source's
      // answer or later. A wrong count shows a check that moved to the other side of the request.
      int requests;
      // Runs while the source is holding, so a case that sets this must also set holdAfter;
      // otherwise the wait for holding runs out.
      std::function<void(SongSource &, TenvaroDesktopPageState &)> midway = {};
    };
    const qint64 n = kNew.size();
    // The arguments are the size that came and the size that was offered, in this order: n - 1
    // against n here, n + 4 against n for the appended "tail".
    const QString size = tvn::peers::stageLinkSongSizeMessage(n - 1, n);
    const QList<Case> cases{
        {"team gone", [](SongSource &, Json &o, auto &) { o["teamId"] = "t9"; }, "metadata_error",
         "Team oder Saison ist nicht mehr aktuell.", 0},
        {"season gone", [](SongSource &, Json &o, auto &) { o["seasonEpoch"] = kSeason + 1; }, "metadata_error",
         "Team oder Saison ist nicht mehr aktuell.", 0},
        {"program gone", [](SongSource &, Json &o, auto &) { o["slot"] = "program:p7"; }, "metadata_error",
         "Das angebotene Hauptprogramm ist lokal nicht vorhanden.", 0},
        {"playing",
         [](SongSource &, Json &, TenvaroDesktopPageState &h) {
           TvnTestAccess::setPlaying(*h.playback(), false, false, true, false);
         },
         "waiting_for_idle", "Die Übernahme wartet bis zum Ende der Wiedergabe.", 0},
        {"unverified", [](SongSource &, Json &o, auto &) { o["hashVerified"] = false; }, "peer_upgrade_required",
         "Die Quelle muss zuerst auf die neue Stage-Link-Version aktualisiert werden.", 0},
        {"one byte short", [](SongSource &s, Json &, auto &) { s.body.chop(1); }, "download_failed", size, 1},
        {"wrong bytes", [](SongSource &s, Json &, auto &) { s.body[3] = '#'; }, "download_failed",
         "SHA-256-Prüfung fehlgeschlagen.", 1},
        {"changed hash header",
         [](SongSource &s, Json &, auto &) { s.headers[1] = "x-tenvaro-content-sha256: " + sha("x").toLatin1(); },
         "download_failed", "Die angebotene Liedversion hat sich geändert.", 1},
        {"another server", [](SongSource &s, Json &, auto &) { s.headers[3] = "x-tenvaro-server-id: tvn-y"; },
         "download_failed", "Die angebotene Liedversion hat sich geändert.", 1},
        {"doubled header", [](SongSource &s, Json &, auto &) { s.headers << s.headers[3]; }, "download_failed",
         "Kopfzeile der Liedversion mehrfach gesendet.", 1},
        {"refused", [](SongSource &s, Json &, auto &) {
           // The failure text is made from the status code and the body, so the source's own
           // reason reaches the stored offer.
           s.statusLine = "HTTP/1.1 409 Conflict";
           s.body = R"({"ok":false,"error":"song_version_changed"})";
         },
         "download_failed", R"(HTTP 409: {"ok":false,"error":"song_version_changed"})", 1},
        {"more than offered", [](SongSource &s, Json &, auto &) { s.body += "tail"; }, "download_failed",
         tvn::peers::stageLinkSongSizeMessage(n + 4, n), 1},
        {"more than offered, no length",
         [](SongSource &s, Json &, auto &) {
           // With no length announced, the excess shows only while counting arriving bytes. How
           // many have come when the take stops depends on how they were split up, so only the
           // start of the message is compared.
           s.body += "tail";
           s.sendLength = false;
         },
         "download_failed", "Dateigröße stimmt nicht (*", 1},
        {"endless", [](SongSource &s, Json &, auto &) { s.endless = true; }, "download_failed",
         "Dateigröße stimmt nicht (*", 1},
        {"silent", [](SongSource &s, Json &, auto &) { s.holdAfter = 10; }, "download_failed",
         "Zeitüberschreitung: keine weiteren Daten von 127.0.0.5:*", 1},
        {"head never ends",
         [](SongSource &s, Json &, auto &h) {
           // A header line every 5 ms means the source is not silent. The limit for the whole head
           // has to end this; it is cut from 20 s to 600 ms to keep the case short.
           s.headNeverEnds = true;
           auto limits = h.peerSync()->songDownloadLimits();
           limits.head = std::chrono::milliseconds(600);
           h.peerSync()->setSongDownloadLimits(limits);
         },
         "download_failed", "Zeitüberschreitung: keine Antwort von 127.0.0.5:*", 1},
        // Never silent for long, yet past the time the song's size allows.
        {"a byte every 100 ms",
         [](SongSource &s, Json &, auto &h) {
           // The 100 ms gaps stay below the idle limit of 400 ms, so that limit does not trigger.
           // At 1 MiB per second a song this small needs far less than a millisecond, while one
           // byte per 100 ms takes several seconds and overruns the 800 ms.
           s.dripMs = 100;
           auto limits = h.peerSync()->songDownloadLimits();
           limits.total = std::chrono::milliseconds(800);
           limits.minBytesPerSecond = 1024 * 1024;
           h.peerSync()->setSongDownloadLimits(limits);
         },
         "download_failed", "Zeitüberschreitung: das Lied kam nicht in der Zeit von 127.0.0.5:*", 1},
        {"playback starts midway", [](SongSource &s, Json &, auto &) { s.holdAfter = 10; }, "download_failed",
         "Ziel oder Wiedergabestatus hat sich während des Downloads geändert.", 1,
         [](SongSource &s, TenvaroDesktopPageState &h) {
           // Playback is on before the rest is let go, so the download can finish but meets a host
           // that is already playing. This proves the state is checked again after the last byte
           // and not just at the start.
           TvnTestAccess::setPlaying(*h.playback(), true, false, false, false);
           s.release();
         }},
        {"no room for the offered size", [](SongSource &, Json &, auto &h) { roomFor(h, 10); }, "download_failed",
         "Nicht genug Speicherplatz für das Lied", 1},
        {"no room while it streams",
         [](SongSource &s, Json &o, auto &h) {
           // With offered size 0 and no length header, nothing tells beforehand how large the song
           // is. The lack of room can then be found only while the bytes are being written.
           o["size"] = 0;
           s.sendLength = false;
           roomFor(h, 10);
         },
         "download_failed", "Nicht genug Speicherplatz für das Lied", 1},
        {"file time no number", [](SongSource &, Json &o, auto &) { o["modifiedAt"] = "gestern"; }, "download_failed",
         "Dateizeit ungültig: gestern", 1},
        {"no source", [](SongSource &, Json &o, auto &) { o["sources"] = Json::array({Json{{"address", " "}}}); },
         "download_failed", "Keine Quelle erreichbar.", 0},
    };
    for (const Case &c : cases) {
      SongSource source;
      source.serve(kNew, "tvn-x");
      Json offer = offerFor(kNew, source.base());
      auto host = hostWithOffer(offer);
      c.setup(source, offer, *host);
      // setup may have changed the offer after the host was built with it. The stored copy is
      // replaced so that it and the one handed to the take are the same.
      TvnTestAccess::peerSync(*host->peerSync()).stageLinkSongOffers = {offer};
      const TvnTeamPtr before = host->teams()->teamById(QString("t1"));
      bool done = false;
      std::optional<bool> taken;
      // Starts the take without waiting for it, so the loop can step in midway. The returned
      // object is kept until the end of the turn, and taken and done are declared earlier so that
      // they outlive it.
      auto collecting = tvn::test::collect(host->flows()->songTakeFlows()->acceptStageLinkSongOffer(offer), taken, done);
      if (c.midway) {
        QTRY_VERIFY2(source.holding, c.name);
        c.midway(source, *host);
      }
      QTRY_VERIFY2_WITH_TIMEOUT(done, c.name, 15000);
      // An empty optional is not equal to false, so this also fails when the take ended without
      // giving a result.
      QVERIFY2(taken == false, c.name);
      QCOMPARE(source.requests, c.requests);
      const QString target = libraryPath("teams/t1/cm.mp3");
      QVERIFY2(readAll(target) == kOld, c.name);
      QVERIFY2(!leftovers(target), c.name);
      QVERIFY2(host->teams()->teamById(QString("t1")) == before, c.name);
      QCOMPARE(host->peerSync()->songOfferCount(), 1);
      const Json stored = host->peerSync()->stageLinkSongOffers()[0];
      JCOMPARE(stored["status"], Json(c.status));
      const QString error = tvn::jsonValueText(stored["lastError"]);
      if (c.message.endsWith('*'))
        QVERIFY2(error.startsWith(c.message.chopped(1)), qPrintable(QString(c.name) + ": " + error));
      else
        QCOMPARE(error, c.message);
      JCOMPARE(stored["retryCount"], Json(1));
      // The error in the stored offer and the one at the end of the log must be the same text, so
      // the coach and the log reader see one reason.
      QVERIFY(host->log()->logLines().last().endsWith("Stage-Link-Lied konnte nicht übernommen werden: " + error));
    }
  }

  // A source that refuses, then one that serves: the second one's song is
  // taken; the expected version travels in the request.
  void secondSourceAfterRefusal() {
    SongSource refusing, serving;
    refusing.statusLine = "HTTP/1.1 409 Conflict";
    refusing.body = "{}";
    // This source answers as tvn-y while the offer's peerServerId stays tvn-x. The server id
    // therefore has to be checked against the entry being asked, not against the offer as a whole.
    serving.serve(kNew, "tvn-y");
    Json offer = offerFor(kNew, refusing.base());
    offer["sources"] = Json::array({Json{{"serverId", "tvn-x"}, {"address", refusing.base().toStdString()}},
                                    Json{{"serverId", "tvn-y"}, {"address", serving.base().toStdString()}}});
    auto host = hostWithOffer(offer);
    QVERIFY(tvn::test::waitFor(host->flows()->songTakeFlows()->acceptStageLinkSongOffer(offer)));
    // The closing space ends the request target, so the check also shows that no parameter
    // follows. Hash and revision are equal because offerFor uses the hash for both.
    QVERIFY(serving.lastRequest.startsWith("GET /api/vozad_idod/song?teamId=t1&slot=countmaster&expectedHash=" +
                                           sha(kNew).toLatin1() + "&expectedRevision=" + sha(kNew).toLatin1() + " "));
    const QString target = libraryPath("teams/t1/cm.mp3");
    QCOMPARE(readAll(target), kNew);
    QVERIFY(!leftovers(target));
    // The offered file time is the file's.
    QCOMPARE(QFileInfo(target).lastModified().toMSecsSinceEpoch(), 1700000123456);
  }

  // Where the song goes: the peer's path when it is a safe media path of no
  // other slot, else the team's own place under a name no file has.
  void targetPaths() {
    struct Case {
      const char *path;
      bool occupied;  // the team's own place holds another team's song
      const char *expected;
    };
    // In order: the present path, a free path, one that climbs out of the library, an absolute
    // one, a wrong extension, and a path used by Team Two. The unusable ones end at team name,
    // slot and offered file name; if that file exists too, a number is added, cm-1.mp3.
    const QList<Case> cases{
        {"teams/t1/cm.mp3", false, "teams/t1/cm.mp3"},
        {"teams/t1/new.mp3", false, "teams/t1/new.mp3"},
        {"../x.mp3", false, "teams/Team One/countmaster/cm.mp3"},
        {"/tmp/x.mp3", false, "teams/Team One/countmaster/cm.mp3"},
        {"teams/t1/cm.exe", false, "teams/Team One/countmaster/cm.mp3"},
        {"shared/two.mp3", false, "teams/Team One/countmaster/cm.mp3"},
        {"shared/two.mp3", true, "teams/Team One/countmaster/cm-1.mp3"},
    };
    const QString fallback = libraryPath("teams/Team One/countmaster/cm.mp3");
    for (const Case &c : cases) {
      SongSource source;
      source.serve(kNew, "tvn-x");
      const Json offer = offerFor(kNew, source.base(), Json{{"path", c.path}});
      tvn::test::host::writeFile(libraryPath("shared/two.mp3"), "two");
      Json two{{"extraTracks", Json::array()}};
      if (c.occupied) {
        tvn::test::host::writeFile(fallback, "two again");
        // The place is occupied in both senses: the file exists, and Team Two's extra track refers
        // to it. Overwriting it would change another team's music.
        two["extraTracks"].push_back(Json{{"id", "e1"}, {"name", "Intro"}, {"track", "teams/Team One/countmaster/cm.mp3"}});
      }
      auto host = hostWithOffer(offer, {team("t2", "Team Two", "shared/two.mp3", two)});
      QVERIFY2(tvn::test::waitFor(host->flows()->songTakeFlows()->acceptStageLinkSongOffer(offer)), c.path);
      QCOMPARE(host->teams()->teamById(QString("t1"))->cmTrack, QString(c.expected));
      QCOMPARE(readAll(libraryPath(c.expected)), kNew);
      QVERIFY(!leftovers(libraryPath(c.expected)));
      QCOMPARE(readAll(libraryPath("shared/two.mp3")), QByteArray("two"));
      if (c.occupied) QCOMPARE(readAll(fallback), QByteArray("two again"));
      // All cases share one library. A cm.mp3 left in the team's own place would count as occupied
      // for the next case and shift its expected name to cm-1.mp3.
      QDir(libraryPath("teams")).removeRecursively();
    }
  }

  // A take never writes through a link: a linked library folder, a target
  // that is a link, a path that names a file outside through a linked
  // folder, and the team's own place behind a link all fail before a byte is
  // asked for; nothing outside changes and the log names the link.
  void linksOnTheWay() {
    struct Case {
      const char *name;
      const char *path;  // the peer's path
      const char *link;  // made in the library, pointing at `to`
      const char *to;    // "outside" or a file in it
    };
    const QList<Case> cases{
        {"a linked library folder", "teams/t1/new.mp3", "teams", "outside"},
        {"a target that is a link", "teams/t1/linked.mp3", "teams/t1/linked.mp3", "outside/victim.mp3"},
        {"a path naming an outside file", "teams/t1/x/victim.mp3", "teams/t1/x", "outside"},
        {"the team's own place behind a link", "/abs/cm.mp3", "teams/Team One", "outside"},
    };
    for (const Case &c : cases) {
      QTemporaryDir elsewhere;
      const QString outside = elsewhere.filePath("outside");
      tvn::test::host::writeFile(outside + "/victim.mp3", "victim");
      // Lies where teams/t1/cm.mp3 leads once the library's "teams" is a link to this folder. It
      // shows that even the team's present song is not replaced through the link.
      tvn::test::host::writeFile(outside + "/t1/cm.mp3", "outside cm");
      SongSource source;
      source.serve(kNew, "tvn-x");
      const Json offer = offerFor(kNew, source.base(), Json{{"path", c.path}});
      auto host = hostWithOffer(offer);
      const QString link = libraryPath(c.link);
      // hostWithOffer has already created a real "teams" folder, and a link cannot be made under a
      // name that is taken.
      if (QString(c.link) == "teams") QDir(libraryPath("teams")).removeRecursively();
      QDir().mkpath(QFileInfo(link).absolutePath());
      QVERIFY2(QFile::link(elsewhere.filePath(c.to), link), c.name);
      const TvnTeamPtr before = host->teams()->teamById(QString("t1"));

      QVERIFY2(!tvn::test::waitFor(host->flows()->songTakeFlows()->acceptStageLinkSongOffer(offer)), c.name);
      QCOMPARE(source.requests, 0);
      QVERIFY2(host->teams()->teamById(QString("t1")) == before, c.name);
      // The exact listing also catches a partial download or backup file written beside the
      // victim, which comparing contents alone would miss.
      QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"t1", "victim.mp3"}));
      QCOMPARE(QDir(outside + "/t1").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"cm.mp3"});
      QCOMPARE(readAll(outside + "/victim.mp3"), QByteArray("victim"));
      QCOMPARE(readAll(outside + "/t1/cm.mp3"), QByteArray("outside cm"));
      QVERIFY2(QFileInfo(link).isSymLink(), c.name);
      const Json stored = host->peerSync()->stageLinkSongOffers()[0];
      JCOMPARE(stored["status"], Json("download_failed"));
      QCOMPARE(tvn::jsonValueText(stored["lastError"]), "Verknüpfung im Bibliothekspfad: " + QDir::cleanPath(link));
      QVERIFY2(host->log()->logLines().last().endsWith("Stage-Link-Lied konnte nicht übernommen werden: Verknüpfung im Bibliothekspfad: " +
                                                       QDir::cleanPath(link)),
               c.name);
      // The link is removed by itself first, which leaves its destination alone. The recursive
      // removal then works on a real folder or finds none, and does not run into the outside
      // folder.
      QFile::remove(link);
      QDir(libraryPath("teams")).removeRecursively();
    }
  }

  // A file taken without an offered time keeps the time it was written at,
  // to the nanosecond: the hash cache holds it to the microsecond, so the next
  // descriptors do not hash the new file again.
  void takenSongIsNotHashedAgain() {
    SongSource source;
    source.serve(kNew, "tvn-x");
    // With a null time the file keeps its moment of writing, which is finer than the milliseconds
    // used elsewhere. A cache entry rounded more coarsely than the microsecond would not match
    // below.
    const Json offer = offerFor(kNew, source.base(), Json{{"modifiedAt", nullptr}});
    auto host = hostWithOffer(offer);
    QVERIFY(tvn::test::waitFor(host->flows()->songTakeFlows()->acceptStageLinkSongOffer(offer)));
    const QString target = QDir::cleanPath(libraryPath("teams/t1/cm.mp3"));
    const Json entry = host->peerSync()->fields().stageLinkSongHashCache[target.toStdString()];
    JCOMPARE(entry["modifiedMicros"], Json(*tvn::files::modifiedMicros(target)));
    // The counter is read after the take and again after the descriptors. An equal count means
    // that the hash came from the cache, although the descriptor carries the new song's hash.
    const int hashed = TvnTestAccess::contentHashesComputed(*host->peerSync());
    const Json descriptors = tvn::test::waitFor(host->peerSync()->stageLinkSongDescriptors());
    QCOMPARE(descriptors.size(), 1u);
    JCOMPARE(descriptors[0]["contentHash"], Json(sha(kNew).toStdString()));
    QCOMPARE(TvnTestAccess::contentHashesComputed(*host->peerSync()), hashed);
  }

  // What a take changes in the team, by slot.
  void slotsOfTheTeam() {
    SongSource source;
    source.serve(kNew, "tvn-x");
    auto host = hostWithOffer(Json::object());
    // Takes one song into the given slot and returns the team as it stands afterwards, or null
    // when the take did not succeed. All calls work on the same host, so their changes add up.
    auto take = [&](const char *slot, const char *path, Json more = Json::object()) -> TvnTeamPtr {
      more["slot"] = slot;
      more["path"] = path;
      // Every call offers the same bytes, and offerFor would give them all one countmaster key. A
      // key from slot and path keeps a decision recorded for one take from touching the next.
      more["versionKey"] = std::string("v-") + slot + path;
      const Json offer = offerFor(kNew, source.base(), more);
      TvnTestAccess::peerSync(*host->peerSync()).stageLinkSongOffers = {offer};
      const bool taken = tvn::test::waitFor(host->flows()->songTakeFlows()->acceptStageLinkSongOffer(offer));
      return taken ? host->teams()->teamById(QString("t1")) : nullptr;
    };
    // The same path keeps the program's anchors, another drops them; cuts stay.
    QCOMPARE(take("program:p1", "teams/t1/main.mp3")->resolvedMainPrograms()[0].eightCountAnchors.size(), 2u);
    const TvnTeamPtr moved = take("program:p1", "teams/t1/main2.mp3");
    QCOMPARE(moved->resolvedMainPrograms()[0].track, QString("teams/t1/main2.mp3"));
    QVERIFY(moved->resolvedMainPrograms()[0].eightCountAnchors.empty());
    // The team has no track e5 yet, so the take has to create it, named after displayName. The
    // next one brings no displayName, is appended behind it at index 1 and gets the default name.
    const TvnTeamPtr extra = take("extra:e5", "teams/t1/e5.mp3", Json{{"displayName", "Einlauf"}});
    QCOMPARE(extra->extraTracks.size(), 1u);
    QCOMPARE(extra->extraTracks[0].name, QString("Einlauf"));
    QCOMPARE(extra->extraTracks[0].track, QString("teams/t1/e5.mp3"));
    QCOMPARE(take("extra:e6", "teams/t1/e6.mp3")->extraTracks[1].name, QString("Einspieler"));
  }

  // The bytes land beside the target while they arrive. A team renamed
  // meanwhile takes the song at the place of its new name; a page that ends
  // meanwhile gives the take up and leaves nothing of it.
  void changesWhileArriving() {
    for (const bool rename : {true, false}) {
      SongSource source;
      source.serve(kNew, "tvn-x");
      source.holdAfter = 10;
      // This path leaves the library and is refused as a target, so the team's own place is used.
      // That place contains the team's name, which makes a rename during the download matter.
      const Json offer = offerFor(kNew, source.base(), Json{{"path", "../x.mp3"}});
      auto host = hostWithOffer(offer);
      bool done = false;
      std::optional<bool> taken;
      auto collecting = tvn::test::collect(host->flows()->songTakeFlows()->acceptStageLinkSongOffer(offer), taken, done);
      QTRY_VERIFY(source.holding);
      const QString first = libraryPath("teams/Team One/countmaster/cm.mp3");
      // Proves that the download had begun under the old name before the team changes, so the
      // later checks speak about a target that really moved.
      QTRY_VERIFY(QFileInfo::exists(tvn::peers::stageLinkDownloadPath(first)));
      if (rename)
        host->teams()->putTeam(host->teams()->teamById(QString("t1"))->copyWith({.name = QString("Team Neu")}));
      else
        host->dispose();
      source.release();
      QTRY_VERIFY(done);
      // Both turns must deliver a result. A disposed page ends the take with false and does not
      // leave it hanging.
      QCOMPARE(taken, rename);
      QVERIFY(!QFileInfo::exists(first));
      // Polled, because the partial file may be removed only after the take has reported its
      // result.
      QTRY_VERIFY(!leftovers(first));
      QCOMPARE(readAll(libraryPath("teams/t1/cm.mp3")), kOld);
      if (rename) {
        const QString moved = libraryPath("teams/Team Neu/countmaster/cm.mp3");
        QCOMPARE(readAll(moved), kNew);
        QVERIFY(!leftovers(moved));
        QCOMPARE(host->teams()->teamById(QString("t1"))->cmTrack, QString("teams/Team Neu/countmaster/cm.mp3"));
      }
      QDir(libraryPath("teams")).removeRecursively();
    }
  }

  // The writer behind the reader: with room for one piece at a time the
  // reader waits for the writer again and again, and the file still has
  // every byte in order, the file time and the hash. Given up, it is gone.
  void writerQueue() {
    QTemporaryDir dir;
    // The folders a/b do not exist yet, so the sink also has to create the way to its file.
    const QString file = dir.filePath("a/b/song.mp3");
    QByteArray bytes;
    // Runs of growing length, each filled with its own byte value, 839100 bytes in all. A piece
    // that was lost, doubled or swapped would change the content.
    for (int i = 0; i < 200; ++i) bytes += QByteArray(4096 + i, char(i));
    bool waiting = false;
    {
      tvn::peers::SongSink sink({file, bytes.size(), 1700000123456, {}, 1}, [&] { waiting = false; });
      // Pieces of 5000 bytes do not line up with the runs above. That makes 168 pushes, the last
      // one with 4100 bytes.
      for (qsizetype at = 0; at < bytes.size(); at += 5000) {
        sink.push(bytes.mid(at, 5000));
        // Set from the sink after the push and cleared by the callback given to it once there is
        // room. The next piece is not pushed before that, which is the pause a network reader has
        // to make.
        waiting = sink.full();
        QTRY_VERIFY(!waiting);
      }
      QCOMPARE(tvn::test::waitFor(sink.finish()), sha(bytes));
    }
    QCOMPARE(readAll(file), bytes);
    QCOMPARE(QFileInfo(file).lastModified().toMSecsSinceEpoch(), 1700000123456);

    const QString dropped = dir.filePath("dropped.mp3");
    tvn::peers::SongSink sink({dropped, 0, std::nullopt, {}}, [] {});
    sink.push(bytes);
    // Writing happens behind the push. Giving up before the file exists would pass without showing
    // that anything is removed.
    QTRY_VERIFY(QFileInfo::exists(dropped));
    tvn::test::waitFor(sink.abandon());
    QVERIFY(!QFileInfo::exists(dropped));
  }

  // Failed attempts back off 12, 30, 60, 120, 300 s, then stay at 300 s.
  void retryBackOff() {
    // The cast comes before the multiplication, so the microseconds are computed in 64 bits.
    auto clock = std::make_shared<TvnManualClock>(std::int64_t(1735725600) * 1000000);
    TvnClock::setInstance(clock);
    // An unverified offer is refused before any source is asked, so the address needs no listener
    // and each attempt fails at once.
    const Json offer = offerFor(kNew, "http://127.0.0.5:1", Json{{"hashVerified", false}});
    auto host = hostWithOffer(offer);
    for (const int delay : {12, 30, 60, 120, 300, 300}) {
      // The same offer, which has no retry count, is handed in every time. The growing delay must
      // therefore come from the count in the stored offer.
      QVERIFY(!tvn::test::waitFor(host->flows()->songTakeFlows()->acceptStageLinkSongOffer(offer)));
      const Json stored = host->peerSync()->stageLinkSongOffers()[0];
      QCOMPARE(tvn::jsonValueText(stored["retryAt"]), tvnIsoLocal(clock->epochMicroseconds() + delay * 1000000LL));
      // One second is less than even the shortest delay of 12 s. The next attempt still runs and
      // is counted, so retryAt does not block a take that is asked for directly.
      clock->advanceMs(1000);
    }
    JCOMPARE(host->peerSync()->stageLinkSongOffers()[0]["retryCount"], Json(6));
  }

  // --- the notice button ---------------------------------------------------

  // What a press of the notice button shows: nothing while music plays,
  // stored cut conflicts before anything else, the offers, the last notice
  // again and again, and only a log line when there is nothing.
  void noticeButton() {
    SongSource source;
    source.serve(kNew, "tvn-x");
    NoticeWindow w;
    const Json offer = offerFor(kNew, source.base());
    auto host = hostWithOffer(offer);
    // A reference to the live state, not a copy, so later checks see what the dialogs changed.
    auto &fields = TvnTestAccess::peerSync(*host->peerSync());
    // Started detached, because the test has to operate the dialog while the call is still under
    // way. Calls expected to open nothing new are awaited with waitFor instead.
    auto press = [&] { tvn::startDetached(host->flows()->songTakeFlows()->showNextStageLinkNotice(), "notice"); };

    TvnTestAccess::setPlaying(*host->playback(), false, true, false, false);
    const int lines = host->log()->logLines().size();
    tvn::test::waitFor(host->flows()->songTakeFlows()->showNextStageLinkNotice());
    QVERIFY(!TvnDialogHost::instance().dialogOpen());
    QCOMPARE(host->log()->logLines().size(), lines);
    TvnTestAccess::setPlaying(*host->playback(), false, false, false, false);

    // The conflict names a team the host does not have and carries no variants, so there is
    // nothing to decide. It is dropped without a dialog, and that press does not go on to the
    // waiting offer.
    fields.stageLinkCutConflicts = {Json{{"teamId", "t9"}, {"cutId", "c1"}, {"variants", Json::array()}}};
    tvn::test::waitFor(host->flows()->songTakeFlows()->showNextStageLinkNotice());
    QVERIFY(!TvnDialogHost::instance().dialogOpen());
    QVERIFY(fields.stageLinkCutConflicts.empty());

    // The offers; a second press while they show does nothing; Escape and
    // "Später" both postpone, and the next press shows them again.
    press();
    QTRY_VERIFY(w.shown("stage-link-offers-title"));
    QCOMPARE(w.shown("stage-link-offers-title")->property("text").toString(), QString("Andere Liedversion verfügbar"));
    QCOMPARE(w.shown("stage-link-offer-0")->property("text").toString(),
             QString("• Team One · Countmaster-Lied\n  cm.mp3 von 1 Quelle"));
    QVERIFY(fields.stageLinkNoticeOpen);
    // The open flag makes a second press return at once. Without it two dialogs would stand over
    // each other, which the open count of 1 rules out.
    tvn::test::waitFor(host->flows()->songTakeFlows()->showNextStageLinkNotice());
    QCOMPARE(TvnDialogHost::instance().openCount(), 1);
    QTest::keyClick(&w.window.view(), Qt::Key_Escape);
    QTRY_VERIFY(!fields.stageLinkNoticeOpen);
    // Postponing sets a time but keeps the offer. The next press shows it straight away, so the
    // snooze does not hold back a request made by hand.
    QVERIFY(fields.stageLinkNoticeSnoozedUntil.has_value());
    QCOMPARE(host->peerSync()->songOfferCount(), 1);
    press();
    QTRY_VERIFY(w.shown("stage-link-offers-later"));
    w.click("stage-link-offers-later");
    QTRY_VERIFY(!fields.stageLinkNoticeOpen);
    QCOMPARE(host->peerSync()->songOfferCount(), 1);

    // Keeping the one offer; the same notice then shows on every press.
    press();
    QTRY_VERIFY(w.shown("stage-link-offers-keep"));
    // Tapped rather than clicked, so the buttons are tried with touch input as well.
    w.touch("stage-link-offers-keep");
    QTRY_VERIFY(!fields.stageLinkNoticeOpen);
    QCOMPARE(host->peerSync()->songOfferCount(), 0);
    // A decision ends the postponement. If the old snooze time stayed, it would outlive the offer
    // it was set for.
    QVERIFY(!fields.stageLinkNoticeSnoozedUntil.has_value());
    QCOMPARE(host->log()->noticeText(), QString("Eigene Liedversion behalten"));
    JCOMPARE((*fields.stageLinkLastNotice)["message"], Json("1 angebotene Liedversion wurde nicht übernommen."));
    JCOMPARE(fields.stageLinkSongDecisions[tvn::jsonValueText(offer["versionKey"]).toStdString()]["action"], Json("keep_local"));
    // Two rounds show that displaying the last notice does not use it up.
    for (int i = 0; i < 2; ++i) {
      press();
      QTRY_VERIFY(w.shown("stage-link-notice-title"));
      QCOMPARE(w.shown("stage-link-notice-title")->property("text").toString(), QString("Eigene Liedversionen behalten"));
      w.click("stage-link-notice-close");
      QTRY_VERIFY(!fields.stageLinkNoticeOpen);
    }

    fields.stageLinkLastNotice.reset();
    tvn::test::waitFor(host->flows()->songTakeFlows()->showNextStageLinkNotice());
    QVERIFY(host->log()->logLines().last().endsWith(" Vozad Idod: Keine Synchronisationsmeldung vorhanden."));
  }

  // A season taken from a peer leaves "1 Entscheidung offen" only until the
  // coach has opened its notice once.
  void seasonNoticeLeavesTheCount() {
    NoticeWindow w;
    auto host = hostOn("127.0.0.2", "tvn-a", false);
    TvnTestAccess::setTeams(*host->teams(), {team("t1", "Team One", "")}, QString("t1"));
    // The new season starts 100 s after the team's own, so the event is newer than the local state
    // and gets applied. Its id "s1" is the key under which the reply reports the outcome.
    const Json reset{{"id", "s1"}, {"sourceServerId", "tvn-b"}, {"type", "team.season.reset"}, {"teamId", "t1"},
                     {"payload", Json{{"seasonEpoch", kSeason + 100}, {"seasonLabel", "2025"}}}};
    const Json reply = tvn::test::waitFor(host->flows()->receiveStageLinkEvents(
        Json{{"sourceServerId", "tvn-b"}, {"sourceName", "Halle B"}, {"events", Json::array({reset})}}, "127.0.0.3"));
    JCOMPARE(reply["outcomes"]["s1"], Json("applied"));
    QCOMPARE(host->peerSync()->pendingDecisionCount(), 1);
    tvn::startDetached(host->flows()->songTakeFlows()->showNextStageLinkNotice(), "notice");
    QTRY_VERIFY(w.shown("stage-link-notice-title"));
    QCOMPARE(w.shown("stage-link-notice-title")->property("text").toString(), QString("Altes Lied archiviert"));
    w.click("stage-link-notice-close");
    QTRY_VERIFY(!TvnTestAccess::peerSync(*host->peerSync()).stageLinkNoticeOpen);
    // Opening and closing the notice is what settles it; the count goes from 1 to 0 although the
    // coach had nothing to choose.
    QCOMPARE(host->peerSync()->pendingDecisionCount(), 0);
    // The notice stays the last one, shown again on request.
    tvn::startDetached(host->flows()->songTakeFlows()->showNextStageLinkNotice(), "notice");
    QTRY_VERIFY(w.shown("stage-link-notice-title"));
    QCOMPARE(w.shown("stage-link-notice-title")->property("text").toString(), QString("Altes Lied archiviert"));
    w.click("stage-link-notice-close");
    QTRY_VERIFY(!TvnTestAccess::peerSync(*host->peerSync()).stageLinkNoticeOpen);
  }

  // Three offers taken, one of them failing; an offer a pass adds while the
  // dialog shows waits for the next time.
  void takeAllFromTheDialog() {
    SongSource source;
    source.serve(kNew, "tvn-x");
    NoticeWindow w;
    auto host = hostWithOffer(Json::object());
    auto make = [&](const char *slot, bool verified) {
      // slot + 6 steps over the six characters of "extra:", so "extra:e1" gives teams/t1/e1.mp3.
      // The helper fits only slots with a prefix of that length.
      Json more{{"slot", slot}, {"path", std::string("teams/t1/") + (slot + 6) + ".mp3"}, {"hashVerified", verified}};
      more["versionKey"] = more["id"] = std::string("v-") + slot;
      return offerFor(kNew, source.base(), more);
    };
    Json two = make("extra:e2", true);
    // Nothing has to answer at the second address, as the first source in the list delivers. It is
    // there for the "2 Quellen" in the dialog's text.
    two["sources"].push_back(Json{{"serverId", "tvn-z"}, {"address", "http://127.0.0.5:1"}});
    auto &fields = TvnTestAccess::peerSync(*host->peerSync());
    fields.stageLinkSongOffers = {make("extra:e1", true), two, make("extra:e3", false)};
    tvn::startDetached(host->flows()->songTakeFlows()->showNextStageLinkNotice(), "notice");
    QTRY_VERIFY(w.shown("stage-link-offers-take"));
    QCOMPARE(w.shown("stage-link-offers-title")->property("text").toString(), QString("3 Liedänderungen verfügbar"));
    QCOMPARE(w.shown("stage-link-offers-take")->property("text").toString(), QString("Alle Änderungen übernehmen"));
    QVERIFY(w.shown("stage-link-offer-1")->property("text").toString().endsWith("cm.mp3 von 2 Quellen"));
    // Added while the dialog is open. The take must work on the offers that were shown, so this
    // one stays although it could be taken.
    fields.stageLinkSongOffers.push_back(make("extra:e4", true));
    w.click("stage-link-offers-take");
    QTRY_VERIFY_WITH_TIMEOUT(!fields.stageLinkNoticeOpen, 10000);
    QCOMPARE(host->log()->noticeText(), QString("2 neuere Liedversionen übernommen"));
    JCOMPARE((*fields.stageLinkLastNotice)["title"], Json("Neuere Lieder übernommen"));
    JCOMPARE((*fields.stageLinkLastNotice)["message"], Json("2 neuere Liedversionen wurden übernommen."));
    // Of four offers e1 and e2 are gone. e3 remains because it failed, with its status, and e4
    // because it was not tried; its order behind e3 is kept.
    QCOMPARE(host->peerSync()->songOfferCount(), 2);
    JCOMPARE(fields.stageLinkSongOffers[0]["versionKey"], Json("v-extra:e3"));
    JCOMPARE(fields.stageLinkSongOffers[0]["status"], Json("peer_upgrade_required"));
    JCOMPARE(fields.stageLinkSongOffers[1]["versionKey"], Json("v-extra:e4"));
    QCOMPARE(host->teams()->teamById(QString("t1"))->extraTracks.size(), 2u);
  }

  // An offer stored without a version key (older data) records no decision
  // and stays; one with a key goes with every offer of the same key.
  void keepingOlderOffers() {
    auto host = hostWithOffer(Json::object());
    Json old = offerFor(kNew, "http://127.0.0.5:1");
    // The id still holds the same text as the erased key. The old offer surviving the last step
    // below shows that offers are matched by versionKey and not by id.
    old.erase("versionKey");
    const Json keyed = offerFor(kNew, "http://127.0.0.5:1", Json{{"sourceName", "copy"}});
    auto &fields = TvnTestAccess::peerSync(*host->peerSync());
    fields.stageLinkSongOffers = {old, keyed, keyed};
    tvn::test::waitFor(host->peerSync()->finishStageLinkSongOffer(old, false));
    QCOMPARE(fields.stageLinkSongOffers.size(), 3u);
    QVERIFY(fields.stageLinkSongDecisions.empty());
    // The two equal entries go together, so one decision settles all copies of a version.
    tvn::test::waitFor(host->peerSync()->finishStageLinkSongOffer(keyed, false));
    QCOMPARE(fields.stageLinkSongOffers.size(), 1u);
    QVERIFY(!fields.stageLinkSongOffers[0].contains("versionKey"));
  }

  // The check of downloaded bytes: size 0 or below means any size.
  void bytesMatch() {
    const QString hash = sha("abc");
    // The upper-case hash must match too, so the comparison does not depend on the letter case a
    // peer uses.
    QVERIFY(tvn::peers::stageLinkSongBytesMatch("abc", 3, hash.toUpper()));
    QVERIFY(tvn::peers::stageLinkSongBytesMatch("abc", 0, hash));
    QVERIFY(tvn::peers::stageLinkSongBytesMatch("abc", -1, hash));
    // Size and hash are each decisive: here the hash is right and the size wrong, in the next line
    // the other way round.
    QVERIFY(!tvn::peers::stageLinkSongBytesMatch("abc", 4, hash));
    QVERIFY(!tvn::peers::stageLinkSongBytesMatch("abd", 3, hash));
  }
};

// The class is defined in this source file, so a test runner elsewhere gets its instance through
// this function. Nothing here deletes the object; that is left to the caller.
QObject *makeSongTakeTest() { return new SongTakeTest; }
#include "tst_song_take.moc"
