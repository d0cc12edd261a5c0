/*
 * Finds hosts in the local network and checks single addresses. A scan builds a list of candidate
 * URLs and lets several coroutines take from it through one shared index; each candidate goes
 * through the same check, which asks for the state document and accepts it only in the expected
 * shape. Hits are reported one by one while the scan goes on, and failures are swallowed there,
 * whereas a direct check throws them to its caller. Disposing closes the object for good: running
 * checks end and later ones throw at once.
 */
#include "server_discovery.h"

#include "remote_request.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSet>
#include <QUrlQuery>
#include <memory>

namespace {

// Used for an answer that is no JSON object and for an object of the wrong shape, so callers see
// one text for both.
const char *const kNotAHost = "Not a Tenvaro server";

// A value of the state document as text: strings as they are, absent or
// null as empty, anything else as written.
QString textOf(const tvn::Json &doc, const char *key) {
  const auto it = doc.find(key);
  return it == doc.end() ? QString() : tvn::jsonValueText(*it);
}

}  // namespace

// The interfaces are read anew for every scan, so a change of network counts from the next one on.
TvnServerDiscovery::TvnServerDiscovery(QObject *parent)
    : TvnServerDiscovery([](const QUrl &current) { return candidates(interfaceAddresses(), current); }, parent) {}

TvnServerDiscovery::TvnServerDiscovery(CandidateSource source, QObject *parent)
    : QObject(parent), m_candidateSource(std::move(source)) {}

TvnServerDiscovery::~TvnServerDiscovery() { dispose(); }

// Unfiltered, with loopback and IPv6 among them; candidates() does the sorting out.
QStringList TvnServerDiscovery::interfaceAddresses() {
  QStringList texts;
  for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces())
    for (const QNetworkAddressEntry &entry : iface.addressEntries()) texts << entry.ip().toString();
  return texts;
}

// The order of the list is the order of probing, with the current address first. One prefix and a
// bare http current on port 9000 inside it give 254 * 2 = 508 URLs, as the current one is not
// added twice.
std::vector<QUrl> TvnServerDiscovery::candidates(const QStringList &addresses, const QUrl &current) {
  std::vector<QUrl> list;
  QSet<QString> seen;
  auto add = [&](const QUrl &uri) {
    if (!seen.contains(uri.toString())) {
      seen.insert(uri.toString());
      list.push_back(uri);
    }
  };
  add(current);

  QStringList prefixes;
  QStringList texts = addresses;
  // The current host's own network is searched even when no interface is in it. A host name does
  // not parse as an address and adds nothing.
  texts << current.host();
  for (const QString &text : texts) {
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback())
      continue;
    const QString ip = address.toString();
    // Link-local addresses, which a device gives itself when no address was assigned.
    if (ip.startsWith(QLatin1String("169.254."))) continue;
    // The first three numbers are taken as the network, whatever the interface's real mask is.
    const QString prefix = ip.section(QLatin1Char('.'), 0, 2);
    if (!prefixes.contains(prefix)) prefixes << prefix;
  }

  const int currentPort = current.port(8000);
  for (const QString &prefix : prefixes) {
    // 0 and 255 are left out as the network and broadcast addresses of such a block.
    for (int n = 1; n <= 254; ++n) {
      QUrl uri;
      uri.setScheme(QStringLiteral("http"));
      uri.setHost(prefix + QLatin1Char('.') + QString::number(n));
      uri.setPort(8000);
      add(uri);
      if (currentPort != 8000) {
        uri.setScheme(current.scheme());
        uri.setPort(currentPort);
        add(uri);
      }
    }
  }
  return list;
}

// Keeps scheme, host and port and drops the rest: "box:9000/x" gives http, box and 9000.
std::optional<QUrl> TvnServerDiscovery::normalizeAddress(const QString &text) {
  QString compact;
  for (const QChar c : text)
    if (!c.isSpace()) compact += c;
  // Without a scheme in front, "box:9000" would be read as a URL whose scheme is "box".
  if (!compact.contains(QLatin1String("://"))) compact.prepend(QLatin1String("http://"));
  const QUrl parsed(compact, QUrl::StrictMode);
  if (!parsed.isValid() || parsed.host().isEmpty()) return std::nullopt;
  const QString scheme = parsed.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
  QUrl base;
  base.setScheme(scheme);
  base.setHost(parsed.host());
  // The default is 8000 for https as well, not 443.
  base.setPort(parsed.port(8000));
  return base;
}

