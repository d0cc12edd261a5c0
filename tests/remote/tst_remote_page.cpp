// The remote page driven with the mouse against a real host page with the
// real player: the upright navigation, a cut played from its card, the Stage
// Player and its settings, the tabata overlay; across, a typed cut end and a
// volume drag. Every control must reach the host.

#include "dialog_test_support.h"
#include "layout_audit.h"
#include "host_page_fixture.h"
#include "tenvaro_android_native_remote_page_state.h"
#include "tvn_files.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"
#include "tvn_test_support.h"

#include <QTest>
#include <QtQuickTest/quicktest.h>

using namespace std::chrono_literals;
using tvn::test::host::HostPageFixture;

namespace {

// Team "Alpha" on an 8 s tone with the cuts Eins (2–3 s) and Zwei (5–7.5 s).
void prepareLibrary() {
  const QString library = tvn::paths::localLibraryRoot();
  QDir().mkpath(library);
  HostPageFixture::writeTone(library + "/a.wav", 8);
  QDir().mkpath(tvn::paths::localDataDir());
  tvn::files::writeFileAtomic(tvn::paths::localDataDir() + "/studio_config.json", R"({"teams":[
      {"id":"a","name":"Alpha","track":"a.wav","segments":[{"name":"Eins","start":2.0,"end":3.0,"syncId":"a1"},
                                                            {"name":"Zwei","start":5.0,"end":7.5,"syncId":"a2"}]}],
    "currentId":"a"})");
  // The remote knows its name, so connecting asks nothing.
  TvnPreferenceStore::instance().setString(QStringLiteral("tvn_remote_id"), QStringLiteral("linux-page-test"));
  TvnPreferenceStore::instance().setString(QStringLiteral("tvn_remote_name"), QStringLiteral("Tablet 1"));
}

}  // namespace

class RemotePageTest : public QObject {
  Q_OBJECT
  std::unique_ptr<HostPageFixture> m_host;
  std::unique_ptr<tvn::test::QmlWindow> m_remote;
  QQuickWindow *window() { return &m_remote->view(); }
  QQuickItem *shown(const QString &name) { return tvn::test::shownItem(window(), name); }
  void click(QQuickItem *item) {
    QVERIFY(item);
    tvn::test::clickItem(window(), item);
  }
  TvnPlaybackEngine *playback() { return m_host->host()->playback(); }
  // The screen as it has come to rest passes the layout check: texts fit,
  // controls neither overlap nor leave the window.
  void lookedAt(const QString &where) {
    QVERIFY(QQuickTest::qWaitForPolish(window()));
    QStringList previous{QStringLiteral("-")}, current;
    QTRY_VERIFY((previous = current, current = tvn::test::describeFindings(tvn::test::auditLayout(window()), where),
                 previous == current));
    QVERIFY2(current.isEmpty(), qPrintable(current.join(QLatin1Char('\n'))));
  }

