// The host's team library: lookups, the current team and its selection,
// reorder, the team section of the state document, the fingerprint remotes
// compare, and the lists the screens show.

#include "tvn_async.h"
#include "team_library.h"

#include "log_sink.h"
#include "records.h"
#include "state_values.h"
#include "tvn_clock.h"
#include "tvn_preferences.h"

#include <QSet>
#include <algorithm>
#include <utility>

using tvn::Json;

// --- the room ----------------------------------------------------------------

TvnTeamLibrary::TvnTeamLibrary(TvnLogSink &log, TvnRuntimeFolder &runtime, QObject *parent)
    : QObject(parent), m_log(log), m_runtime(runtime), m_teamList(this), m_cuts(this), m_extraTracks(this) {}

// An absent or empty id finds nothing, even if a team has an empty id. The index holds positions
// in m_teams, so the two must change together.
TvnTeamPtr TvnTeamLibrary::teamById(const std::optional<QString> &id) const {
  if (!id || id->isEmpty()) return nullptr;
  const auto found = m_teamIndex.constFind(*id);
  return found == m_teamIndex.cend() ? nullptr : m_teams[*found];
}

// Replaces the list and rebuilds the index, but tells nobody: callers settle the current id first
// and then call publish().
void TvnTeamLibrary::adoptTeams(std::vector<TvnTeamPtr> teams) {
  m_teams = std::move(teams);
  // A sync pass looks teams up by id thousands of times; the first team of an
  // id is the one found, as a search from the front would find it.
  m_teamIndex.clear();
  m_teamIndex.reserve(qsizetype(m_teams.size()));
  for (std::size_t i = 0; i < m_teams.size(); ++i)
    if (!m_teamIndex.contains(m_teams[i]->id)) m_teamIndex.insert(m_teams[i]->id, i);
}

// Falls back to the first team when the chosen id is unset or unknown, so the id of the team
// returned can differ from currentTeamId(). Null when there are no teams.
TvnTeamPtr TvnTeamLibrary::currentTeam() const {
  if (const auto team = teamById(m_currentId)) return team;
  return m_teams.empty() ? nullptr : m_teams.front();
}

QString TvnTeamLibrary::currentTeamId() const { return m_currentId.value_or(QString()); }

QString TvnTeamLibrary::currentTeamName() const {
  const TvnTeamPtr team = currentTeam();
  return team ? team->name : QString();
}

std::vector<TvnMainProgram> TvnTeamLibrary::availableMainPrograms(const TvnTeamPtr &team) const {
  return team ? team->resolvedMainPrograms() : std::vector<TvnMainProgram>{};
}

// Ends each change of the teams or the selection: refills the three list models first, then emits,
// so that handlers read models that are already up to date. A mere change of selection passes
// false and leaves teamsChanged out.
void TvnTeamLibrary::publish(bool listChanged) {
  const TvnTeamPtr current = currentTeam();
  m_teamList.reset(m_teams, m_currentId);
  // A team without id is a team of its own; no team is none ("\n" is no id).
  const QString owner = current ? QStringLiteral("team:") + current->id : QStringLiteral("\n");
  m_cuts.apply(current ? current->activeMainProgram().segments : TvnSegments{}, owner);
  m_extraTracks.apply(current ? current->extraTracks : std::vector<TvnExtraTrack>{}, owner);
  if (listChanged) emit teamsChanged();
  // The current team's id or name, or its record, moved.
  if (current != m_publishedCurrent) {
    // Records are compared by pointer, so a new record for the same team id also counts as a
    // change of the current team.
    m_publishedCurrent = current;
    emit currentTeamChanged();
  }
}

void TvnTeamLibrary::setTeams(std::vector<TvnTeamPtr> teams) {
  adoptTeams(std::move(teams));
  publish(true);
}

// Sets the list and the id before the single publish(), so no listener sees the new teams with the
// old selection.
void TvnTeamLibrary::setTeamsAndCurrent(std::vector<TvnTeamPtr> teams, std::optional<QString> currentId) {
  adoptTeams(std::move(teams));
  m_currentId = std::move(currentId);
  publish(true);
}

