// Team edits between paired hosts: the cut merge, each event type under the
// season and freshness rules, deferral while music plays, the event route's
// answers to bad input and unpaired senders, delivery with its batches,
// acknowledgements and back-off against a scripted peer, and three real hosts
// that end with the same cut whatever order edits arrive in.

#include "host_test_access.h"
#include "peer_hosts.h"
#include "host_test_support.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using tvn::Json;
using tvn::test::host::fake;

// Two JSON values, shown as text when they differ.
#define JCOMPARE(actual, expected)                                                      \
  do {                                                                                  \
    const Json a_ = (actual), e_ = (expected);                                          \
    QVERIFY2(a_ == e_, qPrintable(tvn::jsonToString(a_) + " != " + tvn::jsonToString(e_))); \
  } while (false)
using namespace std::chrono_literals;

namespace {

constexpr double kSeason = 1700000000.0;

Json cut(const char *syncId, const char *name, double start, double end, const char *revision, double modifiedAt,
         QStringList ancestors = {}) {
  Json c{{"name", name}, {"start", start}, {"end", end}, {"modifiedAt", modifiedAt}, {"modifiedBy", "x"}};
  if (*syncId) c["syncId"] = syncId;
  if (*revision) c["revision"] = revision;
  Json list = Json::array();
  for (const QString &a : ancestors) list.push_back(a.toStdString());
  c["ancestorRevisions"] = list;
  return c;
}

// Team t1 with two programs: "p1" (active) holds three cuts, the third stored
// without id or revision; "p2" holds none.
TvnTeamPtr teamOne(double modified = 500, QStringList ancestorsOfA = {}) {
  Json cuts = Json::array({cut("a", "Intro", 0, 10, "ra", 100, ancestorsOfA), cut("b", "Stunt", 10, 20, "rb", 100),
                           Json{{"name", "Dance"}, {"start", 20.0}, {"end", 30.0}}});
  return TvnTeam::fromJson(Json{{"id", "t1"},
                                {"name", "Team One"},
                                {"volMain", 80},
                                {"volCm", 70},
                                {"teamModified", modified},
                                {"seasonEpoch", kSeason},
                                {"seasonLabel", "2024"},
                                {"activeProgramId", "p1"},
                                {"mainPrograms", Json::array({Json{{"id", "p1"}, {"name", "Main"}, {"segments", cuts}},
                                                              Json{{"id", "p2"}, {"name", "Other"}, {"segments", Json::array()}}})}});
}

TvnTeamPtr plainTeam(const char *id) {
  return TvnTeam::fromJson(Json{{"id", id}, {"name", id}, {"teamModified", 500.0}, {"seasonEpoch", kSeason}});
}

QStringList cutNames(const TvnTeamPtr &team) {
  QStringList names;
  for (const auto &c : team->segments) names << c.name;
  return names;
}

QStringList teamIds(TenvaroDesktopPageState &host) {
  QStringList ids;
  for (const auto &t : host.teams()->teams()) ids << t->id;
  return ids;
}

Json peerEvent(const QString &id, const char *type, const char *teamId, Json payload, const char *source = "tvn-peer") {
  Json e{{"id", id.toStdString()}, {"sourceServerId", source}, {"createdAt", "2025-01-01T10:00:00.000"}, {"type", type}};
  if (*teamId) e["teamId"] = teamId;
  e["payload"] = std::move(payload);
  return e;
}

Json batch(Json events, const char *source = "tvn-peer") {
  return Json{{"sourceServerId", source}, {"sourceName", "Halle 2"}, {"events", std::move(events)}};
}

std::vector<Json> outboxOf(TenvaroDesktopPageState &host, const char *type = nullptr) {
  std::vector<Json> out;
  for (const Json &e : host.peerSync()->fields().stageLinkOutbox)
    if (!type || e["type"] == type) out.push_back(e);
  return out;
}

// The journal statuses written by the host with this server id, in order.
QStringList journal(TenvaroDesktopPageState &host, const QString &serverId, const QString &eventId = {}) {
  tvn::test::waitFor(host.peerSync()->journalIdle());
  QStringList statuses;
  const QDir dir(host.peerSync()->stageLinkJournalDir());
  for (const QString &name : dir.entryList({"*.jsonl"}, QDir::Files, QDir::Name)) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray &line : file.readAll().split('\n')) {
      if (line.isEmpty()) continue;
      const Json j = Json::parse(line.toStdString());
      if (tvn::jsonValueText(j["serverId"]) != serverId) continue;
      if (!eventId.isEmpty() && tvn::jsonValueText(j["eventId"]) != eventId) continue;
      statuses << tvn::jsonValueText(j["status"]);
    }
  }
  return statuses;
}

// A host that knows one peer id, so that its own edits are queued (never sent).
void knowOnePeer(TenvaroDesktopPageState &host) {
  TvnTestAccess::peerSync(*host.peerSync()).stageLinkPeerServerIds.emplace_back("tvn-peer", "http://127.0.0.9:8000");
}

struct RawAnswer {
  int status = 0;
  Json body;
};

// One request on a plain socket, bound to `from` when given; the answer once
// the server closed the connection.
RawAnswer rawPost(const QString &host, quint16 port, const QByteArray &body, const QString &from = {}) {
  QTcpSocket socket;
  if (!from.isEmpty()) socket.bind(QHostAddress(from), 0);
  QSignalSpy closed(&socket, &QTcpSocket::disconnected);
  QByteArray received;
  QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
  QObject::connect(&socket, &QTcpSocket::connected, [&] {
    socket.write("POST /api/vozad_idod/events HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                 "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
  });
  socket.connectToHost(host, port);
  if (!closed.wait(10000)) return {};
  received += socket.readAll();
  RawAnswer answer;
  answer.status = received.split(' ').value(1).toInt();
  answer.body = Json::parse(received.mid(received.indexOf("\r\n\r\n") + 4).toStdString(), nullptr, false);
  return answer;
}

// A peer on 127.0.0.5 that answers every batch in one scripted way and keeps
// the number of events of each request.
class ScriptedPeer : public QObject {
 public:
  QString mode = "ok";
  QList<int> batchSizes;
  // The answer to the state a sync pass asks for; empty: 404.
  QByteArray stateAnswer;
  explicit ScriptedPeer() {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
          *buffer += socket->readAll();
          const auto head = buffer->indexOf("\r\n\r\n");
          if (head < 0) return;
          // The state a sync pass asks for is none of this peer's script.
          if (buffer->startsWith("GET ")) {
            socket->write(stateAnswer.isEmpty() ? QByteArray("HTTP/1.1 404 X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
                                                : stateAnswer);
            socket->disconnectFromHost();
            buffer->clear();
            return;
          }
          const auto at = buffer->toLower().indexOf("content-length:");
          const int length = buffer->mid(at + 15, buffer->indexOf("\r\n", at) - at - 15).trimmed().toInt();
          if (buffer->size() < head + 4 + length) return;
          const Json request = Json::parse(buffer->mid(head + 4, length).toStdString());
          batchSizes << int(request["events"].size());
          answer(socket, request);
          buffer->clear();
        });
      }
    });
    QVERIFY(m_server.listen(QHostAddress("127.0.0.5"), 0));
  }
  QString base() const { return "http://127.0.0.5:" + QString::number(m_server.serverPort()); }

 private:
  void answer(QTcpSocket *socket, const Json &request) {
    if (mode == "silent") return;
    Json acked = Json::array();
    for (const Json &e : request["events"]) acked.push_back(e["id"]);
    QByteArray body;
    int status = 200;
    if (mode == "ok") body = tvn::jsonToBytes(Json{{"ok", true}, {"serverId", "tvn-scripted"}, {"acked", acked}});
    if (mode == "no-object") body = "[1,2]";
    if (mode == "no-acked") body = R"({"ok":true,"serverId":"tvn-scripted"})";
    if (mode == "invalid-json") body = "{\"ok\":tru";
    if (mode == "bad-utf8") body = "{\"ok\":\"\xC3\x28\"}";
    if (mode == "other-id") body = tvn::jsonToBytes(Json{{"ok", true}, {"serverId", "tvn-someone-else"}, {"acked", acked}});
    if (mode == "5xx") {
      status = 503;
      body = R"({"ok":false,"error":"busy"})";
    }
    socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
  }
  QTcpServer m_server;
};

}  // namespace

class PeerExchangeTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

  Json receive(TenvaroDesktopPageState &host, const Json &body) {
    return tvn::test::waitFor(host.flows()->receiveStageLinkEvents(body, "127.0.0.9"));
  }

 private slots:
  void init() { m_root = tvn::test::host::isolatedHost(); }
  void cleanup() { TvnClock::setInstance(nullptr); }

  // A peer's version of a cut against the local program, case by case.
  void cutMerge() {
    const QString legacyId = "cut-" + tvn::toBase36(tvn::cuts::stableSyncHash("t1:2"));
    struct Case {
      const char *name;
      Json incoming;
      int index;
      std::optional<QString> program;
      bool changed;
      QStringList names;
      QString revisionPrefix;  // of the cut at `at`
      int at;
      int queued;
      bool logged;
    };
    const std::vector<Case> cases = {
        {"new cut at 99 appends", cut("n", "New", 30, 40, "rn", 300), 99, {}, true, {"Intro", "Stunt", "Dance", "New"}, "rn", 3, 0, false},
        {"no id at index 2 meets the local cut stored without one", Json{{"name", "Dance"}, {"start", 20.0}, {"end", 30.0}}, 2, {},
         false, {"Intro", "Stunt", "Dance"}, "", 2, 0, false},
        {"a descendant replaces", cut("a", "Opening", 0, 10, "ra2", 300, {"ra"}), 0, {}, true, {"Opening", "Stunt", "Dance"}, "ra2", 0, 0, false},
        {"an ancestor changes nothing", cut("a", "Old", 0, 10, "ra0", 50), 0, {}, false, {"Intro", "Stunt", "Dance"}, "ra", 0, 0, false},
        {"both renamed: the later wins", cut("b", "Stunts!", 10, 20, "rb2", 200, {"rb0"}), 1, {}, true,
         {"Intro", "Stunts!", "Dance"}, "resolved-", 1, 1, true},
        {"both renamed: the local is later", cut("b", "Stunts?", 10, 20, "rb2", 50, {"rb0"}), 1, {}, true,
         {"Intro", "Stunt", "Dance"}, "resolved-", 1, 1, true},
        {"same values, other revision", cut("b", "Stunt", 10, 20, "rbX", 200), 1, {}, true, {"Intro", "Stunt", "Dance"}, "resolved-", 1, 1, false},
        {"an unknown program changes nothing", cut("n", "New", 30, 40, "rn", 300), 0, QString("nope"), false,
         {"Intro", "Stunt", "Dance"}, "ra", 0, 0, true},
        {"into the other program", cut("n", "New", 30, 40, "rn", 300), 0, QString("p2"), true, {"Intro", "Stunt", "Dance"}, "ra", 0, 0, false},
    };
    for (const Case &c : cases) {
      auto host = hostOn("127.0.0.2", "tvn-self", false);
      knowOnePeer(*host);
      TvnTestAccess::setTeams(*host->teams(), {teamOne(500, {"ra0"})}, QString("t1"));
      const int logBefore = host->log()->logLines().size();
      const bool changed =
          host->flows()->mergeIncomingStageLinkCut("t1", TvnSegment::fromJson(c.incoming), c.index, c.program);
      const TvnTeamPtr team = host->teams()->teamById(QString("t1"));
      QVERIFY2(changed == c.changed, c.name);
      QVERIFY2(cutNames(team) == c.names, c.name);
      QVERIFY2(team->segments.size() == 3 || c.names.size() == 4, c.name);
      QVERIFY2(team->segments[c.at].revision.startsWith(c.revisionPrefix), c.name);
      QCOMPARE(team->segments[2].syncId, legacyId);
      QVERIFY2(team->teamModified == 500.0, c.name);  // a merge never stamps the team
      const auto upserts = outboxOf(*host, "team.cut.upsert");
      QVERIFY2(int(upserts.size()) == c.queued, c.name);
      if (c.queued) {
        const Json &payload = upserts[0]["payload"];
        QVERIFY2(payload["cut"]["revision"] == Json(team->segments[c.at].revision.toStdString()), c.name);
        QVERIFY2(payload["index"] == Json(c.at) && payload["programId"] == Json("p1"), c.name);
      }
      QVERIFY2((host->log()->logLines().size() > logBefore) == c.logged, c.name);
      if (c.program == QString("p2")) {
        const auto programs = team->resolvedMainPrograms();
        QCOMPARE(programs[1].segments.size(), 1u);
      }
    }
  }

  // The active cut stays on its cut while a peer inserts before it or
  // reorders the active program.
  void activeCutFollowsPeerEdits() {
    auto host = hostOn("127.0.0.2", "tvn-self", false);
    TvnTestAccess::setTeams(*host->teams(), {teamOne()}, QString("t1"));
    auto &playback = TvnTestAccess::playback(*host->playback());
    playback.activeCutIndex = 1;
    playback.activeCutSyncId = QString("b");
    QVERIFY(host->flows()->mergeIncomingStageLinkCut("t1", TvnSegment::fromJson(cut("n", "New", 0, 5, "rn", 300)), 0, {}));
    QCOMPARE(host->playback()->fields().activeCutIndex, std::optional<int>(2));
    const QString legacyId = host->teams()->teamById(QString("t1"))->segments[3].syncId;
    Json reply = receive(*host, batch(Json::array({peerEvent("o1", "team.cuts.order", "t1",
                                                               Json{{"order", Json::array({"b", legacyId.toStdString()})},
                                                                    {"programId", "p1"},
                                                                    {"teamModified", 600.0},
                                                                    {"seasonEpoch", kSeason}})})));
    JCOMPARE(reply["outcomes"]["o1"], Json("deferredDurably"));  // a cut is active: playback is busy
    playback.activeCutIndex.reset();
    playback.activeCutSyncId.reset();
    tvn::test::waitFor(host->flows()->applyDeferredStageLinkEventsIfIdle());
    QCOMPARE(cutNames(host->teams()->teamById(QString("t1"))), (QStringList{"Stunt", "Dance", "New", "Intro"}));
    // Now with the cut active while the merge puts the team in place.
    playback.activeCutIndex = 0;
    playback.activeCutSyncId = QString("b");
    QVERIFY(host->flows()->mergeIncomingStageLinkCut("t1", TvnSegment::fromJson(cut("m", "Front", 0, 1, "rm", 300)), 0, {}));
    QCOMPARE(host->playback()->fields().activeCutIndex, std::optional<int>(1));
  }

  // Each type's effect with the season and freshness rules, one batch per case.
  void eventEffects() {
    struct Case {
      const char *name;
      Json ev;
      const char *outcome;
      std::function<bool(TenvaroDesktopPageState &)> check;
      const char *journalStatus = nullptr;
      std::string sender = "Halle 2";
    };
    auto t1 = [](TenvaroDesktopPageState &h) { return h.teams()->teamById(QString("t1")); };
    // Names from a peer are held to 256 characters, never splitting one on screen.
    const std::string longName(10000, 'n');
    const std::string longSender(10000, 's');
    const std::string emojiAtEdge = std::string(255, 'a') + "\U0001F44D\U0001F3FD" + std::string(100, 'b');
    auto season = [](Json p, double epoch = kSeason) {
      p["seasonEpoch"] = epoch;
      return p;
    };
    const std::vector<Case> cases = {
        {"volumes with a newer marker", peerEvent("e", "team.volumes", "t1", season({{"volMain", 55}, {"volCm", "44"}, {"teamModified", 600.0}})),
         "applied", [&](auto &h) { return t1(h)->volMain == 55 && t1(h)->volCm == 44 && t1(h)->teamModified == 600.0; }, "applied"},
        {"the current team's volumes reach the players, not echoed back",
         peerEvent("e", "team.volumes", "t1", season({{"volMain", 55}, {"volCm", 44}, {"teamModified", 600.0}})), "applied",
         [&](auto &h) {
           return h.playback()->volMain() == 55 && h.playback()->volCm() == 44 &&
                  fake(h.playback()->mainPlayer())->volume == 0.55 && fake(h.playback()->extraPlayer())->volume == 0.55 &&
                  fake(h.playback()->cmPlayer())->volume == 0.44 && outboxOf(h, "team.volumes").empty();
         }},
        {"another team's volumes leave the players", peerEvent("e", "team.volumes", "b", season({{"volMain", 7}, {"volCm", 6}, {"teamModified", 600.0}})),
         "applied", [&](auto &h) {
           return h.teams()->teamById(QString("b"))->volMain == 7 && h.playback()->volMain() != 7 &&
                  fake(h.playback()->mainPlayer())->volume != 0.07 && fake(h.playback()->cmPlayer())->volume != 0.06;
         }},
        {"a 10,000-character team name arrives cut", peerEvent("e", "team.meta", "t1", season({{"name", longName}, {"teamModified", 600.0}})),
         "applied", [&](auto &h) { return t1(h)->name == QString(256, QChar('n')); }},
        {"an emoji at the boundary stays whole", peerEvent("e", "team.meta", "t1", season({{"name", emojiAtEdge}, {"teamModified", 600.0}})),
         "applied", [&](auto &h) { return t1(h)->name == QString(255, QChar('a')); }},
        {"a long cut name arrives cut", peerEvent("e", "team.cut.upsert", "t1", season({{"cut", cut("n", longName.c_str(), 30, 40, "rn", 300)}, {"index", 3}})),
         "applied", [&](auto &h) { return t1(h)->segments.size() == 4 && t1(h)->segments[3].name == QString(256, QChar('n')); }},
        {"a long sender name is cut in the notice", peerEvent("e", "team.season.reset", "t1", season({{"seasonLabel", "2025"}}, kSeason + 100)),
         "applied", [&](auto &h) {
           const auto &notices = h.peerSync()->fields().stageLinkInfoNotices;
           return notices.size() == 1 &&
                  tvn::jsonValueText(notices[0]["message"]).endsWith("von " + QString(256, QChar('s')) + ".");
         }, nullptr, longSender},
        {"an event's own long sender name is cut when the batch names none",
         [&] {
           Json e = peerEvent("e", "team.season.reset", "t1", season({{"seasonLabel", "2025"}}, kSeason + 100));
           e["_sourceName"] = longSender;
           return e;
         }(),
         "applied", [&](auto &h) {
           const auto &notices = h.peerSync()->fields().stageLinkInfoNotices;
           return notices.size() == 1 &&
                  tvn::jsonValueText(notices[0]["message"]).endsWith("von " + QString(256, QChar('s')) + ".");
         }, nullptr, ""},
        {"volumes without a marker", peerEvent("e", "team.volumes", "t1", season({{"volMain", 55}})), "ignored",
         [&](auto &h) { return t1(h)->volMain == 80; }, "ignored_older_team_marker"},
        {"meta with an older marker", peerEvent("e", "team.meta", "t1", season({{"name", "X"}, {"teamModified", 400.0}})), "ignored",
         [&](auto &h) { return t1(h)->name == "Team One"; }, "ignored_older_team_marker"},
        {"meta with the same marker", peerEvent("e", "team.meta", "t1", season({{"name", "X"}, {"club", "C"}, {"teamModified", 500.0}})),
         "applied", [&](auto &h) { return t1(h)->name == "X" && t1(h)->club == "C"; }, "applied"},
        {"pause-reset mode only for true", peerEvent("e", "team.pauseResetMode", "t1", season({{"pauseResetMode", "true"}, {"teamModified", 600.0}})),
         "applied", [&](auto &h) { return !t1(h)->pauseResetMode; }},
        {"eight counts of a program", peerEvent("e", "team.eightCounts", "t1", season({{"programId", "p1"}, {"anchors", Json::array({1.5, 3.0})}, {"teamModified", 600.0}})),
         "applied", [&](auto &h) { return t1(h)->eightCountAnchors.size() == 2; }},
        {"eight counts of an unknown program", peerEvent("e", "team.eightCounts", "t1", season({{"programId", "p9"}, {"anchors", Json::array({1.5})}, {"teamModified", 600.0}})),
         "ignored", [&](auto &h) { return t1(h)->eightCountAnchors.empty(); }},
        {"active program", peerEvent("e", "team.activeProgram", "t1", season({{"programId", "p2"}, {"teamModified", 600.0}})), "applied",
         [&](auto &h) { return t1(h)->resolvedActiveProgramId() == "p2" && t1(h)->teamModified == 500.0; }},
        {"a cut with an older marker is still merged", peerEvent("e", "team.cut.upsert", "t1", season({{"cut", cut("n", "New", 30, 40, "rn", 300)}, {"index", "1"}, {"teamModified", 1.0}})),
         "applied", [&](auto &h) { return cutNames(t1(h)) == QStringList{"Intro", "New", "Stunt", "Dance"}; }},
        {"segments merged in order", peerEvent("e", "team.segments", "t1", season({{"segments", Json::array({cut("a", "Intro", 0, 10, "ra", 100), cut("z", "Z", 1, 2, "rz", 300)})}, {"programId", "p2"}, {"teamModified", 600.0}})),
         "applied", [&](auto &h) { return t1(h)->resolvedMainPrograms()[1].segments.size() == 2; }},
        {"delete asks for a person", peerEvent("e", "team.delete", "t1", season({{"teamModified", 600.0}})), "ignored",
         [&](auto &h) { return h.teams()->teams().size() == 3; }, "ignored_manual_delete_required"},
        {"an upsert without a details stamp has no effect", peerEvent("e", "team.upsert", "t1", season({{"team", {{"id", "t1"}, {"name", "Z"}}}, {"teamModified", 600.0}})), "ignored",
         [&](auto &h) { return t1(h)->name == "Team One"; }},
        {"a renamed record's long name arrives cut, its tracks stay",
         peerEvent("e", "team.upsert", "t1", season({{"team", {{"id", "t1"}, {"name", longName}, {"track", "elsewhere.mp3"},
                                                               {"detailsChangedAt", 1.0}, {"detailsChangedBy", "tvn-peer"}}},
                                                     {"teamModified", 600.0}})),
         "applied", [&](auto &h) { return t1(h)->name == QString(256, QChar('n')) && t1(h)->track.isEmpty(); }, "applied"},
        {"a rename stamped a week ahead is not taken",
         peerEvent("e", "team.upsert", "t1", season({{"team", {{"id", "t1"}, {"name", "Z"}, {"detailsChangedAt", 4e9},
                                                               {"detailsChangedBy", "tvn-peer"}}}})),
         "ignored", [&](auto &h) { return t1(h)->name == "Team One"; }},
        {"an unknown team", peerEvent("e", "team.volumes", "zz", season({{"volMain", 5}})), "ignored",
         [&](auto &h) { return h.teams()->teams().size() == 3 && h.peerSync()->stageLinkEventSeen("e"); }},
        {"reorder, an id twice takes one place", peerEvent("e", "teams.reorder", "", {{"order", Json::array({"b", "t1", "b"})}}), "applied",
         [&](auto &h) { return teamIds(h) == QStringList{"b", "t1", "c"}; }},
        {"a reset within the same season", peerEvent("e", "team.season.reset", "t1", season({{"seasonLabel", "x"}}, kSeason + 0.001)), "ignored",
         [&](auto &h) { return t1(h)->seasonEpoch == kSeason; }},
        {"an event of an older season", peerEvent("e", "team.volumes", "t1", season({{"volMain", 5}, {"teamModified", 900.0}}, kSeason - 10)),
         "ignored", [&](auto &h) {
           const auto resets = outboxOf(h, "team.season.reset");
           return t1(h)->volMain == 80 && resets.size() == 1 && resets[0]["payload"]["seasonEpoch"] == Json(kSeason);
         }, "ignored_archived_season"},
        {"a newer season", peerEvent("e", "team.season.reset", "t1", season({{"seasonLabel", "2025"}}, kSeason + 100)), "applied",
         [&](auto &h) {
           const auto &notices = h.peerSync()->fields().stageLinkInfoNotices;
           return t1(h)->seasonEpoch == kSeason + 100 && t1(h)->seasonLabel == "2025" && t1(h)->segments.empty() &&
                  t1(h)->teamModified == 500.0 && notices.size() == 1 && notices[0]["title"] == "Altes Lied archiviert" &&
                  tvn::jsonValueText(notices[0]["message"]).endsWith("von Halle 2.");
         }},
        {"a newer season's edit resets first", peerEvent("e", "team.volumes", "t1", season({{"volMain", 33}, {"teamModified", 900.0}}, kSeason + 100)),
         "applied", [&](auto &h) { return t1(h)->seasonEpoch == kSeason + 100 && t1(h)->volMain == 33 && t1(h)->segments.empty(); }},
    };
    for (const Case &c : cases) {
      auto host = hostOn("127.0.0.2", "tvn-self", false);
      knowOnePeer(*host);
      TvnTestAccess::setTeams(*host->teams(), {teamOne(), plainTeam("b"), plainTeam("c")}, QString("t1"));
      Json body = batch(Json::array({c.ev}));
      body["sourceName"] = c.sender;
      Json reply = receive(*host, body);
      QVERIFY2(reply["outcomes"]["e"] == Json(c.outcome), c.name);
      QVERIFY2(reply["acked"] == Json::array({"e"}), c.name);
      QVERIFY2(c.check(*host), c.name);
      if (c.journalStatus) QVERIFY2(journal(*host, "tvn-self", "e").contains(c.journalStatus), c.name);
      QVERIFY2(host->peerSync()->stageLinkEventSeen("e"), c.name);
    }
  }

  // A cut deleted on a peer is deleted here and stays deleted: a later
  // arrival of the same version (a resent upsert, a pass) does not bring it
  // back; a version edited after the delete does. The delete travels in the
  // team record beside the cuts.
  void deletedCutsStayDeleted() {
    auto clock = std::make_shared<TvnManualClock>(std::int64_t(1735725600) * 1000000);
    TvnClock::setInstance(clock);
    const double now = 1735725600.0;
    auto host = hostOn("127.0.0.2", "tvn-self", false);
    knowOnePeer(*host);
    TvnTestAccess::setTeams(*host->teams(), {teamOne()}, QString("t1"));
    auto t1 = [&] { return host->teams()->teamById(QString("t1")); };
    auto send = [&](const QString &id, const char *type, Json payload) {
      payload["seasonEpoch"] = kSeason;
      return receive(*host, batch(Json::array({peerEvent(id, type, "t1", payload)})))["outcomes"][id.toStdString()];
    };
    const Json deleteA{{"cut", cut("a", "Intro", 0, 10, "ra", 100)}, {"programId", "p1"}, {"deletedAt", now - 50}};
    JCOMPARE(send("d1", "team.cut.delete", deleteA), Json("applied"));
    QCOMPARE(cutNames(t1()), (QStringList{"Stunt", "Dance"}));
    JCOMPARE(t1()->toJson()["mainPrograms"][0]["deletedCuts"], Json::array({Json{{"syncId", "a"}, {"deletedAt", now - 50}}}));
    QVERIFY(journal(*host, "tvn-self", "d1").contains("applied"));

    // The same version again, from an event and from a whole segment list.
    JCOMPARE(send("u1", "team.cut.upsert", {{"cut", cut("a", "Intro", 0, 10, "ra", 100)}, {"index", 0}, {"programId", "p1"}}),
             Json("ignored"));
    JCOMPARE(send("u2", "team.segments", {{"segments", Json::array({cut("a", "Intro", 0, 10, "ra", 100)})}, {"programId", "p1"}, {"teamModified", 600.0}}),
             Json("ignored"));
    QCOMPARE(cutNames(t1()), (QStringList{"Stunt", "Dance"}));
    // Renamed on a host that had not seen the delete yet, after it: back.
    JCOMPARE(send("u3", "team.cut.upsert", {{"cut", cut("a", "Intro neu", 0, 10, "ra2", now - 10, {"ra"})}, {"index", 0}, {"programId", "p1"}}),
             Json("applied"));
    QCOMPARE(cutNames(t1()), (QStringList{"Intro neu", "Stunt", "Dance"}));
    // A delete of that older version leaves the newer one alone.
    JCOMPARE(send("d2", "team.cut.delete", deleteA), Json("ignored"));
    QCOMPARE(cutNames(t1()).size(), 3);

    // An older peer sends no time: the delete counts from its arrival. One
    // dated far ahead counts from now too, so later edits still win over it.
    JCOMPARE(send("d3", "team.cut.delete", {{"cut", cut("b", "Stunt", 10, 20, "rb", 100)}}), Json("applied"));
    JCOMPARE(send("d4", "team.cut.delete", {{"cut", cut("a", "Intro neu", 0, 10, "ra2", now - 10)}, {"programId", "p1"}, {"deletedAt", 1e308}}),
             Json("applied"));
    QCOMPARE(cutNames(t1()), QStringList{"Dance"});
    for (const Json &t : t1()->toJson()["mainPrograms"][0]["deletedCuts"]) QCOMPARE(t["deletedAt"].get<double>(), now);
    JCOMPARE(send("u4", "team.cut.upsert", {{"cut", cut("a", "Später", 0, 10, "ra3", now + 5, {"ra2"})}, {"index", 0}, {"programId", "p1"}}),
             Json("applied"));
    QCOMPARE(cutNames(t1()), (QStringList{"Später", "Dance"}));
    // A delete of an unknown program or without a cut id changes nothing.
    JCOMPARE(send("d5", "team.cut.delete", {{"cut", cut("a", "x", 0, 1, "r", 1)}, {"programId", "p9"}}), Json("ignored"));
    JCOMPARE(send("d6", "team.cut.delete", {{"cut", Json{{"name", "x"}}}}), Json("ignored"));

    // Deletes from before the season or older than half a year are forgotten.
    const TvnTeamPtr kept = t1()->withCutDeleted("p1", {"old", now - 181 * 86400.0}, now)
                                ->withCutDeleted("p1", {"prior", kSeason - 1}, now);
    QCOMPARE(kept->resolvedMainPrograms()[0].deletedCuts.size(), 2u);
  }

  // Two hosts that reorder (or change a team's volumes, eight counts or
  // details) at once end with the same result: a received order holds only when it is newer than the one in
  // force (at the same time, the larger host id); orders without a time (older
  // peers) apply as before.
  void theNewestOrderWins() {
    auto clock = std::make_shared<TvnManualClock>(std::int64_t(1735725600) * 1000000);
    TvnClock::setInstance(clock);
    const double now = 1735725600.0;
    struct Step {
      Json stamp;  // orderedAt/orderedBy or none
      const char *outcome;
      QStringList cuts;
      QStringList teams;
    };
    auto stamp = [](double at, const char *by) { return Json{{"orderedAt", at}, {"orderedBy", by}}; };
    const QString dance = teamOne()->segments[2].syncId;
    const std::vector<Step> steps = {
        {stamp(now - 100, "tvn-m"), "applied", {"Stunt", "Intro", "Dance"}, {"b", "t1", "c"}},
        {stamp(now - 200, "tvn-z"), "ignored", {"Stunt", "Intro", "Dance"}, {"b", "t1", "c"}},
        {stamp(now - 100, "tvn-a"), "ignored", {"Stunt", "Intro", "Dance"}, {"b", "t1", "c"}},
        {stamp(now - 100, "tvn-m"), "ignored", {"Stunt", "Intro", "Dance"}, {"b", "t1", "c"}},
        {stamp(now - 100, "tvn-z"), "applied", {"Dance", "Stunt", "Intro"}, {"c", "b", "t1"}},
        {stamp(now + 2 * 86400.0, "tvn-z"), "ignored", {"Dance", "Stunt", "Intro"}, {"c", "b", "t1"}},
        {Json::object(), "applied", {"Intro", "Dance", "Stunt"}, {"t1", "c", "b"}},
        {stamp(now - 50, "tvn-a"), "applied", {"Stunt", "Dance", "Intro"}, {"b", "c", "t1"}},
    };
    // Each step sends the order it expects, so an order taken shows.
    auto host = hostOn("127.0.0.2", "tvn-self", false);
    knowOnePeer(*host);
    TvnTestAccess::setTeams(*host->teams(), {teamOne(), plainTeam("b"), plainTeam("c")}, QString("t1"));
    std::map<QString, QString> idOf{{"Intro", "a"}, {"Stunt", "b"}, {"Dance", dance}};
    int n = 0;
    for (const Step &step : steps) {
      const QString label = QString::number(n);
      Json cutsOrder = Json::array(), teamsOrder = Json::array();
      for (const QString &name : step.cuts) cutsOrder.push_back(idOf[name].toStdString());
      for (const QString &id : step.teams) teamsOrder.push_back(id.toStdString());
      Json cutsPayload{{"order", cutsOrder}, {"programId", "p1"}, {"seasonEpoch", kSeason}};
      Json teamsPayload{{"order", teamsOrder}};
      // Volumes carry the same pair under their own keys, and an older team
      // marker (the peer edited nothing else since) does not hold them back.
      Json volumesPayload{{"volMain", n}, {"volCm", n}, {"seasonEpoch", kSeason}, {"teamModified", 400.0}};
      // So do eight counts, and a team record's details (a rename) under
      // `detailsChangedAt`/`By`.
      Json anchorsPayload{{"programId", "p1"}, {"anchors", Json::array({n + 1.0})}, {"seasonEpoch", kSeason}, {"teamModified", 400.0}};
      Json record = teamOne()->toJson();
      record["name"] = "Name " + std::to_string(n);
      record["club"] = "Club " + std::to_string(n);
      for (auto &[key, value] : step.stamp.items()) {
        cutsPayload[key] = value;
        teamsPayload[key] = value;
        volumesPayload[key == "orderedAt" ? "changedAt" : "changedBy"] = value;
        anchorsPayload[key == "orderedAt" ? "changedAt" : "changedBy"] = value;
        record[key == "orderedAt" ? "detailsChangedAt" : "detailsChangedBy"] = value;
      }
      if (step.stamp.empty()) volumesPayload["teamModified"] = anchorsPayload["teamModified"] = 500.0;
      const Json upsertPayload{{"team", record}, {"seasonEpoch", kSeason}, {"teamModified", step.stamp.empty() ? 500.0 : 400.0}};
      const bool takes = std::string(step.outcome) == "applied";
      // A record without the stamp (an older peer's) changes nothing.
      const bool renames = takes && !step.stamp.empty();
      const TvnTeamPtr before = host->teams()->teamById(QString("t1"));
      const QStringList cutsBefore = cutNames(before);
      const QStringList teamsBefore = teamIds(*host);
      const Json reply = receive(*host, batch(Json::array({peerEvent("c" + label, "team.cuts.order", "t1", cutsPayload),
                                                           peerEvent("t" + label, "teams.reorder", "", teamsPayload),
                                                           peerEvent("v" + label, "team.volumes", "t1", volumesPayload),
                                                           peerEvent("e" + label, "team.eightCounts", "t1", anchorsPayload),
                                                           peerEvent("u" + label, "team.upsert", "t1", upsertPayload)})));
      for (const char *kind : {"c", "t", "v", "e"})
        QVERIFY2(reply["outcomes"][(kind + label).toStdString()] == Json(step.outcome), qPrintable(kind + label));
      QVERIFY2(reply["outcomes"][("u" + label).toStdString()] == Json(renames ? "applied" : "ignored"), qPrintable("u" + label));
      const TvnTeamPtr t1 = host->teams()->teamById(QString("t1"));
      QCOMPARE(cutNames(t1), takes ? step.cuts : cutsBefore);
      QCOMPARE(teamIds(*host), takes ? step.teams : teamsBefore);
      QCOMPARE(t1->volMain, takes ? n : before->volMain);
      QCOMPARE(t1->eightCountAnchors, takes ? TvnAnchors{std::chrono::seconds(n + 1)} : before->eightCountAnchors);
      QCOMPARE(t1->name, renames ? QString("Name %1").arg(n) : before->name);
      QCOMPARE(t1->club, renames ? QString("Club %1").arg(n) : before->club);
      QCOMPARE(host->teams()->teamById(QString("t1"))->teamModified, std::optional<double>(500.0));
      ++n;
    }
    // The order in force travels with the team and the library.
    const Json program = host->teams()->teamById(QString("t1"))->toJson()["mainPrograms"][0];
    JCOMPARE(program["orderedAt"], Json(now - 50));
    JCOMPARE(program["orderedBy"], Json("tvn-a"));
    JCOMPARE(program["eightCountsChangedAt"], Json(now - 50));
    const Json team = host->teams()->teamById(QString("t1"))->toJson();
    JCOMPARE(team["detailsChangedAt"], Json(now - 50));
    JCOMPARE(team["detailsChangedBy"], Json("tvn-a"));
    Json document = Json::object();
    host->teams()->writeState(document);
    JCOMPARE(document["teamsOrderedAt"], Json(now - 50));
    JCOMPARE(document["teamsOrderedBy"], Json("tvn-a"));
  }

  // Several events of an older season queue one reset; an unreadable season
  // fails its event alone; the same batch again is all duplicates; the seen
  // set keeps the newest 800 of 1001.
  void batchRules() {
    auto host = hostOn("127.0.0.2", "tvn-self", false);
    knowOnePeer(*host);
    TvnTestAccess::setTeams(*host->teams(), {teamOne(), plainTeam("b")}, QString("t1"));
    const Json old{{"volMain", 5}, {"seasonEpoch", kSeason - 10}, {"teamModified", 900.0}};
    const Json events = Json::array({peerEvent("o1", "team.volumes", "t1", old), peerEvent("o2", "team.meta", "t1", old),
                                     peerEvent("bad", "team.volumes", "b", {{"volMain", 1}, {"seasonEpoch", "soon"}}),
                                     Json{{"type", "team.volumes"}}, peerEvent("mine", "team.volumes", "t1", old, "tvn-self"),
                                     peerEvent("ok", "team.volumes", "b", {{"volMain", 7}, {"seasonEpoch", kSeason}, {"teamModified", 900.0}})});
    Json reply = receive(*host, batch(events));
    JCOMPARE(reply["ok"], Json(true));
    JCOMPARE(reply["serverId"], Json("tvn-self"));
    JCOMPARE(reply["acked"], Json::array({"o1", "o2", "mine", "ok"}));
    JCOMPARE(reply["outcomes"], (Json{{"o1", "ignored"}, {"o2", "ignored"}, {"bad", "failed"}, {"mine", "ignored"}, {"ok", "applied"}}));
    JCOMPARE(reply["applied"], Json(1));
    QCOMPARE(outboxOf(*host, "team.season.reset").size(), 1u);
    QCOMPARE(host->teams()->teamById(QString("b"))->volMain, 7);
    QVERIFY(!host->peerSync()->stageLinkEventSeen("bad"));
    QVERIFY(!host->peerSync()->stageLinkEventSeen("mine"));
    QVERIFY(journal(*host, "tvn-self", "bad").contains("failed"));
    QCOMPARE(host->peerSync()->status(), QStringLiteral("Synchron"));

    Json again = receive(*host, batch(Json::array({events[0], events[5]})));
    JCOMPARE(again["outcomes"], (Json{{"o1", "duplicate"}, {"ok", "duplicate"}}));
    JCOMPARE(again["applied"], Json(0));
    JCOMPARE(receive(*host, Json{{"sourceServerId", "tvn-peer"}}),
             (Json{{"ok", false}, {"error", "events_missing"}, {"acked", Json::array()}}));

    auto fresh = hostOn("127.0.0.2", "tvn-self", false);
    for (int i = 0; i < 1001; ++i) fresh->peerSync()->markStageLinkEventSeen("s" + QString::number(i));
    const QStringList &seen = fresh->peerSync()->fields().stageLinkSeenEventIds;
    QCOMPARE(seen.size(), 800);
    QCOMPARE(seen.first(), QStringLiteral("s201"));
    QCOMPARE(seen.last(), QStringLiteral("s1000"));
    QVERIFY(!fresh->peerSync()->stageLinkEventSeen("s200") && fresh->peerSync()->stageLinkEventSeen("s201"));
  }

  // A season start no clock can have reached yet fails its event alone and
  // never locks the team: a later real season reset is still taken. The sync
  // pass skips such a peer team's season step the same way.
  void seasonsWithinBounds() {
    const double now = 1735725600;  // 2025-01-01
    auto clock = std::make_shared<TvnManualClock>(std::int64_t(now) * 1000000);
    TvnClock::setInstance(clock);
    struct Case {
      const char *name;
      const char *type;
      Json epoch;
    };
    const std::vector<Case> cases = {
        {"1e308", "team.season.reset", 1e308},
        {"a date in 2036", "team.season.reset", 2082758400.0},
        {"a day and a minute ahead", "team.season.reset", now + 86460},
        {"as text, infinite", "team.season.reset", "inf"},
        {"a reset to no season", "team.season.reset", 0.0},
        {"negative", "team.season.reset", -5.0},
        {"an edit in 2036", "team.volumes", 2082758400.0},
        {"an edit of a negative season", "team.volumes", -5.0},
    };
    for (const Case &c : cases) {
      auto host = hostOn("127.0.0.2", "tvn-self", false);
      knowOnePeer(*host);
      TvnTestAccess::setTeams(*host->teams(), {teamOne()}, QString("t1"));
      Json payload{{"seasonEpoch", c.epoch}, {"seasonLabel", "Zukunft"}, {"volMain", 5}, {"teamModified", 900.0}};
      const Json reply = receive(*host, batch(Json::array({peerEvent("far", c.type, "t1", payload)})));
      QVERIFY2(reply["outcomes"]["far"] == Json("failed"), c.name);
      QVERIFY2(reply["acked"] == Json::array(), c.name);
      QVERIFY2(!host->peerSync()->stageLinkEventSeen("far"), c.name);
      QVERIFY2(journal(*host, "tvn-self", "far").contains("failed"), c.name);
      const TvnTeamPtr t1 = host->teams()->teamById(QString("t1"));
      QVERIFY2(t1->seasonEpoch == kSeason && t1->volMain == 80 && t1->segments.size() == 3, c.name);
      // A real season reset after it is taken.
      const Json real = receive(*host, batch(Json::array({peerEvent("real", "team.season.reset", "t1", {{"seasonEpoch", now - 60}, {"seasonLabel", "2025"}})})));
      QVERIFY2(real["outcomes"]["real"] == Json("applied"), c.name);
      QVERIFY2(host->teams()->teamById(QString("t1"))->seasonEpoch == now - 60, c.name);
    }
    // Within a day ahead is a clock a little fast: taken.
    auto host = hostOn("127.0.0.2", "tvn-self", false);
    knowOnePeer(*host);
    TvnTestAccess::setTeams(*host->teams(), {teamOne()}, QString("t1"));
    const Json soon = receive(*host, batch(Json::array({peerEvent("soon", "team.season.reset", "t1", {{"seasonEpoch", now + 3600}})})));
    JCOMPARE(soon["outcomes"]["soon"], Json("applied"));

    // A peer whose team lies in 2036: its season is neither taken nor
    // compared, and the journal says why.
    auto peer = hostOn("127.0.0.3", "tvn-far");
    auto local = hostOn("127.0.0.2", "tvn-self");
    TvnTeamPtr far = TvnTeam::fromJson([] {
      Json t = teamOne()->toJson();
      t["seasonEpoch"] = 2082758400.0;
      return t;
    }());
    TvnTestAccess::setTeams(*peer->teams(), {far}, QString("t1"));
    TvnTestAccess::setTeams(*local->teams(), {teamOne()}, QString("t1"));
    tvn::test::waitFor(local->flows()->syncPassFlows()->runStageLinkSync(true, baseOf(*peer)));
    QCOMPARE(local->teams()->teamById(QString("t1"))->seasonEpoch, kSeason);
    QCOMPARE(local->peerSync()->outboxCount(), 0);
    QVERIFY(journal(*local, "tvn-self").contains("failed"));
  }

  // While the main track plays an event waits durably and is applied when
  // the music stops; a host that quit while playing applies it at its boot.
  void deferredWhilePlaying() {
    auto host = hostOn("127.0.0.2", "tvn-self", false);
    TvnTestAccess::setTeams(*host->teams(), {teamOne()}, QString("t1"));
    fake(host->playback()->mainPlayer())->setState(TvnAudioPlayer::State::Playing);
    QVERIFY(host->playback()->playbackBusyForPeers());
    const Json volumes{{"volMain", 42}, {"seasonEpoch", kSeason}, {"teamModified", 600.0}};
    Json reply = receive(*host, batch(Json::array({peerEvent("v1", "team.volumes", "t1", volumes)})));
    JCOMPARE(reply["outcomes"]["v1"], Json("deferredDurably"));
    JCOMPARE(reply["deferred"], Json(1));
    JCOMPARE(reply["acked"], Json::array({"v1"}));
    QCOMPARE(host->peerSync()->status(), QStringLiteral("Warteschlange"));
    QCOMPARE(host->teams()->teamById(QString("t1"))->volMain, 80);
    QCOMPARE(host->peerSync()->deferredCount(), 1);
    QVERIFY(host->peerSync()->deferredStageLinkEvents()[0]["_sourceName"] == Json("Halle 2"));
    JCOMPARE(receive(*host, batch(Json::array({peerEvent("v1", "team.volumes", "t1", volumes)})))["outcomes"]["v1"], Json("duplicate"));
    QCOMPARE(host->peerSync()->deferredCount(), 1);
    QVERIFY(journal(*host, "tvn-self", "v1").contains("deferred_playback_active"));
    tvn::test::waitFor(host->store()->localSaveIdle());
    const QByteArray saved = [] {
      QFile f(tvn::paths::localConfigFile());
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QVERIFY(saved.contains("\"stageLinkDeferredEvents\"") && saved.contains("\"v1\""));

    fake(host->playback()->mainPlayer())->setState(TvnAudioPlayer::State::Paused);
    QTRY_COMPARE(host->teams()->teamById(QString("t1"))->volMain, 42);
    QTRY_COMPARE(host->peerSync()->deferredCount(), 0);
    QCOMPARE(host->peerSync()->status(), QStringLiteral("Synchron"));
    // The save of the applied event runs on a worker and would otherwise land
    // on top of the document written below.
    tvn::test::waitFor(host->store()->localSaveIdle());
    host.reset();

    // The boot of a host whose document still holds a deferred event.
    QFile config(tvn::paths::localConfigFile());
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Json document{{"teams", Json::array({teamOne()->toJson()})}, {"currentId", "t1"},
                  {"stageLinkDeferredEvents", Json::array({peerEvent("v2", "team.volumes", "t1", {{"volMain", 12}, {"seasonEpoch", kSeason}, {"teamModified", 700.0}})})}};
    config.write(tvn::jsonToBytes(document));
    config.close();
    TvnPreferenceStore::instance().setBool("tvn_startup_intro_enabled", false);
    auto booted = std::make_unique<TenvaroDesktopPageState>();
    TvnTestAccess::setEndpoint(*booted->server(), QHostAddress("127.0.0.2"), 0);
    booted->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{}; });
    TvnTestAccess::setRuntimeSearchDirs(*booted->boot(), m_root->filePath("w"), m_root->filePath("e"));
    booted->initState();
    booted->startBoot();
    QTRY_VERIFY_WITH_TIMEOUT(booted->boot()->bootComplete(), 10000);
    QTRY_COMPARE(booted->teams()->teamById(QString("t1"))->volMain, 12);
    QTRY_COMPARE(booted->peerSync()->deferredCount(), 0);
  }

  // The route over HTTP: bad bodies, a missing list, unpaired senders, ids
  // claimed from addresses their peer was never met at, and the boot's
  // refusal. A refused batch changes nothing.
  void eventRoute() {
    auto host = hostOn("127.0.0.2", "tvn-self");
    TvnTestAccess::setTeams(*host->teams(), {teamOne()}, QString("t1"));
    const quint16 port = host->server()->fields().boundPort;
    tvn::test::waitFor(host->peerSync()->setStageLinkPeerAddress("127.0.0.3:8000"));
    QTRY_VERIFY(!host->peerSync()->stageLinkSyncRunning());  // the pass the entry started
    host->peerSync()->noteStageLinkPeerServerId("tvn-paired", "http://127.0.0.6:8000");
    TvnTestAccess::peerSync(*host->peerSync()).stageLinkAutoConnectServerIds.insert("tvn-auto");
    auto rename = [](const char *id, const char *name, const char *source) {
      return tvn::jsonToBytes(batch(Json::array({peerEvent(id, "team.meta", "t1", {{"name", name}, {"seasonEpoch", kSeason}, {"teamModified", 600.0}}, source)}), source));
    };
    struct Case {
      const char *name;
      QByteArray body;
      QString from;
      int status;
      Json expect;  // the answer's `error`, or its `ok`
    };
    auto withSource = [](const char *source, Json events = Json::array()) {
      return tvn::jsonToBytes(Json{{"sourceServerId", source}, {"events", events}});
    };
    const std::vector<Case> cases = {
        {"no object", "[1]", {}, 500, "Ungueltiger JSON Body"},
        {"bad UTF-8", "{\"sourceServerId\":\"\xC3\x28\"}", {}, 500, "Ungueltiges UTF-8 im Body"},
        {"unpaired", rename("r0", "Stranger", "tvn-stranger"), "127.0.0.7", 403, "peer_not_paired"},
        {"unpaired without a list", "{}", "127.0.0.8", 403, "peer_not_paired"},
        {"a peer's id from another address", rename("r1", "Forged", "tvn-paired"), "127.0.0.9", 403, "peer_not_paired"},
        {"a typed peer's address under a known peer's id", rename("r2", "Forged", "tvn-paired"), "127.0.0.3", 403, "peer_not_paired"},
        {"an automatic connection not met in this run", withSource("tvn-auto"), "127.0.0.10", 403, "peer_not_paired"},
        {"the host's own id", rename("r3", "Forged", "tvn-self"), "127.0.0.11", 403, "peer_not_paired"},
        {"a peer from its address, without a list", R"({"sourceServerId":"tvn-paired"})", "127.0.0.6", 200, "events_missing"},
        {"a typed peer whose id is not known yet", rename("r4", "R", "tvn-typed"), "127.0.0.3", 200, true},
    };
    for (const Case &c : cases) {
      const RawAnswer answer = rawPost("127.0.0.2", port, c.body, c.from);
      QVERIFY2(answer.status == c.status, c.name);
      QVERIFY2(answer.body.value(c.expect.is_boolean() ? "ok" : "error", Json()) == c.expect, c.name);
      if (c.status == 403) QCOMPARE(host->teams()->teamById(QString("t1"))->name, QStringLiteral("Team One"));
    }
    QCOMPARE(host->teams()->teamById(QString("t1"))->name, QStringLiteral("R"));
    QCOMPARE(journal(*host, "tvn-self").count("peer_not_paired"), 6);
    // A second refusal of one sender address within a minute: no second line.
    QCOMPARE(rawPost("127.0.0.2", port, rename("r5", "Again", "tvn-stranger"), "127.0.0.7").status, 403);
    QCOMPARE(journal(*host, "tvn-self").count("peer_not_paired"), 6);
    QCOMPARE(journal(*host, "tvn-self", "r1"), QStringList());  // nothing of a refused batch is received

    // The paired peer moves to 127.0.0.5: refused there until the heartbeat
    // has met it at the new address, then its old address is refused.
    ScriptedPeer moved;
    const QByteArray state = tvn::jsonToBytes(Json{{"stageLinkServerId", "tvn-paired"}, {"hostName", "Halle 6"}, {"teams", Json::array()}});
    moved.stateAnswer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(state.size()) +
                        "\r\nConnection: close\r\n\r\n" + state;
    QCOMPARE(rawPost("127.0.0.2", port, rename("m1", "Moved", "tvn-paired"), "127.0.0.5").status, 403);
    TvnTestAccess::peerSync(*host->peerSync()).stageLinkPeers << moved.base();
    tvn::test::waitFor(host->peerSync()->checkStageLinkHeartbeat());
    QCOMPARE(rawPost("127.0.0.2", port, rename("m1", "Moved", "tvn-paired"), "127.0.0.5").status, 200);
    QCOMPARE(host->teams()->teamById(QString("t1"))->name, QStringLiteral("Moved"));
    QCOMPARE(rawPost("127.0.0.2", port, rename("m2", "Old place", "tvn-paired"), "127.0.0.6").status, 403);
    QCOMPARE(host->teams()->teamById(QString("t1"))->name, QStringLiteral("Moved"));

    host->server()->setLocalStateLoaded(false);
    const RawAnswer booting = rawPost("127.0.0.2", port, withSource("tvn-paired"), "127.0.0.5");
    QCOMPARE(booting.status, 503);
    JCOMPARE(booting.body["error"], Json("booting"));
  }

  // The journal stays small: a line that repeats for the same record and
  // peer is written once a day; day files older than 30 days go at the first
  // line of a new day and at boot; the folder stays under 64 MiB, oldest
  // files first.
  void journalStaysSmall() {
    const QDateTime start(QDate(2025, 3, 7), QTime(23, 58, 0));
    auto clock = std::make_shared<TvnManualClock>(start.toMSecsSinceEpoch() * 1000);
    TvnClock::setInstance(clock);
    auto host = hostOn("127.0.0.2", "tvn-self", false);
    TvnPeerSync *peers = host->peerSync();
    const QDir dir(peers->stageLinkJournalDir());
    auto file = [&](const char *day) { return dir.filePath(QString("vozad_idod_%1.jsonl").arg(day)); };
    auto lines = [&](const char *day) {
      QFile f(file(day));
      return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : -1;
    };
    auto write = [&](const Json &record, const char *peer) {
      tvn::test::waitFor(peers->appendStageLinkJournal("song_same_content", record, "in", QString(peer)));
    };
    tvn::test::host::writeFile(file("2025-01-26"), "forty days old\n");
    tvn::test::host::writeFile(file("2025-02-06"), "twenty-nine days old\n");
    tvn::test::host::writeFile(dir.filePath("notes.txt"), "not the journal's");

    const Json same{{"type", "song"}, {"teamId", "t1"}, {"payload", {{"slot", "countmaster"}, {"contentHash", "abc"}}}};
    Json changed = same;
    changed["payload"]["contentHash"] = "def";
    for (int pass = 0; pass < 100; ++pass) {
      clock->advanceMs(500);
      write(same, "tvn-peer");
    }
    write(same, "tvn-other");
    write(changed, "tvn-peer");
    QCOMPARE(lines("2025-03-07"), 3);
    QVERIFY(!QFileInfo::exists(file("2025-01-26")));
    QCOMPARE(lines("2025-02-06"), 1);
    QVERIFY(QFileInfo::exists(dir.filePath("notes.txt")));

    // A new day says it once more; the day after, the file of 02-06 has aged.
    clock->setEpochMicroseconds(QDateTime(QDate(2025, 3, 8), QTime(0, 0, 1)).toMSecsSinceEpoch() * 1000);
    write(same, "tvn-peer");
    write(same, "tvn-peer");
    QCOMPARE(lines("2025-03-08"), 1);
    QCOMPARE(lines("2025-02-06"), 1);
    clock->setEpochMicroseconds(QDateTime(QDate(2025, 3, 9), QTime(8, 0)).toMSecsSinceEpoch() * 1000);
    write(same, "tvn-peer");
    QVERIFY(!QFileInfo::exists(file("2025-02-06")));

    // At boot: aged files go, and the oldest while the folder holds 64 MiB.
    // Today's file is grown so that what is left lies just under it.
    tvn::test::host::writeFile(file("2025-02-01"), "old\n");
    for (const char *day : {"2025-03-01", "2025-03-02", "2025-03-03"}) {
      QFile big(file(day));
      QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(30LL * 1024 * 1024));
    }
    const qint64 underLimit = 64LL * 1024 * 1024 - 100 - 60LL * 1024 * 1024 - QFileInfo(file("2025-03-07")).size() -
                              QFileInfo(file("2025-03-08")).size();
    QVERIFY(QFile::resize(file("2025-03-09"), underLimit));
    tvn::test::waitFor(peers->pruneStageLinkJournalAtBoot());
    QStringList left = dir.entryList({"vozad_idod_*.jsonl"}, QDir::Files, QDir::Name);
    QCOMPARE(left, (QStringList{"vozad_idod_2025-03-02.jsonl", "vozad_idod_2025-03-03.jsonl", "vozad_idod_2025-03-07.jsonl",
                                "vozad_idod_2025-03-08.jsonl", "vozad_idod_2025-03-09.jsonl"}));
    // The next line would reach 64 MiB: the oldest file goes first.
    write(changed, "tvn-other");
    left = dir.entryList({"vozad_idod_*.jsonl"}, QDir::Files, QDir::Name);
    QCOMPARE(left, (QStringList{"vozad_idod_2025-03-03.jsonl", "vozad_idod_2025-03-07.jsonl", "vozad_idod_2025-03-08.jsonl",
                                "vozad_idod_2025-03-09.jsonl"}));
    QVERIFY(QFileInfo(file("2025-03-09")).size() > underLimit);
  }

  // Only this host typed the other's address: the other refuses its events,
  // and the other's row in the settings says why until it pairs back. (In
  // one process every host's requests leave from 127.0.0.1, so this host
  // lives there.)
  void oneSidedPairingSaysWhy() {
    auto a = hostOn("127.0.0.1", "tvn-a");
    auto b = hostOn("127.0.0.3", "tvn-b");
    TvnTestAccess::server(*b->server()).hostName = QStringLiteral("Halle B");
    for (auto *h : {a.get(), b.get()}) TvnTestAccess::setTeams(*h->teams(), {teamOne()}, QString("t1"));
    tvn::test::waitFor(a->peerSync()->setStageLinkPeerAddress(baseOf(*b)));
    QTRY_VERIFY(!a->peerSync()->stageLinkSyncRunning());
    QTRY_COMPARE(a->peerSync()->peerList()->rows().size(), std::size_t(1));
    QTRY_COMPARE(a->peerSync()->peerList()->rows()[0].name, QStringLiteral("Halle B"));
    auto note = [&] { return a->peerSync()->peerList()->data(a->peerSync()->peerList()->index(0), TvnStageLinkPeerListModel::NoteRole).toString(); };
    QCOMPARE(note(), QString());

    a->peerSync()->queueStageLinkEvent("team.volumes", Json{{"volMain", 11}, {"volCm", 12}}, "t1");
    TvnTestAccess::stageLinkSyncTimer(*a->peerSync()).stop();
    QTRY_VERIFY(!TvnTestAccess::peerSync(*a->peerSync()).stageLinkSending);
    tvn::test::waitFor(a->peerSync()->sendStageLinkEvents());
    QCOMPARE(a->peerSync()->outboxCount(), 1);
    QCOMPARE(note(), QStringLiteral("Dieses Gerät ist bei Halle B nicht gekoppelt"));
    QCOMPARE(b->teams()->teamById(QString("t1"))->volMain, 80);

    // B pairs back: A's next try goes through and the row has nothing to say.
    tvn::test::waitFor(b->peerSync()->setStageLinkPeerAddress(baseOf(*a)));
    QTRY_VERIFY(!b->peerSync()->stageLinkSyncRunning());
    TvnTestAccess::peerSync(*a->peerSync()).stageLinkPeerRetryAt.clear();
    TvnTestAccess::stageLinkSyncTimer(*a->peerSync()).stop();
    QTRY_VERIFY(!TvnTestAccess::peerSync(*a->peerSync()).stageLinkSending);
    tvn::test::waitFor(a->peerSync()->sendStageLinkEvents());
    QCOMPARE(a->peerSync()->outboxCount(), 0);
    QCOMPARE(b->teams()->teamById(QString("t1"))->volMain, 11);
    QCOMPARE(note(), QString());
  }

  // Delivery to a scripted peer: each kind of reply, and a peer that stays silent.
  void repliesOfAScriptedPeer() {
    struct Case {
      const char *mode;
      bool delivered;
      QString errorPart;
    };
    const std::vector<Case> cases = {{"ok", true, {}},
                                     {"no-object", true, {}},
                                     {"no-acked", true, {}},
                                     {"invalid-json", false, "JSON"},
                                     {"bad-utf8", false, "UTF-8"},
                                     {"other-id", false, "stimmt nicht überein"},
                                     {"5xx", false, "HTTP 503: {\"ok\":false,\"error\":\"busy\"}"},
                                     {"silent", false, "Zeitüberschreitung"}};
    for (const Case &c : cases) {
      auto host = hostOn("127.0.0.2", "tvn-self", false);
      TvnTestAccess::setTeams(*host->teams(), {teamOne()}, QString("t1"));
      TvnTestAccess::setBatchAnswerTimeout(*host->peerSync(), 300ms);
      ScriptedPeer peer;
      peer.mode = c.mode;
      tvn::test::waitFor(host->peerSync()->setStageLinkPeerAddress(peer.base()));
    QTRY_VERIFY(!host->peerSync()->stageLinkSyncRunning());  // the pass the entry started
      QTRY_VERIFY(!host->peerSync()->stageLinkSyncRunning());  // the pass the entry started
      host->peerSync()->noteStageLinkPeerServerId("tvn-scripted", peer.base());
      host->peerSync()->queueStageLinkEvent("team.pauseResetMode", {{"pauseResetMode", true}}, "t1");
      QVERIFY(TvnTestAccess::stageLinkSyncTimer(*host->peerSync()).isActive());
      QCOMPARE(TvnTestAccess::stageLinkSyncTimer(*host->peerSync()).interval(), 900);
      tvn::test::waitFor(host->peerSync()->sendStageLinkEvents());
      QVERIFY2((host->peerSync()->outboxCount() == 0) == c.delivered, c.mode);
      QVERIFY2(host->peerSync()->status() == (c.delivered ? "Synchron" : "Teilweise erreichbar"), c.mode);
      if (!c.delivered) {
        const QString line = host->log()->logLines().join('\n');
        QVERIFY2(line.contains("Stage-Link-Events zu 127.0.0.5 fehlgeschlagen; neuer Versuch in 12 s: ") && line.contains(c.errorPart),
                 qPrintable(line));
        QVERIFY2(TvnTestAccess::stageLinkSyncTimer(*host->peerSync()).isActive(), c.mode);
      }
    }
  }

  // The state of a peer, read off the UI thread: each kind of answer and its
  // failure text.
  void stateAnswers() {
    const auto reply = [](int status, const QByteArray &body) {
      return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " + QByteArray::number(body.size()) +
             "\r\nConnection: close\r\n\r\n" + body;
    };
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {reply(200, R"({"teams":[],"serverId":"tvn-scripted"})"), {}},
        {reply(200, "[1,2]"), "Ungueltige Stage-Link Antwort"},
        {reply(200, "{\"teams\":"), "Ungueltige Stage-Link Antwort"},
        {reply(200, "{\"a\":\"\xC3\x28\"}"), "Ungültiges UTF-8 in der Antwort von 127.0.0.5"},
        {reply(503, "busy"), "HTTP 503: busy"},
        {reply(503, "\xC3\x28"), "Ungültiges UTF-8 in der Antwort von 127.0.0.5"}};
    auto host = hostOn("127.0.0.2", "tvn-self", false);
    for (const auto &[answer, failure] : cases) {
      ScriptedPeer peer;
      peer.stateAnswer = answer;
      QString error;
      tvn::Json state;
      try {
        state = tvn::test::waitFor(host->peerSync()->fetchStageLinkPeerState(QUrl(peer.base())));
      } catch (const std::exception &e) {
        error = QString::fromStdString(e.what());
      }
      QCOMPARE(error, failure);
      if (failure.isEmpty()) QCOMPARE(state.value("serverId", std::string()), std::string("tvn-scripted"));
    }
  }

  // A peer away for a while: 12, 30, 60, 120, 300, 300 s between attempts on
  // the test's clock, then everything once it is back, 500 events a request.
  void backOffAndBatches() {
    auto clock = std::make_shared<TvnManualClock>(std::int64_t(1735725600) * 1000000);
    TvnClock::setInstance(clock);
    auto host = hostOn("127.0.0.2", "tvn-self", false);
    TvnTestAccess::setTeams(*host->teams(), {teamOne()}, QString("t1"));
    ScriptedPeer peer;
    peer.mode = "5xx";
    tvn::test::waitFor(host->peerSync()->setStageLinkPeerAddress(peer.base()));
    QTRY_VERIFY(!host->peerSync()->stageLinkSyncRunning());  // the pass the entry started
    host->peerSync()->noteStageLinkPeerServerId("tvn-scripted", peer.base());
    auto &fields = TvnTestAccess::peerSync(*host->peerSync());
    for (int i = 0; i < 1200; ++i)
      fields.stageLinkOutbox.push_back(Json{{"id", "ev" + std::to_string(i)}, {"sourceServerId", "tvn-self"}, {"type", "team.volumes"},
                                            {"targetServerIds", Json::array({"tvn-scripted"})}, {"ackedServerIds", Json::array()}, {"teamId", "t1"},
                                            {"payload", Json::object()}});
    auto &timer = TvnTestAccess::stageLinkSyncTimer(*host->peerSync());
    tvn::test::waitFor(host->peerSync()->sendStageLinkEvents());
    for (int delay : {12, 30, 60, 120, 300, 300}) {
      QCOMPARE(fields.stageLinkPeerRetryAt.value(peer.base()), clock->now().addSecs(delay));
      QCOMPARE(timer.interval(), delay * 1000);
      QVERIFY(timer.isActive());
      // Before its time the peer is not asked.
      const int asked = peer.batchSizes.size();
      tvn::test::waitFor(host->peerSync()->sendStageLinkEvents());
      QCOMPARE(peer.batchSizes.size(), asked);
      clock->advanceMs(delay * 1000);
      TvnTestAccess::fireStageLinkSyncTimer(*host->peerSync());
      QTRY_COMPARE(peer.batchSizes.size(), asked + 1);
      QTRY_VERIFY(!fields.stageLinkSending);
    }
    QCOMPARE(peer.batchSizes, QList<int>(7, 500));  // a failing request ends the peer's turn
    peer.mode = "ok";
    clock->advanceMs(300 * 1000);
    peer.batchSizes.clear();
    TvnTestAccess::fireStageLinkSyncTimer(*host->peerSync());
    QTRY_COMPARE(host->peerSync()->outboxCount(), 0);
    QTRY_VERIFY(!fields.stageLinkSending);
    QCOMPARE(peer.batchSizes, (QList<int>{500, 500, 200}));
    QVERIFY(!fields.stageLinkPeerRetryAt.contains(peer.base()) && !fields.stageLinkPeerFailures.contains(peer.base()));
    QCOMPARE(host->peerSync()->status(), QStringLiteral("Synchron"));
    QVERIFY(!timer.isActive());
    // With the retry time in the past the timer waits one second.
    fields.stageLinkPeerRetryAt[peer.base()] = clock->now().addSecs(-5);
    fields.stageLinkOutbox.push_back(Json{{"id", "late"}, {"targetServerIds", Json::array({"tvn-scripted"})}, {"ackedServerIds", Json::array()}});
    host->peerSync()->scheduleStageLinkEventRetry();
    QCOMPARE(timer.interval(), 1000);

    // Large events: a request stays well under the receiver's 8 MiB.
    timer.stop();
    fields.stageLinkOutbox.clear();
    fields.stageLinkPeerRetryAt.clear();
    const std::string big(2500 * 1024, 'x');
    for (int i = 0; i < 5; ++i)
      fields.stageLinkOutbox.push_back(Json{{"id", "big" + std::to_string(i)}, {"sourceServerId", "tvn-self"}, {"type", "team.upsert"},
                                            {"targetServerIds", Json::array({"tvn-scripted"})}, {"ackedServerIds", Json::array()},
                                            {"teamId", "t1"}, {"payload", Json{{"team", Json{{"id", "t1"}, {"name", big}}}}}});
    peer.batchSizes.clear();
    tvn::test::waitFor(host->peerSync()->sendStageLinkEvents());
    QCOMPARE(host->peerSync()->outboxCount(), 0);
    QCOMPARE(peer.batchSizes, (QList<int>{2, 2, 1}));
  }

  // Three hosts: a rename on A reaches B and C; B plays and defers, C is
  // away and gets it later; a cut renamed on all three ends the same
  // everywhere, whatever order the edits arrive in.
  void threeHosts() {
    auto clock = std::make_shared<TvnManualClock>(std::int64_t(1735725600) * 1000000);
    TvnClock::setInstance(clock);
    // In one process every host's requests leave from 127.0.0.1, as a
    // batch's sender is told by: the hosts live there, each on its own port.
    auto a = hostOn("127.0.0.1", "tvn-a");
    auto b = hostOn("127.0.0.1", "tvn-b");
    auto c = hostOn("127.0.0.1", "tvn-c");
    std::vector<TenvaroDesktopPageState *> hosts{a.get(), b.get(), c.get()};
    for (auto *h : hosts) TvnTestAccess::setTeams(*h->teams(), {teamOne()}, QString("t1"));
    for (auto *from : hosts)
      for (auto *to : hosts)
        if (from != to) pair(*from, *to);
    TvnTestAccess::server(*a->server()).hostName = QStringLiteral("Halle A");
    a->peerSync()->setHostName("Halle A");
    auto nameOf = [](TenvaroDesktopPageState *h, int i = 1) { return h->teams()->teamById(QString("t1"))->segments[i].name; };
    auto renameOn = [&](TenvaroDesktopPageState *h, const char *name, double at) {
      const TvnTeamPtr team = h->teams()->teamById(QString("t1"));
      TvnSegment edited = team->segments[1];
      edited = tvn::cuts::markCutChanged(edited.copyWith({.name = QString(name)}), h->peerSync()->stageLinkServerId(),
                                         std::int64_t(at * 1e6));
      TvnSegments cuts = team->segments;
      cuts[1] = edited;
      h->flows()->commitCurrentCutList(team->copyWith({.segments = cuts}), edited, 1, "p1");
    };
    // A pass of the test's own: the debounce a change started never runs beside it.
    auto deliver = [&](TenvaroDesktopPageState *h) {
      clock->advanceMs(1);  // events made in different passes never share an id
      QTRY_VERIFY(!TvnTestAccess::peerSync(*h->peerSync()).stageLinkSending);
      TvnTestAccess::stageLinkSyncTimer(*h->peerSync()).stop();
      tvn::test::waitFor(h->peerSync()->sendStageLinkEvents());
    };

    // B plays; C's server is closed.
    fake(b->playback()->mainPlayer())->setState(TvnAudioPlayer::State::Playing);
    const quint16 cPort = c->server()->fields().boundPort;
    tvn::test::waitFor(c->server()->stopServer());
    renameOn(a.get(), "Stunt A", 1735725601);
    QCOMPARE(a->peerSync()->outboxCount(), 1);
    deliver(a.get());
    QCOMPARE(nameOf(b.get()), QStringLiteral("Stunt"));
    QCOMPARE(b->peerSync()->status(), QStringLiteral("Warteschlange"));
    QCOMPARE(a->peerSync()->status(), QStringLiteral("Teilweise erreichbar"));
    QCOMPARE(a->peerSync()->outboxCount(), 1);
    fake(b->playback()->mainPlayer())->setState(TvnAudioPlayer::State::Paused);
    QTRY_COMPARE(nameOf(b.get()), QStringLiteral("Stunt A"));
    // C is back after its first back-off.
    TvnTestAccess::setEndpoint(*c->server(), QHostAddress("127.0.0.1"), cPort);
    tvn::test::waitFor(c->server()->startServer());
    clock->advanceMs(12000);
    TvnTestAccess::fireStageLinkSyncTimer(*a->peerSync());
    QTRY_COMPARE(a->peerSync()->outboxCount(), 0);
    QTRY_VERIFY(!TvnTestAccess::peerSync(*a->peerSync()).stageLinkSending);
    QCOMPARE(nameOf(c.get()), QStringLiteral("Stunt A"));
    QCOMPARE(a->peerSync()->status(), QStringLiteral("Synchron"));
    QCOMPARE(journal(*a, "tvn-a").mid(0, 1), QStringList{"created"});
    QVERIFY(journal(*a, "tvn-a").count("acknowledged") == 2);
    QCOMPARE(journal(*b, "tvn-b"), (QStringList{"deferred_playback_active", "applied"}));
    // C's own start runs a pass that may fetch the rename before the delivery
    // brings it; the event then arrives with nothing left to apply.
    QTRY_VERIFY(!c->peerSync()->stageLinkSyncRunning());
    const QStringList cJournal = journal(*c, "tvn-c");
    QVERIFY2(cJournal == (QStringList{"received", "applied"}) || cJournal == QStringList{"received"},
             qPrintable(cJournal.join(',')));

    // One cut renamed on all three before any delivery; every order of
    // delivery leads to the same name and revision everywhere.
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    std::optional<QString> revision;
    for (const auto &order : orders) {
      for (auto *h : hosts) {
        TvnTestAccess::setTeams(*h->teams(), {teamOne()}, QString("t1"));
        TvnTestAccess::peerSync(*h->peerSync()).stageLinkOutbox.clear();
      }
      renameOn(a.get(), "Name A", 1735725700);
      renameOn(b.get(), "Name B", 1735725702);  // the latest
      renameOn(c.get(), "Name C", 1735725701);
      for (int round = 0; round < 4; ++round)
        for (int i : order) deliver(hosts[i]);
      for (auto *h : hosts) {
        QCOMPARE(h->peerSync()->outboxCount(), 0);
        QCOMPARE(nameOf(h), QStringLiteral("Name B"));
        const QString rev = h->teams()->teamById(QString("t1"))->segments[1].revision;
        QVERIFY(rev.startsWith("resolved-"));
        if (!revision) revision = rev;
        QCOMPARE(rev, *revision);
        QCOMPARE(h->teams()->teamById(QString("t1"))->segments.size(), 3u);
      }
      // Nothing more is queued once all agree.
      for (auto *h : hosts) deliver(h);
      for (auto *h : hosts) QCOMPARE(h->peerSync()->outboxCount(), 0);
    }
  }
};

QObject *makePeerExchangeTest() { return new PeerExchangeTest; }
#include "tst_peer_exchange.moc"
