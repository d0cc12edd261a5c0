// Finding hosts: the probe list, the seams, and the discovery pass with its
// pairing question.

#include "tvn_async.h"
#include "peer_discovery.h"
#include "peer_sync.h"

#include "log_sink.h"
#include "playback_gate.h"
#include "state_values.h"
#include "tvn_clock.h"
#include "tvn_dialog_host.h"
#include "tvn_errors.h"
#include "tvn_preferences.h"
#include "tvn_text.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QPointer>
#include <algorithm>
#include <utility>

using tvn::Json;

QString TvnStageLinkCandidate::address() const {
  return uri.scheme() + QStringLiteral("://") + uri.host() + QLatin1Char(':') + QString::number(uri.port(8000));
}

// Keying by id where there is one means a host that comes back under another address is not asked
// about again.
QString stageLinkPairingSessionKey(const QString &serverId, const QString &address) {
  const QString id = serverId.trimmed();
  if (!id.isEmpty()) return QStringLiteral("server:") + id;
  return QStringLiteral("address:") + address.trimmed();
}

// The ids are stored trimmed, so the candidate's id is trimmed before the lookup. A host without
// an id never connects unasked.
bool shouldAutoConnectStageLinkPeer(const QSet<QString> &autoConnectServerIds, const TvnStageLinkCandidate &candidate) {
  const QString id = candidate.stageLinkServerId.trimmed();
  return !id.isEmpty() && autoConnectServerIds.contains(id);
}

namespace tvn::peers {

namespace {

// One lister for the whole process, created on first use. It starts empty, which
// listInterfaceAddresses reads as "no interfaces".
InterfaceAddressLister &lister() {
  static InterfaceAddressLister installed;
  return installed;
}

ProbeRequester &requester() {
  static ProbeRequester installed;
  return installed;
}

// Only a numeric IPv4 loopback address passes; a name such as "localhost" does not parse as an
// address and is refused too. The exception reaches the caller when it awaits the task.
QCoro::Task<PeerAnswer> loopbackOnlyProbe(PeerRequest request) {
  const QHostAddress host(request.url.host());
  if (host.protocol() != QAbstractSocket::IPv4Protocol || !host.isLoopback())
    throw PeerRequestFailed(QStringLiteral("Suche außerhalb dieses Rechners nicht eingerichtet: ") + request.url.host());
  auto asking = peerRequest(std::move(request));
  co_return co_await asking;
}

// IPv6 addresses are not filtered here; stageLinkDiscoveryCandidatesFor drops them through
// isUsableStageLinkDiscoveryHost.
QStringList platformAddresses() {
  QStringList out;
  for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces())
    for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
      const QHostAddress ip = entry.ip();
      if (ip.isLoopback() || ip.isLinkLocal()) continue;
      out << ip.toString();
    }
  return out;
}

}  // namespace

bool isUsableStageLinkDiscoveryHost(const QString &address) {
  if (address.isEmpty() || address.startsWith(QLatin1String("127.")) || address.startsWith(QLatin1String("169.254.")))
    return false;
  return address.split(QLatin1Char('.')).size() == 4;
}

std::vector<QUrl> stageLinkDiscoveryCandidatesFor(const QStringList &listedAddresses) {
  QSet<QString> own;
  QStringList prefixes;
  for (const QString &address : listedAddresses) {
    if (!isUsableStageLinkDiscoveryHost(address)) continue;
    own.insert(address);
    const QString prefix = address.section(QLatin1Char('.'), 0, 2);
    if (!prefixes.contains(prefix)) prefixes << prefix;
  }
  std::vector<QUrl> candidates;
  candidates.reserve(std::size_t(prefixes.size()) * 254);
  for (const QString &prefix : prefixes)
    for (int i = 1; i <= 254; ++i) {
      const QString host = prefix + QLatin1Char('.') + QString::number(i);
      if (own.contains(host)) continue;
      QUrl uri;
      uri.setScheme(QStringLiteral("http"));
      uri.setHost(host);
      uri.setPort(8000);
      candidates.push_back(uri);
    }
  return candidates;
}

