// Sync passes between real hosts on 127.0.0.2/3/4: seasons, cuts and songs
// compared with a peer; the song offers with their sources and decisions; the
// keys, maps and labels that name song slots across hosts.

#include "host_test_access.h"
#include "host_test_support.h"
#include "peer_hosts.h"
#include "records.h"
#include "tvn_clock.h"
#include "tvn_paths.h"
#include "tvn_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using tvn::Json;
using tvn::test::host::fake;

#define JCOMPARE(actual, expected)                                                          \
  do {                                                                                      \
    const Json a_ = (actual), e_ = (expected);                                              \
    QVERIFY2(a_ == e_, qPrintable(tvn::jsonToString(a_) + " != " + tvn::jsonToString(e_))); \
  } while (false)

namespace {

constexpr double kSeason = 1700000000.0;

Json cutJson(const char *syncId, const char *name, double start, const char *revision, QStringList ancestors = {}) {
  Json list = Json::array();
  for (const QString &a : ancestors) list.push_back(a.toStdString());
  return Json{{"name", name},         {"start", start},       {"end", start + 5}, {"syncId", syncId},
              {"revision", revision}, {"modifiedAt", 100.0}, {"modifiedBy", "x"}, {"ancestorRevisions", list}};
}

// Team t1 in season `season`, program p1 with `cuts`, its count-master song
// at `cmTrack` (an absolute path: hosts in one process share the library).
TvnTeamPtr teamT1(double season, Json cuts, const QString &cmTrack = {}, const char *label = "2024") {
  return TvnTeam::fromJson(Json{{"id", "t1"},
                                {"name", "Team One"},
                                {"teamModified", 500.0},
                                {"seasonEpoch", season},
                                {"seasonLabel", label},
                                {"cmTrack", cmTrack.toStdString()},
                                {"activeProgramId", "p1"},
                                {"mainPrograms", Json::array({Json{{"id", "p1"}, {"name", "Kür"}, {"segments", cuts}}})}});
}

Json twoCuts() { return Json::array({cutJson("a", "Intro", 0, "ra"), cutJson("b", "Stunt", 10, "rb")}); }

QStringList cutNames(TenvaroDesktopPageState &host) {
  QStringList names;
  for (const auto &c : host.teams()->teamById(QString("t1"))->segments) names << c.name;
  return names;
}

std::vector<Json> outboxOf(TenvaroDesktopPageState &host, const char *type) {
  std::vector<Json> out;
  for (const Json &e : host.peerSync()->fields().stageLinkOutbox)
    if (e["type"] == type) out.push_back(e);
  return out;
}

// A manual pass as the settings' "Jetzt synchronisieren" runs it, waited for.
void syncNow(TenvaroDesktopPageState &from, TenvaroDesktopPageState &to) {
  tvn::test::waitFor(from.flows()->syncPassFlows()->runStageLinkSync(true, baseOf(to)));
  QTRY_VERIFY(!TvnTestAccess::peerSync(*from.peerSync()).stageLinkSending);
}

QString writeSong(const QString &path, const QByteArray &bytes, qint64 msecs) {
  tvn::test::host::writeFile(path, bytes);
  QFile file(path);
  file.open(QIODevice::ReadWrite);
  file.setFileTime(QDateTime::fromMSecsSinceEpoch(msecs), QFileDevice::FileModificationTime);
  return path;
}

Json descriptor(const char *teamId, const char *slot, double season, const char *hash, qint64 size = 10,
                double modifiedAt = 1000.0) {
  Json d{{"teamId", teamId}, {"teamName", "Team"}, {"seasonEpoch", season}, {"slot", slot},
         {"identityKey", TvnPeerSync::stageLinkSongIdentityKey(teamId, slot, season).toStdString()}, {"path", "x.mp3"}, {"fileName", "x.mp3"}, {"size", size},
         {"modifiedAt", modifiedAt}};
  if (*hash) {
    d["contentHash"] = hash;
    d["revision"] = hash;
  }
  return d;
}

QStringList sourcesOf(const Json &offer) {
  QStringList out;
  for (const Json &s : offer["sources"]) out << tvn::jsonValueText(s["serverId"]) + "@" + tvn::jsonValueText(s["address"]);
  return out;
}

// A peer that answers every state request with a canned document.
class CannedPeer : public QObject {
 public:
  Json state;
  explicit CannedPeer(Json document) : state(std::move(document)) {
    QVERIFY(m_server.listen(QHostAddress("127.0.0.5"), 0));
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
          if (!socket->readAll().contains("\r\n\r\n")) return;
          const QByteArray body = tvn::jsonToBytes(state);
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\n\r\n" + body);
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString base() const { return "http://127.0.0.5:" + QString::number(m_server.serverPort()); }

 private:
  QTcpServer m_server;
};

}  // namespace

class SyncPassTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  // What events could not settle, passes do: a cut deleted on one host is not
  // brought back by a peer that still has it, and the peer drops it too;
  // reorders made at once end in the newer order on both; cuts added at once
  // end in one order; the teams' order as well.
  void deletesAndOrdersConverge() {
    auto a = hostOn("127.0.0.2", "tvn-a");
    auto b = hostOn("127.0.0.3", "tvn-b");
    auto three = [] {
      return Json::array({cutJson("a", "Intro", 0, "ra"), cutJson("b", "Stunt", 10, "rb"), cutJson("c", "Dance", 20, "rc")});
    };
    auto plain = [](const char *id) { return TvnTeam::fromJson(Json{{"id", id}, {"name", id}, {"seasonEpoch", kSeason}}); };
    for (auto *h : {a.get(), b.get()}) TvnTestAccess::setTeams(*h->teams(), {teamT1(kSeason, three()), plain("t2"), plain("t3")}, QString("t1"));
    auto bothShow = [&](const QStringList &names) { return cutNames(*a) == names && cutNames(*b) == names; };

    // A deletes "Intro"; B still has it.
    TvnTestAccess::setTeams(*a->teams(), {tvn::records::deleteCut(a->teams()->teamById(QString("t1")), 0).team, plain("t2"), plain("t3")},
                            QString("t1"));
    syncNow(*a, *b);
    QCOMPARE(cutNames(*a), (QStringList{"Stunt", "Dance"}));
    QCOMPARE(outboxOf(*a, "team.cut.upsert").size(), 0u);
    syncNow(*b, *a);
    QVERIFY2(bothShow({"Stunt", "Dance"}), qPrintable(cutNames(*b).join(',')));
    for (int i = 0; i < 2; ++i) {
      syncNow(*a, *b);
      syncNow(*b, *a);
    }
    QVERIFY(bothShow({"Stunt", "Dance"}));
    QCOMPARE(a->teams()->teamById(QString("t1"))->resolvedMainPrograms()[0].deletedCuts,
             b->teams()->teamById(QString("t1"))->resolvedMainPrograms()[0].deletedCuts);

    // Both reorder, B a moment later: B's order holds on both.
    auto reorder = [](TenvaroDesktopPageState &h, const QStringList &names, double at) {
      const TvnTeamPtr team = h.teams()->teamById(QString("t1"));
      TvnSegments cuts;
      for (const QString &name : names)
        for (const TvnSegment &c : team->segments)
          if (c.name == name) cuts.push_back(c);
      const TvnTeamPtr next = team->withProgram("p1", [&](TvnMainProgram &p) {
        p.segments = cuts;
        p.cutsOrdered = TvnEditStamp{at, h.peerSync()->stageLinkServerId()};
        return true;
      });
      std::vector<TvnTeamPtr> teams = h.teams()->teams();
      teams[0] = next;
      TvnTestAccess::setTeams(*h.teams(), teams, QString("t1"));
    };
    TvnTestAccess::peerSync(*a->peerSync()).stageLinkOutbox.clear();
    reorder(*a, {"Dance", "Stunt"}, 2000);
    reorder(*b, {"Dance", "Stunt"}, 1000);
    reorder(*b, {"Stunt", "Dance"}, 2001);
    syncNow(*a, *b);
    syncNow(*b, *a);
    QVERIFY2(bothShow({"Stunt", "Dance"}), qPrintable(cutNames(*a).join(',') + " / " + cutNames(*b).join(',')));

    // Both rename the team and set its eight counts at once, B a moment
    // later, and A then edits something else, so that A's team marker is the
    // newer one. With the events lost, the passes still settle on B's name
    // and anchors, each part by its own stamp.
    auto editPart = [](TenvaroDesktopPageState &h, const char *name, double anchor, double at, double marker) {
      const TvnEditStamp stamp{at, h.peerSync()->stageLinkServerId()};
      const TvnTeamPtr team = h.teams()->teamById(QString("t1"))->copyWith({.teamModified = marker, .detailsChanged = stamp});
      const TvnTeamPtr next = team->copyWith({.name = name})->withProgram("p1", [&](TvnMainProgram &p) {
        p.eightCountAnchors = {std::chrono::milliseconds(qint64(anchor * 1000))};
        p.eightCountsChanged = stamp;
        return true;
      });
      std::vector<TvnTeamPtr> teams = h.teams()->teams();
      std::replace_if(teams.begin(), teams.end(), [](const TvnTeamPtr &t) { return t->id == "t1"; }, next);
      TvnTestAccess::setTeams(*h.teams(), teams, QString("t1"));
    };
    editPart(*a, "Name A", 1.5, 3000, 3500);
    editPart(*b, "Name B", 2.5, 3001, 3001);
    TvnTestAccess::peerSync(*a->peerSync()).stageLinkOutbox.clear();
    TvnTestAccess::peerSync(*b->peerSync()).stageLinkOutbox.clear();
    for (int i = 0; i < 2; ++i) {
      syncNow(*a, *b);
      syncNow(*b, *a);
    }
    for (auto *h : {a.get(), b.get()}) {
      const TvnTeamPtr t1 = h->teams()->teamById(QString("t1"));
      QCOMPARE(t1->name, QString("Name B"));
      QCOMPARE(t1->eightCountAnchors, (TvnAnchors{std::chrono::milliseconds(2500)}));
      QCOMPARE(t1->resolvedMainPrograms()[0].eightCountsChanged, (std::optional<TvnEditStamp>(TvnEditStamp{3001, "tvn-b"})));
    }

    // Each adds a cut at the same place at once.
    auto add = [](TenvaroDesktopPageState &h, const char *syncId, const char *name) {
      const TvnTeamPtr team = h.teams()->teamById(QString("t1"));
      TvnSegments cuts = team->segments;
      cuts.insert(cuts.begin() + 1, TvnSegment::fromJson(cutJson(syncId, name, 30, syncId)));
      std::vector<TvnTeamPtr> teams = h.teams()->teams();
      teams[0] = team->copyWith({.segments = cuts});
      TvnTestAccess::setTeams(*h.teams(), teams, QString("t1"));
    };
    add(*a, "m", "From A");
    add(*b, "n", "From B");
    for (int i = 0; i < 2; ++i) {
      syncNow(*a, *b);
      syncNow(*b, *a);
    }
    QCOMPARE(cutNames(*a).size(), 4);
    QVERIFY2(bothShow(cutNames(*a)), qPrintable(cutNames(*a).join(',') + " / " + cutNames(*b).join(',')));

    // The teams: A moves t3 first, B later moves t2 first.
    auto teamOrder = [](TenvaroDesktopPageState &h) {
      QStringList ids;
      for (const auto &t : h.teams()->teams()) ids << t->id;
      return ids;
    };
    a->flows()->reorderTeams(2, 0);
    QCOMPARE(teamOrder(*a), (QStringList{"t3", "t1", "t2"}));
    QTest::qWait(5);
    b->flows()->reorderTeams(1, 0);
    syncNow(*a, *b);
    syncNow(*b, *a);
    QCOMPARE(teamOrder(*a), (QStringList{"t2", "t1", "t3"}));
    QCOMPARE(teamOrder(*b), (QStringList{"t2", "t1", "t3"}));
  }

