/*
 * Keeps the state behind a scrolling track timeline and hands painters a snapshot of it. Playback
 * reports set an anchor from which a monotonic clock extrapolates the position between reports; a
 * preview from a drag, a tap or a cue jump overrides that clock until playback arrives or a timer
 * runs out. Seeks and edited eight-count marks leave as signals, and the owner's answers come back
 * through the setters. Cuts, marks and waveform levels are shared immutable lists, replaced rather
 * than changed. The waveform loads in a coroutine guarded by a generation number.
 */
#include "cut_studio_timeline_model.h"

#include "eight_count_grid.h"
#include "time_format.h"
#include "tvn_async.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"
#include "tvn_waveform_cache.h"

#include <QJSValue>
#include <QSequentialIterable>
#include <cmath>

using std::chrono::microseconds;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

namespace {
constexpr microseconds kReanchorDrift = 240ms;
constexpr microseconds kPreviewArrival = 300ms;
constexpr milliseconds kPreviewHold = 900ms;
constexpr microseconds kReplaceDistance = 1200ms;

std::int64_t wholeMsOf(microseconds t) { return t.count() / 1000; }
}  // namespace

// The delay is subtracted only when compensating: with 200 ms, 10.0 s becomes 9.8 s and 0.1 s
// becomes 0. A track length of zero sets no upper limit.
microseconds tvnCompensatedPlaybackPosition(microseconds delay, microseconds trackLength, bool compensate,
                                            microseconds position) {
  microseconds p = position;
  if (compensate && delay.count() > 0) p -= delay;
  if (p.count() < 0) return 0us;
  if (trackLength.count() > 0 && p > trackLength) return trackLength;
  return p;
}

CutStudioTimelineModel::CutStudioTimelineModel(QObject *parent)
    : QObject(parent), m_segments(std::make_shared<const TvnSegments>()),
      m_anchors(std::make_shared<const std::vector<us>>()) {
  m_anchorTime = now();
  m_previewTimer.setSingleShot(true);
  m_previewTimer.setInterval(kPreviewHold);
  // Fallback for a seek that playback never confirms: the preview gives way to the clock. During a
  // drag it stays, because the finger still decides the position.
  connect(&m_previewTimer, &QTimer::timeout, this, [this] {
    if (!m_dragging) setPreview(std::nullopt);
  });
}

CutStudioTimelineModel::~CutStudioTimelineModel() {
  // A load finishing later finds the generation moved on.
  ++m_waveformGeneration;
  m_previewTimer.stop();
}

microseconds CutStudioTimelineModel::fromSeconds(double seconds) {
  // Times from QML that are not numbers count as 0.
  if (!std::isfinite(seconds)) return 0us;
  // The clamp keeps the product at 9e15 microseconds or less, which fits 64 bits and is still
  // exact to the microsecond in a double.
  return microseconds(tvn::roundHalfAwayFromZero(tvn::clampFinite(seconds, -9.0e9, 9.0e9) * 1e6));
}

std::int64_t CutStudioTimelineModel::now() { return TvnClock::instance().monotonicMicroseconds(); }

// --- inputs ---------------------------------------------------------------

void CutStudioTimelineModel::setPosition(double seconds) {
  const us p = fromSeconds(seconds);
  if (p == m_position) return;
  m_position = p;
  // Re-anchoring comes before the arrival check, so that when the preview is dropped the clock
  // underneath already takes this report into account.
  reanchorIfNeeded(false);
  checkPreviewArrival();
  emit inputsChanged();
  frameMoved();
}

void CutStudioTimelineModel::setDuration(double seconds) {
  const us d = fromSeconds(seconds);
  if (d == m_duration) return;
  const us old = m_duration;
  m_duration = d;
  // The audio start depends on both levels and duration, which can arrive in either order, so it
  // is worked out again here for levels already present.
  if (m_levels) m_audioStart = m_duration.count() >= 1 ? tvnWaveformAudioStart(*m_levels, m_duration) : std::nullopt;
  reanchorIfNeeded(false);
  if (m_cue) {
    // A cue goes when a known duration is lost or the track becomes shorter than the cue: a cue at
    // 95 s does not survive a duration of 90 s.
    if ((m_duration.count() <= 0 && old.count() >= 1) || (m_duration.count() > 0 && m_duration < *m_cue))
      setCue(std::nullopt);
  }
  emit inputsChanged();
  frameMoved();
}

