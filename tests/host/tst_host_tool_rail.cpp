// The cut studio's tool rail on the real host page: it shows the host's
// values and its buttons reach the host's rooms.

#include "host_page_fixture.h"
#include "tvn_dialog_host.h"

#include <QQuickItem>
#include <QTest>

using tvn::test::host::HostPageFixture;

namespace {

QQuickItem *overlayItem(QQuickWindow &window, const QString &name) {
  std::function<QQuickItem *(QQuickItem *)> walk = [&](QQuickItem *item) -> QQuickItem * {
    if (item->objectName() == name && item->isVisible()) return item;
    for (QQuickItem *child : item->childItems())
      if (QQuickItem *found = walk(child)) return found;
    return nullptr;
  };
  return walk(window.contentItem());
}

}  // namespace

class HostToolRailTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  void railFollowsTheHost() {
    HostPageFixture f({1440, 900});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    f.host()->playback()->setAnalyzerDelayMs(150);
    f.host()->screens()->toggleHostDeckSplitMode();
    QTRY_VERIFY(f.shown("host-tool-rail"));
    auto *rail = f.find("host-tool-rail");
    QCOMPARE(rail->parentItem()->objectName(), QStringLiteral("host-slot-tool-rail"));
    QCOMPARE(rail->property("clockText").toString(), f.host()->boot()->clockText());
    // No team: nothing to capture or mark.
    QVERIFY(!rail->property("captureEnabled").toBool());
    QVERIFY(!rail->property("canMarkEightCount").toBool());

    // The audio-sync dialog sets the real host's delay at once.
    auto *menu = rail->findChild<QQuickItem *>("cut-tools-menu");
    QVERIFY(menu->property("active").toBool());
    f.window().click(menu);
    QQuickWindow &window = f.window().view();
    QTRY_VERIFY(overlayItem(window, "audio-sync-preset-0"));
    f.window().click(overlayItem(window, "audio-sync-preset-0"));
    QTRY_COMPARE(f.host()->playback()->settings().value(tvn::settings::analyzerDelayMs), 0);
    QTRY_VERIFY(!menu->property("active").toBool());
    f.window().click(overlayItem(window, "audio-sync-done"));
    QTRY_VERIFY(!TvnDialogHost::instance().dialogOpen());
  }
};

QObject *makeHostToolRailTest() { return new HostToolRailTest; }
#include "tst_host_tool_rail.moc"
