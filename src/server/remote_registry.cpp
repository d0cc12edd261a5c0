// Which remotes talk to the host, which of them are online, and the one remote
// that may be master. The master rule coordinates coaches; it trusts the
// client id a remote declares.

#include "host_server.h"

#include "records.h"
#include "state_values.h"
#include "tvn_preferences.h"
#include "tvn_clock.h"
#include "tvn_text.h"

#include <QCoreApplication>
#include <QSet>
#include <algorithm>

using tvn::Json;

namespace {

// A remote counts as online for 5 seconds after its last request: one heard 3 seconds ago is
// online, one heard 6 seconds ago is not.
constexpr qint64 kOnlineWindowMs = 5000;

// Accepts a missing body; a missing key, a null value and a body that is no object all give an
// empty text. Use bodyHas() where absent and empty must be told apart.
QString bodyText(const Json *body, const char *key) {
  if (!body || !body->is_object() || !body->contains(key) || (*body)[key].is_null()) return {};
  return tvn::jsonValueText((*body)[key]).trimmed();
}

bool bodyHas(const Json *body, const char *key) {
  return body && body->is_object() && body->contains(key) && !(*body)[key].is_null();
}

// Uses the last four characters of the id, or the whole id when it is shorter: "ab12cd34" gives
// "Remote-cd34".
QString generatedRemoteName(const QString &id) { return QStringLiteral("Remote-") + id.right(4); }

// The registry's times in UTC: every request of a remote reads and compares
// them, and a local time looks up the time zone each time.
QDateTime registryNow() { return QDateTime::fromMSecsSinceEpoch(TvnClock::instance().epochMilliseconds(), Qt::UTC); }

}  // namespace

// Builds the key under which a remote's last contact is kept: the id first, then the name, then
// the peer for a request with remote=1. Id "ab12" gives "id:ab12". An empty key means the request
// is not from a remote. The "id:" prefix is repeated wherever a profile's last contact is looked
// up, so it must change in all those places together.
QString TvnHostServer::nativeRemoteKey(const TvnHttpRequest &request, const QString &cid,
                                                 const QString &cname) const {
  if (!cid.isEmpty()) return QStringLiteral("id:") + cid;
  if (!cname.isEmpty()) return QStringLiteral("name:") + cname;
  if (request.queryValue(QStringLiteral("remote")) == QStringLiteral("1")) {
    const QString peer = request.peerText();
    // Requests without id and name from the same peer share one key and so count as one remote.
    return QStringLiteral("web:") + (peer.isEmpty() ? QStringLiteral("web") : peer);
  }
  return {};
}

QString TvnHostServer::nativeRemoteCidFrom(const TvnHttpRequest &request) {
  return request.queryValue(QStringLiteral("cid")).value_or(QString()).trimmed();
}

