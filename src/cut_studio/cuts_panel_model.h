#pragma once
// The cuts panel's own state and rules: the card grid and the extra-track
// grid for a width, the progress shown on cards, when reordering is possible,
// the scroll offset kept per team, the reveal of the playing cut, where a
// dragged card lands, the auto-scroll near the panel's edges while dragging,
// and the delayed re-arm of extra tracks. CutsPanel.qml makes one and only
// lays out what it gives.

#include <QAbstractItemModel>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRectF>
#include <QTimer>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QPropertyAnimation;

namespace tvn::cutspanel {

struct Grid {
  double inner = 0;   // the width inside the list's insets
  int columns = 1;
  double itemWidth = 0;
};
// Cut cards: insets 20, 14 between cards, 1..6 columns of at least 300.
Grid cutGrid(double availableWidth);
// Extra-track tiles: 12 between tiles, 1..4 columns of at least 260.
Grid extraGrid(double availableWidth);

// The played share of the active cut at `positionSeconds` (taken in whole
// milliseconds); none unless both ends are known and start < end.
std::optional<double> cutProgress(double positionSeconds, std::optional<double> start, std::optional<double> end);
// The loaded extra track's played share, both in whole milliseconds; 0 below
// one millisecond of length.
double extraProgress(double positionSeconds, double durationSeconds);

bool reorderPossible(bool hasTeam, int cutCount, int extraTrackCount);

// The auto-scroll step for a pointer `y` below the panel's top edge in a
// panel `height` high: up to -18 at the top, +18 at the bottom, within 120.
double autoScrollStep(double y, double height);

// Where a drop outside every card lands: none beyond 32 outside the panel
// (when it is laid out); the first card whose rectangle grown by 8 holds the
// point; else the card with the nearest centre. Cards not laid out are none.
std::optional<int> cutIndexAt(QPointF point, std::optional<QRectF> panel,
                              const std::vector<std::optional<QRectF>> &cards);

// The scroll offset that shows a card 20 % down the viewport.
double revealOffset(double cardTop, double cardHeight, double viewportHeight, double maxOffset);

}  // namespace tvn::cutspanel

class TvnCutsPanelModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The grid's scroll view (a Flickable: contentY, contentHeight, height).
  Q_PROPERTY(QObject *flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
  // The whole panel, header included: the edges of the auto-scroll and the
  // 32 px margin of a drop.
  Q_PROPERTY(QQuickItem *panel READ panel WRITE setPanel NOTIFY panelChanged)
  // The cut list shown: a reset of it is a change of team.
  Q_PROPERTY(QAbstractItemModel *cuts READ cuts WRITE setCuts NOTIFY cutsChanged)
  // "" for no team.
  Q_PROPERTY(QString teamKey READ teamKey WRITE setTeamKey NOTIFY teamKeyChanged)
  Q_PROPERTY(int activeCutIndex READ activeCutIndex WRITE setActiveCutIndex NOTIFY activeCutIndexChanged)
  Q_PROPERTY(bool reorderMode READ reorderMode WRITE setReorderMode NOTIFY reorderModeChanged)
  Q_PROPERTY(double autoScrollDelta READ autoScrollDelta NOTIFY autoScrollChanged)
  Q_PROPERTY(bool autoScrolling READ autoScrolling NOTIFY autoScrollChanged)

 public:
  explicit TvnCutsPanelModel(QObject *parent = nullptr);
  ~TvnCutsPanelModel() override;

  QObject *flickable() const { return m_flickable; }
  void setFlickable(QObject *flickable);
  QQuickItem *panel() const;
  void setPanel(QQuickItem *panel);
  QAbstractItemModel *cuts() const { return m_cuts; }
  void setCuts(QAbstractItemModel *cuts);
  QString teamKey() const { return m_teamKey; }
  void setTeamKey(const QString &key);
  int activeCutIndex() const { return m_activeCutIndex; }
  void setActiveCutIndex(int index);
  bool reorderMode() const { return m_reorderMode; }
  void setReorderMode(bool on);
  double autoScrollDelta() const { return m_autoScrollDelta; }
  bool autoScrolling() const { return m_timer.isActive(); }

  // --- rules for QML -----------------------------------------------------------
  Q_INVOKABLE QVariantMap cutGrid(double availableWidth) const;
  Q_INVOKABLE QVariantMap extraGrid(double availableWidth) const;
  // Below 0 for none.
  Q_INVOKABLE double cutProgress(double positionSeconds, const QVariant &start, const QVariant &end) const;
  Q_INVOKABLE double extraProgress(double positionSeconds, double durationSeconds) const;
  Q_INVOKABLE bool reorderPossible(bool hasTeam, int cutCount, int extraTrackCount) const;
  // "m:ss" of a time rounded to whole milliseconds, "--:--" for none.
  Q_INVOKABLE QString timeText(const QVariant &seconds) const;
  // The stored name, or "Cut " and the number when it is blank.
  Q_INVOKABLE QString cutTitle(const QString &name, int index) const;

  // --- the cards -----------------------------------------------------------------
  // Every shown cut card registers itself under its index and leaves when it goes.
  Q_INVOKABLE void registerCard(int index, QQuickItem *card);
  Q_INVOKABLE void unregisterCard(int index, QQuickItem *card);
  // A laid-out card of that index, or null.
  QQuickItem *card(int index) const;

  // --- a cut drag ------------------------------------------------------------------
  // Every pointer move of a cut drag, in scene coordinates.
  Q_INVOKABLE void dragUpdate(QPointF scenePosition);
  // The end of a cut drag of card `from` at `scenePosition`: the index it
  // moves to, or -1 for none. `hitCard` is the card exactly under the pointer
  // (-1 for none): that one takes it unless it is the dragged card itself.
  Q_INVOKABLE int dropTarget(int from, int hitCard, QPointF scenePosition);
  // The laid-out card exactly under the point, -1 for none.
  Q_INVOKABLE int cardAtScenePosition(QPointF scenePosition) const;
  // The card a drop elsewhere lands on, -1 for none.
  Q_INVOKABLE int cutIndexAtScenePosition(QPointF scenePosition) const;
  Q_INVOKABLE void stopAutoScroll();
  void setAutoScrollDelta(double delta);

  // --- scrolling -------------------------------------------------------------------
  // After the next frame, scroll the active cut's card into view (animated).
  Q_INVOKABLE void scheduleActiveCutReveal();
  void revealActiveCut();

  // --- extra tracks ------------------------------------------------------------------
  // A tap on an extra track's reset: it re-arms 220 ms later unless tapped or
  // double-tapped again. The timer is the panel's, not the card's.
  Q_INVOKABLE void resetTap(const QString &trackId);
  // A double tap cancels a pending re-arm of that track.
  Q_INVOKABLE void resetDoubleTap(const QString &trackId);
  Q_INVOKABLE bool resetPending(const QString &trackId) const;

 signals:
  void flickableChanged();
  void panelChanged();
  void cutsChanged();
  void teamKeyChanged();
  void activeCutIndexChanged();
  void reorderModeChanged();
  void autoScrollChanged();
  // The delayed re-arm of an extra track is due.
  void resetDue(const QString &trackId);

 private slots:
  void rememberOffset();

 private:
  friend struct TvnTestAccess;
  void beginTeamChange();
  void afterNextFrame(std::function<void()> step);
  void tick();
  bool flickableReady() const;
  double offset() const;
  double maxOffset() const;
  void jumpTo(double y);
  void restoreOffset();

  QPointer<QObject> m_flickable;
  QPointer<QQuickItem> m_panel;
  QPointer<QAbstractItemModel> m_cuts;
  QMetaObject::Connection m_cutsReset;
  // While a team change settles, offsets are not taken.
  bool m_restoring = false;
  QString m_teamKey;
  bool m_teamKnown = false;
  int m_activeCutIndex = -1;
  bool m_reorderMode = false;
  // The cards by index; keys come in the order of their first card.
  std::map<int, QPointer<QQuickItem>> m_cards;
  std::vector<int> m_keyOrder;
  QHash<QString, double> m_offsets;
  QTimer m_timer;
  double m_autoScrollDelta = 0;
  std::optional<QPointF> m_lastDragPosition;
  QPropertyAnimation *m_reveal = nullptr;
  int m_revealGeneration = 0;
  std::map<QString, std::unique_ptr<QTimer>> m_resetTimers;
};
