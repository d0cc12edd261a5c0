/*
 * Backs the cuts panel with layout arithmetic and with the scrolling, dragging and delayed-reset
 * behaviour that needs state. The free functions in tvn::cutspanel compute from plain numbers and
 * rectangles; the class feeds them live item geometry and writes the results to the flickable's
 * contentY. Three writers share that property: the auto-scroll timer, the reveal animation and the
 * per-team restore, so the timer and the restore stop the animation before they jump. Work that
 * depends on a finished layout is postponed with afterNextFrame, where m_restoring guards the
 * stored offsets and m_revealGeneration makes outdated steps give up.
 */
#include "cuts_panel_model.h"

#include "time_format.h"
#include "tvn_numbers.h"

#include <QEasingCurve>
#include <QJSValue>
#include <QMetaMethod>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cmath>

namespace tvn::cutspanel {

Grid cutGrid(double availableWidth) {
  Grid g;
  g.inner = std::max(0.0, availableWidth - 40.0);
  // n columns need n * 300 + (n - 1) * 14, hence the division by 314 after adding one gap. For a
  // width of 1000, inner is 960 and 974 / 314 gives 3 columns of about 310.7. Below 300 the single
  // column simply gets narrower.
  g.columns = std::clamp(int(std::floor((g.inner + 14.0) / 314.0)), 1, 6);
  g.itemWidth = std::max(0.0, (g.inner - (g.columns - 1) * 14.0) / g.columns);
  return g;
}

Grid extraGrid(double availableWidth) {
  Grid g;
  g.inner = std::max(0.0, availableWidth);
  // Same formula with 260 + 12: a width of 800 gives 812 / 272, so 2 columns of 394.
  g.columns = std::clamp(int(std::floor((g.inner + 12.0) / 272.0)), 1, 4);
  g.itemWidth = std::max(0.0, (g.inner - (g.columns - 1) * 12.0) / g.columns);
  return g;
}

namespace {
double wholeMilliseconds(double seconds) {
  // The bounds keep the product within 9.0e15, below 2^53, so whole milliseconds are still exact
  // in a double.
  return double(tvn::roundHalfAwayFromZero(tvn::clampFinite(seconds, -9.0e12, 9.0e12) * 1000.0));
}
}  // namespace

std::optional<double> cutProgress(double positionSeconds, std::optional<double> start, std::optional<double> end) {
  // Writing the comparison as !(start < end) also refuses equal ends, so the division below never
  // has a zero divisor.
  if (!start || !end || !std::isfinite(*start) || !std::isfinite(*end) || !(*start < *end)) return std::nullopt;
  const double p = wholeMilliseconds(positionSeconds) / 1000.0;
  if (p < *start) return 0.0;
  if (p >= *end) return 1.0;
  return std::clamp((p - *start) / (*end - *start), 0.0, 1.0);
}

double extraProgress(double positionSeconds, double durationSeconds) {
  const double length = wholeMilliseconds(durationSeconds);
  // Guards the division: a length that rounds to 0 ms, or a negative one, shows no progress.
  if (length < 1.0) return 0.0;
  return std::clamp(wholeMilliseconds(positionSeconds) / length, 0.0, 1.0);
}

bool reorderPossible(bool hasTeam, int cutCount, int extraTrackCount) {
  return hasTeam && (cutCount >= 2 || extraTrackCount >= 2);
}

double autoScrollStep(double y, double height) {
  // The step grows linearly towards the edge: y = 30 gives -18 * (1 - 0.25) = -13.5, and a pointer
  // above the panel stays at -18. In a panel lower than 240 the two zones overlap and the top one
  // wins.
  if (y < 120.0) return -18.0 * (1.0 - std::clamp(y / 120.0, 0.0, 1.0));
  if (y > height - 120.0) return 18.0 * (1.0 - std::clamp((height - y) / 120.0, 0.0, 1.0));
  return 0.0;
}

std::optional<int> cutIndexAt(QPointF point, std::optional<QRectF> panel,
                              const std::vector<std::optional<QRectF>> &cards) {
  auto holds = [](const QRectF &r, QPointF p) {
    // Left and top edges inside, right and bottom edges outside.
    return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
  };
  if (panel && !holds(panel->adjusted(-32, -32, 32, 32), point)) return std::nullopt;
  std::optional<int> nearest;
  double best = 0;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (!cards[i]) continue;
    const QRectF &r = *cards[i];
    // A hit ends the search at once, even if an earlier card was noted as nearest. Grown by 8
    // each, neighbours 14 apart overlap by 2, and there the earlier entry wins.
    if (holds(r.adjusted(-8, -8, 8, 8), point)) return int(i);
    const QPointF d = point - r.center();
    const double distance = std::hypot(d.x(), d.y());
    if (!nearest || distance < best) {
      nearest = int(i);
      best = distance;
    }
  }
  return nearest;
}

