/*
 * Turns the bound inputs into the eight and count the badge shows. The setters for anchors,
 * position and duration end in recompute(), which asks the grid for the current position and
 * signals only when the eight or the count moved. A new path or duration also starts an
 * asynchronous read of the waveform levels. Until its answer arrives m_contentStartReady is false
 * and the badge shows no position. m_loadGeneration ties each answer to the load that is still
 * current.
 */
#include "eight_count_badge_state.h"

#include "cut_controls.h"
#include "eight_count_grid.h"
#include "tvn_async.h"
#include "tvn_waveform_cache.h"

#include <QPointer>
#include <cmath>

using std::chrono::microseconds;

TvnEightCountBadgeState::TvnEightCountBadgeState(QObject *parent)
    : QObject(parent), m_loadLevels([](QString path) { return TvnWaveformCache::instance().load(path); }) {}

TvnEightCountBadgeState::~TvnEightCountBadgeState() {
  // A load still running finds another generation and changes nothing.
  ++m_loadGeneration;
}

void TvnEightCountBadgeState::componentComplete() {
  // QML assigns the initial properties one by one before this call, and startContentStartLoad()
  // does nothing until the flag is set. So one load starts with both the path and the duration in
  // place.
  m_complete = true;
  startContentStartLoad();
}

microseconds TvnEightCountBadgeState::toMicros(double seconds) {
  // NaN would pass through the clamp below, and llround has no defined result for it. The clamp
  // keeps the product within 1e15, well inside 64 bits: 1.25 s gives 1250000.
  if (!std::isfinite(seconds)) return microseconds(0);
  return microseconds(std::llround(std::clamp(seconds, -1e9, 1e9) * 1e6));
}

void TvnEightCountBadgeState::setAnchors(const QVariantList &anchors) {
  if (anchors == m_anchorSeconds) return;
  m_anchorSeconds = anchors;
  m_anchors = TvnCutControls::anchorsFromSeconds(anchors);
  emit anchorsChanged();
  recompute();
}

void TvnEightCountBadgeState::setPosition(double seconds) {
  if (seconds == m_position) return;
  m_position = seconds;
  emit positionChanged();
  recompute();
}

void TvnEightCountBadgeState::setDuration(double seconds) {
  if (seconds == m_duration) return;
  m_duration = seconds;
  emit durationChanged();
  startContentStartLoad();
  recompute();
}

void TvnEightCountBadgeState::setTrackPath(const QString &path) {
  if (path == m_trackPath) return;
  m_trackPath = path;
  emit trackPathChanged();
  startContentStartLoad();
}

void TvnEightCountBadgeState::setPlaying(bool playing) {
  if (playing == m_playing) return;
  m_playing = playing;
  emit playingChanged();
  // Pausing or resuming changes pop() but neither the eight nor the count, so recompute() would
  // not move the key.
  ++m_animationKey;
  emit animationKeyChanged();
  emit displayChanged();
}

void TvnEightCountBadgeState::startContentStartLoad() {
  if (!m_complete) return;
  const std::pair<QString, double> key{m_trackPath, m_duration};
  if (m_loadedFor == key) return;
  m_loadedFor = key;
  // Raised for an empty path too, so that a load still running for the former track is outdated.
  const int generation = ++m_loadGeneration;
  const QString path = m_trackPath.trimmed();
  m_contentStart.reset();
  // Without a path there is nothing to wait for: the grid is then laid with no known start of the
  // music.
  m_contentStartReady = path.isEmpty();
  recompute();
  // recompute() stays silent when eight and count are unchanged, but contentStartReady may have
  // flipped.
  emit displayChanged();
  if (path.isEmpty()) return;
  tvn::startDetached(loadContentStart(generation, path), QStringLiteral("eight-count badge content start"));
}

QCoro::Task<> TvnEightCountBadgeState::loadContentStart(int generation, QString path) {
  QPointer<TvnEightCountBadgeState> self(this);
  auto loading = m_loadLevels(path);
  const std::optional<QList<double>> levels = co_await loading;
  // The object may be gone after the await, so this is tested before any member is read.
  if (!tvn::stillAlive(self) || m_loadGeneration != generation) co_return;
  // m_duration is still the one this load was started for, since a changed duration would have
  // raised the generation.
  m_contentStart = levels ? tvnWaveformAudioStart(*levels, toMicros(m_duration)) : std::nullopt;
  m_contentStartReady = true;
  recompute();
  emit displayChanged();
}

void TvnEightCountBadgeState::recompute() {
  std::optional<TvnEightCountPosition> at;
  if (m_contentStartReady)
    at = tvnEightCountAtPosition(m_anchors, m_contentStart, toMicros(m_position), toMicros(m_duration));
  const int block = at ? at->blockNumber : 0;
  const int count = at ? at->count : 0;
  // Position updates within one count end here: moving on inside count 3 of eight 5 must not
  // restart the animation.
  if (block == m_block && count == m_count) return;
  m_block = block;
  m_count = count;
  ++m_animationKey;
  emit animationKeyChanged();
  emit displayChanged();
}

QString TvnEightCountBadgeState::blockText() const {
  return m_block > 0 ? QString::number(m_block) + QLatin1Char('.') : QStringLiteral("–");
}

QString TvnEightCountBadgeState::countText() const {
  return m_count > 0 ? QString::number(m_count) : QStringLiteral("–");
}

QString TvnEightCountBadgeState::accessibleName() const {
  if (m_block <= 0) return QStringLiteral("8er-Zähler wartet auf den Liedanfang");
  return QStringLiteral("8er %1, Count %2").arg(m_block).arg(m_count);
}
