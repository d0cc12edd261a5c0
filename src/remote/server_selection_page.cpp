/*
 * Holds the state of the page where another host is picked, and opens that page and the scanner as
 * dialogs. Search results pass through merge() into m_servers, from which the getters build what
 * QML shows on each read. Typed and scanned texts go through submitTask() to chooseTask(), which
 * checks one address and hands an answer to close(). Tasks can outlive the page object, so a
 * QPointer is tested after a wait before members are touched again.
 */
#include "server_selection_page.h"

#include "qr_scanner.h"
#include "tvn_async.h"
#include "tvn_dialog_host.h"

#include <QDebug>
#include <QCoreApplication>
#include <algorithm>

namespace {

// These stay untranslated until read, so a message already showing follows a change of language.
// Their context must equal the one in shown(), or the German source text appears.
const char *const kUnavailable = QT_TRANSLATE_NOOP(
    "server_selection_page",
    "Dieser Server ist gerade nicht erreichbar oder liefert keine gültigen Tenvaro-Daten. Die bisherige Verbindung bleibt "
    "bestehen.");
const char *const kInvalidAddress = QT_TRANSLATE_NOOP("server_selection_page", "Bitte eine gültige Server-Adresse eingeben.");

QString shown(const char *german) { return QCoreApplication::translate("server_selection_page", german); }

}  // namespace

// --- the page ---------------------------------------------------------------------

TvnServerSelectionPageState::TvnServerSelectionPageState(TvnRemoteServer currentServer, bool currentConnected,
                                                         ScanFn onScan, VerifyFn onVerify, ScanQrFn onScanQr,
                                                         QObject *parent)
    : QObject(parent),
      m_currentServer(std::move(currentServer)),
      m_currentConnected(currentConnected),
      m_onScan(std::move(onScan)),
      m_onVerify(std::move(onVerify)),
      m_onScanQr(std::move(onScanQr)) {}

// The flag picks no text itself: the getters translate on each read, and changed() makes bindings
// read them again.
void TvnServerSelectionPageState::setEnglish(bool english) {
  if (english == m_english) return;
  m_english = english;
  emit changed();
}

QString TvnServerSelectionPageState::errorText() const {
  return m_error ? shown(*m_error) : QString();
}

QVariantMap TvnServerSelectionPageState::entry(const TvnRemoteServer &server, const QString &status) const {
  return {{QStringLiteral("uri"), server.uri.toString()},
          {QStringLiteral("hostName"), server.hostName},
          {QStringLiteral("status"), status},
          {QStringLiteral("subtitle"), status + QStringLiteral(" · ") + server.uri.authority()},
          {QStringLiteral("current"), server.uri == m_currentServer.uri}};
}

// Connected wins over found, and found over last connected. An entry found at the same address
// replaces the stored one, so the host name from the search shows.
QVariantMap TvnServerSelectionPageState::currentEntry() const {
  const QString key = m_currentServer.uri.toString();
  const auto found = std::find_if(m_servers.begin(), m_servers.end(), [&](const auto &e) { return e.first == key; });
  QString status;
  if (m_currentConnected) status = QCoreApplication::translate("server_selection_page", "Verbunden");
  else if (found != m_servers.end()) status = QCoreApplication::translate("server_selection_page", "Erreichbar");
  else status = QCoreApplication::translate("server_selection_page", "Zuletzt verbunden");
  return entry(found != m_servers.end() ? found->second : m_currentServer, status);
}

QVariantList TvnServerSelectionPageState::otherEntries() const {
  std::vector<TvnRemoteServer> others;
  for (const auto &[key, server] : m_servers) {
    if (server.uri == m_currentServer.uri) continue;
    // The current host may have answered under a second address, and its id keeps that one out.
    // Empty ids must not match, or all hosts without an id would disappear.
    if (!m_currentServer.stageLinkServerId.isEmpty() && server.stageLinkServerId == m_currentServer.stageLinkServerId)
      continue;
    others.push_back(server);
  }
  // Names that differ only in case count as equal and stay in the order found.
  std::stable_sort(others.begin(), others.end(), [](const TvnRemoteServer &a, const TvnRemoteServer &b) {
    return a.hostName.compare(b.hostName, Qt::CaseInsensitive) < 0;
  });
  QVariantList list;
  const QString available = QCoreApplication::translate("server_selection_page", "Erreichbar");
  for (const TvnRemoteServer &server : others) list << entry(server, available);
  return list;
}

