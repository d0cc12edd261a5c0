#pragma once
// The host page's hardware keyboard handler: registered for the whole
// application while the page lives, it sees every key before the focused view.
// F5 restarts the server, always; Space plays and
// P pauses, but not while the user types or a dialog, sheet or page lies over
// the page.

#include <QObject>

struct TvnHostRooms;
class TvnHostFlows;
class QKeyEvent;
class QWindow;

class TvnHostKeyboard : public QObject {
  Q_OBJECT
 public:
  TvnHostKeyboard(const TvnHostRooms &rooms, TvnHostFlows &flows, QObject *parent = nullptr);
  ~TvnHostKeyboard() override;

  void install();
  void remove();
  bool installed() const { return m_installed; }
  // True when the key was consumed. `window` is where the key arrived (the
  // focused window when none is given).
  bool handleKeyboardEvent(const QKeyEvent &event, QWindow *window = nullptr);
  // True while Space and P must not act: a dialog, sheet or picker is open, a
  // page covers the host page, or the focused item is a text input or lies
  // inside one.
  bool keyboardShortcutBlocked(QWindow *window = nullptr) const;
  // Something plays, records or is armed: Space starts nothing, P pauses.
  bool playbackActive() const;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  const TvnHostRooms &m_rooms;
  TvnHostFlows &m_flows;
  bool m_installed = false;
};