// No lister gives an empty list, and the pass ends quietly. A lister that throws is a different
// case: stageLinkDiscoveryCandidates then falls back to the server's LAN address.
QStringList listInterfaceAddresses() { return lister() ? lister()() : QStringList(); }
void setInterfaceAddressLister(InterfaceAddressLister installed) { lister() = std::move(installed); }

// The requester is looked up for each probe, so a newly installed one takes effect with the next
// request.
QCoro::Task<PeerAnswer> sendProbe(PeerRequest request) {
  if (requester()) return requester()(std::move(request));
  return loopbackOnlyProbe(std::move(request));
}
void setProbeRequester(ProbeRequester installed) { requester() = std::move(installed); }

// Both seams belong together: with the platform's list but no requester, the probes to LAN hosts
// would all be refused.
void installPlatformDiscoveryNetwork() {
  setInterfaceAddressLister(platformAddresses);
  setProbeRequester(peerRequest);
}

}  // namespace tvn::peers

// --- the pass ----------------------------------------------------------------

QCoro::Task<std::vector<QUrl>> TvnPeerSync::stageLinkDiscoveryCandidates() {
  // A candidate source set on the object replaces the interface listing entirely, fallback
  // included.
  if (m_discoveryCandidates) co_return m_discoveryCandidates();
  QStringList listed;
  try {
    listed = tvn::peers::listInterfaceAddresses();
  } catch (const std::exception &error) {
    m_log.appendLog(QStringLiteral("Stage-Link-Netzwerkadressen konnten nicht gelesen werden: ") +
                    QString::fromUtf8(error.what()));
    // The LAN address the server would show stands in for the listing.
    const QString lan = m_localAddressSource ? m_localAddressSource() : QString();
    // An empty or unusable LAN address leaves nothing to scan; the pass then ends without touching
    // the status.
    if (!tvn::peers::isUsableStageLinkDiscoveryHost(lan)) co_return {};
    co_return tvn::peers::stageLinkDiscoveryCandidatesFor({lan});
  }
  co_return tvn::peers::stageLinkDiscoveryCandidatesFor(listed);
}

// Gives nullopt for whatever is not another host of ours: no answer in time, a status outside 200
// to 299, a body that is not a JSON object, another serverKind, no teams array, or this host
// itself. None of these is logged, since an address with no host behind it is a normal result of a
// scan.
QCoro::Task<std::optional<TvnStageLinkCandidate>> TvnPeerSync::probeStageLinkCandidate(QUrl uri) {
  QUrl url = stageLinkPeerUri(uri, QStringLiteral("/api/state"));
  // The time makes the URL differ from one pass to the next, so a cached answer to an earlier
  // probe does not match.
  url.setQuery(QStringLiteral("stageLinkDiscovery=1&t=") + QString::number(TvnClock::instance().epochMilliseconds()));
  tvn::peers::PeerAnswer answer;
  try {
    auto probing = tvn::peers::sendProbe({.method = "GET",
                                          .url = url,
                                          .connectTimeout = tvn::peers::kProbeConnectTimeout,
                                          .answerTimeout = tvn::peers::kProbeAnswerTimeout,
                                          .form = tvn::http::BodyForm::Json});
    answer = co_await probing;
  } catch (const std::exception &) {
    co_return std::nullopt;
  }
  if (answer.status < 200 || answer.status > 299) co_return std::nullopt;
  const std::optional<Json> &state = answer.json;
  if (!state || !state->is_object()) co_return std::nullopt;
  if (tvn::state::textOf(*state, "serverKind") != QLatin1String("norv-native")) co_return std::nullopt;
  if (!tvn::state::valueOf(*state, "teams").is_array()) co_return std::nullopt;
  const QString serverId = tvn::state::textOf(*state, "stageLinkServerId");
  // The candidate list leaves out only listed own addresses. If this host answers under another
  // one, its id gives it away.
  if (!serverId.isEmpty() && serverId == m_peerSync.stageLinkServerId) co_return std::nullopt;
  TvnStageLinkCandidate candidate;
  candidate.uri = uri;
  candidate.hostName = tvn::state::textOf(*state, "hostName").trimmed();
  if (candidate.hostName.isEmpty()) candidate.hostName = uri.host();
  candidate.stageLinkServerId = serverId;
  co_return candidate;
}

