#pragma once
// The remote's picture of its host: teams, current team, volumes, what plays,
// Stage Player, special mode and master role, with the values this remote
// has just sent and the hold-back windows that keep an older host answer
// from undoing them. A host answer is read on a worker into a
// TvnRemoteDocument and applied here on the UI thread in one state change:
// the fields are set, then `stateApplied` fires once.

#include "remote_command_effects.h"
#include "remote_device.h"
#include "tvn_json.h"
#include "tvn_settings_table.h"
#include "tvn_team.h"
#include "tvn_team_lists.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

// Team records of the last answer by a digest of their raw JSON text
// (TvnRemoteDocument::textKey), so an unchanged team of the next answer is
// the same record and nothing is rebuilt. A digest rather than the text: a
// large library's texts would be held once more beside its records.
using TvnRemoteTeamTexts = QHash<QByteArray, TvnTeamPtr>;

// One host answer, read off the UI thread.
struct TvnRemoteDocument {
  tvn::Json doc;  // the document without its `teams` and `currentTeam`
  std::optional<std::vector<TvnTeamPtr>> teams;  // when it had a `teams` list
  TvnTeamPtr currentTeam;                        // when it had a `currentTeam` object
  std::shared_ptr<const TvnRemoteTeamTexts> texts;

  // The answer's text; throws when it is no JSON object (strict UTF-8,
  // nesting bounded). Blocking: call from a worker.
  static TvnRemoteDocument read(QByteArrayView bytes, std::shared_ptr<const TvnRemoteTeamTexts> previous = {});
  // A document already decoded (a server change's verified state, tests).
  static TvnRemoteDocument fromJson(tvn::Json doc);
  // The key of a team's text in TvnRemoteTeamTexts: its length and two
  // 64-bit hashes of it.
  static QByteArray textKey(QByteArrayView text);
};

// A value sent from here and not yet confirmed, with the end of its window.
template <typename T>
struct TvnRemotePending {
  std::optional<T> value;
  std::int64_t untilMs = 0;
  bool appliesAt(std::int64_t nowMs) const { return value.has_value() && nowMs < untilMs; }
  void clear() {
    value.reset();
    untilMs = 0;
  }
};

class TvnRemoteMirror : public QObject, public TvnRemoteCommandEffects {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The remote page makes its mirror.")
  Q_PROPERTY(TvnTeamListModel *teamList READ teamList CONSTANT)
  Q_PROPERTY(TvnCutListModel *cuts READ cuts CONSTANT)
  Q_PROPERTY(TvnExtraTrackListModel *extraTracks READ extraTracks CONSTANT)
  Q_PROPERTY(int teamCount READ teamCount NOTIFY stateApplied)
  Q_PROPERTY(QString currentTeamId READ currentTeamIdText NOTIFY stateApplied)
  Q_PROPERTY(QString currentTeamName READ currentTeamName NOTIFY stateApplied)
  // The host's current team when this device does not keep it (it shows
  // all the same, marked); empty otherwise.
  Q_PROPERTY(QString offDeviceTeamId READ offDeviceTeamId NOTIFY stateApplied)
  Q_PROPERTY(QString hostName READ hostName NOTIFY stateApplied)
  Q_PROPERTY(QString hostPlatform READ hostPlatform NOTIFY stateApplied)
  Q_PROPERTY(int volMain READ volMain NOTIFY stateApplied)
  Q_PROPERTY(int volCm READ volCm NOTIFY stateApplied)
  Q_PROPERTY(QString cmRepeat READ cmRepeat NOTIFY stateApplied)
  Q_PROPERTY(int specialVolume READ specialVolume NOTIFY stateApplied)
  Q_PROPERTY(int extraTrackFadeOutSeconds READ extraTrackFadeOutSeconds NOTIFY stateApplied)
  Q_PROPERTY(int extraTrackPlayedThresholdPercent READ extraTrackPlayedThresholdPercent NOTIFY stateApplied)
  Q_PROPERTY(int extraTrackPlayedVisibleMinutes READ extraTrackPlayedVisibleMinutes NOTIFY stateApplied)
  Q_PROPERTY(QString activeOverlay READ activeOverlayText NOTIFY stateApplied)
  Q_PROPERTY(bool stagePlayerActive READ stagePlayerActive NOTIFY stateApplied)
  Q_PROPERTY(bool remoteControlAllowed READ remoteControlAllowed NOTIFY stateApplied)
  Q_PROPERTY(QString masterRemoteId READ masterRemoteId NOTIFY stateApplied)
  Q_PROPERTY(bool mainPlaying READ mainPlaying NOTIFY stateApplied)
  Q_PROPERTY(bool isCmPlaying READ isCmPlaying NOTIFY stateApplied)
  Q_PROPERTY(bool specialPlaying READ specialPlaying NOTIFY stateApplied)
  Q_PROPERTY(bool extraTrackPlaying READ extraTrackPlaying NOTIFY stateApplied)
  Q_PROPERTY(bool competitionCueActive READ competitionCueActive NOTIFY stateApplied)
  Q_PROPERTY(int activeCutIndex READ activeCutIndexOrNone NOTIFY stateApplied)
  Q_PROPERTY(QString activeExtraTrackId READ activeExtraTrackIdText NOTIFY stateApplied)
  Q_PROPERTY(QStringList playedExtraTrackIds READ playedExtraTrackIdList NOTIFY stateApplied)
  Q_PROPERTY(double mainPositionMs READ mainPositionMs NOTIFY stateApplied)
  Q_PROPERTY(double mainDurationMs READ mainDurationMs NOTIFY stateApplied)
  Q_PROPERTY(bool cutCaptureActive READ cutCaptureActive NOTIFY stateApplied)

