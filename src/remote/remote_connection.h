#pragma once
// The remote's connection to one host: who this remote is, where the host
// is, the generation that tells a late answer from a current one, the
// single-flight flags, the markers of the host's documents, the poll timer
// and its pace, and the requests themselves.

#include "remote_device.h"
#include "remote_request.h"
#include "tvn_json.h"

#include <QObject>
#include <QQmlEngine>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <memory>
#include <optional>

class TvnRemoteConnection : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The remote page makes its connection.")
  Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
  Q_PROPERTY(QString connectionError READ connectionErrorText NOTIFY connectionErrorChanged)
  Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY serverChanged)
  Q_PROPERTY(int heartbeatCount READ heartbeatCount NOTIFY heartbeatCountChanged)
  Q_PROPERTY(QString serverAddressText READ serverAddressText WRITE setServerAddressText NOTIFY serverAddressTextChanged)
  Q_PROPERTY(QString remoteName READ remoteName NOTIFY identityChanged)
  Q_PROPERTY(QString remoteId READ remoteId NOTIFY identityChanged)

 public:
  using Ms = std::chrono::milliseconds;
  static constexpr Ms kFirstPollAfterChange{650};
  static constexpr Ms kRetryAfterFailure{500};
  static constexpr Ms kRetryAfterManyFailures{2000};
  static constexpr int kManyFailures = 10;
  static constexpr Ms kHeartbeatInterval{1000};
  static inline const QString kIdKey = QStringLiteral("tvn_remote_id");
  static inline const QString kNameKey = QStringLiteral("tvn_remote_name");
  static inline const QString kLastServerKey = QStringLiteral("tvn_remote_last_server_url");
  // The name remotes of old releases carried unasked: it names nobody.
  static inline const QString kLegacyName = QStringLiteral("Android Remote");

  TvnRemoteConnection(TvnRemoteDevice device, QObject *parent = nullptr);
  ~TvnRemoteConnection() override;

  // --- identity and host ------------------------------------------------------
  void setIdentity(const QString &remoteId, const QString &remoteName);
  const QString &remoteId() const { return m_remoteId; }
  const QString &remoteName() const { return m_remoteName; }
  // The stored identity: the id made once and kept ("linux-" and the time
  // in base 36), the stored name trimmed, the legacy name removed. Sets
  // nothing; the caller sets what it read while the page is still shown.
  struct StoredIdentity {
    QString remoteId;
    QString remoteName;
    QString lastServerUrl;
  };
  StoredIdentity loadStoredIdentity();
  // True when a usable name is set, asking for one when none is.
  QCoro::Task<bool> ensureRemoteName();
  // The text of the address field; the connect view offers it again.
  const QString &serverAddressText() const { return m_serverAddressText; }
  void setServerAddressText(const QString &text);
  // A typed, scanned or remembered address as the host's base address
  // (scheme, host, port; 8000 unless given), or none.
  static std::optional<QUrl> normalizeServerUri(const QString &text);
  // The base address written out as stored: no trailing "/".
  static QString addressText(const QUrl &serverUri);
  void rememberServer(const QUrl &serverUri);
  // Another host, or none: a new generation, both flights and the timer
  // dropped, the markers and the failures back to 0.
  void switchServer(std::optional<QUrl> serverUri);
  // A connect to `serverUri`: the host and the address field set, the
  // error cleared, the progress shown. To another host than the current
  // one, a new generation first, as a switch makes, so nothing still on its
  // way from the old host counts.
  void beginConnect(const QUrl &serverUri);
  // A host the user switched to after it answered: a new generation as in
  // a switch, then connected at once with the markers of its answer.
  void adoptVerifiedServer(const QUrl &serverUri, double serverTs, double teamsTs);
  const std::optional<QUrl> &serverUri() const { return m_serverUri; }
  bool hostSet() const { return m_serverUri.has_value(); }
  QString serverAddress() const { return m_serverUri ? m_serverUri->toString() : QString(); }
  int connectionGeneration() const { return m_connectionGeneration; }

  // The host's address with `path` and, when given, `query`.
  QUrl api(const QString &path, const std::optional<QUrlQuery> &query = std::nullopt) const;
  // The state poll's address: t, cid, cname, native, and last_ts once known.
  QUrl pollUrl() const;

  // --- requests -------------------------------------------------------------------
  QCoro::Task<tvn::remote::Answer> send(tvn::remote::Request request);
  // POST of {cid, cname, ...fields}; nothing without a host; every failure
  // and time-out (2 s to connect, 3 s for the answer) is swallowed.
  QCoro::Task<> postJson(QString path, tvn::Json fields);

  // --- the heartbeat ------------------------------------------------------------
  // (Re)starts the 1 s heartbeat and sends one at once.
  void startHeartbeat();
  QCoro::Task<> sendHeartbeat();
  bool heartbeatRunning() const { return m_heartbeatTimer->active(); }
  bool heartbeatInFlight() const { return m_heartbeatInFlight; }

  // --- leaving --------------------------------------------------------------------
  // Tells `server` (by default the current host) that this remote leaves.
  // Runs on its own: the page's end does not stop it. Failures are ignored.
  QCoro::Task<> sendRemoteDisconnectNotice(std::optional<QUrl> server = std::nullopt) const;

  // --- the poll loop -------------------------------------------------------------
  bool pollInFlight() const { return m_pollInFlight; }
  void setPollInFlight(bool inFlight) { m_pollInFlight = inFlight; }
  // Arms the one-shot poll timer (after cancelling it) while a host is set.
  void schedulePoll(Ms delay = kFirstPollAfterChange);
  void cancelPoll();
  bool pollScheduled() const { return m_pollTimer->active(); }
  // The pace after a successful poll, by the last tap and what plays.
  Ms nextPollDelay(bool playing) const;
  // The pace after this poll: the connected pace, else the retry delays.
  Ms delayAfterPoll(bool playing) const;
  void markRemoteInteraction();
  // The device clock's time, as every request stamps it.
  std::int64_t epochMilliseconds() const { return nowMs(); }
  void markPlaybackActivity();

  // What a poll ends with.
  void pollSucceeded();
  void pollFailed();

  // --- markers of the host's documents ----------------------------------------
  double lastServerTs() const { return m_lastServerTs; }
  double lastTeamsTs() const { return m_lastTeamsTs; }
  void setLastServerTs(double ts) { m_lastServerTs = ts; }
  void setLastTeamsTs(double ts) { m_lastTeamsTs = ts; }
  // The version of the last state document applied; sent as If-None-Match.
  const std::optional<QByteArray> &stateEtag() const { return m_stateEtag; }
  void setStateEtag(std::optional<QByteArray> etag) { m_stateEtag = std::move(etag); }
  int pollFailures() const { return m_pollFailures; }

  bool connected() const { return m_connected; }
  bool loading() const { return m_loading; }
  void setLoading(bool loading);
  const std::optional<QString> &connectionError() const { return m_connectionError; }
  QString connectionErrorText() const { return m_connectionError.value_or(QString()); }
  void setConnectionError(std::optional<QString> error);
  const TvnRemoteDevice &device() const { return m_device; }
  int heartbeatCount() const { return m_heartbeatCount; }

  void end();
  bool ended() const { return m_ended; }

 signals:
  void pollDue();
  // A poll answered: the mirror holds the host's state of this moment.
  void statePolled();
  void connectedChanged();
  void loadingChanged();
  void connectionErrorChanged();
  void serverChanged();
  void heartbeatCountChanged();
  void serverAddressTextChanged();
  void identityChanged();

 private:
  void setConnected(bool connected);
  void armHeartbeat();
  void dropFlights();
  std::int64_t nowMs() const { return m_device.clock->epochMilliseconds(); }

  TvnRemoteDevice m_device;
  // Ends its requests when the connection goes.
  tvn::http::Client m_http;
  std::unique_ptr<TvnRemoteTimer> m_pollTimer;
  std::unique_ptr<TvnRemoteTimer> m_heartbeatTimer;
  QString m_serverAddressText;
  bool m_ended = false;
  QString m_remoteId;
  QString m_remoteName;
  std::optional<QUrl> m_serverUri;
  int m_connectionGeneration = 0;
  bool m_pollInFlight = false;
  bool m_heartbeatInFlight = false;
  double m_lastServerTs = 0;
  double m_lastTeamsTs = 0;
  std::optional<QByteArray> m_stateEtag;
  int m_pollFailures = 0;
  std::int64_t m_lastRemoteInteractionAtMs = 0;
  std::int64_t m_lastRemotePlaybackActivityAtMs = 0;
  bool m_connected = false;
  bool m_loading = false;
  std::optional<QString> m_connectionError;
  int m_heartbeatCount = 0;
};