// Restarting the timer counts the 60 seconds from this call. If a pass is already running, the one
// started here returns at once, so calling this repeatedly does not stack scans.
void TvnPeerSync::startStageLinkDiscovery() {
  m_stageLinkDiscoveryTimer.stop();
  tvn::startDetached(discoverStageLinkPeer(), QStringLiteral("discoverStageLinkPeer"));
  m_stageLinkDiscoveryTimer.start(std::chrono::seconds(60));
}

void TvnPeerSync::scheduleEarlyStageLinkDiscovery() {
  if (!m_ended) m_stageLinkEarlyDiscoveryTimer.start(m_earlyDiscoveryDelay);
}

void TvnPeerSync::runEarlyStageLinkDiscovery() {
  // A pass that is still going (a whole network takes a while) may have
  // probed the others before they were up: the extra one follows it.
  if (m_peerSync.stageLinkDiscoveryRunning) {
    // A flag, not a counter: several requests during one pass lead to a single extra pass, started
    // at the end of discoverStageLinkPeer.
    m_earlyDiscoveryWaiting = true;
    return;
  }
  tvn::startDetached(discoverStageLinkPeer(), QStringLiteral("discoverStageLinkPeer"));
}

// The search may write the status only while no peer address is set or the peer is unreachable.
// Otherwise a background pass would cover a status such as "Synchron" with "Suche...".
bool TvnPeerSync::stageLinkSearchShowsStatus() const {
  return !m_ended && (m_peerSync.stageLinkPeerAddress.trimmed().isEmpty() ||
                      m_peerSync.stageLinkStatus == QLatin1String("Nicht erreichbar"));
}

