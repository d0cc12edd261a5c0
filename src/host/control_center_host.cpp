/*
 * Runs the control center sheet of the host page: it opens the sheet, supplies its settings and
 * carries out its buttons. Before each opening the settings are copied into `m_shown`; an edit
 * goes into that copy and on to the room that owns the setting. The button handlers return at once
 * and leave the work to detached coroutines of the rooms and flows. `m_open` allows one sheet at a
 * time, and `m_context` is the handle through which a remote command or a mode choice closes it.
 */
#include "control_center_host.h"

#include "host_boot.h"
#include "host_flows.h"
#include "host_log.h"
#include "host_server.h"
#include "playback_engine.h"
#include "team_library.h"
#include "tvn_async.h"
#include "tvn_dialog_host.h"
#include "tvn_remote_command.h"
#include "tvn_url_opener.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

// The page is also the QObject parent, so this object is destroyed with it. The rooms and flows
// are used long after construction and have to outlive it.
TvnControlCenterHost::TvnControlCenterHost(const TvnHostRooms &rooms, TvnHostFlows &flows, QObject *page)
    : QObject(page),
      m_rooms(rooms),
      m_flows(flows),
      m_page(page),
      // The folders are shown live (a pick changes them while the sheet is
      // open); every other setting of the two rooms from the copy.
      m_shown([](const tvn::settings::Row &row) {
        const TvnSettingOwner owner = tvn::settings::ownerOf(row);
        // Settings are told apart by address, so the row must point at the very objects compared
        // here. For a row of another kind get_if gives null and the row is no folder.
        const auto *text = std::get_if<const TvnTextSetting *>(&row);
        const bool folder =
            text && (*text == &tvn::settings::specialTabataFolder || *text == &tvn::settings::specialSallyFolder);
        return (owner == TvnSettingOwner::playback || owner == TvnSettingOwner::boot) && !folder;
      }) {
  m_shown.setEditor([this](const tvn::settings::Row &row, const QVariant &value) {
    // The copy takes the value first, so the sheet shows the edit without waiting for the room to
    // store it.
    m_shown.take(row, value);
    if (tvn::settings::ownerOf(row) == TvnSettingOwner::boot)
      // The boot room's one setting: whether the window opens in full screen.
      tvn::startDetached(m_rooms.boot.setStartupFullscreenEnabled(value.toBool()),
                         QStringLiteral("setStartupFullscreenEnabled"));
    else
      m_rooms.playback.applySetting(row, value);
  });
}

// Has to run before the sheet is created, which otherwise would show the values of the previous
// opening. The boot room is asked directly for its one value; the playback room's are looked up by
// name.
void TvnControlCenterHost::captureSnapshot() {
  for (const tvn::settings::Row *row : m_shown.rows()) {
    const char *name = tvn::settings::nameOf(*row);
    m_shown.take(*row, tvn::settings::ownerOf(*row) == TvnSettingOwner::boot
                           ? QVariant(m_rooms.boot.startupFullscreenEnabled())
                           : m_rooms.playback.settings().get(name));
  }
}

QCoro::Task<> TvnControlCenterHost::openControlCenter() {
  // A second call while the sheet is up does nothing. `m_open` is set before the first wait, so no
  // other call can slip in between.
  if (m_open || m_ended || !m_flows.mounted()) co_return;
  QPointer<TvnControlCenterHost> self(this);
  m_open = true;
  emit openChanged();
  captureSnapshot();
  auto showing = TvnDialogHost::instance().open(
      QStringLiteral("HostControlCenterSheet"),
      {{QStringLiteral("center"), QVariant::fromValue<QObject *>(this)},
       {QStringLiteral("host"), QVariant::fromValue<QObject *>(m_page)}});
  // Suspended for as long as the sheet is up; the host may be gone when it resumes, hence the
  // check before any member is written.
  co_await showing;
  if (!self) co_return;
  // However it closed, the next open makes a fresh sheet with a fresh copy.
  m_context = nullptr;
  m_open = false;
  emit openChanged();
}

QString TvnControlCenterHost::specialTabataFolder() const {
  return m_rooms.playback.settings().value(tvn::settings::specialTabataFolder);
}

QString TvnControlCenterHost::specialSallyFolder() const {
  return m_rooms.playback.settings().value(tvn::settings::specialSallyFolder);
}

void TvnControlCenterHost::show() { tvn::startDetached(openControlCenter(), QStringLiteral("openControlCenter")); }

// The sheet hands itself in here. Until then, and again after it has closed,
// closeControlCenterFromRemote finds no target and does nothing.
void TvnControlCenterHost::attachSheet(QObject *sheet) { m_context = sheet; }

// The handlers capture `this`, so they must not be run once the host is gone.
void TvnControlCenterHost::registerRemoteCommands(TvnRemoteCommandRegistry &commands) {
  // The sheet is shown without holding the request open.
  commands.add({tvn::cmd::openControlCenter, TvnRemoteCommand::AnswersAtOnce, [this](tvn::Json) {
                  show();
                  return tvn::finishedTask();
                }});
  commands.add({tvn::cmd::closeControlCenter, TvnRemoteCommand::AnswersAtOnce, [this](tvn::Json) {
                  closeControlCenterFromRemote();
                  return tvn::finishedTask();
                }});
}