void TvnTeamLibrary::setCurrentId(std::optional<QString> id) {
  if (m_currentId == id) return;
  m_currentId = std::move(id);
  publish(false);
}

// Swaps in the record wherever its id occurs. An id the library does not hold adds nothing, though
// the list is still published.
void TvnTeamLibrary::putTeam(const TvnTeamPtr &team) {
  std::vector<TvnTeamPtr> next = m_teams;
  for (auto &t : next)
    if (t->id == team->id) t = team;
  // Same ids in the same places: the index stays as it is.
  m_teams = std::move(next);
  publish(true);
}

// Stamps the record as modified and stores it. True means that the current team's track differs
// from before, in which case the remembered track files are dropped too.
bool TvnTeamLibrary::replaceCurrentTeam(const TvnTeamPtr &team) {
  const TvnTeamPtr stamped = tvn::records::stampTeamModified(team);
  // Read before putTeam(), which would make the old track unavailable for the comparison.
  const TvnTeamPtr current = currentTeam();
  const bool trackChanged = current && current->id == stamped->id && current->track != stamped->track;
  if (trackChanged) m_trackFileCache.clear();
  putTeam(stamped);
  return trackChanged;
}

// Selects at once and returns a number with which later work can ask whether it is still wanted.
// If choosing A returns 1 and then B returns 2, A's work fails selectionStillCurrent(); choosing A
// again returns 3, so the first A stays outdated.
int TvnTeamLibrary::beginTeamSelection(const QString &id) {
  const int generation = ++m_teamSelectionGeneration;
  m_pendingCurrentId = id;
  m_pendingCurrentIdAt = TvnClock::instance().now();
  m_currentId = id;
  publish(false);
  return generation;
}

bool TvnTeamLibrary::selectionStillCurrent(const QString &id, int generation) const {
  return m_teamSelectionGeneration == generation && m_currentId == id;
}

// Does nothing when another selection has become the pending one meanwhile, so late work for an
// earlier team cannot end the protection of a newer choice.
void TvnTeamLibrary::clearPendingCurrentId(const QString &id) {
  if (m_pendingCurrentId != id) return;
  m_pendingCurrentId.reset();
  m_pendingCurrentIdAt.reset();
}

// newIndex is the place the team has after the move, counted with the team already taken out. With
// A, B, C, D, moving 0 to 2 leaves B, C, D and inserts at 2, giving B, C, A, D. Equal or
// out-of-range positions change nothing and return false.
bool TvnTeamLibrary::reorderTeams(int oldIndex, int newIndex) {
  const int count = int(m_teams.size());
  if (oldIndex == newIndex || oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count) return false;
  std::vector<TvnTeamPtr> next = m_teams;
  const TvnTeamPtr moved = next[std::size_t(oldIndex)];
  next.erase(next.begin() + oldIndex);
  next.insert(next.begin() + newIndex, moved);
  setTeams(std::move(next));
  return true;
}

void TvnTeamLibrary::toggleTeamReorderMode() {
  if (m_teams.size() < 2) return;
  m_teamReorderMode = !m_teamReorderMode;
  emit teamReorderModeChanged();
}

void TvnTeamLibrary::removeTeam(const QString &id) {
  const bool wasCurrent = m_currentId == id;
  std::vector<TvnTeamPtr> next;
  for (const auto &t : m_teams)
    if (t->id != id) next.push_back(t);
  adoptTeams(std::move(next));
  // Runs after adoptTeams(), so front() is the first of the teams that are left. Removing a team
  // that is not current keeps the selection.
  if (wasCurrent) m_currentId = m_teams.empty() ? std::nullopt : std::optional<QString>(m_teams.front()->id);
  publish(true);
}

