// The power dialog: the route every remote and the host's own overlay post
// to, and the start of the system's restart or shut-down command.

#include "tvn_async.h"
#include "power_control.h"

#include "host_server.h"
#include "log_sink.h"
#include "tvn_clock.h"
#include "tvn_http.h"
#include "tvn_http_client.h"
#include "tvn_text.h"

#include <QProcess>
#include <cmath>

using tvn::Json;

namespace {

// Returns whether the program could be started, not whether it succeeded. The error text is
// written only on failure and is then never empty, so the log line built from it always gives a
// reason.
bool startDetachedProcess(const QString &program, const QStringList &arguments, QString *error) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  if (process.startDetached()) return true;
  if (error) {
    *error = process.errorString();
    if (error->isEmpty()) *error = QStringLiteral("Prozess konnte nicht gestartet werden");
  }
  return false;
}

TvnPowerControl::CommandRunner &commandRunner() {
  static TvnPowerControl::CommandRunner runner = startDetachedProcess;
  return runner;
}

const QString kPowerProgram = QStringLiteral("systemctl");

}  // namespace

// An empty runner brings back the real process start, so the stored runner can be called without a
// check.
void TvnPowerControl::setCommandRunner(CommandRunner runner) {
  commandRunner() = runner ? std::move(runner) : CommandRunner(startDetachedProcess);
}

TvnPowerControl::TvnPowerControl(TvnLogSink &log, TvnHostServer &server, QObject *parent)
    : QObject(parent), m_log(log), m_server(server) {}

// "shutdown" is accepted as a second word for "poweroff"; runLocalPowerAction turns both into the
// same command.
bool TvnPowerControl::isPowerAction(const QString &action) {
  return action == QLatin1String("poweroff") || action == QLatin1String("shutdown") || action == QLatin1String("reboot");
}

// Changes the flag and the source together and signals only when the pair differs, so repeated
// requests cause no extra updates. Once m_ended is set the dialog no longer changes.
void TvnPowerControl::setDialog(bool open, const QString &source) {
  if (m_ended || (open == m_open && source == m_source)) return;
  m_open = open;
  m_source = source;
  emit powerDialogChanged();
}

// Applies an action to the dialog and returns true only when the caller must now start the system
// command. A refused request, "open", "cancel" and an unknown action all return false, and an
// unknown action changes nothing.
bool TvnPowerControl::applyPowerDialogAction(const QString &action, const Json &body, bool fromLoopback) {
  const bool power = isPowerAction(action);
  const bool open = action == QLatin1String("open");
  if ((power || open) && !fromLoopback) {
    // Another device may only confirm a dialog that is open on the host, and
    // while a master remote is set only that remote may. An unattended
    // overlay shuts the computer down by itself, and any device can call
    // itself an online remote with one poll: only the master the coach chose
    // on the host opens it, so without a master no other device can.
    const QString master = m_server.masterRemoteId();
    // The key is tested first because operator[] on a const JSON object requires it to exist. A
    // missing cid becomes an empty string, which cannot equal a master that is set.
    const QString cid = body.contains("cid") ? tvn::jsonValueText(body["cid"]).trimmed() : QString();
    if (open && master.isEmpty()) {
      m_log.appendLog(QStringLiteral("Power-Aktion abgelehnt: open (kein Master-Remote)"));
      return false;
    }
    // With master "A" and the dialog open, "reboot" from "B" is refused and from "A" accepted.
    // With no master, "B" may confirm while the dialog is open, but not once it is closed.
    const bool refused = open ? !m_server.isRemoteOnline(cid) || cid != master
                              : !m_open || (!master.isEmpty() && cid != master);
    if (refused) {
      m_log.appendLog(QStringLiteral("Power-Aktion abgelehnt: ") + action);
      return false;
    }
  }
  if (open) {
    auto text = [&body](const char *key) {
      return body.contains(key) && !body[key].is_null() ? tvn::jsonValueText(body[key]).trimmed() : QString();
    };
    // A cname that is present and not null wins even when blank: an empty cname beside the source
    // "Tablet" shows "Remote", not "Tablet".
    QString source = tvn::cutOutsideName(body.contains("cname") && !body["cname"].is_null() ? text("cname") : text("source"));
    if (source.isEmpty()) source = QStringLiteral("Remote");
    setDialog(true, source);
  } else if (action == QLatin1String("cancel") || power) {
    // Confirming closes the dialog as cancelling does. The source is passed back unchanged, so
    // closing alters only the open flag.
    setDialog(false, m_source);
  }
  return power;
}

