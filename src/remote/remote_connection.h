#pragma once
// The remote's connection to one host: who this remote is, where the host
// is, the generation that tells a late answer from a current one, the
// single-flight flags, the markers of the host's documents, the poll timer
// and its pace, and the requests themselves.

#include "remote_device.h"
#include "remote_request.h"
#include "tvn_json.h"

#include <QNetworkAccessManager>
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

 public:
  using Ms = std::chrono::milliseconds;
  static constexpr Ms kFirstPollAfterChange{650};
  static constexpr Ms kRetryAfterFailure{500};
  static constexpr Ms kRetryAfterManyFailures{2000};
  static constexpr int kManyFailures = 10;

  TvnRemoteConnection(TvnRemoteDevice device, QObject *parent = nullptr);
  ~TvnRemoteConnection() override;

  // --- identity and host ------------------------------------------------------
  void setIdentity(const QString &remoteId, const QString &remoteName);
  const QString &remoteId() const { return m_remoteId; }
  const QString &remoteName() const { return m_remoteName; }
  // Another host, or none: a new generation, both flights and the timer
  // dropped, the markers and the failures back to 0.
  void switchServer(std::optional<QUrl> serverUri);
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
  int heartbeatCount() const { return m_heartbeatCount; }

  void end();
  bool ended() const { return m_ended; }

 signals:
  void pollDue();
  void connectedChanged();
  void loadingChanged();
  void connectionErrorChanged();
  void serverChanged();
  void heartbeatCountChanged();

 private:
  void setConnected(bool connected);
  void setConnectionError(std::optional<QString> error);
  std::int64_t nowMs() const { return m_device.clock->epochMilliseconds(); }

  TvnRemoteDevice m_device;
  QNetworkAccessManager m_network;
  std::unique_ptr<TvnRemoteTimer> m_pollTimer;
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
