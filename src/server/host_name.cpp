// The device name remotes and other hosts show: generated once from the
// computer's network name, kept in the preferences, changed by the user or a
// remote.

#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"
#include "tvn_loopback_client.h"
#include "tvn_numbers.h"

#include <QRegularExpression>
#include <QSysInfo>

using tvn::Json;

namespace {
std::function<QString()> &machineHostNameSource() {
  static std::function<QString()> source = [] { return QSysInfo::machineHostName(); };
  return source;
}
}  // namespace

void TenvaroDesktopPageState::setMachineHostNameForTests(std::function<QString()> source) {
  machineHostNameSource() = source ? std::move(source) : [] { return QSysInfo::machineHostName(); };
}

QString TenvaroDesktopPageState::readLegacyHostName(const TvnPreferenceStore &store) {
  const QString stored = store.getString(QStringLiteral("tvn_local_player_state")).value_or(QString());
  if (stored.trimmed().isEmpty()) return {};
  const auto document = tvn::parseJson(stored);
  if (!document || !document->is_object() || !document->contains("hostName")) return {};
  return tvn::jsonValueText((*document)["hostName"]).trimmed();
}

QString TenvaroDesktopPageState::generateDefaultHostName() {
  static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9]+"));
  QString base = machineHostNameSource()().replace(other, QStringLiteral("-"));
  while (base.startsWith(QLatin1Char('-'))) base.remove(0, 1);
  while (base.endsWith(QLatin1Char('-'))) base.chop(1);
  QString stamp = tvn::toBase36(std::uint64_t(TvnClock::instance().epochMilliseconds())).toUpper().mid(3);
  stamp = stamp.rightJustified(4, QLatin1Char('0')).left(4);
  return QStringLiteral("Tenvaro-") + (base.isEmpty() ? QStringLiteral("Mac") : base) + QLatin1Char('-') + stamp;
}

QCoro::Task<QString> TenvaroDesktopPageState::loadOrCreateHostName(TvnPreferenceStore &store) {
  const QString stored = store.getString(QStringLiteral("tvn_host_name")).value_or(QString()).trimmed();
  if (!stored.isEmpty()) co_return stored;
  const QString legacy = readLegacyHostName(store);
  const QString name = !legacy.isEmpty() && legacy != QLatin1String("Tenvaro") ? legacy : generateDefaultHostName();
  store.setString(QStringLiteral("tvn_host_name"), name);
  co_return name;
}

QCoro::Task<> TenvaroDesktopPageState::setHostName(QString name) {
  name = name.trimmed();
  if (name.isEmpty() || name == m_teams.hostName) co_return;
  QPointer<TenvaroDesktopPageState> self(this);
  TvnPreferenceStore::instance().setString(QStringLiteral("tvn_host_name"), name);
  m_teams.hostName = name;
  emit teamsChanged();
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
  if (!self) co_return;
  appendLog(failure.isEmpty() ? QStringLiteral("Gerätename gespeichert: ") + name
                              : QStringLiteral("Gerätename konnte nicht gesendet werden: ") + failure);
}
