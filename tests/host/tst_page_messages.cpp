// What the real host page draws while long work runs and when sending or
// receiving teams goes one way or another: the export progress above the
// page, and the transfer's messages at the bottom of the window.

#include "dialog_test_support.h"
#include "host_page_fixture.h"
#include "host_test_access.h"
#include "tvn_paths.h"
#include "qr_scanner.h"
#include "tvn_dialog_host.h"
#include "tvn_files.h"

#include <algorithm>

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

using tvn::test::host::HostPageFixture;

namespace {

// One team with a song and a cut, so that an export and an archive have
// something to pack.
void prepareLibrary() {
  const QString library = tvn::paths::localLibraryRoot();
  QDir().mkpath(library);
  HostPageFixture::writeTone(library + "/a.wav", 3);
  QDir().mkpath(tvn::paths::localDataDir());
  tvn::files::writeFileAtomic(tvn::paths::localDataDir() + "/studio_config.json", R"({"teams":[
      {"id":"a","name":"Alpha","track":"a.wav","seasonLabel":"Saison 1",
       "segments":[{"name":"Eins","start":0.5,"end":1.5,"syncId":"a1"}]}],"currentId":"a"})");
}

// What the progress notice showed at one change of the export progress.
struct Drawn {
  bool shown = false;
  QString text;
  QString percent;
};

// Follows the export progress and notes, at each change, what the window shows.
class ProgressWatch {
 public:
  explicit ProgressWatch(HostPageFixture &f) : m_f(f) {
    QObject::connect(f.host()->screens(), &TvnHostScreens::exportProgressChanged, &m_context, [this] {
      QQuickItem *bubble = tvn::test::shownItem(&m_f.window().view(), QStringLiteral("host-export-progress"));
      Drawn d;
      d.shown = bubble != nullptr && bubble->window() == &m_f.window().view();
      if (d.shown) {
        d.text = tvn::test::itemIn(bubble, QStringLiteral("notice-progress-text"))->property("text").toString();
        d.percent = tvn::test::itemIn(bubble, QStringLiteral("notice-percent"))->property("text").toString();
      }
      drawn << d;
    });
  }
  QList<Drawn> drawn;

 private:
  HostPageFixture &m_f;
  QObject m_context;
};

// A server on loopback that answers every request with 404.
class Refusing : public QObject {
 public:
  Refusing() {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
          if (!socket->readAll().contains("\r\n\r\n")) return;
          socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
          socket->disconnectFromHost();
        });
      }
    });
    m_server.listen(QHostAddress::LocalHost, 0);
  }
  quint16 port() const { return m_server.serverPort(); }

 private:
  QTcpServer m_server;
};

}  // namespace

class PageMessagesTest : public QObject {
  Q_OBJECT

  // The snack bar's text once one is shown, else "".
  static QString snackText(HostPageFixture &f) {
    QQuickItem *label = tvn::test::shownItem(&f.window().view(), QStringLiteral("tvn-snack-bar-text"));
    return label ? label->property("text").toString() : QString();
  }

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  // A package export and a season archive each draw the notice with its text
  // and percentage while they run, and it goes when they end.
  void exportProgressIsDrawn() {
    HostPageFixture f({1280, 800});
    prepareLibrary();
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());

    const auto check = [&f](ProgressWatch &watch, const QString &first) {
      QVERIFY(!watch.drawn.isEmpty());
      QVERIFY2(watch.drawn.first().shown, "the first step was not drawn");
      QCOMPARE(watch.drawn.first().text, first);
      QVERIFY2(QRegularExpression("^\\d{1,3} %$").match(watch.drawn.first().percent).hasMatch(),
               qPrintable(watch.drawn.first().percent));
      for (const Drawn &d : watch.drawn.sliced(0, watch.drawn.size() - 1))
        QVERIFY2(d.shown && !d.text.isEmpty(), "a step of the export was not drawn");
      QVERIFY(!watch.drawn.last().shown);
      QVERIFY(!tvn::test::shownItem(&f.window().view(), QStringLiteral("host-export-progress")));
    };

    {
      ProgressWatch watch(f);
      f.host()->packages()->exportAllTeams();
      QTRY_VERIFY_WITH_TIMEOUT(snackText(f).startsWith(QStringLiteral("Gespeichert unter ")), 15000);
      QVERIFY(std::any_of(watch.drawn.begin(), watch.drawn.end(), [](const Drawn &d) {
        return d.text == QStringLiteral("Team-Paket wurde gespeichert") && d.percent == QStringLiteral("100 %");
      }));
      check(watch, QStringLiteral("Teamdaten werden vorbereitet"));
    }
    {
      ProgressWatch watch(f);
      tvn::test::waitFor(f.host()->flows()->seasonFlows()->archiveAndResetSeason(f.host()->teams()->currentTeam(), false,
                                                                  QStringLiteral("Saison 2"), 2000.0));
      QCOMPARE(f.host()->seasons()->archiveCountFor(QStringLiteral("a")), 1);
      check(watch, QStringLiteral("Saisonarchiv wird erstellt"));
    }
  }

  // Each message of sending and receiving teams, from the operation that
  // gives it, appears at the bottom of the page.
  void transferMessagesAreShown() {
    HostPageFixture f({1280, 800});
    prepareLibrary();
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    TvnTeamTransfer *transfer = f.host()->transfer();
    QQuickWindow *window = &f.window().view();

    transfer->sendTeams({});
    QTRY_COMPARE(snackText(f), QStringLiteral("Keine Teams zum Senden ausgewählt."));

    // The transfer port is taken by another program.
    TvnHostServer *server = f.host()->server();
    tvn::test::waitFor(server->stopServer());
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost, 0));
    TvnTestAccess::setEndpoint(*server, QHostAddress::LocalHost, other.serverPort());
    transfer->sendTeams({QStringLiteral("a")});
    QTRY_COMPARE_WITH_TIMEOUT(snackText(f), QStringLiteral("Der lokale Transfer-Server konnte nicht starten."), 10000);
    other.close();

    // With the server up, the send dialog copies its address.
    TvnTestAccess::setEndpoint(*server, QHostAddress::LocalHost, 0);
    transfer->sendTeams({QStringLiteral("a")});
    QQuickItem *copy = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((copy = tvn::test::shownItem(window, QStringLiteral("send-teams-copy"))), 10000);
    tvn::test::clickItem(window, copy);
    QTRY_COMPARE(snackText(f), QStringLiteral("Transfer-Adresse kopiert."));
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());

    // A typed text that names no sender, then a sender that has no package.
    const auto receive = [&](const QString &typed) {
      transfer->receiveTeams();
      QObject *scanner = nullptr;
      QTRY_VERIFY((scanner = TvnDialogHost::instance().topDialog()) &&
                  scanner->objectName() == QStringLiteral("remote-server-scanner"));
      scanner->property("viewModel").value<TvnQrScannerState *>()->finish(typed);
    };
    receive(QStringLiteral("http://"));
    QTRY_COMPARE(snackText(f), QStringLiteral("Sender-IP oder Transfer-Adresse ist ungültig."));
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
    Refusing standIn;
    receive(QStringLiteral("127.0.0.1:") + QString::number(standIn.port()));
    QTRY_VERIFY_WITH_TIMEOUT(snackText(f).startsWith(QStringLiteral("Empfangen fehlgeschlagen: HTTP 404")), 15000);
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
  }
};

QObject *makePageMessagesTest() { return new PageMessagesTest; }
#include "tst_page_messages.moc"
