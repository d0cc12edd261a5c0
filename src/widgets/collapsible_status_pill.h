#pragma once
// The rules of the collapsible status pill: on a touch screen the first tap only
// reveals the label for 4 s, a mouse reveals it on hover. The QML view
// (TvnCollapsibleStatusPill.qml) only draws what this state says.

#include <QObject>
#include <QQmlEngine>
#include <QTimer>

class TvnCollapsibleStatusPillState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool collapsible READ collapsible WRITE setCollapsible NOTIFY changed)
  Q_PROPERTY(bool hasOnTap READ hasOnTap WRITE setHasOnTap NOTIFY changed)
  Q_PROPERTY(bool interactive READ interactive NOTIFY changed)
  Q_PROPERTY(bool hovered READ hovered NOTIFY changed)
  Q_PROPERTY(bool touchExpanded READ touchExpanded NOTIFY changed)
  Q_PROPERTY(bool detailsVisible READ detailsVisible NOTIFY changed)
  Q_PROPERTY(int collapseDelayMs READ collapseDelayMs WRITE setCollapseDelayMs NOTIFY changed)

 public:
  enum PointerKind { NoPointer = -1, Mouse = 0, Touch, Stylus, InvertedStylus, OtherPointer };
  Q_ENUM(PointerKind)

  explicit TvnCollapsibleStatusPillState(QObject *parent = nullptr);

  bool collapsible() const { return m_collapsible; }
  void setCollapsible(bool collapsible);
  bool hasOnTap() const { return m_hasOnTap; }
  void setHasOnTap(bool hasOnTap);
  bool interactive() const { return m_collapsible || m_hasOnTap; }
  bool hovered() const { return m_hovered; }
  bool touchExpanded() const { return m_touchExpanded; }
  bool detailsVisible() const { return !m_collapsible || m_hovered || m_touchExpanded; }
  PointerKind pointerKind() const { return m_pointerKind; }
  bool collapseTimerActive() const { return m_collapseTimer.isActive(); }
  int collapseDelayMs() const { return m_collapseTimer.interval(); }
  void setCollapseDelayMs(int ms);

  Q_INVOKABLE void pointerEntered();
  Q_INVOKABLE void pointerExited();
  Q_INVOKABLE void pointerPressed(int kind);
  // Handles a tap; emits tapAction when the pill's onTap is to run.
  Q_INVOKABLE void handleTap();

 signals:
  void changed();
  void tapAction();

 private:
  void setHovered(bool hovered);

  bool m_collapsible = false;
  bool m_hasOnTap = false;
  bool m_hovered = false;
  bool m_touchExpanded = false;
  PointerKind m_pointerKind = NoPointer;
  QTimer m_collapseTimer;
};
