// The host's team library: lookups, selection, create, edit, delete, reorder
// and the fingerprint remotes compare.

#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"

#include <QRandomGenerator>
#include <algorithm>

using tvn::Json;

// Walks the list in order, so the first record with the id wins. An unset, empty or unknown id
// gives nullptr alike, which lets callers pass the raw selection and test only the result.
TvnTeamPtr TenvaroDesktopPageState::teamById(const std::optional<QString> &id) const {
  if (!id || id->isEmpty()) return nullptr;
  for (const auto &team : m_teams.teams)
    if (team->id == *id) return team;
  return nullptr;
}

// Falls back to the first team when the selection is unset or names a team no longer in the list;
// nullptr means the library is empty. The stored currentId stays as it was, so it can differ from
// the id of the team returned here.
TvnTeamPtr TenvaroDesktopPageState::currentTeam() const {
  if (const auto team = teamById(m_teams.currentId)) return team;
  return m_teams.teams.empty() ? nullptr : m_teams.teams.front();
}

std::vector<TvnMainProgram> TenvaroDesktopPageState::availableMainPrograms(const TvnTeamPtr &team) const {
  return team ? team->resolvedMainPrograms() : std::vector<TvnMainProgram>{};
}

// An extra track does not count here: a team change may go ahead while one plays, whereas
// selectMainProgram() tests that flag as well.
bool TenvaroDesktopPageState::playbackBlocksTeamChange() const {
  return m_playback.mainPlaying || m_playback.isCmPlaying || m_playback.specialPlaying;
}

// Swaps the list in and signals; it does not itself save, push or check that the selection still
// exists in the new list.
void TenvaroDesktopPageState::setTeams(std::vector<TvnTeamPtr> teams) {
  m_teams.teams = std::move(teams);
  emit teamsChanged();
}

void TenvaroDesktopPageState::setTeamsForTests(std::vector<TvnTeamPtr> teams, std::optional<QString> currentId) {
  // The selection goes in first, so that listeners to the signal from setTeams() see the new list
  // together with its matching id.
  m_teams.currentId = std::move(currentId);
  setTeams(std::move(teams));
}

void TenvaroDesktopPageState::setPlayingForTests(bool main, bool extra, bool cm, bool special) {
  m_playback.mainPlaying = main;
  m_playback.extraTrackPlaying = extra;
  m_playback.isCmPlaying = cm;
  m_playback.specialPlaying = special;
}

// Replaces whichever record has the same id, selected or not. The audio reset runs just for the
// selected team, and just when its track path differs; a new name or category leaves the loaded
// track alone.
void TenvaroDesktopPageState::replaceCurrentTeam(const TvnTeamPtr &team) {
  const TvnTeamPtr stamped = stampTeamModified(team);
  // Must be read before the list is swapped: afterwards currentTeam() would return the stamped
  // record itself and a track change could no longer be seen.
  const TvnTeamPtr current = currentTeam();
  const bool trackChanged = current && current->id == stamped->id && current->track != stamped->track;
  std::vector<TvnTeamPtr> next = m_teams.teams;
  // The list gets a new pointer instead of a change inside the old record, because teamsText()
  // spots changes by comparing pointers.
  for (auto &t : next)
    if (t->id == stamped->id) t = stamped;
  m_teams.teams = std::move(next);
  if (trackChanged) {
    clearMainTrackMemory();
    m_playback.loadedMainTrackPath.reset();
    m_teams.trackFileCache.clear();
    invalidateCompetitionTrackReady();
    if (m_playback.competitionMode) tvn::startDetached(prepareCompetitionTrack(), QStringLiteral("Stage Player track"));
  }
  emit teamsChanged();
  if (m_server.server || m_server.serverRunning) markNativeStateChanged(true);
  tvn::startDetached(saveLocalState(true), QStringLiteral("saveLocalState"));
}