double revealOffset(double cardTop, double cardHeight, double viewportHeight, double maxOffset) {
  // A fifth of the free height stays above the card: a card 200 high at 1000 in a viewport of 600
  // gives 1000 - 400 * 0.2 = 920.
  const double target = cardTop - (viewportHeight - cardHeight) * 0.2;
  return std::clamp(target, 0.0, std::max(0.0, maxOffset));
}

}  // namespace tvn::cutspanel

namespace cp = tvn::cutspanel;

TvnCutsPanelModel::TvnCutsPanelModel(QObject *parent) : QObject(parent) {
  // One step per 16 ms: at the full 18 per step that is about 1125 a second.
  m_timer.setInterval(16);
  connect(&m_timer, &QTimer::timeout, this, &TvnCutsPanelModel::tick);
}

TvnCutsPanelModel::~TvnCutsPanelModel() {
  // Pending re-arms belong to the panel: they end with it, silently.
  m_resetTimers.clear();
  m_timer.stop();
}

void TvnCutsPanelModel::setFlickable(QObject *flickable) {
  if (flickable == m_flickable) return;
  // The animation still targets the previous flickable, so it must not run on.
  if (m_reveal) m_reveal->stop();
  m_flickable = flickable;
  if (flickable) {
    // Each team keeps the offset it was last scrolled to.
    const int signal = flickable->metaObject()->indexOfSignal("contentYChanged()");
    // The flickable is a plain QObject here, so signal and slot are joined by their meta-methods.
    // The names are looked up as strings at run time: renaming rememberOffset, or making it no
    // slot, would break the connection without a compile error.
    if (signal >= 0)
      connect(flickable, flickable->metaObject()->method(signal), this,
              metaObject()->method(metaObject()->indexOfSlot("rememberOffset()")));
  }
  emit flickableChanged();
}

void TvnCutsPanelModel::rememberOffset() {
  // Without the m_restoring check, the contentY changes caused by a list being emptied and
  // refilled would overwrite the offset the user left.
  if (m_restoring || !m_teamKnown) return;
  m_offsets.insert(m_teamKey, offset());
}

QQuickItem *TvnCutsPanelModel::panel() const { return m_panel; }

void TvnCutsPanelModel::setPanel(QQuickItem *panel) {
  if (panel == m_panel) return;
  m_panel = panel;
  emit panelChanged();
}

void TvnCutsPanelModel::setCuts(QAbstractItemModel *cuts) {
  if (cuts == m_cuts) return;
  disconnect(m_cutsReset);
  m_cuts = cuts;
  // modelAboutToBeReset comes before the rows go, so m_restoring is already set when the shrinking
  // content moves contentY.
  if (cuts) m_cutsReset = connect(cuts, &QAbstractItemModel::modelAboutToBeReset, this, &TvnCutsPanelModel::beginTeamChange);
  emit cutsChanged();
}

void TvnCutsPanelModel::beginTeamChange() {
  // The old team's list goes away now: its offset stays as it was last seen.
  if (m_restoring) return;
  m_restoring = true;
  const QString key = m_teamKey;
  afterNextFrame([this, key] {
    // The team did not change after all.
    if (m_teamKey == key) m_restoring = false;
  });
}

void TvnCutsPanelModel::setTeamKey(const QString &key) {
  // m_teamKnown lets the very first call through even for "", which equals the initial m_teamKey.
  if (m_teamKnown && key == m_teamKey) return;
  const bool first = !m_teamKnown;
  m_teamKnown = true;
  m_teamKey = key;
  // Indices whose card is gone are dropped; the rest restart in ascending order, as the map yields
  // them.
  m_keyOrder.clear();
  for (const auto &[index, card] : m_cards)
    if (card) m_keyOrder.push_back(index);
  emit teamKeyChanged();
  if (first) {
    scheduleActiveCutReveal();
    return;
  }
  m_restoring = true;
  const int generation = ++m_revealGeneration;
  // The order matters: the jump in restoreOffset happens while m_restoring still blocks
  // rememberOffset, and the flag falls before the reveal so that its scrolling is remembered for
  // the new team. The flag is lowered even when a newer generation has made the rest of the step
  // obsolete.
  afterNextFrame([this, generation] {
    if (generation == m_revealGeneration) restoreOffset();
    m_restoring = false;
    if (generation == m_revealGeneration) revealActiveCut();
  });
}

