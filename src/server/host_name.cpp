// The device name remotes and other hosts show: generated once from the
// computer's network name, kept in the preferences, changed by the user or a
// remote.

#include "tvn_async.h"
#include "host_server.h"

#include "state_values.h"

#include "log_sink.h"
#include "tvn_preferences.h"
#include "tvn_clock.h"
#include "tvn_http_client.h"
#include "tvn_numbers.h"
#include "tvn_text.h"

#include <QRegularExpression>
#include <QSysInfo>

using tvn::Json;

namespace {
// One setting serves two places: its stored value in the preferences, and its documentKey as the
// field name in the legacy JSON and in the state document. Changing that key changes all of these
// together.
constexpr const TvnTextSetting &kHostName = tvn::server::settings::hostName;

// The function-local static is built on first use and handed out by reference, so assigning to the
// result replaces the source for later calls.
std::function<QString()> &machineHostNameSource() {
  static std::function<QString()> source = [] { return QSysInfo::machineHostName(); };
  return source;
}
}  // namespace

// An empty function restores the system's own host name, so the source can always be called
// without a check.
void TvnHostServer::setMachineHostNameSource(std::function<QString()> source) {
  machineHostNameSource() = source ? std::move(source) : [] { return QSysInfo::machineHostName(); };
}

// Looks for the name inside an older JSON preference, under the same key the state document uses.
// A blank entry, text that does not parse, a non-object or a missing key all give an empty string,
// which the caller takes as "no legacy name".
QString TvnHostServer::readLegacyHostName(const TvnPreferenceStore &store) {
  const QString stored = store.getString(QStringLiteral("tvn_local_player_state")).value_or(QString());
  if (stored.trimmed().isEmpty()) return {};
  const auto document = tvn::parseJson(stored);
  if (!document || !document->is_object() || !document->contains(kHostName.documentKey)) return {};
  return tvn::jsonValueText((*document)[kHostName.documentKey]).trimmed();
}

QString TvnHostServer::generateDefaultHostName() {
  static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9]+"));
  // A whole run of other characters becomes one dash: "Café Mac.local" gives "Caf-Mac-local". A
  // name made only of such characters ends up empty once the dashes are trimmed, and "Mac" stands
  // in for it below.
  QString base = machineHostNameSource()().replace(other, QStringLiteral("-"));
  while (base.startsWith(QLatin1Char('-'))) base.remove(0, 1);
  while (base.endsWith(QLatin1Char('-'))) base.chop(1);
  // Dropping the three leading digits leaves the faster-moving part of the time. 1700000000000 ms
  // is "LOYW3V28" in base 36, so "W3V28" remains and the stamp becomes "W3V2".
  QString stamp = tvn::toBase36(std::uint64_t(TvnClock::instance().epochMilliseconds())).toUpper().mid(3);
  // A clock near zero leaves fewer than four digits; zeros on the left keep the stamp at four
  // characters.
  stamp = stamp.rightJustified(4, QLatin1Char('0')).left(4);
  return QStringLiteral("Tenvaro-") + (base.isEmpty() ? QStringLiteral("Mac") : base) + QLatin1Char('-') + stamp;
}

QCoro::Task<QString> TvnHostServer::loadOrCreateHostName(TvnPreferenceStore &store) {
  // The preferences are a file anyone may have edited: the name is held to
  // the length the host-name route accepts.
  const QString stored = tvn::cutOutsideName(kHostName.load(store));
  if (!stored.isEmpty()) co_return stored;
  const QString legacy = tvn::cutOutsideName(readLegacyHostName(store));
  // A legacy name that is just "Tenvaro" counts as no name and is replaced by a generated one.
  const QString name = !legacy.isEmpty() && legacy != QLatin1String("Tenvaro") ? legacy : generateDefaultHostName();
  // Saving makes the choice permanent: a generated name contains the time and would otherwise
  // differ at the next start.
  kHostName.save(store, name);
  co_return name;
}

QCoro::Task<> TvnHostServer::setHostName(QString name) {
  name = name.trimmed();
  if (name.isEmpty() || name == m_server.hostName) co_return;
  if (hostNameTooLong(name)) {
    m_log.appendLog(QStringLiteral("Gerätename konnte nicht gesendet werden: name_too_long"));
    co_return;
  }
  QPointer<TvnHostServer> self(this);
  // The name is stored and shown before the server is told, so a failed post below costs only a
  // log line and not the new name.
  kHostName.save(TvnPreferenceStore::instance(), name);
  m_server.hostName = name;
  emit hostNameChanged();
  if (!m_server.serverRunning) co_return;
  QString failure;
  try {
    Json body = Json::object();
    body["hostName"] = name.toStdString();
    auto post = tvn::loopbackRequest(loopbackNetwork(), "POST", QUrl(loopbackBase() + QStringLiteral("/api/host_name")),
                                     std::chrono::seconds(3), tvn::jsonToBytes(body), "application/json; charset=utf-8");
    co_await post;
  } catch (const std::exception &error) {
    failure = QString::fromUtf8(error.what());
  }
  // The server room may have been destroyed during the post, so no member may be touched before
  // this check.
  if (!self) co_return;
  m_log.appendLog(failure.isEmpty() ? QStringLiteral("Gerätename gespeichert: ") + name
                              : QStringLiteral("Gerätename konnte nicht gesendet werden: ") + failure);
}

// The coroutine takes its name by value, so the caller's string need not outlive this call.
void TvnHostServer::saveHostName(const QString &name) { tvn::startDetached(setHostName(name), QStringLiteral("host name")); }

QCoro::Task<> TvnHostServer::loadSettings() {
  QPointer<TvnHostServer> self(this);
  auto load = loadOrCreateHostName(TvnPreferenceStore::instance());
  const QString name = co_await load;
  if (!self || m_ended) co_return;
  // From here on readState ignores the name in incoming documents, so an older copy cannot replace
  // the one from the preferences. The flag is set even when the name did not change.
  m_server.hostNameLoaded = true;
  if (m_server.hostName != name) {
    m_server.hostName = name;
    emit hostNameChanged();
  }
}

void TvnHostServer::writeHostNameState(Json &document) const {
  document[kHostName.documentKey] = m_server.hostName.toStdString();
}

void TvnHostServer::readState(const Json &document) {
  using namespace tvn::state;
  if (!m_server.hostNameLoaded) {
    const QString name = tvn::cutOutsideName(tvn::jsonValueText(valueOf(document, kHostName.documentKey)).trimmed());
    // An empty or missing name leaves the current one in place.
    if (!name.isEmpty() && name != m_server.hostName) {
      m_server.hostName = name;
      emit hostNameChanged();
    }
  }
  setRemoteOnlineCount(readCount(valueOf(document, "remoteOnlineCount"), m_server.remoteOnlineCount));
  // The power dialog's fields are not read back: the host's own document may
  // be older than a cancel or an "open" the route took meanwhile, and would
  // reopen or close the dialog. The power control is their only writer.
}
