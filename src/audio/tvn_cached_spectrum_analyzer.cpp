/*
 * Draws a cached spectrum as a row of bars at an estimated playback position. Reported positions
 * move an anchor, a position paired with a clock reading, and painting adds the clock time passed
 * since then while playing, takes off the output delay and asks the analysis for the bands there.
 * A new path starts a detached load, whose answer counts if the generation counter has not moved
 * meanwhile. While playing, the window's frame signal asks for repaints, so the bars move between
 * reports.
 */
#include "tvn_cached_spectrum_analyzer.h"

#include "tvn_async.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"

#include <QQuickWindow>
#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;

void paintCachedSpectrum(QPainter &painter, QSizeF size, const QList<double> &bands, QColor colour, double scale) {
  const double w = size.width(), h = size.height();
  if (bands.isEmpty() || !(w > 0) || !(h > 0)) return;
  const double slot = w / 48;
  // Leaves a gap of one unit between bars; in a slot narrower than 2 the bar stays 1 wide rather
  // than vanishing.
  const double barWidth = std::max(1.0, slot - 1);
  const int n = int(bands.size());
  for (int i = 0; i < 48; ++i) {
    // Bar 0 lands on the first band and bar 47 on the last. With 18 bands, bar 10 gives p = 17 *
    // 10 / 47 = 3.62, so it blends 38 % of band 3 with 62 % of band 4.
    const double p = double(n - 1) * i / 47;
    const int f = int(std::floor(p));
    const double a = bands[f], b = bands[std::min(f + 1, n - 1)];
    double value = (a + (b - a) * (p - f)) * scale;
    // Must come before the clamp, which would turn an infinite value into a full-height bar.
    if (!std::isfinite(value)) value = 0;
    value = std::clamp(value, 0.0, 1.0);
    if (value > 0.001) painter.fillRect(QRectF(i * slot, h - value * h, barWidth, value * h), colour);
  }
}

TvnCachedSpectrumAnalyzer::TvnCachedSpectrumAnalyzer(QQuickItem *parent) : QQuickPaintedItem(parent) {
  m_anchorTime = TvnClock::instance().monotonicMicroseconds();
}

TvnCachedSpectrumAnalyzer::~TvnCachedSpectrumAnalyzer() { ++m_loadGeneration; }

TvnCachedSpectrumAnalyzer::us TvnCachedSpectrumAnalyzer::fromSeconds(double seconds) {
  if (!std::isfinite(seconds)) return 0us;
  // The limit keeps the product at 9.0e15 or below, which fits 64 bits and which a double still
  // holds to the microsecond.
  return us(tvn::roundHalfAwayFromZero(tvn::clampFinite(seconds, -9.0e9, 9.0e9) * 1e6));
}

void TvnCachedSpectrumAnalyzer::reanchor() {
  m_anchor = m_position;
  m_anchorTime = TvnClock::instance().monotonicMicroseconds();
}

void TvnCachedSpectrumAnalyzer::reanchorIfDrifted() {
  // Small differences leave the anchor alone, so uneven reports do not make the bars jump. With an
  // estimate of 10.000 s, a report of 10.100 s is merely stored, while one of 10.200 s moves the
  // anchor.
  if (std::chrono::abs(m_position - effectivePosition()) > 140ms) reanchor();
}

void TvnCachedSpectrumAnalyzer::setPath(const QString &path) {
  if (path == m_path) return;
  m_path = path;
  reanchor();
  loadAnalysis();
  updateTicker();
  emit inputsChanged();
}

void TvnCachedSpectrumAnalyzer::setPosition(double seconds) {
  const us p = fromSeconds(seconds);
  if (p == m_position) return;
  m_position = p;
  reanchorIfDrifted();
  emit inputsChanged();
  update();
}

void TvnCachedSpectrumAnalyzer::setDuration(double seconds) {
  const us d = fromSeconds(seconds);
  if (d == m_duration) return;
  m_duration = d;
  reanchor();
  emit inputsChanged();
  update();
}

void TvnCachedSpectrumAnalyzer::setIsPlaying(bool playing) {
  if (playing == m_playing) return;
  m_playing = playing;
  // Restarts the clock from now; without it, the time spent paused would be added to the position
  // on resuming.
  reanchor();
  updateTicker();
  emit inputsChanged();
  update();
}

void TvnCachedSpectrumAnalyzer::setDelayMs(int ms) {
  if (ms == m_delayMs) return;
  m_delayMs = ms;
  emit inputsChanged();
  update();
}

void TvnCachedSpectrumAnalyzer::setActiveColor(const QColor &c) {
  if (c == m_activeColor) return;
  m_activeColor = c;
  emit inputsChanged();
  update();
}

void TvnCachedSpectrumAnalyzer::setIdleColor(const QColor &c) {
  if (c == m_idleColor) return;
  m_idleColor = c;
  emit inputsChanged();
  update();
}

TvnCachedSpectrumAnalyzer::us TvnCachedSpectrumAnalyzer::effectivePosition() const {
  us p = m_anchor;
  if (m_playing) p += us(TvnClock::instance().monotonicMicroseconds() - m_anchorTime);
  if (p.count() < 0) p = 0us;
  // A duration of zero means the length is not known, so there is no upper limit then.
  if (m_duration.count() > 0 && p > m_duration) p = m_duration;
  return p;
}

QList<double> TvnCachedSpectrumAnalyzer::currentBands() const {
  if (!m_analysis) return {};
  const us p = std::max(0us, effectivePosition() - std::chrono::milliseconds(std::max(0, m_delayMs)));
  return m_analysis->spectrumAt(p);
}

// While playing, every frame of the window asks for a new picture.
void TvnCachedSpectrumAnalyzer::updateTicker() {
  // Dropping the old connection first keeps repeated calls from stacking up repaints, and lets go
  // of a window the item has left.
  disconnect(m_frameConnection);
  if (m_playing && window())
    m_frameConnection = connect(window(), &QQuickWindow::afterAnimating, this, [this] { update(); });
  update();
}

void TvnCachedSpectrumAnalyzer::itemChange(ItemChange change, const ItemChangeData &value) {
  QQuickPaintedItem::itemChange(change, value);
  if (change == ItemSceneChange) updateTicker();
}

void TvnCachedSpectrumAnalyzer::loadAnalysis() {
  // Raised even when the new path is empty, so a load still running for the former path is ignored
  // when it ends.
  const int generation = ++m_loadGeneration;
  if (m_analysis) {
    m_analysis.reset();
    emit analysisChanged();
    update();
  }
  const QString path = m_path.trimmed();
  if (path.isEmpty()) return;
  tvn::startDetached(runLoad(generation, path), QStringLiteral("cached spectrum"));
}

QCoro::Task<> TvnCachedSpectrumAnalyzer::runLoad(int generation, QString path) {
  QPointer<TvnCachedSpectrumAnalyzer> self(this);
  auto pending = TvnWaveformCache::instance().loadAnalysis(path);
  const std::optional<TvnCachedAudioAnalysis> analysis = co_await pending;
  // The item may have been destroyed or given another path during the await, so both are checked
  // before its members are touched.
  if (!self || self->m_loadGeneration != generation) co_return;
  if (analysis && analysis->hasSpectrum())
    self->m_analysis = analysis;
  else
    self->m_analysis.reset();
  emit self->analysisChanged();
  self->update();
}

void TvnCachedSpectrumAnalyzer::paint(QPainter *painter) {
  paintCachedSpectrum(*painter, size(), currentBands(), m_playing ? m_activeColor : m_idleColor, m_playing ? 1.0 : 0.18);
}
