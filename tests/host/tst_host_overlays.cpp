// The views laid over the host page: the boot overlay, the notice bubble with
// its progress and spark burst, the no-output warning, the edit-mode notice,
// the start-up intro clip and the host name editor.

#include "tvn_locale_controller.h"
#include "tvn_test_support.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Pixels of the sparks' greens: green well above red and blue, on a black backdrop.
int greenPixelsOutside(const QImage &image, const QRectF &excluded) {
  int count = 0;
  // The rectangle is rounded outward to whole pixels and grown by 2 on each side, so the blurred
  // edge of the bubble is not counted as a spark. Scene units are used as image pixels here, which
  // holds at a device pixel ratio of 1.
  const QRect keepOut = excluded.toAlignedRect().adjusted(-2, -2, 2, 2);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (keepOut.contains(x, y)) continue;
      const QColor c = image.pixelColor(x, y);
      // Green has to be bright and also stand out from the other channels: (0, 160, 100) counts,
      // since 160 > 40 and 160 > 120, while a grey of (120, 120, 120) does not. White or grey text
      // therefore adds nothing.
      if (c.green() > 90 && c.green() > c.red() + 40 && c.green() > c.blue() + 20) ++count;
    }
  return count;
}

// Positions of items with different parents can't be compared directly, so the tests bring them
// into scene coordinates first.
QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

// A QML function with untyped parameters is visible to C++ as a method that takes and returns
// QVariant, so the argument has to be wrapped exactly like this. If the call fails, the result
// stays an invalid QVariant and the comparison in the test fails.
QVariant call(QObject *object, const char *method, const QVariant &arg) {
  QVariant result;
  QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, arg));
  return result;
}

// A clip of `seconds` with picture and sound, as the intro ships it (H.264 + AAC
// in MP4); empty on success, else why not.
QString makeClip(const QString &path, double seconds) {
  const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
  if (ffmpeg.isEmpty()) return QStringLiteral("ffmpeg is not installed (scripts/install-deps.sh)");
  const QString d = QString::number(seconds);
  QProcess proc;
  // Merging the channels puts the error output into readAll() below, so that the returned reason
  // is what ffmpeg itself said.
  proc.setProcessChannelMode(QProcess::MergedChannels);
  // The arguments go to the program as a list without a shell, so a path with blanks needs no
  // quoting. Picture and sound come from ffmpeg's own generators; no media file is needed as
  // input.
  proc.start(ffmpeg, {"-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc2=s=160x90:r=25:d=" + d, "-f", "lavfi", "-i", "sine=frequency=440:duration=" + d,
                      "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart", path});
  // False after 60 seconds, but also when the process could not be started at all.
  if (!proc.waitForFinished(60000)) return QStringLiteral("ffmpeg did not finish");
  if (proc.exitCode() != 0) return QString::fromLocal8Bit(proc.readAll());
  return {};
}

}  // namespace

// One clip is made for the whole class and lives in m_media, whose directory is removed together
// with the test object. The counters of the intro tests are kept on the QML root rather than in
// this class, so they outlast the overlay itself.
class HostOverlaysTest : public QObject {
  Q_OBJECT
  QTemporaryDir m_media;
  QString m_shortClip;  // two seconds
  // Empty when the clip could be made. Otherwise it holds the reason, which the tests that need
  // the clip give as their skip message.
  QString m_clipError;
  // The locale controller is one shared instance, so a changed language would leak into the
  // following tests. init() stores it here and cleanup() puts it back, even after a failed test.
  TvnLanguage m_language = TvnLanguage::German;

