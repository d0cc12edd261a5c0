// The host's dialogs for remotes: the remote-access dialog with the QR code of
// the host's address and the connected-remotes dialog with the master choice.
// Both read the host's own server over loopback like any client, without a
// client id, so the host never lists itself.

#include "tvn_async.h"
#include "remote_access.h"

#include "host_server.h"
#include "log_sink.h"
#include "tvn_clock.h"
#include "tvn_dialog_host.h"
#include "tvn_http.h"
#include "tvn_http_client.h"

#include <QCoreApplication>

#include <cmath>

using tvn::Json;

// --- one remote ------------------------------------------------------------------

RemoteDeviceInfo RemoteDeviceInfo::fromJson(const Json &map) {
  // A key that holds null counts as missing, and a map that is no object has no keys at all, so
  // such input ends in the defaults below instead of an exception.
  auto has = [&map](const char *key) { return map.is_object() && map.contains(key) && !map[key].is_null(); };
  RemoteDeviceInfo info;
  // The id is read before the name because the fallback name is built from it.
  info.id = has("id") ? tvn::jsonValueText(map["id"]) : QString();
  if (has("name")) {
    info.name = tvn::jsonValueText(map["name"]);
  } else if (info.id.isEmpty()) {
    // Without a name the remote is called by the tail of its id: "ab12cd34" gives "Remote-cd34",
    // "ab1" gives "Remote-ab1", and no id at all gives plain "Remote".
    info.name = QStringLiteral("Remote");
  } else {
    info.name = QStringLiteral("Remote-") + (info.id.size() <= 4 ? info.id : info.id.right(4));
  }
  // A role text wins over the older-style flag: the "master" key is looked at only when "role" is
  // missing, and then only a boolean true makes a master.
  if (has("role"))
    info.role = tvn::jsonValueText(map["role"]);
  else
    info.role = has("master") && map["master"].is_boolean() && map["master"].get<bool>() ? QStringLiteral("master")
                                                                                        : QStringLiteral("follower");
  info.ip = has("ip") ? tvn::jsonValueText(map["ip"]) : QString();
  // Only a boolean true means online; a number or a text leaves the remote offline, and liveIp()
  // then hides its address.
  info.online = has("online") && map["online"].is_boolean() && map["online"].get<bool>();
  if (has("lastSeen")) {
    const Json &seen = map["lastSeen"];
    if (seen.is_number()) {
      info.lastSeen = seen.get<double>();
    } else {
      // The time may also arrive as text: "12.5" becomes 12.5, while text that is no number, or
      // parses to an infinite value or NaN, becomes 0, which lastSeenLabel() shows as unknown.
      bool ok = false;
      const double parsed = tvn::jsonValueText(seen).trimmed().toDouble(&ok);
      info.lastSeen = ok && std::isfinite(parsed) ? parsed : 0;
    }
  }
  return info;
}

// The keys must stay those that fromJson() reads, because fromVariant() sends this map back
// through it when the dialog takes over its initial rows.
QVariantMap RemoteDeviceInfo::toVariant() const {
  return {{QStringLiteral("id"), id},         {QStringLiteral("name"), name},     {QStringLiteral("role"), role},
          {QStringLiteral("ip"), ip},         {QStringLiteral("online"), online}, {QStringLiteral("lastSeen"), lastSeen}};
}

RemoteDeviceInfo RemoteDeviceInfo::fromVariant(const QVariantMap &map) { return fromJson(tvn::jsonFromVariant(map)); }

// --- the room ----------------------------------------------------------------------

TvnRemoteAccess::TvnRemoteAccess(TvnLogSink &log, TvnHostServer &server, QObject *parent)
    : QObject(parent), m_log(log), m_server(server) {}

void TvnRemoteAccess::setStageLinkStatus(const QString &status) {
  if (status == m_stageLinkStatus) return;
  m_stageLinkStatus = status;
  emit stageLinkStatusChanged();
}

// Compares the server's address before and after the reload and words the log line and the notice
// accordingly. With the server stopped it only shows a notice and loads nothing.
QCoro::Task<> TvnRemoteAccess::refreshQrHostInfo() {
  if (!m_server.serverRunning()) {
    m_log.showShortcutNotice(QCoreApplication::translate("remote_access", "Server läuft nicht"));
    co_return;
  }
  // This object may be destroyed while the task is suspended. The guarded pointer lives in the
  // coroutine frame, so it can be tested afterwards without touching a member; every task here
  // that goes on using members after a wait does the same.
  QPointer<TvnRemoteAccess> self(this);
  // Taken as a copy before the wait, since the reload may replace the server's address.
  const QString before = m_server.serverAddress();
  auto load = m_server.loadHostInfo();
  co_await load;
  if (!self || m_ended) co_return;
  const QString after = m_server.serverAddress();
  if (after != before) {
    m_log.appendLog(QStringLiteral("QR-IP aktualisiert: ") + before + QStringLiteral(" -> ") + after);
    m_log.showSuccessNotice(QCoreApplication::translate("remote_access", "QR-IP aktualisiert"));
  } else {
    m_log.appendLog(QStringLiteral("QR-IP geprüft: ") + after);
    m_log.showSuccessNotice(QCoreApplication::translate("remote_access", "QR-IP geprüft"));
  }
}