  void init() { m_root = tvn::test::host::isolatedHost(); }
  void cleanup() { TvnClock::setInstance(nullptr); }

  // The keys that name a slot and a version on every host, the map that
  // pairs descriptors and the slot's label.
  void songKeysMapsAndLabels() {
    struct Key {
      double epoch;
      const char *identity;
    };
    for (const Key &k : {Key{0, R"(["t1",0,"countmaster"])"}, Key{12.3456, R"(["t1",12346,"countmaster"])"},
                         Key{12.0004, R"(["t1",12000,"countmaster"])"}, Key{12.0001, R"(["t1",12000,"countmaster"])"},
                         Key{-0.0005, R"(["t1",-1,"countmaster"])"}}) {
      QCOMPARE(TvnPeerSync::stageLinkSongIdentityKey(" t1 ", "countmaster ", k.epoch), QString(k.identity));
    }
    QCOMPARE(TvnPeerSync::stageLinkSongVersionKey("t1", "program:p1", " ABCdef ", 0),
             QString(R"(["t1",0,"program:p1","abcdef"])"));

    QVERIFY(TvnPeerSync::stageLinkSongMap(Json::object()).isEmpty());
    const auto map = TvnPeerSync::stageLinkSongMap(
        Json::array({Json{{"teamId", "t1"}, {"slot", "countmaster"}, {"n", 1}}, 7, Json{{"teamId", "t1"}},
                     Json{{"slot", "main"}}, Json{{"teamId", "t1"}, {"slot", "countmaster"}, {"n", 2}}}));
    QCOMPARE(map.keys(), QStringList{"t1:countmaster"});
    JCOMPARE(map.value("t1:countmaster")["n"], Json(2));

    struct Label {
      Json record;
      const char *label;
    };
    for (const Label &l : {Label{Json{{"slot", "program:p1"}, {"displayName", " Kür "}}, "Hauptprogramm \u201EKür\u201C"},
                           Label{Json{{"slot", "program:p1"}, {"displayName", "  "}}, "Hauptprogramm"},
                           Label{Json{{"slot", "main"}}, "Hauptlied"}, Label{Json{{"slot", "countmaster"}}, "Countmaster-Lied"},
                           Label{Json{{"slot", "extra:x"}}, "Einspieler"}, Label{Json::object(), "Einspieler"}})
      QCOMPARE(TvnPeerSync::stageLinkSongLabel(l.record), QString::fromUtf8(l.label));

    const auto legacy = [](const char *entry, const char *server = "tvn-b") {
      return stageLinkLegacySongDecisionMatches(entry, server, 2048, "t1:countmaster", 1700.25);
    };
    QVERIFY(legacy("tvn-b:t1:countmaster:1700.25:2048"));
    QVERIFY(legacy(" tvn-b:MapEntry(t1:countmaster: x):1700.2505:2048 "));
    QVERIFY(!legacy("tvn-b:t1:countmaster:1700.25:2048", "tvn-c"));
    QVERIFY(!legacy("tvn-b:t1:countmaster:1700.3:2048"));
    QVERIFY(!legacy("tvn-b:t1:countmaster:1700.25:2049"));
    QVERIFY(!legacy("tvn-b:t1:main:1700.25:2048"));
  }

