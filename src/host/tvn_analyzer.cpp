/*
 * Draws 48 level bars and eases them from one band list to the next. New bands take the values on
 * screen as their start and restart the ticker; each tick stores its progress and asks for a
 * repaint, which blends start and target by that progress.
 */
#include "tvn_analyzer.h"
#include "tvn_theme_tokens.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>

void paintLiveAnalyzer(QPainter &painter, QSizeF size, const QList<double> &bands, bool playing) {
  const double w = size.width(), h = size.height();
  if (!(w > 0) || !(h > 0)) return;
  const double slot = w / 48;
  const double barWidth = std::max(1.0, slot - 1);
  QColor colour = QColor::fromRgba(tvn::theme::accentGreen);
  colour.setAlphaF(playing ? 0.92f : 0.10f);
  const int count = int(bands.size());
  for (int i = 0; i < 48; ++i) {
    // With 24 bands, bars 0 and 1 both show band 0 and bar 47 shows band 23.
    double value = count > 0 ? bands[std::min(count - 1, int(std::floor(double(i) / 48 * count)))] : 0.0;
    // Has to come before the clamp, which would let NaN through.
    if (!std::isfinite(value)) value = 0;
    if (!playing) value *= 0.18;
    value = std::clamp(value, 0.0, 1.0);
    if (value > 0.001) painter.fillRect(QRectF(i * slot, h - value * h, barWidth, value * h), colour);
  }
}

TvnAnalyzer::TvnAnalyzer(QQuickItem *parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  m_ticker.setDuration(46);
  m_ticker.setStartValue(0.0);
  m_ticker.setEndValue(1.0);
  connect(&m_ticker, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
    m_tick = v.toDouble();
    update();
  });
}

void TvnAnalyzer::setIsPlaying(bool playing) {
  if (playing == m_playing) return;
  m_playing = playing;
  emit isPlayingChanged();
  update();
}

void TvnAnalyzer::setBands(const QList<double> &bands) {
  if (bands == m_bands) return;
  // Read before the lists change, because the blend is worked out from the old ones.
  const QList<double> shown = shownBands();
  m_bands = bands;
  m_target = bands;
  m_start = shown.size() == bands.size() ? shown : bands;
  // A running animation ignores start(), so it is stopped first.
  m_ticker.stop();
  m_tick = 0;
  m_ticker.start();
  emit bandsChanged();
  update();
}

QList<double> TvnAnalyzer::shownBands() const {
  if (m_target.isEmpty() || m_start.size() != m_target.size() || m_tick >= 1.0) return m_target;
  // Halfway, e is 0.875: a bar going from 0.2 to 0.6 already stands at 0.55.
  const double e = 1 - std::pow(1 - m_tick, 3);  // ease-out cubic
  QList<double> out(m_target.size());
  for (qsizetype i = 0; i < m_target.size(); ++i) out[i] = m_start[i] + (m_target[i] - m_start[i]) * e;
  return out;
}

void TvnAnalyzer::paint(QPainter *painter) {
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(0, 0, width(), height()), 4, 4);
  painter->setClipPath(rounded);
  paintLiveAnalyzer(*painter, size(), shownBands(), m_playing);
}
