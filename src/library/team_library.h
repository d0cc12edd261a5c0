#pragma once
// The team library room: the teams in library order, the current team and its
// selection, the library folder with its stored track texts, the extra-track
// rebuild, the season archive index, and the lists the screens show.

#include "team_dialogs.h"
#include "team_source.h"
#include "tvn_season_archive.h"
#include "tvn_team_lists.h"
#include "tvn_library_paths.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <optional>
#include <vector>

class TvnLogSink;
class TvnRuntimeFolder;

// What reading the team section of a state document did.
struct TvnTeamSectionRead {
  bool hasTeams = false;
  // The document's current id, when it was taken over.
  std::optional<QString> takenCurrentId;
};

class TvnTeamLibrary : public QObject, public TvnTeamSource {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its team library.")
  Q_PROPERTY(TvnTeamListModel *teamList READ teamList CONSTANT)
  Q_PROPERTY(TvnCutListModel *cuts READ cuts CONSTANT)
  Q_PROPERTY(TvnExtraTrackListModel *extraTracks READ extraTracks CONSTANT)
  Q_PROPERTY(int teamCount READ teamCount NOTIFY teamsChanged)
  Q_PROPERTY(QString currentTeamId READ currentTeamId NOTIFY currentTeamChanged)
  Q_PROPERTY(QString currentTeamName READ currentTeamName NOTIFY currentTeamChanged)
  Q_PROPERTY(bool teamReorderMode READ teamReorderMode NOTIFY teamReorderModeChanged)
  Q_PROPERTY(int seasonArchiveCount READ seasonArchiveCount NOTIFY seasonArchivesChanged)

 public:
  TvnTeamLibrary(TvnLogSink &log, TvnRuntimeFolder &runtime, QObject *parent = nullptr);

  // --- the team source ---------------------------------------------------
  const std::vector<TvnTeamPtr> &teams() const override { return m_teams; }
  std::optional<QString> currentId() const override { return m_currentId; }
  TvnTeamPtr teamById(const std::optional<QString> &id) const override;
  TvnTeamPtr currentTeam() const override;
  QCoro::Task<std::optional<QString>> resolveLibraryFile(std::optional<QString> storedTrack) override;
  QString relativeTrackPath(const QString &file) const override;
  const TvnTeamsText &teamsText() const override;

  std::vector<TvnMainProgram> availableMainPrograms(const TvnTeamPtr &team) const;
  QString localTeamsFingerprint() const;
  static QString teamsFingerprintFromJson(const tvn::Json &teams);

  // --- changes -------------------------------------------------------------
  // A new list, and a new current id where given; the current id then names a
  // team of the list or the first one.
  void setTeams(std::vector<TvnTeamPtr> teams);
  void setTeamsAndCurrent(std::vector<TvnTeamPtr> teams, std::optional<QString> currentId);
  void setCurrentId(std::optional<QString> id);
  // Puts the record in place of the team with its id (no stamp).
  void putTeam(const TvnTeamPtr &team);
  // Stamps the record and puts it in place; true when the current team's main
  // track changed with it.
  bool replaceCurrentTeam(const TvnTeamPtr &team);
  // A selection: the new current id, remembered as pending; the generation it
  // returns tells later steps whether they are still the newest selection.
  int beginTeamSelection(const QString &id);
  int nextSelectionGeneration() { return ++m_teamSelectionGeneration; }
  bool selectionStillCurrent(const QString &id, int generation) const;
  void clearPendingCurrentId(const QString &id);
  bool reorderTeams(int oldIndex, int newIndex);
  // When the order of the teams in force was made and by which host; none
  // until one was made or received with a stamp.
  const std::optional<TvnEditStamp> &teamsOrdered() const { return m_teamsOrdered; }
  void setTeamsOrdered(std::optional<TvnEditStamp> stamp) { m_teamsOrdered = std::move(stamp); }
  Q_INVOKABLE void toggleTeamReorderMode();
  void removeTeam(const QString &id);
  void addTeam(const TvnTeamPtr &team);

  // The team section of a state document: "teams" and "currentId" (with the
  // 4 s pending-selection rule).
  // `records`, when given, are the document's team list already made into
  // records; the document's own "teams" is then not read.
  TvnTeamSectionRead readState(const tvn::Json &document, const std::vector<TvnTeamPtr> *records = nullptr);
  void writeState(tvn::Json &document) const;

