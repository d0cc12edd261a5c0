// Finding and watching peer hosts: the probe list built from the listed
// addresses, what a probe accepts, the heartbeat's status and log lines, and
// discovery passes between real hosts on 127.0.0.2/3/4 with the pairing
// question answered in its real dialog.

#include "host_test_access.h"
#include "dialog_test_support.h"
#include "host_test_support.h"
#include "peer_discovery.h"
#include "peer_heartbeat.h"
#include "peer_hosts.h"
#include "tvn_async.h"
#include "tvn_dialog_host.h"
#include "tvn_locale_controller.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using tvn::Json;
using tvn::test::host::fake;
using namespace std::chrono_literals;

namespace {

// A peer whose /api/state answer the test sets: a status, a body and a delay.
class ScriptedState : public QObject {
 public:
  int status = 200;
  QByteArray body;
  std::chrono::milliseconds delay{0};
  int requests = 0;

  explicit ScriptedState(const char *address) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          if (!socket->readAll().contains("\r\n\r\n")) return;
          ++requests;
          const QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) +
                                    " X\r\nContent-Type: application/json\r\nContent-Length: " +
                                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
          QPointer<QTcpSocket> guard(socket);
          QTimer::singleShot(delay, socket, [guard, answer] {
            if (!guard) return;
            guard->write(answer);
            guard->disconnectFromHost();
          });
        });
      }
    });
    QVERIFY(m_server.listen(QHostAddress(QString::fromLatin1(address)), 0));
  }
  QUrl uri() const { return QUrl("http://" + m_server.serverAddress().toString() + ":" + QString::number(m_server.serverPort())); }
  QString base() const { return uri().toString(); }
  void answerState(const char *serverId, const char *hostName = "Halle") {
    status = 200;
    body = tvn::jsonToBytes(
        Json{{"serverKind", "norv-native"}, {"teams", Json::array()}, {"hostName", hostName}, {"stageLinkServerId", serverId}});
  }

 private:
  QTcpServer m_server;
};

QUrl uriOf(TenvaroDesktopPageState &host) { return QUrl(baseOf(host)); }

// An address where nothing listens: connections are refused at once.
QUrl deadUri(int i) { return QUrl(QStringLiteral("http://127.0.0.%1:1").arg(20 + i)); }

// Passes whose syncs the test only counts, peer by peer.
void recordSyncPasses(TenvaroDesktopPageState &host, QStringList &passes) {
  host.peerSync()->setStageLinkSyncRunner([&passes](bool, QString address) -> QCoro::Task<> {
    passes << address;
    co_return;
  });
  host.peerSync()->setStageLinkSyncStarter([&passes](bool, QString address) { passes << address; });
}

int linesWith(TenvaroDesktopPageState &host, const QString &text) {
  int n = 0;
  for (const QString &line : host.log()->logLines()) n += line.contains(text) ? 1 : 0;
  return n;
}

QObject *pairingDialog() {
  QObject *top = TvnDialogHost::instance().topDialog();
  return top && top->objectName() == QLatin1String("stage-link-pairing-dialog") ? top : nullptr;
}

// A window the pairing question opens in, as in the program.
struct DialogWindow {
  tvn::test::QmlWindow window{1280, 800};
  DialogWindow() {
    window.load(QStringLiteral("Item {}"));
    TvnDialogHost::instance().setWindow(&window.view(), window.view().engine());
  }
  ~DialogWindow() { tvn::test::closeDialogsAndLeaveWindow(); }
  // Waits for the question and clicks one of its buttons.
  bool answer(const char *button) {
    if (!QTest::qWaitFor([] { return pairingDialog() && pairingDialog()->property("opened").toBool(); }, 5000)) return false;
    QQuickItem *item = tvn::test::shownItem(&window.view(), QString("stage-link-pairing-") + button);
    if (!item) return false;
    tvn::test::clickItem(&window.view(), item);
    return QTest::qWaitFor([] { return !pairingDialog(); }, 5000);
  }
};

// Runs one pass and waits for its end (questions answered meanwhile by the test).
void startPass(TenvaroDesktopPageState &host) {
  tvn::startDetached(host.peerSync()->discoverStageLinkPeer(), QStringLiteral("pass"));
}
bool passEnded(TenvaroDesktopPageState &host) {
  return QTest::qWaitFor([&host] { return !TvnTestAccess::peerSync(*host.peerSync()).stageLinkDiscoveryRunning; }, 10000);
}

}  // namespace

class PeerDiscoveryTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  void init() { m_root = tvn::test::host::isolatedHost(); }
  void cleanup() {
    tvn::peers::setInterfaceAddressLister(nullptr);
    tvn::peers::setProbeRequester(nullptr);
  }

  // The probe list: each /24 of a usable listed address once, in listed
  // order, without the machine's own addresses.
  void candidatesFromListedAddresses() {
    struct Case {
      const char *name;
      QStringList listed;
      int count;
      QStringList first;
      QStringList absent;
    };
    const Case cases[] = {
        {"two networks", {"192.168.1.5", "10.0.0.7"}, 506,
         {"http://192.168.1.1:8000", "http://192.168.1.2:8000"}, {"http://192.168.1.5:8000", "http://10.0.0.7:8000"}},
        {"two own addresses in one network", {"192.168.1.5", "192.168.1.9", "192.168.1.77"}, 251, {"http://192.168.1.1:8000"},
         {"http://192.168.1.9:8000", "http://192.168.1.77:8000"}},
        {"loopback, link-local, IPv6 and empty", {"127.0.0.1", "169.254.3.4", "fe80::1", "2001:db8::7", "", "10.1"}, 0, {}, {}},
        {"only usable ones anchor", {"fe80::1", "127.0.1.1", "172.16.4.200"}, 253, {"http://172.16.4.1:8000"},
         {"http://172.16.4.200:8000"}},
    };
    for (const Case &c : cases) {
      const std::vector<QUrl> uris = tvn::peers::stageLinkDiscoveryCandidatesFor(c.listed);
      QVERIFY2(int(uris.size()) == c.count, c.name);
      QStringList texts;
      for (const QUrl &u : uris) texts << u.toString();
      for (int i = 0; i < c.first.size(); ++i) QVERIFY2(texts.value(i) == c.first[i], c.name);
      for (const QString &own : c.absent) QVERIFY2(!texts.contains(own), c.name);
    }
    // The second network follows the first, hosts ascending.
    const auto two = tvn::peers::stageLinkDiscoveryCandidatesFor({"192.168.1.5", "10.0.0.7"});
    QCOMPARE(two[253].toString(), QString("http://10.0.0.1:8000"));
    QCOMPARE(two.back().toString(), QString("http://10.0.0.254:8000"));

    // Listing fails: a log line, then the server's LAN address anchors the scan.
    auto host = hostOn("127.0.0.2", "tvn-a", false);
    tvn::peers::setInterfaceAddressLister([]() -> QStringList { throw std::runtime_error("no netlink"); });
    host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{{"eth0", "192.168.5.20"}}; });
    auto fallback = tvn::test::waitFor(host->peerSync()->stageLinkDiscoveryCandidates());
    QCOMPARE(int(fallback.size()), 253);
    QVERIFY(std::none_of(fallback.begin(), fallback.end(), [](const QUrl &u) { return u.host() == "192.168.5.20"; }));
    QCOMPARE(linesWith(*host, "Stage-Link-Netzwerkadressen konnten nicht gelesen werden: no netlink"), 1);
    // ... and a LAN address that is no use gives nothing to probe.
    host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{}; });
    QVERIFY(tvn::test::waitFor(host->peerSync()->stageLinkDiscoveryCandidates()).empty());
    // The library on its own lists no interfaces at all.
    tvn::peers::setInterfaceAddressLister(nullptr);
    QVERIFY(tvn::test::waitFor(host->peerSync()->stageLinkDiscoveryCandidates()).empty());
  }

  // What a probe accepts: a state document of this application from another
  // host, in time and with a success status.
  void probeAnswers() {
    auto host = hostOn("127.0.0.2", "tvn-own", false);
    ScriptedState peer("127.0.0.5");
    struct Case {
      const char *name;
      int status;
      QByteArray body;
      std::chrono::milliseconds delay;
      bool found;
    };
    auto doc = [](Json extra) {
      Json d{{"serverKind", "norv-native"}, {"teams", Json::array()}, {"hostName", "  Halle 2 "}};
      d.update(extra);
      return tvn::jsonToBytes(d);
    };
    const Case cases[] = {
        {"a host of ours", 200, doc({{"stageLinkServerId", "tvn-b"}}), 0ms, true},
        {"no JSON", 200, "<html>router</html>", 0ms, false},
        {"a JSON list", 200, "[1]", 0ms, false},
        {"another server kind", 200, doc({{"serverKind", "other"}}), 0ms, false},
        {"teams not a list", 200, doc({{"teams", Json::object()}}), 0ms, false},
        {"the own server id", 200, doc({{"stageLinkServerId", "tvn-own"}}), 0ms, false},
        {"204 without body", 204, "", 0ms, false},
        {"500 with a document", 500, doc(Json::object()), 0ms, false},
        {"answer after 650 ms", 200, doc(Json::object()), 900ms, false},
    };
    for (const Case &c : cases) {
      peer.status = c.status;
      peer.body = c.body;
      peer.delay = c.delay;
      const auto found = tvn::test::waitFor(host->peerSync()->probeStageLinkCandidate(peer.uri()));
      QVERIFY2(found.has_value() == c.found, c.name);
    }
    peer.delay = 0ms;
    peer.status = 200;
    peer.body = doc({{"stageLinkServerId", " tvn-b "}});
    auto found = tvn::test::waitFor(host->peerSync()->probeStageLinkCandidate(peer.uri()));
    QVERIFY(found);
    QCOMPARE(found->hostName, QString("Halle 2"));
    QCOMPARE(found->stageLinkServerId, QString(" tvn-b "));  // kept as sent
    QCOMPARE(found->address(), peer.base());
    QCOMPARE(stageLinkPairingSessionKey(found->stageLinkServerId, found->address()), QString("server:tvn-b"));
    peer.body = doc({{"hostName", " "}});
    found = tvn::test::waitFor(host->peerSync()->probeStageLinkCandidate(peer.uri()));
    QCOMPARE(found->hostName, QString("127.0.0.5"));
    QCOMPARE(stageLinkPairingSessionKey(found->stageLinkServerId, found->address()), "address:" + peer.base());

    // Until the program installs its own, nothing outside loopback is asked.
    const int before = peer.requests;
    QVERIFY(!tvn::test::waitFor(host->peerSync()->probeStageLinkCandidate(QUrl("http://198.51.100.7:8000"))));
    bool refused = false;
    try {
      tvn::test::waitFor(tvn::peers::sendProbe({.url = QUrl("http://198.51.100.7:8000/api/state")}));
    } catch (const tvn::peers::PeerRequestFailed &) {
      refused = true;
    }
    QVERIFY(refused);
    QCOMPARE(peer.requests, before);
  }

  // One check after another against scripted peers: the status, its log
  // lines and which peers get a sync pass.
  void heartbeatStatusAndLogLines() {
    auto host = hostOn("127.0.0.2", "tvn-a", false);
    ScriptedState b("127.0.0.5");
    ScriptedState c("127.0.0.6");
    QStringList passes;
    recordSyncPasses(*host, passes);
    auto &f = TvnTestAccess::peerSync(*host->peerSync());
    const QString notReachable = "Vozad Idod: Partner derzeit nicht erreichbar; Wiederverbindung läuft im Hintergrund.";
    const QString back = "Vozad Idod: Partner wieder erreichbar.";
    f.stageLinkPeers = {b.base(), c.base()};
    f.stageLinkStatus = "Bereit";

    struct Step {
      const char *name;
      int bStatus;  // 0: B answers with a JSON list
      int cStatus;
      bool outbox;
      bool synced;
      bool playing;
      const char *status;
      int notReachableLines;
      int backLines;
      QStringList passes;
    };
    const QStringList both{b.base(), c.base()};
    const Step steps[] = {
        {"both answer, nothing synced yet", 200, 200, false, false, false, "Bereit", 0, 0, both},
        {"both answer after a sync", 200, 200, false, true, false, "Synchron", 0, 0, both},
        {"one answers", 200, 500, false, true, false, "Teilweise erreichbar", 0, 0, {b.base()}},
        {"one answers, events wait", 200, 500, true, true, false, "Warteschlange", 0, 0, {b.base()}},
        {"none answers", 0, 500, false, true, false, "Nicht erreichbar", 1, 0, {}},
        {"still none", 500, 500, false, true, false, "Nicht erreichbar", 1, 0, {}},
        {"one is back", 500, 200, false, true, false, "Teilweise erreichbar", 1, 1, {c.base()}},
        {"all lost again", 500, 500, false, true, false, "Nicht erreichbar", 2, 1, {}},
        {"back while playing: status, no pass", 200, 200, false, true, true, "Synchron", 2, 2, {}},
    };
    for (const Step &s : steps) {
      if (s.bStatus == 0) {
        b.status = 200;
        b.body = "[]";
      } else {
        b.answerState("tvn-b");
        b.status = s.bStatus;
      }
      c.answerState("tvn-a");  // C reports this host's own id: reachable, never mapped
      c.status = s.cStatus;
      f.stageLinkOutbox.clear();
      if (s.outbox) f.stageLinkOutbox.push_back(Json{{"id", "e1"}});
      f.stageLinkLastSyncAt = s.synced ? std::optional<QDateTime>(QDateTime::currentDateTime()) : std::nullopt;
      fake(host->playback()->mainPlayer())->setState(s.playing ? TvnAudioPlayer::State::Playing : TvnAudioPlayer::State::Paused);
      passes.clear();
      tvn::test::waitFor(host->peerSync()->checkStageLinkHeartbeat());
      QVERIFY2(host->peerSync()->status() == s.status, s.name);
      QVERIFY2(linesWith(*host, notReachable) == s.notReachableLines, s.name);
      QVERIFY2(linesWith(*host, back) == s.backLines, s.name);
      QVERIFY2(passes == s.passes, qPrintable(QString(s.name) + ": " + passes.join(',')));
      QVERIFY2(!f.stageLinkHeartbeatRunning, s.name);
    }
    fake(host->playback()->mainPlayer())->setState(TvnAudioPlayer::State::Paused);
    QCOMPARE(host->peerSync()->stageLinkServerIdForAddress(b.base()), QString("tvn-b"));
    QCOMPARE(host->peerSync()->stageLinkServerIdForAddress(c.base()), QString());
    QCOMPARE(int(f.stageLinkPeerServerIds.size()), 1);

    // A check does nothing while a sync pass or a delivery runs.
    f.stageLinkSyncRunning = true;
    const int requests = b.requests;
    tvn::test::waitFor(host->peerSync()->checkStageLinkHeartbeat());
    QCOMPARE(b.requests, requests);
    f.stageLinkSyncRunning = false;

    // The heartbeat maps a reported id to a new address but keeps the old
    // address a peer.
    ScriptedState moved("127.0.0.7");
    moved.answerState("tvn-b");
    f.stageLinkPeers << moved.base();
    tvn::test::waitFor(host->peerSync()->checkStageLinkHeartbeat());
    QCOMPARE(host->peerSync()->stageLinkServerIdForAddress(moved.base()), QString("tvn-b"));
    QVERIFY(f.stageLinkPeers.contains(b.base()));

    // Started with no peers: "Nicht verbunden", discovery on, no heartbeat ticks.
    f.stageLinkPeers.clear();
    host->peerSync()->startStageLinkHeartbeat();
    QCOMPARE(host->peerSync()->status(), QString("Nicht verbunden"));
    QVERIFY(!TvnTestAccess::stageLinkHeartbeatTimer(*host->peerSync()).isActive());
    QVERIFY(TvnTestAccess::stageLinkDiscoveryTimer(*host->peerSync()).isActive());
    QCOMPARE(TvnTestAccess::stageLinkDiscoveryTimer(*host->peerSync()).interval(), 60000);
    // With a peer the heartbeat ticks every 5 s.
    f.stageLinkPeers = {b.base()};
    host->peerSync()->startStageLinkHeartbeat();
    QCOMPARE(TvnTestAccess::stageLinkHeartbeatTimer(*host->peerSync()).interval(), 5000);
    QVERIFY(TvnTestAccess::stageLinkHeartbeatTimer(*host->peerSync()).isActive());
    host->dispose();
    QVERIFY(!TvnTestAccess::stageLinkHeartbeatTimer(*host->peerSync()).isActive());
    QVERIFY(!TvnTestAccess::stageLinkDiscoveryTimer(*host->peerSync()).isActive());
  }

  // The status words the settings show and which count as connected.
  void statusWords() {
    struct Case {
      const char *token, *english;
      bool connected;
    };
    const Case cases[] = {{"Nicht verbunden", "Disconnected", false}, {"Bereit", "Ready", true},
                          {"Synchronisiere...", "Synchronisiere...", false}, {"Synchron", "Synced", true},
                          {"Warteschlange", "Queued", false}, {"Teilweise erreichbar", "Partially reachable", true},
                          {"Nicht erreichbar", "Unavailable", false}, {"Entscheidung offen", "Decision pending", true},
                          {"Suche...", "Suche...", false}, {"Adresse ungültig", "Adresse ungültig", false}};
    for (const Case &c : cases) QCOMPARE(tvn::peers::stageLinkStatusShown(c.token), QString(c.token));
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    for (const Case &c : cases) {
      QCOMPARE(tvn::peers::stageLinkStatusShown(c.token), QString(c.english));
      QVERIFY2(tvn::peers::stageLinkStatusConnected(c.token) == c.connected, c.token);
    }
    TvnTestAccess::resetLocale();
  }

  // Real hosts found by a pass: a remembered id connects silently, a new host
  // is asked once per run, and each answer does what it says.
  void pairingQuestionAndItsAnswers() {
    DialogWindow dialogs;
    auto a = hostOn("127.0.0.2", "tvn-a");
    auto b = hostOn("127.0.0.3", "tvn-b");
    auto c = hostOn("127.0.0.4", "tvn-c");
    tvn::test::waitFor(b->server()->setHostName("Halle B"));
    tvn::test::waitFor(c->server()->setHostName("Halle C"));
    QStringList passes;
    recordSyncPasses(*a, passes);
    auto &f = TvnTestAccess::peerSync(*a->peerSync());
    TvnTestAccess::setDiscoveryCandidates(*a->peerSync(), {deadUri(1), uriOf(*b), uriOf(*c)});
    f.stageLinkAutoConnectServerIds = {"tvn-b"};

    // B is remembered: connected with no question; C is asked and declined.
    startPass(*a);
    QVERIFY(dialogs.answer("decline"));
    QVERIFY(passEnded(*a));
    QCOMPARE(linesWith(*a, "Vozad Idod: Automatisch mit Halle B verbunden: " + baseOf(*b)), 1);
    QCOMPARE(linesWith(*a, "Vozad Idod: Verbindung für diese Sitzung abgelehnt: " + baseOf(*c)), 1);
    QCOMPARE(a->peerSync()->peers(), QStringList{baseOf(*b)});
    QCOMPARE(a->peerSync()->peerAddress(), baseOf(*b));
    QCOMPARE(a->peerSync()->stageLinkServerIdForAddress(baseOf(*b)), QString("tvn-b"));
    QVERIFY(f.stageLinkPromptedPeers.contains("server:tvn-c"));
    QVERIFY(!f.stageLinkPromptedPeers.contains("server:tvn-b"));
    QVERIFY(passes.contains(baseOf(*b)));
    // The pass connected a host: the heartbeat restarted and a new pass ran,
    // which asked nobody (B is a peer, C was declined in this run).
    QVERIFY(TvnTestAccess::stageLinkHeartbeatTimer(*a->peerSync()).isActive());
    QVERIFY(passEnded(*a));
    tvn::test::waitFor(a->peerSync()->discoverStageLinkPeer());
    QVERIFY(!pairingDialog());
    QCOMPARE(a->peerSync()->peers(), QStringList{baseOf(*b)});

    // A fresh run (prompted hosts forgotten): "Verbinden" holds for this run
    // only; "Wenn verfügbar verbinden" is remembered, sorted.
    struct Answer {
      const char *button;
      const char *line;
      QStringList stored;
    };
    const Answer answers[] = {
        {"session", "Vozad Idod: Für diese Sitzung mit Halle C verbunden: ", {}},
        {"automatic", "Vozad Idod: Automatisch mit Halle C verbunden: ", {"tvn-b", "tvn-c", "tvn-z"}},
    };
    for (const Answer &an : answers) {
      f.stageLinkPromptedPeers.clear();
      f.stageLinkPeers = {baseOf(*b)};
      f.stageLinkAutoConnectServerIds = {"tvn-b", "tvn-z"};
      TvnPreferenceStore::instance().remove("tvn_vozad_idod_auto_connect_server_ids_v1");
      passes.clear();
      startPass(*a);
      QVERIFY2(dialogs.answer(an.button), an.button);
      QVERIFY(passEnded(*a));
      QVERIFY2(a->peerSync()->peers().contains(baseOf(*c)), an.button);
      QCOMPARE(a->peerSync()->peerAddress(), baseOf(*c));
      QCOMPARE(a->peerSync()->status(), QString("Bereit"));
      QVERIFY2(linesWith(*a, an.line + baseOf(*c)) >= 1, an.button);
      QCOMPARE(TvnPreferenceStore::instance().getStringList("tvn_vozad_idod_auto_connect_server_ids_v1").value_or(QStringList()),
               an.stored);
      QVERIFY(passes.contains(baseOf(*c)));
      QVERIFY(passEnded(*a));
    }
  }

  // A host without a server id can only be connected for this run, keyed by
  // its address; a remembered id met at a new address leaves its old address
  // behind; an answer after the page ended connects nothing but is remembered.
  void hostsWithoutIdMovedHostsAndLateAnswers() {
    DialogWindow dialogs;
    auto a = hostOn("127.0.0.2", "tvn-a");
    auto b = hostOn("127.0.0.3", "");
    QStringList passes;
    recordSyncPasses(*a, passes);
    auto &f = TvnTestAccess::peerSync(*a->peerSync());
    TvnTestAccess::setDiscoveryCandidates(*a->peerSync(), {uriOf(*b)});

    startPass(*a);
    QTRY_VERIFY(pairingDialog() && pairingDialog()->property("opened").toBool());
    QVERIFY(!tvn::test::shownItem(&dialogs.window.view(), "stage-link-pairing-automatic")->isEnabled());
    QVERIFY(dialogs.answer("session"));
    QVERIFY(passEnded(*a));
    QVERIFY(f.stageLinkPromptedPeers.contains("address:" + baseOf(*b)));
    QVERIFY(a->peerSync()->peers().contains(baseOf(*b)));
    QVERIFY(f.stageLinkPeerServerIds.empty());

    // The remembered C, known at an old address with back-off, turns up anew.
    auto c = hostOn("127.0.0.4", "tvn-c");
    QVERIFY(passEnded(*a));
    const QString old = "http://127.0.0.9:8000";
    f.stageLinkPeers = {old, baseOf(*b)};
    f.stageLinkPeerServerIds = {{"tvn-c", old}};
    f.stageLinkPeerFailures[old] = 3;
    f.stageLinkPeerRetryAt[old] = QDateTime::currentDateTime().addSecs(60);
    f.stageLinkAutoConnectServerIds = {"tvn-c"};
    TvnTestAccess::setDiscoveryCandidates(*a->peerSync(), {uriOf(*b), uriOf(*c)});
    tvn::test::waitFor(a->peerSync()->discoverStageLinkPeer());
    QVERIFY(!pairingDialog());
    QCOMPARE(a->peerSync()->peers(), (QStringList{baseOf(*b), baseOf(*c)}));
    QCOMPARE(a->peerSync()->stageLinkServerIdForAddress(baseOf(*c)), QString("tvn-c"));
    QVERIFY(!f.stageLinkPeerFailures.contains(old));
    QVERIFY(!f.stageLinkPeerRetryAt.contains(old));

    // A new host D is asked; the page ends before the answer.
    auto d = hostOn("127.0.0.5", "tvn-d");
    QVERIFY(passEnded(*a));
    TvnTestAccess::setDiscoveryCandidates(*a->peerSync(), {uriOf(*d)});
    startPass(*a);
    QTRY_VERIFY(pairingDialog() && pairingDialog()->property("opened").toBool());
    a->dispose();
    QVERIFY(dialogs.answer("automatic"));
    QVERIFY(passEnded(*a));
    QVERIFY(!a->peerSync()->peers().contains(baseOf(*d)));
    QVERIFY(f.stageLinkAutoConnectServerIds.contains("tvn-d"));
    QCOMPARE(TvnPreferenceStore::instance().getStringList("tvn_vozad_idod_auto_connect_server_ids_v1").value_or(QStringList()),
             (QStringList{"tvn-c", "tvn-d"}));
  }

  // Two hosts started together: the first pass finds nobody yet; one more
  // pass shortly after the server's start pairs them without waiting a minute
  // for the periodic one. It follows a pass that is still running.
  void anEarlySecondPassAfterTheStart() {
    auto a = hostOn("127.0.0.2", "tvn-a", false);
    QStringList passes;
    recordSyncPasses(*a, passes);
    TvnTestAccess::peerSync(*a->peerSync()).stageLinkAutoConnectServerIds = {"tvn-b"};
    TvnTestAccess::setEarlyDiscoveryDelay(*a->peerSync(), 300ms);
    ScriptedState b("127.0.0.3");
    b.status = 503;  // still starting
    b.delay = 900ms;
    TvnTestAccess::setDiscoveryCandidates(*a->peerSync(), {b.uri()});
    QVERIFY(passEnded(*a));
    tvn::test::waitFor(a->server()->startServer());
    startPass(*a);
    QTRY_COMPARE(b.requests, 1);
    b.answerState("tvn-b", "Halle B");
    b.delay = 0ms;
    QVERIFY(a->peerSync()->peers().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(a->peerSync()->peers().contains(b.base()), 5000);
    QVERIFY(!TvnTestAccess::earlyDiscoveryTimer(*a->peerSync()).isActive());
    QVERIFY(passEnded(*a));
  }

  // Playback holds discovery back: before a pass, and at the next batch of a
  // pass that is running; "Suche pausiert" shows only while no peer address is
  // shown or no peer answers.
  void playbackPausesTheSearch() {
    DialogWindow dialogs;
    auto a = hostOn("127.0.0.2", "tvn-a");
    auto b = hostOn("127.0.0.3", "tvn-b");
    auto c = hostOn("127.0.0.4", "tvn-c");
    QStringList passes;
    recordSyncPasses(*a, passes);
    auto &f = TvnTestAccess::peerSync(*a->peerSync());
    auto *player = fake(a->playback()->mainPlayer());

    struct Case {
      const char *name;
      const char *peerAddress;
      const char *status;
      const char *after;
    };
    const Case cases[] = {
        {"no peer address", "", "Nicht verbunden", "Suche pausiert"},
        {"no peer answers", "http://127.0.0.9:8000", "Nicht erreichbar", "Suche pausiert"},
        {"a peer is connected", "http://127.0.0.9:8000", "Bereit", "Bereit"},
    };
    TvnTestAccess::setDiscoveryCandidates(*a->peerSync(), {uriOf(*b)});
    player->setState(TvnAudioPlayer::State::Playing);
    for (const Case &cs : cases) {
      f.stageLinkPeerAddress = cs.peerAddress;
      f.stageLinkStatus = cs.status;
      tvn::test::waitFor(a->peerSync()->discoverStageLinkPeer());
      QVERIFY2(a->peerSync()->status() == cs.after, cs.name);
      QVERIFY2(!pairingDialog(), cs.name);
    }
    player->setState(TvnAudioPlayer::State::Paused);

    // Music starts while B's question is open: B, once answered, stays
    // connected; the next batch (C) ends the pass without the closing steps.
    f.stageLinkPeerAddress.clear();
    f.stageLinkStatus = "Nicht verbunden";
    std::vector<QUrl> candidates{uriOf(*b)};
    for (int i = 0; i < 7; ++i) candidates.push_back(deadUri(i));
    candidates.push_back(uriOf(*c));
    TvnTestAccess::setDiscoveryCandidates(*a->peerSync(), candidates);
    startPass(*a);
    QTRY_VERIFY(pairingDialog() && pairingDialog()->property("opened").toBool());
    QCOMPARE(a->peerSync()->status(), QString("Suche..."));
    player->setState(TvnAudioPlayer::State::Playing);
    QVERIFY(dialogs.answer("session"));
    QVERIFY(passEnded(*a));
    QCOMPARE(a->peerSync()->peers(), QStringList{baseOf(*b)});
    QCOMPARE(a->peerSync()->status(), QString("Bereit"));  // a peer address is shown
    QVERIFY(!f.stageLinkPromptedPeers.contains("server:tvn-c"));
    QVERIFY(passes.isEmpty());  // no closing steps: no sync pass started
    player->setState(TvnAudioPlayer::State::Paused);
  }
};

QObject *makePeerDiscoveryTest() { return new PeerDiscoveryTest; }
#include "tst_peer_discovery.moc"