// Appends the team and selects it. It is also marked as pending, so that readState() does not let
// a document naming another team take the selection away in the next moments.
void TvnTeamLibrary::addTeam(const TvnTeamPtr &team) {
  std::vector<TvnTeamPtr> next = m_teams;
  next.push_back(team);
  adoptTeams(std::move(next));
  m_currentId = team->id;
  m_pendingCurrentId = team->id;
  m_pendingCurrentIdAt = TvnClock::instance().now();
  publish(true);
}

// The key is trimmed, so lookups must trim as well. An absent file is stored too, which keeps a
// track known to have none apart from a track without an entry.
void TvnTeamLibrary::rememberTrackFile(const QString &storedTrack, const std::optional<QString> &file) {
  m_trackFileCache.insert(storedTrack.trimmed(), file);
}

// A document read back mostly brings the very teams the library holds. A
// record with the same values is kept in place of its new twin: it keeps its
// texts, the list joined from them stays valid when nothing changed at all,
// and the twin's memory is freed at once.
namespace {
class HeldRecords {
 public:
  // Stores pointers to the elements of `held`, so that vector must stay unchanged as long as
  // keep() is used. When an id occurs twice, the last record is the one remembered.
  explicit HeldRecords(const std::vector<TvnTeamPtr> &held) {
    m_byId.reserve(qsizetype(held.size()));
    for (const auto &team : held) m_byId.insert(team->id, &team);
  }
  TvnTeamPtr keep(TvnTeamPtr incoming) const {
    const auto it = m_byId.constFind(incoming->id);
    if (it != m_byId.cend() && (**it)->sameValues(*incoming)) return **it;
    return incoming;
  }

 private:
  QHash<QString, const TvnTeamPtr *> m_byId;
};
}  // namespace

// Takes over the team section of a document. Given `records` stand in for its "teams" array, while
// the order stamp and current id still come from the document. With neither records nor an array,
// the teams and their order stamp stay as they are.
TvnTeamSectionRead TvnTeamLibrary::readState(const Json &document, const std::vector<TvnTeamPtr> *records) {
  using tvn::state::valueOf;
  TvnTeamSectionRead read;
  const Json &teamsValue = valueOf(document, "teams");
  read.hasTeams = records || teamsValue.is_array();
  if (read.hasTeams) {
    std::vector<TvnTeamPtr> incoming;
    const HeldRecords held(m_teams);
    auto take = [&](TvnTeamPtr team) {
      if (team->id == QLatin1String("debug-lightning")) return;
      incoming.push_back(held.keep(std::move(team)));
    };
    if (records) {
      incoming.reserve(records->size());
      for (const auto &team : *records) take(team);
    } else {
      for (const auto &entry : teamsValue)
        if (entry.is_object()) take(TvnTeam::fromJson(entry));
    }
    // Only after the last take(): `held` points into m_teams, which this call replaces.
    adoptTeams(std::move(incoming));
    m_teamsOrdered = tvnReadEditStamp(document, "teamsOrderedAt", "teamsOrderedBy");
    m_trackFileCache.clear();
  }
  const QString incomingId = tvn::jsonValueText(valueOf(document, "currentId"));
  const QDateTime now = TvnClock::instance().now();
  // A selection made here moments ago wins over a document that does not know it yet.
  const bool pendingHolds = m_pendingCurrentId && m_pendingCurrentIdAt && m_pendingCurrentIdAt->msecsTo(now) < 4000 &&
                            !incomingId.isEmpty() && incomingId != *m_pendingCurrentId;
  // For example, B is chosen here and a document naming A is read 3500 ms later: B stays. At 4000
  // ms or later A is taken. A document naming B itself confirms the choice and ends the wait
  // early.
  if (!incomingId.isEmpty() && !pendingHolds) {
    m_currentId = incomingId;
    read.takenCurrentId = incomingId;
    if (m_pendingCurrentId == incomingId) {
      m_pendingCurrentId.reset();
      m_pendingCurrentIdAt.reset();
    }
  } else if (!m_currentId && !m_teams.empty()) {
    m_currentId = m_teams.front()->id;
  }
  // Whichever id won above may belong to no team in the list, for instance when the selected team
  // is gone from the document; the first team then takes its place, or none in an empty library.
  if (m_currentId && !teamById(m_currentId))
    m_currentId = m_teams.empty() ? std::nullopt : std::optional<QString>(m_teams.front()->id);
  publish(read.hasTeams);
  return read;
}

