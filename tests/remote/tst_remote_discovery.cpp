// Finding hosts: the probe order, address texts, what counts as a host, a
// search over loopback hosts and its end, the selection page's list and
// checks, and the switch to the host the user chose.

#include "host_page_fixture.h"
#include "host_test_access.h"
#include "host_test_support.h"
#include "remote_host_rig.h"
#include "remote_test_support.h"
#include "server_discovery.h"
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

// Builds a minimal state document that the discovery accepts as a host. The name and id come back
// in the verified connection, and the default empty array still counts as a teams list.
Json hostDoc(const std::string &name, const std::string &serverId, Json teams = Json::array()) {
  return {{"serverKind", "norv-native"}, {"teams", std::move(teams)}, {"hostName", name}, {"stageLinkServerId", serverId}};
}
// Wraps a document as a ready answer; scanInjectedCandidates also calls the result by hand on a
// socket it has kept waiting.
StandInHost::Answer answering(const Json &doc) { return StandInHost::json(tvn::jsonToBytes(doc)); }

QStringList texts(const std::vector<QUrl> &uris) {
  QStringList list;
  for (const QUrl &uri : uris) list << uri.toString();
  return list;
}

// The outcome of one verification: the answer, or the failure's text.
struct Checked {
  // Empty exactly when verify() threw; error then holds the exception's text.
  std::optional<TvnRemoteServerConnection> connection;
  QString error;
};
// Runs verify() to its end while events are processed and turns a thrown failure into text, so a
// table row can name the expected message.
Checked check(TvnServerDiscovery &discovery, const QUrl &uri) {
  Checked checked;
  try {
    checked.connection = tvn::test::waitFor(discovery.verify(uri));
  } catch (const std::exception &e) {
    checked.error = QString::fromUtf8(e.what());
  }
  return checked;
}

// A listener that takes connections and never answers; notes each one.
struct SilentListener {
  QTcpServer server;
  // QPointer, because a socket may be deleted while its entry stays; allClosed() then reads the
  // null entry as closed. Entries are not removed, so the size counts the connections taken so
  // far.
  QList<QPointer<QTcpSocket>> sockets;
  explicit SilentListener(const QString &address) {
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
      while (QTcpSocket *socket = server.nextPendingConnection()) sockets << socket;
    });
    // Port 0 lets the system pick a free port; url() reads the real one back, so it is meaningful
    // only after this call.
    server.listen(QHostAddress(address), 0);
  }
  QUrl url() const { return QUrl(QStringLiteral("http://%1:%2").arg(server.serverAddress().toString()).arg(server.serverPort())); }
  // Also true when nothing ever connected, so it proves something only together with a check that
  // a connection arrived.
  bool allClosed() const {
    for (const auto &socket : sockets)
      if (socket && socket->state() == QAbstractSocket::ConnectedState) return false;
    return true;
  }
};

TvnRemoteServer server(const QString &uri, const QString &name, const QString &id = {}) {
  return {QUrl(uri), name, id};
}

// A page whose search and check the test answers.
struct Page {
  // Addresses handed to the check, in order. They are noted before the answer runs, so a failing
  // check appears here too.
  QList<QUrl> verified;
  // Throws by default, so a page whose test sets no answer sees a failed check.
  std::function<TvnRemoteServerConnection(const QUrl &)> answer = [](const QUrl &) -> TvnRemoteServerConnection {
    throw std::runtime_error("unavailable");
  };
  std::unique_ptr<TvnServerSelectionPageState> state;
  // The callbacks capture this, so a Page must stay where it was built. Its search ends at once
  // and finds nothing; tests bring in hosts through state->merge().
  Page(TvnRemoteServer current, bool connected) {
    state = std::make_unique<TvnServerSelectionPageState>(
        std::move(current), connected, [](TvnServerDiscovery::Found) { return tvn::finishedTask(); },
        [this](QUrl uri) -> QCoro::Task<TvnRemoteServerConnection> {
          verified << uri;
          co_return answer(uri);
        },
        []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
  }
  // The names of the other hosts in the order the page shows them; the current host is not among
  // them.
  QStringList listed() const {
    QStringList names;
    for (const QVariant &entry : state->otherEntries()) names << entry.toMap().value("hostName").toString();
    return names;
  }
};

}  // namespace