// Does nothing while main, count-master or special playback runs, while a cut is being captured,
// or when the id is unknown or already selected. The state is switched here at once;
// applySelectedTeam() then resets positions and starts the slower work.
void TenvaroDesktopPageState::selectTeam(const QString &id) {
  markHostInteraction();
  if (playbackBlocksTeamChange() || m_playback.cutCaptureStart) return;
  const TvnTeamPtr team = teamById(id);
  if (!team || m_teams.currentId == id) return;
  // Each switch takes a new number, and delayed work compares its own with the latest. If this
  // switch gets 7 and the user picks another team, the counter reads 8 and the work for 7 stops.
  const int generation = ++m_teams.teamSelectionGeneration;
  m_teams.currentId = id;
  m_teams.pendingCurrentId = id;
  m_teams.pendingCurrentIdAt = TvnClock::instance().now();
  // Cleared before the signal below, so that no listener finds the previous team's track still
  // marked as ready for the new selection.
  if (m_playback.competitionMode) {
    m_playback.competitionTrackPreparing = true;
    m_playback.competitionReadyTeamId.reset();
    m_playback.competitionReadyTrackPath.reset();
  }
  m_playback.volMain = team->volMain;
  m_playback.volCm = team->volCm;
  emit teamsChanged();
  if (!m_server.serverRunning) tvn::startDetached(saveLocalState(), QStringLiteral("saveLocalState"));
  applySelectedTeam(id, generation);
}

// Second half of both selectTeam() and selectMainProgram(): the caller has already raised the
// generation and set the state, and passes in the number it took.
void TenvaroDesktopPageState::applySelectedTeam(const QString &id, int generation) {
  if (m_mounted) {
    m_playback.mainPosition = std::chrono::microseconds(0);
    m_playback.cmPosition = std::chrono::microseconds(0);
    m_playback.activeCutIndex.reset();
    m_playback.activeCutStart.reset();
    m_playback.activeCutEnd.reset();
    m_playback.smoothedAnalyzerBands.clear();
    setMainLiveAnalyzerBands({});
    ++m_playback.analyzerDelayToken;
    emit teamsChanged();
  }
  // Slots connected directly run inside the emit above and may have selected another team by now.
  // Id and generation are both tested, since a program switch raises the number while the id stays
  // the same.
  if (m_teams.teamSelectionGeneration != generation || m_teams.currentId != id) return;
  tvn::startDetached(pushCurrentTeam(id), QStringLiteral("pushCurrentTeam"));
  if (m_playback.competitionMode) {
    tvn::startDetached(prepareCompetitionTrack(), QStringLiteral("Stage Player track"));
    return;
  }
  QPointer<TenvaroDesktopPageState> self(this);
  // Waiting 120 ms lets quick clicks through the list pass without a preload for each: of three
  // selections 50 ms apart, the first two find a newer generation and return, and just the third
  // loads.
  QTimer::singleShot(120, this, [self, id, generation] {
    if (!self || !self->m_mounted) return;
    if (self->m_teams.teamSelectionGeneration != generation || self->m_teams.currentId != id) return;
    tvn::startDetached(self->preloadCurrentTeamTracks(), QStringLiteral("preload"));
  });
}

// Works on the selected team alone; a request for another team, or for a program the team does not
// have, is dropped without a signal.
void TenvaroDesktopPageState::selectMainProgram(const QString &teamId, const QString &programId) {
  markHostInteraction();
  if (m_teams.currentId != teamId) return;
  if (playbackBlocksTeamChange() || m_playback.extraTrackPlaying || m_playback.cutCaptureStart) return;
  const TvnTeamPtr team = teamById(teamId);
  if (!team) return;
  const auto programs = availableMainPrograms(team);
  if (std::none_of(programs.begin(), programs.end(), [&](const auto &p) { return p.id == programId; })) return;
  const TvnTeamPtr switched = team->withActiveProgram(programId);
  // Getting the same pointer back means the record did not change, so the loaded track and
  // positions are kept and nothing is sent.
  if (switched.get() == team.get()) return;
  const int generation = ++m_teams.teamSelectionGeneration;
  std::vector<TvnTeamPtr> next = m_teams.teams;
  // Matched by pointer, not by id: exactly the record that switched was derived from is exchanged.
  for (auto &t : next)
    if (t.get() == team.get()) t = switched;
  m_teams.teams = std::move(next);
  // The other program has its own track, so position, duration, active cut and loaded path of the
  // old one must all go before listeners are told.
  m_playback.mainPosition = std::chrono::microseconds(0);
  m_playback.mainDuration = std::chrono::microseconds(0);
  m_playback.activeCutIndex.reset();
  m_playback.activeCutStart.reset();
  m_playback.activeCutEnd.reset();
  m_playback.loadedMainTrackPath.reset();
  m_teams.trackFileCache.clear();
  emit teamsChanged();
  invalidateCompetitionTrackReady();
  Json payload = Json::object();
  payload["programId"] = programId.toStdString();
  queueStageLinkEvent(QStringLiteral("team.activeProgram"), payload, teamId);
  tvn::startDetached(pushTeamsState(), QStringLiteral("pushTeamsState"));
  applySelectedTeam(teamId, generation);
}