  // The host page with the team, and the remote page connected to it.
  bool start(int width, int height) {
    m_host = std::make_unique<HostPageFixture>(HostPageFixture::Options{1280, 800});
    prepareLibrary();
    if (!m_host->load() || !m_host->waitForBoot()) return false;
    m_remote = std::make_unique<tvn::test::QmlWindow>(width, height);
    if (!m_remote->load(QStringLiteral("TenvaroAndroidNativeRemotePage {}"))) return false;
    auto *remote = m_remote->find<TenvaroAndroidNativeRemotePageState>(QStringLiteral("remote-state"));
    if (!remote) return false;
    remote->connectTo(m_host->host()->server()->loopbackBase());
    return QTest::qWaitFor([&] { return remote->connection()->connected() && remote->mirror()->teamCount() == 1; },
                           10000);
  }

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }
  void cleanup() {
    tvn::test::closeDialogsAndLeaveWindow();
    m_remote.reset();
    m_host.reset();
  }

  void uprightPage() {
    QVERIFY(start(430, 900));
    // The player first, the middle destination lit.
    QQuickItem *navigation = nullptr;
    QTRY_VERIFY((navigation = shown("remote-bottom-navigation")));
    QCOMPARE(navigation->property("currentIndex").toInt(), 1);
    QVERIFY(shown("remote-player-panel"));
    QVERIFY(!shown("remote-cuts-panel"));
    lookedAt("player 430");

    // The cut list; the second cut's card plays from its start on the host.
    click(shown("host-nav-cuts"));
    QTRY_VERIFY(shown("remote-cuts-panel"));
    QCOMPARE(navigation->property("currentIndex").toInt(), 2);
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = shown("cut-card-1")));
    lookedAt("cuts 430");
    // A short message stands above the navigation, never over its buttons.
    m_remote->find<TenvaroAndroidNativeRemotePageState>("remote-state")->screens()->showRemoteNotice(QStringLiteral("Gespeichert"));
    QQuickItem *message = nullptr;
    QTRY_VERIFY((message = shown("tvn-snack-bar")));
    QVERIFY(message->mapToScene(QPointF(0, message->height())).y() <= navigation->mapToScene(QPointF(0, 0)).y());
    click(card->findChild<QQuickItem *>("segment-play"));
    QTRY_VERIFY_WITH_TIMEOUT(playback()->mainPlaying() && playback()->mainPositionSeconds() >= 5.0, 15000);
    QQuickItem *panel = shown("remote-cuts-panel");
    QTRY_COMPARE(panel->property("activeCutIndex").toInt(), 1);
    QTRY_VERIFY(card->findChild<QQuickItem *>("segment-pause") && card->findChild<QQuickItem *>("segment-pause")->isVisible());
    // Its progress follows the host's position.
    const double first = panel->property("position").toDouble();
    QVERIFY(first >= 5.0);
    QTRY_VERIFY_WITH_TIMEOUT(panel->property("position").toDouble() > first + 0.3, 10000);
    click(card->findChild<QQuickItem *>("segment-pause"));
    QTRY_VERIFY(!playback()->mainPlaying());

    // The Stage Player, opened on the host, replaces the panels and the
    // navigation; its steppers set the host's three settings.
    m_host->host()->playback()->enterCompetitionMode();
    QTRY_VERIFY(shown("remote-stage-player"));
    QVERIFY(!shown("remote-bottom-navigation"));
    lookedAt("stage 430");
    click(shown("stage-menu-button"));
    const int fade = playback()->settings().value(tvn::settings::extraTrackFadeOutSeconds);
    const int threshold = playback()->settings().value(tvn::settings::extraTrackPlayedThresholdPercent);
    const int minutes = playback()->settings().value(tvn::settings::extraTrackPlayedVisibleMinutes);
    QQuickItem *stepper = nullptr;
    QTRY_VERIFY((stepper = shown("quick-fade-seconds")));
    QVERIFY(!shown("quick-force-volume"));
    click(stepper->findChild<QQuickItem *>("stepper-plus"));
    QTRY_COMPARE(playback()->settings().value(tvn::settings::extraTrackFadeOutSeconds), fade + 1);
    click(shown("quick-played-threshold")->findChild<QQuickItem *>("stepper-minus"));
    QTRY_COMPARE(playback()->settings().value(tvn::settings::extraTrackPlayedThresholdPercent), threshold - 5);
    click(shown("quick-played-minutes")->findChild<QQuickItem *>("stepper-minus"));
    QTRY_COMPARE(playback()->settings().value(tvn::settings::extraTrackPlayedVisibleMinutes), minutes - 1);

    // Leaving it on the host brings back the panel chosen before.
    tvn::test::closeDialogsAndLeaveWindow();
    playback()->exitCompetitionModeFromRemote();
    QTRY_VERIFY(shown("remote-bottom-navigation"));
    QTRY_VERIFY(shown("remote-cuts-panel"));

    // Tabata, opened on the host, lies over the page; its close closes it
    // on the host.
    m_remote->find<TenvaroAndroidNativeRemotePageState>("remote-state")->actions()->openSpecial("tabata");
    QTRY_VERIFY(shown("special-overlay"));
    QTRY_COMPARE(m_host->host()->playback()->activeOverlay(), QStringLiteral("tabata"));
    click(shown("special-overlay-close"));
    QTRY_COMPARE(m_host->host()->playback()->activeOverlay(), QString());
    QTRY_VERIFY(!shown("special-overlay"));
  }

  void acrossPage() {
    QVERIFY(start(1280, 800));
    QTRY_VERIFY(shown("remote-landscape-library"));
    QVERIFY(!shown("remote-bottom-navigation"));
    lookedAt("across 1280");
    QCOMPARE(shown("remote-host-status-bar")->property("label").toString(),
             "Verbunden mit " + m_host->host()->server()->hostName());

    // A typed cut end reaches the host's team.
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = shown("cut-card-0")));
    QQuickItem *input = card->findChild<QQuickItem *>("cut-end-field")->findChild<QQuickItem *>("time-field-input");
    QVERIFY(input && input->isVisible());
    tvn::test::clickItem(window(), input);
    QTRY_VERIFY(input->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    tvn::test::typeText(window(), "0:04");
    QTest::keyClick(window(), Qt::Key_Return);
    QTRY_COMPARE(m_host->host()->teams()->currentTeam()->segments[0].end.value_or(-1), 4.0);

    // A drag along the main volume sets the host's volume of the team.
    QQuickItem *bar = shown("main-volume-bar");
    QVERIFY(bar);
    QPoint p = bar->mapToScene(QPointF(bar->width() * 0.8, bar->height() / 2)).toPoint();
    QTest::mousePress(window(), Qt::LeftButton, {}, p);
    for (int i = 0; i < 6; ++i) {
      p.rx() -= int(bar->width() / 10);
      QTest::mouseMove(window(), p, 16);
    }
    QTest::mouseRelease(window(), Qt::LeftButton, {}, p, 16);
    QTRY_VERIFY(playback()->volMain() < 60);
    QTRY_COMPARE(m_host->host()->teams()->teamById("a")->volMain, playback()->volMain());
  }
};

QObject *makeRemotePageTest() { return new RemotePageTest; }

#include "tst_remote_page.moc"
