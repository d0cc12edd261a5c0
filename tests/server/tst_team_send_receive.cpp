// Teams handed between two real hosts on 127.0.0.2 and 127.0.0.3: the
// sender's QR code read back from its picture, the receiver's scanner fed
// with it or typed into, the preview, and the package download failing
// against a stand-in server in every way that must change nothing.

#include "dialog_test_support.h"
#include "host_test_access.h"
#include "host_test_support.h"
#include "qr_scanner.h"
#include "server_test_support.h"
#include "tvn_dialog_host.h"
#include "tvn_paths.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <ZXing/ReadBarcode.h>

using tvn::Json;
using namespace std::chrono_literals;
using tvn::test::host::writeFile;

namespace {

// Gives null both when no dialog is open and when a different one is on top. A wait for the
// preview therefore keeps polling while the scanner is still in front.
QObject *topDialog(const QString &objectName) {
  QObject *dialog = TvnDialogHost::instance().topDialog();
  return dialog && dialog->objectName() == objectName ? dialog : nullptr;
}

// Walks the visual tree (childItems), not the QObject tree, depth first; with duplicate names the
// first match in that order wins. A null root gives null, so dialogItem can pass on a dialog that
// has no content item.
QQuickItem *findIn(QQuickItem *root, const QString &name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem *child : root->childItems())
    if (QQuickItem *found = findIn(child, name)) return found;
  return nullptr;
}

// Looks the item up afresh on each call, so the QTRY macros can poll it while a page is still
// being built. Null means that the dialog is not on top or the item is not in it.
QQuickItem *dialogItem(const QString &dialogName, const QString &name) {
  QObject *dialog = topDialog(dialogName);
  return dialog ? findIn(dialog->property("contentItem").value<QQuickItem *>(), name) : nullptr;
}

// A null item skips the loop and gives false, so this can be polled before the item exists.
bool shown(QQuickItem *item) {
  for (QQuickItem *up = item; up; up = up->parentItem())
    if (!up->isVisible()) return false;
  return item != nullptr;
}

// The marker for a missing item differs from an empty text, so a failed comparison shows which of
// the two it was.
QString text(QQuickItem *item) { return item ? item->property("text").toString() : QStringLiteral("<none>"); }

// QVERIFY returns from this helper alone: a null item marks the test failed and is not
// dereferenced, but the caller goes on with its next line.
void click(QQuickItem *item) {
  QVERIFY(item);
  tvn::test::clickItem(item->window(), item);
}

// Gives an empty string when no valid QR code is found. The picture becomes one byte per pixel, as
// the Lum format expects.
QString decodeQr(const QImage &image) {
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  // The view points into grey's pixels without copying them, so grey must outlive the read. The
  // row stride is passed because QImage pads rows to four bytes: a grey picture 1281 pixels wide
  // has rows of 1284 bytes.
  const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                              int(grey.bytesPerLine()));
  const ZXing::Result read = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
  return read.isValid() ? QString::fromStdWString(read.text()) : QString();
}

// A file that cannot be opened reads as empty, so comparing it with a song's bytes fails just as
// it would for wrong content.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below `root`, hidden ones too.
QStringList filesBelow(const QString &root) {
  QStringList out;
  // A waiting package is named .tvn-download-*, which counts as hidden on Unix; without
  // QDir::Hidden a file left behind would go unnoticed. A root that does not exist gives an empty
  // list.
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(root).relativeFilePath(it.next());
  // QDirIterator promises no order, so the list is sorted to make it comparable.
  out.sort();
  return out;
}

// Keeps the order of the library, so comparing the result checks the order of the teams as well as
// which ones are there.
QStringList teamIds(TenvaroDesktopPageState &host) {
  QStringList ids;
  for (const auto &team : host.teams()->teams()) ids << team->id;
  return ids;
}

