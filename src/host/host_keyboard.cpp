#include "host_keyboard.h"

#include "host_flows.h"
#include "host_log.h"
#include "host_server.h"
#include "tvn_async.h"

#include <QGuiApplication>
#include <QKeyEvent>

TvnHostKeyboard::TvnHostKeyboard(const TvnHostRooms &rooms, QObject *parent) : QObject(parent), m_rooms(rooms) {}

TvnHostKeyboard::~TvnHostKeyboard() { remove(); }

void TvnHostKeyboard::install() {
  if (m_installed || !QCoreApplication::instance()) return;
  QCoreApplication::instance()->installEventFilter(this);
  m_installed = true;
}

void TvnHostKeyboard::remove() {
  if (!m_installed) return;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  m_installed = false;
}

bool TvnHostKeyboard::eventFilter(QObject *watched, QEvent *event) {
  // A key reaches the application object and then each window and item on its
  // way: the handler looks at it once, where the platform delivers it.
  if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
  return handleKeyboardEvent(*static_cast<QKeyEvent *>(event));
}

bool TvnHostKeyboard::handleKeyboardEvent(const QKeyEvent &event) {
  if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
  if (event.key() == Qt::Key_F5) {
    m_rooms.log.showShortcutNotice(QStringLiteral("F5 erkannt: Server wird neu gestartet..."));
    tvn::startDetached(m_rooms.server.restartServerFromShortcut(), QStringLiteral("server restart"));
    return true;
  }
  return false;
}
