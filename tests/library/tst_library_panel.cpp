// The library panel and its menu, driven with the mouse in a window: the
// first-run view, the lock, sorting by drag and drop, and every menu entry.

#include "tvn_locale_controller.h"
#include "tvn_test_support.h"

#include <QFile>
#include <QQmlContext>
#include <QQuickWindow>

namespace {

// Records each callback of the panel together with whether a menu was still
// open at the moment of the call.
class CallProbe : public QObject {
  Q_OBJECT
 public:
  QStringList calls;
  QQuickItem *panel = nullptr;
  Q_INVOKABLE void note(const QString &call) {
    bool menuOpen = false;
    if (panel)
      for (QObject *menu : panel->findChildren<QObject *>(QStringLiteral("library-menu")))
        menuOpen = menuOpen || menu->property("opened").toBool();
    calls << (menuOpen ? call + QStringLiteral(" (menu open)") : call);
  }
};

// A panel of 300 x 760 with every callback noted; `teams` names the teams
// ("a", "b", ...), each with a category.
QString panelSource(int teams, bool locked, bool reorder) {
  QFile file(QStringLiteral(TVN_SOURCE_DIR "/tests/library/fixtures/library_panel_harness.qml"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).arg(teams).arg(locked ? "true" : "false", reorder ? "true" : "false");
}

// Items of popups live under the window's overlay, not under the panel.
QQuickItem *findShown(QQuickItem *root, const QString &name) {
  if (!root) return nullptr;
  if (root->objectName() == name && root->isVisible()) return root;
  for (QQuickItem *child : root->childItems())
    if (QQuickItem *found = findShown(child, name)) return found;
  return nullptr;
}

QString textOf(QQuickItem *item, const char *child) {
  auto *label = item ? item->findChild<QQuickItem *>(QLatin1String(child)) : nullptr;
  return label ? label->property("text").toString() : QString();
}

}  // namespace

class LibraryPanelTest : public QObject {
  Q_OBJECT

  struct Harness {
    tvn::test::QmlWindow window{1280, 800};
    CallProbe probe;
    QQuickItem *panel = nullptr;
    bool load(int teams, bool locked = false, bool reorder = false) {
      window.view().rootContext()->setContextProperty(QStringLiteral("probe"), &probe);
      if (!window.load(panelSource(teams, locked, reorder))) return false;
      panel = window.find<QQuickItem>(QStringLiteral("panel"));
      probe.panel = panel;
      return panel != nullptr;
    }
    QQuickItem *shown(const QString &name) { return findShown(window.view().contentItem(), name); }
    void click(const QString &name) {
      QQuickItem *item = shown(name);
      QVERIFY2(item, qPrintable(name + " is not shown"));
      window.click(item);
    }
    void openMenu() {
      click(QStringLiteral("library-panel-menu"));
      QTRY_VERIFY(shown(QStringLiteral("library-menu-sort")) != nullptr);
    }
  };

 private slots:
  void init() {
    tvn::test::failOnQmlWarnings();
    TvnLocaleController::instance().setLanguage(TvnLanguage::German);
  }

  // No teams: the first-run view, also in sort mode; its buttons call the host.
  void firstRunView() {
    for (bool reorder : {false, true}) {
      Harness h;
      QVERIFY(h.load(0, false, reorder));
      QVERIFY(h.shown("library-panel-empty"));
      QVERIFY(!h.shown("library-panel-sort"));
      QCOMPARE(h.shown("empty-library-title")->property("text").toString(), QStringLiteral("Noch keine Teams angelegt"));
      QCOMPARE(h.shown("empty-library-status")->property("text").toString(), QStringLiteral("Keine Teamdaten gefunden"));
      QCOMPARE(h.shown("studio-clock-time")->property("text").toString(), QStringLiteral("09:41"));
      for (const char *button : {"empty-library-create", "empty-library-import", "empty-library-receive"})
        h.click(button);
      QCOMPARE(h.probe.calls, (QStringList{"create", "import", "receive"}));
    }
  }

  // Locked: the body at 34 %, create/import/receive off, "later" still speaks.
  void lockedFirstRunView() {
    Harness h;
    QVERIFY(h.load(0, true));
    QCOMPARE(h.shown("library-panel-body")->opacity(), 0.34);
    for (const char *button : {"empty-library-create", "empty-library-import", "empty-library-receive"}) {
      QVERIFY2(!h.shown(button)->isEnabled(), button);
      h.click(button);
    }
    QVERIFY(h.probe.calls.isEmpty());
    h.click("empty-library-later");
    QQuickItem *message = nullptr;
    QTRY_VERIFY((message = h.shown("tvn-snack-bar-text")) != nullptr);
    QCOMPARE(message->property("text").toString(),
             QStringLiteral("Du kannst jederzeit hier ein Team erstellen oder importieren."));
    // The power button and the menu do not look at the lock.
    h.click("library-panel-power");
    QCOMPARE(h.probe.calls, QStringList{"power"});
  }

