// The panels on the real host page: the library panel and the special-mode
// overlay with the host's values in and its operations out, driven with the
// mouse; the special-mode overlay as a view of its own; what the decks, the
// cuts panel, the timeline and the tool rail show when no team is current,
// while the count-master plays, an extra track is armed or a capture runs;
// and sheets that cover the deck.

#include "host_page_fixture.h"
#include "host_test_access.h"
#include "host_special_view.h"
#include "local_state_store.h"
#include "tvn_dialog_host.h"
#include "tvn_paths.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>

using namespace std::chrono_literals;

using tvn::test::host::HostPageFixture;

namespace {

QQuickItem *findShown(QQuickItem *root, const QString &name) {
  if (!root) return nullptr;
  if (root->objectName() == name && root->isVisible()) return root;
  for (QQuickItem *child : root->childItems())
    if (QQuickItem *found = findShown(child, name)) return found;
  return nullptr;
}

QQuickItem *findAny(QQuickItem *root, const QString &name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  for (QQuickItem *child : root->childItems())
    if (QQuickItem *found = findAny(child, name)) return found;
  return nullptr;
}

QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

QString text(QQuickItem *root, const QString &name) {
  QQuickItem *item = findShown(root, name);
  return item ? item->property("text").toString() : QStringLiteral("<not shown>");
}

}  // namespace

class HostPanelsTest : public QObject {
  Q_OBJECT