void TvnCutsPanelModel::restoreOffset() {
  if (!flickableReady()) return;
  if (m_reveal) m_reveal->stop();
  // A team without a stored offset starts at the top, and the clamp covers a list that has become
  // shorter since.
  jumpTo(std::clamp(m_offsets.value(m_teamKey, 0.0), 0.0, maxOffset()));
}

void TvnCutsPanelModel::setActiveCutIndex(int index) {
  if (index == m_activeCutIndex) return;
  m_activeCutIndex = index;
  emit activeCutIndexChanged();
  // Scheduling during a team change would raise m_revealGeneration, and the step queued by
  // setTeamKey would then skip restoreOffset.
  if (!m_restoring) scheduleActiveCutReveal();
}

void TvnCutsPanelModel::setReorderMode(bool on) {
  if (on == m_reorderMode) return;
  m_reorderMode = on;
  // tick does not look at m_reorderMode, so a running timer has to be stopped here.
  if (!on) stopAutoScroll();
  emit reorderModeChanged();
}

// --- rules for QML -------------------------------------------------------------------

QVariantMap TvnCutsPanelModel::cutGrid(double availableWidth) const {
  const cp::Grid g = cp::cutGrid(availableWidth);
  return {{QStringLiteral("inner"), g.inner}, {QStringLiteral("columns"), g.columns},
          {QStringLiteral("itemWidth"), g.itemWidth}};
}

QVariantMap TvnCutsPanelModel::extraGrid(double availableWidth) const {
  const cp::Grid g = cp::extraGrid(availableWidth);
  return {{QStringLiteral("columns"), g.columns}, {QStringLiteral("itemWidth"), g.itemWidth}};
}

namespace {
std::optional<double> secondsOf(const QVariant &value) {
  QVariant v = value;
  // A value from QML may arrive wrapped in a QJSValue. Unwrapped, undefined becomes an invalid
  // variant and null a null one, and both count as no time below.
  if (v.userType() == qMetaTypeId<QJSValue>()) v = v.value<QJSValue>().toVariant();
  if (!v.isValid() || v.isNull()) return std::nullopt;
  bool ok = false;
  const double d = v.toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}
}  // namespace

double TvnCutsPanelModel::cutProgress(double positionSeconds, const QVariant &start, const QVariant &end) const {
  return cp::cutProgress(positionSeconds, secondsOf(start), secondsOf(end)).value_or(-1.0);
}

double TvnCutsPanelModel::extraProgress(double positionSeconds, double durationSeconds) const {
  return cp::extraProgress(positionSeconds, durationSeconds);
}

bool TvnCutsPanelModel::reorderPossible(bool hasTeam, int cutCount, int extraTrackCount) const {
  return cp::reorderPossible(hasTeam, cutCount, extraTrackCount);
}

QString TvnCutsPanelModel::timeText(const QVariant &seconds) const { return formatSeconds(secondsOf(seconds)); }

QString TvnCutsPanelModel::cutTitle(const QString &name, int index) const {
  // Indices start at 0, so the blank name at index 0 shows "Cut 1".
  return name.trimmed().isEmpty() ? QStringLiteral("Cut ") + QString::number(index + 1) : name;
}

// --- the cards -----------------------------------------------------------------------

void TvnCutsPanelModel::registerCard(int index, QQuickItem *card) {
  if (!card || index < 0) return;
  m_cards[index] = card;
  // An index keeps its place when another card registers under it, and unregisterCard leaves
  // m_keyOrder alone too, so replacing cards does not change the search order of a drop.
  if (std::find(m_keyOrder.begin(), m_keyOrder.end(), index) == m_keyOrder.end()) m_keyOrder.push_back(index);
}

void TvnCutsPanelModel::unregisterCard(int index, QQuickItem *card) {
  const auto it = m_cards.find(index);
  // A replacement card may register before the old one leaves. Comparing the pointers keeps the
  // late farewell of the old card from removing the new one.
  if (it != m_cards.end() && (it->second == card || !it->second)) m_cards.erase(it);
}

QQuickItem *TvnCutsPanelModel::card(int index) const {
  const auto it = m_cards.find(index);
  if (it == m_cards.end() || !it->second) return nullptr;
  QQuickItem *item = it->second;
  if (!item->window() || item->width() <= 0 || item->height() <= 0) return nullptr;
  return item;
}

