#pragma once
// The host: in player mode everything lives in this one state object, the state
// of TenvaroDesktopPage. Its operations are defined beside the subsystem that
// owns them; this header holds the fields, the start and the end of the page.

#include "host_fields.h"
#include "peer_sync_fields.h"
#include "playback_fields.h"
#include "server_fields.h"
#include "tvn_audio_player.h"
#include "tvn_preferences.h"
#include "tvn_async.h"
#include "tvn_serial_chain.h"

#include "team_dialogs.h"
#include "tvn_http.h"

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QTimer>
#include <QSet>
#include <QUrl>
#include <QNetworkAccessManager>
#include <chrono>
#include <functional>
#include <memory>

// One audio file of the shared count-master folder.
struct TvnCountmasterTrackEntry {
  QString trackPath;  // "Countmaster/<file name>", stored as cmTrack
  QString label;      // file name without extension
  QString filePath;
};

// The team library as JSON text and its fingerprint, made once per change of
// the library: every state document carries both.
struct TvnTeamsText {
  bool valid = false;
  int generation = 0;  // grows with every change of the library
  std::vector<TvnTeamPtr> teams;
  QByteArray teamsJson;        // the "teams" array
  QString fingerprint;
  QByteArray fingerprintJson;  // the fingerprint as a JSON string
};

// True when a state document holds teams worth keeping (an empty list counts).
bool tvnLocalStateHasUsableTeams(const tvn::Json *document);