 public:
  using Ms = std::chrono::milliseconds;
  // The windows, as long as the host needs to catch up with a local change.
  static constexpr Ms kPendingWindow{2000};
  static constexpr Ms kTeamPickHold{4000};
  static constexpr Ms kPlaybackFlagsHold{900};
  static constexpr Ms kOverlayHold{1200};
  static constexpr Ms kStagePlayerEnterHold{2000};
  static constexpr Ms kStagePlayerExitHold{3000};

  // The fields a screen shows, compared as a whole to tell whether an apply
  // changed anything.
  struct Fields {
    std::vector<TvnTeamPtr> teams;
    std::optional<QString> currentId;
    QString hostName = QStringLiteral("Tenvaro");
    QString hostStageLinkServerId;
    QString hostPlatform = QStringLiteral("desktop");
    int volMain = 100;
    int volCm = 100;
    int specialVolume = 50;
    int extraTrackFadeOutSeconds = tvn::settings::extraTrackFadeOutSeconds.fallback;
    int extraTrackPlayedThresholdPercent = tvn::settings::extraTrackPlayedThresholdPercent.fallback;
    int extraTrackPlayedVisibleMinutes = tvn::settings::extraTrackPlayedVisibleMinutes.fallback;
    QString cmRepeat = QStringLiteral("Infinity");
    std::optional<QString> activeOverlay;
    bool stagePlayerActive = false;
    bool remoteControlAllowed = true;
    QString masterRemoteId;
    bool mainPlaying = false;
    bool competitionCueActive = false;
    bool isCmPlaying = false;
    bool specialPlaying = false;
    std::optional<int> activeCutIndex;
    std::optional<QString> activeExtraTrackId;
    bool extraTrackPlaying = false;
    QSet<QString> playedExtraTrackIds;
    Ms mainPosition{0};
    Ms mainDuration{0};
    bool cutCaptureActive = false;
    std::optional<Ms> cutCaptureStart;
    Ms extraTrackPosition{0};
    Ms extraTrackDuration{0};
    Ms cmPosition{0};
    Ms cmDuration{0};
    bool operator==(const Fields &) const = default;
  };

  // What an apply leaves for its caller to start.
  struct Applied {
    bool snapshotDue = false;  // the device copy is to be written
  };

  TvnRemoteMirror(std::shared_ptr<TvnClock> clock, QObject *parent = nullptr);

  // Applies a host answer. `lastTeamsTs` is the connection's marker, the
  // fallback of the answer's own.
  Applied applyState(const TvnRemoteDocument &document, double lastTeamsTs);
  Applied applyState(const tvn::Json &document, double lastTeamsTs) {
    return applyState(TvnRemoteDocument::fromJson(document), lastTeamsTs);
  }
  // A page no longer shown keeps its mirror as it is.
  void end() { m_ended = true; }

