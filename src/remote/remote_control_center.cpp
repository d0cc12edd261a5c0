/*
 * Drives the control center sheet on the remote, from opening it through a dialog host to the
 * steps that must follow its closing. showRemoteControlCenter() is the spine: it sets m_open,
 * waits for the sheet, then tells the host and passes on a mode switch that was parked meanwhile.
 * Connection and start-view values are read from the connection and the mirror, while the host
 * name is a separate copy so that polls cannot overwrite an edit. Work that waits runs as detached
 * coroutines, which hold a QPointer to this object and check it before touching members again.
 * Once end() was called, notices and new openings are dropped.
 */
#include "remote_control_center.h"

#include "remote_actions.h"
#include "remote_connection.h"
#include "remote_mirror.h"
#include "remote_screens.h"
#include "remote_standalone.h"
#include "tvn_async.h"
#include "tvn_dialog_host.h"

#include <QCoreApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <exception>
#include <utility>

namespace cmd = tvn::cmd;

using tvn::Json;

QVariant TvnRemoteLogLineModel::data(const QModelIndex &index, int role) const {
  // An invalid index, a row past the end or a foreign role gives an empty QVariant; a valid index
  // already rules out negative rows.
  if (!index.isValid() || index.row() >= m_lines.size() || role != LineRole) return {};
  return m_lines.at(index.row());
}

void TvnRemoteLogLineModel::setLines(const QStringList &lines) {
  // Equal lines must not reset the model, because a reset makes attached views rebuild their rows.
  if (lines == m_lines) return;
  beginResetModel();
  m_lines = lines;
  endResetModel();
}

TvnRemoteControlCenter::TvnRemoteControlCenter(TvnRemoteConnection &connection, TvnRemoteMirror &mirror,
                                               TvnRemoteStandalone &standalone, TvnRemoteScreens &screens,
                                               TvnRemoteActions &actions, QObject *parent)
    : QObject(parent),
      m_connection(connection),
      m_mirror(mirror),
      m_standalone(standalone),
      m_screens(screens),
      m_actions(actions),
      m_shown([](const tvn::settings::Row &row) {
        // Accepts rows owned by playback or boot and turns down those of other owners.
        const TvnSettingOwner owner = tvn::settings::ownerOf(row);
        return owner == TvnSettingOwner::playback || owner == TvnSettingOwner::boot;
      }) {
  namespace settings = tvn::settings;
  m_shown.take(settings::stagePlayerForceMaxVolume, true);
  // Starting value of the row; the stateApplied handler below takes it again, so the row and
  // startupViewStagePlayer() both follow the mirror.
  m_shown.take(settings::startupViewStagePlayer, m_mirror.stagePlayerActive());
  // Rows are matched by the text of their name, and an edit of another row has no effect here. The
  // new value is not written into m_shown at this point; the row follows with the next applied
  // state.
  m_shown.setEditor([this](const settings::Row &row, const QVariant &value) {
    if (QLatin1String(settings::nameOf(row)) == QLatin1String(settings::startupViewStagePlayer.name))
      setStartupViewStagePlayer(value.toBool());
  });
  connect(&m_connection, &TvnRemoteConnection::connectedChanged, this, &TvnRemoteControlCenter::refreshLog);
  connect(&m_connection, &TvnRemoteConnection::serverChanged, this, &TvnRemoteControlCenter::refreshLog);
  // Loading has no part in the log line, so this signal is passed straight on without rebuilding
  // it.
  connect(&m_connection, &TvnRemoteConnection::loadingChanged, this, &TvnRemoteControlCenter::connectionChanged);
  connect(&m_connection, &TvnRemoteConnection::statePolled, this, &TvnRemoteControlCenter::takePolledHostName);
  connect(&m_mirror, &TvnRemoteMirror::stateApplied, this, [this] {
    m_shown.take(tvn::settings::startupViewStagePlayer, m_mirror.stagePlayerActive());
    emit startupViewChanged();
    followTeams();
  });
  // Fills the log line once, as no signal may have come yet.
  refreshLog();
}

// --- the values ------------------------------------------------------------------