class TenvaroDesktopPageState : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  Q_PROPERTY(bool bootComplete READ bootComplete NOTIFY bootChanged)
  Q_PROPERTY(double bootProgress READ bootProgress NOTIFY bootChanged)
  Q_PROPERTY(QString bootText READ bootText NOTIFY bootChanged)
  Q_PROPERTY(QString teamStatusText READ teamStatusText NOTIFY teamsChanged)
  Q_PROPERTY(QDateTime clockNow READ clockNow NOTIFY clockChanged)
  Q_PROPERTY(QString clockText READ clockText NOTIFY clockChanged)
  Q_PROPERTY(QStringList logLines READ logLines NOTIFY logChanged)
  Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
  Q_PROPERTY(bool noticeVisible READ noticeVisible NOTIFY noticeChanged)
  Q_PROPERTY(bool noticeSuccess READ noticeSuccess NOTIFY noticeChanged)
  Q_PROPERTY(int noticeGeneration READ noticeGeneration NOTIFY noticeChanged)
  Q_PROPERTY(QList<double> liveAnalyzerBands READ mainLiveAnalyzerBands NOTIFY liveAnalyzerBandsChanged)
  Q_PROPERTY(bool showNoOutputOverlay READ showNoOutputOverlay NOTIFY playbackChanged)
  Q_PROPERTY(bool startupIntroActive READ startupIntroActive NOTIFY playbackChanged)
  Q_PROPERTY(QUrl startupIntroUrl READ startupIntroUrl NOTIFY playbackChanged)
  Q_PROPERTY(int startupIntroVolume READ startupIntroVolume NOTIFY settingsChanged)
  Q_PROPERTY(bool competitionMode READ competitionMode NOTIFY playbackChanged)
  Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY serverChanged)
  Q_PROPERTY(QString serverAddress READ serverAddress NOTIFY serverChanged)
  Q_PROPERTY(int remoteOnlineCount READ remoteOnlineCount NOTIFY serverChanged)
  Q_PROPERTY(QString hostName READ hostName NOTIFY teamsChanged)
  Q_PROPERTY(QString hostRemoteStatusText READ hostRemoteStatusText NOTIFY serverChanged)
  Q_PROPERTY(bool exportProgressShown READ exportProgressShown NOTIFY exportProgressChanged)
  Q_PROPERTY(QString exportProgressText READ exportProgressText NOTIFY exportProgressChanged)
  Q_PROPERTY(double exportProgressFraction READ exportProgressFraction NOTIFY exportProgressChanged)

 public:
  explicit TenvaroDesktopPageState(QObject *parent = nullptr);
  ~TenvaroDesktopPageState() override;

  void classBegin() override {}
  void componentComplete() override {
    initState();
    startBoot();
  }

  // Start of the page: the 1 s clock runs from here on.
  void initState();
  // End of the page; runs once, also from the destructor.
  void dispose();
  bool mounted() const { return m_mounted; }

  // --- diagnostics log, notices, activity marks ---------------------------
  void appendLog(const QString &message);
  void showShortcutNotice(const QString &text, bool success = false);
  void showSuccessNotice(const QString &text) { showShortcutNotice(text, true); }
  // The one progress notice of long exports, above the page and its dialogs.
  void showExportProgress(const QString &text, double fraction);
  void clearExportProgress();
  bool exportProgressShown() const { return m_screens.exportProgressShown; }
  QString exportProgressText() const { return m_screens.exportProgressText; }
  double exportProgressFraction() const { return m_screens.exportProgressFraction; }
  // The one-line remote status of the host screens.
  QString hostRemoteStatusText() const;
  void markHostInteraction();
  void markHostPlaybackActivity();
  // The pace of the loopback polling loop, from the activity marks.
  std::chrono::milliseconds nextServerPollDelay() const;
  bool anyPlayerPlaying() const;

  // --- records -------------------------------------------------------------
  // Seconds since the epoch with millisecond resolution, as teams are stamped.
  double nowMarker() const;
  TvnTeamPtr stampTeamModified(const TvnTeamPtr &team) const;
  static std::optional<double> readMarker(const tvn::Json &value) { return tvn::team::readMarkerValue(value); }
  // A local edit of a cut's name or times, and a new cut, authored by this host.
  TvnSegment markCutChanged(const TvnSegment &cut) const;
  TvnSegment newSyncedCut(double start = 0.0, std::optional<double> end = std::nullopt) const;

  // --- local state document (local_state.cpp) -----------------------------
  QString localDataDir() const;
  QString localConfigFile() const;
  QString localLibraryRoot() const;
  tvn::Json localStatePayload() const;
  // Keys 2.. of the local state document, in order, without the team list.
  tvn::Json localStatePayloadWithoutTeams() const;
  QCoro::Task<> saveLocalState(bool forceTimestampBackup = false);
  QCoro::Task<> refreshBackupInfo();
  QCoro::Task<> loadLocalState();
  QCoro::Task<std::optional<tvn::Json>> loadLocalStateFromDiskWithRestore();
  static QString backupTimestamp(const QDateTime &time);
  // Tests interrupt a disk save between its steps: the hook throws to fail there.
  void setDiskSaveFaultHook(std::function<void(const QString &step)> hook) { m_diskSaveFaultHook = std::move(hook); }

  // --- applying a state document (apply_state.cpp) ------------------------
  void applyStateData(const tvn::Json &document, const QString &source, bool preservePlayback = false);
  static bool readBool(const tvn::Json &value, bool fallback);
  static int readCount(const tvn::Json &value, int fallback);
  static int readVolume(const tvn::Json &value, int fallback);
  static std::int64_t readCommandInt(const tvn::Json &value, std::int64_t fallback);
  static QString normalizeCmRepeat(const tvn::Json &value);
  static int normalizeExtraTrackPlayedThresholdPercent(std::int64_t value);
  void prunePlayedExtraTracks();

  // --- library store (library_store.cpp) ----------------------------------
  QCoro::Task<std::optional<QString>> resolveLibraryFile(std::optional<QString> storedTrack);
  QString relativeTrackPath(const QString &file) const;
  static std::optional<QString> safeLibraryRelativePath(const QString &text);
  static QString safeFilePart(const QString &text);
  static bool isAudioPath(const QString &path);
  static bool isExportableMediaPath(const QString &path);
  // Blocking: call from a worker.
  static QString uniqueFileInDirectory(const QString &folder, const QString &fileName);
  QCoro::Task<QString> copyPickedNewTeamTrackToLocalStore(QString sourcePath, QString teamName);
  QCoro::Task<QString> copyPickedMainProgramTrackToLocalStore(QString sourcePath, QString teamName, QString programName);
  QCoro::Task<QString> copyPickedExtraTrackToLocalStore(QString sourcePath, QString teamName, QString extraName);
  QCoro::Task<QString> copyPickedCountmasterTrackToLocalStore(QString sourcePath, TvnTeamPtr team);
  QCoro::Task<> importCountmasterTrack(TvnTeamPtr team);
  QCoro::Task<std::vector<TvnCountmasterTrackEntry>> listCountmasterFiles(QString folder);
  QCoro::Task<QStringList> findSpecialTracks(QString kind);
  QCoro::Task<> pickSpecialFolder(QString kind);
  QCoro::Task<> resetSpecialFolder(QString kind);
  static QString specialKindLabel(const QString &kind);

  // --- extra-track rebuild (extra_track_rebuild.cpp) ----------------------
  QCoro::Task<> recoverMissingExtraTracksFromLibrary(std::optional<QString> teamId = std::nullopt);
  QCoro::Task<std::vector<TvnExtraTrack>> discoverExtraTracksForTeam(TvnTeamPtr team);
  static TvnTeamPtr mergeRecoveredExtraTracks(const TvnTeamPtr &team, const std::vector<TvnExtraTrack> &found);
  static QString recoveredExtraTrackId(const QString &name, const QString &track);
  static bool extraTracksEqual(const std::vector<TvnExtraTrack> &a, const std::vector<TvnExtraTrack> &b);

  // --- team operations (team_operations.cpp) ------------------------------
  TvnTeamPtr teamById(const std::optional<QString> &id) const;
  TvnTeamPtr currentTeam() const;
  void replaceCurrentTeam(const TvnTeamPtr &team);
  std::vector<TvnMainProgram> availableMainPrograms(const TvnTeamPtr &team) const;
  void selectTeam(const QString &id);
  void selectMainProgram(const QString &teamId, const QString &programId);
  QCoro::Task<> createTeamFromCoaches();
  QCoro::Task<> editTeamCategory(TvnTeamPtr team);
  QCoro::Task<std::vector<TvnMainProgram>> resolveMainProgramDrafts(TvnTeamPtr team, QString teamName,
                                                                     std::vector<TvnMainProgramDraft> rows);
  QCoro::Task<std::vector<TvnExtraTrack>> resolveExtraTrackDrafts(QString teamName, std::vector<TvnExtraTrackDraft> rows);
  QCoro::Task<> deleteTeamFromCoaches(TvnTeamPtr team);
  void reorderTeams(int oldIndex, int newIndex);
  void toggleTeamReorderMode();
  QString localTeamsFingerprint() const;
  const TvnTeamsText &teamsText() const;
  static QString teamsFingerprintFromJson(const tvn::Json &teams);
  QCoro::Task<> preloadCurrentTeamTracks();
  QCoro::Task<> precacheCurrentTeamAudio();
  int preloadRuns() const { return m_preloadRuns; }
  bool playbackBlocksTeamChange() const;
  // Test and boot access to the team list.
  void setTeamsForTests(std::vector<TvnTeamPtr> teams, std::optional<QString> currentId);
  void setPlayingForTests(bool main, bool extra, bool cm, bool special);
  void setServerRunningForTests(bool running) { m_server.serverRunning = running; }
  void setCompetitionModeForTests(bool on) { m_playback.competitionMode = on; }
  void setHostDeckSplitModeForTests(bool on) { m_screens.hostDeckSplitMode = on; }

  // --- boot and desktop settings (host/boot.cpp) ---------------------------
  // Starts the boot once; the page's QML element does this when it is complete.
  void startBoot();
  QCoro::Task<> bootstrapWithSettings();
  QCoro::Task<> bootstrapRuntime();
  QCoro::Task<> autoDetect();
  QCoro::Task<std::optional<QString>> findRuntimeDir() const;
  QCoro::Task<> loadDesktopSettings();
  QCoro::Task<bool> readDesktopAutostartEnabled();
  QCoro::Task<> setDesktopAutostartEnabled(bool value);
  QCoro::Task<> setStartupFullscreenEnabled(bool value);
  void setBootStep(const QString &text, double fraction);
  // The working and executable folders the runtime search starts from.
  void setRuntimeSearchDirsForTests(const QString &workingDir, const QString &executableDir);

  // --- host name (server/host_name.cpp) -----------------------------------
  static QCoro::Task<QString> loadOrCreateHostName(TvnPreferenceStore &store);
  static QString readLegacyHostName(const TvnPreferenceStore &store);
  static QString generateDefaultHostName();
  QCoro::Task<> setHostName(QString name);
  Q_INVOKABLE void saveHostName(const QString &name) { tvn::startDetached(setHostName(name), QStringLiteral("host name")); }
  static void setMachineHostNameForTests(std::function<QString()> source);

  // --- Stage Player mode and startup intro (audio/stage_player_mode.cpp) ---
  void enterCompetitionMode();
  QCoro::Task<> handleCompetitionBack();
  QCoro::Task<> confirmExitCompetitionMode();
  void exitCompetitionModeFromRemote();
  void openCompetitionCountmaster();
  QCoro::Task<> startCompetitionCue();
  QCoro::Task<> endCompetitionCue();
  QCoro::Task<> playStartupIntro();
  QCoro::Task<QString> resolveIntroVideoFile();
  Q_INVOKABLE void finishStartupIntro();

  // --- HTTP server lifetime (server/server_lifecycle.cpp) -----------------
  QCoro::Task<> startServer(bool autoStart = false);
  QCoro::Task<> startNativeNorvServer(bool autoStart);
  QCoro::Task<> stopServer();
  QCoro::Task<> restartServerFromShortcut();
  QCoro::Task<> loadHostInfo();
  // Tests listen on a loopback address and a free port instead of 0.0.0.0:8000;
  // the default applies to every page made afterwards (also pages made by QML).
  void setServerEndpointForTests(const QHostAddress &address, quint16 port);
  static void setDefaultServerEndpointForTests(const QHostAddress &address, quint16 port);
  void setInterfaceListerForTests(TvnInterfaceLister lister) { m_server.interfaceLister = std::move(lister); }
  void setLocalStateLoadedForTests(bool loaded) { m_server.localStateLoaded = loaded; }
  void setBootCompleteForTests(bool complete) { m_boot.bootComplete = complete; }
  TvnServerFields &serverFieldsForTests() { return m_server; }
  // "http://127.0.0.1:<port>": where the host reaches its own server.
  QString loopbackBase() const;
  QNetworkAccessManager *loopbackNetwork();

  // --- requests and routes (server/request_routes.cpp) --------------------
  // Answers one request; runs as its own task, interleaved with others.
  QCoro::Task<> handleNativeServerRequest(TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply);
  static tvn::Json readNativeJsonRequest(const TvnHttpRequest &request);
  static void writeNativeJson(TvnHttpReply &reply, const tvn::Json &object);
  static void writeNativeJsonText(TvnHttpReply &reply, const QByteArray &compactJson);

  // --- state document and address facts (server/state_document.cpp) ------
  QCoro::Task<tvn::Json> nativeStatePayload(QString cid, bool includeStageLinkDetails = false);
  // The same document as compact JSON text, the way the routes send it; with
  // `withCommands` the empty command list of /api/poll is added last.
  QCoro::Task<QByteArray> nativeStateDocument(QString cid, bool includeStageLinkDetails = false, bool withCommands = false);
  QCoro::Task<tvn::Json> nativeIpPayload();
  QString detectLocalIpAddress();
  QCoro::Task<> applyNativePushState(tvn::Json body);
  std::optional<QString> nativeRemoteApkFile() const;
  static qint64 nativeBuildStamp(const QString &apkFile);
  QStringList loadStageLinkSelectedTeamIds() const;
  void markExtraTrackPlayedIfNeeded();

  // --- remote registry and master role (server/remote_registry.cpp) ------
  QString nativeRemoteKey(const TvnHttpRequest &request, const QString &cid, const QString &cname) const;
  static QString nativeRemoteCidFrom(const TvnHttpRequest &request);
  void registerNativeRemote(const TvnHttpRequest &request, const tvn::Json *payload = nullptr);
  void unregisterNativeRemote(const TvnHttpRequest &request, const tvn::Json &body);
  void syncNativeRemoteCount();
  tvn::Json nativeRemoteSnapshot();
  void setNativeRemoteRole(const tvn::Json &body);
  bool nativeRemoteCommandAllowed(const tvn::Json &body) const;
  static const QSet<QString> &masterOnlyRemoteCommands();

  // --- loopback polling (server/loopback_poll.cpp) ------------------------
  void startStatePolling();
  void scheduleServerPoll(std::chrono::milliseconds delay);
  QCoro::Task<> pollServerState();
  QCoro::Task<> pollRemoteCommands();
  QCoro::Task<> loadServerState(bool polling = false, bool preservePlayback = false);
  bool serverPollScheduled() const { return m_serverPollTimer.isActive(); }

  // --- server state pushes (state_push.cpp) --------------------------------
  void markNativeStateChanged(bool teams = false);
  QCoro::Task<> pushTeamsState();
  QCoro::Task<> pushCurrentTeam(QString id);
  QCoro::Task<> pushVolumes();

  // --- peer identity, outbox and journal (peer_sync/*.cpp) ----------------
  static QCoro::Task<QString> loadOrCreateStageLinkServerId(TvnPreferenceStore &store);
  void setStageLinkServerId(const QString &id) { m_peerSync.stageLinkServerId = id; }
  static std::optional<QUrl> normalizeStageLinkPeerBase(const QString &text);
  static QUrl stageLinkPeerUri(const QUrl &base, const QString &path);
  QString stageLinkServerIdForAddress(const QString &address) const;
  QCoro::Task<> setStageLinkPeerAddress(QString text);
  QCoro::Task<> clearStageLinkAutoConnect();
  bool stageLinkPlaybackBusy() const;
  // A peer at `address` reported `serverId` (discovery, heartbeat, sync pass).
  void noteStageLinkPeerServerId(const QString &serverId, const QString &address);
  void queueStageLinkEvent(const QString &type, const tvn::Json &payload, const QString &teamId = {});
  void queueStageLinkTeamSnapshot(const TvnTeamPtr &team);
  void migrateStageLinkEventRecipients(tvn::Json &event) const;
  bool stageLinkEventPendingForAddress(tvn::Json &event, const QString &address) const;
  bool stageLinkEventFullyAcknowledged(tvn::Json &event) const;
  QCoro::Task<> appendStageLinkJournal(const QString &status, const tvn::Json &record, const QString &direction = QStringLiteral("out"),
                                       std::optional<QString> peer = std::nullopt, std::optional<QString> detail = std::nullopt);
  QString stageLinkJournalDir() const;
  QCoro::Task<> journalIdle();
  QCoro::Task<> localSaveIdle();

  // --- players and main transport (audio/main_transport.cpp) -------------
  void configureAudioPlayers();
  void wireAudioPlayers();
  bool stagePlaybackActive() const;
  QCoro::Task<> playMain(bool allowActiveCutCapture = false);
  void pausePlaybackGlobal(bool preserveMainPosition = false);
  void pausePlaybackWithoutReset();
  QCoro::Task<> resetMain();
  QCoro::Task<> seekMain(std::chrono::microseconds position);
  QCoro::Task<> mainTransportIdle();
  QCoro::Task<> togglePauseResetMode();
  // Playback pushes to remotes and peers.
  QCoro::Task<> pushPlaybackState();
  void pushPlaybackStateThrottled();
  void scheduleVolumePush(const QString &teamId);

  // --- volumes and playback settings (audio/volumes.cpp) ------------------
  void setMainVolume(int value, const QString &teamId = {});
  void setCmVolume(int value, const QString &teamId = {});
  double mainOutputVolume() const;
  bool showNoOutputOverlay() const;
  void setAnalyzerDelayMs(int ms);
  void setStagePlayerForceMaxVolume(bool on);
  void setAudioOutputDevice(const QString &name);
  void setStartupIntroVolume(int volume);
  void setStartupIntroEnabled(bool on);
  void setStartupViewStagePlayer(bool on);
  void refreshSystemMusicVolume(bool announce = false) { (void)announce; }
  int volumePushes() const { return m_volumePushes; }

  // --- live analyzer bands (audio/analyzer_bands.cpp) ---------------------
  QList<double> mainLiveAnalyzerBands() const { return m_liveAnalyzerBands; }
  void setMainLiveAnalyzerBands(const QList<double> &bands);
  QList<double> fallbackAnalyzerBands(std::chrono::microseconds position) const;
  void handleSpectrumBands(const QList<double> &bands);
  void displayAnalyzerBands(const QList<double> &bands);
  QList<double> smoothAnalyzerBands(const QList<double> &bands);

  // --- main-track preparation and warm-up (audio/main_track_warmup.cpp) ----
  QCoro::Task<bool> prepareCurrentMainTrackAudio(bool announceWait = false);
  QCoro::Task<bool> ensureMainTrackLoaded();
  QCoro::Task<bool> ensureMainTrackPathLoaded(std::optional<QString> track);
  QCoro::Task<bool> isMainTrackInMemory(QString file);
  QCoro::Task<bool> loadMainTrackIntoMemory(QString file);
  static QString mainTrackMemoryIdentity(const QString &file, qint64 size, qint64 modifiedMicros);
  QStringList allMainTrackPaths() const;
  QCoro::Task<> warmAllMainTracksInBackground();
  QCoro::Task<> runMainTrackWarmupPass();
  QCoro::Task<> stopMainTrackWarmupForPlayback();
  void resumeMainTrackWarmupAfterPlayback();
  QCoro::Task<> prepareCompetitionTrack();
  bool competitionTrackReady() const;
  void invalidateCompetitionTrackReady();
  // Test access to the players' flags as the streams set them.
  TvnPlaybackFields &playbackForTests() { return m_playback; }

  // --- QML ----------------------------------------------------------------
  bool bootComplete() const { return m_boot.bootComplete; }
  double bootProgress() const { return m_boot.bootProgress; }
  QString bootText() const { return m_boot.bootText; }
  QString teamStatusText() const { return m_boot.teamStatusText; }
  QDateTime clockNow() const { return m_boot.clockNow; }
  QString clockText() const;
  QStringList logLines() const { return m_diagnostics.logLines; }
  QString noticeText() const { return m_diagnostics.noticeText.value_or(QString()); }
  bool noticeVisible() const { return m_diagnostics.noticeText.has_value(); }
  bool noticeSuccess() const { return m_diagnostics.noticeSuccess; }
  int noticeGeneration() const { return m_diagnostics.noticeGeneration; }
  bool startupIntroActive() const { return m_playback.startupIntroActive && m_playback.startupIntroFile.has_value(); }
  QUrl startupIntroUrl() const {
    return m_playback.startupIntroFile ? QUrl::fromLocalFile(*m_playback.startupIntroFile) : QUrl();
  }
  int startupIntroVolume() const { return m_settings.startupIntroVolume; }
  bool competitionMode() const { return m_playback.competitionMode; }
  bool serverRunning() const { return m_server.serverRunning; }
  QString serverAddress() const { return m_server.serverAddress; }
  int remoteOnlineCount() const { return m_server.remoteOnlineCount; }
  QString hostName() const { return m_teams.hostName; }

  // Read access for the subsystems and tests.
  const TvnBootFields &boot() const { return m_boot; }
  const TvnDiagnosticsFields &diagnostics() const { return m_diagnostics; }
  const TvnLocalStateFields &localState() const { return m_localState; }
  const TvnDesktopSettingsFields &settings() const { return m_settings; }
  const TvnTeamFields &teamFields() const { return m_teams; }
  const TvnPlaybackFields &playback() const { return m_playback; }
  const TvnHostScreenFields &screens() const { return m_screens; }
  const TvnServerFields &serverFields() const { return m_server; }
  const TvnPeerSyncFields &peerSync() const { return m_peerSync; }
  TvnPeerSyncFields &peerSyncForTests() { return m_peerSync; }
  TvnAudioPlayer *mainPlayer() const { return m_mainPlayer.get(); }
  TvnAudioPlayer *extraPlayer() const { return m_extraPlayer.get(); }
  TvnAudioPlayer *cmPlayer() const { return m_cmPlayer.get(); }
  TvnAudioPlayer *specialPlayer() const { return m_specialPlayer.get(); }
  bool clockRunning() const { return m_clockTimer.isActive(); }

  // Tests reach the end steps through this hook: it sees each step's name.
  void setDisposeObserver(std::function<void(const QString &)> observer) { m_disposeObserver = std::move(observer); }

 signals:
  void snackBar(const QString &text, int durationMs);
  void exportProgressChanged();
  void serverChanged();
  void bootChanged();
  void clockChanged();
  void logChanged();
  void noticeChanged();
  void teamsChanged();
  void backupInfoChanged();
  void settingsChanged();
  void preloadStarted();
  void peerSyncChanged();
  void playbackChanged();
  void positionsChanged();
  void liveAnalyzerBandsChanged();

 private:
  void disposeStep(const QString &name);
  void applySelectedTeam(const QString &id, int generation);
  void pauseAllPlayers(bool rewindMain, bool clearActiveCut);
  QCoro::Task<> saveLocalStateToDisk(QByteArray compactDocument, bool forceTimestampBackup);
  QCoro::Task<std::optional<QString>> findConfigFile() const;
  void setTeams(std::vector<TvnTeamPtr> teams);
  QStringList knownStageLinkTargetIds() const;
  QStringList unresolvedStageLinkAddresses() const;
  void clearMainTrackMemory();
  QCoro::Task<> loadLocalStateBody();
  void leaveCompetitionMode(bool pauseMain);
  void applyDefaultServerEndpoint();

  bool m_mounted = false;
  bool m_started = false;
  bool m_disposed = false;

  TvnBootFields m_boot;
  TvnDiagnosticsFields m_diagnostics;
  TvnLocalStateFields m_localState;
  TvnDesktopSettingsFields m_settings;
  TvnTeamFields m_teams;
  TvnPlaybackFields m_playback;
  TvnHostScreenFields m_screens;
  TvnServerFields m_server;
  TvnPeerSyncFields m_peerSync;

  // The four players, made in this order.
  std::unique_ptr<TvnAudioPlayer> m_mainPlayer;
  std::unique_ptr<TvnAudioPlayer> m_extraPlayer;
  std::unique_ptr<TvnAudioPlayer> m_cmPlayer;
  std::unique_ptr<TvnAudioPlayer> m_specialPlayer;
  std::vector<QMetaObject::Connection> m_playerSubscriptions;

  TvnSerialChain m_localSaveChain;
  TvnSerialChain m_mainTransportChain;
  TvnSerialChain m_stageLinkJournalChain;

  QTimer m_clockTimer;
  QTimer m_noticeTimer;
  QTimer m_serverPollTimer;
  QTimer m_volumePushTimer;
  QTimer m_stageLinkSyncTimer;
  QTimer m_stageLinkHeartbeatTimer;
  QTimer m_stageLinkDiscoveryTimer;

  std::function<void(const QString &)> m_disposeObserver;
  std::function<void(const QString &)> m_diskSaveFaultHook;
  int m_preloadRuns = 0;
  int m_volumePushes = 0;
  QList<double> m_liveAnalyzerBands;
  QDateTime m_lastThrottledPushAt = tvnEpoch();
  QSet<QString> m_volumePushTeams;
  QHash<QString, std::shared_ptr<class TvnMemoryLoad>> m_mainTrackMemoryLoads;
  std::shared_ptr<TvnChainLink> m_warmupRun;
  std::unique_ptr<QNetworkAccessManager> m_loopbackNetwork;
  bool m_bootStarted = false;
  mutable TvnTeamsText m_teamsText;
  // The last state document sent, reused while nothing in it changed.
  struct {
    int teamsGeneration = -1;
    QByteArray head, tail, bytes;
  } m_lastStateDocument;
  std::optional<std::pair<QString, QString>> m_runtimeSearchDirs;
};

// Times as every screen shows them.
QString formatTime(std::chrono::microseconds duration);  // "m:ss"
QString formatClock(const QDateTime &time);              // "HH:mm"
QString formatSeconds(std::optional<double> seconds);    // "--:--" without a value