// Qt Test runs init() before every test function and feeds each test from the slot of the same
// name with _data, so these names belong together.
class RemoteDiscoveryTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  void candidates_data() {
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("two interfaces in one /24")
        << QStringList{"192.168.1.5", "192.168.1.9", "fe80::1"} << "http://192.168.1.5:8000" << 254
        << QStringList{"http://192.168.1.5:8000", "http://192.168.1.1:8000", "http://192.168.1.2:8000"}
        << "http://192.168.1.254:8000";
    // Two networks of 254 hosts make 508. The current host still leads, although its network is
    // listed second; after it the 10.0.0.x addresses come before the 192.168.1.x ones.
    QTest::newRow("two networks, the first listed first")
        << QStringList{"10.0.0.4", "192.168.1.5"} << "http://192.168.1.5:8000" << 508
        << QStringList{"http://192.168.1.5:8000", "http://10.0.0.1:8000"} << "http://192.168.1.254:8000";
    // With a current port other than 8000, both ports are probed on every host: 254 × 2 = 508. For
    // one host 8000 comes before 9000, and the current address leads on its own port.
    QTest::newRow("current host on port 9000 doubles each")
        << QStringList{"192.168.1.5"} << "http://192.168.1.5:9000" << 508
        << QStringList{"http://192.168.1.5:9000", "http://192.168.1.1:8000", "http://192.168.1.1:9000",
                       "http://192.168.1.2:8000"}
        << "http://192.168.1.254:9000";
    // None of these addresses yields a network to search, and neither does a host given by name,
    // so the current address is the single candidate.
    QTest::newRow("only loopback and link-local, host by name")
        << QStringList{"127.0.0.1", "169.254.3.4", "::1"} << "https://studio.local:8443" << 1
        << QStringList{"https://studio.local:8443"} << "https://studio.local:8443";
    // Without interface addresses the current host's own IPv4 address supplies the /24.
    QTest::newRow("the current host's network without interfaces")
        << QStringList{} << "http://10.1.2.3:8000" << 254 << QStringList{"http://10.1.2.3:8000", "http://10.1.2.1:8000"}
        << "http://10.1.2.254:8000";
  }
  void candidates() {
    QFETCH(QStringList, addresses);
    QFETCH(QString, current);
    QFETCH(int, count);
    QFETCH(QStringList, first);
    QFETCH(QString, last);
    const QStringList list = texts(TvnServerDiscovery::candidates(addresses, QUrl(current)));
    QCOMPARE(list.size(), count);
    QCOMPARE(list.mid(0, first.size()), first);
    QCOMPARE(list.last(), last);
    // A set as large as the list rules out duplicates, which the count alone would miss if one
    // address stood twice and another were absent.
    QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), count);
  }

  void normalizeAddress_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");  // "" = none
    QTest::newRow("bare IPv4") << "192.168.178.101" << "http://192.168.178.101:8000";
    // An explicit port must stay in the text even where it is the scheme's default, because an
    // address without a port gets 8000, as the https row below shows.
    QTest::newRow("port 80 kept") << "http://10.0.0.2:80" << "http://10.0.0.2:80";
    QTest::newRow("port 443 kept") << "https://10.0.0.2:443" << "https://10.0.0.2:443";
    QTest::newRow("https 9443 with a path") << "https://host.local:9443/remote/x?y=1#z" << "https://host.local:9443";
    QTest::newRow("https without a port") << "https://host.local" << "https://host.local:8000";
    QTest::newRow("user information dropped") << "http://u:p@10.0.0.2:8000/" << "http://10.0.0.2:8000";
    QTest::newRow("ftp") << "ftp://10.0.0.2" << "";
    QTest::newRow("a bare port") << ":8000" << "";
    QTest::newRow("spaces inside") << " 10.0.0.2 : 8000 " << "http://10.0.0.2:8000";
    QTest::newRow("blank") << "   " << "";
  }
  void normalizeAddress() {
    QFETCH(QString, text);
    QFETCH(QString, address);
    const auto uri = TvnServerDiscovery::normalizeAddress(text);
    // No address becomes a null QString, which compares equal to the empty text in the table.
    QCOMPARE(uri ? uri->toString() : QString(), address);
  }

  // Only a 200 with a host's state document counts; the name falls back to
  // the address's host; nothing is followed; after dispose nothing is sent.
  void verify_data() {
    QTest::addColumn<QByteArray>("answer");  // raw HTTP
    QTest::addColumn<QString>("hostName");   // "" = not found
    QTest::addColumn<QString>("serverId");
    QTest::addColumn<QString>("error");
    // Builds a whole response with a matching Content-Length. Text passed as extra goes in between
    // the header lines, so it must end with its own \r\n.
    auto http = [](int status, const QByteArray &body, const QByteArray &extra = {}) {
      return "HTTP/1.1 " + QByteArray::number(status) + " X\r\n" + extra +
             "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    };
    // The blanks around the name are in the document but not in the expected result: the name is
    // trimmed.
    QTest::newRow("a host") << http(200, tvn::jsonToBytes(hostDoc(" Halle 2 ", "sid-1"))) << "Halle 2" << "sid-1" << "";
    QTest::newRow("blank name") << http(200, tvn::jsonToBytes(hostDoc("  ", ""))) << "127.0.0.1" << "" << "";
    // Here teams is an object instead of an array, so the right server kind alone is not enough.
    QTest::newRow("no teams list")
        << http(200, R"({"serverKind":"norv-native","teams":{}})") << "" << "" << "Not a Tenvaro server";
    QTest::newRow("other server kind")
        << http(200, R"({"serverKind":"norv-web","teams":[]})") << "" << "" << "Not a Tenvaro server";
    QTest::newRow("204") << http(204, "") << "" << "" << "HTTP 204";
    QTest::newRow("301 not followed") << http(301, "", "Location: http://127.0.0.1:1/\r\n") << "" << "" << "HTTP 301";
    // The bytes FF and FE never occur in UTF-8. Kind and teams are right in this document, so the
    // refusal comes from the encoding.
    QTest::newRow("bad UTF-8")
        << http(200, "{\"serverKind\":\"norv-native\",\"teams\":[],\"hostName\":\"\xff\xfe\"}") << "" << ""
        << "Not a Tenvaro server";
    QTest::newRow("not JSON") << http(200, "<html></html>") << "" << "" << "Not a Tenvaro server";
  }
  void verify() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, hostName);
    QFETCH(QString, serverId);
    QFETCH(QString, error);
    StandInHost host;
    host.answerAlways([answer](QTcpSocket *socket, const StandInHost::Received &) {
      socket->write(answer);
      // disconnectFromHost() closes after the pending bytes are written, so the answer still goes
      // out whole.
      socket->disconnectFromHost();
    });
    TvnServerDiscovery discovery;
    // The extra path must not reach the host: the request goes to /api/state, and the connection's
    // uri is the bare address again.
    const Checked checked = check(discovery, QUrl(host.url().toString() + "/ignored/path"));
    // Exactly one request, which in the 301 row also shows that no second one followed the
    // redirect to this host.
    QCOMPARE(host.received.size(), 1);
    const QUrl asked(QString::fromUtf8(host.received[0].target));
    QCOMPARE(asked.path(), QStringLiteral("/api/state"));
    QCOMPARE(QUrlQuery(asked).query(), QStringLiteral("stageLinkDiscovery=1"));
    // Checked before the branch, so the client must be released after a failure as well as after a
    // success.
    QCOMPARE(discovery.openClients(), 0);
    if (hostName.isEmpty()) {
      QVERIFY(!checked.connection);
      QCOMPARE(checked.error, error);
      return;
    }
    QVERIFY2(checked.connection, qPrintable(checked.error));
    QCOMPARE(checked.connection->server.uri, host.url());
    QCOMPARE(checked.connection->server.hostName, hostName);
    QCOMPARE(checked.connection->server.stageLinkServerId, serverId);
    // The connection carries the state document that was read, not just the name and id taken from
    // it.
    QCOMPARE(checked.connection->state.value("serverKind", std::string()), std::string("norv-native"));
  }
  void verifyAfterDispose() {
    StandInHost host;
    TvnServerDiscovery discovery;
    discovery.dispose();
    QCOMPARE(check(discovery, host.url()).error, QStringLiteral("Discovery closed"));
    // Counts connections rather than requests: after dispose() the host is not even contacted.
    QCOMPARE(host.connections, 0);
  }

  // Real host pages on 127.0.0.2 and .3 and a listener on .9 that never
  // answers: both hosts are found, the silent one costs one time-out. A
  // dispose while probes hang ends the search at once, calls nobody back
  // and leaves no connection open.
  void scanInjectedCandidates() {
    // Kept in a member, so the temporary directory outlives the two hosts started below.
    m_root = tvn::test::host::isolatedHost();
    auto startHost = [](const QString &address, const QString &name) {
      return tvn::test::remote::startHostOn(
          address, [&](TenvaroDesktopPageState &host) { TvnTestAccess::server(*host.server()).hostName = name; });
    };
    auto hostA = startHost("127.0.0.2", "Halle A");
    auto hostB = startHost("127.0.0.3", "Halle B");
    // The port is known once the host listens, so the address is built from boundPort after the
    // start.
    auto urlOf = [](TenvaroDesktopPageState &host, const QString &address) {
      return QUrl("http://" + address + ":" + QString::number(host.server()->fields().boundPort));
    };
    SilentListener silent("127.0.0.9");
    // The silent address stands first, so both hosts must be found even though the first probe
    // gets no answer.
    const std::vector<QUrl> list{silent.url(), urlOf(*hostA, "127.0.0.2"), urlOf(*hostB, "127.0.0.3")};

    {
      // The injected function replaces the list derived from network interfaces and ignores the
      // current address, so the probes stay on loopback.
      TvnServerDiscovery discovery([list](const QUrl &) { return list; });
      QStringList found;
      bool done = false;
      // Everything is passed as a parameter, not captured: the lambda object is gone after this
      // statement while its coroutine is still suspended, but parameters live on in the
      // coroutine's frame. The pointers refer to locals of this block, which must outlive the
      // search.
      tvn::startDetached([](TvnServerDiscovery *d, QUrl current, QStringList *found, bool *done) -> QCoro::Task<> {
        auto scanning = d->scan(current, [found](const TvnRemoteServer &s) { *found << s.hostName; });
        co_await scanning;
        *done = true;
      }(&discovery, list[1], &found, &done));
      QTRY_COMPARE(found.size(), 2);
      // Compared as sets, because the order in which the two hosts answer is not fixed.
      QCOMPARE(QSet<QString>(found.begin(), found.end()), (QSet<QString>{"Halle A", "Halle B"}));
      // The search ends once the silent probe has given up, so the probe's time-out has to fit
      // into the five seconds QTRY_VERIFY waits by default.
      QTRY_VERIFY(done);
      QCOMPARE(discovery.openClients(), 0);
      // The listener learns of the closing through its own socket events, so this may turn true
      // later than the client count above.
      QTRY_VERIFY(silent.allClosed());
    }

    // Hangs at a later stage than the silent listener: this host has received the request and
    // keeps the socket without answering.
    StandInHost held;
    QList<QPointer<QTcpSocket>> heldSockets;
    held.answerAlways([&](QTcpSocket *socket, const StandInHost::Received &) { heldSockets << socket; });
    // On the heap so that the test decides when it goes: it is still queried after dispose() and
    // deleted as the last step.
    auto *discovery = new TvnServerDiscovery([&](const QUrl &) { return std::vector<QUrl>{silent.url(), held.url()}; });
    int calls = 0;
    bool done = false;
    tvn::startDetached([](TvnServerDiscovery *d, int *calls, bool *done) -> QCoro::Task<> {
      auto scanning = d->scan(QUrl("http://127.0.0.1:1"), [calls](const TvnRemoteServer &) { ++*calls; });
      co_await scanning;
      *done = true;
    }(discovery, &calls, &done));
    // Waits until the request has arrived, so dispose() below meets a probe that is really under
    // way.
    QTRY_COMPARE(heldSockets.size(), 1);
    // Two because the list still holds the connection of the first search; this also shows that
    // the first search did reach the listener.
    QTRY_COMPARE(silent.sockets.size(), 2);
    QVERIFY(!done);
    discovery->dispose();
    QTRY_VERIFY(done);
    QCOMPARE(discovery->openClients(), 0);
    // Sends a valid host document after the end, on sockets that still exist. It must not be
    // reported as a found host.
    for (const auto &socket : heldSockets)
      if (socket) answering(hostDoc("late", ""))(socket, {});
    QTRY_VERIFY(silent.allClosed());
    QTRY_VERIFY(std::all_of(heldSockets.begin(), heldSockets.end(),
                            [](const auto &s) { return !s || s->state() != QAbstractSocket::ConnectedState; }));
    // Checked last, after the waits above have processed events, so a late callback would have had
    // its chance to count.
    QCOMPARE(calls, 0);
    delete discovery;
  }

  // One entry per host id: the current address wins, else the first found;
  // hosts without an id are each listed; the same address replaces.
  void mergeFoundHosts_data() {
    QTest::addColumn<QString>("currentId");
    QTest::addColumn<QStringList>("found");  // "address|name|id"
    QTest::addColumn<QStringList>("kept");   // addresses in insertion order
    // The same address the page in mergeFoundHosts() starts with; the two must stay equal for the
    // first row to mean anything.
    const QString cur = "http://10.0.0.1:8000";
    // Three addresses report the id x. The current one stays although it comes second, and neither
    // the earlier nor the later one remains beside it.
    QTest::newRow("the current address wins")
        << "x" << QStringList{"http://10.0.0.5:8000|B|x", cur + "|A|x", "http://10.0.0.6:8000|C|x"} << QStringList{cur};
    QTest::newRow("the first address found wins")
        << "" << QStringList{"http://10.0.0.5:8000|B|x", "http://10.0.0.6:8000|C|x"} << QStringList{"http://10.0.0.5:8000"};
    QTest::newRow("empty ids each listed")
        << "" << QStringList{"http://10.0.0.5:8000|B|", "http://10.0.0.6:8000|C|"}
        << QStringList{"http://10.0.0.5:8000", "http://10.0.0.6:8000"};
    QTest::newRow("the same address replaces in place")
        << "" << QStringList{"http://10.0.0.5:8000|B|", "http://10.0.0.6:8000|C|", "http://10.0.0.5:8000|B2|"}
        << QStringList{"http://10.0.0.5:8000", "http://10.0.0.6:8000"};
  }
  void mergeFoundHosts() {
    QFETCH(QString, currentId);
    QFETCH(QStringList, found);
    QFETCH(QStringList, kept);
    Page page(server("http://10.0.0.1:8000", "A", currentId), true);
    for (const QString &row : found) {
      const QStringList f = row.split('|');
      page.state->merge(server(f[0], f[1], f[2]));
    }
    QStringList addresses;
    // Collected in iteration order, so the comparison checks the order too. The current host is in
    // servers() only once it has been found: the rows with empty ids do not expect it.
    for (const auto &[key, s] : page.state->servers()) addresses << key;
    QCOMPARE(addresses, kept);
  }

  // The current host's status; the others by name regardless of case,
  // without the current host's other addresses; the empty line.
  void listAndStatuses() {
    {
      // Not connected: the status says last connected until a search finds the address again, and
      // the merge below turns it into reachable and takes over the new name.
      Page page(server("http://10.0.0.1:8000", "Halle A", "sid-a"), false);
      QCOMPARE(page.state->currentEntry().value("status").toString(), QStringLiteral("Zuletzt verbunden"));
      QCOMPARE(page.state->emptyText(),
               QStringLiteral("Keine weiteren Server gefunden. Du kannst erneut suchen oder eine Adresse verwenden."));
      page.state->merge(server("http://10.0.0.1:8000", "Halle A neu", "sid-a"));
      page.state->merge(server("http://10.0.0.7:8000", "charlie"));
      page.state->merge(server("http://10.0.0.8:8000", "Beta"));
      page.state->merge(server("http://10.0.0.9:8000", "alpha"));
      const QVariantMap current = page.state->currentEntry();
      QCOMPARE(current.value("status").toString(), QStringLiteral("Erreichbar"));
      QCOMPARE(current.value("hostName").toString(), QStringLiteral("Halle A neu"));
      QCOMPARE(current.value("subtitle").toString(), QStringLiteral("Erreichbar · 10.0.0.1:8000"));
      // A plain comparison by character code would put "Beta" first, since capitals sort before
      // small letters.
      QCOMPARE(page.listed(), (QStringList{"alpha", "Beta", "charlie"}));
      QCOMPARE(page.state->emptyText(), QString());
    }
    Page page(server("http://10.0.0.1:8000", "Halle A", "sid-a"), true);
    // Another address with the current host's id is the same host, so the list of others stays
    // empty.
    page.state->merge(server("http://10.0.0.7:8000", "Halle A über WLAN", "sid-a"));
    QCOMPARE(page.state->currentEntry().value("status").toString(), QStringLiteral("Verbunden"));
    QCOMPARE(page.listed(), QStringList{});
    // The language controller is shared by the whole process. The text is read first and German
    // set back before the comparison, because a failing QCOMPARE returns at once and would leave
    // English to the tests after it.
    TvnLocaleController::instance().setLanguage(TvnLanguage::English);
    page.state->setEnglish(true);
    const QString english = page.state->currentEntry().value("subtitle").toString();
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
    QCOMPARE(english, QStringLiteral("Connected · 10.0.0.1:8000"));
  }

  // The connected current host closes the page unchecked; a failed check
  // keeps the page with its line; a bad address checks nothing; while a
  // check runs, nothing else starts.
  void chooseAndSubmit() {
    Page page(server("http://10.0.0.1:8000", "Halle A"), true);
    QSignalSpy finished(page.state.get(), &TvnServerSelectionPageState::finished);
    // With blanks removed and port 8000 added this equals the connected address, so the page
    // closes at once and without a result.
    page.state->submit(" 10.0.0.1 ");
    QCOMPARE(finished.size(), 1);
    QVERIFY(page.state->closed() && !page.state->result());
    QVERIFY(page.verified.isEmpty());

    Page other(server("http://10.0.0.1:8000", "Halle A"), true);
    other.state->submit("ftp://10.0.0.2");
    QCOMPARE(other.state->errorText(), QStringLiteral("Bitte eine gültige Server-Adresse eingeben."));
    QVERIFY(other.verified.isEmpty());
    // A well-formed address does reach the check; the page's default answer throws, which leads to
    // the message below and leaves the page open.
    other.state->submit("10.0.0.2");
    QTRY_VERIFY(!other.state->checking());
    QCOMPARE(other.verified, QList<QUrl>{QUrl("http://10.0.0.2:8000")});
    QCOMPARE(other.state->errorText(),
             QStringLiteral("Dieser Server ist gerade nicht erreichbar oder liefert keine gültigen Tenvaro-Daten. Die "
                            "bisherige Verbindung bleibt bestehen."));
    QVERIFY(!other.state->closed());

    // A check that hangs: search and a second choice wait for it.
    Page hanging(server("http://10.0.0.1:8000", "Halle A"), false);
    // The check below waits for this timer, which is not started until the assertions about the
    // running check are done.
    auto gate = std::make_shared<QTimer>();
    // Replaces the state the Page built. The search notes "scan:" in the same list, so an empty
    // list shows that no search ran; this check notes nothing.
    hanging.state = std::make_unique<TvnServerSelectionPageState>(
        server("http://10.0.0.1:8000", "Halle A"), false,
        [&](TvnServerDiscovery::Found) -> QCoro::Task<> {
          hanging.verified << QUrl("scan:");
          co_return;
        },
        [gate](QUrl uri) -> QCoro::Task<TvnRemoteServerConnection> {
          auto opened = qCoro(gate.get(), &QTimer::timeout);
          co_await opened;
          co_return TvnRemoteServerConnection{server(uri.toString(), "X"), hostDoc("X", "")};
        },
        []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    hanging.state->choose("http://10.0.0.1:8000");  // not connected: checked like any other
    QVERIFY(hanging.state->checking());
    hanging.state->search();
    hanging.state->choose("http://10.0.0.3:8000");
    QVERIFY(hanging.verified.isEmpty());
    gate->setSingleShot(true);
    // A zero interval fires on the next turn of the event loop and lets the waiting check finish
    // with its host.
    gate->start(0);
    QTRY_VERIFY(hanging.state->closed());
    QCOMPARE(hanging.state->result()->server.uri, QUrl("http://10.0.0.1:8000"));
  }
};

// The class is local to this source file, so other code gets the test through this function. The
// object has no parent; deleting it is up to the caller.
QObject *makeRemoteDiscoveryTest() { return new RemoteDiscoveryTest; }

#include "tst_remote_discovery.moc"
#include "tvn_locale_controller.h"
