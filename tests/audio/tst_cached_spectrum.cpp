// The analyzer drawn from the cached spectrum: which frame it shows for a
// position and delay, when reports re-anchor its clock, that a file without a
// spectrum draws nothing, and the dimmed bars while paused.

#include "tvn_cached_spectrum_analyzer.h"
#include "tvn_clock.h"
#include "tvn_method_channel.h"
#include "tvn_test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

// Frame i has every band at (i + 1) * 10 / 255.
QVariantMap replyWithFrames(int frames) {
  QVariantList waveform;
  for (int i = 0; i < TvnWaveformCache::kWaveformLength; ++i) waveform << 0.5;
  QByteArray spectrum;
  for (int f = 0; f < frames; ++f) spectrum.append(QByteArray(18, char((f + 1) * 10)));
  QVariantMap reply{{"waveform", waveform}, {"spectrumBandCount", 18}, {"spectrumIntervalMs", 50}};
  if (frames > 0) reply.insert("spectrum", spectrum);
  return reply;
}

QString makeFile(const QTemporaryDir &dir, const QString &name) {
  const QString path = dir.filePath(name);
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(QByteArray(2048, 'y'));
  return path;
}

QImage paintBands(const QList<double> &bands, double scale) {
  QImage image(480, 56, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  paintCachedSpectrum(painter, image.size(), bands, Qt::green, scale);
  return image;
}

}  // namespace

class CachedSpectrumTest : public QObject {
  Q_OBJECT
  std::shared_ptr<TvnManualClock> m_clock;
  int m_frames = 40;
  int m_asked = 0;  // requests that reached the native side

 private slots:
  void init() {
    tvn::test::failOnQmlWarnings();
    m_clock = std::make_shared<TvnManualClock>(5'000'000'000);
    TvnClock::setInstance(m_clock);
    TvnMethodChannels::instance().setHandler(
        kTvnNativeAudioChannel,
        [this](const TvnMethodCall &, const TvnMethodResult &r) {
          ++m_asked;
          r.success(replyWithFrames(m_frames));
        });
  }
  void cleanup() {
    TvnClock::setInstance(nullptr);
    TvnMethodChannels::instance().setHandler(kTvnNativeAudioChannel, {});
  }

  void delayedPositionNeverBeforeTheFirstFrame() {
    QTemporaryDir dir;
    TvnCachedSpectrumAnalyzer analyzer;
    analyzer.setDuration(10);
    analyzer.setPath(makeFile(dir, "a.wav"));
    QTRY_VERIFY(analyzer.hasSpectrum());
    analyzer.setDelayMs(500);
    analyzer.setPosition(0.3);
    QCOMPARE(analyzer.currentBands(), QList<double>(18, 10 / 255.0));  // frame 0
    analyzer.setDelayMs(0);
    analyzer.setPosition(1.0);
    QCOMPARE(analyzer.currentBands(), QList<double>(18, 210 / 255.0));  // frame 20
  }

  void reportsReanchorOnlyPast140Ms() {
    TvnCachedSpectrumAnalyzer analyzer;
    analyzer.setDuration(100);
    analyzer.setPosition(10);
    analyzer.setIsPlaying(true);
    m_clock->advanceMs(1000);
    QCOMPARE(analyzer.effectivePosition(), 11s);
    analyzer.setPosition(11.1);  // 100 ms away: kept
    QCOMPARE(analyzer.effectivePosition(), 11s);
    analyzer.setPosition(11.15);  // 150 ms away: re-anchored
    QCOMPARE(analyzer.effectivePosition(), 11150ms);
    m_clock->advanceMs(100000);
    QCOMPARE(analyzer.effectivePosition(), 100s);  // never past the track
  }

  void noSpectrumNoBarsAndAStaleLoadIsDropped() {
    QTemporaryDir dir;
    m_frames = 0;
    TvnCachedSpectrumAnalyzer analyzer;
    QSignalSpy loaded(&analyzer, &TvnCachedSpectrumAnalyzer::analysisChanged);
    analyzer.setPath(makeFile(dir, "short.wav"));
    QTRY_COMPARE(loaded.count(), 1);  // the load has ended, with no spectrum
    QVERIFY(!analyzer.hasSpectrum());
    QVERIFY(analyzer.currentBands().isEmpty());
    QCOMPARE(paintBands({}, 1.0), paintBands(QList<double>(18, 0.0), 1.0));
    // A path changed while its load runs: only the newer answer counts.
    m_frames = 40;
    const QString stale = makeFile(dir, "b.wav");
    const int asked = m_asked;
    analyzer.setPath(stale);
    analyzer.setPath(QString());
    QTRY_COMPARE(m_asked, asked + 1);
    // A load of the same path joined now ends after the analyzer's, which
    // waited for it first: by then the analyzer has had the stale answer.
    QVERIFY(tvn::test::waitFor(TvnWaveformCache::instance().loadAnalysis(stale)).has_value());
    QCOMPARE(m_asked, asked + 1);
    QVERIFY(!analyzer.hasSpectrum());
  }

  void pausedBarsAt18Percent() {
    const QImage full = paintBands(QList<double>(18, 1.0), 1.0);
    const QImage paused = paintBands(QList<double>(18, 1.0), 0.18);
    auto height = [](const QImage &image) {
      int rows = 0;
      for (int y = image.height() - 1; y >= 0 && qAlpha(image.pixel(3, y)) > 0; --y) ++rows;
      return rows;
    };
    QCOMPARE(height(full), 56);
    QCOMPARE(height(paused), 10);
  }
};

QObject *makeCachedSpectrumTest() { return new CachedSpectrumTest; }

#include "tst_cached_spectrum.moc"