QCoro::Task<> TvnServerDiscovery::scan(QUrl current, Found found) {
  auto list = std::make_shared<std::vector<QUrl>>(m_candidateSource(current));
  auto next = std::make_shared<std::size_t>(0);
  std::vector<QCoro::Task<>> workers;
  // A QCoro task starts when it is called, so all workers are under way before the first is
  // awaited; the loop below only waits for the last to finish.
  for (int i = 0; i < kWorkers; ++i) workers.push_back(worker(list, next, found));
  for (auto &running : workers) co_await running;
}

QCoro::Task<> TvnServerDiscovery::worker(std::shared_ptr<std::vector<QUrl>> list, std::shared_ptr<std::size_t> next,
                                         Found found) {
  QPointer<TvnServerDiscovery> self(this);
  while (self && !m_closed && *next < list->size()) {
    // Nothing suspends between the test of the index and its increment, so no two workers take the
    // same candidate.
    const QUrl candidate = (*list)[(*next)++];
    std::optional<TvnRemoteServer> server;
    try {
      auto checking = verify(candidate, {{QStringLiteral("stageLinkDiscovery"), QStringLiteral("1")}}, kScanTimeout);
      server = (co_await checking).server;
    } catch (...) {
      // Silent, refused, another service: the next candidate.
    }
    // Tested again because the object may have been closed or deleted during the check; nothing is
    // reported after that.
    if (server && self && !m_closed) found(*server);
  }
}

QCoro::Task<TvnRemoteServerConnection> TvnServerDiscovery::verify(QUrl uri, Query query,
                                                                 std::chrono::milliseconds timeout) {
  if (m_closed) throw std::runtime_error("Discovery closed");
  QPointer<TvnServerDiscovery> self(this);

  QUrl target = uri;
  target.setPath(QStringLiteral("/api/state"));
  target.setFragment(QString());
  QUrlQuery items;
  for (const auto &[key, value] : query) items.addQueryItem(key, value);
  target.setQuery(items);
  // Any device on the network may answer: nothing is followed, the head and
  // the body are bounded and the document is parsed on a worker.
  ++m_running;
  // Counts down on every way out, exceptions included, and through a QPointer because the object
  // may be gone by then.
  struct Running {
    QPointer<TvnServerDiscovery> owner;
    ~Running() {
      if (owner) --owner->m_running;
    }
  } running{self};
  tvn::http::ClientAnswer answer;
  try {
    auto asking = m_http->fetch({.url = target,
                                 .connectTimeout = timeout,
                                 .timeout = timeout,
                                 .maxBodyBytes = tvn::remote::kMaxAnswerBytes,
                                 .form = tvn::http::BodyForm::Json});
    answer = co_await asking;
  } catch (const tvn::http::ClientFailure &failure) {
    // Asked first, because dispose() itself makes the request fail, and that must not be told as a
    // time-out.
    if (!self || m_closed) throw std::runtime_error("Discovery closed");
    if (failure.timedOut()) throw std::runtime_error("time-out at " + uri.toString().toStdString());
    if (failure.kind() == tvn::http::FailureKind::TooLarge) throw std::runtime_error("answer too long");
    throw;
  }
  if (!self || m_closed) throw std::runtime_error("Discovery closed");
  if (answer.status != 200) throw TvnDiscoveryHttpError(answer.status, uri);

  std::optional<tvn::Json> &doc = answer.json;
  if (!doc || !doc->is_object()) throw std::runtime_error(kNotAHost);
  const auto kind = doc->find("serverKind");
  const auto teams = doc->find("teams");
  // is_string comes before get, which would throw a JSON error on any other type.
  if (kind == doc->end() || !kind->is_string() || kind->get<std::string>() != "norv-native" || teams == doc->end() ||
      !teams->is_array())
    throw std::runtime_error(kNotAHost);

  TvnRemoteServerConnection connection;
  connection.server.uri = uri.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
  connection.server.hostName = textOf(*doc, "hostName").trimmed();
  if (connection.server.hostName.isEmpty()) connection.server.hostName = uri.host();
  connection.server.stageLinkServerId = textOf(*doc, "stageLinkServerId");
  // Moved last, since the fields above are read from the document.
  connection.state = std::move(*doc);
  co_return connection;
}

// The flag is set before the client is replaced, so whatever resumes finds the object closed. A
// second call does no harm, and the destructor makes one.
void TvnServerDiscovery::dispose() {
  m_closed = true;
  // Ends every verification under way; each resumes with "Discovery closed".
  m_http = std::make_unique<tvn::http::Client>();
}
