#pragma once
// The host page's hardware keyboard handler: registered for the whole
// application while the page lives, it sees every key before the focused view.

#include <QObject>

struct TvnHostRooms;
class QKeyEvent;

class TvnHostKeyboard : public QObject {
  Q_OBJECT
 public:
  explicit TvnHostKeyboard(const TvnHostRooms &rooms, QObject *parent = nullptr);
  ~TvnHostKeyboard() override;

  void install();
  void remove();
  bool installed() const { return m_installed; }
  // True when the key was consumed.
  bool handleKeyboardEvent(const QKeyEvent &event);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  const TvnHostRooms &m_rooms;
  bool m_installed = false;
};
