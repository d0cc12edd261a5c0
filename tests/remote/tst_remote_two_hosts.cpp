// The remote page moved from one real host to another as a user would: the
// address typed into the connect view, the menu's "Server wechseln" listing
// both hosts, the other one tapped, then a cut tapped. Only the new host may
// play it, and the old one must list the remote as gone.

#include "dialog_test_support.h"
#include "host_page_fixture.h"
#include "host_test_access.h"
#include "host_test_support.h"
#include "remote_host_rig.h"
#include "remote_access.h"
#include "remote_test_support.h"
#include "server_selection_page.h"
#include "tenvaro_android_native_remote_page_state.h"
#include "tvn_audio_player.h"
#include "tvn_dialog_host.h"
#include "tvn_locale_controller.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QTest>

namespace {

const QString kRemoteId = QStringLiteral("linux-two-hosts");

// A host on `address` at a free port with its own name and server id, its
// team "Alpha" on the tone: cuts Eins (2–3 s) and Zwei (5–7.5 s).
std::unique_ptr<TenvaroDesktopPageState> hostOn(const QString &address, const QString &name, const QString &serverId) {
  auto host = tvn::test::remote::startHostOn(address, [&](TenvaroDesktopPageState &h) {
    TvnTestAccess::server(*h.server()).hostName = name;
    TvnTestAccess::setServerId(*h.peerSync(), serverId);
  });
  const tvn::Json team = {{"id", "a"},
                          {"name", "Alpha"},
                          {"track", "tone.wav"},
                          {"segments",
                           {{{"name", "Eins"}, {"start", 2.0}, {"end", 3.0}, {"syncId", "a1"}},
                            {{"name", "Zwei"}, {"start", 5.0}, {"end", 7.5}, {"syncId", "a2"}}}}};
  TvnTestAccess::setTeams(*host->teams(), {TvnTeam::fromJson(team)}, QStringLiteral("a"));
  tvn::test::waitFor(host->playback()->ensureMainTrackLoaded());
  return host;
}

QUrl urlOf(TenvaroDesktopPageState &host) {
  return QUrl("http://" + host.server()->fields().bindAddress.toString() + ":" +
              QString::number(host.server()->fields().boundPort));
}

QVariantMap tileOf(QQuickItem *tile) { return tile ? tile->property("server").toMap() : QVariantMap(); }

}  // namespace

class RemoteTwoHostsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;
  std::unique_ptr<TenvaroDesktopPageState> m_a;
  std::unique_ptr<TenvaroDesktopPageState> m_b;
  std::unique_ptr<tvn::test::QmlWindow> m_remote;
  QQuickWindow *window() { return &m_remote->view(); }
  QQuickItem *shown(const QString &name) { return tvn::test::shownItem(window(), name); }
  void click(const QString &name) {
    QQuickItem *item = shown(name);
    QVERIFY2(item, qPrintable(name));
    QVERIFY2(item->isEnabled(), qPrintable(name));
    tvn::test::clickItem(window(), item);
  }

  // What the old host's connected-remotes dialog would list for this remote.
  std::optional<bool> listedOnline(TenvaroDesktopPageState &host) {
    for (const RemoteDeviceInfo &row : tvn::test::waitFor(host.server()->remoteAccess()->fetchRemoteDevices()))
      if (row.id == kRemoteId) return row.online;
    return std::nullopt;
  }

 private slots:
  void initTestCase() { TvnLocaleController::instance().setLanguage(TvnLanguage::German); }
  void init() {
    m_root = tvn::test::host::isolatedHost();
    // Both hosts play the test's WAV with the real players.
    tvn::audio::playerFactory() = [](TvnPlayerRole) { return tvn::audio::makeQtAudioPlayer(); };
    tvn::test::host::HostPageFixture::writeTone(tvn::paths::localLibraryRoot() + "/tone.wav", 10);
    // The remote knows its name, so connecting asks nothing.
    TvnPreferenceStore::instance().setString(QStringLiteral("tvn_remote_id"), kRemoteId);
    TvnPreferenceStore::instance().setString(QStringLiteral("tvn_remote_name"), QStringLiteral("Tablet 1"));
  }
  void cleanup() {
    tvn::test::closeDialogsAndLeaveWindow();
    m_remote.reset();
    m_a.reset();
    m_b.reset();
    tvn::test::host::installFakePlayers();
    m_root.reset();
  }

  void switchHostsFromTheMenu() {
    m_a = hostOn(QStringLiteral("127.0.0.2"), QStringLiteral("Halle A"), QStringLiteral("tvn-a"));
    m_b = hostOn(QStringLiteral("127.0.0.3"), QStringLiteral("Halle B"), QStringLiteral("tvn-b"));
    const QUrl a = urlOf(*m_a), b = urlOf(*m_b);

    m_remote = std::make_unique<tvn::test::QmlWindow>(1280, 800);
    QVERIFY(m_remote->load(QStringLiteral("TenvaroAndroidNativeRemotePage {}")));
    TvnDialogHost::instance().setWindow(window(), m_remote->view().engine());
    auto *remote = m_remote->find<TenvaroAndroidNativeRemotePageState>(QStringLiteral("remote-state"));
    QVERIFY(remote);
    // Each connection offers the host's teams for player mode; the user
    // declines, here in the selection dialog's place.
    QStringList offeredBy;
    TvnRemoteTestAccess::pickTeamsWith(*remote->flows(), [&offeredBy](std::vector<TvnTeamPtr>, QStringList, QString host)
                                                             -> QCoro::Task<std::optional<QStringList>> {
      offeredBy << host;
      co_return std::nullopt;
    });
    // The search finds exactly the two hosts; nothing else is probed.
    remote->serverSelection()->setDiscoveryFactory([a, b] {
      return new TvnServerDiscovery([a, b](const QUrl &) { return std::vector<QUrl>{a, b}; });
    });

    // The first host's address typed into the connect view.
    QTRY_VERIFY(shown("remote-connect-view"));
    tvn::test::typeInto(window(), shown("connect-address"), a.authority());
    click("connect-address-button");
    QTRY_VERIFY(remote->connection()->connected());
    QCOMPARE(remote->connection()->serverUri(), std::optional<QUrl>(a));
    QTRY_COMPARE(remote->mirror()->hostName(), QStringLiteral("Halle A"));
    QTRY_COMPARE(listedOnline(*m_a), std::optional<bool>(true));
    QTRY_COMPARE(offeredBy, QStringList{"Halle A"});

    // The library's menu, "Server wechseln": the current host and the other.
    QTRY_VERIFY(shown("remote-library-menu"));
    click("remote-library-menu");
    QTRY_VERIFY(shown("remote-menu-chip-switch-server"));
    click("remote-menu-chip-switch-server");
    QTRY_VERIFY(shown("server-other-0"));
    QTRY_VERIFY(!shown("server-selection-progress"));
    QTRY_VERIFY(!shown("remote-menu-chip-switch-server"));
    QCOMPARE(tileOf(shown("server-current")).value("hostName").toString(), QStringLiteral("Halle A"));
    QCOMPARE(tileOf(shown("server-current")).value("subtitle").toString(), "Verbunden · " + a.authority());
    QCOMPARE(tileOf(shown("server-other-0")).value("hostName").toString(), QStringLiteral("Halle B"));
    QCOMPARE(tileOf(shown("server-other-0")).value("subtitle").toString(), "Erreichbar · " + b.authority());
    QVERIFY(!shown("server-other-1"));

    // Tapping the other host switches over to it.
    click("server-other-0");
    QTRY_VERIFY(!remote->serverSelection()->open());
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
    QCOMPARE(remote->connection()->serverUri(), std::optional<QUrl>(b));
    QTRY_COMPARE(remote->mirror()->hostName(), QStringLiteral("Halle B"));
    QCOMPARE(TvnPreferenceStore::instance().getString(QStringLiteral("tvn_remote_last_server_url")),
             std::optional<QString>(b.toString()));
    // The old host heard the goodbye: well inside its 5 s online window it
    // lists the remote as offline.
    QTRY_VERIFY_WITH_TIMEOUT(listedOnline(*m_a) == std::optional<bool>(false), 3000);

    QTRY_COMPARE(offeredBy, (QStringList{"Halle A", "Halle B"}));

    // Cut 2 tapped on the cuts panel plays from its start on the new host.
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = shown("cut-card-1")));
    QQuickItem *play = card->findChild<QQuickItem *>("segment-play");
    QVERIFY(play && play->isVisible());
    tvn::test::clickItem(window(), play);
    QTRY_VERIFY_WITH_TIMEOUT(m_b->playback()->mainPlaying(), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(m_b->playback()->mainPositionSeconds() >= 5.0, 10000);
    QVERIFY2(m_b->playback()->mainPositionSeconds() < 7.5, qPrintable(QString::number(m_b->playback()->mainPositionSeconds())));
    QTRY_COMPARE(shown("remote-cuts-panel")->property("activeCutIndex").toInt(), 1);

    // The old host got nothing since: it plays nothing and still lists the
    // remote offline.
    QVERIFY(!m_a->playback()->mainPlaying());
    QCOMPARE(m_a->playback()->mainPositionSeconds(), 0.0);
    QCOMPARE(listedOnline(*m_a), std::optional<bool>(false));
    QCOMPARE(m_a->server()->remoteOnlineCount(), 0);
    QTRY_COMPARE(listedOnline(*m_b), std::optional<bool>(true));
  }
};

QObject *makeRemoteTwoHostsTest() { return new RemoteTwoHostsTest; }

#include "tst_remote_two_hosts.moc"