// The dialog opens even when the server could not be started; only the address reload is skipped
// then. The checks after each wait stop the sequence once this object is gone or end() was called.
QCoro::Task<> TvnRemoteAccess::openRemotePairingDialog() {
  QPointer<TvnRemoteAccess> self(this);
  if (!m_server.serverRunning()) {
    auto start = m_server.startServer();
    co_await start;
    if (!self || m_ended) co_return;
  }
  if (m_server.serverRunning()) {
    auto refresh = refreshQrHostInfo();
    co_await refresh;
    if (!self || m_ended) co_return;
  }
  auto dialog = TvnDialogHost::instance().open(QStringLiteral("RemoteAccessDialog"),
                                               {{QStringLiteral("access"), QVariant::fromValue<QObject *>(this)}});
  // Nothing of this object is used after the dialog closes, so no further check follows.
  co_await dialog;
}

QCoro::Task<> TvnRemoteAccess::openRemoteAccess() {
  QPointer<TvnRemoteAccess> self(this);
  auto start = m_server.startServer();
  co_await start;
  // If the server did not come up, the task ends here, so refreshQrHostInfo() does not add its own
  // notice about a stopped server.
  if (!self || m_ended || !m_server.serverRunning()) co_return;
  auto refresh = refreshQrHostInfo();
  co_await refresh;
}

QCoro::Task<> TvnRemoteAccess::stopRemoteAccess() {
  auto stop = m_server.stopServer();
  co_await stop;
}

// Loads the list first and opens the dialog with it. A failed load is logged and the dialog still
// opens, with no rows, so the user can reload from there.
QCoro::Task<> TvnRemoteAccess::openRemoteDevicesDialog() {
  QPointer<TvnRemoteAccess> self(this);
  m_log.markHostInteraction();
  std::vector<RemoteDeviceInfo> remotes;
  QString failure;
  bool failed = false;
  try {
    auto fetch = fetchRemoteDevices();
    remotes = co_await fetch;
  } catch (const std::exception &error) {
    failed = true;
    // The failure leaves the handler as text and is logged only after the check below, because
    // m_log may be reached only while this object still exists.
    failure = QString::fromUtf8(error.what());
  }
  if (!self || m_ended) co_return;
  if (failed) m_log.appendLog(QStringLiteral("Remote-Liste konnte nicht geladen werden: ") + failure);
  QVariantList initial;
  // The rows travel as variant maps because the dialog takes them as a property;
  // setInitialRemotes() turns them back into RemoteDeviceInfo.
  for (const RemoteDeviceInfo &remote : remotes) initial << remote.toVariant();
  auto dialog = TvnDialogHost::instance().open(
      QStringLiteral("RemoteDevicesDialog"),
      {{QStringLiteral("access"), QVariant::fromValue<QObject *>(this)}, {QStringLiteral("initialRemotes"), initial}});
  co_await dialog;
}

// A stopped server gives an empty list rather than an error. An answer that is no JSON object
// throws, whereas an object without a "remotes" array counts as having no remotes.
QCoro::Task<std::vector<RemoteDeviceInfo>> TvnRemoteAccess::fetchRemoteDevices() {
  if (!m_server.serverRunning()) co_return std::vector<RemoteDeviceInfo>{};
  // The clock value makes the URL differ from one millisecond to the next.
  const QUrl url(m_server.loopbackBase() + QStringLiteral("/api/state?t=") +
                 QString::number(TvnClock::instance().epochMilliseconds()));
  auto request = tvn::loopbackRequest(m_server.loopbackNetwork(), "GET", url, std::chrono::seconds(4));
  const QByteArray body = co_await request;
  const auto answer = tvn::parseJson(QByteArrayView(body));
  if (!answer || !answer->is_object()) throw TvnHttpError(QStringLiteral("Ungueltige Remote-Antwort"));
  std::vector<RemoteDeviceInfo> remotes;
  const auto list = answer->find("remotes");
  if (list == answer->end() || !list->is_array()) co_return remotes;
  // Entries that are no objects are skipped, so one odd entry does not cost the whole list.
  for (const Json &entry : *list)
    if (entry.is_object()) remotes.push_back(RemoteDeviceInfo::fromJson(entry));
  co_return remotes;
}