  static QQuickItem *shown(HostPageFixture &f, const QString &name) {
    return findShown(f.window().view().contentItem(), name);
  }
  static void click(HostPageFixture &f, const QString &name) {
    QQuickItem *item = shown(f, name);
    QVERIFY2(item, qPrintable(name + " is not shown"));
    f.window().click(item);
  }
  static void tap(HostPageFixture &f, QQuickItem *item) {
    QVERIFY(item);
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(&f.window().view(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(80);  // a finger rests a moment: part of the touch, not a wait for the page
    QTest::mouseRelease(&f.window().view(), Qt::LeftButton, Qt::NoModifier, at);
  }
  static void chooseFromMenu(HostPageFixture &f, const QString &entry) {
    click(f, "library-panel-menu");
    QTRY_VERIFY(shown(f, entry) && shown(f, entry)->isEnabled());
    click(f, entry);
    // The menu fades out before the page takes taps again.
    QTRY_VERIFY(!shown(f, "library-menu-barrier"));
  }

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  void trackLabels_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    QTest::newRow("one extension") << "/m/Warm up.mp3" << "Warm up";
    QTest::newRow("only the last") << "/m/run.2024.final.wav" << "run.2024.final";
    QTest::newRow("none") << "/m/README" << "README";
    QTest::newRow("hidden file") << "/m/.wav" << "";
  }
  void trackLabels() {
    QFETCH(QString, path);
    QFETCH(QString, label);
    QCOMPARE(TvnHostSpecialView::trackLabel(path), label);
  }

  // The overlay as the Part's cases draw it: title, status, emoji, picker and
  // whether the three transport buttons act.
  void specialOverlayView_data() {
    QTest::addColumn<QString>("props");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("emoji");
    QTest::addColumn<int>("pickerIndex");  // -1: no picker
    QTest::addColumn<bool>("buttons");
    const QString select = "onSelect: function(i) {};";
    QTest::newRow("tabata with tracks: never a picker")
        << "mode: \"tabata\"; tracks: [\"a\", \"b\"];" + select << "POWER INTERVALL" << "BEREIT" << "💪" << -1 << true;
    QTest::newRow("sally, index 7 of three")
        << "mode: \"sally\"; tracks: [\"a\", \"b\", \"c\"]; selectedIndex: 7;" + select << "KRAFT AUSDAUER" << "BEREIT"
        << "\u2764\uFE0F" << 2 << true;
    QTest::newRow("any other mode is sally") << "mode: \"zumba\"; tracks: [\"a\"]; isPlaying: true;" + select
                                             << "KRAFT AUSDAUER" << "TRAINING LÄUFT..." << "\u2764\uFE0F" << 0 << true;
    QTest::newRow("host without files") << "mode: \"sally\"; tracks: [];" + select << "KRAFT AUSDAUER"
                                        << "KEINE AUDIODATEIEN GEFUNDEN" << "\u2764\uFE0F" << -1 << false;
    QTest::newRow("remote: the host decides") << "mode: \"tabata\"; isPlaying: true;" << "POWER INTERVALL"
                                              << "TRAINING LÄUFT..." << "💪" << -1 << true;
  }
  void specialOverlayView() {
    QFETCH(QString, props);
    QFETCH(QString, title);
    QFETCH(QString, status);
    QFETCH(QString, emoji);
    QFETCH(int, pickerIndex);
    QFETCH(bool, buttons);
    tvn::test::QmlWindow window(800, 900);
    QQuickItem *root = window.load(
        "SpecialOverlay { anchors.fill: parent; onReset: function() {}; onTogglePlayback: function() {};"
        " onNext: function() {}; onClose: function() {}; " + props + " }");
    QVERIFY(root);
    QCOMPARE(text(root, "special-overlay-title"), title);
    QCOMPARE(text(root, "special-overlay-status"), status);
    QCOMPARE(text(root, "special-overlay-emoji"), emoji);
    QQuickItem *picker = findShown(root, "special-overlay-picker");
    QCOMPARE(picker != nullptr, pickerIndex >= 0);
    if (picker) QCOMPARE(picker->property("currentIndex").toInt(), pickerIndex);
    for (const char *button : {"special-overlay-reset", "special-overlay-toggle", "special-overlay-next"})
      QVERIFY2(findShown(root, button)->isEnabled() == buttons, button);
    QCOMPARE(findShown(root, "special-overlay-hint") != nullptr, !buttons);
  }

  // The sally folder through the menu: the host's files as labels, a pick,
  // the volume and the close button reach the host's special player.
  void specialOverlayOnThePage() {
    HostPageFixture f({1440, 900});
    const QString folder = QDir::tempPath() + "/tvn-sally-" + QString::number(QCoreApplication::applicationPid());
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (const char *name : {"a warm up.wav", "b.run.wav", "c cool down.wav"})
      HostPageFixture::writeTone(folder + "/" + name, 1);
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    f.host()->playback()->setSpecialFolder("sally", folder);
    QVERIFY(!f.shown("host-slot-special"));

    chooseFromMenu(f, "library-menu-sally");
    QTRY_VERIFY(f.shown("host-slot-special"));
    QQuickItem *overlay = shown(f, "special-overlay");
    QTRY_COMPARE(text(overlay, "special-overlay-status"), QStringLiteral("BEREIT"));
    QCOMPARE(text(overlay, "special-overlay-title"), QStringLiteral("KRAFT AUSDAUER"));
    QQuickItem *picker = shown(f, "special-overlay-picker");
    QCOMPARE(picker->property("count").toInt(), 3);
    QCOMPARE(picker->property("displayText").toString(), QStringLiteral("a warm up"));

    // A press held a moment, as a finger does, opens the picker.
    tap(f, picker);
    QTRY_VERIFY(shown(f, "special-overlay-track-2"));
    QCOMPARE(text(shown(f, "special-overlay-track-2"), "special-overlay-track-text"), QStringLiteral("c cool down"));
    tap(f, shown(f, "special-overlay-track-2"));
    QTRY_COMPARE(f.host()->playback()->hostSpecialIndex(), 2);
    QTRY_COMPARE(picker->property("displayText").toString(), QStringLiteral("c cool down"));

    // A tap at three quarters of the volume bar.
    QQuickItem *volume = shown(f, "special-overlay-volume");
    QTest::mouseClick(&f.window().view(), Qt::LeftButton, Qt::NoModifier,
                      volume->mapToScene(QPointF(volume->width() * 0.75, volume->height() / 2)).toPoint());
    QTRY_COMPARE(f.host()->playback()->volSally(), 75);

    click(f, "special-overlay-close");
    QTRY_VERIFY(!f.shown("host-slot-special"));
    QVERIFY(f.host()->playback()->activeOverlay().isEmpty());
    QDir(folder).removeRecursively();
  }

  // The power button opens the host's power overlay without a source, at a
  // desktop and on the library tab of a phone held upright.
  void powerButtonOpensThePowerOverlay_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("desktop") << QSize(1440, 900);
    QTest::newRow("library tab") << QSize(430, 900);
  }
  void powerButtonOpensThePowerOverlay() {
    QFETCH(QSize, size);
    HostPageFixture f({size.width(), size.height()});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    if (size.width() < size.height()) f.click("host-nav-library");
    QVERIFY(!f.shown("host-slot-power"));
    click(f, "library-panel-power");
    QTRY_VERIFY(f.shown("host-slot-power"));
    QVERIFY(f.host()->server()->power()->powerDialogOpen());
    QCOMPARE(f.host()->server()->power()->powerDialogSource(), QString());
  }

