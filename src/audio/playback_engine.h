#pragma once
// The playback room: the four players and their subscriptions, the main
// transport with its seek chain, volumes and playback settings, the live
// analyzer bands, main tracks held in memory with the background warm-up,
// the count-master with its repeat, extra tracks with their fade and played
// marks, the tabata and sally folders, the Stage Player mode and the startup
// intro.

#include "cut_transport.h"
#include "live_state_source.h"
#include "playback_fields.h"
#include "playback_gate.h"
#include "tvn_audio_player.h"
#include "tvn_serial_chain.h"
#include "tvn_settings_model.h"
#include "tvn_team.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QTimer>
#include <functional>
#include <QUrl>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

class TvnLogSink;
class TvnRuntimeFolder;
class TvnTeamSource;
class TvnMemoryLoad;
class TvnChainLink;
class TvnRemoteCommandRegistry;

class TvnPlaybackEngine : public QObject, public TvnPlaybackGate, public TvnLiveStateSource, public TvnCutTransport {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its playback room.")
  Q_PROPERTY(bool mainPlaying READ mainPlaying NOTIFY playbackChanged)
  Q_PROPERTY(bool extraTrackPlaying READ extraTrackPlaying NOTIFY playbackChanged)
  Q_PROPERTY(bool cmPlaying READ cmPlaying NOTIFY playbackChanged)
  Q_PROPERTY(bool specialPlaying READ specialPlaying NOTIFY playbackChanged)
  Q_PROPERTY(bool competitionMode READ competitionMode NOTIFY playbackChanged)
  Q_PROPERTY(bool competitionTrackPreparing READ competitionTrackPreparing NOTIFY playbackChanged)
  Q_PROPERTY(bool competitionCueActive READ competitionCueActive NOTIFY playbackChanged)
  Q_PROPERTY(bool cutCaptureActive READ cutCaptureRunning NOTIFY playbackChanged)
  Q_PROPERTY(QString activeOverlay READ activeOverlay NOTIFY playbackChanged)
  Q_PROPERTY(bool startupIntroActive READ startupIntroActive NOTIFY playbackChanged)
  Q_PROPERTY(QUrl startupIntroUrl READ startupIntroUrl NOTIFY playbackChanged)
  Q_PROPERTY(int volMain READ volMain NOTIFY volumesChanged)
  Q_PROPERTY(int volCm READ volCm NOTIFY volumesChanged)
  Q_PROPERTY(QString cmRepeat READ cmRepeat NOTIFY volumesChanged)
  Q_PROPERTY(int volTabata READ volTabata NOTIFY volumesChanged)
  Q_PROPERTY(int volSally READ volSally NOTIFY volumesChanged)
  Q_PROPERTY(bool showNoOutputOverlay READ showNoOutputOverlay NOTIFY volumesChanged)
  Q_PROPERTY(double mainPositionSeconds READ mainPositionSeconds NOTIFY positionsChanged)
  Q_PROPERTY(double mainDurationSeconds READ mainDurationSeconds NOTIFY positionsChanged)
  Q_PROPERTY(QList<double> liveAnalyzerBands READ mainLiveAnalyzerBands NOTIFY liveAnalyzerBandsChanged)
  Q_PROPERTY(QString activeExtraTrackId READ activeExtraTrackId NOTIFY playbackChanged)
  Q_PROPERTY(QStringList playedExtraTrackIds READ playedExtraTrackIds NOTIFY playbackChanged)
  Q_PROPERTY(int hostSpecialIndex READ hostSpecialIndex NOTIFY playbackChanged)
  // Every playback setting by its name in the settings table, to bind to and
  // to edit by assignment.
  Q_PROPERTY(TvnSettingsModel *settings READ settingsModel CONSTANT)
  // The same values as one map, for a view that takes its settings as one.
  Q_PROPERTY(QVariantMap settingValues READ settingValues NOTIFY settingsChanged)
  // The file in the main player; empty while none is loaded.
  Q_PROPERTY(QString loadedMainTrackPath READ loadedMainTrackPath NOTIFY playbackChanged)

 public:
  TvnPlaybackEngine(TvnLogSink &log, TvnRuntimeFolder &runtime, TvnTeamSource &teams, QObject *parent = nullptr);
  ~TvnPlaybackEngine() override;

