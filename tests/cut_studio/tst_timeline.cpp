// The cut studio timeline: its painter on a QImage (pixels at computed
// points), its model (clock, preview, drag, cue, zoom, the view's "1") and the
// real QML view driven by mouse and touch.

#include "cut_studio_timeline_model.h"
#include "cut_studio_timeline_painter.h"
#include "tvn_clock.h"
#include "tvn_method_channel.h"
#include "tvn_test_support.h"
#include "tvn_waveform_cache.h"

#include <QFile>
#include <QPixmap>
#include <QStyleHints>
#include <QPointingDevice>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>

using namespace std::chrono_literals;
using std::chrono::microseconds;
using us = microseconds;

namespace {

// With the default 40 s window these sizes give 20 px per second and put the shown position at x =
// 400. The pixel checks below work out their coordinates from that, so another width here moves
// every one of them.
constexpr int kW = 800;
constexpr int kH = 250;

// Both lists start empty but not null, and copies of the result share them. repaintRule depends on
// that sharing, because two inputs count as the same only when they hold the same lists.
TvnCutStudioTimelinePaintInputs inputsAt(us position, us window = 40s, us duration = 180s) {
  TvnCutStudioTimelinePaintInputs in;
  in.position = position;
  in.duration = duration;
  in.windowDuration = window;
  in.segments = std::make_shared<const TvnSegments>();
  in.eightCountAnchors = std::make_shared<const std::vector<us>>();
  return in;
}

// Painter coordinates stay logical while the image holds w * dpr by h * dpr device pixels.
// pixelColor reads device pixels, so a computed point matches its logical position just at dpr 1.
// The transparent fill is needed because a new QImage has undefined contents, which would spoil
// the exact comparisons between two renders.
QImage render(const TvnCutStudioTimelinePaintInputs &in, int w = kW, int h = kH, double dpr = 1.0) {
  QImage image(QSize(int(w * dpr), int(h * dpr)), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintCutStudioTimeline(painter, QSizeF(w, h), in);
  return image;
}

// Times are seconds on the track. Passing std::nullopt as the end makes an open cut, which the
// painter leaves out.
TvnSegment cut(double start, std::optional<double> end, const QString &name = {}) {
  TvnSegment s;
  s.name = name;
  s.start = start;
  s.end = end;
  return s;
}

// The time at screen x of a window centred on `position`.
double secondsAtX(double x, double position, double windowSeconds, double width = kW) {
  // Example: x = 100 at position 60 in a 26.667 s window gives 60 - 13.33 + 3.33, about 50.0 s.
  return position - windowSeconds / 2 + x / width * windowSeconds;
}

// QRect's bottom() and right() are the last row and column inside the rectangle, hence the <= in
// both loops. The area is in device pixels and has to lie within the image.
bool anyPixel(const QImage &image, const QRect &area, const std::function<bool(QColor)> &test) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (test(image.pixelColor(x, y))) return true;
  return false;
}

// No colour passes both this test and strongBlue: one wants red above 150, the other below 90.
// That lets a white name and a blue number be told apart in the same area.
bool brightText(QColor c) { return c.red() > 150 && c.green() > 150 && c.blue() > 150; }
bool strongBlue(QColor c) { return c.blue() > 185 && c.red() < 90 && c.green() < 190; }

// A stand-in for the host program that keeps each request until the test answers it.
struct HeldNativeAudio {
  struct Request {
    QString path;
    TvnMethodResult result;
  };
  // The handler captures its own reference to this list, so the list outlives this object if a
  // handler copy is still held somewhere.
  std::shared_ptr<QList<Request>> requests = std::make_shared<QList<Request>>();
  HeldNativeAudio() {
    // The handler goes into a process-wide registry, so two of these objects alive at once would
    // compete for the channel. Create it before setTrackPath, or the request is not caught here.
    TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel,
                                             [r = requests](const TvnMethodCall &call, const TvnMethodResult &result) {
                                               // Keeping the result callback beside the path lets a
                                               // test answer requests by index, late or out of
                                               // order.
                                               r->append({call.arguments.toMap().value("path").toString(), result});
                                             });
  }
  ~HeldNativeAudio() { TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel, {}); }
  // The levels stand for the whole track from start to end. A band count of 0 means the reply
  // brings no spectrum data.
  static QVariantMap reply(const QList<double> &levels) {
    QVariantList values;
    for (double v : levels) values << v;
    return {{"waveform", values}, {"spectrumBandCount", 0}, {"spectrumIntervalMs", 0}};
  }
};

// A waveform that is quiet and then loud from `onsetFraction` on.
QList<double> stepLevels(double onsetFraction) {
  // The index of the first loud level is the fraction times the length, so 0 makes the whole track
  // loud. On a 100 s track, 0.3002 puts the onset at 30.02 s.
  QList<double> levels(TvnWaveformCache::kWaveformLength, 0.05);
  for (int i = int(onsetFraction * levels.size()); i < levels.size(); ++i) levels[i] = 0.9;
  return levels;
}