QCoro::Task<> TenvaroDesktopPageState::createTeamFromCoaches() {
  markHostInteraction();
  if (playbackBlocksTeamChange()) co_return;
  // The page can be destroyed while the coroutine is suspended. After each co_await self must be
  // tested before any member is read, m_mounted included, because that read goes through this.
  QPointer<TenvaroDesktopPageState> self(this);
  const auto result = co_await TvnTeamDialogs::instance().createTeam();
  if (!self || !m_mounted || !result) co_return;

  auto pending1 = copyPickedNewTeamTrackToLocalStore(result->filePath, result->name);
  const QString copy = co_await pending1;
  if (!self) co_return;
  const QString track = relativeTrackPath(copy);
  // A team needs a main track: when the copy yields no usable path, creation ends here, before any
  // extra track is copied or the list is touched.
  if (track.trimmed().isEmpty()) co_return;
  std::vector<TvnExtraTrack> extras;
  for (const auto &row : result->extraTracks) {
    if (!row.filePath || row.filePath->isEmpty()) continue;
    auto pending2 = copyPickedExtraTrackToLocalStore(*row.filePath, result->name, row.name);
    const QString extraCopy = co_await pending2;
    if (!self) co_return;
    extras.push_back({row.id, row.name.trimmed(), relativeTrackPath(extraCopy)});
  }
  if (!m_mounted) co_return;

  auto team = std::make_shared<TvnTeam>();
  // The id is the time in milliseconds followed by a random number, both in base 36. The bound
  // 46656 is 36 to the power of 3, so the random part is at most 46655 and fits in three digits.
  team->id = tvn::toBase36(std::uint64_t(TvnClock::instance().epochMilliseconds())) +
             tvn::toBase36(QRandomGenerator::global()->bounded(46656u));
  team->name = result->name;
  team->category = result->category;
  team->club = result->club;
  team->musicSetup = result->musicSetup;
  team->track = track;
  team->extraTracks = extras;
  team->segments = {newSyncedCut()};
  TvnTeamPtr created = team;

  // The list is copied only now, after the last suspension before the swap, so teams added or
  // removed during the dialog or the file copies are respected.
  std::vector<TvnTeamPtr> next = m_teams.teams;
  next.push_back(created);
  m_teams.teams = std::move(next);
  m_teams.currentId = created->id;
  m_teams.pendingCurrentId = created->id;
  m_teams.pendingCurrentIdAt = TvnClock::instance().now();
  emit teamsChanged();
  queueStageLinkTeamSnapshot(created);
  co_await pushTeamsState();
}