// The remote is taken by value because the coroutine can outlive the caller's row. An exception
// from the request passes through to the caller, so the log line at the end is written only after
// the POST succeeded.
QCoro::Task<> TvnRemoteAccess::setRemoteMaster(RemoteDeviceInfo info, bool master) {
  if (!m_server.serverRunning()) co_return;
  QPointer<TvnRemoteAccess> self(this);
  Json body = Json::object();
  // These are the keys setNativeRemoteRole() reads. Sending the name along also stores it in the
  // remote's profile.
  body["id"] = info.id.toStdString();
  body["name"] = info.name.toStdString();
  body["role"] = master ? "master" : "follower";
  auto post = tvn::loopbackRequest(m_server.loopbackNetwork(), "POST",
                                   QUrl(m_server.loopbackBase() + QStringLiteral("/api/remote_profile")),
                                   std::chrono::seconds(4), tvn::jsonToBytes(body), "application/json; charset=utf-8");
  co_await post;
  if (!self || m_ended) co_return;
  m_log.appendLog(info.name + (master ? QStringLiteral(" als Master-Remote gesetzt") : QStringLiteral(" ist kein Master-Remote mehr")));
}

// The QML entry points return at once and leave the task running; the text names the task for
// startDetached(). The pointer checks inside the tasks matter because of this: nobody waits for
// them.
void TvnRemoteAccess::openRemotePairing() {
  tvn::startDetached(openRemotePairingDialog(), QStringLiteral("remote access dialog"));
}
void TvnRemoteAccess::refreshQrHostInfoLater() { tvn::startDetached(refreshQrHostInfo(), QStringLiteral("QR address")); }
void TvnRemoteAccess::openAccess() { tvn::startDetached(openRemoteAccess(), QStringLiteral("open remote access")); }
void TvnRemoteAccess::stopAccess() { tvn::startDetached(stopRemoteAccess(), QStringLiteral("stop remote access")); }
void TvnRemoteAccess::openRemoteDevices() {
  tvn::startDetached(openRemoteDevicesDialog(), QStringLiteral("connected remotes dialog"));
}

// --- the dialog's list ------------------------------------------------------------

int TvnRemoteDeviceListModel::rowCount(const QModelIndex &parent) const {
  // A flat list: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TvnRemoteDeviceListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= int(m_rows.size())) return {};
  const RemoteDeviceInfo &row = m_rows[std::size_t(index.row())];
  switch (role) {
    case IdRole: return row.id;
    case NameRole: return row.name;
    case OnlineRole: return row.online;
    case MasterRole: return row.master();
    case LiveIpRole: return row.liveIp();
    case LastSeenTextRole:
      // The label is worked out against the clock at each read and not stored. The model sends no
      // change signal as time passes, so a view asks again only after a reset or for its own
      // reasons.
      return TvnRemoteDevicesDialogState::lastSeenLabel(row, TvnClock::instance().epochMilliseconds());
    default: return {};
  }
}

QHash<int, QByteArray> TvnRemoteDeviceListModel::roleNames() const {
  return {{IdRole, "remoteId"},  {NameRole, "name"},     {OnlineRole, "online"},
          {MasterRole, "master"}, {LiveIpRole, "liveIp"}, {LastSeenTextRole, "lastSeenText"}};
}

void TvnRemoteDeviceListModel::reset(std::vector<RemoteDeviceInfo> rows) {
  // The sizes are compared before the move replaces the old rows. The signal waits until the reset
  // has ended, so whoever reads count then sees the new value.
  const bool countMoved = rows.size() != m_rows.size();
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
  if (countMoved) emit countChanged();
}

// --- the dialog's state -------------------------------------------------------------

TvnRemoteDevicesDialogState::TvnRemoteDevicesDialogState(QObject *parent) : QObject(parent), m_model(this) {}

void TvnRemoteDevicesDialogState::setAccess(TvnRemoteAccess *access) {
  if (m_access == access) return;
  m_access = access;
  emit accessChanged();
}

// Fills the model at once, so the dialog has rows without a request of its own; the status line
// and the loading flag stay untouched.
void TvnRemoteDevicesDialogState::setInitialRemotes(const QVariantList &remotes) {
  m_initial = remotes;
  std::vector<RemoteDeviceInfo> rows;
  for (const QVariant &remote : remotes) rows.push_back(RemoteDeviceInfo::fromVariant(remote.toMap()));
  m_model.reset(std::move(rows));
  emit initialRemotesChanged();
}