void TvnPowerControl::registerRoutes(TvnRouteTable &routes) {
  // The handler holds a guarded pointer because the route table can outlive this object.
  QPointer<TvnPowerControl> self(this);
  routes.add({.row = 17,
              .paths = {QStringLiteral("/api/power_dialog")},
              .handler = [self](TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply) -> QCoro::Task<> {
                if (!self) co_return;
                // Any method other than POST gets an empty body and so an empty action: it is
                // answered but changes nothing.
                const Json body = request.method == QLatin1String("POST") ? TvnHostServer::readNativeJsonRequest(request)
                                                                           : Json::object();
                const QString action = body.contains("action") ? tvn::jsonValueText(body["action"]) : QString();
                if (!self->m_ended && self->applyPowerDialogAction(action, body, request.fromLoopback()))
                  tvn::startDetached(self->runLocalPowerAction(action), QStringLiteral("power action"));
                Json answer = Json::object();
                // This says the request was handled, not that the action took effect: a refused
                // action gets the same answer.
                answer["ok"] = true;
                answer["action"] = action.toStdString();
                answer["supported"] = true;
                TvnHostServer::writeNativeJson(*reply, answer);
              }});
}

// Everything except "reboot" becomes "poweroff", even "cancel", so callers must pass only actions
// that isPowerAction accepts. Both callers check this first.
QCoro::Task<> TvnPowerControl::runLocalPowerAction(QString action) {
  const QStringList arguments{action == QLatin1String("reboot") ? QStringLiteral("reboot") : QStringLiteral("poweroff")};
  QString error;
  if (!commandRunner()(kPowerProgram, arguments, &error))
    m_log.appendLog(kPowerProgram + QStringLiteral(" konnte nicht gestartet werden: ") + error);
  co_return;
}

// Works without the server, and the empty source marks a dialog that no remote opened.
void TvnPowerControl::openPowerDialogFromHost() { setDialog(true, QString()); }

void TvnPowerControl::sendPowerDialogActionDetached(const QString &action) {
  // The pointer and the action are parameters, not captures: a coroutine copies its parameters
  // into its frame, while captures would vanish with the temporary lambda at the first suspension.
  tvn::startDetached([](TvnPowerControl *power, QString action) -> QCoro::Task<> {
    auto send = power->sendPowerDialogAction(action);
    co_await send;
  }(this, action), QStringLiteral("power dialog"));
}

// Returns true once the action was delivered to the server, or handled here when no server runs.
// False tells the overlay that it may try again.
QCoro::Task<bool> TvnPowerControl::sendPowerDialogAction(QString action) {
  QPointer<TvnPowerControl> self(this);
  m_log.markHostInteraction();
  const bool power = isPowerAction(action);
  const bool closes = power || action == QLatin1String("cancel");
  // Read once, before any suspension: the same answer decides both whether to post and who starts
  // the command, even if the server stops meanwhile.
  const bool serverRuns = m_server.serverRunning();
  QString failure;
  if (serverRuns) {
    try {
      Json body = Json::object();
      body["action"] = action.toStdString();
      auto post = tvn::loopbackRequest(m_server.loopbackNetwork(), "POST",
                                       QUrl(m_server.loopbackBase() + QStringLiteral("/api/power_dialog")),
                                       std::chrono::seconds(3), tvn::jsonToBytes(body), "application/json; charset=utf-8");
      co_await post;
    } catch (const std::exception &error) {
      failure = QString::fromUtf8(error.what());
      if (failure.isEmpty()) failure = QStringLiteral("Fehler");
    }
  }
  if (!self) co_return false;
  if (!failure.isEmpty()) {
    m_log.appendLog(QStringLiteral("Power-Aktion konnte nicht gesendet werden: ") + failure);
    // Cancelling never depends on the server: the host user gets the page back.
    if (action == QLatin1String("cancel")) setDialog(false, m_source);
    // Leaving here keeps the dialog open after a failed confirmation and starts no command
    // locally.
    co_return false;
  }
  if (closes) setDialog(false, m_source);
  // With the server running, the route has already started the command; starting it here as well
  // would run it twice.
  if (power && !serverRuns) {
    tvn::startDetached(runLocalPowerAction(action), QStringLiteral("power action"));
  } else if (!power && serverRuns && !m_ended) {
    try {
      // After "open" or "cancel" the page reads the published state at once instead of waiting for
      // the next poll. Its outcome does not alter the result, because the action itself was
      // already sent.
      auto reload = m_server.loadServerState();
      co_await reload;
    } catch (const std::exception &error) {
      if (self) m_log.appendLog(QStringLiteral("Power-Aktion konnte nicht gesendet werden: ") + QString::fromUtf8(error.what()));
    }
  }
  co_return true;
}

