// Switching hosts from a connected remote: the page opens only while the
// host is idle, the chosen host is checked with the remote's identity, and
// only then replaces the old one, whose mirror, timers and pending values go.

#include "remote_test_support.h"
#include "server_selection_page.h"
#include "tvn_async.h"
#include "tvn_test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <qcoro/qcorosignal.h>

using tvn::Json;
using namespace std::chrono;
using namespace tvn::test::remote;

namespace {

const QString kBusy = QStringLiteral("Bitte die Wiedergabe oder Cut-Aufnahme am bisherigen Server zuerst beenden.");
const QString kUnavailable = QStringLiteral(
    "Dieser Server ist gerade nicht erreichbar oder liefert keine gültigen Tenvaro-Daten. Die bisherige Verbindung "
    "bleibt bestehen.");

Json hostDoc(const std::string &name, const std::string &serverId, const std::string &team) {
  return {{"serverKind", "norv-native"},
          {"teams", Json::array({{{"id", team}, {"name", team}}})},
          {"currentId", team},
          {"hostName", name},
          {"stageLinkServerId", serverId},
          {"server_ts", 5},
          {"teams_ts", "7"}};
}

int noticesTo(const StandInHost &host) {
  int n = 0;
  for (const auto &r : host.received) n += r.method == "POST" && r.target.startsWith("/api/remote_disconnect");
  return n;
}

// A remote connected to host A, whose selection page the test drives.
struct Switching {
  StandInHost a;
  StandInHost b;
  RemoteRig rig;
  Json docA = hostDoc("Halle A", "sid-a", "a1");
  QList<QPointer<TvnServerSelectionPageState>> pages;
  QList<QPointer<TvnServerDiscovery>> discoveries;
  QStringList notices;
  // What the user does on the page once it shows.
  std::function<void(TvnServerSelectionPageState &)> onPage;
  bool done = false;

  Switching() {
    a.answerAlways([this](QTcpSocket *socket, const StandInHost::Received &r) {
      StandInHost::json(tvn::jsonToBytes(docA))(socket, r);
    });
    rig.connection().switchServer(a.url());
    rig.mirror().applyState(docA, 0);
    rig.connection().pollSucceeded();
    TvnRemoteServerSelection &selection = *rig.page->serverSelection();
    selection.setDiscoveryFactory([this] {
      auto *discovery = new TvnServerDiscovery([](const QUrl &) { return std::vector<QUrl>{}; });
      discoveries << discovery;
      return discovery;
    });
    selection.setPageOpener([this](TvnServerSelectionPageState *shown) -> QCoro::Task<> {
      QPointer<TvnServerSelectionPageState> page(shown);
      pages << page;
      if (onPage) onPage(*shown);
      if (page && !page->closed()) {
        auto closing = qCoro(shown, &TvnServerSelectionPageState::finished);
        co_await closing;
      }
    });
    QObject::connect(rig.page->screens(), &TvnRemoteScreens::remoteNotice, rig.page->screens(),
                     [this](const QString &text) { notices << text; });
  }
  void start() {
    tvn::startDetached([](Switching *s) -> QCoro::Task<> {
      auto opening = s->rig.flows().openServerSelection();
      co_await opening;
      s->done = true;
    }(this));
  }
  void choose(const StandInHost &host) {
    onPage = [url = host.url().toString()](TvnServerSelectionPageState &page) { page.submit(url); };
  }
};

}  // namespace

class RemoteSwitchTest : public QObject {
  Q_OBJECT

