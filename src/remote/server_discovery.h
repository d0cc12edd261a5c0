#pragma once
// Finds hosts on the device's IPv4 networks and checks single addresses.
//
// A host is known by its answer to /api/state. A search probes every address
// of each /24 the device sits in, twelve at a time, 900 ms each, and reports a
// host the moment it answers. One discovery lives as long as the server
// selection page that made it; `dispose` stops everything it still runs.

#include "http_client.h"
#include "tvn_json.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>
#include <qcoro/qcorotask.h>


// A host answered with another status than 200.
class TvnDiscoveryHttpError : public std::runtime_error {
 public:
  TvnDiscoveryHttpError(int status, QUrl uri)
      : std::runtime_error("HTTP " + std::to_string(status)), status(status), uri(std::move(uri)) {}
  int status;
  QUrl uri;
};

// One host under one address.
struct TvnRemoteServer {
  QUrl uri;  // scheme, host and port only
  QString hostName;
  // Names one host that may answer under several addresses; empty: unknown.
  QString stageLinkServerId;
  bool operator==(const TvnRemoteServer &) const = default;
};

// A host that answered, with the state document it sent.
struct TvnRemoteServerConnection {
  TvnRemoteServer server;
  tvn::Json state;
};

class TvnServerDiscovery : public QObject {
  Q_OBJECT
  QML_ELEMENT

 public:
  using Found = std::function<void(const TvnRemoteServer &)>;
  using Query = std::vector<std::pair<QString, QString>>;
  // The addresses one search probes, in order, for the current address.
  using CandidateSource = std::function<std::vector<QUrl>(const QUrl &current)>;
  static constexpr std::chrono::milliseconds kScanTimeout{900};
  static constexpr std::chrono::milliseconds kVerifyTimeout{3000};
  static constexpr int kWorkers = 12;

  // Searches the networks of the device's interfaces.
  explicit TvnServerDiscovery(QObject *parent = nullptr);
  // Searches the addresses `source` gives (tests: loopback hosts).
  explicit TvnServerDiscovery(CandidateSource source, QObject *parent = nullptr);
  ~TvnServerDiscovery() override;

  // Probes every candidate; `found` hears of each host as it answers.
  // Completes when all were tried or the discovery was closed; fails only
  // when the interfaces cannot be listed.
  QCoro::Task<> scan(QUrl current, Found found);
  // The probe order: the current address, then for each /24 of the given
  // IPv4 addresses (loopback and link-local left out) hosts 1..254 on port
  // 8000, each followed by the same host on the current address's scheme
  // and port when that port is not 8000.
  static std::vector<QUrl> candidates(const QStringList &addresses, const QUrl &current);
  // Checks one base address; fails with the reason.
  QCoro::Task<TvnRemoteServerConnection> verify(QUrl uri, Query query = {{QStringLiteral("stageLinkDiscovery"), QStringLiteral("1")}},
                                               std::chrono::milliseconds timeout = kVerifyTimeout);
  // A typed or scanned text as a base address (http or https, port 8000
  // unless given), or none.
  static std::optional<QUrl> normalizeAddress(const QString &text);
  // The addresses of the platform's interfaces, in listed order.
  static QStringList interfaceAddresses();

  // Closes for good: running checks fail, no callback is made any more.
  Q_INVOKABLE void dispose();
  bool closed() const { return m_closed; }
  // Verifications running now, each on a connection of its own.
  int openClients() const { return m_running; }

 private:
  QCoro::Task<> worker(std::shared_ptr<std::vector<QUrl>> list, std::shared_ptr<std::size_t> next, Found found);

  CandidateSource m_candidateSource;
  std::unique_ptr<tvn::http::Client> m_http = std::make_unique<tvn::http::Client>();
  int m_running = 0;
  bool m_closed = false;
};