  // The intro inside a page that counts its signals from the moment it exists
  // (a failure may be signalled before a spy could be attached).
  QQuickItem *loadIntro(tvn::test::QmlWindow &window, const QUrl &file, int volume) {
    // The MouseArea is declared before the overlay and so lies beneath it: pageClicks rises only
    // if a press gets through the intro. When the page doesn't load the result is null, which is
    // why callers check it before use.
    if (!window.load(QStringLiteral("Item { property int finishedCount: 0; property int skippedCount: 0; property int pageClicks: 0\n"
                                    "  MouseArea { anchors.fill: parent; onClicked: parent.pageClicks++ }\n"
                                    "  StartupIntroOverlay { objectName: \"intro\"; file: \"%1\"; volume: %2\n"
                                    "    onFinished: parent.finishedCount++; onSkipped: parent.skippedCount++ } }")
                         .arg(file.toString())
                         .arg(volume)))
      return nullptr;
    return window.find<QQuickItem>("intro");
  }
  static int finishedCount(tvn::test::QmlWindow &window) { return window.root()->property("finishedCount").toInt(); }
  static int skippedCount(tvn::test::QmlWindow &window) { return window.root()->property("skippedCount").toInt(); }

 private slots:
  void initTestCase() {
    QVERIFY(m_media.isValid());
    m_shortClip = m_media.filePath("short.mp4");
    // A failure is kept and not reported here, because a failed initTestCase() would stop every
    // test of the class, including the many that need no clip.
    m_clipError = makeClip(m_shortClip, 2.0);
  }
  void init() {
    tvn::test::failOnQmlWarnings();
    m_language = TvnLocaleController::instance().language();
  }
  void cleanup() { TvnLocaleController::instance().setLanguage(m_language); }

  // --- notice bubble ---

  void noticePercent_data() {
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("expected");
    QTest::newRow("rounds down") << 0.424 << "42 %";
    // 0.125 * 100 = 12.5 becomes 13, while 0.424 gives 42.4 and goes down to 42. The limits 0 and
    // 100 are applied to values outside the range.
    QTest::newRow("rounds half up") << 0.125 << "13 %";
    QTest::newRow("just above zero") << 0.004 << "0 %";
    QTest::newRow("complete") << 1.0 << "100 %";
    QTest::newRow("above one is clamped") << 1.7 << "100 %";
    QTest::newRow("negative is clamped") << -0.3 << "0 %";
  }
  void noticePercent() {
    QFETCH(double, progress);
    QFETCH(QString, expected);
    tvn::test::QmlWindow window(600, 200);
    QVERIFY(window.load("Item { TvnNoticeBubble { objectName: \"bubble\"; text: \"Import\" } }"));
    auto *bubble = window.find<QQuickItem>("bubble");
    QCOMPARE(call(bubble, "percentText", progress).toString(), expected);
    // A negative progress means "no progress" to the bubble, which then hides the percentage, so
    // for -0.3 there is no shown text to compare.
    if (progress >= 0) {  // what the bubble shows for it
      bubble->setProperty("progress", progress);
      QCOMPARE(window.find<QQuickItem>("notice-percent")->property("text").toString(), expected);
    }
  }