// Turns dialog rows into stored tracks. A newly picked file is copied and its path replaces the
// old one; without one the row keeps its track. Rows with a blank name or no resulting path are
// dropped. The rows come by value, so references to them stay valid across the co_await.
QCoro::Task<std::vector<TvnExtraTrack>> TenvaroDesktopPageState::resolveExtraTrackDrafts(QString teamName,
                                                                                          std::vector<TvnExtraTrackDraft> rows) {
  QPointer<TenvaroDesktopPageState> self(this);
  std::vector<TvnExtraTrack> out;
  for (const auto &row : rows) {
    const QString name = row.name.trimmed();
    if (name.isEmpty()) continue;
    QString track = row.track;
    if (row.filePath && !row.filePath->isEmpty()) {
      auto pending3 = copyPickedExtraTrackToLocalStore(*row.filePath, teamName, name);
      const QString copy = co_await pending3;
      if (!self) co_return out;
      track = relativeTrackPath(copy);
    }
    if (track.trimmed().isEmpty()) continue;
    out.push_back({row.id, name, track});
  }
  co_return out;
}

QCoro::Task<std::vector<TvnMainProgram>> TenvaroDesktopPageState::resolveMainProgramDrafts(
    TvnTeamPtr team, QString teamName, std::vector<TvnMainProgramDraft> rows) {
  QPointer<TenvaroDesktopPageState> self(this);
  std::vector<TvnMainProgram> out;
  const auto existing = team->resolvedMainPrograms();
  // The limit counts rows, not results: if row 0 is blank and skipped, row 1 is still the last one
  // looked at.
  for (std::size_t i = 0; i < rows.size() && i < 2; ++i) {
    const auto &row = rows[i];
    const QString name = row.name.trimmed();
    if (name.isEmpty() && !row.hasTrack()) continue;
    QString track = row.track;
    if (row.filePath && !row.filePath->isEmpty()) {
      auto pending4 = copyPickedMainProgramTrackToLocalStore(*row.filePath, teamName, row.name);
      const QString copy = co_await pending4;
      if (!self) co_return out;
      track = relativeTrackPath(copy);
    }
    if (track.trimmed().isEmpty() || name.isEmpty()) continue;
    // Anchors carry over only if both the program id and the track path are unchanged, since they
    // belong to positions in that very track. Another path starts with empty anchors.
    TvnAnchors anchors;
    for (const auto &p : existing)
      if (p.id == row.id && p.track == track) anchors = p.eightCountAnchors;
    out.push_back({row.id, name, track, row.segments, anchors});
  }
  // A team is never left without a main program: if no row was usable, its first existing one
  // stays. This relies on resolvedMainPrograms() returning at least one entry.
  if (out.empty()) out.push_back(existing.front());
  co_return out;
}

QCoro::Task<> TenvaroDesktopPageState::editTeamCategory(TvnTeamPtr team) {
  markHostInteraction();
  if (playbackBlocksTeamChange() || !team) co_return;
  QPointer<TenvaroDesktopPageState> self(this);
  const QString teamId = team->id;
  auto pending5 = recoverMissingExtraTracksFromLibrary(teamId);
  co_await pending5;
  if (!self || !m_mounted) co_return;
  // Recovery may have replaced the record, so the dialog starts from the current one; the passed
  // team serves only if the id is no longer in the list.
  const TvnTeamPtr record = teamById(teamId) ? teamById(teamId) : team;

  TvnTeamEditRequest request;
  request.team = record;
  request.serverUrl = m_server.serverUrl;
  request.seasonArchiveCount = int(std::count_if(m_settings.seasonArchives.begin(), m_settings.seasonArchives.end(),
                                                 [&](const TvnSeasonArchive &a) { return a.teamId == teamId; }));
  request.mainProgramSlots = 2;
  auto pending6 = TvnTeamDialogs::instance().editTeam(request);
  const auto result = co_await pending6;
  if (!self || !m_mounted || !result) co_return;

  const QString name = result->name.trimmed();
  if (name.isEmpty()) {
    emit snackBar(QStringLiteral("Bitte einen Teamnamen eingeben."), 4000);
    co_return;
  }
  auto pending7 = resolveExtraTrackDrafts(name, result->extraTracks);
  const auto extras = co_await pending7;
  if (!self) co_return;
  // Whatever happened while the dialog was open, the edit applies to the
  // team's current record, and only to what the dialog edits.
  const TvnTeamPtr latest = teamById(teamId);
  if (!latest) co_return;
  auto pending8 = resolveMainProgramDrafts(latest, name, result->mainPrograms);
  const auto programs = co_await pending8;
  if (!self || !m_mounted) co_return;
  // Looked up again because copying program files suspended once more. The edit lands on this
  // record, and a team deleted in the meantime is not brought back.
  const TvnTeamPtr base = teamById(teamId);
  if (!base) co_return;

  const bool dataChanged = name != base->name.trimmed() || result->category.trimmed() != base->category.trimmed() ||
                           result->club.trimmed() != base->club.trimmed() || result->musicSetup != base->musicSetup ||
                           !extraTracksEqual(extras, base->extraTracks);
  // Comparing the JSON text catches a difference in any field that toJson() writes, and also a
  // changed order of the programs.
  auto programsText = [](const std::vector<TvnMainProgram> &list) {
    Json array = Json::array();
    for (const auto &p : list) array.push_back(p.toJson());
    return tvn::jsonToString(array);
  };
  const bool programsChanged = programsText(programs) != programsText(base->resolvedMainPrograms());
  if (!dataChanged && !programsChanged) co_return;

  const TvnTeamPtr edited = base->copyWith({.name = name,
                                            .category = result->category.trimmed(),
                                            .club = result->club.trimmed(),
                                            .musicSetup = result->musicSetup,
                                            .extraTracks = extras})
                                ->withMainPrograms(programs);
  replaceCurrentTeam(edited);
  // Fetched again by id, because replaceCurrentTeam() stored a stamped record and edited itself
  // lacks that stamp.
  queueStageLinkTeamSnapshot(teamById(teamId));
  co_await pushTeamsState();
  if (!self || !m_mounted) co_return;
  if (m_playback.competitionMode) {
    auto preparing = prepareCompetitionTrack();
    co_await preparing;
  } else {
    auto preloading = preloadCurrentTeamTracks();
    co_await preloading;
  }
}

