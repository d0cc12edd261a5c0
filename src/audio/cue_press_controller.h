#pragma once
// The press rules of the Stage Player's play button: a short press plays, a
// press held for 420 ms starts the sound check (the cue) and its release ends
// it, a press while a cue runs ends the cue. The QML button forwards press,
// release, cancel and its removal; the hold timer and "after the next frame"
// are seams, so the rules are tested without real time.

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <functional>
#include <memory>

class TvnHoldTimer {
 public:
  virtual ~TvnHoldTimer() = default;
  virtual void start(int ms, std::function<void()> fired) = 0;
  virtual void stop() = 0;
};

class TvnCuePressController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool tapAvailable READ tapAvailable WRITE setTapAvailable NOTIFY inputsChanged)
  Q_PROPERTY(bool cueStartAvailable READ cueStartAvailable WRITE setCueStartAvailable NOTIFY inputsChanged)
  Q_PROPERTY(bool cueActive READ cueActive WRITE setCueActive NOTIFY inputsChanged)
  // The button takes pointers only while enabled.
  Q_PROPERTY(bool enabled READ enabled NOTIFY inputsChanged)
  // Whose window's next frame a cancelled hold-cue waits for.
  Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged)

 public:
  static constexpr int kHoldMs = 420;

  explicit TvnCuePressController(QObject *parent = nullptr);
  ~TvnCuePressController() override;

  bool tapAvailable() const { return m_tap; }
  bool cueStartAvailable() const { return m_cueStart; }
  bool cueActive() const { return m_cueActive; }
  bool enabled() const { return m_tap || m_cueStart || m_cueActive; }
  bool cueFromHold() const { return m_cueFromHold; }
  QQuickItem *item() const { return m_item; }
  void setTapAvailable(bool on);
  void setCueStartAvailable(bool on);
  void setCueActive(bool on);
  void setItem(QQuickItem *item);

  Q_INVOKABLE void press();
  Q_INVOKABLE void release();
  Q_INVOKABLE void cancel();
  // The button leaves the screen: a cue it started by a hold ends at once,
  // so the music never plays on with no finger on the button.
  Q_INVOKABLE void remove();

  // Seams.
  void setHoldTimer(std::unique_ptr<TvnHoldTimer> timer);
  void setAfterFrame(std::function<void(std::function<void()>)> schedule);

 signals:
  void inputsChanged();
  void itemChanged();
  void tap();
  void cueStart();
  void cueEnd();

 private:
  void scheduleAfterFrame(std::function<void()> action);

  bool m_tap = false;
  bool m_cueStart = false;
  bool m_cueActive = false;
  bool m_cueFromHold = false;
  bool m_onScreen = true;
  QPointer<QQuickItem> m_item;
  std::unique_ptr<TvnHoldTimer> m_holdTimer;
  std::function<void(std::function<void()>)> m_afterFrame;
};
