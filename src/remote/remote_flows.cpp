#include "remote_flows.h"

#include "remote_connection.h"
#include "remote_mirror.h"
#include "remote_screens.h"
#include "remote_standalone.h"
#include "state_values.h"
#include "tvn_async.h"
#include "tvn_worker.h"
#include "extra_tracks_display_preferences.h"

#include <stdexcept>

using namespace std::chrono;
using tvn::state::readCommandDouble;
using tvn::state::valueOf;

namespace {

// The answer read on a worker: inflated, parsed, its teams made into records
// (an unchanged team's text gives its record of the last answer).
QCoro::Task<TvnRemoteDocument> readAnswer(tvn::remote::Answer answer, std::shared_ptr<const TvnRemoteTeamTexts> texts) {
  auto reading = tvn::runOnWorker([answer = std::move(answer), texts = std::move(texts)]() mutable {
    return TvnRemoteDocument::read(tvn::remote::answerBytes(answer), std::move(texts));
  });
  co_return co_await reading;
}

}  // namespace

TvnRemoteFlows::TvnRemoteFlows(TvnRemoteConnection &connection, TvnRemoteMirror &mirror, TvnRemoteStandalone &standalone,
                               TvnRemoteScreens &screens, QObject *parent)
    : QObject(parent), m_connection(connection), m_mirror(mirror), m_standalone(standalone), m_screens(screens) {}

QCoro::Task<> TvnRemoteFlows::initRemoteIdentity() {
  const TvnRemoteConnection::StoredIdentity identity = m_connection.loadStoredIdentity();
  const bool extraTracksExpanded = tvn::settings::extraTracksExpanded.load(*m_connection.device().preferences);
  const std::optional<QSet<QString>> selection = m_standalone.storedSelection();
  if (m_connection.ended()) co_return;
  m_connection.setIdentity(identity.remoteId, identity.remoteName);
  m_connection.setServerAddressText(identity.lastServerUrl);
  m_standalone.setStandaloneTeamIds(selection);
  m_screens.setExtraTracksExpanded(extraTracksExpanded);
  if (!identity.lastServerUrl.trimmed().isEmpty())
    tvn::startDetached(connect(identity.lastServerUrl), QStringLiteral("Verbinden"));
}

QCoro::Task<> TvnRemoteFlows::connect(QString text) {
  QPointer<TvnRemoteFlows> self(this);
  auto shown = [&] { return self && !m_connection.ended(); };
  m_connection.markRemoteInteraction();
  const std::optional<QUrl> serverUri = TvnRemoteConnection::normalizeServerUri(text);
  if (!serverUri) {
    if (shown()) m_connection.setConnectionError(QStringLiteral("Serveradresse ungültig"));
    co_return;
  }
  auto naming = m_connection.ensureRemoteName();
  const bool named = co_await naming;
  if (!named) {
    if (shown()) m_connection.setConnectionError(QStringLiteral("Remote-Name fehlt"));
    co_return;
  }
  if (!shown()) co_return;
  m_connection.rememberServer(*serverUri);
  // Another host than the current one starts a new generation here: what
  // the old host still sends must not reach this connection's mirror.
  m_connection.beginConnect(*serverUri);
  const int generation = m_connection.connectionGeneration();
  auto current = [&] { return shown() && m_connection.connectionGeneration() == generation; };

  m_connection.startHeartbeat();
  auto polling = pollState();
  co_await polling;
  if (!current()) co_return;
  auto fetching = fetchTeamsSnapshot();
  co_await fetching;
  if (!current()) co_return;
  auto offering = m_standalone.offerConnectedStandaloneTransfers();
  co_await offering;
}

void TvnRemoteFlows::switchServer() {
  m_connection.switchServer(std::nullopt);
  m_mirror.forgetHost(false);
}

QCoro::Task<> TvnRemoteFlows::disconnectRemote() {
  QPointer<TvnRemoteFlows> self(this);
  auto telling = m_connection.sendRemoteDisconnectNotice();
  co_await telling;
  if (!self || m_connection.ended()) co_return;
  switchServer();
}

