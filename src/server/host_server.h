#pragma once
// The host server room: the HTTP server's lifetime, the route table, the
// state document remotes and peers poll, the remote registry with the master
// role, the change markers and pushes, the loopback poll of the host's own
// screens, and the host's display name.

#include "http_routes.h"
#include "remote_commands.h"
#include "power_control.h"
#include "remote_access.h"
#include "served_document.h"
#include "served_files.h"
#include "server_fields.h"
#include "state_markers.h"
#include "state_publisher.h"
#include "tvn_http.h"
#include "tvn_http_client.h"
#include "tvn_settings_table.h"

#include <QAbstractListModel>
#include <QHostAddress>
#include <QObject>
#include <QQmlEngine>
#include <QRandomGenerator>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

class TvnLogSink;
class TvnRuntimeFolder;
class TvnTeamSource;
class TvnLiveStateSource;
class TvnPlaybackGate;
class TvnLocalStateSource;
class TvnHostStateIntake;
class TvnStageLinkSongs;
class TvnPreferenceStore;

namespace tvn::server::settings {
using tvn::settings::hostName;
}  // namespace tvn::server::settings

// The remotes that ever talked to the host, as the connected-remotes card lists them.
class TvnRemoteListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host server owns its list.")
 public:
  enum Role { IdRole = Qt::UserRole + 1, NameRole, RoleRole, OnlineRole, IpRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  friend class TvnHostServer;
  void reset(const tvn::Json &snapshot);
  tvn::Json m_rows = tvn::Json::array();
};