// Nothing is removed until the dialog is confirmed. The remaining list is then built from the
// current teams, and the selection moves to the first one left only if the deleted team was
// selected.
QCoro::Task<> TenvaroDesktopPageState::deleteTeamFromCoaches(TvnTeamPtr team) {
  markHostInteraction();
  if (playbackBlocksTeamChange() || !team) co_return;
  QPointer<TenvaroDesktopPageState> self(this);
  auto pending9 = TvnTeamDialogs::instance().confirmDelete(team);
  const bool confirmed = co_await pending9;
  if (!self || !m_mounted || !confirmed) co_return;
  const bool wasCurrent = m_teams.currentId == team->id;
  std::vector<TvnTeamPtr> next;
  for (const auto &t : m_teams.teams)
    if (t->id != team->id) next.push_back(t);
  m_teams.teams = std::move(next);
  if (wasCurrent) {
    if (m_teams.teams.empty())
      m_teams.currentId.reset();
    else
      m_teams.currentId = m_teams.teams.front()->id;
  }
  emit teamsChanged();
  co_await pushTeamsState();
}

void TenvaroDesktopPageState::reorderTeams(int oldIndex, int newIndex) {
  markHostInteraction();
  const int count = int(m_teams.teams.size());
  if (oldIndex == newIndex || oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count) return;
  std::vector<TvnTeamPtr> next = m_teams.teams;
  const TvnTeamPtr moved = next[std::size_t(oldIndex)];
  // newIndex is the final position, counted after the removal. Moving 0 to 2 in A, B, C first
  // leaves B, C, then inserts at 2 and gives B, C, A.
  next.erase(next.begin() + oldIndex);
  next.insert(next.begin() + newIndex, moved);
  m_teams.teams = std::move(next);
  emit teamsChanged();
  Json order = Json::array();
  for (const auto &t : m_teams.teams) order.push_back(t->id.toStdString());
  Json payload = Json::object();
  payload["order"] = order;
  queueStageLinkEvent(QStringLiteral("teams.reorder"), payload);
  tvn::startDetached(pushTeamsState(), QStringLiteral("pushTeamsState"));
}

void TenvaroDesktopPageState::toggleTeamReorderMode() {
  if (m_teams.teams.size() < 2) return;
  m_teams.teamReorderMode = !m_teams.teamReorderMode;
  emit teamsChanged();
}