// Notes one request as a sign of life. Every keyed remote gets a last-contact time, but only one
// with an id gets a profile and with it a row in the list.
void TvnHostServer::registerNativeRemote(const TvnHttpRequest &request, const Json *payload) {
  auto value = [&](const char *key) {
    // A value in the body wins over the query, even an empty one; the query is asked only when the
    // body lacks the key or holds null.
    if (bodyHas(payload, key)) return bodyText(payload, key);
    return request.queryValue(QString::fromLatin1(key)).value_or(QString()).trimmed();
  };
  const QString cid = value("cid");
  // A name is shown on the host and sent with every state document.
  const QString cname = tvn::cutOutsideName(value("cname"));
  const QString key = nativeRemoteKey(request, cid, cname);
  if (key.isEmpty() || m_ended) return;
  const QDateTime now = registryNow();
  // A remote already listed online that polls again changes only its
  // last-seen time, which the list does not show: it is not rebuilt for that.
  const auto seen = m_server.remoteLastSeen.constFind(key);
  // Must be worked out before the next line overwrites the old time; afterwards each remote would
  // look as if it had been online already.
  bool listUnchanged = seen != m_server.remoteLastSeen.constEnd() && *seen > now.addMSecs(-kOnlineWindowMs);
  m_server.remoteLastSeen[key] = now;
  if (!cid.isEmpty()) {
    auto &profiles = m_server.remoteProfiles;
    auto found = std::find_if(profiles.begin(), profiles.end(), [&](const TvnRemoteProfile &p) { return p.id == cid; });
    // Starts from a copy of the stored profile, so fields not set below survive and the old values
    // remain for the comparison.
    TvnRemoteProfile profile = found != profiles.end() ? *found : TvnRemoteProfile{};
    profile.id = cid;
    // A name sent now replaces the stored one; without one the stored name stays, and only a
    // missing or blank name is replaced by a generated one.
    if (!cname.isEmpty())
      profile.name = cname;
    else if (!profile.name || profile.name->trimmed().isEmpty())
      profile.name = generatedRemoteName(cid);
    profile.source = QStringLiteral("norv-native");
    profile.ip = request.peerText();
    profile.lastSeen = tvn::records::nowMarker();
    if (found != profiles.end()) {
      // The last-seen time is left out of this comparison on purpose of the rule above; it has to
      // run before the move overwrites the stored profile.
      listUnchanged = listUnchanged && found->name == profile.name && found->source == profile.source &&
                      found->ip == profile.ip;
      *found = std::move(profile);
    } else {
      listUnchanged = false;
      // Room is made before the push, since erasing may invalidate iterators; found is not used
      // again on this path.
      makeRoomForRemoteProfile();
      profiles.push_back(std::move(profile));
    }
  }
  if (!listUnchanged) nativeRemoteSnapshot();
}

// Removes at most one profile once the limit is reached, so that the caller can add one. The
// master is never the one removed.
void TvnHostServer::makeRoomForRemoteProfile() {
  auto &profiles = m_server.remoteProfiles;
  if (profiles.size() < kMaxRemoteProfiles) return;
  const QDateTime cutoff = registryNow().addMSecs(-kOnlineWindowMs);
  auto online = [&](const TvnRemoteProfile &p) {
    const auto seen = m_server.remoteLastSeen.constFind(QStringLiteral("id:") + p.id);
    return seen != m_server.remoteLastSeen.constEnd() && *seen > cutoff;
  };
  // Finds the profile with the smallest last-seen time among the candidates. A profile without a
  // time counts as 0 and goes first: of 50, none and 70 it picks the one with none. On equal times
  // the earlier entry stays picked.
  auto oldest = [&](bool evenOnline) {
    auto pick = profiles.end();
    for (auto it = profiles.begin(); it != profiles.end(); ++it) {
      if (it->id == m_server.masterRemoteId || (!evenOnline && online(*it))) continue;
      if (pick == profiles.end() || it->lastSeen.value_or(0.0) < pick->lastSeen.value_or(0.0)) pick = it;
    }
    return pick;
  };
  // Offline remotes go first; an online one is given up only when no offline one other than the
  // master is left.
  auto drop = oldest(false);
  if (drop == profiles.end()) drop = oldest(true);
  if (drop != profiles.end()) profiles.erase(drop);
}

// Forgets the last contact, so the remote is offline at once instead of after 5 seconds. Its
// profile and the master role stay, and it finds both again when it returns.
void TvnHostServer::unregisterNativeRemote(const TvnHttpRequest &request, const Json &body) {
  QString cid = bodyText(&body, "cid");
  // The id is taken from "cid", then "id", then the query. It has to lead to the same key as at
  // registration, or nothing is removed.
  if (!bodyHas(&body, "cid")) cid = bodyHas(&body, "id") ? bodyText(&body, "id") : nativeRemoteCidFrom(request);
  const QString cname = tvn::cutOutsideName(
      bodyHas(&body, "cname") ? bodyText(&body, "cname")
                              : request.queryValue(QStringLiteral("cname")).value_or(QString()).trimmed());
  const QString key = nativeRemoteKey(request, cid, cname);
  if (!key.isEmpty()) m_server.remoteLastSeen.remove(key);
  syncNativeRemoteCount();
}