void CutStudioTimelineModel::setIsPlaying(bool playing) {
  if (playing == m_playing) return;
  m_playing = playing;
  // Forced, because the anchor time may be old: starting without a fresh anchor would add all the
  // time since the last one to the position.
  reanchorIfNeeded(true);
  emit inputsChanged();
  frameMoved();
}

void CutStudioTimelineModel::setTrackPath(const QString &path) {
  if (path == m_trackPath) return;
  m_trackPath = path;
  // Marks edited here for the previous track are replaced by the owner's list, even if that list
  // itself has not changed.
  copyInputAnchors();
  beginWaveformLoad();
  emit inputsChanged();
}

void CutStudioTimelineModel::setAnalyzerDelayMs(int ms) {
  if (ms == m_delayMs) return;
  m_delayMs = ms;
  emit inputsChanged();
  frameMoved();
}

void CutStudioTimelineModel::setCompact(bool compact) {
  if (compact == m_compact) return;
  m_compact = compact;
  emit inputsChanged();
  emit zoomChanged();
  emit paintInputsChanged();
}

void CutStudioTimelineModel::setSegments(const QVariant &segments) {
  // Without this, a model set earlier would go on triggering rereads after it has been replaced.
  for (const auto &c : m_segmentConnections) disconnect(c);
  m_segmentConnections.clear();
  m_segmentsInput = segments;
  // The input is either an item model, watched for changes, or a plain list, for which the cast
  // gives null and which is read only when set.
  m_segmentModel = qobject_cast<QAbstractItemModel *>(segments.value<QObject *>());
  if (m_segmentModel) {
    auto reread = [this] {
      readSegments();
      emit paintInputsChanged();
    };
    QAbstractItemModel *model = m_segmentModel;
    m_segmentConnections = {
        connect(model, &QAbstractItemModel::modelReset, this, reread),
        connect(model, &QAbstractItemModel::dataChanged, this, reread),
        connect(model, &QAbstractItemModel::rowsInserted, this, reread),
        connect(model, &QAbstractItemModel::rowsRemoved, this, reread),
        connect(model, &QAbstractItemModel::rowsMoved, this, reread),
        connect(model, &QAbstractItemModel::layoutChanged, this, reread),
    };
  }
  readSegments();
  emit inputsChanged();
  emit paintInputsChanged();
}

void CutStudioTimelineModel::readSegments() {
  // A missing or non-numeric time stays unset instead of becoming 0, so a cut with an open start
  // or end remains distinguishable from one at the track's beginning.
  auto readTime = [](const QVariant &v) -> std::optional<double> {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
  };
  TvnSegments cuts;
  if (m_segmentModel) {
    const QHash<int, QByteArray> roles = m_segmentModel->roleNames();
    // A role the model does not offer yields -1, and that field then keeps its default in every
    // cut.
    const int nameRole = roles.key("name", -1), startRole = roles.key("start", -1), endRole = roles.key("end", -1);
    for (int row = 0; row < m_segmentModel->rowCount(); ++row) {
      const QModelIndex index = m_segmentModel->index(row, 0);
      TvnSegment cut;
      if (nameRole >= 0) cut.name = index.data(nameRole).toString();
      if (startRole >= 0) cut.start = readTime(index.data(startRole));
      if (endRole >= 0) cut.end = readTime(index.data(endRole));
      cuts.push_back(std::move(cut));
    }
  } else {
    QVariant list = m_segmentsInput;
    if (list.canConvert<QJSValue>() && list.userType() == qMetaTypeId<QJSValue>())
      list = list.value<QJSValue>().toVariant();
    for (const QVariant &item : list.toList()) {
      const QVariantMap map = item.toMap();
      TvnSegment cut;
      cut.name = map.value(QStringLiteral("name")).toString();
      cut.start = readTime(map.value(QStringLiteral("start")));
      cut.end = readTime(map.value(QStringLiteral("end")));
      cuts.push_back(std::move(cut));
    }
  }
  // A new list is published instead of changing the old one, so paint inputs handed out earlier
  // keep a consistent set of cuts.
  m_segments = std::make_shared<const TvnSegments>(std::move(cuts));
}

void CutStudioTimelineModel::setInputAnchors(const QVariant &anchors) {
  QVariant list = anchors;
  if (list.userType() == qMetaTypeId<QJSValue>()) list = list.value<QJSValue>().toVariant();
  std::vector<us> read;
  for (const QVariant &item : list.toList()) {
    bool ok = false;
    const double s = item.toDouble(&ok);
    if (ok && std::isfinite(s)) read.push_back(fromSeconds(s));
  }
  m_inputAnchorsVariant = anchors;
  // Compared with the last input, not with the marks shown: if the owner sends [1.0] again after a
  // mark at 5.0 was added here, the local [1.0, 5.0] survives.
  if (read == m_inputAnchors) return;
  m_inputAnchors = std::move(read);
  copyInputAnchors();
  emit inputsChanged();
}

