// The live analyzer of the main deck: 18 band levels computed from the playback
// position and the main volume, at most one update per 30 ms, optionally
// delayed, smoothed with a fast rise and a slower fall.

#include "playback_engine.h"

#include "tvn_clock.h"

#include <algorithm>
#include <cmath>

void TvnPlaybackEngine::setMainLiveAnalyzerBands(const QList<double> &bands) {
  if (bands == m_liveAnalyzerBands) return;
  m_liveAnalyzerBands = bands;
  emit liveAnalyzerBandsChanged();
}

// Computes the bands from time and volume alone, so equal inputs give equal bands. Each band mixes
// a fast sine (share 0.52) and a slow one (0.3) over a base of 0.18, which keeps the mix between
// 0.18 and 1 before shape and level scale it.
QList<double> TvnPlaybackEngine::fallbackAnalyzerBands(std::chrono::microseconds position) const {
  const double t = double(position.count() / 1000) / 1000.0;
  const double volume = std::clamp(m_playback.volMain / 100.0, 0.0, 1.0);
  // The exponent below 1 lifts quiet settings: volume 0.25 gives a level of about 0.54.
  const double level = volume == 1.0 ? 1.0 : std::pow(volume, 0.45);
  QList<double> bands;
  bands.reserve(18);
  for (int i = 0; i < 18; ++i) {
    const double b = i + 1;
    const double s1 = std::sin((0.33 * b + 7.5) * t + 1.7 * b);
    const double s2 = std::sin((0.07 * b + 1.9) * t + 0.51 * b);
    // Distance from the centre of the 18 bands: i = 8 gives 0.5 and a weight of about 0.97, i = 0
    // gives 8.5 and about 0.42.
    const double c = std::fabs(i - 8.5);
    const double value =
        ((s1 * 0.5 + 0.5) * 0.52 + 0.18 + (s2 * 0.5 + 0.5) * 0.3) * ((1 - c / 9.5) * 0.65 + 0.35) * level;
    bands.push_back(std::clamp(value, 0.02, 0.96));
  }
  return bands;
}

void TvnPlaybackEngine::handleSpectrumBands(const QList<double> &bands) {
  if (bands.isEmpty()) return;
  const QDateTime now = TvnClock::instance().now();
  // Bands arriving too early are dropped, not queued.
  if (m_playback.lastAnalyzerBandsAt && m_playback.lastAnalyzerBandsAt->msecsTo(now) < 30) return;
  m_playback.lastAnalyzerBandsAt = now;
  if (m_settings.value(tvn::settings::analyzerDelayMs) > 0) {
    // Captured now and compared when the timer fires, so changing the engine's token discards
    // bands still waiting.
    const int token = m_playback.analyzerDelayToken;
    QPointer<TvnPlaybackEngine> self(this);
    QTimer::singleShot(m_settings.value(tvn::settings::analyzerDelayMs), this, [self, token, bands] {
      if (!self || self->m_ended || self->m_playback.analyzerDelayToken != token) return;
      self->displayAnalyzerBands(bands);
    });
    return;
  }
  displayAnalyzerBands(bands);
}

void TvnPlaybackEngine::displayAnalyzerBands(const QList<double> &bands) {
  // An empty list also counts as silent, but a single NaN does not.
  const bool silent = std::all_of(bands.begin(), bands.end(), [](double v) { return !std::isnan(v) && v <= 0.001; });
  if (silent) {
    // Without history the next audible bands appear at full height instead of rising from old
    // values.
    m_playback.smoothedAnalyzerBands.clear();
    if (!(!m_ended && m_liveAnalyzerBands.isEmpty())) setMainLiveAnalyzerBands({});
    return;
  }
  const QList<double> smoothed = smoothAnalyzerBands(bands);
  if (!m_ended) setMainLiveAnalyzerBands(smoothed);
}

QList<double> TvnPlaybackEngine::smoothAnalyzerBands(const QList<double> &bands) {
  auto &previous = m_playback.smoothedAnalyzerBands;
  QList<double> result;
  if (previous.size() == std::size_t(bands.size())) {
    result.reserve(bands.size());
    for (qsizetype i = 0; i < bands.size(); ++i) {
      const double prev = previous[std::size_t(i)];
      const double next = bands[i];
      // A rise from 0.2 to 0.7 lands at 0.68, a fall from 0.7 to 0.2 at 0.36.
      const double factor = next > prev ? 0.96 : 0.68;
      result.push_back(std::clamp(prev + (next - prev) * factor, 0.0, 1.0));
    }
  } else {
    result = bands;
  }
  previous.assign(result.begin(), result.end());
  return result;
}
