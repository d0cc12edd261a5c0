// The cuts panel: its rules by table, and the real panel driven with mouse
// and touch drags (drop targets, auto-scroll), its grids and header.

#include "cuts_panel_model.h"
#include "tvn_test_support.h"

#include <QImage>
#include <QPointingDevice>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QtQuickTest/quicktest.h>
#include <algorithm>
#include <functional>

namespace cp = tvn::cutspanel;

namespace {

// Eight cuts named A..H from 0:00 on, ten seconds each.
QString cutRows(int count) {
  QString rows;
  for (int i = 0; i < count; ++i)
    rows += QStringLiteral("ListElement { syncId: \"s%1\"; name: \"%2\"; start: %3; end: %4 }\n")
                .arg(i)
                .arg(QChar('A' + i))
                .arg(i * 10)
                .arg(i * 10 + 10);
  return rows;
}

QString trackRows(int count) {
  QString rows;
  for (int i = 0; i < count; ++i) rows += QStringLiteral("ListElement { trackId: \"x%1\"; name: \"Song %1\" }\n").arg(i);
  return rows;
}

QPointF centreOf(QQuickItem *item) { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); }

}  // namespace

class CutsPanelTest : public QObject {
  Q_OBJECT
  std::unique_ptr<tvn::test::QmlWindow> m_window;
  QPointingDevice *m_touch = nullptr;

