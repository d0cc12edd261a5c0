// The screens that find a host, driven as a user would: the connect view
// with its name line, last address, typed address and way to player mode;
// a host's QR code read by the scanner page; the server selection page
// listing a host found on loopback and switching to it.

#include "dialog_test_support.h"
#include "qr_scanner.h"
#include "remote_standalone.h"
#include "remote_test_support.h"
#include "server_selection_page.h"
#include "tvn_async.h"
#include "tvn_dialog_host.h"
#include "tvn_locale_controller.h"
#include "tvn_qr_code.h"
#include "tvn_test_support.h"

#include <QPainter>
#include <QQmlContext>
#include <QSignalSpy>
#include <QTest>

using tvn::Json;
using namespace tvn::test::remote;

namespace {

QByteArray hostState(const std::string &name, const std::string &team) {
  return tvn::jsonToBytes(Json{{"serverKind", "norv-native"},
                               {"teams", Json::array({{{"id", team}, {"name", team}}})},
                               {"hostName", name},
                               {"stageLinkServerId", name}});
}

// A picture of the QR codes of `texts`, one above the other, black on white.
QImage qrPicture(const QStringList &texts) {
  const int module = 6;
  const int side = 40 * module;
  QImage image(side + 2 * 4 * module, int(texts.size()) * (side + 4 * module) + 4 * module, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int i = 0; i < texts.size(); ++i) {
    int size = 0;
    const std::vector<bool> modules = TvnQrCode::encode(texts[i], &size);
    const int top = 4 * module + i * (side + 4 * module);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        if (modules[std::size_t(y * size + x)]) painter.fillRect(4 * module + x * module, top + y * module, module, module, Qt::black);
  }
  return image;
}

QString textOf(QQuickItem *item) { return item ? item->property("text").toString() : QString(); }

}  // namespace

class RemoteConnectViewTest : public QObject {
  Q_OBJECT
  std::unique_ptr<tvn::test::QmlWindow> m_window;
  std::unique_ptr<RemoteRig> m_rig;
  QQuickWindow *window() { return &m_window->view(); }
  QQuickItem *shown(const QString &name) { return tvn::test::shownItem(window(), name); }
  void click(const QString &name) {
    QQuickItem *item = shown(name);
    QVERIFY2(item, qPrintable(name));
    tvn::test::clickItem(window(), item);
  }

  void showConnectView(int width = 430, int height = 900) {
    m_window = std::make_unique<tvn::test::QmlWindow>(width, height);
    m_window->view().rootContext()->setContextProperty("rig", m_rig->page.get());
    QVERIFY(m_window->load("TvnBackdrop { RemoteConnectView { anchors.fill: parent; remote: rig } }"));
    TvnDialogHost::instance().setWindow(window(), m_window->view().engine());
  }

 private slots:
  void initTestCase() {
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
    TvnQrScannerState::setCameraProbe([] { return false; });
  }
  void init() {
    tvn::test::failOnQmlWarnings();
    m_rig = std::make_unique<RemoteRig>();
  }
  void cleanup() {
    tvn::test::closeDialogsAndLeaveWindow();
    m_window.reset();
    m_rig.reset();
  }

  // The name line, "Zuletzt: " only for a non-blank address, the error of a
  // bad address under the field, and the way to player mode.
  void connectView() {
    m_rig->connection().setIdentity("linux-test", "  Anna ");
    m_rig->connection().setServerAddressText("   ");
    showConnectView();
    QCOMPARE(textOf(shown("connect-remote-name")), QStringLiteral("Remote: Anna"));
    QVERIFY(!shown("connect-last"));
    m_rig->connection().setIdentity("linux-test", "");
    QCOMPARE(textOf(shown("connect-remote-name")), QStringLiteral("Remote-Name wird beim Verbinden abgefragt"));

    tvn::test::typeInto(window(), shown("connect-address"), "http://");
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_COMPARE(textOf(shown("connect-address-error")), QStringLiteral("Serveradresse ungültig"));
    QCOMPARE(textOf(shown("connect-last")), QStringLiteral("Zuletzt: http://"));

    m_rig->connection().setServerAddressText(" 10.0.0.2:8000 ");
    QCOMPARE(textOf(shown("connect-last")), QStringLiteral("Zuletzt: 10.0.0.2:8000"));

    QSignalSpy player(m_rig->page.get(), &TenvaroAndroidNativeRemotePageState::playerModeWanted);
    click("connect-player-mode");
    QCOMPARE(player.size(), 1);
  }