  // --- the gate and the live state ----------------------------------------
  bool anyPlayerPlaying() const override;
  bool stagePlaybackActive() const override;
  bool playbackBlocksTeamChange() const override;
  bool cutCaptureRunning() const override { return m_playback.cutCaptureStart.has_value(); }
  bool playbackBusyForPeers() const override;
  void prepareLiveState() override;
  void writeLiveHead(tvn::Json &head) const override;
  void writeLiveTail(tvn::Json &tail) const override;

  // --- players and main transport (main_transport.cpp) -------------------
  void configureAudioPlayers();
  void wireAudioPlayers();
  QCoro::Task<> playMain(bool allowActiveCutCapture = false) override;
  // The global pause: a cut or the pause-reset mode rewind (not while a deck
  // is split or the position is to be kept).
  void pausePlaybackGlobal(bool preserveMainPosition, bool deckSplit);
  void pausePlaybackWithoutReset() override;
  QCoro::Task<> resetMain();
  QCoro::Task<> seekMain(std::chrono::microseconds position);
  QCoro::Task<> mainTransportIdle();
  // Playback changed in a way remotes and peers should see.
  QCoro::Task<> pushPlaybackState() override;
  void pushPlaybackStateThrottled();

  // --- the cut commands' transport (main_transport.cpp) --------------------
  TvnCutPlaybackView cutPlaybackView() const override;
  void setCutCapture(std::optional<std::chrono::microseconds> start, std::optional<QString> teamId) override;
  QCoro::Task<> startCut(int index, QString syncId, double start, std::optional<double> end) override;
  QCoro::Task<> finishActiveCut() override;
  // The current team's cut list changed: the active cut keeps its index by
  // its sync id; when it is gone it is cleared as a seek clears it and the
  // music plays on.
  void followActiveCut(const TvnSegments &cuts);
  // Whether the host's server runs, so playback pushes have readers.
  void setPublishing(bool on) { m_publishing = on; }

  // --- following the team library --------------------------------------------
  // A new current team: its volumes, and the Stage Player waits for its track.
  void followSelectedTeam(const TvnTeamPtr &team);
  // Positions, active cut and bands start over for a new team or program.
  void resetForSelectedTeam();
  void resetForProgramSwitch();
  // The current team's main track was replaced.
  void currentTrackReplaced();
  void forgetLoadedCmTrack();
  // The library's files changed under the players (an import): nothing loaded
  // or prepared counts any more.
  void forgetLoadedTracks();

  // --- its commands of POST /api/cmd (playback_commands.cpp) -----------------
  void registerRemoteCommands(TvnRemoteCommandRegistry &commands);

  // --- state document sections ----------------------------------------------
  void writeVolumesState(tvn::Json &document) const;               // volMain .. volSally
  void writeExtraTrackSettingsState(tvn::Json &document) const;    // the settings of the saved part
  // The playback settings one part of the document carries, in table order.
  void writeSettingsState(tvn::Json &document, TvnSettingDocument part) const;
  // The settings of that part found in a document (`none`: of either part);
  // true when it had any.
  bool readSettingsState(const tvn::Json &document, TvnSettingDocument part);
  void readState(const tvn::Json &document, const TvnTeamPtr &currentTeam, bool preservePlayback);
  void readPushedState(const tvn::Json &body);

  // --- volumes and playback settings (volumes.cpp) -------------------------
  // The current team's volume is the one the players use.
  void applyMainVolume(int value);
  void applyCmVolume(int value);
  void scheduleVolumePush(const QString &teamId);
  double mainOutputVolume() const;
  bool showNoOutputOverlay() const;
  void setBootComplete(bool complete);
  void loadSettings();
  // Kept in the preferences; an empty folder removes its preference.
  void setSpecialFolder(const QString &kind, const QString &folder);
  // An edit of the playback setting of that name; other names do nothing.
  Q_INVOKABLE void setSetting(const QString &name, const QVariant &value);
  // Held to the row's limits, kept in its preference, and, by the row, saved
  // in the state document and pushed to remotes (playback_settings.cpp).
  void applySetting(const tvn::settings::Row &row, const QVariant &value);
  template <typename Setting>
  void applySetting(const Setting &setting, const QVariant &value) {
    setSetting(QString::fromLatin1(setting.name), value);
  }
  void setAnalyzerDelayMs(int ms) { applySetting(tvn::settings::analyzerDelayMs, ms); }
  void setStagePlayerForceMaxVolume(bool on) { applySetting(tvn::settings::stagePlayerForceMaxVolume, on); }
  void setAudioOutputDevice(const QString &name) { applySetting(tvn::settings::audioOutputDevice, name); }
  void setStartupIntroVolume(int volume) { applySetting(tvn::settings::startupIntroVolume, volume); }
  void setStartupIntroEnabled(bool on) { applySetting(tvn::settings::startupIntroEnabled, on); }
  void setStartupViewStagePlayer(bool on) { applySetting(tvn::settings::startupViewStagePlayer, on); }
  QVariantMap settingValues() const;
  void refreshSystemMusicVolume(bool announce = false) { (void)announce; }
  int volumePushes() const { return m_volumePushes; }
  void countVolumePush() { ++m_volumePushes; }

