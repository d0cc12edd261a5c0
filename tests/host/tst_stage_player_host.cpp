// The Stage Player on the real host page: the start view shows it, the big
// button plays the real track's sound check, the team sheet selects a team
// and the way back asks first.

#include "competition_team_sheet_service.h"
#include "cue_press_controller.h"
#include "dialog_test_support.h"
#include "host_page_fixture.h"
#include "host_test_access.h"
#include "tvn_dialog_host.h"
#include "tvn_files.h"
#include "tvn_paths.h"
#include "tvn_pickers.h"
#include "tvn_preferences.h"

#include <QQuickItem>
#include <QTest>

using tvn::test::host::HostPageFixture;

namespace {

// Runs the Stage Player on the real host page with a generated track and a written team file. Each
// test creates the page fixture, prepares the library and only then loads the page, so that the
// boot finds the files and the start view. Input arrives as mouse events on items found by object
// name, and results are read back from the playback engine, the teams and the preference store.
// The dialog service defined here agrees to each question and records its title, so one test can
// leave without a dialog on screen.
class AnsweringDialogs final : public TvnDialogService {
 public:
  // Kept in the order asked; comparing the whole list also shows that a question came only once.
  QStringList titles;
  QCoro::Task<bool> confirm(TvnConfirmRequest request) override {
    titles << request.title;
    co_return true;
  }
};

// Two teams on one generated track, the Stage Player as the start view.
void prepareLibrary() {
  TvnPreferenceStore::instance().setString(QStringLiteral("tvn_startup_view"), QStringLiteral("stage_player"));
  QDir().mkpath(tvn::paths::localLibraryRoot());
  HostPageFixture::writeTone(tvn::paths::localLibraryRoot() + "/tone.wav", 20);
  QDir().mkpath(tvn::paths::localDataDir());
  // Alpha is current and comes first, so it is card 0 in the team sheet and Storm is card 1. Both
  // use the same track, so one tone file serves either choice.
  tvn::files::writeFileAtomic(
      tvn::paths::localDataDir() + "/studio_config.json",
      R"({"teams":[{"id":"a","name":"Alpha","track":"tone.wav"},{"id":"b","name":"Storm","track":"tone.wav"}],"currentId":"a"})");
}

}  // namespace

class StagePlayerHostTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }
  void cleanup() {
    // A failed check returns from the test at once, so a reset at the end of the test would be
    // skipped; cleanup still runs.
    TvnCompetitionTeamSheet::setInstance(nullptr);
    TvnDialogService::setInstance(nullptr);
  }

  void stagePlayerOnTheHost() {
    HostPageFixture f({1280, 800});
    prepareLibrary();
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    tvn::audio::installCompetitionTeamSheet();
    QTRY_VERIFY(f.shown("host-stage-player"));
    QCOMPARE(f.find("stage-team-name")->property("text").toString(), QStringLiteral("Alpha"));
    auto *controller = f.page()->findChild<TvnCuePressController *>("stage-play-controller");
    // The controller is enabled only after the page has shown, so the press has to wait for it.
    QTRY_VERIFY_WITH_TIMEOUT(controller->enabled(), 15000);

    // A hold runs the cue on the real player; the release brings it back to 0.
    QQuickItem *button = f.find("stage-play-button");
    // Mouse events sent to the view use window coordinates, hence the mapping from the item to the
    // scene.
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    TvnPlaybackEngine *playback = f.host()->playback();
    QTest::mousePress(&f.window().view(), Qt::LeftButton, {}, centre);
    QTRY_VERIFY_WITH_TIMEOUT(playback->competitionCueActive() && playback->mainPlaying(), 10000);
    // Without waiting for the position to leave 0, the check after the release could pass with
    // nothing having been rewound.
    QTRY_VERIFY_WITH_TIMEOUT(playback->fields().mainPosition.count() > 0, 10000);
    QTest::mouseRelease(&f.window().view(), Qt::LeftButton, {}, centre);
    QTRY_VERIFY(!playback->competitionCueActive());
    QTRY_VERIFY_WITH_TIMEOUT(!playback->mainPlaying() && playback->fields().mainPosition.count() == 0, 10000);

    // The team sheet selects a team.
    f.click("stage-team-select");
    QQuickWindow *window = &f.window().view();
    QQuickItem *storm = nullptr;
    // The assignment is the tested value: each poll looks the card up again until the sheet shows
    // it.
    QTRY_VERIFY((storm = tvn::test::shownItem(window, "stage-team-card-1")));
    QVERIFY(tvn::test::shownItem(window, "stage-team-card-0")->property("selected").toBool());
    tvn::test::clickItem(window, storm);
    QTRY_COMPARE(f.host()->teams()->currentTeamId(), QStringLiteral("b"));
    QTRY_COMPARE(f.find("stage-team-name")->property("text").toString(), QStringLiteral("Storm"));
    // A sheet still open would lie over the menu button clicked next.
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());

    // "Main view" asks through the dialog seam, then leaves.
    auto dialogs = std::make_shared<AnsweringDialogs>();
    TvnDialogService::setInstance(dialogs);
    // The landscape menu button; the portrait one is hidden.
    tvn::test::clickItem(window, tvn::test::shownItem(window, "stage-menu-button"));
    QQuickItem *exit = nullptr;
    QTRY_VERIFY((exit = tvn::test::shownItem(window, "stage-menu-exit")));
    tvn::test::clickItem(window, exit);
    QTRY_VERIFY(!playback->competitionMode());
    // The release above stopped the music, so this is the quiet question, not the one about active
    // playback.
    QCOMPARE(dialogs->titles, QStringList{QStringLiteral("Stage Player verlassen?")});
    QTRY_VERIFY(!f.find("host-stage-player"));
  }

  // The menu's quick settings show the playback room's values within their
  // declared limits, and an edit reaches the room and its preference.
  void quickSettingsEditTheRoom() {
    HostPageFixture f({1280, 800});
    prepareLibrary();
    // Stored before the load, so the room starts from it: the stepper shows 7, and one minus makes
    // it 6 in the room and in the store.
    TvnPreferenceStore::instance().setInt(QStringLiteral("tvn_extra_track_played_visible_minutes"), 7);
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QTRY_VERIFY(f.shown("host-stage-player"));
    TvnPlaybackEngine *playback = f.host()->playback();
    QTRY_COMPARE(playback->settings().value(tvn::settings::extraTrackPlayedVisibleMinutes), 7);
    QQuickWindow *window = &f.window().view();
    tvn::test::clickItem(window, tvn::test::shownItem(window, "stage-menu-button"));
    QQuickItem *minutes = nullptr;
    QTRY_VERIFY((minutes = tvn::test::shownItem(window, "quick-played-minutes")));
    QCOMPARE(minutes->property("shownValue").toInt(), 7);
    QCOMPARE(minutes->property("max").toInt(), 20);
    tvn::test::clickItem(window, minutes->findChild<QQuickItem *>("stepper-minus"));
    QTRY_COMPARE(playback->settings().value(tvn::settings::extraTrackPlayedVisibleMinutes), 6);
    // Read without polling: the store must hold the 6 by the time the room does.
    QCOMPARE(TvnPreferenceStore::instance().getInt(QStringLiteral("tvn_extra_track_played_visible_minutes")), 6);
    // The threshold stands at its upper limit: plus changes nothing.
    QQuickItem *threshold = tvn::test::shownItem(window, "quick-played-threshold");
    QCOMPARE(threshold->property("shownValue").toInt(), 50);
    tvn::test::clickItem(window, threshold->findChild<QQuickItem *>("stepper-plus"));
    QCOMPARE(threshold->property("shownValue").toInt(), 50);
    // The 50 was shown without a stored value, and a plus at the limit must not store one either.
    QVERIFY(!TvnPreferenceStore::instance().contains(QStringLiteral("tvn_extra_track_played_threshold_percent")));
    QQuickItem *force = tvn::test::shownItem(window, "quick-force-volume");
    QVERIFY(!force->property("shownValue").toBool());
    tvn::test::clickItem(window, force->findChild<QQuickItem *>("menu-switch"));
    QTRY_VERIFY(playback->settings().value(tvn::settings::stagePlayerForceMaxVolume));
    // Compared as an optional, so a missing key fails instead of passing for a plain false.
    QCOMPARE(TvnPreferenceStore::instance().getBool(QStringLiteral("tvn_stage_player_force_max_volume")), std::optional<bool>(true));
  }

  // Leaving the Stage Player while a finger holds the cue ends the cue.
  void leavingEndsTheHoldCue() {
    // Taller than wide, unlike the 1280 by 800 of the other tests.
    HostPageFixture f({430, 900});
    prepareLibrary();
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QTRY_VERIFY(f.shown("host-stage-player"));
    auto *controller = f.page()->findChild<TvnCuePressController *>("stage-play-controller");
    QTRY_VERIFY_WITH_TIMEOUT(controller->enabled(), 15000);
    QQuickItem *button = f.find("stage-play-button");
    TvnPlaybackEngine *playback = f.host()->playback();
    QTest::mousePress(&f.window().view(), Qt::LeftButton, {},
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    // The cue must really be running before the leave, or its end would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(playback->competitionCueActive() && playback->mainPlaying(), 10000);
    // Called while the mouse button is still down; no dialog is answered here.
    playback->exitCompetitionModeFromRemote();
    QTRY_VERIFY(!f.find("host-stage-player"));
    QTRY_VERIFY(!playback->competitionCueActive());
    QTRY_VERIFY_WITH_TIMEOUT(!playback->mainPlaying() && playback->fields().mainPosition.count() == 0, 10000);
    // Ends the simulated press only after the checks, so the release cannot be what stopped the
    // cue. The play button is gone by now, so any point in the window will do.
    QTest::mouseRelease(&f.window().view(), Qt::LeftButton, {}, QPoint(5, 5));
  }
};

QObject *makeStagePlayerHostTest() { return new StagePlayerHostTest; }
#include "tst_stage_player_host.moc"
