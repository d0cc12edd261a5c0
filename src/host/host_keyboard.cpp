#include "host_keyboard.h"

#include "host_flows.h"
#include "host_log.h"
#include "host_screens.h"
#include "host_server.h"
#include "playback_engine.h"
#include "tvn_async.h"
#include "tvn_dialog_host.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

TvnHostKeyboard::TvnHostKeyboard(const TvnHostRooms &rooms, TvnHostFlows &flows, QObject *parent)
    : QObject(parent), m_rooms(rooms), m_flows(flows) {}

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
  return handleKeyboardEvent(*static_cast<QKeyEvent *>(event), static_cast<QWindow *>(watched));
}

bool TvnHostKeyboard::playbackActive() const {
  const auto &p = m_rooms.playback.fields();
  return p.mainPlaying || p.extraTrackPlaying || p.cutCaptureStart || p.activeCutIndex || p.activeExtraTrackId ||
         p.isCmPlaying || p.specialPlaying;
}

bool TvnHostKeyboard::keyboardShortcutBlocked(QWindow *window) const {
  if (TvnDialogHost::instance().dialogOpen() || m_rooms.screens.pageCovered()) return true;
  auto *quick = qobject_cast<QQuickWindow *>(window ? window : QGuiApplication::focusWindow());
  // Sheets a view opens itself (the Stage Player's menu) lie over the page
  // like the dialogs do; tooltips and drop-down lists are not modal.
  if (quick && quick->contentItem())
    for (QObject *object : quick->contentItem()->findChildren<QObject *>())
      if (object->inherits("QQuickPopup") && object->property("modal").toBool() && object->property("opened").toBool())
        return true;
  for (QQuickItem *item = quick ? quick->activeFocusItem() : nullptr; item; item = item->parentItem())
    if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) return true;
  return false;
}

bool TvnHostKeyboard::handleKeyboardEvent(const QKeyEvent &event, QWindow *window) {
  // Repeats and releases go on to the focused view.
  if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
  switch (event.key()) {
    case Qt::Key_F5:
      m_rooms.log.showShortcutNotice(QCoreApplication::translate("host_keyboard", "F5 erkannt: Server wird neu gestartet..."));
      tvn::startDetached(m_rooms.server.restartServerFromShortcut(), QStringLiteral("server restart"));
      return true;
    // F6 is no key of the coach's program (it builds the program on a
    // developer's machine): it goes on to the view like any other key.
    default: break;
  }
  if (keyboardShortcutBlocked(window)) return false;
  // Shift is not looked at: "P" pauses as "p" does.
  if (event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)) return false;
  if (event.key() == Qt::Key_Space) {
    if (!playbackActive()) tvn::startDetached(m_rooms.playback.playMain(), QStringLiteral("playMain"));
    return true;
  }
  if (event.key() == Qt::Key_P) {
    if (playbackActive()) m_flows.pausePlaybackGlobal(false);
    return true;
  }
  return false;
}
