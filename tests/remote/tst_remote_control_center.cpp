// The control center on the remote, driven as a user would: the values it
// shows connected and not, what only the host does answered with a notice,
// the package buttons as the standalone transfers, the host-name editor, the
// log copy, and the host told once when it opens and once when it closes,
// however it closes.

#include "dialog_test_support.h"
#include "remote_host_rig.h"
#include "remote_test_support.h"
#include "tvn_dialog_host.h"
#include "tvn_locale_controller.h"
#include "tvn_test_support.h"

#include <QClipboard>
#include <algorithm>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using tvn::Json;
using namespace tvn::test::remote;

namespace {



QString textOf(QQuickItem *item) { return item ? item->property("text").toString() : QString(); }

}  // namespace

class RemoteControlCenterTest : public QObject {
  Q_OBJECT
  std::unique_ptr<tvn::test::QmlWindow> m_window;
  std::unique_ptr<RemoteRig> m_rig;
  std::unique_ptr<StandInHost> m_host;
  QStringList m_transfers;
  std::optional<QString> m_uploadFailure;

  QQuickWindow *window() { return &m_window->view(); }
  QQuickItem *shown(const QString &name) { return tvn::test::shownItem(window(), name); }
  TvnRemoteControlCenter &center() { return *m_rig->page->controlCenter(); }
  QObject *sheet() { return TvnDialogHost::instance().topDialog(); }
  void click(const QString &name) {
    QQuickItem *item = shown(name);
    QVERIFY2(item, qPrintable(name));
    QVERIFY2(item->isEnabled(), qPrintable(name));
    tvn::test::clickItem(window(), item);
  }

  // Transfers that note what they were asked for.
  void installTransfers() {
    TvnRemoteStandaloneTransfer transfer;
    transfer.offerDownload = [this]() -> QCoro::Task<> {
      m_transfers << "offer";
      co_return;
    };
    transfer.download = [this](QSet<QString> ids) -> QCoro::Task<> {
      QStringList sorted(ids.begin(), ids.end());
      sorted.sort();
      m_transfers << "download " + sorted.join(',');
      co_return;
    };
    transfer.upload = [this](Json document) -> QCoro::Task<> {
      m_transfers << "upload " + QString::number(document.value("teams", Json::array()).size());
      if (m_uploadFailure) throw std::runtime_error(m_uploadFailure->toStdString());
      co_return;
    };
    center().setStandaloneTransfer(std::move(transfer));
  }

  // The window, the remote (polled once when `connected`) and the open sheet.
  void openSheet(bool connected, Json state = Json::object(), int width = 1280, int height = 800) {
    m_host = std::make_unique<StandInHost>();
    m_host->answerAlways(StandInHost::json(StandInHost::stateWith(std::move(state))));
    if (connected) {
      m_rig->connection().switchServer(m_host->url());
      m_rig->poll();
      QVERIFY(m_rig->connection().connected());
    }
    m_window = std::make_unique<tvn::test::QmlWindow>(width, height);
    QVERIFY(m_window->load("TvnBackdrop {}"));
    TvnDialogHost::instance().setWindow(window(), m_window->view().engine());
    center().show();
    QTRY_VERIFY(sheet() && sheet()->property("opened").toBool());
  }
  void showSettings() {
    sheet()->setProperty("selectedTab", 1);
    QTRY_VERIFY(shown("control-center-settings") || shown("control-center-server-status"));
  }

 private slots:
  void initTestCase() { TvnLocaleController::instance().setLanguage(TvnLanguage::German); }
  void init() {
    tvn::test::failOnQmlWarnings();
    m_rig = std::make_unique<RemoteRig>();
    m_transfers.clear();
    m_uploadFailure.reset();
  }
  void cleanup() {
    tvn::test::closeDialogsAndLeaveWindow();
    m_window.reset();
    m_rig.reset();
    m_host.reset();
  }