// --- a cut drag ------------------------------------------------------------------------

int TvnCutsPanelModel::cutIndexAtScenePosition(QPointF scenePosition) const {
  std::optional<QRectF> panelRect;
  if (m_panel && m_panel->width() > 0 && m_panel->height() > 0)
    panelRect = m_panel->mapRectToScene(QRectF(0, 0, m_panel->width(), m_panel->height()));
  // Visited in the order the keys were made; an index maps to its position.
  std::vector<int> order = m_keyOrder;
  // Adds registered indices that m_keyOrder lacks, so that no card is left out of the search.
  for (const auto &[index, item] : m_cards)
    if (std::find(order.begin(), order.end(), index) == order.end()) order.push_back(index);
  std::vector<std::optional<QRectF>> rects;
  for (const int index : order) {
    QQuickItem *item = card(index);
    // Cards that are not laid out still get an empty entry: rects must stay parallel to order,
    // since the position found is translated back through it.
    rects.push_back(item ? std::optional<QRectF>(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())))
                         : std::nullopt);
  }
  const std::optional<int> at = cp::cutIndexAt(scenePosition, panelRect, rects);
  return at ? order[std::size_t(*at)] : -1;
}

int TvnCutsPanelModel::cardAtScenePosition(QPointF scenePosition) const {
  for (const auto &[index, item] : m_cards) {
    QQuickItem *laidOut = card(index);
    // Tested in the card's own coordinates and without the 8 px margin that
    // cutIndexAtScenePosition grants.
    if (laidOut && laidOut->contains(laidOut->mapFromScene(scenePosition))) return index;
  }
  return -1;
}

void TvnCutsPanelModel::dragUpdate(QPointF scenePosition) {
  // Stored before the early return, because dropTarget falls back on it even when nothing can
  // scroll.
  m_lastDragPosition = scenePosition;
  if (!m_reorderMode || !flickableReady() || !m_panel || m_panel->height() <= 0) {
    stopAutoScroll();
    return;
  }
  const double y = m_panel->mapFromScene(scenePosition).y();
  setAutoScrollDelta(cp::autoScrollStep(y, m_panel->height()));
}

int TvnCutsPanelModel::dropTarget(int from, int hitCard, QPointF scenePosition) {
  int to = -1;
  if (hitCard >= 0 && hitCard != from) {
    to = hitCard;
  } else {
    // Missed every card that takes it: the last pointer position decides.
    to = cutIndexAtScenePosition(m_lastDragPosition.value_or(scenePosition));
    if (to == from) to = -1;
  }
  // Cleared so that the next drag cannot land by the position of this one.
  m_lastDragPosition.reset();
  stopAutoScroll();
  return to;
}

void TvnCutsPanelModel::setAutoScrollDelta(double delta) {
  m_autoScrollDelta = delta;
  // Steps this small stop the scroll: 119 below the top edge gives -0.15 and rests, 118 gives -0.3
  // and scrolls.
  if (delta == 0 || std::abs(delta) < 0.2) {
    stopAutoScroll();
    return;
  }
  // Calling start on an active timer would restart its interval, and pointer moves closer together
  // than 16 ms would keep tick from ever firing.
  if (!m_timer.isActive()) m_timer.start();
  emit autoScrollChanged();
}

void TvnCutsPanelModel::stopAutoScroll() {
  // Read before the state is cleared, so stopping an idle scroll emits nothing.
  const bool was = m_timer.isActive() || m_autoScrollDelta != 0;
  m_autoScrollDelta = 0;
  m_timer.stop();
  if (was) emit autoScrollChanged();
}

void TvnCutsPanelModel::tick() {
  if (!flickableReady() || std::abs(m_autoScrollDelta) < 0.2) {
    stopAutoScroll();
    return;
  }
  const double current = offset();
  const double target = std::clamp(current + m_autoScrollDelta, 0.0, maxOffset());
  // The clamp gives back the current offset at either end of the list, so the timer stops there
  // instead of idling.
  if (target == current) {
    stopAutoScroll();
    return;
  }
  if (m_reveal) m_reveal->stop();
  jumpTo(target);
}

// --- scrolling -----------------------------------------------------------------------

bool TvnCutsPanelModel::flickableReady() const {
  return m_flickable && m_flickable->property("contentHeight").isValid();
}

double TvnCutsPanelModel::offset() const { return m_flickable ? m_flickable->property("contentY").toDouble() : 0.0; }