// Writes only the current id, as null when there is none, and the stamp of the team order. The
// "teams" array is not written here.
void TvnTeamLibrary::writeState(Json &document) const {
  document["currentId"] = m_currentId ? Json(m_currentId->toStdString()) : Json(nullptr);
  tvnWriteEditStamp(document, m_teamsOrdered, "teamsOrderedAt", "teamsOrderedBy");
}

// Turns the editor's rows into stored tracks, copying picked files one after the other. Rows
// without a name or without a track at the end are dropped. The parameters are taken by value
// because the coroutine still needs them after it has been suspended.
QCoro::Task<std::vector<TvnExtraTrack>> TvnTeamLibrary::resolveExtraTrackDrafts(QString teamName,
                                                                                 std::vector<TvnExtraTrackDraft> rows) {
  QPointer<TvnTeamLibrary> self(this);
  std::vector<TvnExtraTrack> out;
  for (const auto &row : rows) {
    const QString name = row.name.trimmed();
    if (name.isEmpty()) continue;
    QString track = row.track;
    if (row.filePath && !row.filePath->isEmpty()) {
      auto pending3 = copyPickedExtraTrackToLocalStore(*row.filePath, teamName, name);
      const QString copy = co_await pending3;
      // The library may have been destroyed during the copy. Its members must not be touched then,
      // so the rows finished so far are returned.
      if (!self) co_return out;
      track = relativeTrackPath(copy);
    }
    if (track.trimmed().isEmpty()) continue;
    out.push_back({row.id, name, track});
  }
  co_return out;
}

// Works like resolveExtraTrackDrafts(), but looks at the first two rows only and needs a team that
// is not null. A row is kept only when it has both a name and a track.
QCoro::Task<std::vector<TvnMainProgram>> TvnTeamLibrary::resolveMainProgramDrafts(TvnTeamPtr team, QString teamName,
                                                                                   std::vector<TvnMainProgramDraft> rows) {
  QPointer<TvnTeamLibrary> self(this);
  std::vector<TvnMainProgram> out;
  const auto existing = team->resolvedMainPrograms();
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
    // Anchors carry over only if the program with this id still has the same track. A picked file
    // stored under another path starts without anchors.
    TvnAnchors anchors;
    for (const auto &p : existing)
      if (p.id == row.id && p.track == track) anchors = p.eightCountAnchors;
    out.push_back({row.id, name, track, row.segments, anchors});
  }
  // The result always has a program: if no row qualifies, the team's first one stays. This relies
  // on resolvedMainPrograms() returning at least one.
  if (out.empty()) out.push_back(existing.front());
  co_return out;
}

// Gives equal text for lists that differ only in the order of distinct ids or in the edit stamps
// of the teams. A list with b, then a carrying "modified", yields the same as a, then b without
// it. Only stamps at the top level of a team are removed; nested ones still count. Anything but an
// array reads as an empty list.
QString TvnTeamLibrary::teamsFingerprintFromJson(const Json &teams) {
  std::vector<Json> maps;
  if (teams.is_array())
    for (const auto &entry : teams) {
      if (!entry.is_object()) continue;
      Json copy = entry;
      for (const char *key : {"teamModified", "modified", "_modified", "_ts"}) copy.erase(key);
      maps.push_back(std::move(copy));
    }
  // Teams without an id sort by name, and those with neither come first under the empty text.
  auto sortKey = [](const Json &m) {
    if (const auto it = m.find("id"); it != m.end()) return tvn::jsonValueText(*it);
    if (const auto it = m.find("name"); it != m.end()) return tvn::jsonValueText(*it);
    return QString();
  };
  // Entries with equal keys keep their order from the input, so for those the order still shows in
  // the fingerprint. teamsText() must sort by the same rule for both fingerprints to agree.
  std::stable_sort(maps.begin(), maps.end(),
                   [&](const Json &a, const Json &b) { return QString::compare(sortKey(a), sortKey(b)) < 0; });
  Json list = Json::array();
  for (auto &m : maps) list.push_back(std::move(m));
  return tvn::jsonToString(list);
}