  // One peer descriptor after another against the local one of the slot.
  void offerMerge() {
    auto host = hostOn("127.0.0.2", "tvn-a", false);
    TvnPeerSync &sync = *host->peerSync();
    TvnTestAccess::setTeams(*host->teams(), {teamT1(kSeason, twoCuts())}, QString("t1"));
    const std::optional<Json> local = descriptor("t1", "countmaster", kSeason, "aaaa", 10, 1000.0);
    auto merge = [&](const Json &d, const char *server, const char *address = "http://127.0.0.3:8000") {
      return sync.mergeStageLinkSongOffer(local, address, server, d, QString(server).toUpper());
    };
    auto offers = [&] { return sync.stageLinkSongOffers(); };

    // A peer without hashes: the same size 0.4 s apart is the same file.
    QVERIFY(!merge(descriptor("t1", "countmaster", kSeason, "", 10, 1000.4), "tvn-b"));
    QVERIFY(merge(descriptor("t1", "countmaster", kSeason, "", 10, 1000.6), "tvn-b"));
    QCOMPARE(offers().size(), 1u);
    const Json unverified = offers()[0];
    JCOMPARE(unverified["hashVerified"], Json(false));
    const QString substitute = QString::fromLatin1(
        QCryptographicHash::hash(R"(["legacy","tvn-b","t1:countmaster",1000.6,10])", QCryptographicHash::Sha256).toHex());
    JCOMPARE(unverified["contentHash"], Json(substitute.toStdString()));
    // Keys: the descriptor's first, then the offer's own in their order.
    QStringList keys;
    for (const auto &[k, v] : unverified.items()) keys << QString::fromStdString(k);
    QCOMPARE(keys, (QStringList{"teamId", "teamName", "seasonEpoch", "slot", "identityKey", "path", "fileName", "size",
                                "modifiedAt", "id", "kind", "versionKey", "contentHash", "hashVerified", "peerServerId",
                                "peerAddress", "sourceName", "sources", "status", "createdAt"}));
    JCOMPARE(unverified["identityKey"], Json(R"(["t1",1700000000000,"countmaster"])"));
    TvnTestAccess::peerSync(sync).stageLinkSongOffers.clear();

    // The same version from two peers: one offer, its sources sorted; the
    // same peer again replaces its source.
    QVERIFY(merge(descriptor("t1", "countmaster", kSeason, "BBBB"), "tvn-c", "http://127.0.0.4:8000"));
    QVERIFY(merge(descriptor("t1", "countmaster", kSeason, "bbbb"), "tvn-b"));
    QVERIFY(!merge(descriptor("t1", "countmaster", kSeason, "bbbb"), "tvn-b"));
    QCOMPARE(offers().size(), 1u);
    QCOMPARE(sourcesOf(offers()[0]), (QStringList{"tvn-b@http://127.0.0.3:8000", "tvn-c@http://127.0.0.4:8000"}));
    // B moves on to another version: the first offer stays with C alone.
    QVERIFY(merge(descriptor("t1", "countmaster", kSeason, "cccc"), "tvn-b"));
    QCOMPARE(offers().size(), 2u);
    QCOMPARE(sourcesOf(offers()[0]), QStringList{"tvn-c@http://127.0.0.4:8000"});
    QVERIFY(merge(descriptor("t1", "countmaster", kSeason, "cccc"), "tvn-c", "http://127.0.0.4:8000"));
    QCOMPARE(sourcesOf(offers()[1]).size(), 2);

    // The local file reaches that content: the offers of the slot go.
    const std::optional<Json> same = descriptor("t1", "countmaster", kSeason, "cccc");
    QVERIFY(sync.mergeStageLinkSongOffer(same, "http://127.0.0.3:8000", "tvn-b", descriptor("t1", "countmaster", kSeason, "cccc"), "B"));
    QVERIFY(offers().empty());

    // A decided version is not offered again, from any peer; another content is.
    const QString decided = TvnPeerSync::stageLinkSongVersionKey("t1", "countmaster", "dddd", kSeason);
    TvnTestAccess::peerSync(sync).stageLinkSongDecisions[decided.toStdString()] = Json{{"action", "keep_local"}};
    QVERIFY(!merge(descriptor("t1", "countmaster", kSeason, "dddd"), "tvn-c"));
    QVERIFY(merge(descriptor("t1", "countmaster", kSeason, "eeee"), "tvn-c"));
    TvnTestAccess::peerSync(sync).stageLinkSongOffers.clear();

    // Legacy dismissals turn into decisions for their server only.
    TvnTestAccess::peerSync(sync).stageLinkDismissedSongVersions = {"tvn-b:t1:countmaster:1234.5:77"};
    QVERIFY(merge(descriptor("t1", "countmaster", kSeason, "ffff", 77, 1234.5), "tvn-b"));
    QVERIFY(offers().empty());
    const QString migrated = TvnPeerSync::stageLinkSongVersionKey("t1", "countmaster", "ffff", kSeason);
    JCOMPARE(sync.fields().stageLinkSongDecisions[migrated.toStdString()]["action"], Json("keep_local_migrated"));
    QVERIFY(sync.fields().stageLinkDismissedSongVersions.contains(migrated));
    QVERIFY(merge(descriptor("t1", "countmaster", kSeason, "gggg", 77, 1234.5), "tvn-c"));
    QCOMPARE(offers().size(), 1u);

    // A season or time that reads as no number skips that descriptor alone.
    for (const char *key : {"seasonEpoch", "modifiedAt"}) {
      Json bad = descriptor("t1", "countmaster", kSeason, "hhhh");
      bad[key] = "soon";
      QVERIFY(!merge(bad, "tvn-b"));
    }
    QCOMPARE(offers().size(), 1u);

    // A peer's names come held to 256 characters, never splitting one, in a
    // new offer and in the update of a known one.
    TvnTestAccess::peerSync(sync).stageLinkSongOffers.clear();
    Json named = descriptor("t1", "program:p1", kSeason, "iiii");
    named["teamName"] = std::string(10000, 't');
    named["displayName"] = std::string(255, 'd') + "\U0001F44D\U0001F3FD";
    QVERIFY(merge(named, "tvn-b"));
    JCOMPARE(offers()[0]["teamName"], Json(std::string(256, 't')));
    named["teamName"] = std::string(10000, 'u');
    QVERIFY(merge(named, "tvn-c", "http://127.0.0.4:8000"));
    QCOMPARE(offers().size(), 1u);
    JCOMPARE(offers()[0]["teamName"], Json(std::string(256, 'u')));
    JCOMPARE(offers()[0]["displayName"], Json(std::string(255, 'd')));
    tvn::test::waitFor(sync.journalIdle());
  }