  // --- live analyzer bands (analyzer_bands.cpp) ----------------------------
  QList<double> mainLiveAnalyzerBands() const { return m_liveAnalyzerBands; }
  void setMainLiveAnalyzerBands(const QList<double> &bands);
  QList<double> fallbackAnalyzerBands(std::chrono::microseconds position) const;
  void handleSpectrumBands(const QList<double> &bands);
  void displayAnalyzerBands(const QList<double> &bands);
  QList<double> smoothAnalyzerBands(const QList<double> &bands);

  // --- main-track preparation and warm-up (main_track_warmup.cpp) ----------
  QCoro::Task<bool> prepareCurrentMainTrackAudio(bool announceWait = false) override;
  QCoro::Task<bool> ensureMainTrackLoaded() override;
  QCoro::Task<bool> ensureMainTrackPathLoaded(std::optional<QString> track);
  QCoro::Task<bool> isMainTrackInMemory(QString file);
  QCoro::Task<bool> loadMainTrackIntoMemory(QString file);
  // A song larger than this is never held in memory (it plays from the file),
  // and all songs held stay within the budget, the current team's first.
  static constexpr qint64 kMainTrackMemoryFileLimit = qint64(64) * 1024 * 1024;
  static constexpr qint64 kMainTrackMemoryBudget = qint64(256) * 1024 * 1024;
  static QString mainTrackMemoryIdentity(const QString &file, qint64 size, qint64 modifiedMicros);
  QStringList allMainTrackPaths() const;
  QCoro::Task<> warmAllMainTracksInBackground();
  QCoro::Task<> runMainTrackWarmupPass();
  QCoro::Task<> stopMainTrackWarmupForPlayback() override;
  void resumeMainTrackWarmupAfterPlayback() override;
  void clearMainTrackMemory();
  QCoro::Task<> prepareCompetitionTrack();
  bool competitionTrackReady() const;
  void invalidateCompetitionTrackReady();
  QCoro::Task<> preloadCurrentTeamTracks();
  QCoro::Task<> precacheCurrentTeamAudio();
  // A team that became current without a selection (a new team) gets its song
  // loaded as a selected one does, so its length and waveform are there
  // before anything plays.
  void followNewCurrentTeam();
  // The cut studio shows the loaded song: while nothing plays and no song is
  // loaded, the current team's song is loaded.
  void loadCurrentTeamTrackIfIdle();
  int preloadRuns() const { return m_preloadRuns; }

  // --- count-master (countmaster_playback.cpp) -------------------------------
  // The current team's count-master track in its player, stopped at 0; false
  // when the file is missing.
  QCoro::Task<bool> ensureCmTrackLoaded();
  QCoro::Task<> playCountmaster();
  QCoro::Task<> resetCountmaster();
  // "Infinity" or "1".."5" after normalising; a change restarts the count.
  void setCmRepeat(const QString &text);
  void handleCountmasterComplete();
  // The team's count-master track was removed: the player stops and forgets it.
  void clearCountmasterPlayer();
  // Plays of a repeat setting; -1 is endless.
  static int cmRepeatCount(const QString &repeat);