void CutStudioTimelineModel::copyInputAnchors() {
  // When the owner echoes back an edit made here, the lists already match and no signal is sent.
  if (*m_anchors == m_inputAnchors) return;
  m_anchors = std::make_shared<const std::vector<us>>(m_inputAnchors);
  emit anchorsChanged();
  emit paintInputsChanged();
}

// --- the clock ----------------------------------------------------------------

void CutStudioTimelineModel::reanchorIfNeeded(bool playingChanged) {
  // The drift is measured against the clock as it ran before this report.
  const us drift = m_position - rawClockPosition();
  // While playing, small differences are ignored so the picture does not jitter. If the clock says
  // 11.0 s, a report of 11.1 s leaves the anchor alone, while 11.5 s moves it.
  if (playingChanged || !m_playing || std::chrono::abs(drift) > kReanchorDrift) {
    m_anchorPosition = m_position;
    m_anchorTime = now();
  }
}

// Paused, the last report is the position; playing, it is the anchor plus the time elapsed since,
// held within the track.
microseconds CutStudioTimelineModel::rawClockPosition() const {
  if (!m_playing) return m_position;
  us p = m_anchorPosition + us(now() - m_anchorTime);
  if (m_duration.count() > 0 && p > m_duration) p = m_duration;
  if (p.count() < 0) p = 0us;
  return p;
}

microseconds CutStudioTimelineModel::clockPosition() const {
  return tvnCompensatedPlaybackPosition(milliseconds(m_delayMs), m_duration, m_playing, rawClockPosition());
}

microseconds CutStudioTimelineModel::visiblePosition() const { return m_preview ? *m_preview : clockPosition(); }

microseconds CutStudioTimelineModel::windowDuration() const {
  const double base = m_compact ? 24.0 : 40.0;
  // Each zoom level divides the window by 1.5, between 6 and 120 s. At level 1 the full view shows
  // 40 / 1.5, about 26.67 s, and the compact one 16 s.
  const double window = std::clamp(base * std::pow(1.5, -m_zoomLevel), 6.0, 120.0);
  return milliseconds(tvn::roundHalfAwayFromZero(window * 1000.0));
}

microseconds CutStudioTimelineModel::clampPosition(us p) const {
  if (p.count() < 0) return 0us;
  if (m_duration.count() > 0 && p > m_duration) return m_duration;
  return p;
}

microseconds CutStudioTimelineModel::positionAtViewportX(double x, double width) const {
  if (m_duration.count() < 1 || !(width > 0) || !std::isfinite(x)) return 0us;
  const us base = m_preview ? *m_preview : clockPosition();
  const double windowMs = double(wholeMsOf(windowDuration()));
  // The middle of the view is the shown position. With a 40 s window and a width of 800, x = 600
  // lies 200 right of the middle, so 10 s later.
  const std::int64_t shift = tvn::roundHalfAwayFromZero(windowMs * (x - width / 2) / width);
  return clampPosition(base + milliseconds(shift));
}

microseconds CutStudioTimelineModel::positionForEightCountMarkTime() const {
  us p = clampPosition(visiblePosition());
  // Only a mark set during playback is snapped to the waveform; when paused, the shown position is
  // taken exactly.
  if (m_playing && m_levels && !m_levels->isEmpty()) p = tvnSnapLiveMarkToWaveform(m_duration, *m_levels, p);
  return p;
}

// No state changes here: the position is computed from the clock when read, so this only tells
// readers to read it again.
void CutStudioTimelineModel::frameTick() { frameMoved(); }

void CutStudioTimelineModel::frameMoved() {
  emit frameChanged();
  emit paintInputsChanged();
}

// --- texts ----------------------------------------------------------------------

QString CutStudioTimelineModel::positionText() const { return formatTime(visiblePosition()); }

QString CutStudioTimelineModel::remainingText() const {
  const us left = std::max(0us, m_duration - visiblePosition());
  return QLatin1Char('-') + formatTime(left);
}

QString CutStudioTimelineModel::windowText() const {
  return QString::number(tvn::roundHalfAwayFromZero(double(windowDuration().count()) / 1e6)) + QStringLiteral(" s");
}

QString CutStudioTimelineModel::cueText() const { return m_cue ? formatTime(*m_cue) : QString(); }