 private slots:
  // The chosen host is mirrored at once from its answer; the old host's
  // flights count no more; heartbeat now, poll after 650 ms; the old host
  // hears that the remote left; the address is stored.
  void switchToCheckedHost() {
    Switching s;
    s.b.answerAlways(StandInHost::json(tvn::jsonToBytes(hostDoc("Halle B", "sid-b", "b1"))));
    s.rig.connection().setPollInFlight(true);
    const int generation = s.rig.connection().connectionGeneration();
    s.choose(s.b);
    s.start();
    QTRY_VERIFY(s.done);
    QCOMPARE(s.pages.size(), 1);
    QCOMPARE(s.rig.connection().serverUri(), std::optional<QUrl>(s.b.url()));
    QCOMPARE(s.rig.connection().serverAddressText(), TvnRemoteConnection::addressText(s.b.url()));
    QVERIFY(s.rig.connection().connected());
    QVERIFY(s.rig.connection().connectionGeneration() > generation);
    QCOMPARE(s.rig.mirror().hostName(), QStringLiteral("Halle B"));
    QCOMPARE(s.rig.mirror().hostStageLinkServerId(), QStringLiteral("sid-b"));
    QCOMPARE(s.rig.mirror().teams().size(), std::size_t(1));
    QCOMPARE(s.rig.mirror().teams().front()->id, QStringLiteral("b1"));
    QCOMPARE(s.rig.connection().lastServerTs(), 5.0);
    QCOMPARE(s.rig.connection().lastTeamsTs(), 7.0);
    QVERIFY(s.rig.heartbeatTimer().active());
    QVERIFY(s.rig.pollTimer().active());
    QCOMPARE(s.rig.pollTimer().delay, 650ms);
    QCOMPARE(s.rig.preferences->getString(TvnRemoteConnection::kLastServerKey).value_or(QString()),
             TvnRemoteConnection::addressText(s.b.url()));
    // The check carried the remote's identity.
    const QUrlQuery asked(QUrl(QString::fromUtf8(s.b.received.at(0).target)));
    QCOMPARE(asked.queryItemValue("cid"), QStringLiteral("linux-test"));
    QCOMPARE(asked.queryItemValue("cname"), QStringLiteral("Tablet 1"));
    QCOMPARE(asked.queryItemValue("native"), QStringLiteral("1"));
    QTRY_COMPARE(noticesTo(s.a), 1);
    QVERIFY(!s.rig.page->serverSelection()->open());
    QTRY_VERIFY(!s.discoveries.at(0));
    QVERIFY(s.notices.isEmpty());
  }

  // Two addresses of one host: no notice, it would drop this remote. The
  // current host while not connected is checked and switched to afresh,
  // without a notice to itself.
  void sameHostSendsNoNotice() {
    {
      Switching s;
      s.b.answerAlways(StandInHost::json(tvn::jsonToBytes(hostDoc("Halle A", "sid-a", "a2"))));
      s.choose(s.b);
      s.start();
      QTRY_VERIFY(s.done);
      QCOMPARE(s.rig.connection().serverUri(), std::optional<QUrl>(s.b.url()));
      // The heartbeat to B went out after the notice would have.
      QTRY_VERIFY(s.b.received.size() >= 2);
      QCOMPARE(noticesTo(s.a), 0);
    }
    Switching s;
    s.rig.connection().pollFailed();
    const int generation = s.rig.connection().connectionGeneration();
    s.docA = hostDoc("Halle A neu", "sid-a", "a9");
    s.choose(s.a);
    s.start();
    QTRY_VERIFY(s.done);
    QVERIFY(s.rig.connection().connectionGeneration() > generation);
    QVERIFY(s.rig.connection().connected());
    QCOMPARE(s.rig.mirror().teams().front()->id, QStringLiteral("a9"));
    QTRY_VERIFY(s.a.received.size() >= 2);
    QCOMPARE(noticesTo(s.a), 0);
  }

  // The connected current host closes the page and changes nothing.
  void connectedCurrentHostChangesNothing() {
    Switching s;
    const int generation = s.rig.connection().connectionGeneration();
    s.choose(s.a);
    s.start();
    QTRY_VERIFY(s.done);
    QCOMPARE(s.rig.connection().connectionGeneration(), generation);
    QCOMPARE(s.a.received.size(), 0);
    QCOMPARE(s.rig.mirror().teams().front()->id, QStringLiteral("a1"));
  }

