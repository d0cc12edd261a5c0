// The line icons: their path data read into shapes (every command, arcs,
// malformed data), every icon of both icon sets reading and staying on its
// grid, and an icon scrolled out of a clipping list drawing nothing.

#include "tvn_line_icon_painter.h"
#include "tvn_svg_path.h"
#include "tvn_app_main.h"
#include "tvn_test_support.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {

// Pixels of `image` inside `area` brighter than a dark background.
int brightPixels(const QImage &image, const QRect &area) {
  int count = 0;
  // Pixels outside the image cannot be read, so the area is clipped first. With no overlap the
  // result is an empty rectangle, whose bottom is one less than its top, so the loops never run
  // and the count is 0.
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (qGray(image.pixel(x, y)) > 90) ++count;
  return count;
}

// A visual descendant of `item` by object name (list delegates have no
// object parent to find them through).
QQuickItem *descendant(QQuickItem *item, const QString &name) {
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  // Searches depth first through the visual children and returns the first match. The null check
  // above lets a caller pass on a list that was not found and test both pointers afterwards.
  for (QQuickItem *child : item->childItems())
    if (QQuickItem *found = descendant(child, name)) return found;
  return nullptr;
}

// Compares the four edges rather than position and size, with a little room for the rounding that
// comes with computing the bounds of curves.
bool near(const QRectF &a, const QRectF &b) {
  const double e = 0.05;
  return std::abs(a.left() - b.left()) < e && std::abs(a.top() - b.top()) < e && std::abs(a.right() - b.right()) < e &&
         std::abs(a.bottom() - b.bottom()) < e;
}

}  // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot of the same name
// ending in _data.
class LineIconTest : public QObject {
  Q_OBJECT
 private slots:
  // Qt Test calls this before each test function and again before each data row.
  void init() { tvn::test::failOnQmlWarnings(); }

