/*
 * Decides when a status pill shows its details, from hover, taps and a single-shot timer, and
 * reports the result through changed(). A tap needs two calls in order: pointerPressed records the
 * kind of pointer, then handleTap reads it to choose between unfolding, folding and running the
 * tap action.
 */
#include "collapsible_status_pill.h"

TvnCollapsibleStatusPillState::TvnCollapsibleStatusPillState(QObject *parent) : QObject(parent) {
  m_collapseTimer.setSingleShot(true);
  m_collapseTimer.setInterval(4000);
  // The timer is owned by this state, so it cannot fire once the pill has left
  // the screen and taken its state with it.
  connect(&m_collapseTimer, &QTimer::timeout, this, [this] {
    if (m_touchExpanded) {
      m_touchExpanded = false;
      emit changed();
    }
  });
}

void TvnCollapsibleStatusPillState::setCollapsible(bool collapsible) {
  if (collapsible == m_collapsible) return;
  const bool wasCollapsible = m_collapsible;
  m_collapsible = collapsible;
  // A pill that stops being collapsible drops its touch state, so turning it on again starts with
  // no countdown left over.
  if (wasCollapsible && !collapsible) {
    m_collapseTimer.stop();
    m_touchExpanded = false;
  }
  emit changed();
}

void TvnCollapsibleStatusPillState::setHasOnTap(bool hasOnTap) {
  if (hasOnTap == m_hasOnTap) return;
  m_hasOnTap = hasOnTap;
  emit changed();
}

void TvnCollapsibleStatusPillState::setCollapseDelayMs(int ms) {
  if (ms == m_collapseTimer.interval()) return;
  m_collapseTimer.setInterval(ms);
  emit changed();
}

void TvnCollapsibleStatusPillState::setHovered(bool hovered) {
  if (!m_collapsible || hovered == m_hovered) return;
  m_hovered = hovered;
  emit changed();
}

void TvnCollapsibleStatusPillState::pointerEntered() { setHovered(true); }

void TvnCollapsibleStatusPillState::pointerExited() { setHovered(false); }

void TvnCollapsibleStatusPillState::pointerPressed(int kind) {
  // A kind outside 0 to 4, such as 7 or -1, is stored as OtherPointer, which handleTap treats like
  // a mouse.
  m_pointerKind = (kind >= Mouse && kind <= OtherPointer) ? PointerKind(kind) : OtherPointer;
}

void TvnCollapsibleStatusPillState::handleTap() {
  if (!interactive()) return;
  const bool touchLike = m_pointerKind == Touch || m_pointerKind == Stylus || m_pointerKind == InvertedStylus;
  if (m_collapsible && touchLike) {
    if (!m_touchExpanded) {
      m_touchExpanded = true;
      m_collapseTimer.start();
      emit changed();
      return;
    }
    // Without an action the second tap folds the pill at once; with one it goes on to tapAction.
    m_collapseTimer.stop();
    if (!m_hasOnTap) {
      m_touchExpanded = false;
      emit changed();
      return;
    }
  }
  if (m_hasOnTap) emit tapAction();
}