QString TvnRemoteControlCenter::hostName() const { return m_dialogHostName; }
bool TvnRemoteControlCenter::serverStarting() const { return m_connection.loading(); }
bool TvnRemoteControlCenter::serverRunning() const { return m_connection.connected(); }
bool TvnRemoteControlCenter::startupViewStagePlayer() const { return m_mirror.stagePlayerActive(); }

QString TvnRemoteControlCenter::serverAddress() const {
  const auto &uri = m_connection.serverUri();
  // Without a server URI the address is empty; the log line and the clipboard text put "-" in its
  // place.
  return uri ? TvnRemoteConnection::addressText(*uri) : QString();
}

void TvnRemoteControlCenter::refreshLog() {
  const QString address = serverAddress();
  // The line is replaced before the signal, so a reader of logLines gets the new text. The signal
  // goes out even for an equal line: while disconnected, a new server address changes
  // serverAddress but not the text.
  m_log.setLines({m_connection.connected()
                      ? QStringLiteral("Remote verbunden mit ") + (address.isEmpty() ? QStringLiteral("-") : address)
                      : QStringLiteral("Remote nicht verbunden")});
  emit connectionChanged();
}

// Resets the list unconditionally, unlike followTeams(), which first compares it with the one
// shown.
void TvnRemoteControlCenter::loadTeams() { m_teams.reset(m_mirror.visibleTeams()); }

void TvnRemoteControlCenter::followTeams() {
  // A closed sheet needs no updates, since showRemoteControlCenter() loads the teams afresh on
  // opening.
  if (!m_open) return;
  const std::vector<TvnTeamPtr> visible = m_mirror.visibleTeams();
  // Unchanged teams keep their records from one answer to the next.
  if (visible != m_teams.teams()) m_teams.reset(visible);
}

// --- opening and closing -------------------------------------------------------------

void TvnRemoteControlCenter::show() {
  // Detached, so the call from the menu returns at once while the sheet stays open.
  tvn::startDetached(openRemoteControlCenter(), QStringLiteral("Kontrollzentrum"));
}

QCoro::Task<> TvnRemoteControlCenter::openRemoteControlCenter() {
  // The sheet is modal: a second open can only come from a second caller.
  if (m_open || !shown()) co_return;
  // The host is told without waiting for its answer, so a slow connection does not hold up the
  // sheet.
  tvn::startDetached(m_actions.dispatchRemoteAction(cmd::openControlCenter.name),
                     QString(cmd::openControlCenter.name));
  auto showing = showRemoteControlCenter();
  co_await showing;
}

