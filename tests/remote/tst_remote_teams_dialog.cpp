// The team selection dialog: its model (initial ids filtered, the order of
// ticking kept, toggle-all, the counter, the size on each screen) and the
// real dialog driven with the mouse, touch and keys.

#include "dialog_test_support.h"
#include "team_selection_model.h"
#include "tvn_dialog_host.h"
#include "tvn_test_support.h"

#include <QQuickItem>
#include <QTest>

using tvn::Json;

namespace {

// Ids and names count from zero: teams(2) gives t0 "Team 0" and t1 "Team 1". The team at index 1
// has a category of blanks, which the tests expect to be treated as no category.
std::vector<TvnTeamPtr> teams(int count) {
  std::vector<TvnTeamPtr> out;
  for (int i = 0; i < count; ++i) {
    const std::string id = "t" + std::to_string(i);
    out.push_back(TvnTeam::fromJson(Json{{"id", id}, {"name", "Team " + std::to_string(i)},
                                         {"category", i == 1 ? "   " : "Senior"}}));
  }
  return out;
}

// A missing item counts as not enabled, so a negated check also holds while the item is not shown.
bool enabledOf(QQuickItem *item) { return item && item->isEnabled(); }

// Created on the first call and then shared, so the press and the release of a touch come from the
// same device.
QPointingDevice *touchScreen() {
  static QPointingDevice *device = QTest::createTouchDevice();
  return device;
}

}  // namespace

class RemoteTeamsDialogTest : public QObject {
  Q_OBJECT
  std::unique_ptr<tvn::test::QmlWindow> m_window;