  // Offers stay bounded whatever a peer sends: only the keys an offer is
  // read by, texts held to 256 characters, one open offer per peer and slot
  // (whatever season it claims), no slot key no host makes, at most 2,000
  // offers with the oldest dropped and journalled.
  void offersBounded() {
    auto host = hostOn("127.0.0.2", "tvn-a", false);
    TvnPeerSync &sync = *host->peerSync();
    TvnTestAccess::setTeams(*host->teams(), {teamT1(kSeason, twoCuts())}, QString("t1"));
    auto merge = [&](const Json &d, const QString &server = "tvn-b") {
      return sync.mergeStageLinkSongOffer(std::nullopt, "http://127.0.0.3:8000", server, d, "B");
    };
    auto offers = [&] { return sync.stageLinkSongOffers(); };

    Json padded = descriptor("t1", "countmaster", kSeason, "aaaa");
    padded["junk"] = std::string(1024 * 1024, 'j');
    padded["teamName"] = Json::array({std::string(1024 * 1024, 'n')});
    padded["path"] = std::string(10000, 'p');
    padded["revision"] = std::string(10000, 'r');
    QVERIFY(merge(padded, std::string(10000, 's').c_str()));
    const Json offer = offers()[0];
    QVERIFY(!offer.contains("junk") && !offer.contains("teamName"));
    JCOMPARE(offer["path"], Json(std::string(256, 'p')));
    JCOMPARE(offer["revision"], Json(std::string(256, 'r')));
    JCOMPARE(offer["peerServerId"], Json(std::string(256, 's')));
    QVERIFY(tvn::jsonToBytes(offer).size() < 4096);

    // One peer, one open offer for a slot: a new season claimed replaces it.
    TvnTestAccess::peerSync(sync).stageLinkSongOffers.clear();
    for (int i = 0; i < 50; ++i) QVERIFY(merge(descriptor("t1", "countmaster", kSeason + i, "bbbb")));
    QCOMPARE(offers().size(), 1u);
    // Slot keys no host makes make no offer.
    QVERIFY(!merge(descriptor("t1", ("extra:" + std::string(300, 'x')).c_str(), kSeason, "cccc")));
    QCOMPARE(offers().size(), 1u);

    // 2,100 slots: the 2,000 newest stay.
    TvnTestAccess::peerSync(sync).stageLinkSongOffers.clear();
    for (int i = 0; i < 2100; ++i) merge(descriptor("t1", ("extra:e" + std::to_string(i)).c_str(), kSeason, "dddd"));
    QCOMPARE(offers().size(), 2000u);
    JCOMPARE(offers().front()["slot"], Json("extra:e100"));
    JCOMPARE(offers().back()["slot"], Json("extra:e2099"));
    tvn::test::waitFor(sync.journalIdle());
    int dropped = 0;
    const QDir dir(sync.stageLinkJournalDir());
    for (const QString &name : dir.entryList({"*.jsonl"})) {
      QFile f(dir.filePath(name));
      QVERIFY(f.open(QIODevice::ReadOnly));
      dropped += int(f.readAll().count("\"status\":\"song_offer_dropped\""));
    }
    QCOMPARE(dropped, 100);
  }