QCoro::Task<> TvnRemoteControlCenter::showRemoteControlCenter() {
  // This object can be destroyed while the sheet is open, so the pointer is checked after each
  // wait before members are used.
  QPointer<TvnRemoteControlCenter> self(this);
  m_dialogHostName = m_mirror.hostName();
  m_hostNameAwaitsPoll = false;
  // Outdates a name post that is still under way. If that post took number 2, the count is now 3,
  // so its late answer no longer matches and cannot start a wait for a poll.
  ++m_hostNameEdits;
  emit hostNameChanged();
  if (!shown() || m_open) co_return;
  // Set before the first wait, so that a second call meanwhile turns back at the check above.
  m_open = true;
  emit openChanged();
  loadTeams();

  // A failure is kept and thrown again at the very end, so the state is reset and the host told
  // even when the sheet fails.
  std::exception_ptr failure;
  try {
    auto showing =
        TvnDialogHost::instance().open(QStringLiteral("RemoteControlCenterSheet"),
                                       {{QStringLiteral("center"), QVariant::fromValue<QObject *>(this)}});
    co_await showing;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  m_sheet = nullptr;
  m_open = false;
  emit openChanged();

  // However it closed, the host closes its own sheet too.
  auto closing = m_actions.dispatchRemoteAction(cmd::closeControlCenter.name);
  // Set by selectMode() while the sheet was open. The exchange empties it, so a later closing does
  // not repeat the switch.
  if (m_modeAfterClose) {
    // The host hears it before this page is left for the other mode.
    const auto [mode, remember] = *std::exchange(m_modeAfterClose, std::nullopt);
    co_await closing;
    if (self) emit selectModeRequested(mode, remember);
  } else {
    // With no switch pending nothing depends on the host's answer, so the closing message runs on
    // its own.
    tvn::startDetached(std::move(closing), QString(cmd::closeControlCenter.name));
  }
  if (failure) std::rethrow_exception(failure);
}

void TvnRemoteControlCenter::attachSheet(QObject *sheet) { m_sheet = sheet; }

void TvnRemoteControlCenter::closeSheet() {
  // The sheet is known only as a QObject, hence the call by name. m_open is left alone here; it
  // falls when the wait in showRemoteControlCenter() ends.
  if (m_sheet) QMetaObject::invokeMethod(m_sheet, "close");
}

void TvnRemoteControlCenter::selectMode(const QString &mode, bool remember) {
  // With a sheet attached the switch is parked and sent after closing; otherwise it goes out at
  // once. A second choice made before the sheet has closed replaces the first.
  if (m_open && m_sheet) {
    m_modeAfterClose = {mode, remember};
    closeSheet();
    return;
  }
  emit selectModeRequested(mode, remember);
}

// --- what only the host does -------------------------------------------------------

void TvnRemoteControlCenter::notice(const QString &text) {
  if (shown()) m_screens.showRemoteNotice(text);
}

void TvnRemoteControlCenter::teamActionNotice(const QString &text) {
  notice(text);
  // The coaches tab shows a fresh list after each team action.
  loadTeams();
}

void TvnRemoteControlCenter::createTeam() { teamActionNotice(QCoreApplication::translate("remote_control_center", "Teams werden am Server angelegt.")); }
void TvnRemoteControlCenter::editTeam(const QString &) {
  teamActionNotice(QCoreApplication::translate("remote_control_center", "Team-Bearbeitung läuft über den Server."));
}
void TvnRemoteControlCenter::deleteTeam(const QString &) {
  teamActionNotice(QCoreApplication::translate("remote_control_center", "Team-Löschen läuft über den Server."));
}
void TvnRemoteControlCenter::startNewSeason(const QString &) {
  teamActionNotice(QCoreApplication::translate("remote_control_center", "Der Saisonwechsel wird direkt am Server gestartet."));
}
void TvnRemoteControlCenter::showSeasonHistory(const QString &) {
  teamActionNotice(QCoreApplication::translate("remote_control_center", "Das Saisonarchiv ist direkt am Server verfügbar."));
}
void TvnRemoteControlCenter::importLegacyFolder() { notice(QCoreApplication::translate("remote_control_center", "Legacy-Import ist am Server verfügbar.")); }
void TvnRemoteControlCenter::startServer() { notice(QCoreApplication::translate("remote_control_center", "Server ist verbunden")); }
void TvnRemoteControlCenter::stopServer() { notice(QCoreApplication::translate("remote_control_center", "Server-Stop ist auf Remote deaktiviert.")); }
void TvnRemoteControlCenter::openSyncDebug() { notice(QCoreApplication::translate("remote_control_center", "Sync Debug öffnet am Server.")); }

// --- the standalone transfers --------------------------------------------------------

void TvnRemoteControlCenter::startTransfer(QCoro::Task<> task, const QString &what) {
  QPointer<TvnRemoteControlCenter> self(this);
  // The error callback may run after this object is gone, so it holds only the weak pointer.
  // Success brings no notice from here.
  tvn::startDetached(std::move(task), what, [self](const QString &error) {
    if (self) self->notice(error);
  });
}

void TvnRemoteControlCenter::exportTeams() {
  if (m_transfer.offerDownload) startTransfer(m_transfer.offerDownload(), QStringLiteral("Standalone-Angebot"));
}

// Import and export lead to the same team selection.
void TvnRemoteControlCenter::importTeamZip() { exportTeams(); }

void TvnRemoteControlCenter::exportTeam(const QString &teamId) { exportSelectedTeams({teamId}); }

void TvnRemoteControlCenter::exportSelectedTeams(const QStringList &teamIds) {
  if (!m_transfer.download) return;
  // The set drops repeated ids: "a", "b", "a" asks for two teams.
  startTransfer(m_transfer.download(QSet<QString>(teamIds.begin(), teamIds.end())),
                QStringLiteral("Standalone-Download"));
}

void TvnRemoteControlCenter::sendTeams(const QStringList &) {
  tvn::startDetached(sendStandaloneState(), QStringLiteral("Standalone-Upload"));
}

QCoro::Task<> TvnRemoteControlCenter::sendStandaloneState() {
  QPointer<TvnRemoteControlCenter> self(this);
  // What goes is the device's stored state, not the teams the sheet marked.
  const std::optional<Json> document = m_standalone.loadRemoteStandaloneState();
  // Without a stored document or an upload function this ends silently, with neither the sent
  // notice nor an error.
  if (!document || !m_transfer.upload) co_return;
  // Stays empty when the upload succeeds, which makes the notice below fall back to kSentNotice.
  std::optional<QString> failure;
  try {
    auto uploading = m_transfer.upload(*document);
    co_await uploading;
  } catch (const std::exception &e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("unbekannter Fehler");
  }
  if (!self) co_return;
  notice(failure.value_or(kSentNotice));
}

// --- the settings tab -----------------------------------------------------------------

void TvnRemoteControlCenter::openLocalView() {
  tvn::startDetached(openLocalStagePlayer(), QStringLiteral("Stage Player"));
}

QCoro::Task<> TvnRemoteControlCenter::openLocalStagePlayer() {
  if (!shown()) co_return;
  // Asks the sheet to close before the Stage Player is opened; the closing steps in
  // showRemoteControlCenter() are not awaited here.
  closeSheet();
  auto opening = m_actions.openRemoteStagePlayer();
  co_await opening;
}

void TvnRemoteControlCenter::setStartupViewStagePlayer(bool on) {
  if (on)
    m_actions.enterStagePlayer();
  else
    m_actions.exitStagePlayer();
}

void TvnRemoteControlCenter::saveHostName(const QString &text) {
  const QString name = text.trimmed();
  // A blank name is ignored, so the editor's last name stays and nothing is posted.
  if (name.isEmpty()) return;
  m_dialogHostName = name;
  // Ends the wait of an earlier save, whose poll would otherwise put an older name over this one.
  m_hostNameAwaitsPoll = false;
  emit hostNameChanged();
  tvn::startDetached(postHostName(name), QStringLiteral("Hostname"));
}

QCoro::Task<> TvnRemoteControlCenter::postHostName(QString name) {
  QPointer<TvnRemoteControlCenter> self(this);
  // Each save takes a number. If "A" takes 2 and "B" takes 3, the answer for "A" finds 3 and does
  // nothing, so only the answer for "B" starts the wait.
  const int edit = ++m_hostNameEdits;
  auto posting = m_connection.postJson(kHostNamePath, Json{{"hostName", name.toStdString()}});
  co_await posting;
  // A host that refused the name (too long) keeps its own: the first poll
  // sent after this answer shows which one the host has. A poll on its way
  // now was answered before the host took the name.
  if (self && edit == m_hostNameEdits) {
    m_hostNameAwaitsPoll = true;
    m_hostNamePollsBefore = m_connection.pollInFlight() ? 1 : 0;
  }
}

void TvnRemoteControlCenter::takePolledHostName() {
  if (!m_hostNameAwaitsPoll) return;
  // With a poll in flight when the post was answered the count is 1: the first poll lowers it to 0
  // and is skipped, and the second supplies the name. With none in flight the first poll counts.
  if (m_hostNamePollsBefore > 0) {
    --m_hostNamePollsBefore;
    return;
  }
  // The wait ends with this poll whether or not the names agree, so later polls leave the editor
  // alone until another save.
  m_hostNameAwaitsPoll = false;
  if (m_mirror.hostName() == m_dialogHostName) return;
  m_dialogHostName = m_mirror.hostName();
  emit hostNameChanged();
}

void TvnRemoteControlCenter::copyLogs() {
  const QString address = serverAddress();
  // Copies the address line, not the log text, and does nothing when there is no clipboard.
  if (auto *clipboard = QGuiApplication::clipboard())
    clipboard->setText(QStringLiteral("Remote: ") + (address.isEmpty() ? QStringLiteral("-") : address));
}