  // The team list: a row tap selects, a pill tap edits that team; locked,
  // neither does anything, and the list is drawn at 34 %.
  void teamListTaps() {
    for (bool locked : {false, true}) {
      Harness h;
      QVERIFY(h.load(3, locked));
      QTRY_VERIFY(h.shown("team-row-c"));
      QVERIFY(h.shown("library-panel-team-list"));
      QCOMPARE(h.shown("library-panel-body")->opacity(), locked ? 0.34 : 1.0);
      QQuickItem *row = h.shown("team-row-c");
      h.window.click(row->findChild<QQuickItem *>("team-row-name"));
      h.window.click(row->findChild<QQuickItem *>("category-pill"));
      if (locked) {
        QTest::qWait(50);  // a call that must not come has nothing to wait for
        QVERIFY(h.probe.calls.isEmpty());
      } else {
        QTRY_COMPARE(h.probe.calls, (QStringList{"select c", "edit c"}));
      }
    }
  }

  // In sort mode every row shows its handle and taps select nothing.
  void sortRowsShowTheirHandles() {
    Harness h;
    QVERIFY(h.load(3, false, true));
    QTRY_VERIFY(h.shown("reorder-c"));
    QVERIFY(!h.shown("library-panel-team-list"));
    // One row per team, no more.
    std::function<int(QQuickItem *)> rows = [&](QQuickItem *item) {
      int n = item->objectName().startsWith("reorder-") && item->isVisible() ? 1 : 0;
      for (QQuickItem *child : item->childItems()) n += rows(child);
      return n;
    };
    QCOMPARE(rows(h.panel), 3);
    for (const char *id : {"reorder-a", "reorder-b", "reorder-c"}) {
      QQuickItem *row = h.shown(id);
      QVERIFY2(row->findChild<QQuickItem *>("team-row-handle")->isVisible(), id);
      h.window.click(row);
    }
    QTest::qWait(50);  // a call that must not come has nothing to wait for
    QVERIFY(h.probe.calls.isEmpty());
  }