QString TvnServerSelectionPageState::progressText() const {
  // A host can be chosen while a search still runs, so both flags may be set; the check is what
  // shows then.
  if (m_checking) return QCoreApplication::translate("server_selection_page", "Verbindung wird geprüft…");
  if (m_searching)
    return QCoreApplication::translate("server_selection_page", "Server im Netzwerk werden gesucht…");
  return {};
}

QString TvnServerSelectionPageState::emptyText() const {
  if (m_searching || !otherEntries().isEmpty()) return {};
  return QCoreApplication::translate("server_selection_page", "Keine weiteren Server gefunden. Du kannst erneut suchen oder eine Adresse verwenden.");
}

void TvnServerSelectionPageState::setError(std::optional<const char *> error) {
  m_error = std::move(error);
  emit changed();
}

// Keeps one entry per host id, or per address when the id is empty. Say the current address is A
// and one host answers at B, then A, then C: B is added, A replaces it, and C is dropped because A
// already stands for that host.
void TvnServerSelectionPageState::merge(const TvnRemoteServer &found) {
  // Closing the page does not end the scan by itself, so late finds can still arrive.
  if (m_closed) return;
  const QUrl &current = m_currentServer.uri;
  if (!found.stageLinkServerId.isEmpty()) {
    bool sameIdAtCurrent = false;
    bool sameId = false;
    for (const auto &[key, server] : m_servers) {
      if (server.stageLinkServerId != found.stageLinkServerId) continue;
      sameId = true;
      sameIdAtCurrent = sameIdAtCurrent || server.uri == current;
    }
    // The current address shows a host it belongs to; else the first
    // address that answered does.
    if (sameIdAtCurrent) return;
    // Only the current address may displace one that answered earlier; the erase below then
    // removes the earlier entry.
    if (sameId && found.uri != current) return;
    std::erase_if(m_servers, [&](const auto &e) { return e.second.stageLinkServerId == found.stageLinkServerId; });
  }
  const QString key = found.uri.toString();
  const auto at = std::find_if(m_servers.begin(), m_servers.end(), [&](const auto &e) { return e.first == key; });
  if (at != m_servers.end()) at->second = found;
  else m_servers.emplace_back(key, found);
  emit changed();
}

void TvnServerSelectionPageState::search() { tvn::startDetached(searchTask(), QStringLiteral("Serversuche")); }
void TvnServerSelectionPageState::submit(const QString &text) {
  tvn::startDetached(submitTask(text), QStringLiteral("Server-Adresse"));
}
void TvnServerSelectionPageState::choose(const QString &uri) {
  tvn::startDetached(chooseTask(QUrl(uri)), QStringLiteral("Server wählen"));
}
void TvnServerSelectionPageState::scanQr() { tvn::startDetached(scanQrTask(), QStringLiteral("QR-Code")); }

void TvnServerSelectionPageState::leave() {
  if (!m_closed) close(std::nullopt);
}

QCoro::Task<> TvnServerSelectionPageState::searchTask() {
  if (m_searching || m_checking || m_closed) co_return;
  m_servers.clear();
  m_searching = true;
  m_error.reset();
  emit changed();
  QPointer<TvnServerSelectionPageState> self(this);
  try {
    // The scan may report after the page is deleted, hence the guarded pointer instead of a
    // captured this.
    auto scanning = m_onScan([self](const TvnRemoteServer &server) {
      if (self) self->merge(server);
    });
    co_await scanning;
  } catch (...) {
    // A search that could not run found nothing.
  }
  if (!self) co_return;
  m_searching = false;
  emit changed();
}

QCoro::Task<> TvnServerSelectionPageState::submitTask(QString text) {
  const std::optional<QUrl> uri = TvnServerDiscovery::normalizeAddress(text);
  if (!uri) {
    setError(kInvalidAddress);
    co_return;
  }
  auto choosing = chooseTask(*uri);
  co_await choosing;
}