// A host whose server listens on `address` at a free port; without a LAN
// address it names that one in its QR codes.
std::unique_ptr<TenvaroDesktopPageState> hostOn(const char *address, bool start = true) {
  auto host = std::make_unique<TenvaroDesktopPageState>();
  host->initState();
  // Port 0 lets the system pick a free port; the real one is known after the start and is read
  // from fields().boundPort.
  TvnTestAccess::setEndpoint(*host->server(), QHostAddress(QString::fromLatin1(address)), 0);
  host->server()->setLocalStateLoaded(true);
  host->server()->setInterfaceLister([] { return std::vector<TvnInterfaceAddress>{}; });
  // Waits until the start has run its course, so callers can read the bound port at once. With
  // start false the host is returned with its server stopped, for the test that lets sending start
  // it.
  if (start) tvn::test::waitFor(host->server()->startServer());
  return host;
}

// A server on loopback that answers a package request in one bad way.
class StandIn : public QObject {
 public:
  explicit StandIn(QString mode) : m_mode(std::move(mode)) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal may stand for several waiting connections, so the queue is
      // emptied.
      while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
          m_received += socket->readAll();
          // A request may arrive in pieces, so the answer waits for the blank line that ends the
          // header fields. The flag then keeps later bytes, or a second connection, from getting
          // another answer.
          if (m_answered || !m_received.contains("\r\n\r\n")) return;
          m_answered = true;
          answer(socket);
        });
      }
    });
    m_server.listen(QHostAddress::LocalHost, 0);
    // The port is kept before a possible close, because a QTcpServer that no longer listens
    // reports 0. In "closed" mode the receiver is thus sent to a port that was just given up,
    // where nobody accepts.
    m_port = m_server.serverPort();
    if (m_mode == QLatin1String("closed")) m_server.close();
  }
  quint16 port() const { return m_port; }

 private:
  // "stall" announces 100000 bytes, sends a few and leaves the socket open, so just a time limit
  // can end the wait. "big-announced" gives its 5000 bytes away in the header; "big-streamed"
  // names no length, so its size shows only as the bytes arrive.
  void answer(QTcpSocket *socket) {
    // receiveFailures_data expects this very body in the logged reason, so the two texts must
    // change together.
    const QByteArray error = R"({"ok":false,"error":"no_teams"})";
    if (m_mode == QLatin1String("404"))
      socket->write("HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(error.size()) + "\r\nConnection: close\r\n\r\n" + error);
    else if (m_mode == QLatin1String("stall"))
      socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nPK\x03\x04 only the start");
    else if (m_mode == QLatin1String("big-announced"))
      socket->write("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + QByteArray(5000, 'x'));
    else if (m_mode == QLatin1String("big-streamed")) {
      socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(5000, 'x'));
      // Without a Content-Length the end of the connection marks the end of the body.
      // disconnectFromHost still sends what is buffered before it closes.
      socket->disconnectFromHost();
    }
    socket->flush();  // "silent" never answers
  }
  // One of the values in the mode column of receiveFailures_data. A value that answer() has no
  // branch for gets silence.
  QString m_mode;
  QTcpServer m_server;
  quint16 m_port = 0;
  QByteArray m_received;
  bool m_answered = false;
};

}  // namespace

