// The host's own peer-sync id and the addresses of its peers.

#include "peer_sync.h"

#include "playback_gate.h"
#include "tvn_preferences.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"

#include <QRandomGenerator>
#include <QRegularExpression>

// Returns the stored id, or makes one and stores it before returning, so that later calls find the
// same id. A stored text of nothing but whitespace counts as missing.
QCoro::Task<QString> TvnPeerSync::loadOrCreateStageLinkServerId(TvnPreferenceStore &store) {
  const QString key = QStringLiteral("tvn_vozad_idod_server_id");
  const QString stored = store.getString(key).value_or(QString()).trimmed();
  if (!stored.isEmpty()) co_return stored;
  // The milliseconds since the epoch and a random number, both in base 36. 1679616 is 36 to the
  // power of 4, so the random part runs from 0 to 1679615 and needs at most four digits.
  const QString id = QStringLiteral("tvn-") + tvn::toBase36(std::uint64_t(TvnClock::instance().epochMilliseconds())) +
                     QLatin1Char('-') + tvn::toBase36(QRandomGenerator::global()->bounded(1679616u));
  store.setString(key, id);
  co_return id;
}

// Takes a plain address or a JSON object that carries one, and reduces it to scheme, host and
// port: the text "stage/x" becomes scheme http, host stage, port 8000. Empty text and text without
// a usable host give nullopt.
std::optional<QUrl> TvnPeerSync::normalizeStageLinkPeerBase(const QString &input) {
  QString text = input.trimmed();
  if (text.isEmpty()) return std::nullopt;
  if (const auto parsed = tvn::parseJson(text); parsed && parsed->is_object()) {
    const auto url = parsed->find("url");
    const tvn::Json *value = (url != parsed->end() && !url->is_null()) ? &*url : nullptr;
    // "target" is asked only when "url" is missing or null.
    if (!value) {
      const auto target = parsed->find("target");
      if (target != parsed->end()) value = &*target;
    }
    if (value) {
      const QString candidate = tvn::jsonValueText(*value).trimmed();
      if (!candidate.isEmpty()) text = candidate;
    }
  }
  static const QRegularExpression whitespace(QStringLiteral("\\s+"));
  // Whitespace inside the text goes too, so an address broken over two lines still parses.
  text.remove(whitespace);
  // Without a scheme in front, "stage:9000" would be parsed as the scheme "stage" with the path
  // "9000".
  if (!text.startsWith(QLatin1String("http://")) && !text.startsWith(QLatin1String("https://")))
    text.prepend(QStringLiteral("http://"));
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  // Built anew from three parts, so that user info, path, query and fragment of the input are left
  // behind.
  QUrl base;
  base.setScheme(url.scheme().isEmpty() ? QStringLiteral("http") : url.scheme());
  base.setHost(url.host());
  base.setPort(url.port(8000));
  return base;
}

QUrl TvnPeerSync::stageLinkPeerUri(const QUrl &base, const QString &path) {
  QUrl uri;
  uri.setScheme(base.scheme());
  uri.setHost(base.host());
  uri.setPort(base.port(8000));
  uri.setPath(path);
  return uri;
}

// Ids are unique in this list but addresses need not be: when two ids share an address, the
// earlier entry wins. An unknown address gives an empty text.
QString TvnPeerSync::stageLinkServerIdForAddress(const QString &address) const {
  for (const auto &[id, peer] : m_peerSync.stageLinkPeerServerIds)
    if (peer == address) return id;
  return {};
}

// Keeps one entry per server id: an id already known has its address replaced, a new one is
// appended. An empty id is dropped before anything is resolved.
void TvnPeerSync::noteStageLinkPeerServerId(const QString &serverId, const QString &address) {
  if (serverId.isEmpty()) return;
  resolveStageLinkPeerHost(address);
  for (auto &entry : m_peerSync.stageLinkPeerServerIds)
    if (entry.first == serverId) {
      entry.second = address;
      return;
    }
  m_peerSync.stageLinkPeerServerIds.emplace_back(serverId, address);
}

// The set in memory and the stored list go together; if the stored one stayed, loadSettings would
// bring the ids back at the next start.
QCoro::Task<> TvnPeerSync::clearStageLinkAutoConnect() {
  m_peerSync.stageLinkAutoConnectServerIds.clear();
  TvnPreferenceStore::instance().remove(QStringLiteral("tvn_vozad_idod_auto_connect_server_ids_v1"));
  co_return;
}

// Empty text forgets all peers, a usable address is added beside the peers already known, and
// unusable text changes nothing but the status shown.
QCoro::Task<> TvnPeerSync::setStageLinkPeerAddress(QString text) {
  QPointer<TvnPeerSync> self(this);
  const auto base = normalizeStageLinkPeerBase(text);
  if (!base && !text.trimmed().isEmpty()) {
    if (!m_ended) {
      m_peerSync.stageLinkStatus = QStringLiteral("Adresse ungültig");
      emit peerSyncChanged();
    }
    co_return;
  }
  QString address;
  if (base) {
    address = base->toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (address.endsWith(QLatin1Char('/'))) address.chop(1);
  }
  if (address.isEmpty()) {
    m_peerSync.stageLinkPeers.clear();
    m_peerSync.stageLinkPeerServerIds.clear();
    m_peerSync.stageLinkPeerFailures.clear();
    m_peerSync.stageLinkPeerRetryAt.clear();
    m_peerSync.stageLinkPeerNames.clear();
    m_peerSync.stageLinkPeersRefusingUs.clear();
    auto clearing = clearStageLinkAutoConnect();
    // The room may be destroyed during this wait, so self is checked before any member is touched
    // again.
    co_await clearing;
    if (!self) co_return;
  } else if (!m_peerSync.stageLinkPeers.contains(address)) {
    m_peerSync.stageLinkPeers.push_back(address);
    resolveStageLinkPeerHost(address);
  }
  m_peerSync.stageLinkPeerAddress = address;
  m_peerSync.stageLinkStatus = address.isEmpty() ? QStringLiteral("Nicht verbunden") : QStringLiteral("Bereit");
  emit peerSyncChanged();
  // A pass still waiting on the timer is dropped; with an address, m_syncStarter is called
  // directly below.
  m_stageLinkSyncTimer.stop();
  startStageLinkHeartbeat();
  if (!address.isEmpty() && m_syncStarter) m_syncStarter(true, address);
}

// Follows a peer to a new address: the address its id had before leaves the peer list. That loop
// has to run before noteStageLinkPeerServerId, which overwrites the old address.
void TvnPeerSync::adoptStageLinkPeer(const QString &serverId, const QString &address) {
  auto &f = m_peerSync;
  for (const auto &[id, known] : f.stageLinkPeerServerIds)
    if (id == serverId && known != address) f.stageLinkPeers.removeAll(known);
  noteStageLinkPeerServerId(serverId, address);
  if (!f.stageLinkPeers.contains(address)) f.stageLinkPeers.push_back(address);
  emit peerSyncChanged();
}

void TvnPeerSync::forgetStageLinkPeerFailures(const QString &address) {
  m_peerSync.stageLinkPeerFailures.remove(address);
  m_peerSync.stageLinkPeerRetryAt.remove(address);
}

bool TvnPeerSync::stageLinkPlaybackBusy() const { return m_playback.playbackBusyForPeers(); }