  // Dragging after a long press: the second of four to the end gives (1, 3);
  // put back in place, nothing. Taps in sort mode select nothing.
  void sortByDragAndDrop_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("second to the end") << 1 << 3 << QStringList{"reorder 1 3"};
    QTest::newRow("first below the third") << 0 << 2 << QStringList{"reorder 0 2"};
    QTest::newRow("last to the top") << 3 << 0 << QStringList{"reorder 3 0"};
    QTest::newRow("dropped in place") << 1 << 1 << QStringList{};
  }
  void sortByDragAndDrop() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, calls);
    Harness h;
    QVERIFY(h.load(4, true, true));  // the lock leaves sorting alone
    QTRY_VERIFY(h.shown("library-panel-sort"));
    QVERIFY(!h.shown("library-panel-empty"));
    QTRY_VERIFY(h.shown("reorder-d"));
    const QString ids = "abcd";
    auto centre = [&](int i) {
      QQuickItem *row = h.shown(QStringLiteral("reorder-") + ids.at(i));
      return row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    };
    const QPoint start = centre(from);
    const QPoint end = centre(to) + QPoint(0, to > from ? 6 : to < from ? -6 : 3);
    QQuickWindow *window = &h.window.view();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    QQuickItem *dragged = h.shown(QStringLiteral("reorder-") + ids.at(from));
    QTRY_VERIFY(dragged->childItems().first()->scale() > 1.0);  // held: the row lifts
    for (int step = 1; step <= 8; ++step) QTest::mouseMove(window, start + (end - start) * step / 8, 20);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);
    if (calls.isEmpty())
      QTest::qWait(50);  // a move that must not come has nothing to wait for
    QTRY_COMPARE(h.probe.calls, calls);

  }

  // Every entry closes the menu first, then calls; the inert ones call nothing.
  void menuEntries_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("call");
    QTest::newRow("1 tabata") << "library-menu-tabata" << "special tabata";
    QTest::newRow("2 sally") << "library-menu-sally" << "special sally";
    QTest::newRow("3 control center") << "library-menu-control-center" << "control center";
    QTest::newRow("4 sort") << "library-menu-sort" << "sort";
    QTest::newRow("5 fullscreen") << "library-menu-fullscreen" << "fullscreen";
    QTest::newRow("6 stage player") << "library-menu-stage-player" << "stage player";
    QTest::newRow("7 remote") << "library-menu-remote" << "remote";
    QTest::newRow("8 receive") << "library-menu-receive" << "receive";
    QTest::newRow("chip remote") << "library-menu-chip-remote" << "remote";
    QTest::newRow("9 welcome, inert") << "library-menu-welcome" << "";
    QTest::newRow("chip update, inert") << "library-menu-chip-update" << "";
    QTest::newRow("chip pair, inert") << "library-menu-chip-pair" << "";
    QTest::newRow("chip power, inert") << "library-menu-chip-power" << "";
  }
  void menuEntries() {
    QFETCH(QString, entry);
    QFETCH(QString, call);
    Harness h;
    QVERIFY(h.load(2, true));  // the menu ignores the lock
    h.openMenu();
    QQuickItem *item = h.shown(entry);
    QVERIFY(item);
    QObject *menu = h.panel->findChild<QObject *>("library-menu");
    QTRY_VERIFY(menu->property("opened").toBool());
    h.window.click(item);
    if (call.isEmpty()) {
      QVERIFY(!item->isEnabled());
      QTest::qWait(50);  // a call that must not come has nothing to wait for
      QVERIFY(h.probe.calls.isEmpty());
      QVERIFY(h.shown("library-menu-sort"));  // still open
    } else {
      QTRY_COMPARE(h.probe.calls, QStringList{call});
      QTRY_VERIFY(!h.shown("library-menu-sort"));
      // The next tap reaches the panel.
      h.click("library-panel-power");
      QTRY_COMPARE(h.probe.calls, (QStringList{call, "power"}));
    }
  }

  // The sort entry tells sort mode, in both languages; a tap outside closes.
  void sortEntryAndOutsideTap_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("reorder");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("badge");
    QTest::newRow("de off") << "de" << false << "Sortieren" << "";
    QTest::newRow("de on") << "de" << true << "Sortieren beenden" << "AN";
    QTest::newRow("en on") << "en" << true << "Finish sorting" << "ON";
  }
  void sortEntryAndOutsideTap() {
    QFETCH(QString, language);
    QFETCH(bool, reorder);
    QFETCH(QString, label);
    QFETCH(QString, badge);
    TvnLocaleController::instance().setLanguage(language == "en" ? TvnLanguage::English : TvnLanguage::German);
    Harness h;
    QVERIFY(h.load(3, false, reorder));
    h.openMenu();
    QQuickItem *sort = h.shown("library-menu-sort");
    QCOMPARE(textOf(sort, "menu-tile-label"), label);
    auto *badgeItem = sort->findChild<QQuickItem *>("menu-tile-badge");
    QCOMPARE(badgeItem->isVisible(), !badge.isEmpty());
    if (!badge.isEmpty()) QCOMPARE(badgeItem->property("label").toString(), badge);
    QCOMPARE(h.shown("library-panel-finish-sort") != nullptr, reorder);
    // The barrier names itself, and a tap on it closes the menu without an action.
    QQuickItem *barrier = h.shown("library-menu-barrier");
    QVERIFY(barrier);
    QTRY_VERIFY(!h.shown("library-menu-scroller") || h.shown("library-menu-scroller")->isVisible());
    QTest::mouseClick(&h.window.view(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 780));
    QTRY_VERIFY(!h.shown("library-menu-sort"));
    QVERIFY(h.probe.calls.isEmpty());
  }

  // A double tap on the title opens the control center; one tap does nothing.
  void titleDoubleTap() {
    Harness h;
    QVERIFY(h.load(2));
    QQuickItem *title = h.shown("bevel-bar-title");
    const QPoint at = title->mapToScene(QPointF(10, title->height() / 2)).toPoint();
    QTest::mouseClick(&h.window.view(), Qt::LeftButton, Qt::NoModifier, at);
    // Past the double-tap window, which runs on the real clock: a lone tap did nothing.
    QTest::qWait(400);
    QVERIFY(h.probe.calls.isEmpty());
    QTest::mouseDClick(&h.window.view(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_COMPARE(h.probe.calls, QStringList{"control center"});
  }

  // Without the control center and the receive callbacks, their entries and
  // the receive button are away, not inert.
  void absentCallbacksLeaveTheirEntriesOut() {
    tvn::test::QmlWindow window(1280, 800);
    QVERIFY(window.load(QStringLiteral("LibraryPanel { objectName: \"panel\"; width: 300; height: 760 }")));
    QVERIFY(findShown(window.view().contentItem(), "empty-library-create"));
    QVERIFY(!findShown(window.view().contentItem(), "empty-library-receive"));
    QVERIFY(!findShown(window.view().contentItem(), "empty-library-create")->isEnabled());
    window.click(findShown(window.view().contentItem(), "library-panel-menu"));
    QTRY_VERIFY(findShown(window.view().contentItem(), "library-menu-sort"));
    QVERIFY(!findShown(window.view().contentItem(), "library-menu-control-center"));
    QVERIFY(!findShown(window.view().contentItem(), "library-menu-receive"));
    QVERIFY(!findShown(window.view().contentItem(), "library-menu-tabata")->isEnabled());
  }
};

QObject *makeLibraryPanelTest() { return new LibraryPanelTest; }
#include "tst_library_panel.moc"