  // Reconcile drops offers whose program, season or team went.
  void reconcile() {
    auto host = hostOn("127.0.0.2", "tvn-a", false);
    TvnPeerSync &sync = *host->peerSync();
    QVERIFY(!tvn::test::waitFor(sync.reconcileStageLinkSongOffers()));
    const auto team = [](double season, bool withP2) {
      Json programs = Json::array({Json{{"id", "p1"}, {"name", "Kür"}}});
      if (withP2) programs.push_back(Json{{"id", "p2"}, {"name", "Alt"}});
      return TvnTeam::fromJson(Json{{"id", "t1"}, {"name", "T"}, {"seasonEpoch", season}, {"mainPrograms", programs}});
    };
    TvnTestAccess::setTeams(*host->teams(), {team(kSeason, true)}, QString("t1"));
    for (const char *slot : {"program:p1", "program:p2", "countmaster"})
      QVERIFY(sync.mergeStageLinkSongOffer(std::nullopt, "http://127.0.0.3:8000", "tvn-b",
                                           descriptor("t1", slot, kSeason, "abab"), "B"));
    QVERIFY(!tvn::test::waitFor(sync.reconcileStageLinkSongOffers(Json::array())));
    QCOMPARE(sync.stageLinkSongOffers().size(), 3u);
    TvnTestAccess::setTeams(*host->teams(), {team(kSeason, false)}, QString("t1"));
    QVERIFY(tvn::test::waitFor(sync.reconcileStageLinkSongOffers(Json::array())));
    QCOMPARE(sync.stageLinkSongOffers().size(), 2u);
    TvnTestAccess::setTeams(*host->teams(), {team(kSeason + 100, false)}, QString("t1"));
    QVERIFY(tvn::test::waitFor(sync.reconcileStageLinkSongOffers(Json::array())));
    QVERIFY(sync.stageLinkSongOffers().empty());
    QVERIFY(sync.mergeStageLinkSongOffer(std::nullopt, "http://127.0.0.3:8000", "tvn-b",
                                         descriptor("t1", "countmaster", kSeason + 100, "abab"), "B"));
    TvnTestAccess::setTeams(*host->teams(), {}, std::nullopt);
    QVERIFY(tvn::test::waitFor(sync.reconcileStageLinkSongOffers(Json::array())));
    QVERIFY(sync.stageLinkSongOffers().empty());
    // A document with teams brings its own reconcile.
    QVERIFY(sync.mergeStageLinkSongOffer(std::nullopt, "http://127.0.0.3:8000", "tvn-b",
                                         descriptor("gone", "countmaster", kSeason, "abab"), "B"));
    host->flows()->applyStateData(Json{{"teams", Json::array({team(kSeason, false)->toJson()})}}, "Server", false);
    QTRY_VERIFY(sync.stageLinkSongOffers().empty());
  }