  // What the sheet shows with the remote's values.
  void values_data() {
    QTest::addColumn<int>("connection");  // 0 none, 1 a host that never answered, 2 connected
    QTest::newRow("no host") << 0;
    QTest::newRow("host set, not answering") << 1;
    QTest::newRow("connected") << 2;
  }
  void values() {
    QFETCH(int, connection);
    m_rig->standalone().setStandaloneTeamIds(QSet<QString>{"a", "c"});
    if (connection == 1) {
      QTcpServer closed;
      QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
      const QUrl gone("http://127.0.0.1:" + QString::number(closed.serverPort()));
      closed.close();
      m_rig->connection().switchServer(gone);
    }
    openSheet(connection == 2, Json{{"stagePlayerActive", true}});
    const QString address = connection == 0 ? QString() : m_rig->connection().serverAddress();

    QObject *s = sheet();
    QCOMPARE(s->property("appMode").toString(), QStringLiteral("remote"));
    QCOMPARE(s->property("serverRunning").toBool(), connection == 2);
    // The host's settings as a remote shows them: the host's defaults, the
    // Stage Player switch on.
    auto *settings = qobject_cast<QQmlPropertyMap *>(s->property("settings").value<QObject *>());
    QVERIFY(settings);
    QCOMPARE(settings->value("startupFullscreenEnabled").toBool(), true);
    QCOMPARE(settings->value("startupIntroEnabled").toBool(), true);
    QCOMPARE(settings->value("startupIntroVolume").toInt(), 45);
    QCOMPARE(settings->value("stagePlayerForceMaxVolume").toBool(), true);
    QCOMPARE(settings->value("analyzerDelayMs").toInt(), 0);
    QCOMPARE(s->property("stageLinkStatus").toString(), QStringLiteral("Nur am Server einstellbar"));
    QCOMPARE(s->property("stageLinkPeerAddress").toString(), QString());
    QCOMPARE(s->property("stageLinkPeerCount").toInt(), 0);
    QCOMPARE(s->property("stageLinkPendingNoticeCount").toInt(), 0);
    QVERIFY(s->property("backupInfo").isNull() || !s->property("backupInfo").isValid());
    QCOMPARE(s->property("hostName").toString(), connection == 2 ? QStringLiteral("Halle A") : QStringLiteral("Tenvaro"));

    // The coaches tab lists the teams kept on this device, no archives.
    if (connection == 2) {
      QTRY_VERIFY(shown("coaches-card-a") && shown("coaches-card-c"));
      QVERIFY(!shown("coaches-card-b"));
      QCOMPARE(tvn::test::itemIn(shown("coaches-card-a"), "coaches-season-history")->property("archives").toInt(), 0);
    } else {
      QTRY_VERIFY(shown("coaches-empty"));
    }

    showSettings();
    QCOMPARE(textOf(shown("control-center-server-status")),
             connection == 2 ? QStringLiteral("Server läuft") : QStringLiteral("Server gestoppt"));
    // The device runs no server: nothing to start or stop is offered.
    QVERIFY(!shown("control-center-server-start"));
    QVERIFY(!shown("control-center-server-stop"));
    for (const char *name : {"control-center-open-local", "control-center-sync-debug"})
      QCOMPARE(shown(name)->isEnabled(), connection == 2);
    QCOMPARE(textOf(tvn::test::itemIn(window()->contentItem(), "control-center-runtime")),
             "Runtime: " + (address.isEmpty() ? QStringLiteral("nicht gefunden") : address));
    QCOMPARE(center().logLines(), QStringList{connection == 2 ? "Remote verbunden mit " + address
                                                              : QStringLiteral("Remote nicht verbunden")});
    QCOMPARE(shown("control-center-mode-pill")->property("label").toString(), QStringLiteral("Aktuell: Fernbedienung"));
    QVERIFY(!shown("control-center-mode-remote")->isEnabled());
    QVERIFY(shown("control-center-mode-player")->isEnabled());
    // The startup view is the remote's Stage Player view.
    QCOMPARE(shown("control-center-view-pill")->property("label").toString(),
             connection == 2 ? QStringLiteral("Aktuell: Stage Player") : QStringLiteral("Aktuell: Trainingsansicht"));
    QCOMPARE(shown("control-center-view-stage")->isEnabled(), connection != 2);

    // "Logs kopieren": the host's address, or "-" without one.
    QQuickItem *diagnostics = shown("control-center-diagnostics");
    tvn::test::clickItem(window(), tvn::test::itemIn(diagnostics, "expandable-header"));
    // Clicked once the section has slid open and holds still.
    QTRY_VERIFY(shown("control-center-log") && [&] {
      const double height = diagnostics->height();
      QTest::qWait(40);
      return diagnostics->height() == height;
    }());
    QVERIFY(!shown("control-center-log-empty"));
    click("control-center-copy-logs");
    // A host that never answers may have been given up by now.
    const QString current = m_rig->connection().serverAddress();
    QTRY_COMPARE(QGuiApplication::clipboard()->text(),
                 "Remote: " + (current.isEmpty() ? QStringLiteral("-") : current));
  }