  // Menu entry 7 switches the device to remote mode and keeps that start mode.
  void remoteEntrySwitchesTheMode() {
    HostPageFixture f({1280, 800});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QVERIFY(!shown(f, "host-switch-to-remote"));
    QSignalSpy selected(f.page(), SIGNAL(selectMode(QString, bool)));
    chooseFromMenu(f, "library-menu-remote");
    QTRY_COMPARE(selected.count(), 1);
    QCOMPARE(selected.first().at(0).toString(), QStringLiteral("remote"));
    QCOMPARE(selected.first().at(1).toBool(), true);
  }

  // The control center opens from its menu entry and from a double tap on
  // the title; receiving teams opens its dialog.
  void controlCenterAndReceiveEntries() {
    HostPageFixture f({1440, 900});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    chooseFromMenu(f, "library-menu-control-center");
    QTRY_VERIFY(f.host()->controlCenter()->isOpen());
    f.host()->controlCenter()->closeControlCenterFromRemote();
    QTRY_VERIFY(!f.host()->controlCenter()->isOpen());

    QQuickItem *title = shown(f, "bevel-bar-title");
    const QPoint at = title->mapToScene(QPointF(10, title->height() / 2)).toPoint();
    QTest::mouseDClick(&f.window().view(), Qt::LeftButton, Qt::NoModifier, at);
    QTRY_VERIFY(f.host()->controlCenter()->isOpen());
    f.host()->controlCenter()->closeControlCenterFromRemote();
    QTRY_VERIFY(!f.host()->controlCenter()->isOpen());

    chooseFromMenu(f, "library-menu-receive");
    QTRY_VERIFY(TvnDialogHost::instance().dialogOpen());
  }

