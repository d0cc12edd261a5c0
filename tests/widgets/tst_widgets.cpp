// Layout classes and metrics, the viewport's size tests, and the visual kit.

#include "collapsible_status_pill.h"
#include "tvn_test_support.h"
#include "tvn_viewport.h"

#include <QImage>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QSignalSpy>
#include <tuple>

Q_DECLARE_METATYPE(TvnLayoutClass)

class WidgetsTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  // The rows sit on both sides of each limit. From 1000 wide the height alone decides, at 820,
  // between the two desktop classes. Below that the shorter side tells phone from tablet at 600,
  // and the orientation picks the variant.
  void layoutClassBoundaries_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("expected");
    using C = TvnLayoutClass;
    QTest::newRow("1000x820 desktop") << 1000.0 << 820.0 << int(C::Desktop);
    QTest::newRow("1000x819.9 compact") << 1000.0 << 819.9 << int(C::DesktopCompact);
    // The shorter side of 500 would make this a phone, but the width is looked at first.
    QTest::newRow("1200x500 compact, orientation ignored") << 1200.0 << 500.0 << int(C::DesktopCompact);
    QTest::newRow("999.9x820 tablet landscape") << 999.9 << 820.0 << int(C::TabletLandscape);
    QTest::newRow("800x600 tablet landscape") << 800.0 << 600.0 << int(C::TabletLandscape);
    QTest::newRow("800x599 phone landscape") << 800.0 << 599.0 << int(C::PhoneLandscape);
    // Landscape needs a width greater than the height, so equal sides fall to portrait.
    QTest::newRow("700x700 square is portrait") << 700.0 << 700.0 << int(C::TabletPortrait);
    QTest::newRow("430x900 phone portrait") << 430.0 << 900.0 << int(C::PhonePortrait);
    QTest::newRow("900x1400 tablet portrait") << 900.0 << 1400.0 << int(C::TabletPortrait);
  }
  void layoutClassBoundaries() {
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, expected);
    const auto viewport = TvnViewport::fromMedia(QSizeF(width, height));
    // The class is asked for in two ways, directly and through the metrics chosen for the
    // viewport, and both must agree. The enum travels as int so that a failure prints its value.
    QCOMPARE(int(TvnLayoutMetrics::classifyViewport(viewport)), expected);
    QCOMPARE(TvnLayoutMetrics::of(viewport).layoutClassIndex(), expected);
  }

  // Spot checks of single values per class. A header height is optional: the phone landscape and
  // compact desktop classes fix one, while the desktop class leaves it unset and its bar takes its
  // natural height.
  void metricsTable() {
    const auto &phoneLandscape = TvnLayoutMetrics::forClass(TvnLayoutClass::PhoneLandscape);
    QCOMPARE(*phoneLandscape.headerHeight, 36.0);
    QCOMPARE(phoneLandscape.headerTitleFontSize, 13.5);
    QCOMPARE(phoneLandscape.clockTimeLetterSpacing, -0.4);
    const auto &compact = TvnLayoutMetrics::forClass(TvnLayoutClass::DesktopCompact);
    QCOMPARE(*compact.headerHeight, 50.0);
    QCOMPARE(compact.namePillMaxWidth, 200.0);
    const auto &desktop = TvnLayoutMetrics::forClass(TvnLayoutClass::Desktop);
    QVERIFY(!desktop.headerHeight);
    QCOMPARE(desktop.clockTimeFontSize, 60.0);
    QCOMPARE(TvnLayoutMetrics::forClass(TvnLayoutClass::TabletPortrait).clockTimeFontSize, 56.0);
    QCOMPARE(TvnLayoutMetrics::forClass(TvnLayoutClass::TabletLandscape).clockVerticalPadding, 20.0);
    QCOMPARE(TvnLayoutMetrics::forClass(TvnLayoutClass::PhonePortrait).clockTimeFontSize, 48.0);
  }

  void viewportSizeTests() {
    // 650 is the first width that no longer gets the compact control center, and 600 the first
    // that is no phone; the rows at 649.9 and 599.9 below stand just under these limits.
    auto v = TvnViewport::fromMedia(QSizeF(650, 680));  // not a phone, but touch
    QVERIFY(!v.isPhone());
    QVERIFY(v.prefersTouchLayout());
    QVERIFY(!v.usesCompactControlCenter());
    QVERIFY(TvnViewport::fromMedia(QSizeF(649.9, 900)).usesCompactControlCenter());
    QVERIFY(TvnViewport::fromMedia(QSizeF(599.9, 900)).isPhone());

    // Short, but higher than wide: the tests for landscape forms must not answer to the height
    // alone.
    auto portrait = TvnViewport::fromMedia(QSizeF(400, 500));
    QVERIFY(portrait.hasShortHeight());
    QVERIFY(!portrait.isShortLandscape());
    QVERIFY(!portrait.isCompactFormLandscape());
    auto landscape = TvnViewport::fromMedia(QSizeF(1400, 880));
    QVERIFY(landscape.usesCompactLandscapeMenu());
    QVERIFY(!landscape.isCompactFormLandscape());
    QVERIFY(TvnViewport::fromMedia(QSizeF(900, 519)).isShortLandscape());

    // The system padding and the keyboard both come off the height: 600 - 40 - 20 - 300 = 240.
    auto keyboard = TvnViewport::fromMedia(QSizeF(400, 600), QMarginsF(0, 40, 0, 20), QMarginsF(0, 0, 0, 300));
    QCOMPARE(keyboard.visibleHeight(), 240.0);
    // 600 - 40 - 20 - 700 would be -160; the visible height stops at 0 so that no layout gets a
    // negative size.
    auto tallKeyboard = TvnViewport::fromMedia(QSizeF(400, 600), QMarginsF(0, 40, 0, 20), QMarginsF(0, 0, 0, 700));
    QCOMPARE(tallKeyboard.visibleHeight(), 0.0);
  }

  void roleSelectionLayout_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("subtitle");
    QTest::addColumn<bool>("descriptions");
    QTest::addColumn<bool>("hint");
    // Landscape scales by (width - 36) / 1180, here about 1.054, which is still below the upper
    // limit of 1.06 seen in the last row.
    QTest::newRow("1280x800") << 1280.0 << 800.0 << true << (1280.0 - 36) / 1180 << true << false << false;
    // The same formula would give (600 - 36) / 1180, about 0.48, so the lower limit of 0.72
    // applies.
    QTest::newRow("tiny landscape clamps") << 600.0 << 300.0 << true << 0.72 << false << false << false;
    QTest::newRow("430x900 portrait") << 430.0 << 900.0 << false << (430.0 - 20) / 430 << true << true << false;
    // Portrait scales by (width - 20) / 430, here about 2.05, which is cut to 1.06.
    QTest::newRow("big portrait clamps") << 900.0 << 1400.0 << false << 1.06 << true << true << true;
  }
  void roleSelectionLayout() {
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, landscape);
    QFETCH(double, scale);
    QFETCH(bool, subtitle);
    QFETCH(bool, descriptions);
    QFETCH(bool, hint);
    const auto l = TvnRoleSelectionLayout::compute(width, height);
    QCOMPARE(l.landscape, landscape);
    // Compared with a tolerance, as the same division done in another order may differ in its last
    // digits.
    QVERIFY(qAbs(l.scale - scale) < 1e-9);
    QCOMPARE(l.showSubtitle, subtitle);
    QCOMPARE(l.showDescriptions, descriptions);
    QCOMPARE(l.showHint, hint);
    // Whatever the scale, a card has to fit between the two margins; the small addition only
    // absorbs rounding.
    QVERIFY(l.cardWidth <= width - 2 * l.margin + 1e-9);
  }

  void bevelBarPaddingAndHeight_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("props");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("vertical");
    QTest::addColumn<double>("fixedHeight");  // 0: natural height
    // The fixed heights of 50 here and 36 for phone landscape are the header heights checked in
    // metricsTable.
    QTest::newRow("desktop compact") << 1200 << 700 << "" << 14.0 << 14.0 << 7.0 << 50.0;
    QTest::newRow("desktop") << 1200 << 900 << "" << 20.0 << 20.0 << 16.0 << 0.0;
    // Expects the same numbers as the plain desktop row: the flag has no effect on this class.
    QTest::newRow("compact flag on desktop") << 1200 << 900 << "compact: true" << 20.0 << 20.0 << 16.0 << 0.0;
    QTest::newRow("compact flag on tablet") << 800 << 700 << "compact: true" << 16.0 << 16.0 << 12.0 << 0.0;
    // Setting one side leaves the other at the value of the layout class.
    QTest::newRow("left padding only") << 1200 << 900 << "leftPadding: 5" << 5.0 << 20.0 << 16.0 << 0.0;
    QTest::newRow("phone landscape") << 800 << 400 << "" << 10.0 << 10.0 << 3.0 << 36.0;
  }
  void bevelBarPaddingAndHeight() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, props);
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(double, vertical);
    QFETCH(double, fixedHeight);
    tvn::test::QmlWindow window(width, height);
    // The row's properties are pasted into the bar's QML, so an empty string leaves the bar at its
    // defaults.
    QVERIFY(window.load(QStringLiteral("Item { BevelBar { objectName: \"bar\"; width: parent.width; title: \"Cuts\"; %1 } }")
                            .arg(props)));
    auto *bar = window.find<QQuickItem>("bar");
    // Waits until the bar has settled into the window's layout class; the values after it are then
    // read at once.
    QTRY_COMPARE(bar->property("effectiveLeftPadding").toDouble(), left);
    QCOMPARE(bar->property("effectiveRightPadding").toDouble(), right);
    QCOMPARE(bar->property("verticalPadding").toDouble(), vertical);
    // A natural height depends on the font, so it is only required to exceed the padding above and
    // below, which means that the content takes up room.
    if (fixedHeight > 0)
      QCOMPARE(bar->height(), fixedHeight);
    else
      QVERIFY(bar->height() > 2 * vertical);
  }

  // The bar's tint is laid once from top to bottom: no band where its
  // rounded top and its square bottom meet. Looked at in a column clear of
  // the title and the corners, above the hairline.
  void bevelBarTintIsEven() {
    tvn::test::QmlWindow window(600, 200);
    // The title is empty so that no letters cross the column that is looked at.
    QVERIFY(window.load("Rectangle { color: \"#101018\"; BevelBar { objectName: \"bar\"; width: 600; title: \"\" } }"));
    window.view().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window.view()));
    auto *bar = window.find<QQuickItem>("bar");
    QVERIFY(bar->height() > 30);
    // This format has an opaque alpha, so pixels can be compared directly with qRgb() values.
    const QImage image = window.view().grabWindow().convertToFormat(QImage::Format_RGB32);
    const int x = 300;
    const QRgb top = image.pixel(x, 1);
    // A bar that was not drawn would be perfectly even too, so the column must first differ from
    // the background.
    QVERIFY(top != qRgb(0x10, 0x10, 0x18));  // the tint is there
    // Each row must match exactly. The last row is left out for the hairline: a bar 36 high is
    // checked from y = 1 to y = 34.
    for (int y = 1; y < int(bar->height()) - 1; ++y) QCOMPARE(image.pixel(x, y), top);
  }

  void bevelBarTitleWidgetReplacesTitle() {
    tvn::test::QmlWindow window(1200, 900);
    QVERIFY(window.load("Item { BevelBar { objectName: \"bar\"; width: 600; title: \"Ignored\"; "
                        "titleWidget: Text { objectName: \"custom\"; text: \"Custom\" } } }"));
    auto *custom = window.find<QQuickItem>("custom");
    QVERIFY(custom && custom->isVisible());
    auto *titleArea = window.find<QQuickItem>("bevel-bar-title");
    // The plain title may be absent or merely hidden; only a visible one fails the test.
    for (auto *child : titleArea->findChildren<QQuickItem *>())
      if (child->property("text").toString() == QLatin1String("Ignored")) QVERIFY(!child->isVisible());
  }

  void statusLightColours_data() {
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("colour");
    QTest::newRow("off") << false << false << "#dd5648";
    QTest::newRow("on") << true << false << "#2dbf6c";
    QTest::newRow("pending") << false << true << "#ffc857";
    // Both flags can be set at once, and the light then shows the pending colour, not the one for
    // on.
    QTest::newRow("pending wins over on") << true << true << "#ffc857";
  }
  void statusLightColours() {
    QFETCH(bool, on);
    QFETCH(bool, pending);
    QFETCH(QString, colour);
    tvn::test::QmlWindow window(200, 200);
    QVERIFY(window.load(QStringLiteral("Item { StatusLight { objectName: \"light\"; on: %1; pending: %2 } }")
                            .arg(on ? "true" : "false", pending ? "true" : "false")));
    // QColor::name() gives lower-case #rrggbb, so the expected colours have to be written that
    // way.
    QCOMPARE(window.find<QQuickItem>("light")->property("lightColor").value<QColor>().name(), colour);
  }

  // The scale rests at 1.75 after a pulse, and a new pulse starts again from a low value. The
  // steps depend on their order, since each one waits for a point that the pulse reaches before
  // the next key is set.
  void heartbeatPulsesOncePerKey() {
    tvn::test::QmlWindow window(200, 200);
    QVERIFY(window.load("Item { property int key: 1; HeartbeatDot { objectName: \"dot\"; pulseKey: parent.key } }"));
    auto *dot = window.find<QQuickItem>("dot");
    QTRY_COMPARE(dot->property("pulseScale").toDouble(), 1.75);  // the first pulse has ended
    window.root()->setProperty("key", 1);                        // unchanged key: no pulse
    QCOMPARE(dot->property("pulseScale").toDouble(), 1.75);
    window.root()->setProperty("key", 2);
    // A drop below the resting value shows that the new key started a pulse.
    QTRY_VERIFY(dot->property("pulseScale").toDouble() < 1.6);
    QTRY_VERIFY(dot->property("pulseScale").toDouble() > 1.3);  // well into the running pulse
    window.root()->setProperty("key", 3);  // restarts while running
    // The pulse was already past 1.3, so a value below 1.2 means that it began anew instead of
    // running on to its end.
    QTRY_VERIFY(dot->property("pulseScale").toDouble() < 1.2);
    QTRY_COMPARE(dot->property("pulseScale").toDouble(), 1.75);
  }

  void pillNotCollapsibleShowsLabelAndTapsAtOnce() {
    TvnCollapsibleStatusPillState pill;
    // The state object only knows whether there is an action; it asks for it to be run by emitting
    // tapAction, which the spy counts.
    pill.setHasOnTap(true);
    QSignalSpy taps(&pill, &TvnCollapsibleStatusPillState::tapAction);
    QVERIFY(pill.detailsVisible());
    // handleTap() has no argument for the kind of pointer, so the press has to be reported before
    // it.
    pill.pointerPressed(TvnCollapsibleStatusPillState::Touch);
    pill.handleTap();
    QCOMPARE(taps.count(), 1);
    pill.pointerEntered();  // hover changes nothing on a pill that does not collapse
    QVERIFY(!pill.hovered());
  }

  void pillOnTouchExpandsFirst() {
    TvnCollapsibleStatusPillState pill;
    pill.setCollapsible(true);
    pill.setHasOnTap(true);
    pill.setCollapseDelayMs(150);
    QSignalSpy taps(&pill, &TvnCollapsibleStatusPillState::tapAction);
    QVERIFY(!pill.detailsVisible());

    pill.pointerPressed(TvnCollapsibleStatusPillState::Touch);
    pill.handleTap();
    // The first touch only opens the pill, so that its label can be read before a further tap sets
    // off the action.
    QVERIFY(pill.detailsVisible());
    QCOMPARE(taps.count(), 0);
    QVERIFY(pill.collapseTimerActive());

    // A stylus is treated like a finger, also when it follows a touch.
    pill.pointerPressed(TvnCollapsibleStatusPillState::Stylus);
    pill.handleTap();  // second tap runs onTap and stays expanded, no timer
    QCOMPARE(taps.count(), 1);
    QVERIFY(pill.detailsVisible());
    QVERIFY(!pill.collapseTimerActive());
  }

  void pillCollapsesAfterDelayOrSecondTapWithoutAction() {
    TvnCollapsibleStatusPillState pill;
    pill.setCollapsible(true);
    pill.setCollapseDelayMs(100);
    pill.pointerPressed(TvnCollapsibleStatusPillState::InvertedStylus);
    pill.handleTap();
    // Holds however short the delay is, because a timer fires only from the event loop and none
    // has run since the tap. The waiting check below runs it.
    QVERIFY(pill.touchExpanded());
    QTRY_VERIFY(!pill.touchExpanded());

    pill.pointerPressed(TvnCollapsibleStatusPillState::Touch);
    pill.handleTap();
    // No new press is reported here: the kind of the last pointer stays in force, so this still
    // counts as touch.
    pill.handleTap();  // no onTap: the second tap collapses
    QVERIFY(!pill.touchExpanded());
    // The timer has to stop with the collapse, or it would fire later and could cut short the next
    // opening.
    QVERIFY(!pill.collapseTimerActive());
  }

  void pillWithMouseUsesHoverAndClicksDirectly() {
    TvnCollapsibleStatusPillState pill;
    pill.setCollapsible(true);
    pill.setHasOnTap(true);
    QSignalSpy taps(&pill, &TvnCollapsibleStatusPillState::tapAction);
    // Hover alone shows the details, and leaving hides them at once, without the delay used for
    // touch.
    pill.pointerEntered();
    QVERIFY(pill.detailsVisible());
    pill.pointerExited();
    QVERIFY(!pill.detailsVisible());
    pill.pointerPressed(TvnCollapsibleStatusPillState::Mouse);
    // The pill is collapsed again at this point, yet a mouse click runs the action straight away
    // and does not leave the pill open.
    pill.handleTap();
    QCOMPARE(taps.count(), 1);
    QVERIFY(!pill.touchExpanded());
  }

  void pillThatStopsCollapsingDropsItsTimer() {
    TvnCollapsibleStatusPillState pill;
    pill.setCollapsible(true);
    pill.pointerPressed(TvnCollapsibleStatusPillState::Touch);
    pill.handleTap();
    QVERIFY(pill.collapseTimerActive());
    // Turning collapsing off in the middle of a touch expansion has to clear both the timer and
    // the expanded flag, so that neither acts on a pill that now shows its details permanently.
    pill.setCollapsible(false);
    QVERIFY(!pill.collapseTimerActive());
    QVERIFY(!pill.touchExpanded());
  }

  void pillViewShowsLabelOnlyWhenDetailsVisible() {
    tvn::test::QmlWindow window(400, 200);
    QVERIFY(window.load("Item { property int taps: 0; TvnCollapsibleStatusPill { objectName: \"pill\"; x: 150; y: 100; "
                        "label: \"Nicht angemeldet\"; collapsible: true; icon: HeartbeatDot {} } }"));
    auto *pill = window.find<QQuickItem>("pill");
    // The label exists while the pill is collapsed and is only hidden, so it can be looked up
    // before the tap.
    auto *label = pill->findChild<QQuickItem *>("collapsible-status-pill-label");
    QVERIFY(!label->isVisible());
    const double collapsedWidth = pill->implicitWidth();
    // The tap is given to the state object inside the view, which tests the view's reaction
    // without depending on where a pointer would land.
    auto *state = pill->findChild<TvnCollapsibleStatusPillState *>();
    state->pointerPressed(TvnCollapsibleStatusPillState::Touch);
    state->handleTap();
    QVERIFY(label->isVisible());
    // The width is waited for, unlike the label's visibility, so it may grow gradually. The 20 px
    // keep a tiny change from passing as an opened label.
    QTRY_VERIFY(pill->implicitWidth() > collapsedWidth + 20);
  }

  // The controls the program does not draw itself take the theme's colours,
  // in each colour group, so a dialog or combo box looks like the page.
  void controlsPaletteIsTheThemes() {
    tvn::test::QmlWindow window(400, 300);
    QQuickItem *root = window.load("Item { TextField { objectName: \"field\"; enabled: false } }");
    QVERIFY(root);
    auto *field = window.find<QQuickItem>("field");
    QVERIFY(field);
    // role, its token, its token when disabled
    const std::tuple<const char *, const char *, const char *> roles[] = {
        {"window", "pageBase", "pageBase"},         {"windowText", "text", "text"},
        {"base", "fieldFill", "fieldFill"},         {"text", "text", "text"},
        {"button", "raisedFill", "raisedFill"},     {"buttonText", "text", "text"},
        {"highlight", "primaryPink", "primaryPink"}, {"highlightedText", "onAccent", "onAccent"},
        {"light", "bevelLight", "raisedFill"},      {"mid", "bevelMid", "bevelDisabled"},
        {"dark", "mutedGrey", "bevelDisabled"},     {"toolTipBase", "raisedFill", "raisedFill"},
        {"toolTipText", "text", "text"},            {"placeholderText", "mutedGrey", nullptr},
        {"link", "accentBlue", nullptr}};
    // Evaluates a QML expression in the context of the loaded page, where TvnTheme is known. The
    // scope object decides whose palette a bare "palette" means. An expression that fails gives an
    // invalid colour and a warning.
    const auto value = [&](QObject *scope, const QString &expression) {
      QQmlExpression evaluate(qmlContext(root), scope, expression);
      const QVariant result = evaluate.evaluate();
      if (evaluate.hasError()) qWarning() << evaluate.error();
      return result.value<QColor>();
    };
    for (const auto &[role, token, disabledToken] : roles) {
      const QColor theme = value(root, QStringLiteral("TvnTheme.") + token);
      // Checked before comparing, since two misspelt names would both give an invalid colour and
      // so count as equal.
      QVERIFY2(theme.isValid(), token);
      QCOMPARE(value(root, QStringLiteral("palette.") + role), theme);
      // Roles without a disabled token are skipped here; for the others the disabled group is read
      // from the disabled field.
      if (disabledToken)
        QCOMPARE(value(field, QStringLiteral("palette.disabled.") + role), value(root, QStringLiteral("TvnTheme.") + disabledToken));
    }
  }

  // Loads the parts of the kit nested as on a page. Few things are checked by value, because a QML
  // warning on the way already fails the test through init().
  void kitViewsLoadWithoutWarnings() {
    tvn::test::QmlWindow window(1280, 900);
    QVERIFY(window.load(R"(TvnBackdrop {
        TvnCard {
            strong: true; width: 600; height: 400
            Column {
                spacing: 8
                BevelBar { width: 600; title: "Team"; center: PcNamePill {}
                           actions: [ HeaderIconButton { iconName: "play"; active: true; onPressedAction: function() {} },
                                      HeaderPrimaryButton { label: "Neu"; onPressedAction: function() {} } ] }
                ClockCard { timeText: "12:34" }
                Row { spacing: 8; StatusPill { label: "Player"; active: true } StatusLight { on: true }
                      ShortcutBadge { label: "AN" } HeartbeatDot { pulseKey: 1 } }
                MenuDivider { width: 200 }
            }
        }
    })"));
    // The clock's text item is found by its inner name, which shows that the time given to the
    // card reaches the text that is drawn.
    auto *clock = window.find<QQuickItem>("studio-clock-time");
    QVERIFY(clock);
    QCOMPARE(clock->property("text").toString(), QStringLiteral("12:34"));
  }

};

// These classes are defined in their own sources without a header, so their factory functions are
// declared by hand. Each signature has to match its definition, or the program does not link.
QObject *makeDialogsTest();
QObject *makeQrCodeTest();
QObject *makeLineIconTest();
// One program runs all four test classes. The one from this source is created directly, the others
// through their factories; a further test class needs a declaration above and an entry here.
TVN_TEST_MAIN(new WidgetsTest, makeDialogsTest(), makeQrCodeTest(), makeLineIconTest())
#include "tst_widgets.moc"