QCoro::Task<> TvnServerSelectionPageState::chooseTask(QUrl uri) {
  if (m_checking || m_closed) co_return;
  // Choosing the host already connected needs no check and closes without a result. When it is not
  // connected, the same choice is checked like any other.
  if (uri == m_currentServer.uri && m_currentConnected) {
    close(std::nullopt);
    co_return;
  }
  m_checking = true;
  m_error.reset();
  emit changed();
  QPointer<TvnServerSelectionPageState> self(this);
  std::optional<TvnRemoteServerConnection> connection;
  try {
    auto verifying = m_onVerify(uri);
    connection = co_await verifying;
  } catch (...) {
  }
  // leave() may have closed the page during the check; going on would overwrite its result and
  // emit finished() a second time.
  if (!self || m_closed) co_return;
  m_checking = false;
  if (connection) close(std::move(connection));
  else setError(kUnavailable);
}

QCoro::Task<> TvnServerSelectionPageState::scanQrTask() {
  if (m_checking || m_closed) co_return;
  QPointer<TvnServerSelectionPageState> self(this);
  auto scanning = m_onScanQr();
  const std::optional<QString> text = co_await scanning;
  if (!self || m_closed || !text || text->trimmed().isEmpty()) co_return;
  auto submitting = submitTask(*text);
  co_await submitting;
}

// Callers test m_closed first, as this does not. Flag and result are set before the signals, so a
// handler of finished() already reads the final result.
void TvnServerSelectionPageState::close(std::optional<TvnRemoteServerConnection> result) {
  m_closed = true;
  m_result = std::move(result);
  emit changed();
  emit finished();
}

// --- the room -------------------------------------------------------------------------

namespace {

QCoro::Task<> openSelectionPage(TvnServerSelectionPageState *shown) {
  // The page may be deleted while its dialog is open, so only this pointer is used after the wait.
  // leave() does nothing once a chosen host has closed the page, which keeps that result.
  QPointer<TvnServerSelectionPageState> page(shown);
  auto opening = TvnDialogHost::instance().open(QStringLiteral("TvnServerSelectionPage"),
                                                {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(shown)}});
  co_await opening;
  // However the page went, it is closed now.
  if (page) page->leave();
}

QCoro::Task<std::optional<QString>> openScannerPage() {
  // The scanner's own texts are the remote's.
  auto *scanner = new TvnQrScannerState;
  auto opening = TvnDialogHost::instance().open(QStringLiteral("RemoteServerScannerPage"),
                                                {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(scanner)}});
  const QVariant answer = co_await opening;
  // The scanner has no parent, so it is released here once the dialog has answered; deleteLater()
  // puts the deletion off to the event loop.
  scanner->deleteLater();
  if (!answer.isValid() || answer.isNull()) co_return std::nullopt;
  co_return answer.toString();
}

}  // namespace

TvnRemoteServerSelection::TvnRemoteServerSelection(QObject *parent)
    : QObject(parent),
      m_discoveryFactory([] { return new TvnServerDiscovery; }),
      m_pageOpener(openSelectionPage),
      m_scannerOpener(openScannerPage) {}

void TvnRemoteServerSelection::setOpen(bool open) {
  if (open == m_open) return;
  m_open = open;
  emit openChanged();
}

void TvnRemoteServerSelection::setEnglish(bool english) {
  if (english == m_english) return;
  m_english = english;
  emit englishChanged();
}

// The component is watched, not owned: when it is destroyed the pointer turns null, and
// makeDiscovery() goes back to the factory.
void TvnRemoteServerSelection::setDiscoveryComponent(QQmlComponent *component) {
  if (component == m_discoveryComponent) return;
  m_discoveryComponent = component;
  emit discoveryComponentChanged();
}

// A component that makes nothing, or an object of another type, is logged, that object is deleted,
// and the factory makes the discovery instead.
TvnServerDiscovery *TvnRemoteServerSelection::makeDiscovery() const {
  if (m_discoveryComponent) {
    QObject *made = m_discoveryComponent->create();
    if (auto *discovery = qobject_cast<TvnServerDiscovery *>(made)) return discovery;
    qWarning() << "discovery component made no TvnServerDiscovery:" << m_discoveryComponent->errorString();
    delete made;
  }
  return m_discoveryFactory();
}