  // --- values sent from here ------------------------------------------------
  // Each opens its window from now; a volume's team (none = any) is the
  // current team it was meant for.
  void setPendingVolMain(int value, std::optional<QString> teamId);
  void setPendingVolCm(int value, std::optional<QString> teamId);
  void setPendingSpecialVolume(int value);
  void setPendingExtraTrackFadeOutSeconds(int value);
  void setPendingExtraTrackPlayedThresholdPercent(int value);
  void setPendingExtraTrackPlayedVisibleMinutes(int value);
  void setPendingCmRepeat(const QString &value);
  void setPendingLocalTeam(TvnTeamPtr team);
  // A team picked here: current at once, and an older answer naming another
  // team does not take it back for 4 s.
  void pickTeam(const QString &teamId);
  void holdPlaybackFlags();
  void holdOverlay();
  // The Stage Player opened or left here: shown at once, and the host's
  // older answers do not undo it for a while.
  void enterStagePlayerHere();
  void leaveStagePlayerHere();
  // --- edits made here --------------------------------------------------------
  // One cut of the current team replaced and the team stamped now. Not held:
  // an answer made before the host applied it shows the old cut once more.
  // False when there is no current team or no cut at `index`.
  bool replaceCurrentSegment(int index, const TvnSegment &cut);
  // A changed team shown at once and held until the host's copy equals it,
  // 2 s at most; it becomes current when no team was.
  void replaceCurrentTeam(TvnTeamPtr team);
  // The current team with another main program active: the main track's
  // position and length start over and no cut is active.
  void showMainProgramHere(TvnTeamPtr team);
  // A special mode opened (or closed, none) here: shown at once, its player
  // stopped, and held against older answers.
  void showSpecialModeHere(std::optional<QString> mode);
  TvnTeamPtr teamById(const QString &id) const;

  // A server change: every pending value, pick and window goes; the mirror's
  // teams and current team are emptied for the next document.
  void forgetHost(bool clearActiveMarks);

  // --- commands sent from here ----------------------------------------------
  bool applyOptimisticCommand(const QString &action, const tvn::Json &arguments) override;

  // --- the small operations -------------------------------------------------
  std::vector<TvnTeamPtr> overlayPendingLocalTeam(const std::vector<TvnTeamPtr> &teams, std::int64_t nowMs);
  static bool teamSnapshotsMatch(const TvnTeamPtr &a, const TvnTeamPtr &b);
  static std::vector<TvnTeamPtr> replaceRemoteTeamVolumes(const std::vector<TvnTeamPtr> &teams,
                                                          const std::optional<QString> &teamId,
                                                          std::optional<int> volMain, std::optional<int> volCm);
  static Ms durationFromSeconds(const tvn::Json &value);
  static QSet<QString> readPlayedExtraTrackIds(const tvn::Json &value);
  // A number rounded half away from zero, else its text as an integer, else the fallback.
  static std::int64_t readInt(const tvn::Json &value, std::int64_t fallback);
  bool pendingMainVolumeApplies(const std::optional<QString> &teamId, std::int64_t nowMs) const;
  bool pendingCmVolumeApplies(const std::optional<QString> &teamId, std::int64_t nowMs) const;

  // The device selection of standalone mode; the visible teams follow it.
  void setDeviceSelection(std::optional<QSet<QString>> ids);
  // `tvnTeamsForDeviceSelection` of the mirrored teams.
  std::vector<TvnTeamPtr> visibleTeams() const;
  QString offDeviceTeamId() const;
  // The current team among the visible ones; none when hidden.
  TvnTeamPtr currentTeam() const;

  // --- reading ---------------------------------------------------------------
  const Fields &fields() const { return m_f; }
  const std::vector<TvnTeamPtr> &teams() const { return m_f.teams; }
  const std::optional<QString> &currentId() const { return m_f.currentId; }
  double snapshotTeamsTs() const { return m_snapshotTeamsTs; }
  const TvnRemotePending<int> &pendingVolMain() const { return m_pendingVolMain; }
  const std::optional<QString> &pendingCurrentId() const { return m_pendingCurrentId; }
  TvnTeamPtr pendingLocalTeam() const { return m_pendingLocalTeam.value.value_or(nullptr); }
  bool anyPlaying() const { return m_f.mainPlaying || m_f.isCmPlaying || m_f.specialPlaying; }
  // The team records the last answer was read with.
  std::shared_ptr<const TvnRemoteTeamTexts> teamTexts() const { return m_teamTexts; }