// Turns the age of the last contact into one whole unit, rounded down. With lastSeen 1000.5 the
// contact was at 1000500 ms; at nowMs 1175500 the age is 175000 ms, which gives 2 min.
QString TvnRemoteDevicesDialogState::lastSeenLabel(const RemoteDeviceInfo &info, qint64 nowMs) {
  if (info.online) return QStringLiteral("online");
  // Written as a negated comparison so that NaN counts as unknown too, like 0 and negative times.
  if (!(info.lastSeen > 0)) return QStringLiteral("zuletzt: unbekannt");
  const double seenMs = std::round(info.lastSeen * 1000.0);
  const double d = double(nowMs) - seenMs;
  constexpr double minute = 60000, hour = 60 * minute, day = 24 * hour;
  auto whole = [d](double unit) { return QString::number(qint64(std::floor(d / unit))); };
  // An age below zero, when the contact lies ahead of nowMs, also lands here and reads as just
  // now.
  if (d < minute) return QStringLiteral("zuletzt: gerade eben");
  if (d < hour) return QStringLiteral("zuletzt: vor ") + whole(minute) + QStringLiteral(" min");
  // Days are tested before hours are used as the remainder: 25 hours gives 1 d, 90 minutes falls
  // through to 1 h.
  if (d >= day) return QStringLiteral("zuletzt: vor ") + whole(day) + QStringLiteral(" d");
  return QStringLiteral("zuletzt: vor ") + whole(hour) + QStringLiteral(" h");
}

// Runs one reload and reports it in the status line. The loading flag is raised before the first
// wait and lowered on success and failure alike, each with a changed() signal; only a destroyed
// dialog ends the task earlier.
QCoro::Task<> TvnRemoteDevicesDialogState::refresh(std::optional<RemoteDeviceInfo> compare) {
  QPointer<TvnRemoteDevicesDialogState> self(this);
  m_loading = true;
  m_message.clear();
  emit changed();
  QString failure;
  bool failed = false;
  try {
    // A missing access object is thrown so that it takes the same path as a failed request and
    // also lowers the loading flag.
    if (!m_access) throw TvnHttpError(QStringLiteral("Keine Verbindung zum Host"));
    auto fetch = m_access->fetchRemoteDevices();
    std::vector<RemoteDeviceInfo> list = co_await fetch;
    if (!self) co_return;
    QString message = QStringLiteral("Remote-Liste aktualisiert.");
    if (compare) {
      // Remotes are matched by id, so a remote renamed since is still found; the message uses the
      // name it had in the old row.
      const auto found = std::find_if(list.begin(), list.end(), [&](const RemoteDeviceInfo &r) { return r.id == compare->id; });
      if (found == list.end())
        message = compare->name + QStringLiteral(" wurde nicht mehr gefunden.");
      else if (!found->liveIp().isEmpty())
        message = compare->name + QStringLiteral(": aktuelle IP ") + found->liveIp() + QStringLiteral(".");
      else
        message = compare->name + QStringLiteral(" ist gerade offline oder ohne Live-IP.");
    }
    // The message has to be finished before this move, because found points into the list.
    m_model.reset(std::move(list));
    m_message = message;
    emit changed();
  } catch (const std::exception &error) {
    failed = true;
    failure = QString::fromUtf8(error.what());
  }
  if (!self) co_return;
  // The model is not touched on failure: the rows from the last successful load stay visible
  // beside the message.
  if (failed) m_message = QStringLiteral("Aktualisieren fehlgeschlagen: ") + failure;
  m_loading = false;
  emit changed();
}

QCoro::Task<> TvnRemoteDevicesDialogState::toggleMaster(int row) {
  if (row < 0 || row >= m_model.count() || !m_access) co_return;
  QPointer<TvnRemoteDevicesDialogState> self(this);
  // A copy, since another reload can replace the model's rows while the request is under way.
  const RemoteDeviceInfo info = m_model.rows()[std::size_t(row)];
  try {
    // Making a follower master needs no second request for the former one: the registry keeps a
    // single master id, so the old master turns follower when it is overwritten.
    auto change = m_access->setRemoteMaster(info, !info.master());
    co_await change;
  } catch (const std::exception &) {
    // A refused change is not shown: a reload shows the real state.
    co_return;
  }
  if (!self) co_return;
  auto reload = refresh(info);
  co_await reload;
}

void TvnRemoteDevicesDialogState::reload() { tvn::startDetached(refresh(), QStringLiteral("remotes reload")); }

// The row is copied into the task before it starts, so a later reset of the model cannot change
// which remote is checked.
void TvnRemoteDevicesDialogState::checkLiveIp(int row) {
  if (row < 0 || row >= m_model.count()) return;
  tvn::startDetached(refresh(m_model.rows()[std::size_t(row)]), QStringLiteral("remote live IP"));
}

// The row is not tested here because toggleMaster() tests it itself.
void TvnRemoteDevicesDialogState::setMasterAt(int row) {
  tvn::startDetached(toggleMaster(row), QStringLiteral("remote master"));
}
