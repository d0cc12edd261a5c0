/*
 * Emits tappedOutside() when a mouse press or a touch begins outside the item. setItem(),
 * setActive() and the item's windowChanged signal all lead to rewatch(), which keeps the event
 * filter on the item's current window while the watcher is active and removes it otherwise.
 * eventFilter() sees the press before the window handles it.
 */
#include "outside_tap_watcher.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>

TvnOutsideTapWatcher::~TvnOutsideTapWatcher() {
  if (m_window) m_window->removeEventFilter(this);
}

void TvnOutsideTapWatcher::setItem(QQuickItem *item) {
  if (item == m_item) return;
  if (m_item) disconnect(m_item, &QQuickItem::windowChanged, this, nullptr);
  m_item = item;
  // The item may enter its window only later or move to another one, and the filter has to follow
  // it.
  if (item) connect(item, &QQuickItem::windowChanged, this, [this] { rewatch(); });
  emit itemChanged();
  rewatch();
}

void TvnOutsideTapWatcher::setActive(bool active) {
  if (active == m_active) return;
  m_active = active;
  emit activeChanged();
  rewatch();
}

void TvnOutsideTapWatcher::rewatch() {
  QQuickWindow *window = m_active && m_item ? m_item->window() : nullptr;
  if (window == m_window) return;
  if (m_window) m_window->removeEventFilter(this);
  m_window = window;
  if (window) window->installEventFilter(this);
}

bool TvnOutsideTapWatcher::eventFilter(QObject *watched, QEvent *event) {
  if (watched != m_window || !m_item || !m_active) return false;
  QPointF scenePoint;
  if (event->type() == QEvent::MouseButtonPress)
    scenePoint = static_cast<QMouseEvent *>(event)->scenePosition();
  else if (event->type() == QEvent::TouchBegin && !static_cast<QTouchEvent *>(event)->points().isEmpty())
    scenePoint = static_cast<QTouchEvent *>(event)->points().first().scenePosition();
  else
    return false;
  // The press arrives in scene coordinates, while contains() expects the item's own.
  const QPointF local = m_item->mapFromScene(scenePoint);
  if (!m_item->contains(local)) emit tappedOutside();
  return false;  // the press goes on to whatever is there
}
