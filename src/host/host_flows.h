#pragma once
// The host's sequences that span rooms, each written as one function in the
// order the host runs it: the boot, applying a state document, selecting a
// team or a program, a team edit (new record, stamp, replace, save, peer
// event, push), volumes, the global pause, and the end of the page. The
// longer flow groups are classes of their own, made and owned here: seasons,
// sync passes with peers, song takes, team packages.

#include "cut_commits.h"
#include "host_rooms.h"
#include "package_flows.h"
#include "season_flows.h"
#include "song_take_flows.h"
#include "state_intake.h"
#include "sync_pass_flows.h"
#include "tvn_team.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class TvnHostKeyboard;
struct TvnSeasonArchive;

struct TvnTeamSectionRead;

// What applying one peer event came to: team data changed, nothing to change,
// or an error (the sender offers the event again).
enum class TvnStageLinkApplyResult { applied, ignored, failed };
class TvnRemoteCommandRegistry;

class TvnHostFlows : public QObject, public TvnHostStateIntake, public TvnCutCommits {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its flows.")
  Q_PROPERTY(TvnSeasonFlows *seasonFlows READ seasonFlows CONSTANT)
  Q_PROPERTY(TvnSyncPassFlows *syncPassFlows READ syncPassFlows CONSTANT)
  Q_PROPERTY(TvnSongTakeFlows *songTakeFlows READ songTakeFlows CONSTANT)

 public:
  // The rooms may still be under construction: nothing is called before start.
  explicit TvnHostFlows(TvnHostRooms rooms, QObject *parent = nullptr);

  TvnSeasonFlows *seasonFlows() { return &m_seasonFlows; }
  TvnSyncPassFlows *syncPassFlows() { return &m_syncPassFlows; }
  TvnSongTakeFlows *songTakeFlows() { return &m_songTakeFlows; }
  TvnPackageFlows *packageFlows() { return &m_packageFlows; }

  // --- boot and end --------------------------------------------------------
  void startBoot();
  QCoro::Task<> bootstrapWithSettings();
  QCoro::Task<> bootstrapRuntime();
  QCoro::Task<> loadDesktopSettings();
  QCoro::Task<> loadLocalState();
  // The end of the page, in its order; each step's name goes to the observer.
  void dispose(TvnHostKeyboard &keyboard, const std::function<void(const QString &)> &observer);
  bool mounted() const override { return !m_ended; }

  // --- state documents -------------------------------------------------------
  void applyStateData(const tvn::Json &document, const QString &source, bool preservePlayback = false) override;
  // The same with the document's team list already made into records
  // (`teamRecords`, the list the document then lacks).
  void applyStateData(const tvn::Json &document, const QString &source, bool preservePlayback,
                      const std::vector<TvnTeamPtr> *teamRecords);
  QCoro::Task<> applyNativePushState(tvn::Json body) override;

  // --- commands of POST /api/cmd that run across rooms (remote_command_flows.cpp)
  void registerRemoteCommands(TvnRemoteCommandRegistry &commands);

  // --- teams ---------------------------------------------------------------------
  Q_INVOKABLE void selectTeam(const QString &id);
  Q_INVOKABLE void selectMainProgram(const QString &teamId, const QString &programId);
  void replaceCurrentTeam(const TvnTeamPtr &team) override;
  QCoro::Task<> createTeamFromCoaches();
  QCoro::Task<> editTeamCategory(TvnTeamPtr team);
  QCoro::Task<> deleteTeamFromCoaches(TvnTeamPtr team);
  Q_INVOKABLE void reorderTeams(int oldIndex, int newIndex);
  // The Stage Player's team sheet; the team tapped there is selected.
  QCoro::Task<> openCompetitionTeams();
  QCoro::Task<> togglePauseResetMode();
  QCoro::Task<> importCountmasterTrack(TvnTeamPtr team);
  // The count-master picker over the runtime folder's shared files; the pick
  // goes to the team the picker was opened for.
  QCoro::Task<> pickCountmasterTrack();
  Q_INVOKABLE void clearCountmasterTrack();
  QCoro::Task<> recoverMissingExtraTracksFromLibrary(std::optional<QString> teamId = std::nullopt);

  // --- events from peers (peer_flows.cpp) ----------------------------------------
  // One batch from a paired host: the reply object with acknowledgements and outcomes.
  QCoro::Task<tvn::Json> receiveStageLinkEvents(tvn::Json body, QString senderAddress);
  QCoro::Task<TvnStageLinkApplyResult> applyStageLinkEvent(tvn::Json event, std::optional<QString> peer);
  // Merges a peer's version of a cut into the team's program; true when the
  // team list changed.
  bool mergeIncomingStageLinkCut(const QString &teamId, TvnSegment cut, int index, std::optional<QString> programId);
  QCoro::Task<> applyDeferredStageLinkEventsIfIdle();
  void scheduleStageLinkNotice();
  QCoro::Task<> resolvePendingStageLinkCutConflicts();

