// The guided tour opened from the host page's Stage Player: all six steps on
// the real screen reach no player and change no stored byte, and a tour closed
// while its simulation runs leaves no tick behind.

#include "cue_press_controller.h"
#include "dialog_test_support.h"
#include "host_page_fixture.h"
#include "stage_player_guide.h"
#include "tvn_dialog_host.h"
#include "tvn_files.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"

#include <QFile>
#include <QJSValue>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

using namespace std::chrono_literals;
using tvn::test::host::HostPageFixture;

namespace {

QByteArray bytesOf(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList playerOps(TenvaroDesktopPageState *host) {
  QStringList ops;
  TvnPlaybackEngine *p = host->playback();
  for (TvnAudioPlayer *player : {p->mainPlayer(), p->extraPlayer(), p->cmPlayer(), p->specialPlayer()})
    ops << tvn::test::host::fake(player)->role + ": " + tvn::test::host::fake(player)->ops.join(", ");
  return ops;
}

QPoint centreOf(QQuickItem *item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

}  // namespace

class StageGuideHostTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  void tourTouchesNothing() {
    HostPageFixture f({1280, 800});
    // Players that only record; preferences in a real INI file.
    tvn::test::host::installFakePlayers();
    QTemporaryDir prefs;
    const QString ini = prefs.filePath("Tenvaro.ini");
    TvnPreferenceStore::setInstance(std::make_shared<TvnSettingsPreferenceStore>(ini));
    TvnPreferenceStore::instance().setBool(QStringLiteral("tvn_startup_intro_enabled"), false);
    TvnPreferenceStore::instance().setString(QStringLiteral("tvn_startup_view"), QStringLiteral("stage_player"));
    QDir().mkpath(tvn::paths::localLibraryRoot());
    HostPageFixture::writeTone(tvn::paths::localLibraryRoot() + "/tone.wav", 2);
    QDir().mkpath(tvn::paths::localDataDir());
    const QString config = tvn::paths::localDataDir() + "/studio_config.json";
    tvn::files::writeFileAtomic(config, R"({"teams":[{"id":"a","name":"Alpha","track":"tone.wav"}],"currentId":"a"})");
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QTRY_VERIFY(f.shown("host-stage-player"));
    // The host's own track preparation is done before the tour starts.
    auto *hostButton = f.page()->findChild<TvnCuePressController *>("stage-play-controller");
    QTRY_VERIFY_WITH_TIMEOUT(hostButton->enabled(), 15000);
    const QByteArray iniBefore = bytesOf(ini);
    const QByteArray configBefore = bytesOf(config);
    QVERIFY(!iniBefore.isEmpty());
    const QStringList opsBefore = playerOps(f.host());

    // The menu's quick guide card opens the tour over the page.
    QQuickWindow *window = &f.window().view();
    tvn::test::clickItem(window, tvn::test::shownItem(window, "stage-menu-button"));
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = tvn::test::shownItem(window, "stage-menu-guide")));
    // Space plays nothing while the menu or the tour lies over the page.
    QTest::keyClick(window, Qt::Key_Space);
    tvn::test::clickItem(window, card);
    auto *navigator = f.find("host-navigator");
    QTRY_COMPARE(navigator->property("depth").toInt(), 2);
    QQuickItem *page = nullptr;
    QTRY_VERIFY((page = tvn::test::shownItem(window, "stage-guide-page")));
    QTRY_VERIFY(!navigator->property("busy").toBool());
    QPointer<TvnStagePlayerGuide> guide = page->findChild<TvnStagePlayerGuide *>("stage-guide-model");
    QVERIFY(guide);
    QCOMPARE(guide->step(), 0);
    QTest::keyClick(window, Qt::Key_Space);
    QTest::keyClick(window, Qt::Key_P);
    QCOMPARE(playerOps(f.host()), opsBefore);
    auto inPage = [&page](const char *name) { return page->findChild<QQuickItem *>(name); };
    QQuickItem *button = inPage("stage-play-button");
    QVERIFY(button);
    const QPoint centre = centreOf(button);

