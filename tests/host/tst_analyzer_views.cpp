// The host's analyzer views and the cut studio timeline bound to the rooms:
// the live analyzer's bars, the delay stepper's limits and typed values, and
// the host form of the timeline taking cuts, anchors and the volume rule from
// the rooms.

#include "host_cut_studio_timeline.h"
#include "host_test_access.h"
#include "host_test_support.h"
#include "tenvaro_desktop_page_state.h"
#include "tvn_analyzer.h"
#include "tvn_method_channel.h"
#include "tvn_test_support.h"

#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>

using tvn::Json;

namespace {

QImage paintLive(const QList<double> &bands, bool playing, int w = 480, int h = 56) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintLiveAnalyzer(painter, QSizeF(w, h), bands, playing);
  return image;
}

// Rows from the bottom that hold colour in column x.
int barHeight(const QImage &image, int x) {
  int rows = 0;
  for (int y = image.height() - 1; y >= 0 && qAlpha(image.pixel(x, y)) > 0; --y) ++rows;
  return rows;
}

// Taps far enough apart that none is taken for a double tap, whose window runs
// on the real clock.
void tap(tvn::test::QmlWindow &window, QQuickItem *item) {
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  window.click(item);
}

}  // namespace

class AnalyzerViewsTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_root;

 private slots:
  void init() { tvn::test::failOnQmlWarnings(); }

  void liveBarsAndTheirPausedHeight() {
    const QList<double> full(18, 1.0);
    const QImage playing = paintLive(full, true);
    const QImage paused = paintLive(full, false);
    QCOMPARE(barHeight(playing, 5), 56);
    // Paused: 18 % of the height, in the dimmed green.
    QCOMPARE(barHeight(paused, 5), 10);
    QVERIFY(qAlpha(paused.pixel(5, 55)) < qAlpha(playing.pixel(5, 55)) / 4);
    // No bands, no bars; the band at floor(i / 48 * count) without blending.
    QCOMPARE(paintLive({}, true), paintLive(QList<double>(18, 0.0), true));
    QList<double> steps{0.25, 0.5, 1.0};
    const QImage stepped = paintLive(steps, true);
    QCOMPARE(barHeight(stepped, 5), 14);     // bar 0 -> band 0
    QCOMPARE(barHeight(stepped, 165), 28);   // bar 16 -> band 1
    QCOMPARE(barHeight(stepped, 325), 56);   // bar 32 -> band 2
  }

  void liveChangesEaseOver46Ms() {
    TvnAnalyzer analyzer;
    analyzer.setBands({0.2, 0.2});
    QTRY_COMPARE(analyzer.shownBands(), (QList<double>{0.2, 0.2}));
    analyzer.setBands({1.0, 1.0});
    const double early = analyzer.shownBands().at(0);
    QVERIFY(early < 1.0);
    QTRY_COMPARE(analyzer.shownBands(), (QList<double>{1.0, 1.0}));
    // Another band count is shown at once.
    analyzer.setBands({0.5, 0.5, 0.5});
    QCOMPARE(analyzer.shownBands(), (QList<double>{0.5, 0.5, 0.5}));
  }

  void stepperLimitsTypedValuesAndFocusOut() {
    tvn::test::QmlWindow window(800, 200);
    QQuickItem *root = window.load(QStringLiteral(
        "Item { width: 800; height: 200; property alias stepper: s; property var reported: []\n"
        "  AnalyzerDelayStepper { id: s; width: 600; valueMs: 0\n"
        "    onValueEdited: (v) => { reported = reported.concat([v]); valueMs = v } }\n"
        "  TextField { objectName: \"elsewhere\"; y: 120; width: 100 } }"));
    QVERIFY(root);
    auto reported = [&] { return root->property("reported").toList(); };
    auto *stepper = root->property("stepper").value<QQuickItem *>();
    auto *minus100 = window.find<QQuickItem>("analyzer-delay-minus-100");
    auto *minus10 = window.find<QQuickItem>("analyzer-delay-minus-10");
    auto *plus10 = window.find<QQuickItem>("analyzer-delay-plus-10");
    auto *plus100 = window.find<QQuickItem>("analyzer-delay-plus-100");
    auto *field = window.find<QQuickItem>("analyzer-delay-field");
    QVERIFY(!minus100->isEnabled() && !minus10->isEnabled() && plus10->isEnabled());
    tap(window, plus100);
    QCOMPARE(reported(), QVariantList{100});
    stepper->setProperty("valueMs", 2000);
    QCOMPARE(field->property("text").toString(), QStringLiteral("2000"));
    QVERIFY(!plus10->isEnabled() && !plus100->isEnabled() && minus10->isEnabled());

    // Typed values are read whole, then limited.
    const QList<std::pair<QString, int>> typed{{"2500", 2000}, {"99999999999", 2000}, {"0042", 42}};
    for (const auto &[text, expected] : typed) {
      tap(window, field);
      QTRY_VERIFY(field->hasActiveFocus());
      QTest::keySequence(&window.view(), QKeySequence::SelectAll);
      for (const QChar ch : text) QTest::keyClick(&window.view(), ch.toLatin1());
      QTest::keyClick(&window.view(), Qt::Key_Return);
      QTRY_COMPARE(reported().last().toInt(), expected);
      QCOMPARE(field->property("text").toString(), QString::number(expected));
    }

    // A cleared field left by a tap elsewhere shows the current value again and reports it.
    tap(window, field);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keySequence(&window.view(), QKeySequence::SelectAll);
    QTest::keyClick(&window.view(), Qt::Key_Backspace);
    QCOMPARE(field->property("text").toString(), QString());
    const qsizetype before = reported().size();
    tap(window, window.find<QQuickItem>("elsewhere"));
    QTRY_VERIFY(reported().size() > before);
    QCOMPARE(reported().last().toInt(), 42);
    QCOMPARE(field->property("text").toString(), QStringLiteral("42"));
  }

  void hostTimelineTakesItsValuesFromTheRooms() {
    m_root = tvn::test::host::isolatedHost();
    TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel,
                                             [](const TvnMethodCall &, const TvnMethodResult &r) { r.success({}); });
    auto host = std::make_unique<TenvaroDesktopPageState>();
    host->initState();
    TvnTestAccess::setTeams(
        *host->teams(),
        {TvnTeam::fromJson(Json::parse(R"json({"id":"a","name":"A","eightCountAnchors":[10.0,14.0],
          "segments":[{"name":"Intro","start":1.5,"end":9.0},{"name":"Stunts","start":9.0,"end":null}]})json"))},
        "a");
    tvn::test::QmlWindow window(1280, 300);
    QQuickItem *root = window.load(QStringLiteral("HostCutStudioTimeline { width: 1200; height: 250 }"));
    QVERIFY(root);
    root->setProperty("host", QVariant::fromValue(host.get()));
    auto *model = root->property("model").value<CutStudioTimelineModel *>();
    QCOMPARE(model->anchorSeconds(), (QList<double>{10.0, 14.0}));
    QCOMPARE(model->paintInputs().segments->size(), std::size_t(2));
    QCOMPARE(model->paintInputs().segments->at(0).name, QStringLiteral("Intro"));
    QVERIFY(!model->paintInputs().segments->at(1).end.has_value());
    auto *binding = root->findChild<TvnHostCutStudioTimeline *>();
    QVERIFY(binding && binding->registered());
    // While shown it is the page's source of a new "1".
    QCOMPARE(host->cuts()->eightCountMarkSource(), static_cast<TvnEightCountMarkSource *>(model));
    // The view's own edits are stored for the current program and come back from the room.
    model->undoEightCountOne();
    QTRY_COMPARE(binding->eightCountAnchors(), QList<double>{10.0});
    QCOMPARE(host->teams()->currentTeam()->activeMainProgram().eightCountAnchors, TvnAnchors{std::chrono::seconds(10)});
    QVERIFY(binding->volumeEditable());
    // The volume bar takes no change while the count-master plays.
    TvnTestAccess::setPlaying(*host->playback(), false, false, true, false);
    QVERIFY(!binding->volumeEditable());
    QVERIFY(!window.find<QQuickItem>("cut-studio-volume")->property("editable").toBool());
    root->setVisible(false);
    QVERIFY(!binding->registered());
    QCOMPARE(host->cuts()->eightCountMarkSource(), nullptr);
    root->setVisible(true);
    QCOMPARE(host->cuts()->eightCountMarkSource(), static_cast<TvnEightCountMarkSource *>(model));
    // A timeline that goes away takes its registration with it.
    delete root;
    QCOMPARE(host->cuts()->eightCountMarkSource(), nullptr);
    TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel, {});
  }
};

QObject *makeAnalyzerViewsTest() { return new AnalyzerViewsTest; }

#include "tst_analyzer_views.moc"