// The source remains after closing, so readers must go by powerDialogOpen to know whether the
// dialog shows.
void TvnPowerControl::writeState(Json &document) const {
  document["powerDialogOpen"] = m_open;
  document["powerDialogSource"] = m_source.toStdString();
}

// --- the overlay's countdown -------------------------------------------------

TvnPowerOverlayState::TvnPowerOverlayState(QObject *parent) : QObject(parent) {
  // Ticks only refresh the display; the time left comes from the deadline, so late ticks do not
  // lengthen the countdown.
  m_timer.setInterval(250);
  connect(&m_timer, &QTimer::timeout, this, &TvnPowerOverlayState::tick);
}

TvnPowerOverlayState::~TvnPowerOverlayState() { m_timer.stop(); }

void TvnPowerOverlayState::setPower(TvnPowerControl *power) {
  if (m_power == power) return;
  m_power = power;
  emit powerChanged();
}

// The 30000 ms and the 30 shown describe the same span and must be changed together.
void TvnPowerOverlayState::restartDeadline() {
  m_deadlineMs = TvnClock::instance().epochMilliseconds() + 30000;
  if (m_secondsLeft != 30) {
    m_secondsLeft = 30;
    emit secondsLeftChanged();
  }
}

void TvnPowerOverlayState::start() {
  restartDeadline();
  m_timer.start();
}

void TvnPowerOverlayState::tick() {
  const qint64 leftMs = std::max<qint64>(0, m_deadlineMs - TvnClock::instance().epochMilliseconds());
  // Rounds up, so zero appears only when the deadline is reached: 29750 ms left shows 30, and 1 ms
  // left still shows 1.
  const int left = int((leftMs + 999) / 1000);
  if (left != m_secondsLeft) {
    m_secondsLeft = left;
    emit secondsLeftChanged();
  }
  // With nobody answering, the countdown itself shuts the computer down. The timer keeps running,
  // so m_submitted stops later ticks from sending again.
  if (left < 1 && !m_submitted) submit(QStringLiteral("poweroff"));
}

void TvnPowerOverlayState::submit(const QString &action) {
  if (m_submitted) return;
  // Set before the send starts, so a click and a tick cannot both submit. It stays set after a
  // successful send.
  m_submitted = true;
  emit submittedChanged();
  tvn::startDetached(send(action), QStringLiteral("power overlay"));
}

QCoro::Task<> TvnPowerOverlayState::send(QString action) {
  QPointer<TvnPowerOverlayState> self(this);
  // Without a power control nothing is sent, which is treated like a failed send: the overlay is
  // released and the countdown starts again.
  QPointer<TvnPowerControl> power = m_power;
  bool sent = false;
  if (power) {
    auto sending = power->sendPowerDialogAction(action);
    sent = co_await sending;
  }
  if (!self || sent) co_return;
  // Not sent: the overlay may send again, and the 30 s start over, so the
  // next tick does not send a shut-down at once.
  m_submitted = false;
  emit submittedChanged();
  restartDeadline();
}
