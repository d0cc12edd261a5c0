#pragma once
// The host: in player mode everything lives in this one state object, the state
// of TenvaroDesktopPage. Its operations are defined beside the subsystem that
// owns them; this header holds the fields, the start and the end of the page.

#include "host_fields.h"
#include "peer_sync_fields.h"
#include "playback_fields.h"
#include "server_fields.h"
#include "tvn_audio_player.h"
#include "tvn_serial_chain.h"

#include <QDateTime>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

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

 public:
  explicit TenvaroDesktopPageState(QObject *parent = nullptr);
  ~TenvaroDesktopPageState() override;

  void classBegin() override {}
  void componentComplete() override { initState(); }

  // Start of the page: the 1 s clock runs from here on.
  void initState();
  // End of the page; runs once, also from the destructor.
  void dispose();
  bool mounted() const { return m_mounted; }

  // --- diagnostics log, notices, activity marks ---------------------------
  void appendLog(const QString &message);
  void showShortcutNotice(const QString &text, bool success = false);
  void showSuccessNotice(const QString &text) { showShortcutNotice(text, true); }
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
  TvnAudioPlayer *mainPlayer() const { return m_mainPlayer.get(); }
  TvnAudioPlayer *extraPlayer() const { return m_extraPlayer.get(); }
  TvnAudioPlayer *cmPlayer() const { return m_cmPlayer.get(); }
  TvnAudioPlayer *specialPlayer() const { return m_specialPlayer.get(); }
  bool clockRunning() const { return m_clockTimer.isActive(); }

  // Tests reach the end steps through this hook: it sees each step's name.
  void setDisposeObserver(std::function<void(const QString &)> observer) { m_disposeObserver = std::move(observer); }

 signals:
  void bootChanged();
  void clockChanged();
  void logChanged();
  void noticeChanged();
  void teamsChanged();

 private:
  void disposeStep(const QString &name);
  void clearMainTrackMemory();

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
};

// Times as every screen shows them.
QString formatTime(std::chrono::microseconds duration);  // "m:ss"
QString formatClock(const QDateTime &time);              // "HH:mm"
QString formatSeconds(std::optional<double> seconds);    // "--:--" without a value