  // A mobile peer shares only the teams it selected.
  void mobilePeer() {
    auto host = hostOn("127.0.0.2", "tvn-a");
    TvnTestAccess::setTeams(*host->teams(), {teamT1(kSeason, twoCuts())}, QString("t1"));
    Json peerTeam = teamT1(kSeason + 50, twoCuts())->toJson();
    CannedPeer peer(Json{{"stageLinkServerId", "tvn-phone"}, {"hostName", "Handy"}, {"hostPlatform", "Android"},
                         {"teams", Json::array({peerTeam})}});
    tvn::test::waitFor(host->flows()->syncPassFlows()->runStageLinkSync(true, peer.base()));
    QCOMPARE(host->teams()->teamById(QString("t1"))->seasonEpoch, kSeason);
    QCOMPARE(host->peerSync()->status(), QStringLiteral("Synchron"));
    peer.state["stageLinkSelectedTeamIds"] = Json::array({" t1 "});
    peer.state["hostName"] = std::string(10000, 'h');  // named in the notice, held to 256 characters
    tvn::test::waitFor(host->flows()->syncPassFlows()->runStageLinkSync(true, peer.base()));
    QCOMPARE(host->teams()->teamById(QString("t1"))->seasonEpoch, kSeason + 50);
    const auto &notices = host->peerSync()->fields().stageLinkInfoNotices;
    QCOMPARE(notices.size(), 1u);
    QVERIFY(tvn::jsonValueText(notices[0]["message"]).endsWith("von " + QString(256, QChar('h')) + "."));
  }