const TvnTeamsText &TvnTeamLibrary::teamsText() const {
  // Team records never change in place: the same pointers in the same order
  // are the same library, so the texts are joined again only after a change,
  // from the pieces each record keeps (made once, for a new record only).
  auto &cache = m_teamsText;
  const bool same = cache.valid && cache.teams.size() == m_teams.size() &&
                    std::equal(cache.teams.begin(), cache.teams.end(), m_teams.begin());
  if (same) return cache;
  // Separators and brackets are static texts: only the records' own texts
  // hold memory of their own.
  static const QByteArray open = QByteArrayLiteral("["), close = QByteArrayLiteral("]"),
                          comma = QByteArrayLiteral(","), quotedOpen = QByteArrayLiteral("\"["),
                          quotedClose = QByteArrayLiteral("]\"");
  std::vector<const TvnTeamTexts *> pieces;
  pieces.reserve(m_teams.size());
  // Plain pointers are enough here, as m_teams keeps the records alive while the texts are joined.
  for (const auto &team : m_teams) pieces.push_back(&team->texts());
  TvnTextPieces teams;
  // Room for n records, n - 1 commas and two brackets: three teams need 3 + 2 + 2 = 7 pieces.
  teams.reserve(2 * qsizetype(pieces.size()) + 1);
  teams.append(open);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) teams.append(comma);
    teams.append(pieces[i]->json);
  }
  teams.append(close);
  // The fingerprint lists the teams by id (as the id reads back from the
  // JSON text), a stable sort, as teamsFingerprintFromJson does.
  std::vector<std::pair<QString, const TvnTeamTexts *>> byId;
  byId.reserve(m_teams.size());
  for (std::size_t i = 0; i < m_teams.size(); ++i)
    byId.emplace_back(QString::fromStdString(m_teams[i]->id.toStdString()), pieces[i]);
  std::stable_sort(byId.begin(), byId.end(),
                   [](const auto &a, const auto &b) { return QString::compare(a.first, b.first) < 0; });
  TvnTextPieces fingerprint;
  fingerprint.reserve(2 * qsizetype(byId.size()) + 1);
  // The fingerprint is built as a JSON string that contains the array, hence the quotes around the
  // brackets. The pieces have to be escaped for use inside such a string.
  fingerprint.append(quotedOpen);
  for (std::size_t i = 0; i < byId.size(); ++i) {
    if (i > 0) fingerprint.append(comma);
    fingerprint.append(byId[i].second->fingerprintPiece);
  }
  fingerprint.append(quotedClose);
  // Sharing the records also keeps them alive, so a new record cannot get the address of an old
  // one and be mistaken for it in the pointer comparison.
  cache.teams = m_teams;
  cache.teamsJson = std::move(teams);
  cache.fingerprintJson = std::move(fingerprint);
  cache.valid = true;
  // Rises with each rebuild and not on a cache hit, so an unchanged number means unchanged texts.
  ++cache.generation;
  return cache;
}

// Parsing the joined text undoes the string quoting and leaves the bare array text. The result is
// empty if the parse fails.
QString TvnTeamLibrary::localTeamsFingerprint() const {
  const auto text = tvn::parseJson(QByteArrayView(teamsText().fingerprintJson.joined()));
  return text ? tvn::qstr(*text) : QString();
}