  // --- extra tracks (extra_tracks.cpp) ----------------------------------------
  QCoro::Task<> playExtraTrack(TvnExtraTrack track);
  // Loads the track (or rewinds it when it is the loaded one) and arms it.
  QCoro::Task<> resetExtraTrack(TvnExtraTrack track);
  QCoro::Task<> fadeOutExtraTrack(TvnExtraTrack track);
  void setExtraTrackOutputVolume(double volume);
  void setExtraTrackFadeOutSeconds(int seconds) { applySetting(tvn::settings::extraTrackFadeOutSeconds, seconds); }
  void setExtraTrackPlayedThresholdPercent(int percent) {
    applySetting(tvn::settings::extraTrackPlayedThresholdPercent, percent);
  }
  void setExtraTrackPlayedVisibleMinutes(int minutes) {
    applySetting(tvn::settings::extraTrackPlayedVisibleMinutes, minutes);
  }
  // The extra-track section of the cut list folded or unfolded: kept as the
  // display preference.
  void setExtraTracksExpanded(bool expanded) { applySetting(tvn::settings::extraTracksExpanded, expanded); }
  // The current team's extra track of that id.
  std::optional<TvnExtraTrack> currentTeamExtraTrack(const QString &id) const;

  // --- tabata and sally folders (folder_modes.cpp) ----------------------------
  QCoro::Task<> openHostSpecialMode(QString kind);
  void selectHostSpecial(int index);
  void nextHostSpecial();
  void resetHostSpecial();
  QCoro::Task<> toggleHostSpecialPlayback();
  void closeHostSpecialMode();
  void handleHostSpecialComplete();
  // `mode` "sally" or "tabata" names the folder; anything else means the open one.
  void setHostSpecialVolume(int value, const std::optional<QString> &mode = std::nullopt);
  void loadHostSpecialTrack(int index);
  int activeHostSpecialVolume() const;

  // --- Stage Player mode and startup intro (stage_player_mode.cpp) ----------
  void enterCompetitionMode();
  // The boot's start view: the Stage Player without the capture guard.
  void enterCompetitionModeAtBoot();
  // Back to the Stage Player from the cut list it opened.
  void resumeCompetitionMode();
  QCoro::Task<> handleCompetitionBack();
  QCoro::Task<> confirmExitCompetitionMode();
  void exitCompetitionModeFromRemote();
  // Leaves the Stage Player for the count-master controls of the player panel.
  void leaveCompetitionModeForCountmaster();
  QCoro::Task<> startCompetitionCue();
  QCoro::Task<> endCompetitionCue();
  QCoro::Task<> playStartupIntro();
  QCoro::Task<QString> resolveIntroVideoFile();
  Q_INVOKABLE void finishStartupIntro();
  void prunePlayedExtraTracks();
  void prunePlayedExtraTracks(const QDateTime &now);
  // atEnd: the extra track just completed (its player reported "stopped"
  // first, so the playing flag is already down).
  void markExtraTrackPlayedIfNeeded(bool atEnd = false);

  // --- the end of the page ---------------------------------------------------
  void end();
  void cancelTimers();
  void cancelPlayerSubscriptions();
  void disposePlayers();
  // Bands still on their way through the analyzer delay are dropped.
  void disposeAnalyzerBands();

  // --- reading ---------------------------------------------------------------
  const TvnPlaybackFields &fields() const { return m_playback; }
  const TvnSettingsModel &settings() const { return m_settings; }
  TvnSettingsModel *settingsModel() const { return &m_settings; }
  TvnAudioPlayer *mainPlayer() const { return m_mainPlayer.get(); }
  TvnAudioPlayer *extraPlayer() const { return m_extraPlayer.get(); }
  TvnAudioPlayer *cmPlayer() const { return m_cmPlayer.get(); }
  TvnAudioPlayer *specialPlayer() const { return m_specialPlayer.get(); }
  bool mainPlaying() const { return m_playback.mainPlaying; }
  bool extraTrackPlaying() const { return m_playback.extraTrackPlaying; }
  bool cmPlaying() const { return m_playback.isCmPlaying; }
  bool specialPlaying() const { return m_playback.specialPlaying; }
  bool competitionMode() const { return m_playback.competitionMode; }
  bool competitionTrackPreparing() const { return m_playback.competitionTrackPreparing; }
  bool competitionCueActive() const { return m_playback.competitionCueActive; }
  QString activeOverlay() const { return m_playback.activeOverlay.value_or(QString()); }
  bool startupIntroActive() const { return m_playback.startupIntroActive && m_playback.startupIntroFile.has_value(); }
  QUrl startupIntroUrl() const;
  int volMain() const { return m_playback.volMain; }
  int volCm() const { return m_playback.volCm; }
  QString cmRepeat() const { return m_playback.cmRepeat; }
  int volTabata() const { return m_playback.volTabata; }
  int volSally() const { return m_playback.volSally; }
  QString loadedMainTrackPath() const { return m_playback.loadedMainTrackPath.value_or(QString()); }
  double mainPositionSeconds() const { return double(m_playback.mainPosition.count()) / 1e6; }
  double mainDurationSeconds() const { return double(m_playback.mainDuration.count()) / 1e6; }
  QString activeExtraTrackId() const { return m_playback.activeExtraTrackId.value_or(QString()); }
  QStringList playedExtraTrackIds() const;
  int hostSpecialIndex() const { return m_playback.hostSpecialIndex; }

