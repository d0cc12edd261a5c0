// The host page's layout rules at window sizes and flags, and the screens
// room's operations behind the bottom navigation and the cut studio switch.

#include "host_page_layout.h"
#include "host_test_access.h"
#include "host_test_support.h"
#include "remote_host_status.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_test_support.h"

#include <QSignalSpy>

using namespace std::chrono_literals;
using Content = TvnHostPageLayout::Content;

namespace {

// Flags written as words: "studio", "reorder", "stage", "booting", "power",
// "special", "mute", "notice", "intro", "playing", "capture", "library",
// "cuts". Without "booting" the boot is complete.
TvnHostPageFlags flagsOf(const QString &words) {
  // Words are matched whole and case-sensitively, and blanks are not trimmed: "studio, stage"
  // would leave " stage" unmatched. A word not listed here sets nothing and raises no error, so a
  // slip in a test row shows up as a wrong layout. An empty string gives an empty list: boot
  // complete, everything else off.
  const QStringList w = words.split(',', Qt::SkipEmptyParts);
  TvnHostPageFlags f;
  f.hostDeckSplitMode = w.contains("studio");
  f.segmentReorderMode = w.contains("reorder");
  f.competitionMode = w.contains("stage");
  f.bootComplete = !w.contains("booting");
  f.powerDialogOpen = w.contains("power");
  f.specialOverlayOpen = w.contains("special");
  f.noOutputWarning = w.contains("mute");
  f.noticeShown = w.contains("notice");
  f.startupIntroShown = w.contains("intro");
  f.cmPlaying = w.contains("playing");
  f.cutCaptureActive = w.contains("capture");
  // If both words are given, cuts wins because its line runs last. With neither, hostPanel keeps
  // the struct's default, which the row "quiet, player" below expects to give navigation index 1.
  if (w.contains("library")) f.hostPanel = TvnHostPanel::library;
  if (w.contains("cuts")) f.hostPanel = TvnHostPanel::cuts;
  return f;
}

// The layout is computed from the viewport and the flags alone, so the tests that use this helper
// need neither a window nor a host state.
TvnHostPageLayout layoutAt(QSizeF size, const QString &flags) {
  return TvnHostPageLayout::compute(TvnViewport::fromMedia(size), flagsOf(flags));
}

// Turns the layer switches into names, so that a failed comparison shows which layer differs. The
// names come out in the order of this table, not of the flag words, and list comparison is
// ordered: an expected row has to run from "edit" to "intro" in the same sequence.
QStringList overlaysOf(const TvnHostPageLayout &l) {
  QStringList shown;
  const std::pair<const char *, bool> layers[] = {
      {"edit", l.editModeNotice}, {"navigation", l.bottomNavigation}, {"power", l.powerOverlay},
      {"special", l.specialOverlay}, {"no-output", l.noOutputOverlay}, {"notice", l.notice},
      {"boot", l.bootOverlay},       {"intro", l.introOverlay}};
  for (const auto &[name, on] : layers)
    if (on) shown << name;
  return shown;
}

TvnTeamPtr team(const char *json) { return TvnTeam::fromJson(tvn::Json::parse(json)); }

}  // namespace