  void pathData_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QRectF>("bounds");
    QTest::newRow("absolute lines, closed") << "M8 5 L19 12 L8 19 Z" << true << QRectF(8, 5, 11, 14);
    QTest::newRow("relative h and v") << "M8 5 h3 v3 h-3 Z" << true << QRectF(8, 5, 3, 3);
    QTest::newRow("absolute H and V") << "M2 2 H10 V7" << true << QRectF(2, 2, 8, 5);
    QTest::newRow("pairs after a move are lines") << "M0 0 10 0 10 10" << true << QRectF(0, 0, 10, 10);
    QTest::newRow("relative move continues relative") << "m1 1 4 0 0 4" << true << QRectF(1, 1, 4, 4);
    // 1e1 is 10 and .5 needs no leading zero, so the line runs from (10, 0) to (-2.5, 0.5): 12.5
    // wide, 0.5 high.
    QTest::newRow("commas, signs and exponents") << "M1e1,0 L-2.5,.5" << true << QRectF(-2.5, 0, 12.5, 0.5);
    // A sign or a second decimal point starts a new number: 0, -1, then 2.5 and .5.
    QTest::newRow("numbers running together") << "M0-1L2.5.5" << true << QRectF(0, -1, 2.5, 1.5);
    QTest::newRow("full circle of two arcs") << "M12 3 A9 9 0 1 0 12 21 A9 9 0 1 0 12 3 Z" << true
                                             << QRectF(3, 3, 18, 18);
    QTest::newRow("half arc clockwise goes over the top") << "M4 12 A8 8 0 0 1 20 12" << true << QRectF(4, 4, 16, 8);
    QTest::newRow("half arc counter-clockwise goes under") << "M4 12 A8 8 0 0 0 20 12" << true
                                                           << QRectF(4, 12, 16, 8);
    // The end points are 10 apart, which radius 1 cannot span, so the radii grow to 5 and the arc
    // rises to y = -5.
    QTest::newRow("radii too small grow to reach") << "M0 0 A1 1 0 0 1 10 0" << true << QRectF(0, -5, 10, 5);
    // Each flag is a single digit, so 0110 reads as flag 0, flag 1 and x = 10.
    QTest::newRow("relative arc with packed flags") << "M0 0 a5 5 0 0110 0" << true << QRectF(0, -5, 10, 5);
    QTest::newRow("zero radius is a line") << "M0 0 A0 5 0 0 1 10 4" << true << QRectF(0, 0, 10, 4);
    // The first curve peaks at 0.75 * 10 = 7.5. Its control (10, 10) mirrored at (10, 0) gives
    // (10, -10), so the second dips to -7.5.
    QTest::newRow("cubic with reflected control") << "M0 0 C0 10 10 10 10 0 S20 -10 20 0" << true
                                                  << QRectF(0, -7.5, 20, 15);
    QTest::newRow("quadratic with reflected control") << "M0 0 Q5 10 10 0 T20 0" << true << QRectF(0, -5, 20, 10);
    QTest::newRow("empty data") << "" << true << QRectF();
    QTest::newRow("a lone number") << "M8" << false << QRectF();
    QTest::newRow("unknown command") << "M1 2 X3 4" << false << QRectF();
    // A close takes no numbers, so unlike after a move there is no command for 5 6 to continue.
    QTest::newRow("numbers after a close") << "M1 2 L3 4 Z 5 6" << false << QRectF();
    QTest::newRow("arc flag not 0 or 1") << "M1 2 A5 5 0 2 0 3 4" << false << QRectF();
    QTest::newRow("numbers before any command") << "1 2 L3 4" << false << QRectF();
    QTest::newRow("truncated curve") << "M0 0 C1 1 2 2" << false << QRectF();
  }
  void pathData() {
    QFETCH(QString, data);
    QFETCH(bool, ok);
    QFETCH(QRectF, bounds);
    // Starts as the opposite of the expected result, so a reader that never sets the flag fails
    // the row.
    bool read = !ok;
    const QPainterPath path = tvnSvgPath(data, &read);
    QCOMPARE(read, ok);
    if (!ok) {
      // A failed reading must not hand back the part before the error, such as the good line ahead
      // of "Z 5 6".
      QVERIFY(path.isEmpty());
      return;
    }
    // boundingRect() follows the curve itself, not its control points, which in the cubic row
    // would reach 10 instead of 7.5.
    QVERIFY2(near(path.boundingRect(), bounds),
             qPrintable(QStringLiteral("bounds %1,%2 %3x%4").arg(path.boundingRect().x()).arg(path.boundingRect().y())
                            .arg(path.boundingRect().width()).arg(path.boundingRect().height())));
    // The cached reading is the same shape.
    bool cached = false;
    QCOMPARE(tvnCachedSvgPath(data, &cached), path);
    QVERIFY(cached);
  }

  // Every icon of both sets reads and stays on its 24×24 grid: a typo in the
  // table would otherwise only show as a missing or stray icon.
  void everyIconReads_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("general icons") << "TvnIcon";
    QTest::newRow("cut studio icons") << "CutStudioIcon";
  }
  void everyIconReads() {
    QFETCH(QString, file);
    QQmlEngine engine;
    tvn::prepareEngine(engine);
    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\nimport Tenvaro\n%1 {}").arg(file).toUtf8(), QUrl());
    // create() hands the object to its caller. Being declared last, it is destroyed before the
    // component and the engine it depends on.
    std::unique_ptr<QObject> icon(component.create());
    QVERIFY2(icon, qPrintable(component.errorString()));
    const QVariantMap icons = icon->property("icons").toMap();
    // Without this an empty or renamed table would pass, as the loop below would check nothing.
    QVERIFY(icons.size() > 10);
    for (auto it = icons.cbegin(); it != icons.cend(); ++it) {
      const QString data = it.value().toMap().value(QStringLiteral("path")).toString();
      bool ok = false;
      const QRectF bounds = tvnSvgPath(data, &ok).boundingRect();
      // Empty data counts as readable, so it is refused separately; an entry without a "path"
      // would otherwise slip through.
      QVERIFY2(ok && !data.isEmpty(), qPrintable(it.key()));
      QVERIFY2(bounds.left() >= 0 && bounds.top() >= 0 && bounds.right() <= 24 && bounds.bottom() <= 24,
               qPrintable(it.key()));
    }
  }

  // Icons in a clipping list scrolled wholly out of it leave nothing outside
  // the list; in view an icon shows in its colour.
  void iconOutsideAClipDrawsNothing() {
    tvn::test::QmlWindow window(120, 200);
    QVERIFY(window.load(QStringLiteral(R"(
        Rectangle {
            color: "black"
            ListView {
                objectName: "list"
                y: 20; width: 120; height: 60
                clip: true
                model: 12
                delegate: Item {
                    width: 120; height: 40
                    TvnIcon { objectName: "icon-" + index; x: 40; y: 8; size: 24; name: "stop"; color: "white" }
                }
            }
        })")));
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    auto *list = window.find<QQuickItem>(QStringLiteral("list"));
    QQuickItem *icon = descendant(list, QStringLiteral("icon-0"));
    QVERIFY(list && icon);
    QImage image = window.view().grabWindow();
    // The first icon sits at y = 20 + 8 = 28 in the window. This shows that icons are drawn at
    // all, without which the zero counts below would prove nothing.
    QVERIFY(brightPixels(image, QRect(40, 28, 24, 24)) > 100);

    icon->setProperty("color", QColor(Qt::red));
    image = window.view().grabWindow();
    // The centre of the icon: 40 + 12 across and 28 + 12 down.
    const QRgb middle = image.pixel(52, 40);
    QVERIFY2(qRed(middle) > 200 && qGreen(middle) < 60, "the icon takes its new colour");

    // The first icon's top is at 28 - contentY: at 13 the list's edge cuts it, at 31 one pixel row
    // is left inside, and at 47 it is wholly out but still reaches y = 5 of the window.
    for (const double contentY : {0.0, 13.0, 20.0, 31.0, 47.0}) {
      list->setProperty("contentY", contentY);
      image = window.view().grabWindow();
      QCOMPARE(brightPixels(image, QRect(0, 0, 120, 20)), 0);
      QCOMPARE(brightPixels(image, QRect(0, 80, 120, 120)), 0);
    }
  }

  // A path that does not read draws nothing and says so.
  void unreadablePathDrawsNothing() {
    tvn::test::QmlWindow window(60, 60);
    QVERIFY(window.load(QStringLiteral(R"(
        Rectangle {
            color: "black"
            TvnLineIconPainter { objectName: "icon"; width: 48; height: 48; path: "M1 2 X3"; color: "white" }
        })")));
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    auto *icon = window.find<TvnLineIconPainter>(QStringLiteral("icon"));
    QVERIFY(icon && !icon->valid());
    QCOMPARE(brightPixels(window.view().grabWindow(), QRect(0, 0, 60, 60)), 0);
    // The same item must recover once it is given a path that reads.
    icon->setPath(QStringLiteral("M4 4 L44 44"));
    QVERIFY(icon->valid());
    QVERIFY(brightPixels(window.view().grabWindow(), QRect(0, 0, 60, 60)) > 20);
  }
};

// The class is visible in this source only, so the program's main gets its instance through this
// function.
QObject *makeLineIconTest() { return new LineIconTest; }
#include "tst_line_icons.moc"