// Clicks far enough apart that none of them is taken for a double click: the
// double-click window runs on the real clock.
void tap(tvn::test::QmlWindow &window, QQuickItem *item) {
  // The wait comes before the click, so a tap also stands apart from whatever was clicked just
  // before it.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  window.click(item);
}

// The content is filler, not audio: the levels come from HeldNativeAudio's reply. The file goes
// away with `dir`, which therefore has to outlive the model that loads it.
QString makeFile(const QTemporaryDir &dir, const QString &name) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(QByteArray(4096, 'x'));
  return path;
}

}  // namespace

// Painter tests render inputs and compare pixels, model tests feed in player reports and read
// visiblePosition, view tests send real input events to a QML window. The clock, the method
// channels and the waveform cache are process-wide, so a test that replaces one of them must not
// leave it behind for the next.
class TimelineTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }
  // Qt Test runs this after each test function and data row, even when a failed check returned
  // early, so a manual clock does not stay installed.
  void cleanup() { TvnClock::setInstance(nullptr); }

  // --- the painter ------------------------------------------------------------

  void atZeroTheLeftHalfIsShadedAndHasNoLabels() {
    // The window runs from -20 s to 20 s here, so x = 100 is -15 s, before the track begins. At
    // position 60 the same x is 45 s, inside the track.
    const QImage atZero = render(inputsAt(0s));
    const QImage later = render(inputsAt(60s));
    // Shaded left of x(0) = W/2: darker than the same place inside the track.
    const QColor shaded = atZero.pixelColor(100, 200), plain = later.pixelColor(100, 200);
    // The background may be transparent, so shading can show as more alpha instead of less
    // lightness. Either one counts.
    QVERIFY2(shaded.alpha() > plain.alpha() || shaded.lightness() < plain.lightness(), "left half not shaded");
    // x = 600 is 10 s in one picture and 70 s in the other. Both are inside the track and on a
    // line of the 5 s grid, so the pixel has to be identical.
    QCOMPARE(atZero.pixelColor(600, 200), later.pixelColor(600, 200));
    // No grid label left of 0:00; labels right of it.
    QVERIFY(!anyPixel(atZero, QRect(0, 2, 390, 14), brightText));
    // The two label areas leave out x = 390 to 401, the strip around the shown position.
    QVERIFY(anyPixel(atZero, QRect(402, 2, 390, 14), brightText));
  }

  // The last two rows have the same pixel width but different windows: 80 px is about 2.7 s of a
  // 26.667 s window and 4 s of a 40 s one. Width alone therefore does not decide the label.
  void cutLabelsDependOnWidthAndWindow_data() {
    QTest::addColumn<double>("windowSeconds");
    QTest::addColumn<double>("widthPx");
    QTest::addColumn<bool>("number");
    QTest::addColumn<bool>("boxedName");
    QTest::newRow("20 px: band only") << 26.667 << 20.0 << false << false;
    QTest::newRow("40 px: its number") << 26.667 << 40.0 << true << false;
    QTest::newRow("80 px at 26.667 s: name in a box") << 26.667 << 80.0 << false << true;
    QTest::newRow("80 px at 40 s: number only") << 40.0 << 80.0 << true << false;
  }
  void cutLabelsDependOnWidthAndWindow() {
    QFETCH(double, windowSeconds);
    QFETCH(double, widthPx);
    QFETCH(bool, number);
    QFETCH(bool, boxedName);
    const double position = 60;
    const double left = 100;
    // Start and end are computed back from screen positions, so the cut covers x = 100 to 100 +
    // widthPx whatever the window. For 80 px at 26.667 s that is about 50.0 s to 52.67 s.
    const double s = secondsAtX(left, position, windowSeconds);
    const double e = secondsAtX(left + widthPx, position, windowSeconds);
    auto in = inputsAt(60s, us(std::llround(windowSeconds * 1e6)));
    in.segments = std::make_shared<const TvnSegments>(TvnSegments{cut(s, e, "Intro")});
    const QImage image = render(in);
    const int top = 18, labelY = top + 3;
    // The area starts 2 px inside the cut and stops at its right edge, so nothing drawn beside the
    // cut can count as its label.
    const QRect labelArea(int(left) + 2, labelY + 1, int(widthPx) - 2, 12);
    QCOMPARE(anyPixel(image, labelArea, strongBlue), number);
    QCOMPARE(anyPixel(image, labelArea, brightText), boxedName);
    // The dark box lies between the band's edge and the text.
    const QColor beforeText = image.pixelColor(int(left) + 6, labelY + 4);
    // This checks both directions: with a boxed name the pixel must be dark, without one it must
    // not be.
    QCOMPARE(beforeText.blue() < 32, boxedName);
  }

  void cutsWithoutEndAreNotDrawnAndColoursAlternate() {
    auto in = inputsAt(60s);
    const QImage empty = render(in);
    in.segments = std::make_shared<const TvnSegments>(TvnSegments{cut(45, std::nullopt, "Open")});
    // Compared as whole images: an open cut must not leave a single changed pixel, not even a
    // label.
    QCOMPARE(render(in), empty);
    // Three cuts side by side: blue, green, blue; the first starts before the window.
    in.segments = std::make_shared<const TvnSegments>(TvnSegments{cut(30, 50), cut(50, 55), cut(55, 58)});
    const QImage three = render(in);
    // The window is 40 s to 80 s, so 42 s, 52.5 s and 56.5 s land at x = 40, 250 and 330.
    auto bandColour = [&](double seconds) { return three.pixelColor(int((seconds - 40) / 40 * kW), 180); };
    const QColor first = bandColour(42), second = bandColour(52.5), third = bandColour(56.5);
    QVERIFY(first.blue() > first.green());
    QVERIFY(second.green() > second.blue());
    QVERIFY(third.blue() > third.green());
    // x = 2 is 40.1 s, while the cut began at 30 s. The band has to be cut off at the picture's
    // edge and not dropped because its start is out of view.
    QVERIFY(three.pixelColor(2, 180) != empty.pixelColor(2, 180));  // drawn from the left edge
  }

  void gridStepOfEveryWindow_data() {
    QTest::addColumn<int>("windowMs");
    QTest::addColumn<int>("stepSeconds");
    // These are the sixteen window lengths of windowPerZoomAndLimits, normal ones first, then
    // compact. The steps put between about 4 (17.778 s / 4 s) and 8 (120 s / 15 s) grid intervals
    // into a window. A new zoom window needs a row here too.
    const std::vector<std::pair<int, int>> rows{{120000, 15}, {90000, 15}, {60000, 10}, {40000, 5},  {26667, 4},
                                                {17778, 4},   {11852, 2},  {7901, 1},   {81000, 15}, {54000, 10},
                                                {36000, 5},   {24000, 4},  {16000, 2},  {10667, 2},  {7111, 1},
                                                {6000, 1}};
    for (const auto &[window, step] : rows) QTest::addRow("%d ms", window) << window << step;
  }
  void gridStepOfEveryWindow() {
    QFETCH(int, windowMs);
    QFETCH(int, stepSeconds);
    // QCOMPARE wants the same type on both sides, hence the widening to std::int64_t before the
    // multiplication.
    QCOMPARE(cutStudioTimelineGridStepMs(windowMs), std::int64_t(stepSeconds) * 1000);
  }

  // The gap is measured up from the bottom edge. Anchors add 9 px in the normal layout (10 to 19)
  // and 8 px in the compact one (7 to 15).
  void waveformAreaEndsAboveTheCountNumbers_data() {
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("anchors");
    QTest::addColumn<int>("gap");
    QTest::newRow("normal") << false << false << 10;
    QTest::newRow("normal with anchors") << false << true << 19;
    QTest::newRow("compact") << true << false << 7;
    QTest::newRow("compact with anchors") << true << true << 15;
  }
  void waveformAreaEndsAboveTheCountNumbers() {
    QFETCH(bool, compact);
    QFETCH(bool, anchors);
    QFETCH(int, gap);
    auto in = inputsAt(60s);
    in.compact = compact;
    // One anchor far outside the window: no mark, but anchors are present.
    if (anchors) in.eightCountAnchors = std::make_shared<const std::vector<us>>(std::vector<us>{170s});
    // Rendered after compact and anchors are set, so the band is the one difference between the
    // two pictures.
    const QImage empty = render(in);
    in.segments = std::make_shared<const TvnSegments>(TvnSegments{cut(0, 170)});
    const QImage banded = render(in);
    // For the normal layout this is 250 - 10 = 240. Rows 239 and 241 are checked and 240 itself is
    // left open. x = 150 is 47.5 s, halfway between two grid lines.
    const int bottom = kH - gap;
    QVERIFY(banded.pixelColor(150, bottom - 1) != empty.pixelColor(150, bottom - 1));
    QCOMPARE(banded.pixelColor(150, bottom + 1), empty.pixelColor(150, bottom + 1));
  }

  void cueInsideIsDrawnAndPastTheRightEdgeIsNot() {
    auto in = inputsAt(60s);
    const QImage empty = render(in);
    // The window ends at 80 s, and the whole image must match, so no part of the mark may reach
    // back in from outside.
    in.cuePosition = 81s;  // 1 s past the right edge
    QCOMPARE(render(in), empty);
    // 70 s is 10 s right of the middle, which gives x = 400 + 200 = 600.
    in.cuePosition = 70s;
    const QColor mark = render(in).pixelColor(600, 100);
    QVERIFY(mark.red() > 200 && mark.green() > 150 && mark.blue() < 120);
  }

  void withoutLengthNothingButGridAndPlayhead() {
    auto in = inputsAt(10s, 40s, 0s);
    const QImage empty = render(in);
    // The window runs from -10 s to 30 s, so the cut and the anchors would be in view. They are
    // missing because the duration is 0, not because they lie outside.
    in.segments = std::make_shared<const TvnSegments>(TvnSegments{cut(5, 15)});
    in.eightCountAnchors = std::make_shared<const std::vector<us>>(std::vector<us>{2s, 4s, 6s});
    in.waveformLevels = std::make_shared<const QList<double>>(stepLevels(0));
    // Anchors present move the bottom line, so compare against anchors alone.
    auto anchorsOnly = inputsAt(10s, 40s, 0s);
    anchorsOnly.eightCountAnchors = in.eightCountAnchors;
    QCOMPARE(render(in), render(anchorsOnly));
    QVERIFY(!empty.isNull());
  }

  void scanlinesMatchPlainQPainter_data() {
    QTest::addColumn<double>("dpr");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("2x") << 2.0;
  }
  void scanlinesMatchPlainQPainter() {
    QFETCH(double, dpr);
    auto in = inputsAt(61500ms);
    in.segments = std::make_shared<const TvnSegments>(TvnSegments{cut(45, 58, "Pyramide"), cut(58, 70), cut(70, 75)});
    in.eightCountAnchors = std::make_shared<const std::vector<us>>(std::vector<us>{50s, 53750ms, 57500ms});
    in.waveformLevels = std::make_shared<const QList<double>>(stepLevels(0.1));
    in.cuePosition = 66s;
    // The same inputs are painted on a QImage here and on a QPixmap below, and the two results
    // have to look alike at both pixel ratios.
    const QImage scanline = render(in, kW, kH, dpr);
    QPixmap pixmap(QSize(int(kW * dpr), int(kH * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    {
      // The inner block ends the painter before toImage reads the pixmap.
      QPainter painter(&pixmap);
      paintCutStudioTimeline(painter, QSizeF(kW, kH), in);
    }
    // Both pictures need the same format, or the channel differences below would include
    // conversion effects.
    const QImage plain = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(plain.size(), scanline.size());
    // Edges are antialiased a little differently; the picture is the same.
    qint64 far = 0;
    for (int y = 0; y < plain.height(); ++y)
      for (int x = 0; x < plain.width(); ++x) {
        const QRgb a = plain.pixel(x, y), b = scanline.pixel(x, y);
        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        // A pixel counts as different once its worst channel is off by more than 48. Fewer than 1
        // % may be: under 2000 of 200000 at 1x, under 8000 of 800000 at 2x.
        if (d > 48) ++far;
      }
    QVERIFY2(far < plain.width() * plain.height() / 100, qPrintable(QString::number(far)));
  }

  // Lists are compared by identity, not by content, while times are compared exactly, down to one
  // microsecond. Handing over a rebuilt list therefore costs a repaint even if its values are
  // unchanged.
  void repaintRule() {
    auto a = inputsAt(60s);
    auto b = a;
    QVERIFY(!cutStudioTimelineNeedsRepaint(a, b));
    b.segments = std::make_shared<const TvnSegments>(*a.segments);  // equal values, another list
    QVERIFY(cutStudioTimelineNeedsRepaint(a, b));
    b = a;
    b.position += 1us;
    QVERIFY(cutStudioTimelineNeedsRepaint(a, b));
    b = a;
    b.cuePosition = 1s;
    QVERIFY(cutStudioTimelineNeedsRepaint(a, b));
  }

  // --- the model ------------------------------------------------------------------

  void windowPerZoomAndLimits_data() {
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QList<int>>("windowsMs");  // zoom -3 .. 4
    // Each zoom step changes the window by a factor of 1.5 from 40 s (normal) or 24 s (compact) at
    // level 0. The ends are limited: 40 s * 1.5³ would be 135 s but stops at 120 s, and 24 s /
    // 1.5⁴ would be 4.74 s but stops at 6 s.
    QTest::newRow("normal") << false << QList<int>{120000, 90000, 60000, 40000, 26667, 17778, 11852, 7901};
    QTest::newRow("compact") << true << QList<int>{81000, 54000, 36000, 24000, 16000, 10667, 7111, 6000};
  }
  void windowPerZoomAndLimits() {
    QFETCH(bool, compact);
    QFETCH(QList<int>, windowsMs);
    CutStudioTimelineModel model;
    model.setCompact(compact);
    // More calls than there are levels below 0, so the lower limit is tested along the way.
    for (int i = 0; i < 5; ++i) model.zoomOut();
    QCOMPARE(model.zoomLevel(), -3);
    for (int level = -3; level <= 4; ++level) {
      QCOMPARE(model.windowDuration(), us(std::int64_t(windowsMs[level + 3]) * 1000));
      // In the last round this is called at level 4 and must leave the level there, which the
      // check after the loop confirms.
      model.zoomIn();
    }
    QCOMPARE(model.zoomLevel(), 4);
    QVERIFY(!model.canZoomIn());
  }

  void dragPreviewsSeeksAndHoldsThePreview() {
    CutStudioTimelineModel model;
    QSignalSpy seeks(&model, &CutStudioTimelineModel::seekRequested);
    model.setDuration(180);
    model.setPosition(60);
    // Half the width to the right: half a window back.
    model.beginDrag(400);
    // 400 of 800 px is half of the 40 s window, so 60 s becomes 40 s. Dragging right pulls earlier
    // music under the middle.
    model.updateDrag(800, 800);
    QCOMPARE(model.visiblePosition(), 40s);
    QVERIFY(model.dragging());
    QCOMPARE(seeks.count(), 0);
    // The drag moved just the preview. This call ends the gesture and sends the single seek.
    model.commitPreview();
    QCOMPARE(seeks.count(), 1);
    QCOMPARE(seeks.at(0).at(0).toDouble(), 40.0);
    QVERIFY(!model.dragging());
    // The preview stays until the player reports within 300 ms of it ...
    model.setPosition(59.5);
    // 59.5 s is a report from before the seek took effect. Following it would make the timeline
    // jump back for a moment.
    QCOMPARE(model.visiblePosition(), 40s);
    // 250 ms from the target is close enough, so the preview gives way to the player.
    model.setPosition(40.25);
    QVERIFY(!model.previewActive());
    // ... or 900 ms pass.
    model.beginDrag(400);
    model.updateDrag(600, 800);
    model.commitPreview();
    // 200 of 800 px is 10 s: 40.25 - 10 = 30.25 s.
    QCOMPARE(model.visiblePosition(), 30250ms);
    // No report follows this seek, so the time limit has to end the preview. It runs in real time
    // here, and the 5 s allow for a slow machine. Afterwards the last reported position, 40.25 s,
    // shows again.
    QTRY_VERIFY_WITH_TIMEOUT(!model.previewActive(), 5000);
    QCOMPARE(model.visiblePosition(), 40250ms);
  }

  void tapsPreviewAndCancelNeverSeeks() {
    CutStudioTimelineModel model;
    QSignalSpy seeks(&model, &CutStudioTimelineModel::seekRequested);
    model.setDuration(180);
    model.setPosition(170);
    // The unclamped target would be 170 + 20 = 190 s.
    model.previewTap(800, 800);  // right edge: half a window ahead, clamped
    QCOMPARE(model.visiblePosition(), 180s);
    model.cancelGesture();
    QVERIFY(!model.previewActive());
    QCOMPARE(seeks.count(), 0);
    model.previewTap(300, 800);
    model.commitPreview();
    // x = 300 is 100 px left of the middle, an eighth of the 40 s window: 170 - 5 = 165 s.
    QCOMPARE(seeks.at(0).at(0).toDouble(), 165.0);
    // Without a length nothing reacts.
    CutStudioTimelineModel empty;
    QSignalSpy none(&empty, &CutStudioTimelineModel::seekRequested);
    empty.previewTap(100, 800);
    empty.beginDrag(100);
    empty.updateDrag(500, 800);
    empty.commitPreview();
    empty.setOrJumpCue();
    empty.markEightCountOne();
    QCOMPARE(none.count(), 0);
    QVERIFY(!empty.previewActive() && !empty.hasCue() && empty.anchors().empty());
  }

  void cueJumpsAndGoesWithAShorterTrack() {
    CutStudioTimelineModel model;
    QSignalSpy seeks(&model, &CutStudioTimelineModel::seekRequested);
    model.setDuration(180);
    model.setPosition(65);
    // One call with two meanings: without a cue it stores the shown position, with one it seeks
    // there.
    model.setOrJumpCue();
    QCOMPARE(model.cueText(), QStringLiteral("1:05"));
    model.setPosition(10);
    model.setOrJumpCue();
    QCOMPARE(seeks.count(), 1);
    QCOMPARE(seeks.at(0).at(0).toDouble(), 65.0);
    // The target shows at once, before the player has reported it.
    QCOMPARE(model.visiblePosition(), 65s);
    // The cue at 65 s lies past the new end and is dropped, so the next call sets a cue again and
    // does not seek.
    model.setDuration(60);  // a track of 1:00
    QVERIFY(!model.hasCue());
    model.setOrJumpCue();
    QVERIFY(model.hasCue());
    model.setDuration(0);  // the track lost its length
    QVERIFY(!model.hasCue());
  }

  // The starting anchors are 26 s and 30 s, and the tap is judged against the last one. Close to
  // it, on either side, the tap corrects it; clearly before, it does nothing; clearly after, it
  // adds an anchor. The 26 s anchor stays as it is in every row.
  void theViewsOwnOne_data() {
    QTest::addColumn<double>("tap");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("0.8 s before replaces") << 29.2 << QList<double>{26, 29.2};
    QTest::newRow("2 s before is ignored") << 28.0 << QList<double>{26, 30};
    QTest::newRow("2 s after appends") << 32.0 << QList<double>{26, 30, 32};
    QTest::newRow("0.5 s after replaces") << 30.5 << QList<double>{26, 30.5};
  }
  void theViewsOwnOne() {
    QFETCH(double, tap);
    QFETCH(QList<double>, expected);
    CutStudioTimelineModel model;
    QSignalSpy stored(&model, &CutStudioTimelineModel::eightCountAnchorsEdited);
    model.setDuration(180);
    model.setInputAnchors(QVariantList{26.0, 30.0});
    // The model is paused, so the mark falls exactly on this position, without snapping to a
    // waveform.
    model.setPosition(tap);
    model.markEightCountOne();
    QCOMPARE(model.anchorSeconds(), expected);
    // An unchanged list ending in 30 identifies the ignored row, which must not report an edit.
    // The other rows report exactly one.
    QCOMPARE(stored.count(), expected.size() == 2 && expected.last() == 30.0 ? 0 : 1);
  }

  void oneSnapsToTheWaveformOnlyWhilePlaying() {
    // The manual clock stands still, so the position does not run on between setIsPlaying and the
    // measurement.
    TvnClock::setInstance(std::make_shared<TvnManualClock>(1'000'000'000));
    QTemporaryDir dir;
    HeldNativeAudio native;
    CutStudioTimelineModel model;
    model.setDuration(100);
    model.setTrackPath(makeFile(dir, "song.wav"));
    // The request arrives through the event loop, so it has to be waited for before it can be
    // answered.
    QTRY_COMPARE(native.requests->size(), 1);
    // The music gets loud at 30.02 s.
    native.requests->at(0).result.success(HeldNativeAudio::reply(stepLevels(0.3002)));
    QTRY_VERIFY(!model.waveformLoading());
    QVERIFY(model.waveformLevels());
    model.setPosition(30.1);
    QCOMPARE(model.positionForEightCountMarkTime(), 30100ms);  // paused: exactly the shown position
    model.setIsPlaying(true);
    const us snapped = model.positionForEightCountMarkTime();
    // The strict upper limit proves that the mark moved back from 30.1 s towards the onset at
    // 30.02 s. The lower one catches a snap that overshoots.
    QVERIFY2(snapped < 30100ms && snapped > 29900ms, qPrintable(QString::number(snapped.count())));
  }

  // While playing, the shown position is the last accepted report plus the elapsed time minus the
  // analyzer delay, kept between 0 and the duration.
  void delayCompensationAndClock() {
    auto clock = std::make_shared<TvnManualClock>(1'000'000'000);
    TvnClock::setInstance(clock);
    CutStudioTimelineModel model;
    model.setDuration(180);
    model.setAnalyzerDelayMs(250);
    model.setPosition(10);
    QCOMPARE(model.visiblePosition(), 10s);  // paused: no compensation
    model.setIsPlaying(true);
    QCOMPARE(model.visiblePosition(), 9750ms);
    clock->advanceMs(100);
    // 10 s + 0.1 s elapsed - 0.25 s delay = 9.85 s.
    QCOMPARE(model.visiblePosition(), 9850ms);
    // A report within 240 ms keeps the anchor; one further away moves it.
    model.setPosition(10.2);
    // The report is compared with the position before compensation: 10.2 is 100 ms from 10.1 and
    // is ignored. Measured against the shown 9.85 s it would be 350 ms off and would move the
    // anchor.
    QCOMPARE(model.visiblePosition(), 9850ms);
    model.setPosition(11);
    // 11 s is 900 ms from 10.1 s, so playback restarts from there: 11 - 0.25 = 10.75 s.
    QCOMPARE(model.visiblePosition(), 10750ms);
    model.setPosition(0.1);
    QCOMPARE(model.visiblePosition(), 0us);  // never below 0
    // The arguments are delay, duration, playing and position. Paused, the delay is left out;
    // playing at 200 s, the 199.75 s are cut to the duration of 180 s.
    QCOMPARE(tvnCompensatedPlaybackPosition(250ms, 180s, false, 100ms), 100ms);
    QCOMPARE(tvnCompensatedPlaybackPosition(250ms, 180s, true, 200s), 180s);
  }

  void aLateWaveformOfTheOldPathIsIgnored() {
    QTemporaryDir dir;
    HeldNativeAudio native;
    CutStudioTimelineModel model;
    model.setDuration(100);
    const QString oldPath = makeFile(dir, "old.wav");
    model.setTrackPath(oldPath);
    QTRY_COMPARE(native.requests->size(), 1);
    // The path changes while the first request is still unanswered, so two loads are open at once.
    model.setTrackPath(makeFile(dir, "new.wav"));
    QVERIFY(model.waveformLoading());
    QTRY_COMPARE(native.requests->size(), 2);
    native.requests->at(0).result.success(HeldNativeAudio::reply(stepLevels(0.5)));
    // A load of the old path joined now ends after the model's own, which
    // waited for it first: by then the model has had the stale answer.
    QVERIFY(tvn::test::waitFor(TvnWaveformCache::instance().load(oldPath)).has_value());
    // The extra load shared the open request for the old path and did not start a third one.
    QCOMPARE(native.requests->size(), 2);
    QVERIFY(!model.waveformLevels());
    QVERIFY(model.waveformLoading());
    native.requests->at(1).result.success(HeldNativeAudio::reply(stepLevels(0.2)));
    QTRY_VERIFY(!model.waveformLoading());
    QVERIFY(model.waveformLevels());
    // 0.3 lies between the two onsets: the new waveform (0.2) is already loud there, the old one
    // (0.5) would still give 0.05.
    QCOMPARE(model.waveformLevels()->at(int(0.3 * TvnWaveformCache::kWaveformLength)), 0.9);
  }

  // --- the real view ----------------------------------------------------------------

  void scrubWithMouseAndTouchSeeksOnRelease() {
    tvn::test::QmlWindow window(1000, 300);
    QQuickItem *root = window.load(QStringLiteral(
        "CutStudioTimeline { width: 1000; height: 250; duration: 180; position: 60; showPlay: true; showReset: true;"
        " mainVolume: 80; volumeEditable: true }"));
    QVERIFY(root);
    // The signal belongs to the QML root, for which no C++ class is at hand, so the string form of
    // SIGNAL is needed.
    QSignalSpy seeks(root, SIGNAL(seekRequested(double)));
    auto *scrubber = window.find<QQuickItem>("cut-studio-timeline-scrubber");
    auto *hint = window.find<QQuickItem>("cut-studio-release-hint");
    QVERIFY(scrubber && hint);
    const QPointF origin = scrubber->mapToScene(QPointF(0, 0));
    const double w = scrubber->width();
    const QPoint start = (origin + QPointF(w / 2, scrubber->height() / 2)).toPoint();

    QTest::mousePress(&window.view(), Qt::LeftButton, {}, start);
    // Many small moves, as from a real hand, let the scrubber recognise a drag before the release.
    for (int dx = 10; dx <= int(w / 4); dx += 10) QTest::mouseMove(&window.view(), start + QPoint(dx, 0));
    QTRY_VERIFY(hint->isVisible());
    QCOMPARE(seeks.count(), 0);
    QTest::mouseRelease(&window.view(), Qt::LeftButton, {}, start + QPoint(int(w / 4), 0));
    QTRY_COMPARE(seeks.count(), 1);
    // A quarter of the width is 10 s of the 40 s window, so 60 - 10 = 50 s. The tolerance covers
    // rounding to whole pixels.
    QVERIFY(std::abs(seeks.at(0).at(0).toDouble() - 50.0) < 0.2);
    QTRY_VERIFY(!hint->isVisible());
    // Plays the part of the player's report. The touch drag below counts from 50 s.
    root->setProperty("position", 50.0);  // the player arrived

    // A finger scrubs the other way.
    QPointingDevice *touch = QTest::createTouchDevice();
    // The temporary sequence sends its event when it is destroyed, so each of these statements
    // delivers one touch event.
    QTest::touchEvent(&window.view(), touch).press(0, start);
    for (int dx = 10; dx <= int(w / 4); dx += 10) QTest::touchEvent(&window.view(), touch).move(0, start - QPoint(dx, 0));
    QTRY_VERIFY(hint->isVisible());
    QTest::touchEvent(&window.view(), touch).release(0, start - QPoint(int(w / 4), 0));
    QTRY_COMPARE(seeks.count(), 2);
    QVERIFY(std::abs(seeks.at(1).at(0).toDouble() - 60.0) < 0.2);
  }

  void zoomButtonsStopAtTheirLimits() {
    tvn::test::QmlWindow window(1000, 300);
    QQuickItem *root = window.load(QStringLiteral("CutStudioTimeline { width: 1000; height: 250; duration: 180 }"));
    QVERIFY(root);
    auto *zoomIn = window.find<QQuickItem>("cut-studio-zoom-in");
    auto *zoomOut = window.find<QQuickItem>("cut-studio-zoom-out");
    auto *label = window.find<QQuickItem>("cut-studio-zoom-window");
    // Four clicks reach the upper limit from level 0 and the rest must have no effect. On the way
    // out seven are needed and ten are sent.
    for (int i = 0; i < 6; ++i) window.click(zoomIn);
    // The narrowest normal window is 7.901 s, shown rounded.
    QCOMPARE(label->property("text").toString(), QStringLiteral("8 s"));
    QVERIFY(!zoomIn->isEnabled());
    for (int i = 0; i < 10; ++i) window.click(zoomOut);
    QCOMPARE(label->property("text").toString(), QStringLiteral("120 s"));
    QVERIFY(!zoomOut->isEnabled());
  }

  // Without its "1" button the eight-count pill shows only once there are
  // ones to count: before that it would be an empty circle.
  void eightCountPillWithoutMarkButtonWaitsForOnes() {
    tvn::test::QmlWindow window(1000, 300);
    QQuickItem *root = window.load(QStringLiteral("CutStudioTimeline { width: 1000; height: 250; duration: 180 }"));
    QVERIFY(root);
    auto *pill = window.find<QQuickItem>("cut-studio-eight-count-control");
    QVERIFY(!pill->isVisible());
    root->setProperty("eightCountAnchors", QVariantList{11.25, 15.0});
    QTRY_VERIFY(pill->isVisible());
    // 15.0 - 11.25 = 3.75 s between the ones, written with a decimal comma. Without the mark
    // button the text names the "1" itself; narrowBelow720AndTheViewsControls expects it left out
    // where the button is present.
    QCOMPARE(window.find<QQuickItem>("cut-studio-eight-count-label")->property("text").toString(),
             QStringLiteral("2× 1 · 3,75 s"));
  }

  void withoutDurationNothingReacts() {
    tvn::test::QmlWindow window(1000, 300);
    QQuickItem *root = window.load(QStringLiteral(
        "CutStudioTimeline { width: 1000; height: 250; duration: 0; showPlay: true; showReset: true; embedded: true }"));
    QVERIFY(root);
    QSignalSpy seeks(root, SIGNAL(seekRequested(double)));
    QSignalSpy plays(root, SIGNAL(togglePlayRequested()));
    QSignalSpy resets(root, SIGNAL(resetRequested()));
    auto *scrubber = window.find<QQuickItem>("cut-studio-timeline-scrubber");
    const QPoint centre = scrubber->mapToScene(QPointF(scrubber->width() / 2, scrubber->height() / 2)).toPoint();
    QTest::mousePress(&window.view(), Qt::LeftButton, {}, centre);
    QTest::mouseMove(&window.view(), centre + QPoint(200, 0));
    QTest::mouseRelease(&window.view(), Qt::LeftButton, {}, centre + QPoint(200, 0));
    for (const char *name : {"cut-studio-play-pause", "cut-studio-reset", "cut-studio-cue-set", "cut-studio-eight-count-mark"}) {
      auto *button = window.find<QQuickItem>(name);
      QVERIFY2(button && !button->isEnabled(), name);
      // Clicked although disabled, to show that the click really leads nowhere.
      window.click(button);
    }
    QTest::qWait(50);  // actions that must not come have no event to wait for
    QCOMPARE(seeks.count() + plays.count() + resets.count(), 0);
    // The cue and the anchors live in the view's model and have no signal counted here, so the
    // model is asked directly.
    auto *model = root->property("model").value<CutStudioTimelineModel *>();
    QVERIFY(!model->hasCue() && model->anchors().empty());
  }

  void narrowBelow720AndTheViewsControls() {
    tvn::test::QmlWindow window(800, 300);
    // The item's own width of 700 is what makes it narrow, not the 800 px window around it.
    QQuickItem *root = window.load(QStringLiteral(
        "CutStudioTimeline { width: 700; height: 250; duration: 180; position: 20; embedded: true; mainVolume: 40 }"));
    QVERIFY(root);
    QSignalSpy stored(root, SIGNAL(eightCountAnchorsEdited(QVariant)));
    auto *cueSet = window.find<QQuickItem>("cut-studio-cue-set");
    QCOMPARE(cueSet->property("label").toString(), QStringLiteral("CUE"));
    auto *volume = window.find<QQuickItem>("cut-studio-volume");
    QCOMPARE(volume->width(), 150.0);  // narrow, with at least 500 px for the row
    tap(window, cueSet);
    auto *jump = window.find<QQuickItem>("cut-studio-cue-jump");
    QTRY_VERIFY(jump->isVisible());
    QCOMPARE(jump->property("label").toString(), QStringLiteral("CUE 0:20"));
    auto *mark = window.find<QQuickItem>("cut-studio-eight-count-mark");
    auto *model = root->property("model").value<CutStudioTimelineModel *>();
    tap(window, mark);
    QCOMPARE(model->anchorCount(), 1);
    // 3.75 s after the first mark at 20 s, far enough to add a second one and not correct the
    // first.
    root->setProperty("position", 23.75);
    tap(window, mark);
    QCOMPARE(stored.count(), 2);
    QCOMPARE(model->anchorCount(), 2);
    auto *label = window.find<QQuickItem>("cut-studio-eight-count-label");
    QCOMPARE(label->property("text").toString(), QStringLiteral("2× · 3,75 s"));
    tap(window, window.find<QQuickItem>("cut-studio-eight-count-undo"));
    // Undo takes back the latest mark. A single one has no interval to show, so the label asks for
    // one more instead.
    QTRY_COMPARE(label->property("text").toString(), QStringLiteral("1× · NOCH 1"));
  }
};

// The class has no header, so this function is how code outside this file gets the test. The
// object has no parent, so the caller owns it.
QObject *makeTimelineTest() { return new TimelineTest; }

#include "tst_timeline.moc"