double TvnCutsPanelModel::maxOffset() const {
  if (!m_flickable) return 0.0;
  const double content = m_flickable->property("contentHeight").toDouble();
  const double view = m_flickable->property("height").toDouble();
  return std::max(0.0, content - view);
}

void TvnCutsPanelModel::jumpTo(double y) {
  if (m_flickable) m_flickable->setProperty("contentY", y);
}

void TvnCutsPanelModel::afterNextFrame(std::function<void()> step) {
  QQuickWindow *window = m_panel ? m_panel->window() : nullptr;
  // An unexposed window draws no frames to wait for, so the step just runs on the next pass of the
  // event loop.
  if (!window || !window->isExposed()) {
    QTimer::singleShot(0, this, std::move(step));
    return;
  }
  // One call, whichever comes first: the next frame, or a moment without one.
  auto done = std::make_shared<bool>(false);
  auto run = [this, step, done] {
    if (*done) return;
    *done = true;
    step();
  };
  // Shared so that the slot can disconnect itself by a handle that is filled in only after the
  // lambda is built. The queued connection runs the step from this object's event loop, as
  // frameSwapped can be emitted on the render thread.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(
      window, &QQuickWindow::frameSwapped, this,
      [run, connection] {
        QObject::disconnect(*connection);
        run();
      },
      Qt::QueuedConnection);
  QTimer::singleShot(100, this, run);
  // An idle scene may draw nothing by itself; this asks for the frame being waited for.
  window->update();
}

void TvnCutsPanelModel::scheduleActiveCutReveal() {
  if (m_activeCutIndex < 0) return;
  // Of several requests before the frame only the last one acts, and it reads m_activeCutIndex
  // when it runs.
  const int generation = ++m_revealGeneration;
  afterNextFrame([this, generation] {
    if (generation == m_revealGeneration) revealActiveCut();
  });
}

void TvnCutsPanelModel::revealActiveCut() {
  if (m_activeCutIndex < 0 || !flickableReady()) return;
  QQuickItem *item = card(m_activeCutIndex);
  auto *content = m_flickable->property("contentItem").value<QQuickItem *>();
  if (!item || !content) return;
  // Mapped to the content item, the position does not depend on how far the list is scrolled.
  const double top = item->mapToItem(content, QPointF(0, 0)).y();
  const double view = m_flickable->property("height").toDouble();
  const double target = cp::revealOffset(top, item->height(), view, maxOffset());
  if (!m_reveal) {
    m_reveal = new QPropertyAnimation(this);
    m_reveal->setPropertyName("contentY");
    m_reveal->setDuration(260);
    m_reveal->setEasingCurve(QEasingCurve::OutCubic);
  }
  // Stopped before offset() is read, so a reveal interrupted midway continues from where it
  // halted.
  m_reveal->stop();
  if (std::abs(target - offset()) < 0.5) return;
  m_reveal->setTargetObject(m_flickable);
  m_reveal->setStartValue(offset());
  m_reveal->setEndValue(target);
  m_reveal->start();
}

// --- extra tracks ------------------------------------------------------------------------

void TvnCutsPanelModel::resetTap(const QString &trackId) {
  auto &timer = m_resetTimers[trackId];
  // Replacing the pointer deletes the earlier timer, so a second tap within 220 ms starts the wait
  // again.
  timer = std::make_unique<QTimer>();
  timer->setSingleShot(true);
  timer->setInterval(220);
  connect(timer.get(), &QTimer::timeout, this, [this, trackId] {
    // Forget the timer first: the re-arm may lead to a new tap.
    const auto it = m_resetTimers.find(trackId);
    if (it != m_resetTimers.end()) {
      // This runs inside the timer's own timeout signal, so deleting it here would destroy the
      // sender and this lambda, whose captured trackId is still needed for resetDue. deleteLater
      // puts that off until control returns to the event loop.
      it->second.release()->deleteLater();
      m_resetTimers.erase(it);
    }
    emit resetDue(trackId);
  });
  timer->start();
}

// Erasing the entry destroys the timer, so resetDue is not emitted for it; an unknown id changes
// nothing.
void TvnCutsPanelModel::resetDoubleTap(const QString &trackId) { m_resetTimers.erase(trackId); }

bool TvnCutsPanelModel::resetPending(const QString &trackId) const {
  const auto it = m_resetTimers.find(trackId);
  return it != m_resetTimers.end() && it->second && it->second->isActive();
}