// Needs both a stored profile and a recent contact; a remote known only by name or peer has no id
// to ask for here.
bool TvnHostServer::isRemoteOnline(const QString &cid) const {
  if (cid.isEmpty()) return false;
  const auto &profiles = m_server.remoteProfiles;
  if (std::none_of(profiles.begin(), profiles.end(), [&cid](const TvnRemoteProfile &p) { return p.id == cid; })) return false;
  const auto seen = m_server.remoteLastSeen.constFind(QStringLiteral("id:") + cid);
  return seen != m_server.remoteLastSeen.constEnd() && *seen > registryNow().addMSecs(-kOnlineWindowMs);
}

// Drops expired contacts first and then takes what is left as the count. Remotes keyed by name or
// peer count as well, so the number can be higher than the online rows in the list.
void TvnHostServer::syncNativeRemoteCount() {
  const QDateTime cutoff = registryNow().addMSecs(-kOnlineWindowMs);
  m_server.remoteLastSeen.removeIf([&cutoff](const auto &entry) { return entry.value() < cutoff; });
  setRemoteOnlineCount(int(m_server.remoteLastSeen.size()));
}

// Signals only a real change, so steady polling does not make the interface update; after the end
// the number is still stored but not announced.
void TvnHostServer::setRemoteOnlineCount(int count) {
  if (count == m_server.remoteOnlineCount) return;
  m_server.remoteOnlineCount = count;
  if (!m_ended) emit serverChanged();
}

QString TvnHostServer::hostRemoteStatusText() const {
  if (!m_server.serverRunning) return QCoreApplication::translate("remote_registry", "Standalone - Musik wird auf diesem Gerät abgespielt");
  const int n = m_server.remoteOnlineCount;
  if (n < 1) return QCoreApplication::translate("remote_registry", "Server gestartet - Remote-Zugang bereit");
  return (n == 1 ? QCoreApplication::translate("remote_registry", "Server gestartet - 1 Remote verbunden")
                 : QCoreApplication::translate("remote_registry", "Server gestartet - %1 Remotes verbunden").arg(n));
}

int TvnRemoteListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant TvnRemoteListModel::data(const QModelIndex &index, int role) const {
  // A negative row becomes a huge number in the unsigned conversion, so this one comparison covers
  // both ends.
  if (!index.isValid() || std::size_t(index.row()) >= m_rows.size()) return {};
  const Json &row = m_rows[std::size_t(index.row())];
  switch (role) {
    case IdRole: return tvn::jsonValueText(row["id"]);
    case NameRole: return tvn::jsonValueText(row["name"]);
    case RoleRole: return tvn::jsonValueText(row["role"]);
    // get<bool>() throws on any other type; nativeRemoteSnapshot() writes a boolean into every
    // row.
    case OnlineRole: return row["online"].get<bool>();
    case IpRole: return tvn::jsonValueText(row["ip"]);
    default: return {};
  }
}

QHash<int, QByteArray> TvnRemoteListModel::roleNames() const {
  return {{IdRole, "remoteId"}, {NameRole, "name"}, {RoleRole, "role"}, {OnlineRole, "online"}, {IpRole, "ip"}};
}

void TvnRemoteListModel::reset(const Json &snapshot) {
  // The last-seen time moves with every request; the list shows the rest.
  Json rows = Json::array();
  // Each row is taken as a copy, so the snapshot that the caller goes on to return keeps its
  // last-seen times.
  for (Json row : snapshot) {
    row.erase("lastSeen");
    rows.push_back(std::move(row));
  }
  // Equal rows cause no reset, which would make attached views rebuild their items.
  if (rows == m_rows) return;
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
}