  // Dereferences m_window, so open() has to run first in a test that uses window() or shown().
  QQuickWindow *window() { return &m_window->view(); }
  QQuickItem *shown(const QString &name) { return tvn::test::shownItem(window(), name); }
  void open(int width, int height) {
    m_window = std::make_unique<tvn::test::QmlWindow>(width, height);
    QVERIFY(m_window->load("Rectangle { color: \"#101018\" }"));
    TvnDialogHost::instance().setWindow(window(), m_window->view().engine());
  }

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }
  // The model test opens no window and has nothing to clean up. Otherwise the dialogs are closed
  // while their window still exists, because the dialog host is a singleton that outlives it.
  void cleanup() {
    if (!m_window) return;
    tvn::test::closeDialogsAndLeaveWindow();
    m_window.reset();
  }

  void selection() {
    // "gone" matches no team and is dropped, which leaves two of three ids. They keep the order
    // they were passed in, not that of the teams.
    TvnTeamSelectionModel five(teams(5), {"t3", "gone", "t1"});
    QCOMPARE(five.counterText(), QStringLiteral("2 von 5 ausgewählt"));
    QCOMPARE(five.selectedIds(), QStringList({"t3", "t1"}));
    QCOMPARE(five.toggleAllLabel(), QStringLiteral("Alle"));
    five.toggleTeam("t0", true);
    QCOMPARE(five.selectedIds(), QStringList({"t3", "t1", "t0"}));
    // Ticking an unknown id changes nothing, so the count stays at the three from before.
    five.toggleTeam("gone", true);
    QCOMPARE(five.selectedCount(), 3);
    // Selecting everything replaces the ticking order t3, t1, t0 with the order of the teams. The
    // same call clears the selection once it is complete, which the second call below relies on.
    five.selectAll();
    QCOMPARE(five.selectedIds(), QStringList({"t0", "t1", "t2", "t3", "t4"}));
    QCOMPARE(five.toggleAllLabel(), QStringLiteral("Leeren"));
    five.selectAll();
    QCOMPARE(five.selectedCount(), 0);
    QCOMPARE(five.counterText(), QStringLiteral("Noch nichts ausgewählt"));
    QCOMPARE(five.data(five.index(1), TvnTeamSelectionModel::CategoryRole).toString(), QString());
    QCOMPARE(five.data(five.index(2), TvnTeamSelectionModel::CategoryRole).toString(), QStringLiteral("Senior"));

    // With no teams, zero of zero does not count as a complete selection, so the label stays
    // "Alle".
    TvnTeamSelectionModel none({}, {"t1"});
    QCOMPARE(none.counterText(), QStringLiteral("Noch nichts ausgewählt"));
    QCOMPARE(none.toggleAllLabel(), QStringLiteral("Alle"));

    // A host name of blanks falls back to "diesem Host", and a real name is trimmed before it goes
    // into the sentence.
    QCOMPARE(TvnTeamSelectionModel::defaultMessage("  "),
             QStringLiteral("Wähle aus, welche Teams von diesem Host inklusive Musik auf diesem Gerät gespeichert "
                            "werden sollen."));
    QCOMPARE(TvnTeamSelectionModel::defaultMessage(" Halle 2 "),
             QStringLiteral("Wähle aus, welche Teams von Halle 2 inklusive Musik auf diesem Gerät gespeichert werden "
                            "sollen."));

    // Each pair is a screen and the dialog size expected on it. 691.2 is 54 % of 1280 and 387 is
    // 90 % of 430, while a width of 2560 gives 820, less than either share. Both small screens
    // give a width of 360.
    const std::vector<std::pair<QSizeF, QSizeF>> sizes = {
        {{1280, 800}, {691.2, 720}}, {{430, 900}, {387, 620}}, {{2560, 1440}, {820, 900}},
        {{500, 400}, {360, 420}},    {{360, 500}, {360, 460}},
    };
    for (const auto &[screen, size] : sizes) QCOMPARE(TvnTeamSelectionModel::dialogSize(screen), size);
  }

  // The dialog with five teams: tiles and checkboxes tick, the toggle-all
  // button and confirm follow, and confirm answers in the order of ticking.
  void dialogDrivenByHand() {
    open(1280, 800);
    // The outer optional is filled once the dialog has answered; the inner one is empty when the
    // user left without confirming.
    std::optional<std::optional<QStringList>> answer;
    bool done = false;
    auto run = tvn::test::collect(showTeamSelectionDialog(teams(5), {"t3", "x"}, "Halle"), answer, done);
    QTRY_VERIFY(shown("teams-dialog-grid"));
    QCOMPARE(shown("teams-dialog-title")->property("text").toString(), QStringLiteral("Teams für Standalone laden"));
    QCOMPARE(shown("teams-dialog-counter")->property("text").toString(), QStringLiteral("1 von 5 ausgewählt"));
    QTRY_VERIFY(shown("team-category-2"));
    // Checked after the category of tile 2 has appeared, so that its absence is not just a grid
    // still being built.
    QVERIFY(!shown("team-category-1"));

    // The tile adds t0 to the initial t3, making two. The checkbox of team 3 then unticks t3, so
    // t0 alone remains.
    tvn::test::clickItem(window(), shown("team-tile-0"));
    QTRY_COMPARE(shown("teams-dialog-counter")->property("text").toString(), QStringLiteral("2 von 5 ausgewählt"));
    tvn::test::clickItem(window(), shown("team-check-3"));
    QTRY_COMPARE(shown("teams-dialog-counter")->property("text").toString(), QStringLiteral("1 von 5 ausgewählt"));
    QVERIFY(!shown("team-check-3")->property("checked").toBool());
    QVERIFY(shown("team-check-0")->property("checked").toBool());

    // Unticking the last disables confirm.
    tvn::test::clickItem(window(), shown("team-check-0"));
    QTRY_VERIFY(!enabledOf(shown("teams-dialog-confirm")));
    QCOMPARE(shown("teams-dialog-toggle-all")->property("text").toString(), QStringLiteral("Alle"));
    // The first click selects all five, the second clears them again. The steps below therefore
    // start from nothing, and the final answer holds just what they tick.
    tvn::test::clickItem(window(), shown("teams-dialog-toggle-all"));
    QTRY_COMPARE(shown("teams-dialog-toggle-all")->property("text").toString(), QStringLiteral("Leeren"));
    tvn::test::clickItem(window(), shown("teams-dialog-toggle-all"));
    QTRY_VERIFY(!enabledOf(shown("teams-dialog-confirm")));

    // A touch on a tile, then a key press on a checkbox.
    QQuickItem *tile4 = shown("team-tile-4");
    // The touch sequence is sent when the temporary is destroyed at the end of the statement, so
    // press and release arrive as two separate events. Both use point 0 at the centre of the tile.
    QTest::touchEvent(window(), touchScreen())
        .press(0, tile4->mapToScene(tile4->boundingRect().center()).toPoint(), window());
    QTest::touchEvent(window(), touchScreen())
        .release(0, tile4->mapToScene(tile4->boundingRect().center()).toPoint(), window());
    QTRY_COMPARE(shown("teams-dialog-counter")->property("text").toString(), QStringLiteral("1 von 5 ausgewählt"));
    QQuickItem *check2 = shown("team-check-2");
    // Key events go to the item with focus, so the checkbox needs it before Space can tick it.
    check2->forceActiveFocus();
    QTest::keyClick(window(), Qt::Key_Space);
    QTRY_COMPARE(shown("teams-dialog-counter")->property("text").toString(), QStringLiteral("2 von 5 ausgewählt"));

    QVERIFY(enabledOf(shown("teams-dialog-confirm")));
    tvn::test::clickItem(window(), shown("teams-dialog-confirm"));
    QTRY_VERIFY(done);
    QVERIFY(answer && *answer);
    // Team 4 was ticked by touch before team 2 by key, and the answer keeps that order instead of
    // sorting by team.
    QCOMPARE(**answer, QStringList({"t4", "t2"}));
  }

  // A caller's own words; "Später" answers nothing; an empty list offers nothing.
  void textsAndLeaving() {
    open(430, 900);
    std::optional<std::optional<QStringList>> answer;
    bool done = false;
    TvnTeamSelectionTexts english{"Teams for Vozad Idod", "Select only teams already on this device.",
                                  "Save selection"};
    auto run = tvn::test::collect(showTeamSelectionDialog(teams(2), {}, "Vozad Idod", english), answer, done);
    QTRY_VERIFY(shown("teams-dialog-grid"));
    QCOMPARE(shown("teams-dialog-title")->property("text").toString(), english.title);
    QCOMPARE(shown("teams-dialog-message")->property("text").toString(), english.message);
    QCOMPARE(shown("teams-dialog-confirm")->property("text").toString(), english.confirmLabel);
    tvn::test::clickItem(window(), shown("teams-dialog-later"));
    QTRY_VERIFY(done);
    // An answer has arrived, but it holds no list: that is how leaving differs from confirming.
    QVERIFY(answer && !*answer);

    // Both are reused for the second dialog. Left true, done would let the later wait pass before
    // that dialog had closed.
    done = false;
    answer.reset();
    // "t1" is dropped because there are no teams, and the empty host name brings up the default
    // wording checked below.
    auto empty = tvn::test::collect(showTeamSelectionDialog({}, {"t1"}, ""), answer, done);
    QTRY_VERIFY(shown("teams-dialog-grid"));
    QCOMPARE(shown("teams-dialog-counter")->property("text").toString(), QStringLiteral("Noch nichts ausgewählt"));
    QVERIFY(!enabledOf(shown("teams-dialog-toggle-all")));
    QVERIFY(!enabledOf(shown("teams-dialog-confirm")));
    QVERIFY(shown("teams-dialog-message")->property("text").toString().contains("von diesem Host"));
    // Escape ends the dialog with the same empty inner answer as "Später".
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(done);
    QVERIFY(answer && !*answer);
  }
};

// Returned without a parent, so deleting it is up to the caller.
QObject *makeRemoteTeamsDialogTest() { return new RemoteTeamsDialogTest; }

#include "tst_remote_teams_dialog.moc"