// Qt Test runs each private slot as a test and takes a slot with the suffix _data as the row
// source of the test with the same base name, so the two must be renamed together. Q_OBJECT in a
// .cpp also needs the .moc include at the end, or the meta-object code is missing at link time.
class HostLayoutTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  // Runs before every data row, not just once per test function. The new isolated host is set up
  // before the assignment releases the previous one, so the two exist side by side for a moment.
  void init() { m_root = tvn::test::host::isolatedHost(); }

  // --- the layout value ---------------------------------------------------------

  void arrangementAtSizes_data() {
    // The streamed values of a row go into the columns in the order they are added here, and
    // QFETCH finds a column by its name and exact type. Inserting a column therefore means
    // touching every row and the fetching test.
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<Content>("content");
    // Desktop: leading, gap, gap after the middle, player, middle. Touch
    // landscape: the flex weights in place of the first, fourth and fifth.
    QTest::addColumn<QList<double>>("row");
    QTest::addColumn<QList<double>>("padding");  // left, top, right, bottom
    QTest::addColumn<QString>("status");         // "wide", "compact" or ""
    const QList<double> p16{16, 16, 16, 16}, p10{10, 10, 10, 10};
    const QList<double> none{0, 0, 0, 0, 0};
    // The middle column is what the fixed parts leave. Here that is 1000 - 2 * 10 padding = 980,
    // less 240 + 10 + 10 + 300, which gives 420.
    QTest::newRow("1000x819 is compact desktop")
        << QSizeF(1000, 819) << "" << Content::Desktop << QList<double>{240, 10, 10, 300, 420} << p10 << "wide";
    // One pixel more in height than the row before switches from the compact to the full widths:
    // 1000 - 32 - 304 - 16 - 16 - 340 = 292. The pair pins the limit at 820, so compact means a
    // height below that.
    QTest::newRow("1000x820 is desktop")
        << QSizeF(1000, 820) << "" << Content::Desktop << QList<double>{304, 16, 16, 340, 292} << p16 << "wide";
    QTest::newRow("1440x900 is desktop")
        << QSizeF(1440, 900) << "" << Content::Desktop << QList<double>{304, 16, 16, 340, 732} << p16 << "wide";
    QTest::newRow("1280x800 is compact desktop")
        << QSizeF(1280, 800) << "" << Content::Desktop << QList<double>{240, 10, 10, 300, 700} << p10 << "wide";
    QTest::newRow("1024x768 is compact desktop")
        << QSizeF(1024, 768) << "" << Content::Desktop << QList<double>{240, 10, 10, 300, 444} << p10 << "wide";
    // The touch limit is on the shorter side: 700 still counts as desktop, while 699 in the rows
    // further down is touch.
    QTest::newRow("1000x700: shorter side 700 is not touch")
        << QSizeF(1000, 700) << "" << Content::Desktop << QList<double>{240, 10, 10, 300, 420} << p10 << "wide";
    // At a height of 700 this would be compact if height alone decided. The compact widths also
    // need a window at least 1000 wide, so a narrower one keeps the large columns and the middle
    // shrinks to 868 - 676 = 192.
    QTest::newRow("900x700: below 1000 wide keeps the desktop widths")
        << QSizeF(900, 700) << "" << Content::Desktop << QList<double>{304, 16, 16, 340, 192} << p16 << "wide";
    QTest::newRow("768x1024: a middle column 60 wide")
        << QSizeF(768, 1024) << "" << Content::Desktop << QList<double>{304, 16, 16, 340, 60} << p16 << "wide";
    // The cap includes the padding: 2200 - 32 = 2168, less the fixed 676, leaves 1492 for the
    // middle. Without the cap it would be 2292.
    QTest::newRow("3000x1200: at most 2200 wide")
        << QSizeF(3000, 1200) << "" << Content::Desktop << QList<double>{304, 16, 16, 340, 1492} << p16 << "wide";
    // The cut studio drops the player column and the gap before it, and narrows the leading
    // column. The middle takes over the rest: 1408 - 228 - 16 = 1164.
    QTest::newRow("cut studio on, desktop")
        << QSizeF(1440, 900) << "studio" << Content::Desktop << QList<double>{228, 16, 0, 0, 1164} << p16 << "wide";
    QTest::newRow("cut studio on, compact desktop")
        << QSizeF(1280, 800) << "studio" << Content::Desktop << QList<double>{190, 10, 0, 0, 1060} << p10 << "wide";
    // In this arrangement the first, fourth and fifth numbers are weights, not pixels, so they
    // don't add up to the window width. The test checks the resulting widths separately.
    QTest::newRow("1200x699: shorter side 699 is touch landscape")
        << QSizeF(1200, 699) << "" << Content::TouchLandscape << QList<double>{90, 12, 12, 125, 185} << p10
        << "compact";
    QTest::newRow("900x430 touch landscape, cut studio on")
        << QSizeF(900, 430) << "studio" << Content::TouchLandscape << QList<double>{58, 12, 0, 1, 334} << p10 << "";
    QTest::newRow("699x1200: touch portrait")
        << QSizeF(699, 1200) << "" << Content::TouchPortrait << none << QList<double>{10, 10, 10, 86} << "";
    // The reorder mode raises the bottom padding from 86 to 140, which is 54 more, and leaves the
    // other three sides alone.
    QTest::newRow("430x900 touch portrait in a reorder mode")
        << QSizeF(430, 900) << "reorder" << Content::TouchPortrait << none << QList<double>{10, 10, 10, 140} << "";
    QTest::newRow("430x900 cut studio on: the rotate prompt")
        << QSizeF(430, 900) << "studio" << Content::RotatePrompt << none << QList<double>{10, 10, 10, 86} << "";
    // Both the prompt and the Stage Player would apply here: portrait with the cut studio on, and
    // the stage flag. The Stage Player has to win, so its case must be decided first.
    QTest::newRow("Stage Player before the prompt")
        << QSizeF(430, 900) << "studio,stage" << Content::StagePlayer << none << QList<double>{10, 10, 10, 86} << "";
    // Column widths, padding and status row are the same as for the plain 1440x900 desktop: on the
    // desktop the Stage Player changes the content value and leaves these measures alone.
    QTest::newRow("Stage Player on the desktop")
        << QSizeF(1440, 900) << "stage" << Content::StagePlayer << QList<double>{304, 16, 16, 340, 732} << p16
        << "wide";
  }
  void arrangementAtSizes() {
    QFETCH(QSizeF, size);
    QFETCH(QString, flags);
    QFETCH(Content, content);
    QFETCH(QList<double>, row);
    QFETCH(QList<double>, padding);
    QFETCH(QString, status);
    const auto l = layoutAt(size, flags);
    QCOMPARE(l.content, content);
    QCOMPARE((QList<double>{l.paddingLeft, l.paddingTop, l.paddingRight, l.paddingBottom}), padding);
    if (l.flexColumns) {
      // The weights are converted to double so that they fit the same list as the gaps, and the
      // order matches the desktop comparison below.
      QCOMPARE((QList<double>{double(l.leadingFlex), l.columnGap, l.afterMiddleGap, double(l.playerFlex),
                              double(l.middleFlex)}),
               row);
      // The columns share what the gaps leave, by their weights.
      const double free = size.width() - 20 - l.columnGap - l.afterMiddleGap;
      // The 20 taken off above is the padding of 10 on both sides. For 1200x699 that leaves 1200 -
      // 20 - 12 - 12 = 1156 for the three columns, whose middle and leading parts must stand as
      // 185 to 90.
      QCOMPARE(l.leadingWidth + l.middleWidth + l.playerWidth, free);
      QCOMPARE(l.middleWidth / l.leadingWidth, double(l.middleFlex) / l.leadingFlex);
    } else if (!row.isEmpty() && row != QList<double>{0, 0, 0, 0, 0}) {
      // Five zeros mark an arrangement without columns, so for the portrait rows the widths are
      // not compared at all.
      QCOMPARE((QList<double>{l.leadingWidth, l.columnGap, l.afterMiddleGap, l.playerWidth, l.middleWidth}), row);
    }
    const QString form = l.statusRow == TvnHostPageLayout::StatusRow::Wide ? "wide"
                         : l.statusRowCompact()                             ? "compact"
                                                                            : "";
    QCOMPARE(form, status);
    // The width cap belongs to the desktop. On touch the value is 0, which stands for no cap, not
    // for a width of nothing.
    QCOMPARE(l.maxWidth, l.flexColumns || l.touch ? 0.0 : 2200.0);
  }

  // The middle column's foot: a gap and a strip clear of the status row.
  void middleFoot_data() {
    // The foot goes with the status row of the size table: touch landscape loses both when the cut
    // studio is on, whereas the compact desktop keeps its wide row and thus its 6 and 30.
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<double>("gap");
    QTest::addColumn<double>("strip");
    QTest::newRow("desktop") << QSizeF(1440, 900) << "" << 10.0 << 34.0;
    QTest::newRow("compact desktop") << QSizeF(1280, 800) << "" << 6.0 << 30.0;
    QTest::newRow("compact desktop, cut studio on") << QSizeF(1280, 800) << "studio" << 6.0 << 30.0;
    QTest::newRow("touch landscape: the compact status row") << QSizeF(900, 430) << "" << 8.0 << 34.0;
    QTest::newRow("touch landscape, cut studio on: nothing") << QSizeF(900, 430) << "studio" << 0.0 << 0.0;
  }
  void middleFoot() {
    QFETCH(QSizeF, size);
    QFETCH(QString, flags);
    QFETCH(double, gap);
    QFETCH(double, strip);
    const auto l = layoutAt(size, flags);
    QCOMPARE(l.middleFootGap, gap);
    QCOMPARE(l.middleFootHeight, strip);
  }

  void overlays_data() {
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QStringList>("shown");
    const QSizeF phone(430, 900), desk(1440, 900);
    QTest::newRow("desktop, nothing to say") << desk << "" << QStringList();
    // The boot holds back the power dialog and the no-output warning, even with their flags set.
    // The last row shows that the notice, the intro and the navigation are not held back.
    QTest::newRow("a power request during the boot waits") << desk << "booting,power,mute" << QStringList{"boot"};
    QTest::newRow("after the boot it shows") << desk << "power,mute" << QStringList{"power", "no-output"};
    QTest::newRow("portrait: the navigation") << phone << "" << QStringList{"navigation"};
    QTest::newRow("portrait in a reorder mode") << phone << "reorder" << QStringList{"edit", "navigation"};
    QTest::newRow("landscape has no navigation") << QSizeF(900, 430) << "reorder" << QStringList();
    QTest::newRow("rotate prompt: no navigation, no edit notice") << phone << "reorder,studio" << QStringList();
    QTest::newRow("Stage Player keeps the other layers")
        << phone << "stage,reorder,power,special,mute,notice,intro"
        << QStringList{"power", "special", "no-output", "notice", "intro"};
    QTest::newRow("boot and intro") << phone << "booting,intro,notice"
                                    << QStringList{"navigation", "notice", "boot", "intro"};
  }
  void overlays() {
    QFETCH(QSizeF, size);
    QFETCH(QString, flags);
    QFETCH(QStringList, shown);
    QCOMPARE(overlaysOf(layoutAt(size, flags)), shown);
  }

  void playbackActiveAndPortraitPanel_data() {
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("playbackActive");
    QTest::addColumn<int>("navigationIndex");
    // The index is the position in the bottom navigation: 0 library, 1 player, 2 cuts. The screens
    // room tests further down pass the same numbers.
    QTest::newRow("quiet, player") << "" << false << 1;
    QTest::newRow("count-master plays, library") << "playing,library" << true << 0;
    QTest::newRow("a capture runs, cuts") << "capture,cuts" << true << 2;
  }
  void playbackActiveAndPortraitPanel() {
    QFETCH(QString, flags);
    QFETCH(bool, playbackActive);
    QFETCH(int, navigationIndex);
    const auto l = layoutAt(QSizeF(430, 900), flags);
    QCOMPARE(l.playbackActive, playbackActive);
    QCOMPARE(l.navigationIndex, navigationIndex);
    // Checks the way back as well: the index turned into a panel again must give the panel the
    // layout shows, so the two mappings can't drift apart.
    QCOMPARE(tvnHostPanelForNavigationIndex(navigationIndex), l.portraitPanel);
  }

  // The connection pill of the status row: compact it derives its text.
  void statusBarText_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("standalone");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QString>("text");
    QTest::addColumn<TvnRemoteHostStatus::Tone>("tone");
    using T = TvnRemoteHostStatus;
    QTest::newRow("compact, no remotes") << 0 << true << false << true << "Server bereit" << T::Online;
    QTest::newRow("compact, one remote") << 1 << true << false << true << "1 Remote" << T::Online;
    QTest::newRow("compact, two remotes") << 2 << true << false << true << "2 Remotes" << T::Online;
    // The count of 3 is there to be ignored. Standalone is decided before offline, since online is
    // false in this row too, and both come before the number of remotes.
    QTest::newRow("compact, standalone") << 3 << false << true << true << "Standalone" << T::Standalone;
    QTest::newRow("compact, offline") << 3 << false << false << true << "Offline" << T::Offline;
    QTest::newRow("wide shows the label, online") << 0 << true << false << false << "label" << T::Online;
    QTest::newRow("wide shows the label, offline") << 2 << false << false << false << "label" << T::Offline;
  }
  void statusBarText() {
    QFETCH(int, count);
    QFETCH(bool, online);
    QFETCH(bool, standalone);
    QFETCH(bool, compact);
    QFETCH(QString, text);
    QFETCH(TvnRemoteHostStatus::Tone, tone);
    QCOMPARE(TvnRemoteHostStatus::statusBarText(count, "label", online, standalone, compact), text);
    QCOMPARE(TvnRemoteHostStatus::tone(online, standalone), tone);
  }

  // --- the screens room ---------------------------------------------------------

  // The bottom navigation after the Stage Player opened the cut list, and without.
  void portraitPanelChoice_data() {
    QTest::addColumn<bool>("openedFromStagePlayer");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("stagePlayer");
    QTest::addColumn<TvnHostPanel>("panel");
    QTest::addColumn<bool>("flag");
    QTest::newRow("player returns to the Stage Player, cuts stay")
        << true << 1 << true << TvnHostPanel::cuts << false;
    QTest::newRow("library clears the way back") << true << 0 << false << TvnHostPanel::library << false;
    QTest::newRow("cuts again keep the way back") << true << 2 << false << TvnHostPanel::cuts << true;
    QTest::newRow("player without the Stage Player") << false << 1 << false << TvnHostPanel::player << false;
    QTest::newRow("library") << false << 0 << false << TvnHostPanel::library << false;
  }
  void portraitPanelChoice() {
    QFETCH(bool, openedFromStagePlayer);
    QFETCH(int, index);
    QFETCH(bool, stagePlayer);
    QFETCH(TvnHostPanel, panel);
    QFETCH(bool, flag);
    TenvaroDesktopPageState host;
    host.initState();
    // Takes the real path: enter the Stage Player, then open the cuts from it. That leaves the
    // Stage Player, selects the cuts panel and sets the flag for the way back. The three checks
    // make sure of this start, since otherwise the rows could pass for the wrong reason.
    if (openedFromStagePlayer) {
      host.playback()->enterCompetitionMode();
      host.flows()->openCompetitionCuts();
      QVERIFY(!host.playback()->competitionMode());
      QVERIFY(host.screens()->cutsOpenedFromStagePlayer());
      QCOMPARE(host.screens()->hostPanel(), TvnHostPanel::cuts);
    } else {
      // Starts from the same cuts panel, but chosen by hand. Choosing the player afterwards must
      // then show the player panel and not the Stage Player.
      host.screens()->selectHostPortraitPanel(2);
    }
    host.screens()->selectHostPortraitPanel(index);
    QCOMPARE(host.playback()->competitionMode(), stagePlayer);
    QCOMPARE(host.screens()->hostPanel(), panel);
    QCOMPARE(host.screens()->cutsOpenedFromStagePlayer(), flag);
  }

  // Entering the Stage Player again, or the jump to the count-master
  // controls, forgets that it opened the cut list.
  void stagePlayerSwitchesForgetTheCuts_data() {
    QTest::addColumn<bool>("countmaster");
    QTest::newRow("entered again") << false;
    QTest::newRow("count-master jump") << true;
  }
  void stagePlayerSwitchesForgetTheCuts() {
    QFETCH(bool, countmaster);
    TenvaroDesktopPageState host;
    host.initState();
    host.playback()->enterCompetitionMode();
    host.flows()->openCompetitionCuts();
    QVERIFY(host.screens()->cutsOpenedFromStagePlayer());
    // Both switches clear the flag but end differently: the jump leaves the Stage Player closed on
    // the player panel, while entering again opens it and keeps cuts as the panel beneath.
    if (countmaster)
      host.flows()->openCompetitionCountmaster();
    else
      host.playback()->enterCompetitionMode();
    QVERIFY(!host.screens()->cutsOpenedFromStagePlayer());
    QCOMPARE(host.playback()->competitionMode(), !countmaster);
    QCOMPARE(host.screens()->hostPanel(), countmaster ? TvnHostPanel::player : TvnHostPanel::cuts);
  }

  void cutStudioToggle_data() {
    QTest::addColumn<bool>("capturing");
    QTest::newRow("switches") << false;
    QTest::newRow("during a capture only the notice") << true;
  }
  void cutStudioToggle() {
    QFETCH(bool, capturing);
    TenvaroDesktopPageState host;
    host.initState();
    TvnTestAccess::setTeams(*host.teams(), {team(R"({"id":"a","name":"A","track":"a.mp3"})")}, "a");
    // A capture start time is enough to make the room treat a capture as running; no audio is
    // played for it.
    if (capturing) TvnTestAccess::playback(*host.playback()).cutCaptureStart = 2s;
    // The spy has to exist before the first toggle. Its count is read before the second one, so
    // exactly one signal is expected for a switch and none for a refusal.
    QSignalSpy layoutChanges(host.screens(), &TvnHostScreens::layoutChanged);
    host.screens()->toggleHostDeckSplitMode();
    QCOMPARE(host.screens()->hostDeckSplitMode(), !capturing);
    QCOMPARE(layoutChanges.count(), capturing ? 0 : 1);
    QCOMPARE(host.log()->noticeVisible(), capturing);
    if (capturing) QCOMPARE(host.log()->noticeText(), QStringLiteral("Cut-Aufnahme zuerst beenden"));
    // Off is the right end in both rows, for different reasons: without a capture the second
    // toggle switches back, with one it is refused like the first.
    host.screens()->toggleHostDeckSplitMode();
    QVERIFY(!host.screens()->hostDeckSplitMode());
  }
};

// The class is defined in this .cpp, so code elsewhere gets the test object through this function.
// It has no parent that would delete it.
QObject *makeHostLayoutTest() { return new HostLayoutTest; }
#include "tst_host_layout.moc"