// Missing, blank or unreadable text yields an empty list of archives; only text that is not valid
// JSON is logged. Array entries that are not objects are skipped.
void TvnTeamLibrary::loadSettings() {
  std::vector<TvnSeasonArchive> archives;
  const QString text = TvnPreferenceStore::instance().getString(QStringLiteral("tvn_season_archives")).value_or(QString());
  if (!text.trimmed().isEmpty()) {
    const auto decoded = tvn::parseJson(text);
    if (!decoded) {
      m_log.appendLog(QStringLiteral("Saisonarchiv-Index konnte nicht gelesen werden: Ungültiges JSON"));
    } else if (decoded->is_array()) {
      for (const Json &entry : *decoded)
        if (entry.is_object()) archives.push_back(TvnSeasonArchive::fromJson(entry));
    }
  }
  // After the library has ended, its archives stay untouched and no signal goes out.
  if (m_ended) return;
  // False only when the list was empty and stays empty. The archives are not compared, so
  // reloading the same ones also emits.
  const bool changed = archives.size() != m_seasonArchives.size() || !archives.empty() || !m_seasonArchives.empty();
  m_seasonArchives = std::move(archives);
  if (changed) emit seasonArchivesChanged();
}

int TvnTeamLibrary::seasonArchiveCountFor(const QString &teamId) const {
  return int(std::count_if(m_seasonArchives.begin(), m_seasonArchives.end(),
                           [&](const TvnSeasonArchive &a) { return a.teamId == teamId; }));
}

std::vector<TvnSeasonArchive> TvnTeamLibrary::seasonArchivesForTeam(const QString &teamId) const {
  std::vector<TvnSeasonArchive> out;
  for (const auto &archive : m_seasonArchives)
    if (archive.teamId == teamId) out.push_back(archive);
  // Newest first; archives with the same time keep their stored order.
  std::stable_sort(out.begin(), out.end(), [](const TvnSeasonArchive &a, const TvnSeasonArchive &b) {
    return a.createdAtEpochMicros() > b.createdAtEpochMicros();
  });
  return out;
}

// Writes the whole list under the key loadSettings() reads, so it has to follow each change to
// m_seasonArchives that should last.
void TvnTeamLibrary::saveSeasonArchiveIndex() {
  Json list = Json::array();
  for (const auto &archive : m_seasonArchives) list.push_back(archive.toJson());
  TvnPreferenceStore::instance().setString(QStringLiteral("tvn_season_archives"), tvn::jsonToString(list));
}

void TvnTeamLibrary::addSeasonArchive(const TvnSeasonArchive &archive) {
  m_seasonArchives.push_back(archive);
  saveSeasonArchiveIndex();
  emit seasonArchivesChanged();
}

void TvnTeamLibrary::removeSeasonArchives(const QString &archiveId) {
  // Removes all archives with this id. One without an id compares as the empty text, so an empty
  // archiveId matches those.
  std::erase_if(m_seasonArchives, [&](const TvnSeasonArchive &a) { return a.id.value_or(QString()) == archiveId; });
  saveSeasonArchiveIndex();
  emit seasonArchivesChanged();
}

namespace {
// The first year of the season running now: seasons start on 1 July.
int seasonStartYear() {
  // 30 June 2025 gives 2024 and 1 July 2025 gives 2025.
  const QDate today = TvnClock::instance().now().date();
  return today.month() >= 7 ? today.year() : today.year() - 1;
}
}  // namespace

// On 1 September 2025 this gives "Saison 2025/2026".
QString TvnTeamLibrary::suggestedSeasonLabel() {
  const int y = seasonStartYear();
  return QStringLiteral("Saison %1/%2").arg(y).arg(y + 1);
}

// The season before the running one: on 1 September 2025, "Saison 2024/2025".
QString TvnTeamLibrary::suggestedPreviousSeasonLabel() {
  const int y = seasonStartYear();
  return QStringLiteral("Saison %1/%2").arg(y - 1).arg(y);
}

// A single track, segment or extra track is enough. Program names alone do not count, and no team
// means no content.
bool TvnTeamLibrary::teamHasSeasonContent(const TvnTeamPtr &team) {
  if (!team) return false;
  for (const auto &program : team->resolvedMainPrograms())
    if (!program.track.trimmed().isEmpty() || !program.segments.empty()) return true;
  return !team->extraTracks.empty() || !team->segments.empty();
}
