// Which remotes the host knows, which are online, and the master remote that
// alone may send the playback commands while it is set.

#include "host_test_access.h"
#include "host_test_support.h"
#include "server_test_support.h"
#include "power_control.h"
#include "tvn_team.h"
#include "tvn_clock.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"

#include <QTemporaryDir>
#include <QScopeGuard>

using tvn::Json;
using namespace tvn::test::server;
using Query = QList<QPair<QString, QString>>;

class RemoteRegistryTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  std::shared_ptr<TvnManualClock> m_clock;

  Json remotes(TenvaroDesktopPageState &host) { return ask(host, "GET", "/api/remotes")->json(); }
  Json remoteNamed(TenvaroDesktopPageState &host, const QString &id) {
    const Json list = remotes(host);
    for (const Json &r : list["remotes"])
      if (tvn::qstr(r["id"]) == id) return r;
    return {};
  }

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
    m_clock = std::make_shared<TvnManualClock>(1'760'000'000'000'000LL);
    TvnClock::setInstance(m_clock);
  }
  void cleanup() { TvnClock::setInstance(nullptr); }

  void onlineWindowAndNames() {
    TenvaroDesktopPageState host;
    host.server()->setLocalStateLoaded(true);
    ask(host, "GET", "/api/state", {{"cid", " abcdefgh "}}, {}, "192.168.1.40");
    ask(host, "GET", "/api/state", {{"cid", "ab"}});
    QCOMPARE(host.server()->fields().remoteOnlineCount, 2);
    Json r = remoteNamed(host, "abcdefgh");
    QCOMPARE(tvn::jsonToString(r), QStringLiteral(R"({"id":"abcdefgh","name":"Remote-efgh","source":"norv-native",)"
                                                  R"("role":"follower","ip":"192.168.1.40","online":true,"lastSeen":1760000000.0})"));
    QCOMPARE(remoteNamed(host, "ab")["name"], Json("Remote-ab"));

    // A name replaces the generated one; a later request without a name keeps it.
    ask(host, "GET", "/api/poll", {{"cid", "ab"}, {"cname", "Anna"}});
    ask(host, "GET", "/api/state", {{"cid", "ab"}});
    QCOMPARE(remoteNamed(host, "ab")["name"], Json("Anna"));

    // 4.9 s apart keeps a remote online; 5 s without a request drops it.
    m_clock->advanceMs(4900);
    ask(host, "GET", "/api/state", {{"cid", "ab"}});
    QCOMPARE(host.server()->fields().remoteOnlineCount, 2);
    m_clock->advanceMs(101);
    ask(host, "GET", "/api/ping");  // no registration, no count update
    QCOMPARE(host.server()->fields().remoteOnlineCount, 2);
    QCOMPARE(remotes(host)["remoteOnlineCount"], Json(1));
    r = remoteNamed(host, "abcdefgh");
    QCOMPARE(r["online"], Json(false));
    QCOMPARE(r["ip"], Json(""));
    QCOMPARE(r["lastSeen"], Json(1760000000.0));

    // A disconnect ends the liveness, the profile stays.
    ask(host, "POST", "/api/remote_disconnect", {}, R"({"cid":"ab"})");
    QCOMPARE(host.server()->fields().remoteOnlineCount, 0);
    QCOMPARE(remoteNamed(host, "ab")["online"], Json(false));
  }

  // A remote's name and the host name the preferences hold are kept to 256
  // characters, cut between user-perceived characters.
  void outsideNamesAreCut_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept");
    const QString accented = QStringLiteral("e\u0301");  // two code points, one character on screen
    QTest::newRow("255") << QString(255, 'a') << QString(255, 'a');
    QTest::newRow("256") << QString(256, 'a') << QString(256, 'a');
    QTest::newRow("257") << QString(257, 'a') << QString(256, 'a');
    QTest::newRow("100,000") << QString(100'000, 'a') << QString(256, 'a');
    QTest::newRow("accents are not split") << "a" + accented.repeated(200) << "a" + accented.repeated(127);
    QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x8E\xB6").repeated(300)
                                     << QString::fromUtf8("\xF0\x9F\x8E\xB6").repeated(256);
  }
  void outsideNamesAreCut() {
    QFETCH(QString, name);
    QFETCH(QString, kept);
    TvnPreferenceStore::instance().setString("tvn_host_name", name);
    TenvaroDesktopPageState host;
    host.server()->setLocalStateLoaded(true);  // booted: its state is read
    tvn::test::waitFor(host.server()->loadSettings());
    QCOMPARE(host.server()->hostName(), kept);
    ask(host, "GET", "/api/poll", {{"cid", "r"}, {"cname", name}}, {}, "192.168.1.40");
    QCOMPARE(tvn::qstr(remoteNamed(host, "r")["name"]), kept);
    // Only the master may ask for the power dialog from the LAN.
    TvnTestAccess::server(*host.server()).masterRemoteId = QStringLiteral("r");
    ask(host, "POST", "/api/power_dialog", {}, tvn::jsonToBytes(Json{{"action", "open"}, {"cid", "r"}, {"cname", name.toStdString()}}),
        "192.168.1.40");
    QCOMPARE(host.server()->power()->powerDialogSource(), kept);
  }

  void whoCountsAndWhoIsListed() {
    TenvaroDesktopPageState host;
    host.server()->setLocalStateLoaded(true);  // booted: its state is read
    for (const char *name : {"Carl", "bob", "Anna"})
      ask(host, "GET", "/api/state", {{"cid", QString("id-") + name}, {"cname", name}});
    ask(host, "GET", "/api/state", {{"remote", "1"}}, {}, "192.168.1.77");  // browser page
    ask(host, "GET", "/api/state", {{"cname", "Nur Name"}});               // a name only
    ask(host, "GET", "/api/state");                                        // the host itself
    const Json list = remotes(host);
    QCOMPARE(list["remoteOnlineCount"], Json(5));
    QStringList names;
    for (const Json &r : list["remotes"]) names << tvn::qstr(r["name"]);
    QCOMPARE(names, QStringList({"Anna", "bob", "Carl"}));
    QVERIFY(host.server()->fields().remoteLastSeen.contains("web:192.168.1.77"));
    QVERIFY(host.server()->fields().remoteLastSeen.contains("name:Nur Name"));
  }

  void masterChosenOnlyFromTheHost() {
    TenvaroDesktopPageState host;
    host.server()->setLocalStateLoaded(true);  // booted: its state is read
    auto setRole = [&host](const QByteArray &body, const QString &peer) {
      return ask(host, "POST", "/api/remote_profile", {}, body, peer);
    };
    ask(host, "GET", "/api/state", {{"cid", "A"}, {"cname", "Tablet A"}}, {}, "192.168.1.5");
    QCOMPARE(setRole(R"({"id":"A","role":"master"})", "127.0.0.1")->status, 200);
    QCOMPARE(host.server()->fields().masterRemoteId, QStringLiteral("A"));
    QCOMPARE(setRole(R"({"id":"B","name":"Tablet B","role":"MASTER "})", "127.0.0.1")->status, 200);
    QCOMPARE(host.server()->fields().masterRemoteId, QStringLiteral("B"));
    QCOMPARE(remoteNamed(host, "A")["role"], Json("follower"));
    const Json b = remoteNamed(host, "B");  // known only from the role change
    QCOMPARE(b["role"], Json("master"));
    QCOMPARE(b["name"], Json("Tablet B"));
    QCOMPARE(b["lastSeen"], Json(0.0));

    // A remote cannot make itself master.
    const auto refused = setRole(R"({"cid":"A","id":"A","role":"master"})", "192.168.1.5");
    QCOMPARE(refused->status, 403);
    QCOMPARE(refused->json()["ok"], Json(false));
    QCOMPARE(host.server()->fields().masterRemoteId, QStringLiteral("B"));
    QVERIFY(host.server()->fields().remoteLastSeen.contains("id:A"));  // still counted as contact

    // No id changes nothing; a follower role for another id leaves the master.
    QCOMPARE(setRole(R"({"role":"master"})", "127.0.0.1")->body, QByteArray(R"({"ok":true})"));
    setRole(R"({"id":"A","role":"follower"})", "127.0.0.1");
    QCOMPARE(host.server()->fields().masterRemoteId, QStringLiteral("B"));
    setRole(R"({"id":"B","role":"follower"})", "127.0.0.1");
    QCOMPARE(host.server()->fields().masterRemoteId, QString());
  }

  void commandGate_data() {
    QTest::addColumn<QString>("master");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("no master, anonymous") << "" << QByteArray(R"({"action":"play_main"})") << true;
    QTest::newRow("master, anonymous") << "m" << QByteArray(R"({"action":"play_main"})") << false;
    QTest::newRow("master, other cid") << "m" << QByteArray(R"({"action":"seek_main","cid":"x"})") << false;
    QTest::newRow("master sends") << "m" << QByteArray(R"({"action":"play_main","cid":" m "})") << true;
    QTest::newRow("master by id key") << "m" << QByteArray(R"({"action":"vol_main","id":"m"})") << true;
    QTest::newRow("named under type") << "m" << QByteArray(R"({"type":"play_main","cid":"x"})") << false;
    QTest::newRow("type, master") << "m" << QByteArray(R"({"type":"play_main","cid":"m"})") << true;
    QTest::newRow("open: pause-reset toggle") << "m" << QByteArray(R"({"action":"toggle_pause_reset_mode"})") << true;
    QTest::newRow("open: exit stage player") << "m" << QByteArray(R"({"action":"exit_stage_player"})") << true;
    QTest::newRow("open: unknown command") << "m" << QByteArray(R"({"action":"dance"})") << true;
    QTest::newRow("empty body") << "m" << QByteArray("{}") << true;
    QTest::newRow("query cid does not count") << "m" << QByteArray(R"({"action":"pick_cm"})") << false;
  }
  void commandGate() {
    QFETCH(QString, master);
    QFETCH(QByteArray, body);
    QFETCH(bool, allowed);
    TenvaroDesktopPageState host;
    host.server()->setLocalStateLoaded(true);  // booted: its state is read
    TvnTestAccess::server(*host.server()).masterRemoteId = master;
    QCOMPARE(host.server()->nativeRemoteCommandAllowed(Json::parse(body.toStdString())), allowed);
  }

  // The gate reads what the rooms registered: while a master is set, every
  // master-only command from another remote answers 423 before its operation
  // runs, the master's own runs, and the open ones run for anyone.
  void gateFollowsRegistrations() {
    TenvaroDesktopPageState host;
    host.server()->setLocalStateLoaded(true);
    auto &commands = host.server()->remoteCommands();
    QStringList ran;
    for (const QString &name : commands.names())
      TvnTestAccess::replaceRemoteOperation(commands, name, [&ran, name](Json) {
        ran << name;
        return tvn::finishedTask();
      });
    TvnTestAccess::server(*host.server()).masterRemoteId = "m";
    auto send = [&host](const QString &name, const char *cid) {
      Json body = {{"action", name.toStdString()}, {"cid", cid}};
      return ask(host, "POST", "/api/cmd", {}, tvn::jsonToBytes(body), "192.168.1.50");
    };
    int masterOnly = 0;
    for (const QString &name : commands.names()) {
      const bool gated = commands.masterOnly(name);
      masterOnly += gated;
      ran.clear();
      const auto refused = send(name, "x");
      QCOMPARE(refused->status, gated ? 423 : 200);
      if (gated) QCOMPARE(refused->body, QByteArray(R"({"ok":false,"error":"master_remote_required"})"));
      QCOMPARE(ran, gated ? QStringList() : QStringList{name});
      ran.clear();
      QCOMPARE(send(name, "m")->status, 200);
      QCOMPARE(ran, QStringList{name});
    }
    QCOMPARE(masterOnly, 40);
  }

  // Made-up client ids cannot grow the registry: past 256 profiles the one
  // seen longest ago goes, never the master and never an online one while
  // another can go.
  void registryKeepsAtMost256Profiles() {
    TenvaroDesktopPageState host;
    host.server()->setLocalStateLoaded(true);  // booted: its state is read
    auto seen = [&host](const QString &id) { ask(host, "GET", "/api/state", {{"cid", id}}); };
    auto ids = [&host] {
      QSet<QString> out;
      for (const TvnRemoteProfile &p : host.server()->fields().remoteProfiles) out << p.id;
      return out;
    };
    ask(host, "POST", "/api/remote_profile", {}, R"({"id":"master","role":"master"})");  // never seen: oldest of all
    for (int i = 0; i < 255; ++i) {
      seen(QString("r%1").arg(i));
      m_clock->advanceMs(1000);
    }
    QCOMPARE(ids().size(), 256);
    seen("r0");  // seen again: now the newest and online
    m_clock->advanceMs(1000);
    seen("new-1");
    QCOMPARE(ids().size(), 256);
    QVERIFY(ids().contains("master") && ids().contains("r0") && ids().contains("new-1"));
    QVERIFY(!ids().contains("r1"));  // the oldest offline one
    for (int i = 0; i < 2000; ++i) seen(QString("made-up-%1").arg(i));  // all online at once
    QCOMPARE(ids().size(), 256);
    QVERIFY(ids().contains("master"));
    QVERIFY(ids().contains("made-up-1999"));
    QCOMPARE(remotes(host)["remotes"].size(), 256u);
    QCOMPARE(host.server()->fields().masterRemoteId, QStringLiteral("master"));
  }

  // A stop forgets who is online but keeps profiles and the master.
  // A remote that polls with its tag is told "unchanged" while only its own
  // last-seen time moved, without the host writing the document; every part
  // the document shows still gives a new version at once. What no input of
  // the document names (a room's field set without a save) shows once the
  // version is a second old.
  void unchangedTagsFollowEveryPartOfTheDocument() {
    TvnPowerControl::setCommandRunner([](const QString &, const QStringList &, QString *) { return true; });
    auto restoreRunner = qScopeGuard([] { TvnPowerControl::setCommandRunner({}); });
    TenvaroDesktopPageState host;
    host.server()->setLocalStateLoaded(true);
    host.server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{{"eth0", "10.1.2.3"}}; });
    host.server()->markNativeStateChanged();
    auto poll = [&](const QByteArray &tag, const QString &path = QStringLiteral("/api/state")) {
      m_clock->advanceMs(10);  // the remote's last-seen time moves with every request
      TvnHttpRequest request;
      request.method = QStringLiteral("GET");
      request.path = path;
      request.query = {{"cid", "r1"}};
      request.headers = {{"Accept-Encoding", "identity"}};
      if (!tag.isEmpty()) request.headers.append({"If-None-Match", tag});
      request.peer = QHostAddress(QStringLiteral("192.168.1.40"));
      auto reply = std::make_shared<TvnCapturedHttpReply>();
      tvn::test::waitFor(host.server()->handleNativeServerRequest(request, reply));
      return std::make_pair(reply->status, reply->headerValue("ETag"));
    };
    auto other = [&](const Query &query) { ask(host, "GET", "/api/state", query, {}, "192.168.1.41"); };
    const std::vector<std::pair<const char *, std::function<void()>>> changes = {
        {"a team edit",
         [&] {
           TvnTestAccess::setTeams(*host.teams(), {TvnTeam::fromJson({{"id", "t1"}, {"name", "Sparkle"}})}, "t1");
         }},
        {"a change marker", [&] { host.server()->markNativeStateChanged(); }},
        {"the playing position", [&] { TvnTestAccess::playback(*host.playback()).mainPosition = std::chrono::seconds(42); }},
        {"another remote online", [&] { other({{"cid", "r2"}}); }},
        {"a rename", [&] { other({{"cid", "r2"}, {"cname", "Anna"}}); }},
        {"a master remote", [&] { host.server()->setNativeRemoteRole({{"id", "r2"}, {"role", "master"}}); }},
        {"the master gone again", [&] { host.server()->setNativeRemoteRole({{"id", "r2"}, {"role", "follower"}}); }},
        {"the deck split", [&] { host.server()->setRemoteDeckSplitMode(true); }},
        {"the power dialog", [&] { host.server()->power()->applyPowerDialogAction("open", {{"cname", "Anna"}}, true); }},
        {"the host name", [&] { host.server()->saveHostName(QStringLiteral("Halle 2")); }},
        {"teams chosen for peers",
         [&] { TvnPreferenceStore::instance().setStringList("tvn_remote_standalone_team_ids", {"t1"}); }},
        {"the LAN address",
         [&] {
           host.server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{{"eth0", "10.1.2.4"}}; });
         }},
        {"a remote gone offline", [&] { m_clock->advanceMs(6000); }},
    };
    auto [status, tag] = poll({});
    QCOMPARE(status, 200);
    for (const auto &[part, change] : changes) {
      // Unchanged: the same version, for the poll's document too.
      QCOMPARE(poll(tag).first, 304);
      change();
      const auto [changedStatus, changedTag] = poll(tag);
      QVERIFY2(changedStatus == 200 && !changedTag.isEmpty() && changedTag != tag, part);
      tag = changedTag;
      QVERIFY2(poll(tag).first == 304, part);
    }
    const QByteArray pollTag = poll({}, QStringLiteral("/api/poll")).second;
    QCOMPARE(poll(pollTag, QStringLiteral("/api/poll")).first, 304);

    // A field no input names: the version it made a second ago is made anew.
    TvnTestAccess::setServerId(*host.peerSync(), QStringLiteral("server-moved"));
    m_clock->advanceMs(int(TvnHostServer::kUnchangedTrustedFor.count()));
    const auto [lateStatus, lateTag] = poll(tag);
    QCOMPARE(lateStatus, 200);
    QVERIFY(lateTag != tag);
  }

  void stopKeepsProfilesAndMaster() {
    TvnClock::setInstance(nullptr);
    auto host = startedHost();
    ask(*host, "GET", "/api/state", {{"cid", "A"}});
    ask(*host, "POST", "/api/remote_profile", {}, R"({"id":"A","role":"master"})");
    tvn::test::waitFor(host->server()->stopServer());
    QCOMPARE(host->server()->fields().remoteOnlineCount, 0);
    QVERIFY(host->server()->fields().remoteLastSeen.isEmpty());
    tvn::test::waitFor(host->server()->startServer());
    const Json doc = http("GET", host->server()->loopbackBase() + "/api/state?cid=A").json();
    QCOMPARE(doc["masterRemoteId"], Json("A"));
    QCOMPARE(doc["remoteRole"], Json("master"));
    QCOMPARE(doc["remotes"][0]["id"], Json("A"));
  }
};

QObject *makeRemoteRegistryTest() { return new RemoteRegistryTest; }

#include "tst_remote_registry.moc"