// Each test drives real dialogs in a real window. Dialogs and transfers move on while the event
// loop runs, so results are awaited with waitFor or the QTRY macros and compared directly only
// once something awaited proves them settled.
class TeamSendReceiveTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  // Declared after m_root and so destroyed before it. The dialog host holds plain pointers to its
  // view and engine, which cleanup takes back first.
  std::unique_ptr<tvn::test::QmlWindow> m_window;

 private slots:
  void init() {
    m_root = tvn::test::host::isolatedHost();
    tvn::test::failOnQmlWarnings();
    m_window = std::make_unique<tvn::test::QmlWindow>(1280, 800);
    QVERIFY(m_window->load("Rectangle { anchors.fill: parent; color: \"#06070D\" }"));
    // The dialog host is one instance shared by all tests, so each test has to hand it its own
    // window before it opens a dialog.
    TvnDialogHost::instance().setWindow(&m_window->view(), m_window->view().engine());
  }
  void cleanup() {
    // Some tests end with an Escape and leave the closing to this wait. The order matters: dialogs
    // gone, then the window withdrawn from the dialog host, then the window destroyed.
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
    TvnDialogHost::instance().setWindow(nullptr, nullptr);
    m_window.reset();
  }

  // The sender shows its QR code for two of three teams; the receiver reads
  // it from the picture and cancels in the preview (nothing changes), then
  // types the copied address and imports exactly those teams with their songs.
  void sendAndReceiveBetweenTwoHosts() {
    auto sender = hostOn("127.0.0.2");
    auto receiver = hostOn("127.0.0.3");
    QVERIFY(sender->server()->serverRunning() && receiver->server()->serverRunning());
    QHash<QString, QByteArray> songs;
    std::vector<TvnTeamPtr> teams;
    for (const char *id : {"a", "b", "c"}) {
      // Two songs of 150 * 1024 bytes make 307200 bytes, the "300 KB" of the preview. Random
      // content makes each song distinct, so a mix-up between teams would show in the byte
      // comparison at the end.
      QByteArray bytes(150 * 1024, '\0');
      for (char &byte : bytes) byte = char(QRandomGenerator::global()->bounded(256));
      songs[id] = bytes;
      // Both hosts live in one process and share what tvn::paths returns. The sender's songs lie
      // in a directory of their own, because the library root is expected to hold no files after
      // the cancelled import.
      const QString song = writeFile(m_root->path() + "/sender/" + id + ".mp3", bytes);
      teams.push_back(TvnTeam::fromJson(Json{{"id", id}, {"name", QString(id).toUpper().toStdString()}, {"track", song.toStdString()}}));
    }
    TvnTestAccess::setTeams(*sender->teams(), teams, QStringLiteral("a"));
    TvnTestAccess::setTeams(*receiver->teams(), {TvnTeam::fromJson(Json::parse(R"({"id":"r","name":"R"})"))},
                            QStringLiteral("r"));
    TvnTestAccess::server(*sender->server()).hostName = QStringLiteral("Halle 2");
    QSignalSpy senderSnacks(sender->transfer(), &TvnTeamTransfer::snackBar);
    QSignalSpy receiverSnacks(receiver->transfer(), &TvnTeamTransfer::snackBar);
    const QString base = "http://127.0.0.2:" + QString::number(sender->server()->fields().boundPort);
    const QString url = base + "/api/team_package?teamId=a&teamId=c";

    // " c " is trimmed and the second "a" dropped, which leaves a and c: hence two teamId fields
    // and "2 Teams". Team b stays unselected, so the address has to name the ids.
    sender->transfer()->sendTeams({"a", " c ", "a"});
    const QString send = QStringLiteral("send-teams-dialog");
    QTRY_VERIFY(topDialog(send));
    QCOMPARE(text(dialogItem(send, "send-teams-url")), url);
    QCOMPARE(text(dialogItem(send, "send-teams-instruction")),
             QStringLiteral("2 Teams sind bereit. Auf dem empfangenden Gerät „Teams empfangen“ öffnen und diesen QR-Code scannen."));
    QCOMPARE(topDialog(send)->property("width").toReal(), 430.0);
    QTRY_VERIFY(dialogItem(send, "send-teams-qr")->property("moduleCount").toInt() > 0);
    // A module count says that the code is computed, not that it is painted; the pause gives the
    // window time to draw it before the grab.
    QTest::qWait(100);
    const QString png = m_root->path() + "/send.png";
    QVERIFY(m_window->view().grabWindow().save(png));
    const QImage picture(png);
    QCOMPARE(decodeQr(picture), "{\"type\":\"tenvaro-team-sender\",\"version\":1,\"url\":\"" + url +
                                    "\",\"hostName\":\"Halle 2\",\"teamCount\":2}");
    click(dialogItem(send, "send-teams-copy"));
    QCOMPARE(QGuiApplication::clipboard()->text(), url);
    QCOMPARE(senderSnacks.last().at(0).toString(), QStringLiteral("Transfer-Adresse kopiert."));
    click(dialogItem(send, "send-teams-close"));
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());

    // Scanned: the preview shows the two teams; "Abbrechen" changes nothing.
    const QString scanner = QStringLiteral("remote-server-scanner");
    const QString preview = QStringLiteral("team-import-preview");
    receiver->transfer()->receiveTeams();
    QTRY_VERIFY(topDialog(scanner));
    QTRY_VERIFY(shown(dialogItem(scanner, "scanner-manual-panel")));
    QCOMPARE(text(dialogItem(scanner, "scanner-title")), QStringLiteral("Teams empfangen"));
    QCOMPARE(text(dialogItem(scanner, "scanner-hint")), QStringLiteral("Server-Adresse manuell eingeben."));
    QCOMPARE(text(dialogItem(scanner, "scanner-submit")), QStringLiteral("Team-Paket laden"));
    auto *state = topDialog(scanner)->property("viewModel").value<TvnQrScannerState *>();
    // Without a scanner the page offers the manual panel, and the test supplies the frame itself.
    QVERIFY(state && !state->hasScanner());
    // The frame is the grab of the whole sender window. From here decoding, download and preview
    // follow on their own, hence the long timeout.
    state->feedFrame(picture);
    QTRY_VERIFY_WITH_TIMEOUT(topDialog(preview), 15000);
    // Usable only while the preview is on top, since neither the dialog nor the row is checked for
    // null.
    auto row = [&](const char *name) { return topDialog(preview)->findChild<QQuickItem *>(name)->property("value").toString(); };
    QCOMPARE(row("preview-row-teams"), QStringLiteral("2"));
    QCOMPARE(row("preview-row-new"), QStringLiteral("2"));
    QCOMPARE(row("preview-row-media"), QStringLiteral("2 (300 KB)"));
    // The package waits in a file beside the state document, not in memory.
    auto downloads = [] {
      return QDir(tvn::paths::localDataDir()).entryList({".tvn-download-*"}, QDir::Files | QDir::Hidden);
    };
    QCOMPARE(downloads().size(), 1);
    click(topDialog(preview)->findChild<QQuickItem *>("team-import-preview-cancel"));
    QTRY_VERIFY(receiver->log()->logLines().last().endsWith("Team-ZIP Import abgebrochen: Direkttransfer 127.0.0.2"));
    // Polled, because the file may go a little later than the log line appears.
    QTRY_COMPARE(downloads(), QStringList{});
    QCOMPARE(teamIds(*receiver), QStringList{"r"});
    QVERIFY(!QDir(tvn::paths::localLibraryRoot()).exists() || filesBelow(tvn::paths::localLibraryRoot()).isEmpty());

    // Typed: the copied address; "Importieren" brings exactly a and c.
    receiver->transfer()->receiveTeams();
    QTRY_VERIFY(topDialog(scanner));
    QTRY_VERIFY(shown(dialogItem(scanner, "scanner-address")));
    tvn::test::typeInto(m_window->view().contentItem()->window(), dialogItem(scanner, "scanner-address"), url);
    click(dialogItem(scanner, "scanner-submit"));
    QTRY_VERIFY_WITH_TIMEOUT(topDialog(preview), 15000);
    click(topDialog(preview)->findChild<QQuickItem *>("team-import-preview-import"));
    QTRY_COMPARE(teamIds(*receiver), (QStringList{"r", "a", "c"}));
    QTRY_VERIFY(receiver->log()->logLines().last().endsWith("Team-ZIP importiert (Direkttransfer 127.0.0.2): 2 Teams, 2 Dateien"));
    for (const char *id : {"a", "c"}) {
      const TvnTeamPtr team = receiver->teams()->teamById(QString::fromLatin1(id));
      // The imported track is relative to the library root, unlike the absolute path the sender's
      // team was given.
      QCOMPARE(readAll(tvn::paths::localLibraryRoot() + "/" + team->track), songs[id]);
    }
    // The spy has run since before the first scan, so this covers the cancelled import as well as
    // the finished one.
    QVERIFY(receiverSnacks.isEmpty());
    QCOMPARE(downloads(), QStringList{});

    // Every team selected: the bare package address.
    sender->transfer()->sendTeams({"c", "a", "b"});
    QTRY_VERIFY(topDialog(send));
    QCOMPARE(text(dialogItem(send, "send-teams-url")), base + "/api/team_package");
    QTest::keyClick(&m_window->view(), Qt::Key_Escape);
  }

  // Sending needs teams and a running server; a stopped server is started
  // first, one that cannot start leaves no dialog.
  void sendingNeedsTeamsAndAServer() {
    auto host = hostOn("127.0.0.2", false);
    TvnTestAccess::setTeams(*host->teams(),
                            {TvnTeam::fromJson(Json::parse(R"({"id":"a","name":"A"})")),
                             TvnTeam::fromJson(Json::parse(R"({"id":"b","name":"B"})"))},
                            QStringLiteral("a"));
    QSignalSpy snacks(host->transfer(), &TvnTeamTransfer::snackBar);
    // Both ids are blank once trimmed, so nothing is selected. The refusal must come before the
    // server is started, which the check after it proves.
    tvn::test::waitFor(host->transfer()->openSendTeamsDialog({" ", ""}));
    QCOMPARE(snacks.last().at(0).toString(), QStringLiteral("Keine Teams zum Senden ausgewählt."));
    QVERIFY(!host->server()->serverRunning());

    // One of two teams, so the address still carries a teamId, and the instruction is the singular
    // one without a count.
    host->transfer()->sendTeams({"b"});
    QTRY_VERIFY(topDialog("send-teams-dialog"));
    QVERIFY(host->server()->serverRunning());
    QCOMPARE(host->log()->noticeText(), QStringLiteral("QR-IP geprüft"));
    QCOMPARE(text(dialogItem("send-teams-dialog", "send-teams-instruction")),
             QStringLiteral("Auf dem empfangenden Gerät „Teams empfangen“ öffnen und diesen QR-Code scannen."));
    QVERIFY(text(dialogItem("send-teams-dialog", "send-teams-url")).endsWith("/api/team_package?teamId=b"));
    QTest::keyClick(&m_window->view(), Qt::Key_Escape);
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());

    tvn::test::waitFor(host->server()->stopServer());
    // Holds a port on the same address, so the host's server cannot bind to it. It must stay in
    // scope until the attempt below has ended.
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    TvnTestAccess::setEndpoint(*host->server(), QHostAddress(QStringLiteral("127.0.0.2")), other.serverPort());
    tvn::test::waitFor(host->transfer()->openSendTeamsDialog({"a"}));
    QCOMPARE(snacks.last().at(0).toString(), QStringLiteral("Der lokale Transfer-Server konnte nicht starten."));
    QVERIFY(!TvnDialogHost::instance().dialogOpen());
  }

  // What goes wrong on the way in: logged and shown, nothing imported,
  // no file left behind. Texts that give no address ask nobody.
  void receiveFailures_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("failure");  // the start of the reason
    QTest::newRow("port closed") << "closed" << "";  // the network layer's words, in the system's language
    QTest::newRow("head never sent") << "silent" << "Zeitüberschreitung: keine Antwort von 127.0.0.1:";
    QTest::newRow("404 with a JSON body") << "404" << R"(HTTP 404: {"ok":false,"error":"no_teams"})";
    QTest::newRow("body stalls") << "stall" << "Zeitüberschreitung: keine weiteren Daten von 127.0.0.1:";
    QTest::newRow("announced body beyond the free space") << "big-announced" << "Nicht genug Speicherplatz für das Team-Paket";
    QTest::newRow("streamed body beyond the free space") << "big-streamed" << "Nicht genug Speicherplatz für das Team-Paket";
  }
  void receiveFailures() {
    QFETCH(QString, mode);
    QFETCH(QString, failure);
    // Declared before the host, so it is still there when the host is destroyed.
    StandIn standIn(mode);
    TenvaroDesktopPageState host;
    TvnTestAccess::setTeams(*host.teams(), {TvnTeam::fromJson(Json::parse(R"({"id":"r","name":"R"})"))},
                            QStringLiteral("r"));
    const QString downloads = m_root->path() + "/downloads";
    TvnPackageDownloadLimits limits;
    limits.head = 300ms;
    limits.idle = 300ms;
    // The "big" modes send 5000 bytes against 1000 free. The other modes get 1 GiB, so that the
    // 100000 bytes "stall" announces would fit and the time limit is what ends it.
    const qint64 room = mode.startsWith("big") ? 1000 : qint64(1) << 30;
    limits.freeBytes = [room](const QString &) { return room; };
    TvnTestAccess::setDownload(*host.transfer(), limits, downloads);
    QSignalSpy snacks(host.transfer(), &TvnTeamTransfer::snackBar);

    // The task is kept and not awaited yet: it cannot end before the scanner has handed back an
    // address, which happens below.
    auto receiving = host.transfer()->openReceiveTeamsDialog();
    QTRY_VERIFY(topDialog("remote-server-scanner"));
    topDialog("remote-server-scanner")->property("viewModel").value<TvnQrScannerState *>()->finish(
        "127.0.0.1:" + QString::number(standIn.port()));
    tvn::test::waitFor(std::move(receiving));

    // Drops everything up to the first space, which stands before the message in a log line.
    const QString line = host.log()->logLines().last().section(' ', 1);
    QVERIFY2(line.startsWith("Team-Paket empfangen fehlgeschlagen: " + failure), qPrintable(line));
    // The "port closed" row expects an empty prefix, which matches anything; this makes sure that
    // some reason follows.
    QVERIFY2(line.size() > QStringLiteral("Team-Paket empfangen fehlgeschlagen: ").size(), qPrintable(line));
    QCOMPARE(snacks.size(), 1);
    // section keeps all after the first ": ", including later ones: "Team-Paket empfangen
    // fehlgeschlagen: HTTP 404: {...}" gives "HTTP 404: {...}".
    QCOMPARE(snacks.last().at(0).toString(), "Empfangen fehlgeschlagen: " + line.section(": ", 1));
    QCOMPARE(host.log()->noticeText(), QStringLiteral("Team-Paket wird geladen..."));
    QCOMPARE(teamIds(host), QStringList{"r"});
    QCOMPARE(filesBelow(downloads), QStringList{});
    QVERIFY(!QDir(tvn::paths::localLibraryRoot()).exists());
  }

  void receiveWithoutAnAddress() {
    TenvaroDesktopPageState host;
    QSignalSpy snacks(host.transfer(), &TvnTeamTransfer::snackBar);
    // Back without a result: nothing shown, nothing logged.
    auto leaving = host.transfer()->openReceiveTeamsDialog();
    QTRY_VERIFY(shown(dialogItem("remote-server-scanner", "scanner-back")));
    click(dialogItem("remote-server-scanner", "scanner-back"));
    tvn::test::waitFor(std::move(leaving));
    QVERIFY(snacks.isEmpty());
    QVERIFY(host.log()->logLines().isEmpty());
    // A text that gives no address, submitted with the keyboard's enter.
    auto typing = host.transfer()->openReceiveTeamsDialog();
    QTRY_VERIFY(shown(dialogItem("remote-server-scanner", "scanner-address")));
    // Not blank, so the scanner page hands it back, but it names no host. It is refused before any
    // download, which is why the log stays empty.
    tvn::test::typeInto(&m_window->view(), dialogItem("remote-server-scanner", "scanner-address"), "http://");
    QTest::keyClick(&m_window->view(), Qt::Key_Return);
    tvn::test::waitFor(std::move(typing));
    QCOMPARE(snacks.last().at(0).toString(), QStringLiteral("Sender-IP oder Transfer-Adresse ist ungültig."));
    QVERIFY(host.log()->logLines().isEmpty());
  }

  // The page hands back one trimmed, non-blank text; later detections and
  // taps change nothing.
  void scannerHandsBackOnce() {
    TvnQrScannerState state;
    QSignalSpy results(&state, &TvnQrScannerState::result);
    // Blank text must not use up the one result: the state stays open and the next call still
    // counts.
    state.finish("   ");
    QVERIFY(results.isEmpty());
    state.finish("  10.0.0.5:8000  ");
    state.finish("10.0.0.6");
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().at(0).toString(), QStringLiteral("10.0.0.5:8000"));
    QVERIFY(state.finished());
  }
};

QObject *makeTeamSendReceiveTest() { return new TeamSendReceiveTest; }
#include "tst_team_send_receive.moc"
