// A real host page on 127.0.0.2 and a remote polling it: a cut renamed on
// the host arrives with the next poll as one changed row, and a cuts panel
// on the mirror keeps a name being typed through a hundred polls. Commands
// play on the host; a remote that is no longer master is refused at once;
// leaving, by the menu or by the page's end, takes it offline at the host.

#include "dialog_test_support.h"
#include "host_page_fixture.h"
#include "host_test_access.h"
#include "host_test_support.h"
#include "remote_host_rig.h"
#include "records.h"
#include "remote_test_support.h"
#include "tvn_paths.h"
#include "tvn_test_support.h"

#include <QQmlContext>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <memory>
#include <utility>

using namespace tvn::test::remote;

namespace {

// A team of `cuts` ten-second cuts, named "Cut A", "Cut B", ...
TvnTeamPtr teamWithCuts(const QString &id, int cuts) {
  tvn::Json team = {{"id", id.toStdString()}, {"name", id.toStdString()}, {"segments", tvn::Json::array()}};
  for (int i = 0; i < cuts; ++i) {
    const std::string name = "Cut " + std::string(1, char('A' + i));
    const std::string syncId = id.toStdString() + "-" + std::to_string(i);
    team["segments"].push_back({{"name", name}, {"start", i * 10.0}, {"end", i * 10.0 + 10}, {"syncId", syncId}});
  }
  return TvnTeam::fromJson(team);
}

QQuickItem *child(QQuickItem *root, const QString &name) { return tvn::test::itemIn(root, name); }

// One request of a remote to the host, with its client's own code.
tvn::remote::Answer ask(RemoteRig &rig, tvn::remote::Request request) {
  return tvn::test::waitFor(rig.connection().send(std::move(request)));
}

// A poll of another remote ("other"), which registers it under `name`.
tvn::remote::Answer otherPolls(RemoteRig &rig, const QString &name) {
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("cid"), QStringLiteral("other"));
  query.addQueryItem(QStringLiteral("cname"), name);
  query.addQueryItem(QStringLiteral("native"), QStringLiteral("1"));
  tvn::remote::Request request;
  request.url = rig.connection().api(QStringLiteral("/api/state"), query);
  return ask(rig, request);
}

// The remote's poll as it sends it: its query, the tag it holds, gzip.
tvn::remote::Answer pollWithTag(RemoteRig &rig, const QByteArray &tag) {
  tvn::remote::Request request;
  request.url = rig.connection().pollUrl();
  request.ifNoneMatch = tag;
  request.acceptGzip = true;
  return ask(rig, request);
}

// Until the host's clock has moved on by a millisecond: a registration after
// it sets a later last-seen time.
void letLastSeenMove() {
  const double before = tvn::records::nowMarker();
  QTRY_VERIFY(tvn::records::nowMarker() > before);
}

// Whether the host lists the remote `id` as online.
bool listedOnline(TenvaroDesktopPageState &host, const QString &id) {
  for (const auto &row : host.server()->nativeRemoteSnapshot())
    if (row.value("id", std::string()) == id.toStdString()) return row.value("online", false);
  return false;
}

// Passes bytes between the remote and the host unchanged; counts the
// connections the remote opened and, of them, those that carried reads of
// the state document (its polls and heartbeats), and those reads.
class CountingRelay : public QObject {
 public:
  explicit CountingRelay(quint16 hostPort) {
    connect(&m_server, &QTcpServer::newConnection, this, [this, hostPort] {
      while (QTcpSocket *remote = m_server.nextPendingConnection()) {
        ++accepted;
        remote->setParent(this);
        auto *host = new QTcpSocket(this);
        auto carriedState = std::make_shared<bool>(false);
        connect(remote, &QTcpSocket::readyRead, host, [this, remote, host, carriedState] {
          const QByteArray bytes = remote->readAll();
          if (const int reads = int(bytes.count("GET /api/state?")); reads > 0) {
            stateReads += reads;
            if (!std::exchange(*carriedState, true)) ++stateConnections;
          }
          host->write(bytes);  // held until the host's side is connected
        });
        connect(host, &QTcpSocket::readyRead, remote, [remote, host] { remote->write(host->readAll()); });
        connect(remote, &QTcpSocket::disconnected, host, [host] { host->disconnectFromHost(); });
        connect(host, &QTcpSocket::disconnected, remote, [remote] { remote->disconnectFromHost(); });
        host->connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), hostPort);
      }
    });
    m_server.listen(QHostAddress(QStringLiteral("127.0.0.3")), 0);
  }
  QUrl url() const { return QUrl("http://127.0.0.3:" + QString::number(m_server.serverPort())); }
  int accepted = 0;
  int stateConnections = 0;
  int stateReads = 0;

 private:
  QTcpServer m_server;
};

}  // namespace

class RemoteHostTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
    tvn::test::failOnQmlWarnings();
  }

  void renamedCutArrivesAsOneRow() {
    auto host = startHost();
    QVERIFY(host->server()->serverRunning());
    TvnTestAccess::setTeams(*host->teams(), {teamWithCuts("a", 3), teamWithCuts("b", 2)}, QStringLiteral("a"));

    RemoteRig rig;
    rig.connection().switchServer(addressOf(*host));
    rig.poll();
    QVERIFY(rig.connection().connected());
    TvnCutListModel *cuts = rig.mirror().cuts();
    QCOMPARE(cuts->rowCount(), 3);

    tvn::test::QmlWindow window(900, 700);
    window.view().rootContext()->setContextProperty(QStringLiteral("mirror"), &rig.mirror());
    QQuickItem *panel = window.load(R"(CutsPanel {
        anchors.fill: parent
        hasTeam: true
        teamId: mirror.currentTeamId
        cuts: mirror.cuts
        cutCount: mirror.cuts.count
        extraTracks: mirror.extraTracks
        extraTrackCount: mirror.extraTracks.count
        cutStudioMode: true
    })");
    QVERIFY(panel);
    QTRY_VERIFY(child(panel, "cut-card-2"));
    QQuickItem *field = child(child(panel, "cut-card-1"), "cut-name-field");
    window.view().requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&window.view()));
    window.click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(&window.view(), Qt::Key_End);
    for (const char c : std::string(" neu")) QTest::keyClick(&window.view(), c);
    QCOMPARE(field->property("text").toString(), QStringLiteral("Cut B neu"));

    QSignalSpy resets(cuts, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(cuts, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(cuts, &QAbstractItemModel::dataChanged);
    TvnTeamPtr team = host->teams()->currentTeam();
    TvnSegments renamed = team->segments;
    renamed[0] = renamed[0].copyWith({.name = QStringLiteral("Intro")});
    host->teams()->putTeam(team->copyWith({.segments = renamed}));
    rig.poll();
    QCOMPARE(cuts->data(cuts->index(0), TvnCutListModel::NameRole).toString(), QStringLiteral("Intro"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
    QCOMPARE(resets.count() + inserted.count(), 0);
    QTRY_COMPARE(child(panel, "cut-card-0")->property("name").toString(), QStringLiteral("Intro"));

    for (int i = 0; i < 100; ++i) rig.poll();
    QCOMPARE(resets.count() + inserted.count(), 0);
    QVERIFY(field->hasActiveFocus());
    QCOMPARE(field->property("text").toString(), QStringLiteral("Cut B neu"));
    QCOMPARE(rig.connection().pollFailures(), 0);
  }

  // The tag names what a remote can act on. While nothing but the remotes'
  // last-seen times moves (each poll moves its own), a remote polling with
  // its tag gets 304; a remote going offline, a rename, a master change and a
  // team edit each give 200 with a new tag, and the remote's next poll at its
  // pace applies the change.
  void tagFollowsWhatARemoteCanActOn_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("another remote goes offline") << "offline";
    QTest::newRow("another remote is renamed") << "rename";
    QTest::newRow("the master changes") << "master";
    QTest::newRow("a team is edited") << "team";
  }
  void tagFollowsWhatARemoteCanActOn() {
    QFETCH(QString, change);
    auto host = startHost();
    TvnTestAccess::setTeams(*host->teams(), {teamWithCuts("a", 3), teamWithCuts("b", 2)}, QStringLiteral("a"));
    RemoteRig rig;
    rig.connection().switchServer(addressOf(*host));
    QCOMPARE(otherPolls(rig, QStringLiteral("Tablet 2")).status, 200);
    rig.poll();
    QVERIFY(rig.connection().connected());
    const QByteArray tag = rig.connection().stateEtag().value_or(QByteArray());
    QVERIFY(!tag.isEmpty());

    for (int i = 0; i < 3; ++i) {
      letLastSeenMove();
      QCOMPARE(otherPolls(rig, QStringLiteral("Tablet 2")).status, 200);
      letLastSeenMove();
      const tvn::remote::Answer unchanged = pollWithTag(rig, tag);
      QCOMPARE(unchanged.status, 304);
      QCOMPARE(unchanged.etag, tag);
      QVERIFY(unchanged.body.isEmpty());
    }
    // A reader without the tag gets the last-seen times as they are now.
    const double seen = tvn::records::nowMarker();
    const auto whole = tvn::parseJson(QByteArrayView(otherPolls(rig, QStringLiteral("Tablet 2")).body));
    QVERIFY(whole && whole->is_object());
    bool listed = false;
    for (const auto &row : (*whole)["remotes"])
      if (row["id"] == "other") listed = row["lastSeen"].get<double>() >= seen;
    QVERIFY2(listed, "the other remote's last-seen time is not the one of its last poll");

    if (change == "offline") {
      tvn::remote::Request leave;
      leave.method = "POST";
      leave.url = rig.connection().api(QStringLiteral("/api/remote_disconnect"));
      leave.body = R"({"cid":"other","cname":"Tablet 2","native":true})";
      QCOMPARE(ask(rig, leave).status, 200);
      QVERIFY(!listedOnline(*host, QStringLiteral("other")));
    } else if (change == "rename") {
      QCOMPARE(otherPolls(rig, QStringLiteral("Tablet Halle B")).status, 200);
    } else if (change == "master") {
      host->server()->setNativeRemoteRole({{"id", "other"}, {"role", "master"}});
    } else {
      TvnTeamPtr team = host->teams()->currentTeam();
      host->teams()->putTeam(team->copyWith({.name = QStringLiteral("Alpha neu")}));
    }
    const tvn::remote::Answer changed = pollWithTag(rig, tag);
    QCOMPARE(changed.status, 200);
    QVERIFY(!changed.etag.isEmpty());
    QVERIFY(changed.etag != tag);

    rig.poll();
    QCOMPARE(rig.connection().stateEtag(), std::optional<QByteArray>(changed.etag));
    if (change == "master") QCOMPARE(rig.mirror().masterRemoteId(), QStringLiteral("other"));
    if (change == "team") QCOMPARE(rig.mirror().currentTeamName(), QStringLiteral("Alpha neu"));
    // And from then on unchanged again.
    letLastSeenMove();
    QCOMPARE(pollWithTag(rig, changed.etag).status, 304);
  }

  // Once connected, the remote's polls and heartbeats go over the kept
  // connection of its client: none after the first opens another. (Its
  // check for team offers is a request of its own, on a connection of its own.)
  void pollsAndHeartbeatsKeepTheirConnection() {
    auto host = startHost();
    TvnTestAccess::setTeams(*host->teams(), {teamWithCuts("a", 3)}, QStringLiteral("a"));
    CountingRelay relay(host->server()->fields().boundPort);
    RemoteRig rig;
    rig.connection().switchServer(relay.url());
    rig.connection().startHeartbeat();
    QTRY_COMPARE(rig.connection().heartbeatCount(), 1);
    QTRY_VERIFY(!rig.connection().heartbeatInFlight());
    rig.poll();
    QVERIFY(rig.connection().connected());
    QCOMPARE(relay.stateConnections, 1);

    for (int i = 1; i <= 20; ++i) {
      rig.poll();
      rig.heartbeatTimer().fire();
      QTRY_COMPARE(rig.connection().heartbeatCount(), 1 + i);
      QTRY_VERIFY(!rig.connection().heartbeatInFlight());
    }
    // A change still arrives over it.
    TvnTeamPtr team = host->teams()->currentTeam();
    host->teams()->putTeam(team->copyWith({.name = QStringLiteral("Alpha neu")}));
    rig.poll();
    QCOMPARE(rig.mirror().currentTeamName(), QStringLiteral("Alpha neu"));
    QCOMPARE(rig.connection().pollFailures(), 0);
    QVERIFY2(relay.stateReads >= 43, qPrintable(QString::number(relay.stateReads)));
    QCOMPARE(relay.stateConnections, 1);
  }

  // A tapped cut plays on the host and the mirror confirms it; once the host
  // names another remote master, the next tap is refused here and nothing
  // is sent.
  void commandsOnARealHost() {
    tvn::test::host::HostPageFixture::writeTone(tvn::paths::localLibraryRoot() + "/tone.wav", 30);
    auto host = startHost();
    tvn::Json team = {{"id", "a"},
                      {"name", "A"},
                      {"track", "tone.wav"},
                      {"segments", {{{"name", "Eins"}, {"start", 2.5}, {"end", 9}, {"syncId", "s1"}}}}};
    TvnTestAccess::setTeams(*host->teams(), {TvnTeam::fromJson(team)}, QStringLiteral("a"));
    tvn::test::waitFor(host->playback()->ensureMainTrackLoaded());

    RemoteRig rig;
    rig.connection().switchServer(addressOf(*host));
    rig.poll();
    QVERIFY(rig.connection().connected());
    tvn::runToEnd(rig.actions().dispatchRemoteAction("play_cut", {{"index", 0}}));
    QCOMPARE(rig.mirror().activeCutIndexOrNone(), 0);  // at once, before the host's state
    QTRY_VERIFY_WITH_TIMEOUT(host->playback()->mainPlaying(), 10000);
    rig.clock->advanceMs(1000);  // past the hold of the playing flags
    QTRY_VERIFY(!rig.connection().pollInFlight());
    rig.poll();
    QVERIFY(rig.mirror().mainPlaying());
    QCOMPARE(rig.mirror().activeCutIndexOrNone(), 0);
    QVERIFY(rig.mirror().mainPositionMs() >= 2500);

    TvnTestAccess::server(*host->server()).masterRemoteId = QStringLiteral("another");
    rig.poll();
    QVERIFY(!rig.mirror().remoteControlAllowed());
    QSignalSpy notices(rig.page->screens(), &TvnRemoteScreens::remoteNotice);
    const auto before = rig.mirror().fields();
    tvn::runToEnd(rig.actions().dispatchRemoteAction("stop_cut"));
    QCOMPARE(notices.count(), 1);
    QCOMPARE(notices.first().first().toString(), QStringLiteral("Nur das Master-Remote darf diese Aktion ausführen."));
    QVERIFY(rig.mirror().fields() == before);
    QVERIFY(host->playback()->mainPlaying());
    tvn::test::waitFor(host->playback()->resetMain());
  }

  // Switching to player mode tells the host first: it lists the remote
  // offline before player mode is asked for. The page's end does the same
  // at once, though the page is gone.
  void leavingTakesTheRemoteOffline() {
    auto host = startHost();
    RemoteRig rig;
    rig.connection().switchServer(addressOf(*host));
    rig.poll();
    QVERIFY(listedOnline(*host, "linux-test"));
    std::optional<bool> onlineWhenAsked;
    connect(rig.page.get(), &TenvaroAndroidNativeRemotePageState::playerModeWanted, this,
            [&] { onlineWhenAsked = listedOnline(*host, "linux-test"); });
    rig.page->switchToStandalone();
    QTRY_VERIFY(onlineWhenAsked.has_value());
    QCOMPARE(*onlineWhenAsked, false);
    QVERIFY(!rig.connection().hostSet());

    RemoteRig other;
    other.connection().setIdentity("linux-other", "Tablet 2");
    other.connection().switchServer(addressOf(*host));
    other.poll();
    QVERIFY(listedOnline(*host, "linux-other"));
    other.page.reset();
    QTRY_VERIFY(!listedOnline(*host, "linux-other"));
  }
};

QObject *makeRemoteHostTest() { return new RemoteHostTest; }

#include "tst_remote_host.moc"