  // What only the host does is a notice; the package buttons are the
  // device's transfers; each team action reloads the list.
  void actions() {
    const Json stored{{"teams", Json::array({{{"id", "a"}, {"name", "Alpha"}}, {{"id", "b"}, {"name", "Beta"}}})}};
    m_rig->preferences->setString(TvnRemoteStandalone::kLocalStateKey, QString::fromUtf8(tvn::jsonToBytes(stored)));
    installTransfers();
    openSheet(true);
    QSignalSpy notices(m_rig->page->screens(), &TvnRemoteScreens::remoteNotice);
    struct Row {
      bool settings;
      const char *button;
      QString notice;
      QString transfer;
    };
    const Row rows[] = {
        {false, "coaches-new-team", "Teams werden am Server angelegt.", {}},
        {false, "coaches-edit", "Team-Bearbeitung läuft über den Server.", {}},
        {false, "coaches-delete", "Team-Löschen läuft über den Server.", {}},
        {false, "coaches-new-season", "Der Saisonwechsel wird direkt am Server gestartet.", {}},
        {false, "coaches-season-history", "Das Saisonarchiv ist direkt am Server verfügbar.", {}},
        {false, "coaches-legacy", "Legacy-Import ist am Server verfügbar.", {}},
        {false, "coaches-export-all", {}, "offer"},
        {false, "coaches-import", {}, "offer"},
        {false, "coaches-export-team", {}, "download a"},
        {false, "coaches-send-all", "Standalone-Stand gesendet", "upload 2"},
        {true, "control-center-sync-debug", "Sync Debug öffnet am Server.", {}},
    };
    for (const Row &row : rows) {
      notices.clear();
      m_transfers.clear();
      sheet()->setProperty("selectedTab", row.settings ? 1 : 0);
      QTRY_VERIFY2(shown(row.button), row.button);
      click(row.button);
      if (!row.transfer.isEmpty()) QTRY_COMPARE(m_transfers, QStringList{row.transfer});
      if (!row.notice.isEmpty()) {
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), row.notice);
      } else {
        QCOMPARE(notices.size(), 0);
      }
      QVERIFY2(sheet() && sheet()->property("opened").toBool(), row.button);
      if (QTest::currentTestFailed()) {
        qWarning("row: %s", row.button);
        return;
      }
    }
    // Nothing here tells the host of these.
    QCOMPARE(m_host->posts(), QStringList{"open_control_center"});

    // The name typed with blanks around it goes out trimmed; blanks alone not.
    sheet()->setProperty("selectedTab", 1);
    QQuickItem *field = nullptr;
    QTRY_VERIFY((field = shown("host-name-field")));
    for (const QString &typed : {QStringLiteral("   "), QStringLiteral("  Halle 2 ")}) {
      field->setProperty("text", QString());
      tvn::test::typeInto(window(), field, typed);
      QTest::keyClick(window(), Qt::Key_Return);
    }
    QCOMPARE(field->property("text").toString(), QStringLiteral("Halle 2"));
    QTRY_COMPARE(m_host->posts(), (QStringList{"open_control_center", "POST /api/host_name"}));
    Json posted;
    for (const auto &request : m_host->received)
      if (request.target.startsWith("/api/host_name")) posted = Json::parse(request.body.toStdString());
    QCOMPARE(QString::fromStdString(posted.value("hostName", std::string())), QStringLiteral("Halle 2"));
    QCOMPARE(QString::fromStdString(posted.value("cid", std::string())), QStringLiteral("linux-test"));

    // "Export" of the marked teams.
    sheet()->setProperty("selectedTab", 0);
    m_transfers.clear();
    QTRY_VERIFY(shown("coaches-selection-mode"));
    click("coaches-selection-mode");
    for (const char *card : {"coaches-card-a", "coaches-card-c"}) {
      QQuickItem *mark = nullptr;
      QTRY_VERIFY((mark = tvn::test::itemIn(shown(card), "coaches-mark")) && mark->isVisible());
      tvn::test::clickItem(window(), mark);
    }
    click("coaches-export-marked");
    QTRY_COMPARE(m_transfers, QStringList{"download a,c"});

    // A refused upload tells why; no document sends nothing and says nothing.
    m_transfers.clear();
    notices.clear();
    m_uploadFailure = QStringLiteral("HTTP 500: kaputt");
    center().sendTeams({});
    QTRY_COMPARE(notices.size(), 1);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("HTTP 500: kaputt"));
    m_rig->preferences->remove(TvnRemoteStandalone::kLocalStateKey);
    notices.clear();
    m_transfers.clear();
    tvn::test::waitFor(center().sendStandaloneState());
    QCOMPARE(m_transfers, QStringList());
    QCOMPARE(notices.size(), 0);

    // A new team list of the host reaches the open sheet.
    m_rig->mirror().applyState(Json::parse(StandInHost::stateWith(Json{{"teams", Json::array({{{"id", "d"}, {"name", "Delta"}}})}}).toStdString()), 0);
    QTRY_VERIFY(shown("coaches-card-d"));
    QVERIFY(!shown("coaches-card-a"));
  }

  // The page hands the sheet its own transfers: a team's export asks the
  // host for that team's package, and a host without packages is reported.
  void packageButtonsReachThePagesTransfers() {
    QTemporaryDir dataRoot;
    m_rig = std::make_unique<RemoteRig>(nullptr, dataRoot.path());
    openSheet(true);
    QSignalSpy notices(m_rig->page->screens(), &TvnRemoteScreens::remoteNotice);
    click("coaches-export-team");
    QTRY_VERIFY(std::any_of(m_host->received.cbegin(), m_host->received.cend(), [](const StandInHost::Received &r) {
      return r.target.startsWith("/api/team_package?") && r.target.contains("teamId=");
    }));
    QTRY_COMPARE(notices.size(), 1);
    QVERIFY2(notices.at(0).at(0).toString().startsWith(QStringLiteral("Teams konnten nicht geladen werden: ")),
             qPrintable(notices.at(0).at(0).toString()));
  }

  // A poll on its way while the host takes a saved name was answered with
  // the old one: the editor keeps what was saved. The first poll sent after
  // the save's answer decides, and only a name other than the saved one (the
  // host shortened or refused it) replaces the text.
  void hostNameAgainstAnOlderPoll() {
    openSheet(true);
    QByteArray hostName = "Halle A";
    QList<QPointer<QTcpSocket>> held;
    bool hold = false;
    m_host->answerAlways([&](QTcpSocket *socket, const StandInHost::Received &request) {
      if (request.target.startsWith("/api/state") && hold) {
        held << socket;
        return;
      }
      if (request.target.startsWith("/api/host_name")) return StandInHost::json(R"({"ok":true})")(socket, request);
      StandInHost::json(StandInHost::stateWith(Json{{"hostName", hostName.toStdString()}}))(socket, request);
    });
    auto posted = [&] {
      return int(std::count_if(m_host->received.cbegin(), m_host->received.cend(),
                               [](const StandInHost::Received &r) { return r.target.startsWith("/api/host_name"); }));
    };
    showSettings();
    QQuickItem *field = nullptr;
    QTRY_VERIFY((field = shown("host-name-field")));
    auto save = [&](const QString &text) {
      tvn::test::clickItem(window(), field);
      QTRY_VERIFY(field->hasActiveFocus());
      QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
      tvn::test::typeText(window(), text);
      QTest::keyClick(window(), Qt::Key_Return);
    };

    hold = true;
    tvn::startDetached(m_rig->flows().pollState());
    QTRY_COMPARE(held.size(), 1);
    save(QStringLiteral("Halle Neu"));
    QTRY_COMPARE(posted(), 1);
    hostName = "Halle Neu";
    // The save's answer crosses loopback at once; the held poll lands after it.
    QTest::qWait(250);
    hold = false;
    QVERIFY(held.at(0));
    StandInHost::json(StandInHost::stateWith())(held.at(0), {});
    QTRY_VERIFY(!m_rig->connection().pollInFlight());
    QCOMPARE(m_rig->mirror().hostName(), QStringLiteral("Halle A"));
    QCOMPARE(center().hostName(), QStringLiteral("Halle Neu"));
    QCOMPARE(field->property("text").toString(), QStringLiteral("Halle Neu"));
    m_rig->poll();
    QCOMPARE(center().hostName(), QStringLiteral("Halle Neu"));

    // The host keeps a shorter name than the one saved: the next poll shows it.
    save(QStringLiteral("Halle Nord-Ost"));
    QTRY_COMPARE(posted(), 2);
    hostName = "Halle Nord";
    QTRY_VERIFY((m_rig->poll(), center().hostName() == QStringLiteral("Halle Nord")));
    QCOMPARE(field->property("text").toString(), QStringLiteral("Halle Nord"));
  }

  // A real host: a name it refuses (too long) shows until the next poll
  // brings the host's; it shows and closes its own control center with ours.
  void againstARealHost() {
    auto host = startHost();
    m_rig->connection().switchServer(addressOf(*host));
    m_rig->poll();
    const QString before = m_rig->mirror().hostName();
    QVERIFY(before != QStringLiteral("Halle 2"));
    m_window = std::make_unique<tvn::test::QmlWindow>(1280, 800);
    QVERIFY(m_window->load("TvnBackdrop {}"));
    TvnDialogHost::instance().setWindow(window(), m_window->view().engine());
    center().show();
    // Ours opens at once; the host's comes with the command, above it.
    QPointer<QObject> remoteSheet = sheet();
    QVERIFY(remoteSheet && remoteSheet->property("center").value<QObject *>() == &center());
    // The host shows its own control center meanwhile.
    QTRY_VERIFY(TvnDialogHost::instance().openCount() == 2);
    remoteSheet->setProperty("selectedTab", 1);
    QQuickItem *field = nullptr;
    QTRY_VERIFY((field = tvn::test::itemIn(qobject_cast<QQuickItem *>(remoteSheet->property("contentItem").value<QObject *>()),
                                           "host-name-field")));
    auto save = [&](const QString &text) {
      field->setProperty("text", text);
      QMetaObject::invokeMethod(field, "accepted");
    };

    save("  Halle 2 ");
    QCOMPARE(center().hostName(), QStringLiteral("Halle 2"));
    QCOMPARE(field->property("text").toString(), QStringLiteral("Halle 2"));
    QCOMPARE(m_rig->mirror().hostName(), before);  // until a poll brings it
    QTRY_COMPARE(host->server()->hostName(), QStringLiteral("Halle 2"));
    // A poll still on its way is not asked again: poll until one brings it.
    QTRY_VERIFY((m_rig->poll(), m_rig->mirror().hostName() == QStringLiteral("Halle 2")));

    const QString tooLong(300, QLatin1Char('x'));
    save(tooLong);
    QCOMPARE(field->property("text").toString(), tooLong);
    QCOMPARE(center().hostName(), tooLong);
    QTRY_VERIFY((m_rig->poll(), center().hostName() == QStringLiteral("Halle 2")));
    QCOMPARE(host->server()->hostName(), QStringLiteral("Halle 2"));
    QCOMPARE(field->property("text").toString(), QStringLiteral("Halle 2"));

    // Closing the remote's sheet closes the host's, whichever way it closes.
    QSignalSpy modes(&center(), &TvnRemoteControlCenter::selectModeRequested);
    const std::function<void()> ways[] = {
        [&] { QMetaObject::invokeMethod(remoteSheet, "close"); },
        [&] { center().openLocalView(); },
        [&] { center().selectMode(QStringLiteral("player"), true); },
    };
    QMetaObject::invokeMethod(remoteSheet, "close");
    QTRY_COMPARE(TvnDialogHost::instance().openCount(), 0);
    for (const auto &closeIt : ways) {
      QTRY_VERIFY(!host->controlCenter()->isOpen());
      center().show();
      remoteSheet = sheet();
      QTRY_VERIFY(host->controlCenter()->isOpen());
      QTRY_COMPARE(TvnDialogHost::instance().openCount(), 2);
      closeIt();
      QTRY_VERIFY(!center().isOpen());
      QTRY_VERIFY(!host->controlCenter()->isOpen());
      QTRY_COMPARE(TvnDialogHost::instance().openCount(), 0);
    }
    QTRY_COMPARE(modes.size(), 1);
  }

  // Open once, close once, in that order, whichever way it closes.
  void openAndCloseOnce_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("close button") << "close";
    QTest::newRow("tap outside") << "outside";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("Tenvaro öffnen") << "open-local";
    QTest::newRow("Musik abspielen") << "player-mode";
    QTest::newRow("showing failed") << "no-window";
  }
  void openAndCloseOnce() {
    QFETCH(QString, way);
    QSignalSpy modes(&center(), &TvnRemoteControlCenter::selectModeRequested);
    QStringList askedAtModeSwitch;
    connect(&center(), &TvnRemoteControlCenter::selectModeRequested, this,
            [&] { askedAtModeSwitch = m_host->posts(); });
    if (way == "no-window") {
      m_host = std::make_unique<StandInHost>();
      m_host->answerAlways(StandInHost::json(StandInHost::stateWith()));
      m_rig->connection().switchServer(m_host->url());
      m_rig->poll();
      QTest::ignoreMessage(QtWarningMsg, "dialog RemoteControlCenterSheet has no window to open in");
      tvn::test::waitFor(center().openRemoteControlCenter());
    } else {
      openSheet(true);
      if (way == "close") {
        click("control-center-close");
      } else if (way == "outside") {
        QTest::mouseClick(window(), Qt::LeftButton, {}, QPoint(4, 4));
      } else if (way == "escape") {
        QTest::keyClick(window(), Qt::Key_Escape);
      } else if (way == "open-local") {
        showSettings();
        click("control-center-open-local");
      } else if (way == "player-mode") {
        showSettings();
        click("control-center-mode-player");
      }
      QTRY_VERIFY(!center().isOpen());
    }
    QTRY_VERIFY(m_host->posts().contains("close_control_center"));
    QStringList commands = m_host->posts();
    if (way == "open-local") {
      QTRY_VERIFY(m_host->posts().contains("enter_stage_player"));
      commands = m_host->posts();
      commands.removeOne("enter_stage_player");
      QVERIFY(m_rig->mirror().stagePlayerActive());
    }
    QCOMPARE(commands, (QStringList{"open_control_center", "close_control_center"}));
    if (way == "player-mode") {
      QTRY_COMPARE(modes.size(), 1);
      QCOMPARE(modes.at(0).at(0).toString(), QStringLiteral("player"));
      QCOMPARE(modes.at(0).at(1).toBool(), true);
      QVERIFY(askedAtModeSwitch.contains("close_control_center"));
    } else {
      QCOMPARE(modes.size(), 0);
    }
  }

  // The startup-view buttons open or leave the Stage Player and the sheet
  // follows at once; "Beim nächsten Start wieder fragen" forgets the mode.
  void startupViewAndForget() {
    openSheet(true);
    showSettings();
    QSignalSpy forget(&center(), &TvnRemoteControlCenter::forgetModeRequested);
    click("control-center-view-stage");
    QTRY_COMPARE(shown("control-center-view-pill")->property("label").toString(), QStringLiteral("Aktuell: Stage Player"));
    QTRY_VERIFY(m_host->posts().contains("enter_stage_player"));
    click("control-center-view-training");
    QTRY_COMPARE(shown("control-center-view-pill")->property("label").toString(),
                 QStringLiteral("Aktuell: Trainingsansicht"));
    QTRY_VERIFY(m_host->posts().contains("exit_stage_player"));
    click("control-center-mode-forget");
    QCOMPARE(forget.size(), 1);
    QVERIFY(center().isOpen());
  }
};

QObject *makeRemoteControlCenterTest() { return new RemoteControlCenterTest; }

#include "tst_remote_control_center.moc"