QList<double> CutStudioTimelineModel::anchorSeconds() const {
  QList<double> out;
  out.reserve(qsizetype(m_anchors->size()));
  for (const us a : *m_anchors) out << seconds(a);
  return out;
}

QString CutStudioTimelineModel::estimatedEightText() const {
  const auto est = tvnEstimatedEightCountDuration(*m_anchors);
  if (!est) return {};
  // Two decimals with a decimal comma in every language ("3,75").
  const std::int64_t hundredths = tvn::roundHalfAwayFromZero(double(est->count()) / 1e4);
  return QStringLiteral("%1,%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

TvnCutStudioTimelinePaintInputs CutStudioTimelineModel::paintInputs() const {
  TvnCutStudioTimelinePaintInputs in;
  in.position = visiblePosition();
  in.duration = m_duration;
  in.segments = m_segments;
  in.compact = m_compact;
  in.windowDuration = windowDuration();
  in.cuePosition = m_cue;
  in.waveformLevels = m_levels;
  in.audioStart = m_audioStart;
  in.eightCountAnchors = m_anchors;
  return in;
}

// --- commands ----------------------------------------------------------------------

void CutStudioTimelineModel::setPreview(std::optional<us> preview) {
  if (preview == m_preview) return;
  m_preview = preview;
  emit previewChanged();
  frameMoved();
}

void CutStudioTimelineModel::setDraggingState(bool dragging, std::optional<double> startX,
                                              std::optional<us> startPosition) {
  // The start values are stored even when the flag stays the same, since a new drag may begin
  // while one is marked as running. Only a change of the flag is signalled.
  m_dragStartX = startX;
  m_dragStartPosition = startPosition;
  if (dragging == m_dragging) return;
  m_dragging = dragging;
  emit previewChanged();
}

void CutStudioTimelineModel::restartPreviewTimer() {
  m_previewTimer.stop();
  m_previewTimer.start();
}

void CutStudioTimelineModel::checkPreviewArrival() {
  if (m_dragging || !m_preview) return;
  // The raw report is compared, without the analyzer delay: for a preview at 30.0 s, a report of
  // 29.8 s counts as arrived.
  if (std::chrono::abs(m_position - *m_preview) <= kPreviewArrival) {
    m_previewTimer.stop();
    setPreview(std::nullopt);
  }
}

void CutStudioTimelineModel::beginDrag(double x) {
  if (!enabled() || !std::isfinite(x)) return;
  m_previewTimer.stop();
  // After a tap the preview has already moved, so a drag that follows starts from the position
  // shown before the tap.
  const us from = m_tapBase.value_or(visiblePosition());
  m_tapBase.reset();
  setDraggingState(true, x, from);
}

void CutStudioTimelineModel::updateDrag(double x, double width) {
  if (!m_dragStartX || !m_dragStartPosition || !(width > 0) || !std::isfinite(x)) return;
  const double windowMs = double(wholeMsOf(windowDuration()));
  // Measured from the drag's start, so rounding does not add up over many moves. With a 40 s
  // window and a width of 800, moving 100 to the right from 30 s shows 25 s.
  const std::int64_t shift = tvn::roundHalfAwayFromZero(windowMs * (x - *m_dragStartX) / width);
  // Moving right goes back in time.
  setPreview(clampPosition(*m_dragStartPosition - milliseconds(shift)));
}

void CutStudioTimelineModel::commitPreview() {
  if (!m_preview) return;
  setDraggingState(false, std::nullopt, std::nullopt);
  m_tapBase.reset();
  // Copied before the signal, as a handler may report the new position at once and thereby clear
  // the preview.
  const us target = *m_preview;
  emit seekRequested(seconds(target));
  restartPreviewTimer();
}

void CutStudioTimelineModel::previewTap(double x, double width) {
  if (!enabled()) return;
  m_previewTimer.stop();
  setDraggingState(false, std::nullopt, std::nullopt);
  // Must be remembered before the preview changes, or the position from before the tap would be
  // lost to beginDrag.
  m_tapBase = visiblePosition();
  setPreview(positionAtViewportX(x, width));
}

// Drops the preview without requesting a seek, so the view returns to the playback clock.
void CutStudioTimelineModel::cancelGesture() {
  m_previewTimer.stop();
  m_tapBase.reset();
  setDraggingState(false, std::nullopt, std::nullopt);
  setPreview(std::nullopt);
}

void CutStudioTimelineModel::setZoom(int level) {
  if (level == m_zoomLevel) return;
  m_zoomLevel = level;
  emit zoomChanged();
  emit paintInputsChanged();
}

void CutStudioTimelineModel::zoomIn() {
  if (m_zoomLevel < kMaxZoom) setZoom(m_zoomLevel + 1);
}

void CutStudioTimelineModel::zoomOut() {
  if (m_zoomLevel >= kMinZoom + 1) setZoom(m_zoomLevel - 1);
}

void CutStudioTimelineModel::setCue(std::optional<us> cue) {
  if (cue == m_cue) return;
  m_cue = cue;
  emit cueChanged();
  emit paintInputsChanged();
}

// The first call stores the shown position as the cue; later calls jump to it, with the same
// preview and timer as a committed drag, until the cue is cleared.
void CutStudioTimelineModel::setOrJumpCue() {
  if (!enabled()) return;
  if (!m_cue) {
    setCue(visiblePosition());
    return;
  }
  m_previewTimer.stop();
  setDraggingState(false, std::nullopt, std::nullopt);
  const us cue = *m_cue;
  setPreview(cue);
  emit seekRequested(seconds(cue));
  restartPreviewTimer();
}

void CutStudioTimelineModel::clearCue() { setCue(std::nullopt); }

void CutStudioTimelineModel::markEightCountOne() {
  if (!enabled()) return;
  const us p = positionForEightCountMarkTime();
  std::vector<us> next = *m_anchors;
  if (next.empty()) {
    next.push_back(p);
  } else {
    const us last = next.back();
    // A mark close to the last one corrects it. With the last at 10.0 s, 10.8 s replaces it, 11.2
    // s is added, and 5.0 s is ignored as an earlier mark.
    if (std::chrono::abs(p - last) >= kReplaceDistance) {
      if (p < last) return;
      next.push_back(p);
    } else {
      next.back() = p;
    }
  }
  setEightCountAnchors(std::move(next));
}

void CutStudioTimelineModel::undoEightCountOne() {
  if (m_anchors->empty()) return;
  std::vector<us> next = *m_anchors;
  next.pop_back();
  setEightCountAnchors(std::move(next));
}

void CutStudioTimelineModel::clearEightCounts() {
  if (m_anchors->empty()) return;
  setEightCountAnchors({});
}

// The road for local edits: unlike copyInputAnchors it also reports the new list to the owner, and
// it leaves the remembered input untouched.
void CutStudioTimelineModel::setEightCountAnchors(std::vector<us> anchors) {
  m_anchors = std::make_shared<const std::vector<us>>(std::move(anchors));
  emit anchorsChanged();
  emit paintInputsChanged();
  emit eightCountAnchorsEdited(anchorSeconds());
}

// --- the waveform ------------------------------------------------------------------

void CutStudioTimelineModel::beginWaveformLoad() {
  // Raising the generation makes results of any load still running count as stale, also when the
  // new path is empty and no load follows.
  const int generation = ++m_waveformGeneration;
  const QString path = m_trackPath.trimmed();
  m_levels.reset();
  m_audioStart.reset();
  const bool loading = !path.isEmpty();
  if (loading != m_waveformLoading) {
    m_waveformLoading = loading;
  }
  emit waveformChanged();
  emit paintInputsChanged();
  if (path.isEmpty()) return;
  tvn::startDetached(loadWaveform(generation, path), QStringLiteral("cut studio waveform"));
}

QCoro::Task<> CutStudioTimelineModel::loadWaveform(int generation, QString path) {
  // The model may be destroyed while the load is suspended, so the preview callback and the code
  // after the wait check this pointer and the generation before touching any member.
  QPointer<CutStudioTimelineModel> self(this);
  auto onPreview = [self, generation](const QList<double> &levels) {
    if (!self || self->m_waveformGeneration != generation) return;
    self->m_levels = std::make_shared<const QList<double>>(levels);
    self->m_audioStart =
        self->m_duration.count() >= 1 ? tvnWaveformAudioStart(levels, self->m_duration) : std::nullopt;
    emit self->paintInputsChanged();
  };
  auto pending = TvnWaveformCache::instance().load(path, onPreview);
  const std::optional<QList<double>> levels = co_await pending;
  if (!self || self->m_waveformGeneration != generation) co_return;
  // The final result replaces any preview levels; a load without a result clears them too.
  self->m_levels = levels ? std::make_shared<const QList<double>>(*levels) : nullptr;
  self->m_audioStart = levels ? tvnWaveformAudioStart(*levels, self->m_duration) : std::nullopt;
  self->m_waveformLoading = false;
  emit self->waveformChanged();
  emit self->paintInputsChanged();
}