 signals:
  void playbackChanged();
  void volumesChanged();
  void settingsChanged();
  void positionsChanged();
  void liveAnalyzerBandsChanged();
  void preloadStarted();
  // Playback changed; readers of the state document should see it.
  void playbackPushed();
  // The main track ended while a cut capture ran: the capture ends at the
  // track's length, the music is not paused.
  void mainTrackEndedDuringCapture(std::chrono::microseconds length);
  // The debounced volume push is due for these teams.
  void volumePushDue(QSet<QString> teamIds);
  // A setting kept in the local state document changed: save it.
  void localStateChanged();

 private:
  friend struct TvnTestAccess;
  // Every change of the fields the screens read ends here: each group's
  // signal fires when one of its values moved.
  void publish();
  void pauseAllPlayers(bool rewindMain, bool clearActiveCut);
  void leaveCompetitionMode(bool pauseMain);
  // Busy apart from an armed extra track.
  bool busyBesidesArmedExtraTrack() const;

  // Seams: how a fade waits between its steps, and which tabata file comes
  // next out of `count`.
  std::function<QCoro::Task<>(std::chrono::milliseconds)> m_fadeStepWait;
  std::function<int(int count)> m_specialRandomIndex;
  void clearActiveCut();
  // What a setting's new value sets off besides itself: before the screens
  // hear of it, and after it is kept.
  void settingTaken(const QString &name, const QVariant &value);
  void settingApplied(const QString &name, const QVariant &value);

  TvnLogSink &m_log;
  TvnRuntimeFolder &m_runtime;
  TvnTeamSource &m_teams;
  bool m_ended = false;
  bool m_publishing = false;
  bool m_bootComplete = false;
  TvnPlaybackFields m_playback;
  // Only the model's own edits and applySetting write it.
  mutable TvnSettingsModel m_settings;

  // The four players, made in this order.
  std::unique_ptr<TvnAudioPlayer> m_mainPlayer;
  std::unique_ptr<TvnAudioPlayer> m_extraPlayer;
  std::unique_ptr<TvnAudioPlayer> m_cmPlayer;
  std::unique_ptr<TvnAudioPlayer> m_specialPlayer;
  std::vector<QMetaObject::Connection> m_playerSubscriptions;
  TvnSerialChain m_mainTransportChain;
  QTimer m_volumePushTimer;
  QSet<QString> m_volumePushTeams;
  int m_volumePushes = 0;
  int m_preloadRuns = 0;
  QList<double> m_liveAnalyzerBands;
  QDateTime m_lastThrottledPushAt = QDateTime::fromMSecsSinceEpoch(0);
  QHash<QString, std::shared_ptr<TvnMemoryLoad>> m_mainTrackMemoryLoads;
  // Bytes of the reads under way, counted against the budget before they land.
  qint64 m_mainTrackMemoryReserved = 0;
  // Songs already logged as kept out of memory (each is said once a run).
  QSet<QString> m_mainTrackMemoryDeclined;
  enum class MemoryRead { loaded, declined, failed };
  // `keep`: identities that must stay in memory; every other may make room.
  QCoro::Task<MemoryRead> readMainTrackIntoMemory(QString file, QSet<QString> keep);
  std::shared_ptr<TvnChainLink> m_warmupRun;

  struct Published {
    bool mainPlaying = false, extraPlaying = false, cmPlaying = false, specialPlaying = false;
    bool competitionMode = false, competitionTrackPreparing = false, competitionCueActive = false;
    bool cutCaptureActive = false;
    QString activeOverlay;
    QString activeExtraTrackId;
    QStringList playedExtraTrackIds;
    int hostSpecialIndex = 0;
    bool introActive = false;
    QUrl introUrl;
    QString loadedMainTrackPath;
    int volMain = 100, volCm = 100, volTabata = 50, volSally = 50;
    QString cmRepeat = QStringLiteral("Infinity");
    bool noOutput = false;
    QVariantMap settings;
  } m_published;
};