// Refreshes the online count, builds the sorted list of profiles, hands it to the list model and
// returns it. Calling it is therefore also how a change in the registry reaches the host's own
// view.
Json TvnHostServer::nativeRemoteSnapshot() {
  syncNativeRemoteCount();
  const QDateTime cutoff = registryNow().addMSecs(-kOnlineWindowMs);
  std::vector<std::pair<QString, Json>> rows;
  for (const TvnRemoteProfile &profile : m_server.remoteProfiles) {
    const auto seen = m_server.remoteLastSeen.constFind(QStringLiteral("id:") + profile.id);
    const bool online = seen != m_server.remoteLastSeen.constEnd() && *seen > cutoff;
    const QString name = profile.name.value_or(QStringLiteral("Remote"));
    Json row = Json::object();
    row["id"] = profile.id.toStdString();
    row["name"] = name.toStdString();
    row["source"] = profile.source.value_or(QStringLiteral("norv-native")).toStdString();
    row["role"] = profile.id == m_server.masterRemoteId ? "master" : "follower";
    // The address is given only while the remote is online, since a stored one may be out of date.
    row["ip"] = online ? profile.ip.value_or(QString()).toStdString() : std::string();
    row["online"] = online;
    row["lastSeen"] = profile.lastSeen.value_or(0.0);
    rows.emplace_back(name.toLower(), std::move(row));
  }
  // Sorted by the lower-case name, so "laptop" comes before "Tablet"; equal names keep the order
  // of the profiles, which stops rows from swapping between snapshots.
  std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  Json list = Json::array();
  for (auto &row : rows) list.push_back(std::move(row.second));
  m_remoteList.reset(list);
  return list;
}

// Sets or takes the master role and stores the remote's profile, creating it if needed. Without an
// id nothing happens.
void TvnHostServer::setNativeRemoteRole(const Json &body) {
  const QString id = bodyHas(&body, "id") ? bodyText(&body, "id") : bodyText(&body, "cid");
  if (id.isEmpty()) return;
  const QString role = bodyText(&body, "role").toLower();
  const QString name = bodyText(&body, "name");
  // One id holds the role, so naming a new master replaces the old one. "follower" clears it only
  // when sent for the current master, and any other role text leaves it alone.
  if (role == QLatin1String("master"))
    m_server.masterRemoteId = id;
  else if (role == QLatin1String("follower") && id == m_server.masterRemoteId)
    m_server.masterRemoteId.clear();
  auto &profiles = m_server.remoteProfiles;
  auto found = std::find_if(profiles.begin(), profiles.end(), [&](const TvnRemoteProfile &p) { return p.id == id; });
  // The copy keeps the address and last-seen time of a known remote; no contact is recorded here,
  // so a remote does not come online by being given a role.
  TvnRemoteProfile profile = found != profiles.end() ? *found : TvnRemoteProfile{};
  profile.id = id;
  if (!name.isEmpty()) profile.name = name;
  profile.source = QStringLiteral("norv-native");
  if (found != profiles.end()) {
    *found = std::move(profile);
  } else {
    makeRoomForRemoteProfile();
    profiles.push_back(std::move(profile));
  }
  nativeRemoteSnapshot();
  if (!m_ended) emit serverChanged();
}

// With no master set every command passes, and so do commands not marked as master-only, including
// unknown names. Otherwise the sender's id must equal the master's.
bool TvnHostServer::nativeRemoteCommandAllowed(const Json &body) const {
  if (m_server.masterRemoteId.isEmpty()) return true;
  if (!m_remoteCommands.masterOnly(TvnRemoteCommands::commandName(body))) return true;
  const QString sender = bodyHas(&body, "cid") ? bodyText(&body, "cid") : bodyText(&body, "id");
  // A command without an id is refused here, since it cannot be matched to the master.
  return !sender.isEmpty() && sender == m_server.masterRemoteId;
}

void TvnHostServer::registerRemoteCommands(TvnRemoteCommandRegistry &commands) {
  // The row for this name in the command table must exist and carry the same sender value, or
  // add() throws. The lambda keeps a plain this, so the server has to outlive the registered
  // command.
  commands.add({tvn::cmd::setRemoteDeckSplit, TvnRemoteCommand::AnswersAtOnce, [this](Json body) {
                  setRemoteDeckSplitMode(tvn::state::readCommandBool(tvn::state::valueOf(body, "val")));
                  return tvn::finishedTask();
                }});
}

void TvnHostServer::setRemoteDeckSplitMode(bool on) {
  // Repeating the current value emits nothing.
  if (m_server.remoteDeckSplitMode == on) return;
  m_server.remoteDeckSplitMode = on;
  emit serverChanged();
}
