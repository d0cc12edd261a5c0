#pragma once
// Restart and shut-down of the host computer: the power dialog's two fields
// (which the route /api/power_dialog sets and the state document publishes),
// the route itself, the host's own choice sent to it, and the start of the
// system command behind a seam, so no test ever powers a machine off.

#include "http_routes.h"
#include "tvn_json.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <qcoro/qcorotask.h>

class TvnLogSink;
class TvnHostServer;

class TvnPowerControl : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host server makes its power control.")
  Q_PROPERTY(bool powerDialogOpen READ powerDialogOpen NOTIFY powerDialogChanged)
  Q_PROPERTY(QString powerDialogSource READ powerDialogSource NOTIFY powerDialogChanged)

 public:
  // Starts `program` with `arguments` detached; false with the reason when it
  // could not be started.
  using CommandRunner = std::function<bool(const QString &program, const QStringList &arguments, QString *error)>;
  // Every power command of the process goes through this runner; an empty one
  // puts back the real start of the system command.
  static void setCommandRunner(CommandRunner runner);

  TvnPowerControl(TvnLogSink &log, TvnHostServer &server, QObject *parent = nullptr);

  void registerRoutes(TvnRouteTable &routes);

  bool powerDialogOpen() const { return m_open; }
  QString powerDialogSource() const { return m_source; }

  // What the route does with one action from `fromLoopback` or another peer;
  // true when a power command is to be started.
  bool applyPowerDialogAction(const QString &action, const tvn::Json &body, bool fromLoopback);
  // The host's own choice on its overlay; true when it went out (a POST that
  // failed leaves the dialog open for another try).
  QCoro::Task<bool> sendPowerDialogAction(QString action);
  // Starts the restart ("reboot") or the shut-down (every other action).
  QCoro::Task<> runLocalPowerAction(QString action);
  // The library panel's power button: the overlay without a source.
  Q_INVOKABLE void openPowerDialogFromHost();
  // The overlay's choices; each runs in the background.
  Q_INVOKABLE void sendPowerDialogActionDetached(const QString &action);

  void writeState(tvn::Json &document) const;
  void end() { m_ended = true; }

  static bool isPowerAction(const QString &action);

 signals:
  void powerDialogChanged();

 private:
  void setDialog(bool open, const QString &source);

  TvnLogSink &m_log;
  TvnHostServer &m_server;
  bool m_ended = false;
  bool m_open = false;
  QString m_source = QStringLiteral("Remote");
};

// The countdown of one shown power overlay: 30 s from its start, looked at
// every 250 ms on the clock seam; at most one choice goes out, and a choice
// that could not be sent frees the overlay and starts the 30 s again.
class TvnPowerOverlayState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TvnPowerControl *power READ power WRITE setPower NOTIFY powerChanged)
  Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY secondsLeftChanged)
  Q_PROPERTY(bool submitted READ submitted NOTIFY submittedChanged)

 public:
  explicit TvnPowerOverlayState(QObject *parent = nullptr);
  ~TvnPowerOverlayState() override;

  TvnPowerControl *power() const { return m_power; }
  void setPower(TvnPowerControl *power);
  int secondsLeft() const { return m_secondsLeft; }
  bool submitted() const { return m_submitted; }
  bool running() const { return m_timer.isActive(); }

  // Starts the 30 s (the overlay is shown).
  Q_INVOKABLE void start();
  // "cancel", "reboot" or "poweroff", once.
  Q_INVOKABLE void submit(const QString &action);

 signals:
  void powerChanged();
  void secondsLeftChanged();
  void submittedChanged();

 private:
  void tick();
  void restartDeadline();
  QCoro::Task<> send(QString action);

  QPointer<TvnPowerControl> m_power;
  QTimer m_timer;
  qint64 m_deadlineMs = 0;
  int m_secondsLeft = 30;
  bool m_submitted = false;
};