  // Three hosts, passes started as the user starts them.
  void threeHosts() {
    QTemporaryDir folders[3];
    auto a = hostOn("127.0.0.2", "tvn-a");
    auto b = hostOn("127.0.0.3", "tvn-b");
    auto c = hostOn("127.0.0.4", "tvn-c");
    const QString songA = writeSong(folders[0].filePath("cm.mp3"), "version-a", 1700000000000);
    const QString songB = writeSong(folders[1].filePath("cm.mp3"), "version-b", 1700000001000);
    const QString songC = writeSong(folders[2].filePath("cm.mp3"), "version-b", 1700000002000);
    TvnTestAccess::setTeams(*a->teams(), {teamT1(kSeason, twoCuts(), songA)}, QString("t1"));
    TvnTestAccess::setTeams(*b->teams(), {teamT1(kSeason, twoCuts(), songB)}, QString("t1"));
    TvnTestAccess::setTeams(*c->teams(), {teamT1(kSeason, twoCuts(), songC)}, QString("t1"));
    TvnTestAccess::server(*b->server()).hostName = QStringLiteral("Halle B");
    TvnTestAccess::server(*c->server()).hostName = QStringLiteral("Halle C");

    // Equal teams and songs: nothing saved or queued. The manual entry runs
    // the pass; B does not know A, so nothing A queues is delivered.
    const QString songCopy = writeSong(folders[0].filePath("cm.mp3"), "version-b", 1700000000500);
    QFile::remove(tvn::paths::localConfigFile());
    tvn::test::waitFor(a->peerSync()->setStageLinkPeerAddress(baseOf(*b)));
    QTRY_VERIFY(!a->peerSync()->stageLinkSyncRunning());
    tvn::test::waitFor(a->store()->localSaveIdle());
    QVERIFY(!QFile::exists(tvn::paths::localConfigFile()));
    QCOMPARE(a->peerSync()->outboxCount(), 0);
    QCOMPARE(a->peerSync()->status(), QStringLiteral("Synchron"));
    QCOMPARE(a->peerSync()->peers(), QStringList{baseOf(*b)});
    QCOMPARE(a->peerSync()->stageLinkServerIdForAddress(baseOf(*b)), QStringLiteral("tvn-b"));

    // A count-master song that differs: one offer, B and C as its sources.
    writeSong(songCopy, "version-a", 1700000000000);
    syncNow(*a, *b);
    syncNow(*a, *c);
    QCOMPARE(a->peerSync()->songOfferCount(), 1);
    const Json offer = a->peerSync()->stageLinkSongOffers()[0];
    QCOMPARE(sourcesOf(offer), (QStringList{"tvn-b@" + baseOf(*b), "tvn-c@" + baseOf(*c)}));
    JCOMPARE(offer["sourceName"], Json("Halle C"));  // the last one to offer it
    JCOMPARE(offer["contentHash"], Json(QCryptographicHash::hash("version-b", QCryptographicHash::Sha256).toHex().toStdString()));
    QCOMPARE(a->peerSync()->status(), QStringLiteral("Entscheidung offen"));
    // B changes its song again: B leaves the first offer, which C still backs.
    writeSong(songB, "version-b2", 1700000003000);
    syncNow(*a, *b);
    QCOMPARE(a->peerSync()->songOfferCount(), 2);
    QCOMPARE(sourcesOf(a->peerSync()->stageLinkSongOffers()[0]), QStringList{"tvn-c@" + baseOf(*c)});
    // The newest version kept local: never offered again.
    const std::string kept = tvn::jsonValueText(a->peerSync()->stageLinkSongOffers()[1]["versionKey"]).toStdString();
    TvnTestAccess::peerSync(*a->peerSync()).stageLinkSongDecisions[kept] = Json{{"action", "keep_local"}};
    syncNow(*a, *b);
    QCOMPARE(a->peerSync()->songOfferCount(), 1);

    // A cut A lacks is merged; a cut B lacks is queued once, and again only
    // when its revision changed.
    TvnTestAccess::setTeams(*b->teams(),
                            {teamT1(kSeason, Json::array({cutJson("a", "Intro", 0, "ra"), cutJson("b", "Stunt", 10, "rb"),
                                                          cutJson("n", "From B", 20, "rn")}),
                                    songB)},
                            QString("t1"));
    TvnTestAccess::setTeams(*a->teams(),
                            {teamT1(kSeason, Json::array({cutJson("a", "Intro", 0, "ra"), cutJson("m", "From A", 5, "rm"),
                                                          cutJson("b", "Stunt", 10, "rb")}),
                                    songA)},
                            QString("t1"));
    syncNow(*a, *b);
    QCOMPARE(cutNames(*a), (QStringList{"Intro", "From A", "From B", "Stunt"}));
    QCOMPARE(outboxOf(*a, "team.cut.upsert").size(), 1u);
    JCOMPARE(outboxOf(*a, "team.cut.upsert")[0]["payload"]["cut"]["syncId"], Json("m"));
    syncNow(*a, *b);
    QCOMPARE(outboxOf(*a, "team.cut.upsert").size(), 1u);
    {
      const TvnTeamPtr team = a->teams()->teamById(QString("t1"));
      TvnSegments cuts = team->segments;
      cuts[1] = cuts[1].copyWith({.name = QString("From A2"), .revision = QString("rm2")});
      TvnTestAccess::setTeams(*a->teams(), {team->copyWith({.segments = cuts})}, QString("t1"));
    }
    syncNow(*a, *b);
    QCOMPARE(outboxOf(*a, "team.cut.upsert").size(), 2u);

    // While A plays a cut, a manual pass still merges, and the active cut
    // stays on its cut.
    auto &playback = TvnTestAccess::playback(*a->playback());
    playback.activeCutIndex = 3;
    playback.activeCutSyncId = QString("b");
    {
      const TvnTeamPtr team = b->teams()->teamById(QString("t1"));
      TvnSegments cuts = team->segments;
      cuts.insert(cuts.begin(), TvnSegment::fromJson(cutJson("f", "First", 0, "rf")));
      TvnTestAccess::setTeams(*b->teams(), {team->copyWith({.segments = cuts})}, QString("t1"));
    }
    syncNow(*a, *b);
    QCOMPARE(cutNames(*a).first(), QStringLiteral("First"));
    QCOMPARE(a->playback()->fields().activeCutIndex, std::optional<int>(4));
    playback.activeCutIndex.reset();
    playback.activeCutSyncId.reset();

    // B starts a newer season while A plays: one deferred event however many
    // passes run, applied when the music stops.
    TvnTestAccess::setTeams(*b->teams(), {teamT1(kSeason + 100, twoCuts(), songB, "2025")}, QString("t1"));
    fake(a->playback()->mainPlayer())->setState(TvnAudioPlayer::State::Playing);
    for (int i = 0; i < 3; ++i) syncNow(*a, *b);
    QCOMPARE(a->peerSync()->deferredCount(), 1);
    JCOMPARE(a->peerSync()->deferredStageLinkEvents()[0]["id"], Json("season_tvn-b_t1_1700000100.000"));
    QCOMPARE(a->teams()->teamById(QString("t1"))->seasonEpoch, kSeason);
    fake(a->playback()->mainPlayer())->setState(TvnAudioPlayer::State::Paused);
    QTRY_COMPARE(a->teams()->teamById(QString("t1"))->seasonEpoch, kSeason + 100);
    QTRY_COMPARE(a->peerSync()->deferredCount(), 0);
    QCOMPARE(a->teams()->teamById(QString("t1"))->seasonLabel, QStringLiteral("2025"));

    // C's season is newer while A is idle: archived at once, with a notice.
    TvnTestAccess::setTeams(*c->teams(), {teamT1(kSeason + 200, twoCuts(), songC, "2026")}, QString("t1"));
    const auto noticesBefore = a->peerSync()->fields().stageLinkInfoNotices.size();
    syncNow(*a, *c);
    QCOMPARE(a->teams()->teamById(QString("t1"))->seasonEpoch, kSeason + 200);
    QCOMPARE(a->peerSync()->fields().stageLinkInfoNotices.size(), noticesBefore + 1);
    // Offers of an older season went with it.
    for (const Json &o : a->peerSync()->stageLinkSongOffers()) JCOMPARE(o["seasonEpoch"], Json(kSeason + 200));

    // A is newer than B: one season reset queued while it waits.
    syncNow(*a, *b);
    syncNow(*a, *b);
    QCOMPARE(outboxOf(*a, "team.season.reset").size(), 1u);
    JCOMPARE(outboxOf(*a, "team.season.reset")[0]["payload"]["seasonEpoch"], Json(kSeason + 200));

    // B's id turns up at another address: the old one leaves the peers.
    TvnTestAccess::peerSync(*a->peerSync()).stageLinkPeers = QStringList{"http://127.0.0.9:8000", baseOf(*c)};
    TvnTestAccess::peerSync(*a->peerSync()).stageLinkPeerServerIds = {{"tvn-b", "http://127.0.0.9:8000"}};
    syncNow(*a, *b);
    QCOMPARE(a->peerSync()->peers(), (QStringList{baseOf(*c), baseOf(*b)}));
    QCOMPARE(a->peerSync()->stageLinkServerIdForAddress(baseOf(*b)), QStringLiteral("tvn-b"));

    // A stopped peer: the pass fails with its line.
    tvn::test::waitFor(c->server()->stopServer());
    syncNow(*a, *c);
    QCOMPARE(a->peerSync()->status(), QStringLiteral("Nicht erreichbar"));
    QVERIFY(a->log()->logLines().join('\n').contains("Vozad Idod fehlgeschlagen: "));

    // The server's start runs a pass with the last entered peer.
    tvn::test::waitFor(a->server()->stopServer());
    TvnTestAccess::peerSync(*a->peerSync()).stageLinkPeerAddress = baseOf(*b);
    TvnTestAccess::peerSync(*a->peerSync()).stageLinkLastSyncAt.reset();
    a->peerSync()->setStageLinkStatus("Bereit");
    tvn::test::waitFor(a->server()->startServer());
    QTRY_VERIFY(a->peerSync()->fields().stageLinkLastSyncAt.has_value());
    QTRY_VERIFY(!a->peerSync()->stageLinkSyncRunning());
  }
};

QObject *makeSyncPassTest() { return new SyncPassTest; }
#include "tst_sync_pass.moc"