  TvnTeamListModel *teamList() { return &m_teamList; }
  TvnCutListModel *cuts() { return &m_cuts; }
  TvnExtraTrackListModel *extraTracks() { return &m_extraTracks; }
  int teamCount() const { return int(visibleTeams().size()); }
  QString currentTeamIdText() const { return m_f.currentId.value_or(QString()); }
  QString currentTeamName() const;
  QString hostName() const { return m_f.hostName; }
  QString hostStageLinkServerId() const { return m_f.hostStageLinkServerId; }
  QString hostPlatform() const { return m_f.hostPlatform; }
  int volMain() const { return m_f.volMain; }
  int volCm() const { return m_f.volCm; }
  QString cmRepeat() const { return m_f.cmRepeat; }
  int specialVolume() const { return m_f.specialVolume; }
  int extraTrackFadeOutSeconds() const { return m_f.extraTrackFadeOutSeconds; }
  int extraTrackPlayedThresholdPercent() const { return m_f.extraTrackPlayedThresholdPercent; }
  int extraTrackPlayedVisibleMinutes() const { return m_f.extraTrackPlayedVisibleMinutes; }
  QString activeOverlayText() const { return m_f.activeOverlay.value_or(QString()); }
  bool stagePlayerActive() const { return m_f.stagePlayerActive; }
  bool stagePlayerEntering() const { return m_stagePlayerEntering; }
  bool remoteControlAllowed() const override { return m_f.remoteControlAllowed; }
  QString masterRemoteId() const override { return m_f.masterRemoteId; }
  bool mainPlaying() const { return m_f.mainPlaying; }
  bool isCmPlaying() const { return m_f.isCmPlaying; }
  bool specialPlaying() const { return m_f.specialPlaying; }
  bool extraTrackPlaying() const { return m_f.extraTrackPlaying; }
  bool competitionCueActive() const { return m_f.competitionCueActive; }
  int activeCutIndexOrNone() const { return m_f.activeCutIndex.value_or(-1); }
  QString activeExtraTrackIdText() const { return m_f.activeExtraTrackId.value_or(QString()); }
  QStringList playedExtraTrackIdList() const;
  double mainPositionMs() const { return double(m_f.mainPosition.count()); }
  double mainDurationMs() const { return double(m_f.mainDuration.count()); }
  bool cutCaptureActive() const { return m_f.cutCaptureActive; }

 signals:
  // One per apply or local change that moved a shown value.
  void stateApplied();

 private:
  // The effects of commands sent from here, one row per command.
  friend struct TvnRemoteOptimisticStep;

  std::int64_t nowMs() const { return m_clock->epochMilliseconds(); }
  std::int64_t windowFromNow(Ms length) const { return nowMs() + length.count(); }
  // Ends a state change: the lists follow the fields, and the signal fires
  // when anything shown moved.
  void publish(const Fields &before);

  std::shared_ptr<TvnClock> m_clock;
  bool m_ended = false;
  Fields m_f;
  std::optional<QSet<QString>> m_deviceSelection;
  std::shared_ptr<const TvnRemoteTeamTexts> m_teamTexts;
  double m_snapshotTeamsTs = 0;

  TvnRemotePending<int> m_pendingVolMain;
  std::optional<QString> m_pendingVolMainTeamId;
  TvnRemotePending<int> m_pendingVolCm;
  std::optional<QString> m_pendingVolCmTeamId;
  TvnRemotePending<int> m_pendingSpecialVolume;
  TvnRemotePending<int> m_pendingExtraTrackFadeOutSeconds;
  TvnRemotePending<int> m_pendingExtraTrackPlayedThresholdPercent;
  TvnRemotePending<int> m_pendingExtraTrackPlayedVisibleMinutes;
  TvnRemotePending<QString> m_pendingCmRepeat;
  TvnRemotePending<TvnTeamPtr> m_pendingLocalTeam;
  std::optional<QString> m_pendingCurrentId;
  std::optional<std::int64_t> m_pendingCurrentIdAtMs;
  std::int64_t m_playbackFlagsHeldUntilMs = 0;
  std::int64_t m_overlayHeldUntilMs = 0;
  bool m_stagePlayerEntering = false;
  std::int64_t m_stagePlayerEnterHoldUntilMs = 0;
  std::int64_t m_stagePlayerExitHoldUntilMs = 0;

  TvnTeamListModel m_teamList;
  TvnCutListModel m_cuts;
  TvnExtraTrackListModel m_extraTracks;
};