  // --- the library folder ------------------------------------------------
  void rememberTrackFile(const QString &storedTrack, const std::optional<QString> &file);
  void clearTrackFileCache() { m_trackFileCache.clear(); }
  QCoro::Task<QString> copyPickedNewTeamTrackToLocalStore(QString sourcePath, QString teamName);
  QCoro::Task<QString> copyPickedMainProgramTrackToLocalStore(QString sourcePath, QString teamName, QString programName);
  QCoro::Task<QString> copyPickedExtraTrackToLocalStore(QString sourcePath, QString teamName, QString extraName);
  QCoro::Task<QString> copyPickedCountmasterTrackToLocalStore(QString sourcePath, TvnTeamPtr team);
  QCoro::Task<std::vector<TvnCountmasterTrackEntry>> listCountmasterFiles(QString folder);
  // The audio files of a special folder: the chosen folder, else the runtime
  // folder's own.
  QCoro::Task<QStringList> findSpecialTracks(QString kind, QString chosenFolder) override;
  // Removes the staging folders ".tvn-import-*" that an import interrupted by
  // a crash left in the library root, and nothing else. A folder that still
  // holds files an import had moved aside stays, since they may be the only
  // copy; the log names it.
  QCoro::Task<> removeLeftoverImportFolders();
  QCoro::Task<std::vector<TvnExtraTrack>> resolveExtraTrackDrafts(QString teamName, std::vector<TvnExtraTrackDraft> rows);
  QCoro::Task<std::vector<TvnMainProgram>> resolveMainProgramDrafts(TvnTeamPtr team, QString teamName,
                                                                     std::vector<TvnMainProgramDraft> rows);

  // --- extra-track rebuild -----------------------------------------------
  // Adds extra tracks found only as files; gives how many were added, or
  // nothing when no team changed.
  QCoro::Task<std::optional<int>> recoverMissingExtraTracksFromLibrary(std::optional<QString> teamId = std::nullopt);
  QCoro::Task<std::vector<TvnExtraTrack>> discoverExtraTracksForTeam(TvnTeamPtr team);
  static TvnTeamPtr mergeRecoveredExtraTracks(const TvnTeamPtr &team, const std::vector<TvnExtraTrack> &found);
  static QString recoveredExtraTrackId(const QString &name, const QString &track);
  static bool extraTracksEqual(const std::vector<TvnExtraTrack> &a, const std::vector<TvnExtraTrack> &b);

  // --- season archives -----------------------------------------------------
  void loadSettings();
  const std::vector<TvnSeasonArchive> &seasonArchives() const { return m_seasonArchives; }
  int seasonArchiveCount() const { return int(m_seasonArchives.size()); }
  int seasonArchiveCountFor(const QString &teamId) const;
  // A team's archives, newest first; a new list.
  std::vector<TvnSeasonArchive> seasonArchivesForTeam(const QString &teamId) const;
  // Writes the whole index, compact, under tvn_season_archives.
  void saveSeasonArchiveIndex();
  // Appends an entry, or removes every entry with the id; both save the index.
  void addSeasonArchive(const TvnSeasonArchive &archive);
  void removeSeasonArchives(const QString &archiveId);
  // "Saison Y/Y+1" for the season running now (1 July to 30 June), and the one before.
  static QString suggestedSeasonLabel();
  static QString suggestedPreviousSeasonLabel();
  // Songs, cuts or extra tracks; a count-master track alone is no season content.
  static bool teamHasSeasonContent(const TvnTeamPtr &team);

  void end() { m_ended = true; }

  // --- QML -------------------------------------------------------------------
  TvnTeamListModel *teamList() { return &m_teamList; }
  TvnCutListModel *cuts() { return &m_cuts; }
  TvnExtraTrackListModel *extraTracks() { return &m_extraTracks; }
  int teamCount() const { return int(m_teams.size()); }
  QString currentTeamId() const;
  QString currentTeamName() const;
  bool teamReorderMode() const { return m_teamReorderMode; }
  std::optional<QString> pendingCurrentId() const { return m_pendingCurrentId; }
  int teamSelectionGeneration() const { return m_teamSelectionGeneration; }

 signals:
  void teamsChanged();
  void currentTeamChanged();
  void teamReorderModeChanged();
  void seasonArchivesChanged();

 private:
  friend struct TvnTestAccess;
  // Every change of the list or the current id ends here: the lists the
  // screens show follow, and each signal fires when its value moved.
  void publish(bool listChanged);
  // Every new list of teams comes in here, so the lookup by id follows it.
  void adoptTeams(std::vector<TvnTeamPtr> teams);

  TvnLogSink &m_log;
  TvnRuntimeFolder &m_runtime;
  bool m_ended = false;
  std::vector<TvnTeamPtr> m_teams;
  QHash<QString, std::size_t> m_teamIndex;
  std::optional<QString> m_currentId;
  std::optional<TvnEditStamp> m_teamsOrdered;
  std::optional<QString> m_pendingCurrentId;
  std::optional<QDateTime> m_pendingCurrentIdAt;
  int m_teamSelectionGeneration = 0;
  QHash<QString, std::optional<QString>> m_trackFileCache;
  bool m_teamReorderMode = false;
  std::vector<TvnSeasonArchive> m_seasonArchives;
  mutable TvnTeamsText m_teamsText;
  // What the screens were last told.
  TvnTeamPtr m_publishedCurrent;
  TvnTeamListModel m_teamList;
  TvnCutListModel m_cuts;
  TvnExtraTrackListModel m_extraTracks;
};