// One pass probes the candidates in batches, connects or asks about each new host, then starts
// heartbeat and sync for those that joined. It does not start without an own server id or while
// another pass runs, and it stops between batches when playback gets busy.
QCoro::Task<> TvnPeerSync::discoverStageLinkPeer() {
  auto &f = m_peerSync;
  if (f.stageLinkDiscoveryRunning || f.stageLinkServerId.trimmed().isEmpty()) co_return;
  if (stageLinkPlaybackBusy()) {
    if (stageLinkSearchShowsStatus()) setStageLinkStatus(QStringLiteral("Suche pausiert"));
    co_return;
  }
  // The object can be destroyed while the pass is suspended, and f refers into it. After a
  // co_await, self has to be checked before f or a member is touched.
  QPointer<TvnPeerSync> self(this);
  // From here on, each exit with the object still alive has to clear this flag, or later passes
  // would return at the first check.
  f.stageLinkDiscoveryRunning = true;
  QStringList connected;
  try {
    auto listing = stageLinkDiscoveryCandidates();
    const std::vector<QUrl> candidates = co_await listing;
    if (!self) co_return;
    if (candidates.empty()) {
      f.stageLinkDiscoveryRunning = false;
      co_return;
    }
    if (stageLinkSearchShowsStatus()) setStageLinkStatus(QStringLiteral("Suche..."));
    // One network of 254 hosts makes 32 batches of up to 8, the last with 6; the pauses alone add
    // 32 * 40 ms = 1.28 s.
    for (std::size_t start = 0; start < candidates.size(); start += tvn::peers::kProbeBatchSize) {
      if (m_ended) {
        f.stageLinkDiscoveryRunning = false;
        co_return;
      }
      if (stageLinkPlaybackBusy()) {
        // Hosts connected so far stay connected; the closing steps wait for
        // the next pass.
        if (stageLinkSearchShowsStatus()) setStageLinkStatus(QStringLiteral("Suche pausiert"));
        f.stageLinkDiscoveryRunning = false;
        co_return;
      }
      const std::size_t end = std::min(candidates.size(), start + std::size_t(tvn::peers::kProbeBatchSize));
      std::vector<QCoro::Task<std::optional<TvnStageLinkCandidate>>> probes;
      probes.reserve(end - start);
      // A QCoro task starts running when it is created, so the probes of a batch run at the same
      // time. The loop below only collects them, in candidate order.
      for (std::size_t i = start; i < end; ++i) probes.push_back(probeStageLinkCandidate(candidates[i]));
      std::vector<std::optional<TvnStageLinkCandidate>> found;
      for (auto &probe : probes) {
        auto result = co_await probe;
        found.push_back(std::move(result));
      }
      if (!self) co_return;
      for (const auto &host : found) {
        if (!host || m_ended) continue;
        const QString address = host->address();
        // A peer already in the list needs no question or new connection; the heartbeat watches
        // it.
        if (f.stageLinkPeers.contains(address)) continue;
        if (shouldAutoConnectStageLinkPeer(f.stageLinkAutoConnectServerIds, *host)) {
          connectDiscoveredStageLinkPeer(*host, true);
          connected << address;
        } else if (!f.stageLinkPromptedPeers.contains(stageLinkPairingSessionKey(host->stageLinkServerId, address))) {
          // The pass waits here for the answer, so the questions come one after another and the
          // remaining batches follow later.
          auto asking = confirmDiscoveredStageLinkPeer(*host);
          const bool joined = co_await asking;
          if (!self) co_return;
          if (joined) connected << address;
        }
      }
      auto pause = tvn::sleepFor(tvn::peers::kProbeBatchPause);
      co_await pause;
      if (!self) co_return;
    }
    // Reached after a full scan, with or without new hosts: the first peer fills an empty peer
    // address, and queued events get another chance to be sent.
    if (!f.stageLinkPeers.isEmpty()) {
      if (f.stageLinkPeerAddress.isEmpty()) {
        f.stageLinkPeerAddress = f.stageLinkPeers.first();
        emit peerSyncChanged();
      }
      scheduleStageLinkEventSync();
    }
    if (!m_ended && f.stageLinkPeerAddress.trimmed().isEmpty()) setStageLinkStatus(QStringLiteral("Nicht verbunden"));
  } catch (...) {
    if (!self) co_return;
    // The pass still runs the ending below, so the flag is cleared and hosts connected before the
    // error get their heartbeat and sync.
    m_log.appendLog(QStringLiteral("Stage-Link-Suche fehlgeschlagen: ") + tvn::exceptionText(std::current_exception()));
  }
  // This must come before startStageLinkHeartbeat, which starts a new discovery pass; with the
  // flag still set, that pass would return at once.
  f.stageLinkDiscoveryRunning = false;
  // A pass that connected hosts starts the next one itself.
  const bool earlyWaiting = std::exchange(m_earlyDiscoveryWaiting, false);
  if (connected.isEmpty()) {
    if (earlyWaiting && !m_ended) tvn::startDetached(discoverStageLinkPeer(), QStringLiteral("discoverStageLinkPeer"));
    co_return;
  }
  startStageLinkHeartbeat();
  if (m_syncStarter)
    for (const QString &address : connected) m_syncStarter(true, address);
}