    // 0 → 1: a team from the demo sheet.
    tvn::test::clickItem(window, inPage("stage-team-select"));
    QQuickItem *storm = nullptr;
    QTRY_VERIFY((storm = tvn::test::shownItem(window, "stage-guide-team-Storm")));
    tvn::test::clickItem(window, storm);
    QTRY_COMPARE(guide->step(), 1);
    QCOMPARE(guide->demoTeamName(), QStringLiteral("Storm"));
    // 1 → 2 → 3: hold, then release back to zero.
    QTest::mousePress(window, Qt::LeftButton, {}, centre);
    QTRY_COMPARE(guide->step(), 2);
    QVERIFY(guide->cueActive());
    QTest::mouseRelease(window, Qt::LeftButton, {}, centre);
    QCOMPARE(guide->step(), 3);
    QCOMPARE(guide->position(), 0us);
    // 3 → 4: a tap plays; 4 → 5: Pause keeps the position; Reset brings it to zero.
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    QCOMPARE(guide->step(), 4);
    QVERIFY(guide->playing());
    QTRY_VERIFY(guide->position() > 400ms);
    tvn::test::clickItem(window, inPage("stage-pause"));
    QCOMPARE(guide->step(), 5);
    QVERIFY(!guide->playing());
    QVERIFY(guide->position() > 400ms);
    QTRY_VERIFY(inPage("stage-reset")->isEnabled());
    tvn::test::clickItem(window, inPage("stage-reset"));
    QCOMPARE(guide->position(), 0us);
    QCOMPARE(guide->step(), 5);
    // "Fertig" ends the tour and shows the host's Stage Player again.
    const auto *finish = inPage("stage-guide-next")->property("contentItem").value<QQuickItem *>();
    QCOMPARE(finish->property("text").toString(), QStringLiteral("Fertig"));
    tvn::test::clickItem(window, inPage("stage-guide-next"));
    QTRY_COMPARE(navigator->property("depth").toInt(), 1);
    QTRY_VERIFY(!guide);
    QVERIFY(f.shown("host-stage-player"));

    // Again, closed while the simulation runs: no tick outlives the page.
    QVariant pushed;
    QVERIFY(QMetaObject::invokeMethod(f.page(), "openStagePlayerGuide", Q_RETURN_ARG(QVariant, pushed)));
    QTRY_COMPARE(navigator->property("depth").toInt(), 2);
    page = qobject_cast<QQuickItem *>(pushed.metaType() == QMetaType::fromType<QJSValue>()
                                          ? pushed.value<QJSValue>().toQObject()
                                          : qvariant_cast<QObject *>(pushed));
    QVERIFY(page);
    guide = page->findChild<TvnStagePlayerGuide *>("stage-guide-model");
    QVERIFY(guide);
    // A fresh tour: the first step and the first demo team.
    QCOMPARE(guide->step(), 0);
    QCOMPARE(guide->demoTeamName(), QStringLiteral("Blizzard"));
    QTRY_VERIFY(!navigator->property("busy").toBool());
    QQuickItem *again = page->findChild<QQuickItem *>("stage-play-button");
    QTest::mouseClick(window, Qt::LeftButton, {}, centreOf(again));
    QVERIFY(guide->ticking());
    tvn::test::clickItem(window, page->findChild<QQuickItem *>("stage-guide-close"));
    QVERIFY(!guide || !guide->ticking());
    QTRY_COMPARE(navigator->property("depth").toInt(), 1);
    QTRY_VERIFY(!guide);

    // The back action over the tour closes the tour, not the Stage Player.
    f.window().view().requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&f.window().view()));
    QVERIFY(QMetaObject::invokeMethod(f.page(), "openStagePlayerGuide", Q_RETURN_ARG(QVariant, pushed)));
    QTRY_COMPARE(navigator->property("depth").toInt(), 2);
    QTRY_VERIFY(!navigator->property("busy").toBool());
    QTest::keyClick(window, Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE(navigator->property("depth").toInt(), 1);
    QVERIFY(!TvnDialogHost::instance().dialogOpen());

    QCOMPARE(playerOps(f.host()), opsBefore);
    QCOMPARE(bytesOf(ini), iniBefore);
    QCOMPARE(bytesOf(config), configBefore);
    QVERIFY(f.host()->playback()->competitionMode());
  }
};

QObject *makeStageGuideHostTest() { return new StageGuideHostTest; }
#include "tst_stage_guide_host.moc"