  // A check that fails, also for a team entry that is no object, keeps the
  // page with its line and the old host's mirror; back leaves all as it was.
  void failedCheckKeepsConnection_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("404") << QByteArray();
    QTest::newRow("team entry no object")
        << tvn::jsonToBytes(Json{{"serverKind", "norv-native"}, {"teams", Json::array({1})}, {"hostName", "B"}});
  }
  void failedCheckKeepsConnection() {
    QFETCH(QByteArray, answer);
    Switching s;
    s.b.answerAlways(answer.isEmpty() ? StandInHost::json("{}", 404) : StandInHost::json(answer));
    s.choose(s.b);
    s.start();
    QTRY_COMPARE(s.pages.size(), 1);
    QTRY_COMPARE(s.pages[0]->errorText(), kUnavailable);
    QVERIFY(!s.pages[0]->closed());
    QCOMPARE(s.rig.connection().serverUri(), std::optional<QUrl>(s.a.url()));
    QCOMPARE(s.rig.mirror().hostName(), QStringLiteral("Halle A"));
    QVERIFY(s.rig.page->serverSelection()->open());
    s.pages[0]->leave();
    QTRY_VERIFY(s.done);
    QCOMPARE(s.rig.connection().serverUri(), std::optional<QUrl>(s.a.url()));
    QVERIFY(!s.rig.page->serverSelection()->open());
    QCOMPARE(noticesTo(s.a), 0);
  }

  // A busy host: the notice and no page; busy by the time the page closes,
  // or another host set meanwhile: no switch.
  void busyOrChangedMeanwhile_data() {
    QTest::addColumn<QString>("flag");
    QTest::addColumn<bool>("whilePageOpen");
    for (const char *flag : {"mainPlaying", "isCmPlaying", "specialPlaying", "activeExtraTrackId", "cutCaptureActive"})
      QTest::newRow(flag) << QString::fromLatin1(flag) << false;
    QTest::newRow("busy after close") << "mainPlaying" << true;
    QTest::newRow("host changed meanwhile") << "" << true;
  }
  void busyOrChangedMeanwhile() {
    QFETCH(QString, flag);
    QFETCH(bool, whilePageOpen);
    Switching s;
    s.b.answerAlways(StandInHost::json(tvn::jsonToBytes(hostDoc("Halle B", "sid-b", "b1"))));
    Json busy = s.docA;
    if (flag == "activeExtraTrackId") busy[flag.toStdString()] = "x1";
    else if (!flag.isEmpty()) busy[flag.toStdString()] = true;
    const QUrl other("http://127.0.0.1:9");
    auto makeBusy = [&] {
      if (flag.isEmpty()) s.rig.connection().switchServer(other);
      else s.rig.mirror().applyState(busy, 0);
    };
    if (whilePageOpen) {
      s.onPage = [&, url = s.b.url().toString()](TvnServerSelectionPageState &page) {
        makeBusy();
        page.submit(url);
      };
    } else {
      makeBusy();
    }
    s.start();
    QTRY_VERIFY(s.done);
    QCOMPARE(s.pages.size(), whilePageOpen ? 1 : 0);
    QCOMPARE(s.notices, flag.isEmpty() ? QStringList{} : QStringList{kBusy});
    QCOMPARE(s.rig.connection().serverUri(), std::optional<QUrl>(flag.isEmpty() ? other : s.a.url()));
    QCOMPARE(s.rig.mirror().hostName(), QStringLiteral("Halle A"));
    QVERIFY(!s.rig.page->serverSelection()->open());
    QCOMPARE(noticesTo(s.a), 0);
  }
};

QObject *makeRemoteSwitchTest() { return new RemoteSwitchTest; }

#include "tst_remote_switch.moc"