void TvnControlCenterHost::closeControlCenterFromRemote() {
  // Calls the sheet's own close by name. The state is not reset here but in openControlCenter,
  // which resumes once the dialog has closed.
  if (m_context) QMetaObject::invokeMethod(m_context, "close");
}

QCoro::Task<> TvnControlCenterHost::copyLogs() {
  QPointer<TvnControlCenterHost> self(this);
  // The text is taken before the message below is logged, so a copy does not contain its own
  // confirmation.
  const QString text = m_rooms.log.logLines().join(QLatin1Char('\n'));
  if (auto *clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
  // The clipboard takes the text on its own turn of the event loop.
  auto waiting = tvn::sleepFor(std::chrono::milliseconds(0));
  co_await waiting;
  if (!self || m_ended) co_return;
  m_rooms.log.appendLog(QStringLiteral("Logs in Zwischenablage kopiert"));
}

void TvnControlCenterHost::copyLogsLater() { tvn::startDetached(copyLogs(), QStringLiteral("copyLogs")); }

// The path is taken by value because the coroutine runs detached from its caller. It is appended
// unchanged, so callers pass it with the leading slash.
QCoro::Task<> TvnControlCenterHost::openUrl(QString path) {
  // The host's own loopback address, on the port its server listens on.
  const QString address = m_rooms.server.loopbackBase() + path;
  if (!tvn::openUrl(QUrl(address))) m_rooms.log.appendLog(QStringLiteral("Konnte URL nicht öffnen: ") + address);
  co_return;
}

void TvnControlCenterHost::openLocalView() { tvn::startDetached(openUrl(QStringLiteral("/")), QStringLiteral("openUrl")); }

void TvnControlCenterHost::openSyncDebug() {
  tvn::startDetached(openUrl(QStringLiteral("/api/sync_debug")), QStringLiteral("openUrl"));
}

void TvnControlCenterHost::startServer() {
  tvn::startDetached(m_rooms.server.startServer(), QStringLiteral("startServer"));
}

void TvnControlCenterHost::stopServer() { tvn::startDetached(m_rooms.server.stopServer(), QStringLiteral("stopServer")); }

void TvnControlCenterHost::setHostName(const QString &name) {
  tvn::startDetached(m_rooms.server.setHostName(name), QStringLiteral("setHostName"));
}

void TvnControlCenterHost::pickSpecialFolder(const QString &kind) {
  tvn::startDetached(m_flows.pickSpecialFolder(kind), QStringLiteral("pickSpecialFolder"));
}

void TvnControlCenterHost::resetSpecialFolder(const QString &kind) {
  tvn::startDetached(m_flows.resetSpecialFolder(kind), QStringLiteral("resetSpecialFolder"));
}

// The sheet is told to close before the request goes out, so this also works when no sheet is
// attached.
void TvnControlCenterHost::selectMode(const QString &mode, bool remember) {
  closeControlCenterFromRemote();
  emit selectModeRequested(mode, remember);
}

void TvnControlCenterHost::forgetMode() { emit forgetModeRequested(); }

// An empty or unknown id gives null; editTeam and deleteTeam then start nothing, and no
// teamActionFinished follows.
TvnTeamPtr TvnControlCenterHost::teamById(const QString &teamId) const {
  return teamId.isEmpty() ? nullptr : m_rooms.library.teamById(teamId);
}

// Wraps a flow so that the sheet hears of its end. The task is moved into a local that keeps it
// alive across the wait, and the signal is sent only if the host still exists and has not ended.
QCoro::Task<> TvnControlCenterHost::runTeamAction(QCoro::Task<> action) {
  QPointer<TvnControlCenterHost> self(this);
  auto running = std::move(action);
  co_await running;
  // A failed action throws past this line and leaves the sheet's list as it was.
  if (self && !m_ended) emit teamActionFinished();
}

void TvnControlCenterHost::createTeam() {
  tvn::startDetached(runTeamAction(m_flows.createTeamFromCoaches()), QStringLiteral("createTeamFromCoaches"));
}

void TvnControlCenterHost::editTeam(const QString &teamId) {
  if (const TvnTeamPtr team = teamById(teamId))
    tvn::startDetached(runTeamAction(m_flows.editTeamCategory(team)), QStringLiteral("editTeamCategory"));
}

void TvnControlCenterHost::deleteTeam(const QString &teamId) {
  if (const TvnTeamPtr team = teamById(teamId))
    tvn::startDetached(runTeamAction(m_flows.deleteTeamFromCoaches(team)), QStringLiteral("deleteTeamFromCoaches"));
}

int TvnControlCenterHost::seasonArchiveCount(const QString &teamId) const {
  return m_rooms.library.seasonArchiveCountFor(teamId);
}