  void noticeWidthAndProgressRows_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("width");  // "content", "280" or "360"
    QTest::addColumn<bool>("elided");
    const QString longText = QStringLiteral("Teamdaten werden aus der Sicherung wiederhergestellt, bitte warten");
    QTest::newRow("short, no progress: as narrow as the text") << "Gespeichert" << -1.0 << "content" << false;
    // Six copies of the long text, enough to overflow three lines at the widest bubble. A single
    // copy wraps without being cut.
    const QString endless = QStringList(6, longText).join(QLatin1Char(' '));
    QTest::newRow("long, no progress: capped, wrapped in full") << longText << -1.0 << "360" << false;
    QTest::newRow("endless, no progress: three lines, elided") << endless << -1.0 << "360" << true;
    QTest::newRow("short with progress: at least 280") << "Import" << 0.5 << "280" << false;
    QTest::newRow("zero progress is a progress") << "Import" << 0.0 << "280" << false;
    QTest::newRow("long with progress: capped, wrapped in full") << longText << 0.5 << "360" << false;
    QTest::newRow("endless with progress: three lines, elided") << endless << 0.5 << "360" << true;
  }
  void noticeWidthAndProgressRows() {
    QFETCH(QString, text);
    QFETCH(double, progress);
    QFETCH(QString, width);
    QFETCH(bool, elided);
    tvn::test::QmlWindow window(800, 200);
    QVERIFY(window.load(
        QStringLiteral("Item { TvnNoticeBubble { objectName: \"bubble\"; text: \"%1\"; progress: %2 } }").arg(text).arg(progress)));
    auto *bubble = window.find<QQuickItem>("bubble");
    const bool hasProgress = progress >= 0;
    // The bubble has separate text items for the two forms, and the one looked up must be the one
    // in use, or its line count and width say nothing.
    auto *line = window.find<QQuickItem>(hasProgress ? "notice-progress-text" : "notice-text");
    auto *bar = window.find<QQuickItem>("notice-progress-bar");
    QCOMPARE(bar->isVisible(), hasProgress);
    QCOMPARE(window.find<QQuickItem>("notice-percent")->isVisible(), hasProgress);
    QVERIFY(line->isVisible());
    // The whole text on up to three lines; only a longer one ends in an ellipsis.
    QVERIFY(line->property("lineCount").toInt() <= 3);
    if (elided) QCOMPARE(line->property("lineCount").toInt(), 3);
    QCOMPARE(line->property("truncated").toBool(), elided);
    if (width == QLatin1String("content")) {
      QVERIFY(bubble->width() < 280);
      // The bubble must hold the text in full but may add at most 48 for its padding. This way the
      // test needs no fixed width, which would depend on the font.
      QVERIFY(bubble->width() >= line->implicitWidth());
      QVERIFY(bubble->width() <= line->implicitWidth() + 48);
    } else {
      // The window is 800 wide, so the 280 and 360 are the bubble's own limits and not the
      // window's.
      QCOMPARE(bubble->width(), width.toDouble());
    }
    if (hasProgress) {
      // The text takes the free width beside the percentage, the bar lies below it.
      auto *percent = window.find<QQuickItem>("notice-percent");
      QVERIFY(sceneRect(percent).left() >= sceneRect(line).right());
      QVERIFY(sceneRect(percent).right() <= sceneRect(bubble).right());
      QVERIFY(sceneRect(bar).top() >= sceneRect(line).bottom());
      QVERIFY(sceneRect(bar).bottom() <= sceneRect(bubble).bottom());
    }
  }

  void sparksOnlyForSuccess() {
    tvn::test::QmlWindow window(600, 300);
    QVERIFY(window.load("Rectangle { color: \"black\"; "
                        "TvnNoticeBubble { objectName: \"bubble\"; anchors.centerIn: parent; text: \"Gespeichert\" } }"));
    auto *bubble = window.find<QQuickItem>("bubble");
    auto *sparks = window.find<QQuickItem>("notice-sparks");
    QVERIFY(sparks);
    QVERIFY(!sparks->isVisible());
    QVERIFY(!bubble->property("bursting").toBool());
    // A new text is what starts a burst on a success notice, so this is the change that would show
    // a missing check of success.
    bubble->setProperty("text", "Neu");  // a plain notice with a new text: still nothing
    QTest::qWait(50);  // a burst that must not start has no event to wait for
    QVERIFY(!bubble->property("bursting").toBool());
    QCOMPARE(greenPixelsOutside(window.view().grabWindow(), sceneRect(bubble)), 0);
  }

  void successBurstsPaintsBeyondAndEnds() {
    tvn::test::QmlWindow window(600, 300);
    QVERIFY(window.load("Rectangle { color: \"black\"; TvnNoticeBubble { objectName: \"bubble\"; "
                        "anchors.centerIn: parent; text: \"Team gespeichert\"; success: true } }"));
    // The bubble is created with success already true, so the burst has to be running right after
    // loading, without any property change.
    auto *bubble = window.find<QQuickItem>("bubble");
    auto *sparks = window.find<QQuickItem>("notice-sparks");
    QVERIFY(bubble->property("bursting").toBool());
    QVERIFY(sparks->isVisible());
    // The sparks item is no larger than the bubble, yet the grab below finds green outside it: the
    // sparks are painted past the item's own bounds. Clipping the item or a parent to its bounds
    // would cut them off.
    QCOMPARE(sparks->size(), bubble->size());
    QVERIFY(!sparks->isEnabled());  // clicks reach what lies under a spark
    // Waits until the sparks have travelled far enough to be seen beyond the bubble. Right at the
    // start there might be too few pixels outside to count.
    QTRY_VERIFY(bubble->property("burstProgress").toDouble() >= 0.4);
    auto *burst = bubble->findChild<QObject *>("notice-burst");
    burst->setProperty("paused", true);  // a slow grab must not see the sparks already faded
    QVERIFY(greenPixelsOutside(window.view().grabWindow(), sceneRect(bubble)) > 20);
    burst->setProperty("paused", false);

    QTRY_VERIFY(!bubble->property("bursting").toBool());
    QVERIFY(!sparks->isVisible());
    QCOMPARE(greenPixelsOutside(window.view().grabWindow(), sceneRect(bubble)), 0);
  }

  void successBurstRestartsOnlyForANewText() {
    tvn::test::QmlWindow window(600, 300);
    QVERIFY(window.load("Item { TvnNoticeBubble { objectName: \"bubble\"; text: \"A\"; success: true } }"));
    auto *bubble = window.find<QQuickItem>("bubble");
    // The success notice bursts once on creation. That one has to be over, or the next check could
    // not tell an old burst from a new one.
    QTRY_VERIFY(!bubble->property("bursting").toBool());
    // Assigning an equal value to a QML property sends no change signal, so showing the same
    // message again starts nothing.
    bubble->setProperty("text", "A");
    QVERIFY(!bubble->property("bursting").toBool());

    bubble->setProperty("text", "B");
    QVERIFY(bubble->property("bursting").toBool());
    QTRY_VERIFY(bubble->property("burstProgress").toDouble() > 0.5);
    bubble->setProperty("text", "C");  // a new text while bursting starts over from 0
    // The progress was above 0.5 just before, so a value under 0.3 can only come from a restart.
    // The limit is above 0 to leave room for time passing between the two lines.
    QVERIFY(bubble->property("burstProgress").toDouble() < 0.3);
    QVERIFY(bubble->property("bursting").toBool());

    // Waiting here accepts both a burst that stops at once and one that runs out. What matters
    // comes next: a new text without success must not start another.
    bubble->setProperty("success", false);
    QTRY_VERIFY(!bubble->property("bursting").toBool());
    bubble->setProperty("text", "D");
    QVERIFY(!bubble->property("bursting").toBool());
  }

  // --- boot and no-output overlays ---

  void bootOverlayClampsProgress_data() {
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("shown");
    QTest::newRow("below zero") << -0.5 << 0.0;
    QTest::newRow("inside") << 0.74 << 0.74;
    QTest::newRow("above one") << 3.0 << 1.0;
  }
  void bootOverlayClampsProgress() {
    QFETCH(double, progress);
    QFETCH(double, shown);
    tvn::test::QmlWindow window(800, 600);
    QVERIFY(window.load(QStringLiteral("Item { BootOverlay { stepText: \"Teamdaten werden geladen...\"; progress: %1 } }")
                            .arg(progress)));
    auto *bar = window.find<QQuickItem>("boot-overlay-progress");
    auto *fill = window.find<QQuickItem>("boot-overlay-progress-fill");
    // Half a pixel of tolerance covers rounding of the fill width. With 3.0 the fill must be as
    // wide as the bar, not three times as wide.
    QVERIFY(qAbs(fill->width() - shown * bar->width()) < 0.5);
    QCOMPARE(window.find<QQuickItem>("boot-overlay-step")->property("text").toString(),
             QStringLiteral("Teamdaten werden geladen..."));
    QCOMPARE(window.find<QQuickItem>("boot-overlay-card")->width(), 360.0);
  }

  // Both overlays lie over a page with a button-like area at its centre and one
  // in a corner: the boot overlay keeps every press from it, the warning none.
  void overlaysAndPointerEvents_data() {
    QTest::addColumn<QString>("overlay");
    QTest::addColumn<int>("expectedClicks");
    QTest::newRow("boot overlay blocks") << "BootOverlay { stepText: \"x\"; progress: 0.5 }" << 0;
    // Five events are sent: three left clicks, one right click and one wheel step. The page counts
    // the last two as well, because it accepts every button and handles the wheel.
    QTest::newRow("no output lets through") << "NoOutputOverlay {}" << 5;
  }
  void overlaysAndPointerEvents() {
    QFETCH(QString, overlay);
    QFETCH(int, expectedClicks);
    tvn::test::QmlWindow window(800, 600);
    QVERIFY(window.load(QStringLiteral("Item { property int clicks: 0; property int wheels: 0\n"
                                       "  MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onClicked: parent.clicks++;\n"
                                       "              onWheel: function(w) { parent.wheels++ } }\n"
                                       "  %1 }")
                            .arg(overlay)));
    auto *root = window.root();
    // The overlay is the last child in the QML text, so it is last in childItems() and lies on top
    // of the MouseArea.
    const auto overlayItem = root->childItems().last();
    QCOMPARE(overlayItem->size(), root->size());
    for (const QPoint p : {QPoint(400, 300), QPoint(10, 10), QPoint(790, 590)})
      QTest::mouseClick(&window.view(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseClick(&window.view(), Qt::RightButton, Qt::NoModifier, QPoint(400, 300));
    // An angle delta of 120 is one notch of a common wheel: 15 degrees in steps of an eighth. The
    // event is sent directly and handled before sendEvent() returns, so the counters can be read
    // right after it.
    QWheelEvent wheel(QPointF(400, 300), QPointF(400, 300), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(&window.view(), &wheel);
    QCOMPARE(root->property("clicks").toInt() + root->property("wheels").toInt(), expectedClicks);
  }

  // The texts that follow the app language, and the edit-mode notice's two-line limit.
  void languageTexts_data() {
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("editMode");
    QTest::addColumn<QString>("skip");
    QTest::addColumn<QString>("speakerTest");
    QTest::newRow("de") << false << "Bearbeitungsmodus aktiv - Wiedergabe gesperrt" << "Überspringen"
                        << "Lautsprecher-Test";
    QTest::newRow("en") << true << "Edit mode active - playback locked" << "Skip" << "Speaker test";
  }
  void languageTexts() {
    QFETCH(bool, english);
    QFETCH(QString, editMode);
    QFETCH(QString, skip);
    QFETCH(QString, speakerTest);
    tvn::test::freshPreferences();
    // The language is set before the page is loaded, so the items are created in it. cleanup()
    // restores the old one.
    TvnLocaleController::instance().setLanguage(english ? TvnLanguage::English : TvnLanguage::German);
    tvn::test::QmlWindow window(800, 400);
    QVERIFY(window.load("Item { Column { EditModeNotice { objectName: \"wide\" }\n"
                        "                 EditModeNotice { objectName: \"narrow\"; width: 150 } }\n"
                        "       StartupIntroOverlay { objectName: \"intro\" } }"));
    auto *wide = window.find<QQuickItem>("wide");
    auto *narrow = window.find<QQuickItem>("narrow");
    auto *wideText = wide->findChild<QQuickItem *>("edit-mode-notice-text");
    auto *narrowText = narrow->findChild<QQuickItem *>("edit-mode-notice-text");
    QCOMPARE(wideText->property("text").toString(), editMode);
    QCOMPARE(wideText->property("lineCount").toInt(), 1);
    QVERIFY(!wideText->property("truncated").toBool());
    // At a width of 150 the sentence does not fit in two lines. It has to be cut there instead of
    // growing a third line or running out at the right edge, in both languages.
    QVERIFY(narrowText->property("lineCount").toInt() <= 2);
    QVERIFY(narrowText->property("truncated").toBool());
    QVERIFY(sceneRect(narrowText).right() <= sceneRect(narrow).right());

    QCOMPARE(window.find<QQuickItem>("startup-intro-skip")->property("text").toString(), skip);
    // The label is somewhere inside the button, so all its items are searched. Items without a
    // text property yield an invalid QVariant and simply don't match.
    bool speakerLabelFound = false;
    for (auto *item : window.find<QQuickItem>("startup-intro-speaker-test")->findChildren<QQuickItem *>())
      speakerLabelFound |= item->property("text").toString() == speakerTest;
    QVERIFY(speakerLabelFound);
  }

  // --- start-up intro ---

  void introShippedClipPlaysToItsEndOnce() {
    tvn::test::QmlWindow window(640, 400);
    auto *intro = loadIntro(window, QUrl("qrc:/tenvaro_runtime/static/media/intro.mp4"), 150);
    QVERIFY(intro);
    // The signal belongs to a property declared in QML and has no C++ member pointer, so the spy
    // needs the string form. Its count of 1 at the end shows that finishing was set once and never
    // reset.
    QSignalSpy finishing(intro, SIGNAL(finishingChanged()));
    // The volume is given in percent and limited: 150 becomes 1.0, not 1.5. The next test covers
    // the lower end, where -5 becomes 0.0.
    QCOMPARE(intro->findChild<QObject *>("startup-intro-audio")->property("volume").toDouble(), 1.0);
    QTRY_VERIFY(intro->property("started").toBool());
    QVERIFY(!window.find<QQuickItem>("startup-intro-waiting")->isVisible());
    QCOMPARE(intro->findChild<QObject *>("startup-intro-player")->property("duration").toLongLong(), 3000);

    // The fade comes first, the signal after it.
    QTRY_VERIFY_WITH_TIMEOUT(intro->property("finishing").toBool(), 10000);
    // Counted while the fade is still running. If the page were told now, it could remove the
    // intro before the fade has covered the picture.
    QCOMPARE(finishedCount(window), 0);
    QVERIFY(!window.find<QQuickItem>("startup-intro-skip")->isEnabled());
    QTRY_COMPARE(finishedCount(window), 1);
    QCOMPARE(window.find<QQuickItem>("startup-intro-fade")->opacity(), 1.0);
    QTest::qWait(600);  // longer than the fade: a second end must not follow it
    QCOMPARE(finishedCount(window), 1);
    QCOMPARE(skippedCount(window), 0);
    QCOMPARE(finishing.count(), 1);
  }

  // Pressed twice, and pressed so late that the clip ends during the fade.
  void introSkipSignalsOnceEvenAtTheEnd() {
    if (!m_clipError.isEmpty()) QSKIP(qPrintable(m_clipError));
    tvn::test::QmlWindow window(640, 400);
    auto *intro = loadIntro(window, QUrl::fromLocalFile(m_shortClip), -5);
    QVERIFY(intro);
    QCOMPARE(intro->findChild<QObject *>("startup-intro-audio")->property("volume").toDouble(), 0.0);
    auto *player = intro->findChild<QObject *>("startup-intro-player");
    // At 1300 of 2000 ms at most 700 ms of the clip are left, so its natural end falls into the
    // waits below and competes with the skip. The check after this makes sure that the end has not
    // come already.
    QTRY_VERIFY(player->property("position").toLongLong() >= 1300);
    QVERIFY(!intro->property("finishing").toBool());
    auto *skip = window.find<QQuickItem>("startup-intro-skip");
    window.click(skip);
    QVERIFY(intro->property("finishing").toBool());
    QVERIFY(!skip->isEnabled());
    window.click(skip);
    QTest::mouseClick(&window.view(), Qt::LeftButton, Qt::NoModifier, QPoint(320, 100));
    QCOMPARE(window.root()->property("pageClicks").toInt(), 0);  // the fade holds the page
    // Calls finish() past the disabled button, with both argument values. Once the fade has begun
    // neither call may add a signal or turn the skip into a normal finish.
    QMetaObject::invokeMethod(intro, "finish", Q_ARG(QVariant, true));
    QMetaObject::invokeMethod(intro, "finish", Q_ARG(QVariant, false));
    QTRY_COMPARE(skippedCount(window), 1);
    QTest::qWait(1000);  // well past the clip's end, which must add nothing; the clip plays in real time
    QCOMPARE(skippedCount(window), 1);
    QCOMPARE(finishedCount(window), 0);
  }

  void introRemovedDuringTheFadeSignalsNothing() {
    if (!m_clipError.isEmpty()) QSKIP(qPrintable(m_clipError));
    tvn::test::QmlWindow window(640, 400);
    auto *intro = loadIntro(window, QUrl::fromLocalFile(m_shortClip), 50);
    QVERIFY(intro);
    QTRY_VERIFY(intro->property("started").toBool());
    window.click(window.find<QQuickItem>("startup-intro-skip"));
    QVERIFY(intro->property("finishing").toBool());
    // With the opacity above 0 the animation is known to be running, so the deletion hits a live
    // fade and not one that has yet to start.
    QTRY_VERIFY(window.find<QQuickItem>("startup-intro-fade")->opacity() > 0.0);  // deleted in the middle of its fade
    // Deleting the item also takes it out of its parent's children, so the window does not delete
    // it again. The counters sit on the root and can still be read.
    delete intro;
    QTest::qWait(700);  // past the fade: an end that must not come has no event to wait for
    QCOMPARE(skippedCount(window), 0);
    QCOMPARE(finishedCount(window), 0);
  }

  void introThatCannotPlayFinishesAtOnce_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // null: the file does not exist
    // Null and empty byte arrays differ here: null means that no file is written, which is asked
    // with isNull() below. An empty but non-null array would create an empty file.
    QTest::newRow("no file given") << QString() << QByteArray();
    QTest::newRow("text named .mp4") << "notes.mp4" << QByteArray("not a video at all\n");
    QTest::newRow("missing file") << "gone.mp4" << QByteArray();
  }
  void introThatCannotPlayFinishesAtOnce() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!content.isNull()) {
      // The file object lives just in this block. Its destructor closes it, so the content is on
      // disk before the player opens the path.
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(content);
    }
    tvn::test::QmlWindow window(640, 400);
    auto *intro = loadIntro(window, name.isEmpty() ? QUrl() : QUrl::fromLocalFile(path), 100);
    QVERIFY(intro);
    QTRY_COMPARE(finishedCount(window), 1);
    // A failed clip ends without the fade: finished comes directly, and the overlay stays in its
    // waiting state. The later click must not count as a skip, since the end was already reported.
    QVERIFY(!intro->property("finishing").toBool());  // no fade
    QVERIFY(!intro->property("started").toBool());
    QVERIFY(window.find<QQuickItem>("startup-intro-waiting")->isVisible());
    // Later errors of the same attempt, or a skip, add nothing.
    window.click(window.find<QQuickItem>("startup-intro-skip"));
    QTest::qWait(700);  // as long as a fade: nothing may follow
    QCOMPARE(finishedCount(window), 1);
    QCOMPARE(skippedCount(window), 0);
  }

  // --- host name editor ---

  void hostNameSubmit() {
    tvn::test::QmlWindow window(700, 300);
    QVERIFY(window.load("Item { HostNameEditor { objectName: \"editor\"; width: 600; hostName: \"Matte 1\" } }"));
    auto *editor = window.find<QQuickItem>("editor");
    auto *field = window.find<QQuickItem>("host-name-field");
    // takeFirst() below empties the spy after each save, so every later count starts from zero
    // again.
    QSignalSpy saves(editor, SIGNAL(save(QString)));
    QCOMPARE(field->property("text").toString(), QStringLiteral("Matte 1"));
    QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("z.B. Blaue Matte"));

    // Key events go to the item with the focus. Without this line Return would not reach the field
    // and nothing would be saved.
    field->forceActiveFocus();
    field->setProperty("text", "  Blaue Matte  ");
    QTest::keyClick(&window.view(), Qt::Key_Return);
    QCOMPARE(saves.count(), 1);
    QCOMPARE(saves.takeFirst().at(0).toString(), QStringLiteral("Blaue Matte"));
    field->setProperty("text", "Rote Matte");
    // Return and the Enter key of the number pad are different key codes in Qt, so each needs its
    // own check.
    QTest::keyClick(&window.view(), Qt::Key_Enter);
    QCOMPARE(saves.takeFirst().at(0).toString(), QStringLiteral("Rote Matte"));

    // A name made of blanks is empty after trimming: nothing is saved and the field falls back to
    // hostName. That is still "Matte 1", because the page in this test never writes a saved name
    // back.
    field->setProperty("text", "   ");
    window.click(window.find<QQuickItem>("host-name-save"));
    QCOMPARE(saves.count(), 0);
    QCOMPARE(field->property("text").toString(), QStringLiteral("Matte 1"));
    field->setProperty("text", " Gelbe Matte");
    window.click(window.find<QQuickItem>("host-name-save"));
    QCOMPARE(saves.takeFirst().at(0).toString(), QStringLiteral("Gelbe Matte"));
  }

  void hostNameFollowsOutsideChangesUnlessTyped() {
    tvn::test::QmlWindow window(700, 300);
    QVERIFY(window.load("Item { HostNameEditor { objectName: \"editor\"; width: 600; hostName: \"Matte 1\" } }"));
    auto *editor = window.find<QQuickItem>("editor");
    auto *field = window.find<QQuickItem>("host-name-field");
    // The field counts as untouched if its trimmed text equals the shown name. " Matte 1 " does,
    // so the new name from outside replaces it, whereas "Halle B" is kept as typed.
    field->setProperty("text", " Matte 1 ");  // only spaces around the shown name: not a change
    editor->setProperty("hostName", "Matte 2");
    QCOMPARE(field->property("text").toString(), QStringLiteral("Matte 2"));
    field->setProperty("text", "Halle B");
    editor->setProperty("hostName", "Matte 3");
    QCOMPARE(field->property("text").toString(), QStringLiteral("Halle B"));
    // Compared with the name before this change, so the typed text stays on the next one too.
    editor->setProperty("hostName", "Matte 4");
    QCOMPARE(field->property("text").toString(), QStringLiteral("Halle B"));
    // Typing the current name by hand makes the field untouched again: it equals "Matte 4", the
    // name before the next change, so it follows to "Matte 5".
    field->setProperty("text", "Matte 4");
    editor->setProperty("hostName", "Matte 5");
    QCOMPARE(field->property("text").toString(), QStringLiteral("Matte 5"));
  }

  void hostNameLayoutByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("row");
    // The limit is on the editor's own width, not the window's, which is 700 in every row. 520
    // still gives the row and 519 the stacked form.
    QTest::newRow("520 is wide") << 520 << true;
    QTest::newRow("519 stacks") << 519 << false;
    QTest::newRow("phone") << 340 << false;
  }
  void hostNameLayoutByWidth() {
    QFETCH(int, width);
    QFETCH(bool, row);
    tvn::test::QmlWindow window(700, 400);
    QVERIFY(window.load(QStringLiteral("Item { HostNameEditor { objectName: \"editor\"; width: %1 } }").arg(width)));
    const QRectF editor = sceneRect(window.find<QQuickItem>("editor"));
    const QRectF field = sceneRect(window.find<QQuickItem>("host-name-field"));
    const QRectF button = sceneRect(window.find<QQuickItem>("host-name-save"));
    // Neither part may stick out of the editor in either form. This also shows that the editor's
    // height grows when the button moves below the field.
    QVERIFY(editor.contains(field) && editor.contains(button));
    if (row) {
      QCOMPARE(field.width(), 280.0);
      QVERIFY(button.left() >= field.right());
      // Centres are compared because field and button may differ in height; less than a pixel of
      // difference is allowed for rounding.
      QVERIFY(qAbs(button.center().y() - field.center().y()) < 1);
    } else {
      QVERIFY(button.top() >= field.bottom());
      QCOMPARE(button.left(), field.left());
      // When stacked the button starts at the field's left edge but keeps a smaller width, so it
      // is not stretched across the column.
      QVERIFY(button.width() < field.width());
    }
  }
};

// Hands out the test as a plain QObject, since the class itself is visible in this .cpp alone. No
// parent is set.
QObject *makeHostOverlaysTest() { return new HostOverlaysTest; }
#include "tst_host_overlays.moc"