QCoro::Task<> TvnRemoteFlows::pollState() {
  if (m_connection.pollInFlight() || !m_connection.hostSet()) co_return;
  const int generation = m_connection.connectionGeneration();
  m_connection.setPollInFlight(true);
  QPointer<TvnRemoteFlows> self(this);
  // Still the connection this poll was made for, on a page still shown.
  auto current = [&] {
    return self && !m_connection.ended() && m_connection.connectionGeneration() == generation;
  };

  bool failed = false;
  try {
    tvn::remote::Request request;
    request.url = m_connection.pollUrl();
    request.ifNoneMatch = m_connection.stateEtag();
    request.acceptGzip = true;
    const bool askedForVersion = request.ifNoneMatch.has_value();
    auto sending = m_connection.send(std::move(request));
    tvn::remote::Answer answer = co_await sending;
    if (current()) {
      if (answer.status == 304 && askedForVersion) {
        // The host's document is the one applied last: the mirror stays.
        if (m_mirror.anyPlaying()) m_connection.markPlaybackActivity();
        m_connection.pollSucceeded();
      } else {
        if (answer.status < 200 || answer.status > 299)
          throw std::runtime_error("HTTP " + std::to_string(answer.status));
        const QByteArray etag = answer.etag;
        auto reading = readAnswer(std::move(answer), m_mirror.teamTexts());
        const TvnRemoteDocument document = co_await reading;
        if (current()) {
          const auto &doc = document.doc;
          const double serverTs = readCommandDouble(valueOf(doc, "server_ts"), m_connection.lastServerTs());
          if (serverTs > 0) m_connection.setLastServerTs(serverTs);
          const double teamsTs = readCommandDouble(valueOf(doc, "teams_ts"), m_connection.lastTeamsTs());
          const bool teamsChanged = teamsTs > 0 && teamsTs != m_connection.lastTeamsTs();
          const bool hadTeams = document.teams.has_value();
          // No version is kept until the document has been applied whole.
          m_connection.setStateEtag(std::nullopt);
          const TvnRemoteMirror::Applied applied = m_mirror.applyState(document, m_connection.lastTeamsTs());
          if (teamsChanged) {
            m_connection.setLastTeamsTs(teamsTs);
            tvn::startDetached(checkStandaloneDownloadAfterTeamChange(!hadTeams), QStringLiteral("Team-Prüfung"));
          }
          // The copy carries the markers of this document.
          if (applied.snapshotDue) startRemoteTeamsLocalSnapshot();
          if (m_mirror.anyPlaying()) m_connection.markPlaybackActivity();
          if (!etag.isEmpty()) m_connection.setStateEtag(etag);
          m_connection.pollSucceeded();
        }
      }
    }
  } catch (...) {
    failed = true;
  }
  if (failed && current()) m_connection.pollFailed();

  if (!self) co_return;
  if (m_connection.connectionGeneration() != generation) co_return;
  m_connection.setPollInFlight(false);
  if (!m_connection.ended() && m_connection.hostSet())
    m_connection.schedulePoll(m_connection.delayAfterPoll(m_mirror.anyPlaying()));
}

QCoro::Task<> TvnRemoteFlows::fetchTeamsSnapshot() {
  if (!m_connection.hostSet()) co_return;
  const int generation = m_connection.connectionGeneration();
  QPointer<TvnRemoteFlows> self(this);
  auto current = [&] {
    return self && !m_connection.ended() && m_connection.connectionGeneration() == generation;
  };
  try {
    tvn::remote::Request request;
    request.url = m_connection.api(QStringLiteral("/api/teams"));
    request.acceptGzip = true;
    auto sending = m_connection.send(std::move(request));
    tvn::remote::Answer answer = co_await sending;
    if (!current() || answer.status < 200 || answer.status > 299) co_return;
    auto reading = readAnswer(std::move(answer), m_mirror.teamTexts());
    const TvnRemoteDocument document = co_await reading;
    if (!current()) co_return;
    const TvnRemoteMirror::Applied applied = m_mirror.applyState(document, m_connection.lastTeamsTs());
    m_connection.setLastTeamsTs(readCommandDouble(valueOf(document.doc, "teams_ts"), m_connection.lastTeamsTs()));
    if (applied.snapshotDue) startRemoteTeamsLocalSnapshot();
  } catch (...) {
    // The next poll tries again; nothing to tell.
  }
}

QCoro::Task<> TvnRemoteFlows::checkStandaloneDownloadAfterTeamChange(bool fetchTeamsFirst) {
  const int generation = m_connection.connectionGeneration();
  QPointer<TvnRemoteFlows> self(this);
  if (fetchTeamsFirst) {
    auto fetching = fetchTeamsSnapshot();
    co_await fetching;
    if (!self || m_connection.ended() || m_connection.connectionGeneration() != generation) co_return;
  }
  emit m_standalone.teamChangeChecked(m_standalone.serverTeamsChangedForStandalone(m_mirror.teams()));
}

void TvnRemoteFlows::startRemoteTeamsLocalSnapshot() {
  TvnRemoteCopySource source;
  source.teams = m_mirror.teams();
  source.currentId = m_mirror.currentId();
  source.volMain = m_mirror.volMain();
  source.volCm = m_mirror.volCm();
  source.cmRepeat = m_mirror.cmRepeat();
  source.specialVolume = m_mirror.specialVolume();
  source.hostName = m_mirror.hostName();
  source.lastServerTs = m_connection.lastServerTs();
  source.lastTeamsTs = m_connection.lastTeamsTs();
  tvn::startDetached(m_standalone.saveRemoteTeamsLocalSnapshot(std::move(source)), QStringLiteral("Standalone-Kopie"));
}
