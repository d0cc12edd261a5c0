#include "remote_flows.h"

#include "remote_connection.h"
#include "remote_mirror.h"
#include "remote_screens.h"
#include "remote_standalone.h"
#include "server_selection_page.h"
#include "state_values.h"
#include "tvn_async.h"
#include "tvn_worker.h"
#include "tvn_settings_table.h"

#include <QCoreApplication>
#include <algorithm>
#include <stdexcept>

using namespace std::chrono;
using tvn::state::readCommandDouble;
using tvn::state::valueOf;

namespace {

// The answer read on a worker: parsed, its teams made into records (an
// unchanged team's text gives its record of the last answer).
QCoro::Task<TvnRemoteDocument> readAnswer(tvn::remote::Answer answer, std::shared_ptr<const TvnRemoteTeamTexts> texts) {
  auto reading = tvn::runOnWorker([body = std::move(answer.body), texts = std::move(texts)]() mutable {
    return TvnRemoteDocument::read(body, std::move(texts));
  });
  co_return co_await reading;
}

// The selection's check: the host answered as a host, and with this
// remote's identity, and every team it lists reads as a team.
QCoro::Task<TvnRemoteServerConnection> verifyChoice(QPointer<TvnServerDiscovery> discovery, QUrl uri, QString remoteId,
                                                    QString remoteName) {
  if (!discovery) throw std::runtime_error("Discovery closed");
  auto verifying = discovery->verify(uri, {{QStringLiteral("cid"), remoteId},
                                           {QStringLiteral("cname"), remoteName},
                                           {QStringLiteral("native"), QStringLiteral("1")}});
  TvnRemoteServerConnection connection = co_await verifying;
  for (const tvn::Json &team : connection.state.at("teams")) {
    if (!team.is_object()) throw std::runtime_error("team entry is no object");
    TvnTeam::fromJson(team);
  }
  co_return connection;
}

QCoro::Task<> scanWith(QPointer<TvnServerDiscovery> discovery, QUrl current, TvnServerDiscovery::Found found) {
  if (!discovery) co_return;
  auto scanning = discovery->scan(current, std::move(found));
  co_await scanning;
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
  // The copy of what this connection brings waits for the offers below,
  // and a team change its first poll sees is theirs to offer.
  const auto hold = holdSnapshot();
  ++m_connectSteps;
  struct Step {
    QPointer<TvnRemoteFlows> flows;
    ~Step() {
      if (flows) --flows->m_connectSteps;
    }
  } step{self};
  auto polling = pollState();
  co_await polling;
  if (!current()) co_return;
  auto fetching = fetchTeamsSnapshot();
  co_await fetching;
  if (!current()) co_return;
  auto offering = offerConnectedStandaloneTransfers();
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
    // The poll goes to the same host every few hundred milliseconds.
    request.keepConnection = true;
    const bool askedForVersion = request.ifNoneMatch.has_value();
    auto sending = m_connection.send(std::move(request));
    tvn::remote::Answer answer = co_await sending;
    if (current()) {
      if (answer.status == 304 && askedForVersion) {
        // The host's document is the one applied last: the mirror stays.
        if (m_mirror.anyPlaying()) m_connection.markPlaybackActivity();
        m_connection.pollSucceeded();
      } else if (answer.status == 503) {
        // The host is still reading its document: no answer yet, neither its
        // empty library nor a failure. The next poll comes at the usual pace.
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
            // The copy of this change waits until the check has answered.
            auto checking = [](TvnRemoteFlows *flows, std::shared_ptr<SnapshotHold> hold, bool fetch) -> QCoro::Task<> {
              auto check = flows->checkStandaloneDownloadAfterTeamChange(fetch);
              co_await check;
            };
            tvn::startDetached(checking(this, holdSnapshot(), !hadTeams), QStringLiteral("Team-Prüfung"));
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
    // The fetch runs beside the polls: an answer older than the team list the
    // mirror already holds would put that list back.
    const double teamsTs = readCommandDouble(valueOf(document.doc, "teams_ts"), m_connection.lastTeamsTs());
    if (teamsTs < m_connection.lastTeamsTs()) co_return;
    const TvnRemoteMirror::Applied applied = m_mirror.applyState(document, m_connection.lastTeamsTs());
    m_connection.setLastTeamsTs(teamsTs);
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
  if (!self || m_connection.ended() || m_connection.connectionGeneration() != generation || m_mirror.teams().empty())
    co_return;
  const bool changed = m_standalone.serverTeamsChangedForStandalone(m_mirror.teams());
  emit m_standalone.teamChangeChecked(changed);
  // While the host does not answer, nothing is offered; during a connect
  // the connection step makes the offers.
  if (!changed || !m_connection.connected() || m_connectSteps > 0 || offerPutOff()) co_return;
  // A renamed cut or a moved volume reaches the device's copy right after
  // this check; asking for a whole download again, full screen, on every
  // such edit (also this remote's own) would stand in the coach's way.
  if (!m_standalone.keptTeamsNeedFiles(m_mirror.teams())) co_return;
  auto offering = offerStandaloneTeamDownload();
  co_await offering;
}

void TvnRemoteFlows::startRemoteTeamsLocalSnapshot() {
  if (m_copySkippedAt) {
    if (*m_copySkippedAt == m_connection.lastTeamsTs()) return;
    m_copySkippedAt.reset();
  }
  if (m_snapshotHolds > 0) {
    m_snapshotDeferred = true;
    return;
  }
  tvn::startDetached(m_standalone.saveRemoteTeamsLocalSnapshot(copySource()), QStringLiteral("Standalone-Kopie"));
}

bool TvnRemoteFlows::offerPutOff() const {
  if (!m_dismissedOfferIds) return false;
  return std::all_of(m_mirror.teams().begin(), m_mirror.teams().end(),
                     [this](const TvnTeamPtr &team) { return m_dismissedOfferIds->contains(team->id); });
}

TvnRemoteCopySource TvnRemoteFlows::copySource() const {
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
  return source;
}

QCoro::Task<> TvnRemoteFlows::openServerSelection() {
  if (!m_connection.hostSet() || !m_selection || m_selection->open()) co_return;
  // Another host must not take over while this one plays or records for
  // the user: the remote would lose sight of it.
  auto busy = [this] {
    if (!(m_mirror.mainPlaying() || m_mirror.isCmPlaying() || m_mirror.specialPlaying() ||
          !m_mirror.activeExtraTrackIdText().isEmpty() || m_mirror.cutCaptureActive()))
      return false;
    m_screens.showRemoteNotice(
        QCoreApplication::translate("remote_flows", "Bitte die Wiedergabe oder Cut-Aufnahme am bisherigen Server zuerst beenden."));
    return true;
  };
  if (busy()) co_return;

  const QUrl oldUri = *m_connection.serverUri();
  const QString oldServerId = m_mirror.hostStageLinkServerId();
  QPointer<TvnRemoteFlows> self(this);
  QPointer<TvnRemoteServerSelection> selection(m_selection);
  selection->setOpen(true);
  QPointer<TvnServerDiscovery> discovery(selection->makeDiscovery());
  // Whatever happens from here, the discovery ends and the room is free
  // again once the page has gone.
  struct Closing {
    QPointer<TvnServerDiscovery> &discovery;
    QPointer<TvnRemoteServerSelection> &selection;
    ~Closing() {
      if (discovery) {
        discovery->dispose();
        discovery->deleteLater();
      }
      if (selection) selection->setOpen(false);
    }
  } closing{discovery, selection};

  const TvnRemoteServer current{oldUri, m_mirror.hostName(), oldServerId};
  std::unique_ptr<TvnServerSelectionPageState, void (*)(TvnServerSelectionPageState *)> page(
      new TvnServerSelectionPageState(
          current, m_connection.connected(),
          [discovery, oldUri](TvnServerDiscovery::Found found) { return scanWith(discovery, oldUri, std::move(found)); },
          [discovery, id = m_connection.remoteId(), name = m_connection.remoteName()](QUrl uri) {
            return verifyChoice(discovery, std::move(uri), id, name);
          },
          [selection]() -> QCoro::Task<std::optional<QString>> {
            if (!selection) co_return std::nullopt;
            auto scanning = selection->openScanner();
            co_return co_await scanning;
          }),
      [](TvnServerSelectionPageState *p) { p->deleteLater(); });
  page->setEnglish(selection->english());
  QObject::connect(selection, &TvnRemoteServerSelection::englishChanged, page.get(),
                   [page = page.get(), selection] { page->setEnglish(selection->english()); });
  page->search();
  auto showing = selection->openPage(page.get());
  co_await showing;

  if (!self || m_connection.ended() || !page->result()) co_return;
  if (busy()) co_return;
  // A disconnect or another switch meanwhile wins over this choice.
  if (m_connection.serverUri() != oldUri) co_return;

  const TvnRemoteServerConnection &chosen = *page->result();
  const QUrl newUri = chosen.server.uri;
  const tvn::Json &doc = chosen.state;
  m_connection.adoptVerifiedServer(newUri, readCommandDouble(valueOf(doc, "server_ts"), 0),
                                   readCommandDouble(valueOf(doc, "teams_ts"), 0));
  m_mirror.forgetHost(true);
  // The copy of the new host's teams waits for its transfer offers.
  auto hold = holdSnapshot();
  const TvnRemoteMirror::Applied applied = m_mirror.applyState(doc, m_connection.lastTeamsTs());
  if (applied.snapshotDue) startRemoteTeamsLocalSnapshot();
  m_connection.startHeartbeat();
  m_connection.schedulePoll();
  // Two addresses of one host: it would drop the remote it still talks to.
  const bool sameHost = !oldServerId.isEmpty() && oldServerId == chosen.server.stageLinkServerId;
  if (newUri != oldUri && !sameHost)
    tvn::startDetached(m_connection.sendRemoteDisconnectNotice(oldUri), QStringLiteral("Abmeldung"));
  m_connection.rememberServer(newUri);
  QPointer<TvnRemoteScreens> screens(&m_screens);
  auto offering = [](TvnRemoteFlows *flows, std::shared_ptr<SnapshotHold> hold) -> QCoro::Task<> {
    auto offers = flows->offerConnectedStandaloneTransfers();
    co_await offers;
  };
  tvn::startDetached(offering(this, std::move(hold)), QStringLiteral("Standalone-Angebote"),
                     [screens](const QString &error) {
                       if (screens) screens->showRemoteNotice(error);
                     });
}

QCoro::Task<> TvnRemoteFlows::scanQr() {
  m_connection.markRemoteInteraction();
  if (!m_selection) co_return;
  QPointer<TvnRemoteFlows> self(this);
  auto scanning = m_selection->openScanner();
  const std::optional<QString> text = co_await scanning;
  if (!self || m_connection.ended() || !text || text->trimmed().isEmpty()) co_return;
  auto connecting = connect(*text);
  co_await connecting;
}
