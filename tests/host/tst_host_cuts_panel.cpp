// The cuts panel on the real host page: edits reach the cut they began on,
// the range picker moves a cut past its end, each team keeps its scroll
// offset and reveals its playing cut, and the extra tracks' reset button
// re-arms or switches the pause-reset mode.

#include "host_page_fixture.h"
#include "cuts_panel_model.h"
#include "host_test_access.h"
#include "local_state_store.h"
#include "tvn_dialog_host.h"
#include "tvn_paths.h"
#include "tvn_preferences.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QStyleHints>
#include <QSignalSpy>
#include <QTest>

using tvn::test::host::HostPageFixture;
using namespace std::chrono_literals;

namespace {

TvnTeamPtr teamWithCuts(const QString &id, int cuts, const QString &extra = {}) {
  tvn::Json segments = tvn::Json::array();
  for (int i = 0; i < cuts; ++i)
    segments.push_back({{"name", QString("Cut %1").arg(QChar('A' + i)).toStdString()},
                        {"start", double(i * 10)},
                        {"end", double(i * 10 + 10)},
                        {"syncId", QString("%1-%2").arg(id).arg(i).toStdString()}});
  tvn::Json team = {{"id", id.toStdString()}, {"name", id.toStdString()}, {"track", "tone.wav"}, {"segments", segments}};
  if (!extra.isEmpty()) team.update(tvn::Json::parse(extra.toStdString()));
  return TvnTeam::fromJson(team);
}

QQuickItem *child(QQuickItem *root, const QString &name) {
  std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
    if (item->objectName() == name) return item;
    for (QQuickItem *c : item->childItems())
      if (QQuickItem *found = walk(c)) return found;
    return nullptr;
  };
  return root ? walk(root) : nullptr;
}

QQuickItem *dialogItem(QQuickWindow &window, const QString &name) {
  QQuickItem *found = child(window.contentItem(), name);
  return found && found->isVisible() ? found : nullptr;
}

}  // namespace

class HostCutsPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  // A name being typed keeps its text and focus while playback rebuilds the
  // panel and remote edits arrive; its commit renames the cut it began on.
  void typedNameSurvivesUpdatesAndReorders() {
    HostPageFixture f({1280, 800});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QSignalSpy resets(f.host()->teams()->cuts(), &QAbstractItemModel::modelReset);
    TvnTestAccess::setTeams(*f.host()->teams(), {teamWithCuts("a", 3)}, "a");
    // A second reset that must not come has no event to wait for: the page's
    // start-up work is over within this.
    QTest::qWait(1000);
    QCOMPARE(resets.count(), 1);
    auto *panel = f.find("host-cuts-panel");
    QTRY_VERIFY(child(panel, "cut-card-2"));
    QList<QQuickItem *> tiles;
    for (int i = 0; i < 3; ++i) tiles << child(panel, QString("cut-tile-%1").arg(i));
    auto *field = child(child(panel, "cut-card-1"), "cut-name-field");
    f.window().view().requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&f.window().view()));
    f.window().click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(&f.window().view(), Qt::Key_End);
    for (const char c : std::string(" neu")) QTest::keyClick(&f.window().view(), c);
    QCOMPARE(field->property("text").toString(), QStringLiteral("Cut B neu"));

    auto &fields = TvnTestAccess::playback(*f.host()->playback());
    fields.activeCutIndex = 1;
    fields.activeCutStart = 10;
    fields.activeCutEnd = 20;
    for (int i = 0; i < 100; ++i) {
      fields.mainPosition = std::chrono::milliseconds(10000 + i * 100);
      emit f.host()->playback()->positionsChanged();
      QCoreApplication::processEvents();
    }
    // Fuzzy, as QCOMPARE takes doubles: an exact == would keep the retry
    // loop going to its end before the comparison passes.
    QTRY_VERIFY(qFuzzyCompare(child(panel, "cut-card-1")->property("progress").toDouble(), 0.99));
    // A remote renames another cut.
    TvnTeamPtr team = f.host()->teams()->currentTeam();
    TvnSegments cuts = team->segments;
    cuts[0] = cuts[0].copyWith({.name = QStringLiteral("Intro")});
    f.host()->teams()->putTeam(team->copyWith({.segments = cuts}));
    QTRY_COMPARE(child(panel, "cut-card-0")->property("name").toString(), QStringLiteral("Intro"));
    for (int i = 0; i < 3; ++i) QCOMPARE(child(panel, QString("cut-tile-%1").arg(i)), tiles[i]);
    QVERIFY(field->hasActiveFocus());
    QCOMPARE(field->property("text").toString(), QStringLiteral("Cut B neu"));

    // A remote moves the cut being typed to the front; the commit still names it.
    fields.activeCutIndex.reset();
    team = f.host()->teams()->currentTeam();
    cuts = team->segments;
    std::swap(cuts[0], cuts[1]);
    f.host()->teams()->putTeam(team->copyWith({.segments = cuts}));
    QTRY_COMPARE(f.host()->teams()->cuts()->rows()[0].syncId, QStringLiteral("a-1"));
    QCOMPARE(child(panel, "cut-tile-1"), tiles[1]);
    QCOMPARE(field->property("text").toString(), QStringLiteral("Cut B neu"));
    QTest::keyClick(&f.window().view(), Qt::Key_Return);
    QTRY_COMPARE(f.host()->teams()->currentTeam()->segments[0].name, QStringLiteral("Cut B neu"));
    QCOMPARE(f.host()->teams()->currentTeam()->segments[0].syncId, QStringLiteral("a-1"));
    QCOMPARE(f.host()->teams()->currentTeam()->segments[1].name, QStringLiteral("Intro"));
  }

  // On a touch screen the time fields open the range picker; a range moved
  // past the cut's end arrives whole.
  void pickedRangeMovesTheCut() {
    HostPageFixture f({1024, 600});
    HostPageFixture::writeTone(tvn::paths::localLibraryRoot() + "/tone.wav", 60);
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    TvnTestAccess::setTeams(*f.host()->teams(), {teamWithCuts("a", 2)}, "a");
    tvn::test::waitFor(f.host()->playback()->ensureMainTrackLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(f.host()->playback()->mainDurationSeconds() > 59, 15000);
    auto *panel = f.find("host-cuts-panel");
    QTRY_VERIFY(child(panel, "cut-card-1"));
    auto *startBox = child(child(child(panel, "cut-card-1"), "cut-start-field"), "time-field-box");
    f.window().click(startBox);
    QQuickWindow &window = f.window().view();
    QTRY_VERIFY(dialogItem(window, "time-range-apply"));
    QCOMPARE(dialogItem(window, "time-range-picker-name")->property("text").toString(), QStringLiteral("Cut B"));
    dialogItem(window, "time-range-start-second-tumbler")->setProperty("currentIndex", 30);
    dialogItem(window, "time-range-end-second-tumbler")->setProperty("currentIndex", 40);
    f.window().click(dialogItem(window, "time-range-apply"));
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
    QTRY_COMPARE(f.host()->teams()->currentTeam()->segments[1].start.value_or(-1), 30.0);
    QCOMPARE(f.host()->teams()->currentTeam()->segments[1].end.value_or(-1), 40.0);
    QCOMPARE(child(panel, "cut-card-1")->property("startText").toString(), QStringLiteral("0:30"));
  }

  // Each team keeps its scroll offset; a team whose cut plays is shown with
  // that card 20 % down the list.
  void teamSwitchKeepsOffsetsAndRevealsThePlayingCut() {
    HostPageFixture f({1280, 800});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    auto *library = f.host()->teams();
    const std::vector<TvnTeamPtr> teams{teamWithCuts("a", 14), teamWithCuts("b", 14)};
    TvnTestAccess::setTeams(*library, teams, "a");
    auto *panel = f.find("host-cuts-panel");
    auto *grid = child(panel, "cuts-grid");
    QTRY_VERIFY(grid->property("contentHeight").toDouble() > 2 * grid->height());
    // The new team's own scroll runs after the next frame and leaves no mark
    // outside the panel: it is over within this, before the test scrolls.
    QTest::qWait(200);
    grid->setProperty("contentY", 300.0);
    TvnTestAccess::setTeams(*library, teams, "b");
    QTRY_COMPARE(grid->property("contentY").toDouble(), 0.0);
    QTest::qWait(200);  // as above
    grid->setProperty("contentY", 200.0);
    TvnTestAccess::setTeams(*library, teams, "a");
    QTRY_COMPARE(grid->property("contentY").toDouble(), 300.0);
    QTest::qWait(150);  // a later scroll that must not come has no event to wait for
    QCOMPARE(grid->property("contentY").toDouble(), 300.0);

    // B plays its eleventh cut when it becomes current.
    TvnTestAccess::playback(*f.host()->playback()).activeCutIndex = 10;
    TvnTestAccess::setTeams(*library, teams, "b");
    // Once the cards are laid out: the card 20 % down the list, within its extent.
    auto expected = [&] {
      auto *card = child(panel, "cut-tile-10");
      auto *content = grid->property("contentItem").value<QQuickItem *>();
      const double maxOffset = grid->property("contentHeight").toDouble() - grid->height();
      return std::clamp(card->mapToItem(content, QPointF(0, 0)).y() - (grid->height() - card->height()) * 0.2, 0.0,
                        maxOffset);
    };
    QTRY_VERIFY(child(panel, "cut-tile-10"));
    QTRY_VERIFY(qAbs(grid->property("contentY").toDouble() - expected()) < 0.5);
    QTest::qWait(300);  // as above
    QVERIFY(qAbs(grid->property("contentY").toDouble() - expected()) < 0.5);
    QVERIFY(expected() > 300);
  }

  // The round reset button of an extra track: a tap re-arms it 220 ms later,
  // a double tap switches the pause-reset mode and re-arms nothing; in the
  // cut studio, where the mode is not offered, a double tap does nothing.
  void extraTrackResetTapAndDoubleTap() {
    HostPageFixture f({1280, 800});
    HostPageFixture::writeTone(tvn::paths::localLibraryRoot() + "/tone.wav", 20);
    HostPageFixture::writeTone(tvn::paths::localLibraryRoot() + "/intro.wav", 5);
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    TvnTestAccess::setTeams(*f.host()->teams(),
                            {teamWithCuts("a", 1, R"({"extraTracks":[{"id":"x1","name":"","track":"intro.wav"}]})")},
                            "a");
    auto *playback = f.host()->playback();
    auto *panel = f.find("host-cuts-panel");
    QTRY_VERIFY(child(panel, "extra-track-cut-card-x1"));
    auto *card = child(panel, "extra-track-cut-card-x1");
    QCOMPARE(child(card, "extra-track-name")->property("text").toString(), QStringLiteral("Einspieler"));
    auto *reset = child(card, "extra-track-reset");

    // Folding the section is kept as the display preference.
    f.window().click(child(panel, "extra-tracks-toggle"));
    QTRY_VERIFY(!playback->settings().value(tvn::settings::extraTracksExpanded));
    QCOMPARE(TvnPreferenceStore::instance().getBool("tvn_extra_tracks_expanded_v1"), std::optional<bool>(false));
    QTRY_VERIFY(child(panel, "extra-tracks-collapsed"));
    f.window().click(child(panel, "extra-tracks-toggle"));
    QTRY_VERIFY(playback->settings().value(tvn::settings::extraTracksExpanded));
    QTest::qWait(400);  // past the last click's double-click window (real clock)

    // Double tap: the mode switches, nothing is armed.
    QTest::mouseDClick(&f.window().view(), Qt::LeftButton, {}, reset->mapToScene({22, 22}).toPoint());
    QTRY_VERIFY(f.host()->teams()->currentTeam()->pauseResetMode);
    QTRY_VERIFY(reset->property("active").toBool());
    // A track armed by a tap would come after the double-click window (real clock).
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 400);
    QCOMPARE(playback->activeExtraTrackId(), QString());

    // A tap re-arms 220 ms after it is recognised, not before.
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(&f.window().view(), Qt::LeftButton, {}, reset->mapToScene({22, 22}).toPoint());
    // Folded away meanwhile, the card's pending re-arm still runs.
    auto *model = panel->findChild<TvnCutsPanelModel *>();
    QTRY_VERIFY(model->resetPending("x1"));
    f.window().click(child(panel, "extra-tracks-toggle"));
    QTRY_COMPARE_WITH_TIMEOUT(playback->activeExtraTrackId(), QStringLiteral("x1"), 10000);
    f.window().click(child(panel, "extra-tracks-toggle"));
    QVERIFY(clock.elapsed() >= 220);
    QVERIFY(!playback->extraTrackPlaying());

    // In the cut studio the mode is not shown and a double tap does nothing.
    f.host()->screens()->toggleHostDeckSplitMode();
    auto *studio = f.find("host-workspace-cuts");
    QTRY_VERIFY(studio->isVisible() && child(studio, "extra-track-cut-card-x1"));
    auto *studioReset = child(child(studio, "extra-track-cut-card-x1"), "extra-track-reset");
    QVERIFY(!studioReset->property("active").toBool());
    TvnTestAccess::playback(*playback).activeExtraTrackId.reset();
    TvnTestAccess::publishPlayback(*playback);
    QTest::mouseDClick(&f.window().view(), Qt::LeftButton, {}, studioReset->mapToScene({22, 22}).toPoint());
    // As above: past the double-click window.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 400);
    QVERIFY(f.host()->teams()->currentTeam()->pauseResetMode);
    QCOMPARE(playback->activeExtraTrackId(), QString());
  }
};

QObject *makeHostCutsPanelTest() { return new HostCutsPanelTest; }
#include "tst_host_cuts_panel.moc"