class TvnHostServer : public QObject, public TvnStatePublisher {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its server room.")
  Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY serverChanged)
  Q_PROPERTY(bool serverStarting READ serverStarting NOTIFY serverChanged)
  Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY serverChanged)
  Q_PROPERTY(QString serverUrl READ serverUrl NOTIFY serverChanged)
  Q_PROPERTY(int remoteOnlineCount READ remoteOnlineCount NOTIFY serverChanged)
  Q_PROPERTY(QString masterRemoteId READ masterRemoteId NOTIFY serverChanged)
  Q_PROPERTY(QString hostRemoteStatusText READ hostRemoteStatusText NOTIFY serverChanged)
  Q_PROPERTY(TvnPowerControl *power READ power CONSTANT)
  Q_PROPERTY(TvnRemoteAccess *remoteAccess READ remoteAccess CONSTANT)
  Q_PROPERTY(TvnRemoteListModel *remotes READ remotes CONSTANT)
  Q_PROPERTY(QString hostName READ hostName NOTIFY hostNameChanged)

 public:
  TvnHostServer(TvnLogSink &log, TvnRuntimeFolder &runtime, TvnTeamSource &teams, TvnLiveStateSource &live,
                TvnPlaybackGate &playback, TvnLocalStateSource &store, TvnHostStateIntake &intake,
                TvnStageLinkSongs &songs, QObject *parent = nullptr);
  ~TvnHostServer() override;

  // Where every server made afterwards listens: tools and tests run hosts on
  // a loopback address and a free port instead of 0.0.0.0:8000.
  static void setDefaultEndpoint(const QHostAddress &address, quint16 port);
  TvnRouteTable &routes() { return m_routes; }
  // The rows of POST /api/cmd; host_wiring.cpp registers them.
  TvnRemoteCommands &remoteCommands() { return m_remoteCommands; }

  // --- lifetime (server_lifecycle.cpp) ---------------------------------------
  QCoro::Task<> startServer(bool autoStart = false);
  QCoro::Task<> startNativeNorvServer(bool autoStart);
  QCoro::Task<> stopServer();
  QCoro::Task<> restartServerFromShortcut();
  QCoro::Task<> loadHostInfo();
  // "http://127.0.0.1:<port>": where the host reaches its own server.
  QString loopbackBase() const;
  // What the host's requests to itself are made under (each has a connection
  // of its own, see tvn_http_client.h); closing the server ends them.
  QObject *loopbackNetwork();
  // Routes that change state open once the boot loaded the local document.
  void setLocalStateLoaded(bool loaded) { m_server.localStateLoaded = loaded; }
  void setBootComplete(bool complete) { m_bootComplete = complete; }
  // Where a peer's state request takes its song descriptors from.
  // The machine's network interfaces; empty: the platform's list.
  void setInterfaceLister(TvnInterfaceLister lister) {
    m_server.interfaceLister = std::move(lister);
    m_addressFacts.reset();
  }
  void closeServer();
  void end();

  // --- requests and routes (request_routes.cpp) -----------------------------
  QCoro::Task<> handleNativeServerRequest(TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply);
  static tvn::Json readNativeJsonRequest(const TvnHttpRequest &request);
  static void writeNativeJson(TvnHttpReply &reply, const tvn::Json &object);
  static void writeNativeJsonText(TvnHttpReply &reply, const TvnTextPieces &compactJson);

  // --- state document and address facts (state_document.cpp) ----------------
  QCoro::Task<tvn::Json> nativeStatePayload(QString cid, bool includeStageLinkDetails = false);
  QCoro::Task<TvnTextPieces> nativeStateDocument(QString cid, bool includeStageLinkDetails = false,
                                                bool withCommands = false);
  // The same document as a version: its text with the tag that names it.
  QCoro::Task<std::shared_ptr<TvnServedDocument>> servedStateDocument(QString cid, bool includeStageLinkDetails,
                                                                      bool withCommands);
  // Answers a GET or HEAD of a state document: 304 to a reader that holds
  // this version, gzip to one that takes it, today's answer to any other.
  QCoro::Task<> answerStateDocument(const TvnHttpRequest &request, std::shared_ptr<TvnHttpReply> reply,
                                    std::shared_ptr<TvnServedDocument> document);
  // Answers 304 to a reader whose tag names the version every input of the
  // document still makes, without writing the document; the version it
  // answered for, or null when the document must be made.
  std::shared_ptr<TvnServedDocument> answerUnchangedState(const TvnHttpRequest &request, TvnHttpReply &reply,
                                                          bool withCommands);
  // How long a version counts as unchanged on its inputs alone before it is
  // made again once, in case something in it moved that its inputs miss.
  static constexpr std::chrono::milliseconds kUnchangedTrustedFor{1000};
  QCoro::Task<tvn::Json> nativeIpPayload();
  QString detectLocalIpAddress();
  std::optional<QString> nativeRemoteApkFile() const;
  // "http://<LAN address>:<port>", the start of every URL the host gives out.
  QString publicUrlBase();
  TvnServedFiles *servedFiles() { return &m_files; }
  static qint64 nativeBuildStamp(const QString &apkFile);
  // The LAN address and the remote's APK as every state document names them.
  // Listing the interfaces and searching for the APK cost more than the rest
  // of an unchanged answer, so they are read again only once
  // kAddressFactsFreshFor has passed: a new address or APK shows within it.
  struct AddressFacts {
    QString ip;
    bool apkAvailable = false;
    qint64 apkBuild = 0, apkSize = 0, apkModified = 0;
    std::int64_t readAtMicros = 0;  // on the clock's monotonic timeline
  };
  static constexpr std::chrono::milliseconds kAddressFactsFreshFor{2000};
  const AddressFacts &addressFacts();
  QStringList loadStageLinkSelectedTeamIds() const;

  // --- remote registry and master role (remote_registry.cpp) ---------------
  QString nativeRemoteKey(const TvnHttpRequest &request, const QString &cid, const QString &cname) const;
  static QString nativeRemoteCidFrom(const TvnHttpRequest &request);
  void registerNativeRemote(const TvnHttpRequest &request, const tvn::Json *payload = nullptr);
  void unregisterNativeRemote(const TvnHttpRequest &request, const tvn::Json &body);
  void syncNativeRemoteCount();
  tvn::Json nativeRemoteSnapshot();
  void setNativeRemoteRole(const tvn::Json &body);
  bool nativeRemoteCommandAllowed(const tvn::Json &body) const;
  // The server's own command: the deck split of a remote.
  void registerRemoteCommands(TvnRemoteCommandRegistry &commands);

  // --- loopback polling (loopback_poll.cpp) -----------------------------------
  void startStatePolling();
  void scheduleServerPoll(std::chrono::milliseconds delay);
  QCoro::Task<> pollServerState();
  QCoro::Task<> pollRemoteCommands();
  QCoro::Task<> loadServerState(bool polling = false, bool preservePlayback = false);
  // Whether `etag` names a state document version this server made and still holds.
  bool madeStateVersion(const QByteArray &etag) const;
  bool serverPollScheduled() const { return m_serverPollTimer.isActive(); }
  void cancelTimers() { m_serverPollTimer.stop(); }

  // --- pushes (state_push.cpp) -----------------------------------------------
  bool serverRunning() const override { return m_server.serverRunning; }
  bool hasServer() const override { return bool(m_server.server); }
  void markNativeStateChanged(bool teams = false) override;
  QCoro::Task<> pushTeamsState() override;
  QCoro::Task<> pushCurrentTeam(QString id);
  // A state document set this current id: it needs no push of its own.
  void noteCurrentIdApplied(const QString &id) { m_server.lastPushedCurrentId = id; }

  // --- host name (host_name.cpp) ------------------------------------------------
  static QCoro::Task<QString> loadOrCreateHostName(TvnPreferenceStore &store);
  static QString readLegacyHostName(const TvnPreferenceStore &store);
  static QString generateDefaultHostName();
  // Where the generated name takes the machine's name from (tests give their own).
  static void setMachineHostNameSource(std::function<QString()> source);
  QCoro::Task<> loadSettings();
  QCoro::Task<> setHostName(QString name);
  // Longer than kMaxHostNameLength characters: refused, nothing stored.
  static bool hostNameTooLong(const QString &name);
  Q_INVOKABLE void saveHostName(const QString &name);

  // --- the state document's server section ------------------------------------
  void writeHostNameState(tvn::Json &document) const;
  void readState(const tvn::Json &document);

  // --- reading ---------------------------------------------------------------
  const TvnServerFields &fields() const { return m_server; }
  bool serverStarting() const { return m_server.serverStarting; }
  QString serverAddress() const { return m_server.serverAddress; }
  QString serverUrl() const { return m_server.serverUrl; }
  int remoteOnlineCount() const { return m_server.remoteOnlineCount; }
  QString masterRemoteId() const { return m_server.masterRemoteId; }
  // The registry lists `cid` and has heard from it within the online window.
  bool isRemoteOnline(const QString &cid) const;
  QString hostRemoteStatusText() const;
  TvnRemoteListModel *remotes() { return &m_remoteList; }
  QString hostName() const { return m_server.hostName; }
  bool deckSplitMode() const { return m_server.remoteDeckSplitMode; }
  // A remote switched its deck to the cut studio split view (or back).
  void setRemoteDeckSplitMode(bool on);
  TvnPowerControl *power() { return &m_power; }
  TvnRemoteAccess *remoteAccess() { return &m_remoteAccess; }

 signals:
  void serverChanged();
  void hostNameChanged();
  // The push of a current team has ended; its pending selection is settled.
  void currentTeamPushed(const QString &id);
  // Team edits were published and saved; peer sync takes it from here.
  void teamsPushed();
  // A start ended with the server running: peers are compared once.
  void serverStartCompleted();

 private:
  friend struct TvnTestAccess;
  void registerRoutes();
  void applyDefaultEndpoint();
  void setRemoteOnlineCount(int count);
  // Before a new profile is added to a full registry: drops the one seen
  // longest ago that is neither online nor master (else the one seen longest
  // ago that is not master).
  void makeRoomForRemoteProfile();

  TvnLogSink &m_log;
  TvnRuntimeFolder &m_runtime;
  TvnTeamSource &m_teams;
  TvnLiveStateSource &m_live;
  TvnPlaybackGate &m_playback;
  TvnLocalStateSource &m_store;
  TvnHostStateIntake &m_intake;
  TvnStageLinkSongs &m_stageLinkSongs;
  bool m_ended = false;
  bool m_bootComplete = false;
  TvnServerFields m_server;
  TvnRouteTable m_routes;
  TvnRemoteCommands m_remoteCommands;
  TvnRemoteListModel m_remoteList;
  TvnPowerControl m_power;
  TvnRemoteAccess m_remoteAccess;
  TvnServedFiles m_files;
  QTimer m_serverPollTimer;
  std::unique_ptr<QObject> m_loopbackNetwork;
  // The tags of the last answers of the loopback poll the host took as
  // valid, sent back with the next request; with /api/state's markers, which
  // an unchanged answer (304) carries again.
  QByteArray m_lastValidPollTag;
  QByteArray m_lastStateTag;
  TvnStateMarkers m_lastStateMarkers;
  // Names this server's document versions apart from those of an earlier run.
  const QByteArray m_documentTagSeed = QByteArray::number(QRandomGenerator::global()->generate(), 36);
  // The last state document sent, with and without the poll's commands (the
  // loopback poll asks for both in turn), reused while nothing in it changed.
  struct LastStateDocument {
    int teamsGeneration = -1;
    QByteArray head, tail;
    QByteArray taggedTail;  // the tail its tag was taken over
    std::shared_ptr<TvnServedDocument> document;
  } m_lastStateDocuments[2];
  std::optional<AddressFacts> m_addressFacts;
  // Every input of the state document for one reader, in short; equal keys
  // make equal documents. Needs prepared live state and a synced remote count.
  QByteArray stateDocumentKey(const QString &cid, bool withCommands);
  // The versions last made for a key, with and without the poll's commands.
  struct KeyedVersion {
    QByteArray key;
    std::shared_ptr<TvnServedDocument> document;
    std::int64_t madeAtMicros = 0;
  };
  std::vector<KeyedVersion> m_keyedVersions[2];
  // Shared with the workers that compress the documents.
  std::shared_ptr<TvnDocumentGzip> m_documentGzip = std::make_shared<TvnDocumentGzip>();
};