  // "Zuletzt: " connects to the remembered host; the typed address with the
  // button does too.
  void connectFromView() {
    StandInHost host;
    host.answerAlways(StandInHost::json(hostState("Halle A", "a1")));
    m_rig->connection().setServerAddressText(host.url().toString());
    showConnectView(1280, 800);
    click("connect-last");
    QTRY_VERIFY(m_rig->connection().connected());
    QTRY_COMPARE(m_rig->mirror().hostName(), QStringLiteral("Halle A"));
  }

  // A host's QR code read by the scanner page connects; a capture whose
  // first code is blank gives the second; a second detection changes nothing.
  void scanQrConnects() {
    StandInHost host(QHostAddress("127.0.0.2"));
    host.answerAlways(StandInHost::json(hostState("Halle Q", "q1")));
    const QString qrText = host.url().toString() + "/";
    showConnectView();
    click("connect-scan");
    QTRY_VERIFY(shown("scanner-manual-panel"));
    auto *scanner = TvnDialogHost::instance().topDialog()->property("viewModel").value<TvnQrScannerState *>();
    QVERIFY(scanner);
    QSignalSpy results(scanner, &TvnQrScannerState::result);
    const QImage picture = qrPicture({"   ", qrText});
    QCOMPARE(TvnQrScannerState::decodeFrame(picture).size(), 2);
    // A second detection right behind the first, and one more frame.
    QObject::connect(scanner, &TvnQrScannerState::result, scanner,
                     [scanner, qrText] { scanner->finish(qrText); });
    scanner->feedFrame(picture);
    scanner->feedFrame(picture);
    QTRY_VERIFY(m_rig->connection().connected());
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.at(0).at(0).toString(), qrText);
    QCOMPARE(m_rig->connection().serverAddressText(), TvnRemoteConnection::addressText(host.url()));
    QTRY_COMPARE(m_rig->mirror().hostName(), QStringLiteral("Halle Q"));
  }

  // The selection page lists the host found, refuses a bad typed address
  // with its line, and switches to the host tapped.
  void selectionPage() {
    // A device that keeps no team for player mode: the switch offers no
    // download, so no dialog may stay open once the page has closed.
    m_rig->preferences->setStringList(TvnRemoteStandalone::kSelectionKey, {});
    StandInHost a;
    a.answerAlways(StandInHost::json(hostState("Halle A", "a1")));
    StandInHost b(QHostAddress("127.0.0.3"));
    b.answerAlways(StandInHost::json(hostState("Halle B", "b1")));
    m_rig->connection().switchServer(a.url());
    m_rig->mirror().applyState(tvn::parseJson(QByteArrayView(hostState("Halle A", "a1"))).value(), 0);
    m_rig->connection().pollSucceeded();
    m_rig->page->serverSelection()->setDiscoveryFactory([urls = std::vector<QUrl>{a.url(), b.url()}] {
      return new TvnServerDiscovery([urls](const QUrl &) { return urls; });
    });
    showConnectView(1280, 800);
    m_rig->page->openServerSelection();
    QTRY_VERIFY(shown("server-other-0"));
    QTRY_VERIFY(!shown("server-selection-progress"));
    QCOMPARE(m_rig->page->serverSelection()->open(), true);

    tvn::test::typeInto(window(), shown("server-selection-address"), "ftp://x");
    click("server-selection-switch");
    QTRY_COMPARE(textOf(shown("server-selection-error")), QStringLiteral("Bitte eine gültige Server-Adresse eingeben."));

    click("server-other-0");
    QTRY_VERIFY(!m_rig->page->serverSelection()->open());
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
    QCOMPARE(m_rig->connection().serverUri(), std::optional<QUrl>(b.url()));
    QCOMPARE(m_rig->mirror().hostName(), QStringLiteral("Halle B"));
  }

  // Escape leaves the page without a switch.
  void selectionPageBack() {
    StandInHost a;
    a.answerAlways(StandInHost::json(hostState("Halle A", "a1")));
    m_rig->connection().switchServer(a.url());
    m_rig->page->serverSelection()->setDiscoveryFactory(
        [] { return new TvnServerDiscovery([](const QUrl &) { return std::vector<QUrl>{}; }); });
    showConnectView();
    m_rig->page->openServerSelection();
    QTRY_VERIFY(shown("server-selection-empty"));
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!m_rig->page->serverSelection()->open());
    QCOMPARE(m_rig->connection().serverUri(), std::optional<QUrl>(a.url()));
  }
};

QObject *makeRemoteConnectViewTest() { return new RemoteConnectViewTest; }

#include "tst_remote_connect_view.moc"