// Two libraries match when their teams have the same content, whatever their order or change
// times. The time keys are dropped from the top level of each team only; nested ones still count.
// Input that is no array gives the text of an empty list.
QString TenvaroDesktopPageState::teamsFingerprintFromJson(const Json &teams) {
  std::vector<Json> maps;
  if (teams.is_array())
    for (const auto &entry : teams) {
      if (!entry.is_object()) continue;
      Json copy = entry;
      for (const char *key : {"teamModified", "modified", "_modified", "_ts"}) copy.erase(key);
      maps.push_back(std::move(copy));
    }
  // Sorts by id, by name where there is no id, and by an empty key where both are absent; the
  // stable sort keeps entries with equal keys in their given order.
  auto sortKey = [](const Json &m) {
    if (const auto it = m.find("id"); it != m.end()) return tvn::jsonValueText(*it);
    if (const auto it = m.find("name"); it != m.end()) return tvn::jsonValueText(*it);
    return QString();
  };
  std::stable_sort(maps.begin(), maps.end(),
                   [&](const Json &a, const Json &b) { return QString::compare(sortKey(a), sortKey(b)) < 0; });
  Json list = Json::array();
  for (auto &m : maps) list.push_back(std::move(m));
  return tvn::jsonToString(list);
}

const TvnTeamsText &TenvaroDesktopPageState::teamsText() const {
  // Team records never change in place: the same pointers in the same order
  // are the same library, so the texts are made again only after a change.
  auto &cache = m_teamsText;
  // Sizes must be compared first, as std::equal with three iterators reads as many entries from
  // the second list as the first one has.
  const bool same = cache.valid && cache.teams.size() == m_teams.teams.size() &&
                    std::equal(cache.teams.begin(), cache.teams.end(), m_teams.teams.begin());
  if (same) return cache;
  Json list = Json::array();
  for (const auto &team : m_teams.teams) list.push_back(team->toJson());
  // Keeping the pointers also keeps the old records alive, so a new record cannot turn up at a
  // freed address and pass for an old one.
  cache.teams = m_teams.teams;
  cache.teamsJson = tvn::jsonToBytes(list);
  cache.fingerprint = teamsFingerprintFromJson(list);
  // The fingerprint once more, encoded as a JSON string value for use inside a JSON document.
  cache.fingerprintJson = tvn::jsonToBytes(Json(cache.fingerprint.toStdString()));
  cache.valid = true;
  ++cache.generation;
  return cache;
}

QString TenvaroDesktopPageState::localTeamsFingerprint() const { return teamsText().fingerprint; }

// Prepares the audio, then loads the track, and stops if preparing fails. Warming up the other
// teams' tracks is started detached, so this task ends without waiting for it.
QCoro::Task<> TenvaroDesktopPageState::preloadCurrentTeamTracks() {
  ++m_preloadRuns;
  emit preloadStarted();
  QPointer<TenvaroDesktopPageState> self(this);
  const bool prepared = co_await prepareCurrentMainTrackAudio();
  if (!self || !prepared) co_return;
  co_await ensureMainTrackLoaded();
  if (!self) co_return;
  // The count-master track joins here once count-master playback exists.
  tvn::startDetached(warmAllMainTracksInBackground(), QStringLiteral("warm-up"));
}

// Unlike preloadCurrentTeamTracks() it loads nothing into the player and waits for the warm-up to
// finish. It steps back while anything plays, or while a cut or an extra track is active.
QCoro::Task<> TenvaroDesktopPageState::precacheCurrentTeamAudio() {
  if (m_teams.teams.empty()) co_return;
  if (anyPlayerPlaying() || m_playback.cutCaptureStart || m_playback.activeCutIndex || m_playback.activeExtraTrackId)
    co_return;
  QPointer<TenvaroDesktopPageState> self(this);
  const bool prepared = co_await prepareCurrentMainTrackAudio();
  if (!self || !prepared) co_return;
  co_await warmAllMainTracksInBackground();
}