  QQuickItem *showPanel(int width, int height, int cuts, int tracks, const QString &extra = {}) {
    // Room right of the panel for drops just outside it.
    m_window = std::make_unique<tvn::test::QmlWindow>(width + 80, height);
    QQuickItem *root = m_window->load(QStringLiteral(R"(
Item {
width: %1 + 80; height: %2
CutsPanel {
    objectName: "panel-under-test"
    width: %1; height: %2
    hasTeam: true
    teamId: "t"
    cuts: ListModel { %3 }
    cutCount: cuts.count
    extraTracks: ListModel { %4 }
    extraTrackCount: extraTracks.count
    showsExtraTracks: extraTrackCount > 0
    property var moves: []
    onReorderCuts: (from, to) => moves.push(from + ">" + to)
    onReorderExtraTracks: (from, to) => moves.push("x" + from + ">" + to)
    %5
}
})")
                              .arg(width)
                              .arg(height)
                              .arg(cutRows(cuts), trackRows(tracks), extra));
    return root ? panel() : nullptr;
  }
  QQuickItem *panel() { return find("panel-under-test"); }
  QQuickWindow *window() { return &m_window->view(); }
  // By the item tree: the cards of a repeater are found too.
  QQuickItem *find(const QString &name) {
    std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
      if (item->objectName() == name) return item;
      for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = walk(child)) return found;
      return nullptr;
    };
    return walk(m_window->root());
  }
  QStringList moves() { return panel()->property("moves").toStringList(); }

  // A drag from `from` through `via` to `to`, by mouse or by touch.
  void drag(bool touch, QPointF from, QList<QPointF> via, QPointF to) {
    if (touch) {
      QTest::touchEvent(window(), m_touch).press(0, from.toPoint(), window());
      for (const QPointF &p : via) QTest::touchEvent(window(), m_touch).move(0, p.toPoint(), window());
      QTest::touchEvent(window(), m_touch).move(0, to.toPoint(), window());
      QTest::touchEvent(window(), m_touch).release(0, to.toPoint(), window());
    } else {
      QTest::mousePress(window(), Qt::LeftButton, {}, from.toPoint());
      for (const QPointF &p : via) QTest::mouseMove(window(), p.toPoint());
      QTest::mouseMove(window(), to.toPoint());
      QTest::mouseRelease(window(), Qt::LeftButton, {}, to.toPoint());
    }
  }

 private slots:
  void initTestCase() { m_touch = QTest::createTouchDevice(); }
  void init() { tvn::test::failOnQmlWarnings(); }
  void cleanup() { m_window.reset(); }

  // ---- Rules ----

  void rulesByTable() {
    struct GridCase { double width; int columns; double item; };
    for (const GridCase c : {GridCase{353, 1, 313}, {668, 2, 307}, {2000, 6, 315}, {20, 1, 0}}) {
      const cp::Grid g = cp::cutGrid(c.width);
      QCOMPARE(g.columns, c.columns);
      QCOMPARE(g.itemWidth, c.item);
    }
    for (const GridCase c : {GridCase{560, 2, 274}, {1100, 4, 266}, {2000, 4, 491}, {200, 1, 200}}) {
      const cp::Grid g = cp::extraGrid(c.width);
      QCOMPARE(g.columns, c.columns);
      QCOMPARE(g.itemWidth, c.item);
    }
    // The active cut 10 s to 20 s; no progress without an end or for an empty range.
    QCOMPARE(cp::cutProgress(15, 10.0, 20.0), std::optional<double>(0.5));
    QCOMPARE(cp::cutProgress(9.999, 10.0, 20.0), std::optional<double>(0.0));
    QCOMPARE(cp::cutProgress(20, 10.0, 20.0), std::optional<double>(1.0));
    QCOMPARE(cp::cutProgress(9.9996, 10.0, 20.0), std::optional<double>(0.0));  // whole milliseconds: 10.000
    QCOMPARE(cp::cutProgress(15, 10.0, std::nullopt), std::nullopt);
    QCOMPARE(cp::cutProgress(15, 20.0, 20.0), std::nullopt);
    QCOMPARE(cp::extraProgress(30, 120), 0.25);
    QCOMPARE(cp::extraProgress(30, 0.0004), 0.0);
    QCOMPARE(cp::extraProgress(200, 120), 1.0);
    // Pointer below the panel's top edge (panel 600 high) and the step per tick.
    struct StepCase { double y; double step; };
    for (const StepCase c : {StepCase{60, -9}, {119, -0.15}, {0, -18}, {-40, -18}, {300, 0}, {540, 9}, {600, 18},
                             {700, 18}}) {
      QVERIFY2(qAbs(cp::autoScrollStep(c.y, 600) - c.step) < 1e-9, qPrintable(QString::number(c.y)));
    }
    QCOMPARE(cp::revealOffset(1000, 200, 600, 5000), 920.0);
    QCOMPARE(cp::revealOffset(50, 200, 600, 5000), 0.0);
    QCOMPARE(cp::revealOffset(1000, 200, 600, 700), 700.0);
  }

  void dropLandsWhereThePointerIs_data() {
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<int>("index");
    // Panel 0,0 400×300; cards 20..200 and 214..394 wide, 20..120 high.
    QTest::newRow("on the second card") << QPointF(300, 60) << 1;
    QTest::newRow("grown edge of the first") << QPointF(207, 60) << 0;
    QTest::newRow("grown edge of the second") << QPointF(208, 60) << 1;
    QTest::newRow("below both: nearest centre") << QPointF(120, 250) << 0;
    QTest::newRow("32 outside: nearest") << QPointF(431, 60) << 1;
    QTest::newRow("33 outside: none") << QPointF(433, 60) << -1;
    QTest::newRow("above the panel") << QPointF(100, -31) << 0;
  }
  void dropLandsWhereThePointerIs() {
    QFETCH(QPointF, point);
    QFETCH(int, index);
    const std::vector<std::optional<QRectF>> cards{QRectF(20, 20, 180, 100), QRectF(214, 20, 180, 100), std::nullopt};
    QCOMPARE(cp::cutIndexAt(point, QRectF(0, 0, 400, 300), cards).value_or(-1), index);
    QCOMPARE(cp::cutIndexAt(point, QRectF(0, 0, 400, 300), {std::nullopt}), std::nullopt);
  }

  // ---- The real panel ----

  void gridColumns_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("cardWidth");
    QTest::newRow("353") << 353 << 1 << 313.0;
    QTest::newRow("668") << 668 << 2 << 307.0;
    QTest::newRow("2000") << 2000 << 6 << 315.0;
  }
  void gridColumns() {
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(double, cardWidth);
    QVERIFY(showPanel(width, 700, 7, 0));
    QTRY_VERIFY(find("cut-tile-6"));
    QCOMPARE(find("cut-tile-0")->width(), cardWidth);
    int inFirstRow = 0;
    for (int i = 0; i < 7; ++i)
      if (find(QString("cut-tile-%1").arg(i))->y() == find("cut-tile-0")->y()) ++inFirstRow;
    QCOMPARE(inFirstRow, columns);
    QCOMPARE(find("cut-tile-0")->mapToScene({0, 0}).x(), 20.0);
    QVERIFY(!find("cuts-placeholder")->isVisible());
  }

  void extraTrackColumns_data() {
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("tileWidth");
    QTest::newRow("560") << 560 << 2 << 274.0;
    QTest::newRow("1100") << 1100 << 4 << 266.0;
    QTest::newRow("2000") << 2000 << 4 << 491.0;
    QTest::newRow("200") << 200 << 1 << 200.0;
  }
  void extraTrackColumns() {
    QFETCH(int, available);
    QFETCH(int, columns);
    QFETCH(double, tileWidth);
    // The section's padding of 14 and the list's insets of 20 on both sides.
    QVERIFY(showPanel(available + 28 + 40, 700, 1, 5));
    QTRY_VERIFY(find("extra-track-tile-4"));
    auto *first = find("extra-track-tile-0");
    QCOMPARE(first->width(), tileWidth);
    int inFirstRow = 0;
    for (int i = 0; i < 5; ++i)
      if (find(QString("extra-track-tile-%1").arg(i))->y() == first->y()) ++inFirstRow;
    QCOMPARE(inFirstRow, columns);
    // The section fills the first row by itself; the cut card follows below it.
    QVERIFY(find("cut-tile-0")->mapToScene({0, 0}).y() >= find("extra-tracks-section")->mapToScene({0, 0}).y() +
                                                               find("extra-tracks-section")->height() + 14);
  }

  // The header's buttons: reorder needs two cuts or two extra tracks and
  // stays on to leave the mode; nothing while something plays; "Neu" needs a team.
  void headerEnabling_data() {
    QTest::addColumn<bool>("team");
    QTest::addColumn<int>("cuts");
    QTest::addColumn<int>("tracks");
    QTest::addColumn<bool>("reorderMode");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("reorderEnabled");
    QTest::addColumn<bool>("newEnabled");
    QTest::newRow("no team") << false << 0 << 0 << false << false << false << false;
    QTest::newRow("one cut, one extra track") << true << 1 << 1 << false << false << false << true;
    QTest::newRow("two cuts") << true << 2 << 0 << false << false << true << true;
    QTest::newRow("two extra tracks") << true << 0 << 2 << false << false << true << true;
    QTest::newRow("leaving reorder with one cut") << true << 1 << 0 << true << false << true << true;
    QTest::newRow("playing") << true << 3 << 0 << false << true << false << false;
    QTest::newRow("playing in reorder mode") << true << 3 << 0 << true << true << false << false;
  }
  void headerEnabling() {
    QFETCH(bool, team);
    QFETCH(int, cuts);
    QFETCH(int, tracks);
    QFETCH(bool, reorderMode);
    QFETCH(bool, playing);
    QFETCH(bool, reorderEnabled);
    QFETCH(bool, newEnabled);
    QVERIFY(showPanel(700, 600, cuts, tracks,
                      QStringLiteral("Component.onCompleted: { hasTeam = %1; reorderMode = %2; playbackActive = %3 }")
                          .arg(team).arg(reorderMode).arg(playing)));
    QCOMPARE(find("cuts-reorder")->isEnabled(), reorderEnabled);
    QCOMPARE(find("new-segment")->isEnabled(), newEnabled);
    // Without a cut the grid shows exactly one placeholder.
    QCOMPARE(find("cuts-placeholder")->isVisible(), cuts == 0);
    QSignalSpy added(panel(), SIGNAL(addCut()));
    m_window->click(find("new-segment"));
    QCOMPARE(added.count(), newEnabled ? 1 : 0);
  }

  void cardProgress_data() {
    QTest::addColumn<double>("position");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("reorder");
    QTest::addColumn<double>("progress");
    QTest::newRow("15 s") << 15.0 << "20" << false << 0.5;
    QTest::newRow("9.999 s") << 9.999 << "20" << false << 0.0;
    QTest::newRow("20 s") << 20.0 << "20" << false << 1.0;
    QTest::newRow("no end") << 15.0 << "undefined" << false << 0.0;
    QTest::newRow("reorder mode") << 15.0 << "20" << true << 0.0;
  }
  void cardProgress() {
    QFETCH(double, position);
    QFETCH(QString, end);
    QFETCH(bool, reorder);
    QFETCH(double, progress);
    QVERIFY(showPanel(700, 600, 3, 0,
                      QStringLiteral("activeCutIndex: 1; activeCutStart: 10; activeCutEnd: %1; position: %2; "
                                     "reorderMode: %3")
                          .arg(end).arg(position).arg(reorder ? "true" : "false")));
    QCOMPARE(find("cut-card-1")->property("progress").toDouble(), progress);
    QCOMPARE(find("cut-card-0")->property("progress").toDouble(), 0.0);
    QCOMPARE(find("cut-card-1")->property("active").toBool(), true);
  }

  void dragsDropOnTheRightCard_data() {
    QTest::addColumn<bool>("touch");
    QTest::newRow("mouse") << false;
    QTest::newRow("touch") << true;
  }
  void dragsDropOnTheRightCard() {
    QFETCH(bool, touch);
    // Two columns of 307, rows of cards.
    QVERIFY(showPanel(668, 800, 5, 2, QStringLiteral("reorderMode: true")));
    QTRY_VERIFY(find("cut-tile-4"));
    auto *card0 = find("cut-tile-0");
    auto *card1 = find("cut-tile-1");
    auto *card2 = find("cut-tile-2");
    // A spot of the card that is no button: between its time fields.
    auto grip = [](QQuickItem *tile) { return tile->mapToScene(QPointF(tile->width() / 2, tile->height() - 6)); };
    const QPointF start = grip(card0);
    const QPointF mid = (start + centreOf(card2)) / 2;

    drag(touch, start, {start + QPointF(4, 4), mid}, centreOf(card2));
    QTRY_COMPARE(moves(), QStringList{"0>2"});
    // On itself: nothing.
    drag(touch, start, {start + QPointF(3, 0)}, centreOf(card0));
    QCOMPARE(moves(), QStringList{"0>2"});
    // In the gap between two cards of a row: the card whose grown edge holds it.
    const QPointF gap(card0->mapToScene({card0->width() + 5, card0->height() / 2}));
    QVERIFY(!card0->contains(card0->mapFromScene(gap)) && !card1->contains(card1->mapFromScene(gap)));
    drag(touch, grip(card2), {grip(card2) + QPointF(0, -4)}, gap);
    QTRY_COMPARE(moves().last(), QStringLiteral("2>0"));
    // Just outside the panel (up to 32): the nearest card; farther: nothing.
    const QPointF rightEdge = card1->mapToScene({card1->width() + 20 + 30, card1->height() / 2});
    drag(touch, start, {start + QPointF(4, 0)}, rightEdge);
    QTRY_COMPARE(moves().last(), QStringLiteral("0>1"));
    QVERIFY(rightEdge.x() > 668 && rightEdge.x() < 668 + 80);
    const int before = moves().size();
    drag(touch, start, {start + QPointF(4, 0)}, QPointF(668 + 40, rightEdge.y()));
    QTest::qWait(50);  // a move that must not come has no event to wait for
    QCOMPARE(moves().size(), before);
    // An extra track only goes onto another extra track.
    find("cuts-grid")->setProperty("contentY", 0.0);
    auto *x0 = find("extra-track-tile-0");
    auto *x1 = find("extra-track-tile-1");
    drag(touch, grip(x0), {grip(x0) + QPointF(4, 0)}, centreOf(x1));
    QTRY_COMPARE(moves().last(), QStringLiteral("x0>1"));
    drag(touch, grip(x0), {grip(x0) + QPointF(4, 0)}, centreOf(card2));
    QTest::qWait(50);  // as above
    QCOMPARE(moves().last(), QStringLiteral("x0>1"));
    QVERIFY(!find("cuts-drag-feedback")->isVisible());
  }

  // A long list costs its cards only as they come into view, and a panel not
  // yet shown none at all; the places keep the layout a made card has, and a
  // card made by scrolling works like any other.
  void cardsAreMadeAsTheyComeIntoView() {
    QVERIFY(showPanel(353, 500, 26, 0, QStringLiteral(
        "visible: false\nproperty var played: []\nonPlayCut: (index, syncId) => played.push(index + \":\" + syncId)")));
    QTest::qWait(50);  // cards that must not be made have no event to wait for
    QVERIFY(!find("cut-tile-0"));
    panel()->setVisible(true);
    QTRY_VERIFY(find("cut-card-0"));
    QVERIFY(find("cut-tile-25"));
    QVERIFY(!find("cut-card-25"));
    auto *grid = find("cuts-grid");
    const double contentHeight = grid->property("contentHeight").toDouble();
    const double lastY = find("cut-tile-25")->y();
    QCOMPARE(find("cut-tile-25")->height(), find("cut-tile-0")->height());

    grid->setProperty("contentY", contentHeight - grid->height());
    QTRY_VERIFY(find("cut-card-25"));
    QVERIFY(find("cut-card-0"));  // kept
    QCOMPARE(find("cut-tile-25")->y(), lastY);
    QCOMPARE(grid->property("contentHeight").toDouble(), contentHeight);
    QQuickItem *play = find("cut-card-25")->findChild<QQuickItem *>("segment-play");
    QVERIFY(play);
    QTRY_VERIFY(play->isVisible() && play->mapToScene({0, 0}).y() < window()->height());
    QTest::mouseClick(window(), Qt::LeftButton, {}, centreOf(play).toPoint());
    QTRY_COMPARE(panel()->property("played").toStringList(), QStringList{QStringLiteral("25:s25")});
  }

  // Cards scrolled out of the list leave nothing lit under the panel: a card's
  // pause icon used to be drawn below the cut list, wholly outside its clip.
  // The list is tried at rest and scrolled through a card's height.
  void nothingShowsBelowTheList() {
    m_window = std::make_unique<tvn::test::QmlWindow>(400, 520);
    QVERIFY(m_window->load(QStringLiteral(R"(
Rectangle {
    color: "#101018"
    CutsPanel {
        objectName: "panel-under-test"
        width: 400; height: 320
        hasTeam: true
        teamId: "t"
        cuts: ListModel { %1 }
        cutCount: cuts.count
    }
})").arg(cutRows(6))));
    QTRY_VERIFY(find("cut-card-1"));
    auto *grid = find("cuts-grid");
    const double step = find("cut-tile-1")->y() - find("cut-tile-0")->y();
    for (double contentY : {0.0, step / 3, step / 2, step * 0.8, step * 1.5}) {
      grid->setProperty("contentY", contentY);
      QVERIFY(QQuickTest::qWaitForPolish(window()));
      const QImage image = window()->grabWindow().convertToFormat(QImage::Format_RGB32);
      int stray = 0;
      for (int y = 320; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
          // The card's shadow is dark; an icon is not.
          const QRgb p = image.pixel(x, y);
          stray += std::max({qRed(p), qGreen(p), qBlue(p)}) > 0x50 ? 1 : 0;
        }
      QVERIFY2(stray == 0, qPrintable(QStringLiteral("%1 px below the list at contentY %2").arg(stray).arg(contentY)));
    }
  }

  // Held near the top edge the list scrolls up by the step of that distance
  // and stops by itself at the top; nothing scrolls 119 below the edge.
  void autoScrollNearTheEdges() {
    QVERIFY(showPanel(353, 500, 8, 0, QStringLiteral("reorderMode: true")));
    QTRY_VERIFY(find("cut-tile-7"));
    auto *grid = find("cuts-grid");
    auto *model = panel()->findChild<TvnCutsPanelModel *>();
    QVERIFY(grid->property("contentHeight").toDouble() > 1500);
    grid->setProperty("contentY", 500.0);
    // A card in view; the pointer is held still while the list moves.
    QQuickItem *tile = model->card(model->cardAtScenePosition(QPointF(176, 250)));
    QVERIFY(tile);
    const QPointF start = tile->mapToScene(QPointF(tile->width() / 2, tile->height() - 6));
    const QPointF top = panel()->mapToScene({0, 0});

    QTest::mousePress(window(), Qt::LeftButton, {}, start.toPoint());
    QTest::mouseMove(window(), (start + QPointF(0, -5)).toPoint());
    QTest::mouseMove(window(), (top + QPointF(176, 119)).toPoint());
    QVERIFY(!model->autoScrolling());
    QCOMPARE(qRound(model->autoScrollDelta() * 100), 0);
    const double before = grid->property("contentY").toDouble();
    QVERIFY(before > 100);
    QTest::mouseMove(window(), (top + QPointF(176, 60)).toPoint());
    QCOMPARE(model->autoScrollDelta(), -9.0);
    QVERIFY(model->autoScrolling());
    QTRY_VERIFY(grid->property("contentY").toDouble() < before);
    const double moved = before - grid->property("contentY").toDouble();
    QCOMPARE(std::fmod(moved, 9.0), 0.0);
    QTest::mouseMove(window(), (top + QPointF(176, 0)).toPoint());
    QCOMPARE(model->autoScrollDelta(), -18.0);
    QTRY_COMPARE_WITH_TIMEOUT(grid->property("contentY").toDouble(), 0.0, 10000);
    QTRY_VERIFY(!model->autoScrolling());
    QTest::mouseRelease(window(), Qt::LeftButton, {}, (top + QPointF(176, 0)).toPoint());
    QVERIFY(!model->autoScrolling());
  }
};

QObject *makeCutsPanelTest() { return new CutsPanelTest; }
#include "tst_cuts_panel.moc"