  // --- playback --------------------------------------------------------------
  Q_INVOKABLE void setMainVolume(int value, const QString &teamId = {});
  Q_INVOKABLE void setCmVolume(int value, const QString &teamId = {});
  QCoro::Task<> pushVolumes(QSet<QString> teamIds);
  Q_INVOKABLE void pausePlaybackGlobal(bool preserveMainPosition = false);
  // The global pause; while a cut capture runs it only finishes the capture
  // (pausing the players, keeping the position) and completes with it.
  QCoro::Task<> pausePlayback(bool preserveMainPosition);
  // The main track ended during a capture: it ends at the track's length and
  // the music is not paused.
  void finishCaptureAtTrackEnd(std::chrono::microseconds length);

  // --- the cut commands' commit roads ------------------------------------------
  void commitCurrentCutList(const TvnTeamPtr &team, const TvnSegment &cut, int index,
                            const QString &programId) override;
  QCoro::Task<> commitRemoteTeamEdit(TvnTeamPtr team, QString eventType, tvn::Json payload) override;
  void queueStageLinkEvent(const QString &type, const tvn::Json &payload, const QString &teamId) override;
  QCoro::Task<> pushTeamsState() override;
  QString stageLinkServerId() const override;
  Q_INVOKABLE void openCompetitionCountmaster();
  // Leaves the Stage Player for the cut list; the player item leads back.
  Q_INVOKABLE void openCompetitionCuts();
  QCoro::Task<> pickSpecialFolder(QString kind);
  QCoro::Task<> resetSpecialFolder(QString kind);

 signals:
  void snackBar(const QString &text, int durationMs);

 private:
  friend class TvnPackageFlows;
  // The peer events' season step reaches the season flows by this name.
  QCoro::Task<> archiveAndResetSeason(TvnTeamPtr team, bool announce, QString newSeasonLabel, double newSeasonEpoch,
                                      std::optional<QString> archiveLabel = std::nullopt,
                                      std::optional<QString> sourceName = std::nullopt) {
    return m_seasonFlows.archiveAndResetSeason(std::move(team), announce, std::move(newSeasonLabel), newSeasonEpoch,
                                               std::move(archiveLabel), std::move(sourceName));
  }
  // The rooms' sections of a state document, each read by its room.
  TvnTeamSectionRead applyStateSections(const tvn::Json &document, const QString &source, bool preservePlayback,
                                        bool peerSyncSection, const std::vector<TvnTeamPtr> *teamRecords = nullptr);
  void applySelectedTeam(const QString &id, int generation);
  // The effect of one event's type on the team list; true when it changed.
  bool applyStageLinkEffect(const QString &type, const QString &teamId, const tvn::Json &payload,
                            std::optional<double> marker);
  void setTeamVolume(bool main, int value, const QString &teamId);
  QCoro::Task<> loadCountmasterTrack();

  TvnHostRooms m_rooms;
  bool m_bootStarted = false;
  bool m_ended = false;
  // A count-master pick runs (its picker is open or about to open).
  bool m_countmasterPicking = false;
  TvnSeasonFlows m_seasonFlows;
  TvnSyncPassFlows m_syncPassFlows;
  TvnSongTakeFlows m_songTakeFlows;
  TvnPackageFlows m_packageFlows;
};

namespace tvn::flows {
// Items named in `order` first, each once at its first mention, then the
// rest in their previous order: how a received order of teams or cuts lands.
template <typename T, typename Key>
std::vector<T> orderedBy(const std::vector<T> &items, const QStringList &order, Key key) {
  // Each name takes the first item of that key not taken yet; the places of
  // each key are looked up, not searched, as a library holds thousands of teams.
  QHash<QString, std::vector<std::size_t>> places;
  for (std::size_t i = 0; i < items.size(); ++i) places[key(items[i])].push_back(i);
  QHash<QString, std::size_t> used;
  std::vector<T> out;
  out.reserve(items.size());
  std::vector<bool> taken(items.size(), false);
  for (const QString &name : order) {
    const auto at = places.constFind(name);
    if (at == places.cend()) continue;
    std::size_t &next = used[name];
    if (next >= at->size()) continue;
    const std::size_t i = (*at)[next++];
    taken[i] = true;
    out.push_back(items[i]);
  }
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!taken[i]) out.push_back(items[i]);
  return out;
}
}  // namespace tvn::flows