  // The deck follows what plays, on the desktop panel and on the touch card:
  // the count-master's time while it plays (no live bands, no eight-count
  // badge, the main volume bar does not act), the armed extra track's time,
  // else the main track's.
  void decksFollowWhatPlays_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("prefix");  // of the deck's screen, controls and volume
    QTest::newRow("desktop player panel") << QSize(1440, 900) << "main";
    QTest::newRow("touch player card") << QSize(430, 900) << "touch";
  }
  void decksFollowWhatPlays() {
    QFETCH(QSize, size);
    QFETCH(QString, prefix);
    HostPageFixture f({size.width(), size.height()});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    TvnTestAccess::setTeams(*f.host()->teams(),
                            {TvnTeam::fromJson(tvn::Json::parse(
                                R"({"id":"a","name":"Tigers","track":"tone.wav","eightCountAnchors":[1.0,4.2]})"))},
                            "a");
    TvnPlaybackEngine *playback = f.host()->playback();
    TvnPlaybackFields &fields = TvnTestAccess::playback(*playback);
    fields.mainPosition = 5s;
    fields.mainDuration = 100s;
    fields.extraTrackPosition = 12s;
    fields.extraTrackDuration = 40s;
    fields.cmPosition = 23s;
    fields.cmDuration = 61s;
    playback->setMainLiveAnalyzerBands(QList<double>(18, 0.5));
    QMetaObject::invokeMethod(playback, "positionsChanged");

    const bool touch = prefix == QLatin1String("touch");
    const QString screenName = touch ? "touch-deck-screen" : "main-deck-screen";
    const QString controlsName = touch ? "touch-deck-controls" : "main-deck-controls";
    const QString volumeName = touch ? "touch-deck-volume" : "main-volume-bar";
    QTRY_VERIFY(shown(f, screenName));
    QQuickItem *screen = shown(f, screenName);
    QQuickItem *controls = shown(f, controlsName);
    QQuickItem *volume = shown(f, volumeName);
    QVERIFY(controls && volume);
    auto seconds = [](QQuickItem *item, const char *property) { return item->property(property).toDouble() / 1e6; };
    auto position = [&] { return text(screen, "main-deck-position"); };

    // Nothing else plays: the main track.
    QTRY_COMPARE(position(), QStringLiteral("0:05"));
    QCOMPARE(seconds(screen, "durationUs"), 100.0);
    QCOMPARE(seconds(controls, "positionUs"), 5.0);
    QCOMPARE(screen->property("analyzerBands").toList().size(), 18);
    QVERIFY(screen->property("eightCountBadgeEnabled").toBool());
    QVERIFY(volume->property("editable").toBool());

    // An armed extra track: its time on the screen and for the controls.
    fields.activeExtraTrackId = QStringLiteral("x");
    TvnTestAccess::publishPlayback(*playback);
    QTRY_COMPARE(position(), QStringLiteral("0:12"));
    QCOMPARE(seconds(screen, "durationUs"), 40.0);
    QCOMPARE(seconds(controls, "positionUs"), 12.0);
    QVERIFY(!screen->property("eightCountBadgeEnabled").toBool());
    fields.activeExtraTrackId.reset();
    TvnTestAccess::publishPlayback(*playback);
    QTRY_COMPARE(position(), QStringLiteral("0:05"));

    // The count-master plays: its time, no bands, no badge, no main volume.
    TvnTestAccess::setPlaying(*playback, false, false, true, false);
    QTRY_COMPARE(position(), QStringLiteral("0:23"));
    QCOMPARE(seconds(screen, "durationUs"), 61.0);
    QVERIFY(screen->property("analyzerBands").toList().isEmpty());
    QVERIFY(!screen->property("eightCountBadgeEnabled").toBool());
    QVERIFY(!volume->property("editable").toBool());
    const int before = playback->volMain();
    QTest::mouseClick(&f.window().view(), Qt::LeftButton, Qt::NoModifier,
                      volume->mapToScene(QPointF(volume->width() * 0.2, volume->height() / 2)).toPoint());
    QTest::qWait(200);  // a change that must not come has no event to wait for
    QCOMPARE(playback->volMain(), before);
    // New bands while it plays stay off the screen.
    playback->setMainLiveAnalyzerBands(QList<double>(18, 0.7));
    QVERIFY(screen->property("analyzerBands").toList().isEmpty());
    TvnTestAccess::setPlaying(*playback, false, false, false, false);
    QTRY_COMPARE(position(), QStringLiteral("0:05"));
    QVERIFY(volume->property("editable").toBool());
  }

  // Without a current team the cut studio shows nothing of the team that
  // was current: no cuts and no marks on the timeline or the rail, no
  // eight-count marking, no pause-reset toggle in the cuts panels or the
  // deck, and no programs in the Stage Player.
  void noCurrentTeamLeavesNothingBehind() {
    HostPageFixture f({1440, 900});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    TvnTestAccess::setTeams(*f.host()->teams(),
                            {TvnTeam::fromJson(tvn::Json::parse(
                                R"({"id":"a","name":"Tigers","track":"tone.wav","pauseResetMode":true,
                                    "eightCountAnchors":[1.0,4.2],"segments":[{"name":"Intro","start":1.0,"end":9.0}]})"))},
                            "a");
    TvnTestAccess::playback(*f.host()->playback()).mainDuration = 100s;
    TvnTestAccess::publishPlayback(*f.host()->playback());
    QMetaObject::invokeMethod(f.host()->playback(), "positionsChanged");
    QQuickItem *cuts = shown(f, "host-cuts-panel");
    QTRY_VERIFY(cuts->property("hasTeam").toBool());
    QVERIFY(cuts->property("pauseResetMode").toBool());
    QVERIFY(cuts->property("pauseResetToggleAvailable").toBool());
    auto callable = [](QQuickItem *item, const char *property) {
      return item->property(property).value<QJSValue>().isCallable();
    };
    QVERIFY(callable(shown(f, "main-deck-controls"), "onTogglePauseResetMode"));

    f.host()->screens()->toggleHostDeckSplitMode();
    QTRY_VERIFY(f.shown("host-tool-rail"));
    QQuickItem *timeline = f.find("host-workspace-timeline");
    QQuickItem *rail = f.find("host-tool-rail");
    QQuickItem *workspaceCuts = f.find("host-workspace-cuts");
    QTRY_COMPARE(timeline->property("segments").value<QObject *>()->property("count").toInt(), 1);
    QTRY_COMPARE(timeline->property("eightCountAnchors").toList().size(), 2);
    QCOMPARE(rail->property("eightCountAnchors").toList().size(), 2);
    QVERIFY(rail->property("canMarkEightCount").toBool());
    // The Stage Player offers the team's programs and the switch between them.
    auto stagePrograms = [&f](int count, bool available) {
      TvnTestAccess::setCompetitionMode(*f.host()->playback(), true);
      QTRY_VERIFY(f.shown("host-stage-player"));
      QQuickItem *stage = f.find("host-stage-player");
      QTRY_COMPARE(stage->property("mainPrograms").toList().size(), count);
      QCOMPARE(stage->property("selectMainProgramAvailable").toBool(), available);
      TvnTestAccess::setCompetitionMode(*f.host()->playback(), false);
      QTRY_VERIFY(!f.find("host-stage-player"));
    };
    stagePrograms(1, true);
    if (QTest::currentTestFailed()) return;
    QTRY_VERIFY(f.shown("host-tool-rail"));

    TvnTestAccess::setTeams(*f.host()->teams(), {}, std::nullopt);
    QTRY_COMPARE(timeline->property("segments").value<QObject *>()->property("count").toInt(), 0);
    QTRY_VERIFY(timeline->property("eightCountAnchors").toList().isEmpty());
    QTRY_VERIFY(rail->property("eightCountAnchors").toList().isEmpty());
    QVERIFY(!rail->property("canMarkEightCount").toBool());
    QVERIFY(!rail->property("captureEnabled").toBool());
    QVERIFY(!workspaceCuts->property("hasTeam").toBool());
    QVERIFY(!workspaceCuts->property("pauseResetMode").toBool());
    QVERIFY(!workspaceCuts->property("pauseResetToggleAvailable").toBool());
    stagePrograms(0, false);
    if (QTest::currentTestFailed()) return;

    f.host()->screens()->toggleHostDeckSplitMode();
    QTRY_VERIFY(shown(f, "main-deck-controls"));
    QVERIFY(!cuts->property("hasTeam").toBool());
    QVERIFY(!cuts->property("pauseResetMode").toBool());
    QVERIFY(!cuts->property("pauseResetToggleAvailable").toBool());
    QVERIFY(!callable(shown(f, "main-deck-controls"), "onTogglePauseResetMode"));
    QVERIFY(!shown(f, "main-deck-controls")->property("pauseResetMode").toBool());
  }

  // The rail's capture tile with the real player: refused while something
  // else plays; otherwise it starts a capture that plays the track, and a
  // second tap finishes it with a new cut while the music plays on.
  void railCaptureFinishesWithoutPausing() {
    HostPageFixture f({1440, 900});
    HostPageFixture::writeTone(tvn::paths::localLibraryRoot() + "/tone.wav", 30);
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    TvnTestAccess::setTeams(
        *f.host()->teams(),
        {TvnTeam::fromJson(tvn::Json::parse(R"({"id":"a","name":"Tigers","track":"tone.wav"})"))}, "a");
    f.host()->screens()->toggleHostDeckSplitMode();
    QTRY_VERIFY(f.shown("host-tool-rail"));
    TvnPlaybackEngine *playback = f.host()->playback();

    TvnTestAccess::setPlaying(*playback, false, false, true, false);
    QTRY_VERIFY(!shown(f, "cut-capture-side-action")->parentItem()->isEnabled() ||
                !shown(f, "cut-capture-side-action")->isEnabled());
    click(f, "cut-capture-side-action");
    QTest::qWait(200);  // as above
    QVERIFY(!playback->fields().cutCaptureStart);
    TvnTestAccess::setPlaying(*playback, false, false, false, false);

    QTRY_VERIFY(shown(f, "cut-capture-side-action")->isEnabled() &&
                shown(f, "cut-capture-side-action")->parentItem()->isEnabled());
    click(f, "cut-capture-side-action");
    QTRY_VERIFY(playback->fields().cutCaptureStart.has_value());
    QTRY_VERIFY_WITH_TIMEOUT(playback->mainPlaying(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(playback->fields().mainPosition >= 1500ms, 10000);
    click(f, "cut-capture-side-action");
    QTRY_VERIFY(!playback->fields().cutCaptureStart.has_value());
    QTRY_COMPARE(f.host()->teams()->currentTeam()->segments.size(), std::size_t(1));
    QTest::qWait(300);  // a pause that must not come has no event to wait for
    QVERIFY(playback->mainPlaying());
    f.host()->flows()->pausePlaybackGlobal();
    QTRY_VERIFY(!playback->mainPlaying());
  }

  // A sheet opened over the page covers the Main Deck: where the control
  // center lies over the deck's QR code, nothing of the code shows through.
  void sheetCoversTheDeck() {
    HostPageFixture f({1280, 800});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QQuickItem *qr = shown(f, "qr-card-code");
    QVERIFY(qr);
    QTRY_VERIFY(qr->property("moduleCount").toInt() > 0);
    chooseFromMenu(f, "library-menu-control-center");
    QTRY_VERIFY(TvnDialogHost::instance().topDialog());
    auto *card = TvnDialogHost::instance().topDialog()->property("contentItem").value<QQuickItem *>();
    QVERIFY(card);
    // Clear of the card's rounded corners and border.
    const QRect over = sceneRect(qr).intersected(sceneRect(card).adjusted(26, 26, -26, -26)).toAlignedRect();
    QVERIFY2(over.width() > 10 && over.height() > 10, "the sheet no longer lies over the QR code at this size");
    // The sheet's opening has ended before the picture.
    QVERIFY(TvnDialogHost::instance().topDialog()->property("opened").isValid());
    QTRY_VERIFY(TvnDialogHost::instance().topDialog()->property("opened").toBool());
    const QImage image = f.window().view().grabWindow().convertToFormat(QImage::Format_RGB32);
    const QRgb ground = image.pixel(over.topLeft());
    int differing = 0;
    for (int y = over.top(); y <= over.bottom(); ++y)
      for (int x = over.left(); x <= over.right(); ++x) differing += image.pixel(x, y) != ground;
    QCOMPARE(differing, 0);
  }

  // The panel shows the host's library and is locked while something plays;
  // sort mode goes through the host and needs two teams.
  void panelFollowsTheHost() {
    HostPageFixture f({1440, 900});
    QVERIFY(f.load());
    QVERIFY(f.waitForBoot());
    QVERIFY(shown(f, "library-panel-empty"));
    QCOMPARE(text(f.page(), "empty-library-status"), f.host()->boot()->teamStatusText());
    QCOMPARE(shown(f, "library-panel-clock")->property("timeText").toString(), f.host()->boot()->clockText());
    QCOMPARE(shown(f, "library-panel-body")->opacity(), 1.0);

    TvnTestAccess::setPlaying(*f.host()->playback(), false, false, true, false);
    QTRY_COMPARE(shown(f, "library-panel-body")->opacity(), 0.34);
    QVERIFY(!shown(f, "empty-library-create")->isEnabled());
    TvnTestAccess::setPlaying(*f.host()->playback(), false, false, false, false);
    QTRY_COMPARE(shown(f, "library-panel-body")->opacity(), 1.0);

    TvnTestAccess::setTeams(*f.host()->teams(),
                            {TvnTeam::fromJson(tvn::Json::parse(R"({"id":"a","name":"Alpha","category":"Mini"})")),
                             TvnTeam::fromJson(tvn::Json::parse(R"({"id":"b","name":"Beta","category":"Senior"})"))},
                            "b");
    QTRY_VERIFY(!shown(f, "library-panel-empty"));
    chooseFromMenu(f, "library-menu-sort");
    QTRY_VERIFY(f.host()->teams()->teamReorderMode());
    QTRY_VERIFY(shown(f, "reorder-a") && shown(f, "reorder-b"));
    click(f, "library-panel-finish-sort");
    QTRY_VERIFY(!f.host()->teams()->teamReorderMode());
  }
};

QObject *makeHostPanelsTest() { return new HostPanelsTest; }
#include "tst_host_panels.moc"