// Returns true only if the host was connected. When playback, a notice or another pairing dialog
// stands in the way, it returns before the host is marked as asked, so a later pass can still ask.
QCoro::Task<bool> TvnPeerSync::confirmDiscoveredStageLinkPeer(TvnStageLinkCandidate candidate) {
  auto &f = m_peerSync;
  if (m_ended || stageLinkPlaybackBusy() || f.stageLinkNoticeOpen || f.stageLinkPairingDialogOpen) co_return false;
  QPointer<TvnPeerSync> self(this);
  const QString address = candidate.address();
  const QString serverId = candidate.stageLinkServerId.trimmed();
  // Marked before the dialog opens, so a declined or failed question is not repeated while the key
  // stays in the set.
  f.stageLinkPromptedPeers.insert(stageLinkPairingSessionKey(serverId, address));
  f.stageLinkPairingDialogOpen = true;
  bool joined = false;
  try {
    auto asking = TvnDialogHost::instance().open(QStringLiteral("StageLinkPairingDialog"),
                                                 {{QStringLiteral("hostName"), candidate.hostName},
                                                  {QStringLiteral("address"), address},
                                                  {QStringLiteral("allowAutomatic"), !serverId.isEmpty()}});
    const QVariant answer = co_await asking;
    if (!self) co_return false;
    const QString choice = answer.toString();
    // "automatic" needs a server id, because the choice is remembered by id. Without one it falls
    // to the decline branch, as does an empty or unknown answer.
    if (choice == QLatin1String("session") || (choice == QLatin1String("automatic") && !serverId.isEmpty())) {
      const bool automatic = choice == QLatin1String("automatic");
      if (automatic) {
        auto remembering = rememberStageLinkAutoConnect(serverId);
        co_await remembering;
        if (!self) co_return false;
      }
      // Peer sync may have ended while the dialog was open. An automatic choice is then
      // remembered, but no connection is made.
      if (!m_ended) {
        connectDiscoveredStageLinkPeer(candidate, automatic);
        joined = true;
      }
    } else {
      m_log.appendLog(QStringLiteral("Vozad Idod: Verbindung für diese Sitzung abgelehnt: ") + address);
    }
  } catch (...) {
    // The open flag is reset before rethrowing, or no later pairing question could be shown. The
    // exception ends the calling pass, which logs it.
    if (!self) co_return false;
    f.stageLinkPairingDialogOpen = false;
    emit stageLinkPairingClosed();
    throw;
  }
  f.stageLinkPairingDialogOpen = false;
  emit stageLinkPairingClosed();
  co_return joined;
}

// A set has no fixed order, so the ids are sorted to keep the stored list stable. The change shows
// in memory before it is stored.
QCoro::Task<> TvnPeerSync::rememberStageLinkAutoConnect(QString serverId) {
  const QString id = serverId.trimmed();
  if (id.isEmpty()) co_return;
  m_peerSync.stageLinkAutoConnectServerIds.insert(id);
  QStringList sorted(m_peerSync.stageLinkAutoConnectServerIds.begin(), m_peerSync.stageLinkAutoConnectServerIds.end());
  sorted.sort();
  TvnPreferenceStore::instance().setStringList(QStringLiteral("tvn_vozad_idod_auto_connect_server_ids_v1"), sorted);
  co_return;
}

void TvnPeerSync::connectDiscoveredStageLinkPeer(const TvnStageLinkCandidate &candidate, bool automatic) {
  auto &f = m_peerSync;
  const QString address = candidate.address();
  const QString serverId = candidate.stageLinkServerId.trimmed();
  if (!serverId.isEmpty()) {
    for (const auto &[id, known] : f.stageLinkPeerServerIds)
      if (id == serverId && known != address) {
        f.stageLinkPeers.removeAll(known);
        forgetStageLinkPeerFailures(known);
      }
    noteStageLinkPeerServerId(serverId, address);
  }
  if (!f.stageLinkPeers.contains(address)) f.stageLinkPeers.push_back(address);
  if (!candidate.hostName.isEmpty()) f.stageLinkPeerNames[address] = tvn::cutOutsideName(candidate.hostName);
  f.stageLinkPeerAddress = address;
  // Set directly, so that the single signal below covers list, name, address and status together.
  f.stageLinkStatus = QStringLiteral("Bereit");
  emit peerSyncChanged();
  m_log.appendLog((automatic ? QStringLiteral("Vozad Idod: Automatisch mit ") : QStringLiteral("Vozad Idod: Für diese Sitzung mit ")) +
                  candidate.hostName + QStringLiteral(" verbunden: ") + address);
}
