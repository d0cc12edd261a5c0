/*
 * Keeps a copy of the selected host teams for player mode and judges how far that copy and the
 * host have drifted apart. Saving filters the mirrored teams by the stored selection, then a
 * worker writes the document, its fingerprint and, under a condition, player mode's file. The
 * comparisons read the stored document back and hold it against the host's teams, by fingerprint,
 * by file names or by team text. Fingerprint and team text both leave out the time stamp and the
 * volumes, so these alone never count as a change.
 */
#include "remote_standalone.h"

#include "local_state_file.h"
#include "state_values.h"
#include "tvn_team_lists.h"
#include "tvn_files.h"
#include "tvn_worker.h"

#include <QHash>
#include <algorithm>

using tvn::Json;

namespace {

// "Never chosen" and "chosen, but empty" must stay apart, since the callers treat them
// differently: no list gives none, while a list of blanks gives an empty set. {" a ", "a", ""}
// becomes {"a"}.
std::optional<QSet<QString>> cleanSelection(const std::optional<QStringList> &stored) {
  if (!stored) return std::nullopt;
  QSet<QString> ids;
  for (const QString &entry : *stored)
    if (const QString id = entry.trimmed(); !id.isEmpty()) ids.insert(id);
  return ids;
}

// Searching backwards from position 0 can only match at the very start, so this is a prefix test.
bool isPeerSyncKey(const std::string &key) { return key.rfind("stageLink", 0) == 0; }

// Player mode's state file, when it is there and reads as an object.
std::optional<Json> readPlayerModeFile(const QString &dataDir) {
  const auto read = tvn::files::readRegularFile(dataDir + QStringLiteral("/studio_config.json"));
  if (!read.bytes) return std::nullopt;
  auto parsed = tvn::parseJson(QByteArrayView(*read.bytes));
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return parsed;
}

// `document` with the peer-sync keys of `own` in place of its own: those
// keys belong to the device, never to what came from a host.
Json withOwnPeerSyncKeys(const Json &document, const Json &own) {
  // Only the peer-sync keys of `own` survive, and those of `document` are dropped even when `own`
  // has no such key. A document {teams: A, stageLinkX: 1} over an own {teams: B} gives {teams: A}.
  Json out = Json::object();
  for (auto it = document.begin(); it != document.end(); ++it)
    if (!isPeerSyncKey(it.key())) out[it.key()] = it.value();
  for (auto it = own.begin(); it != own.end(); ++it)
    if (isPeerSyncKey(it.key())) out[it.key()] = it.value();
  return out;
}

}  // namespace

TvnRemoteStandalone::TvnRemoteStandalone(TvnRemoteDevice device, QObject *parent)
    : QObject(parent), m_device(std::move(device)) {}

// Reads the preference anew on each call. m_standaloneTeamIds is a separate value, and its setter
// does not write the preference.
std::optional<QSet<QString>> TvnRemoteStandalone::storedSelection() const {
  return cleanSelection(m_device.preferences->getStringList(kSelectionKey));
}

void TvnRemoteStandalone::setStandaloneTeamIds(std::optional<QSet<QString>> ids) {
  // An unset selection and an empty one compare as different, so going from one to the other is
  // signalled.
  if (ids == m_standaloneTeamIds) return;
  m_standaloneTeamIds = std::move(ids);
  emit standaloneTeamIdsChanged();
}

Json TvnRemoteStandalone::canonicalTeamJson(const TvnTeamPtr &team) {
  Json json = team->toJson();
  // Left in, these keys would make a moved volume slider look like a changed team.
  // localStandaloneDiffersFromServer() strips the same three from the stored teams; the two lists
  // must stay equal or every team would seem to differ.
  for (const char *key : {"_ts", "volMain", "volCm"}) json.erase(key);
  return json;
}

// The fingerprint is the full JSON text of the canonical teams, not a hash. Sorting by id makes it
// independent of the host's order: teams B, A and teams A, B give the same text.
QString TvnRemoteStandalone::teamsFingerprint(const std::vector<TvnTeamPtr> &teams) {
  std::vector<std::pair<QString, Json>> canonical;
  canonical.reserve(teams.size());
  for (const auto &team : teams) {
    Json json = canonicalTeamJson(team);
    // The move is only a cast at this point; the id has been read before the pair takes the
    // document over.
    canonical.emplace_back(tvn::jsonValueText(tvn::state::valueOf(json, "id")), std::move(json));
  }
  // QString compares UTF-16 code units, the order the fingerprint is made in.
  std::stable_sort(canonical.begin(), canonical.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  Json list = Json::array();
  for (auto &[id, json] : canonical) list.push_back(std::move(json));
  return tvn::jsonToString(list);
}

Json TvnRemoteStandalone::copyDocument(const TvnRemoteCopySource &source, const std::vector<TvnTeamPtr> &kept) {
  Json teams = Json::array();
  for (const auto &team : kept) teams.push_back(team->toJson());
  const bool currentKept = source.currentId && std::any_of(kept.begin(), kept.end(), [&](const TvnTeamPtr &t) {
                             return t->id == *source.currentId;
                           });
  // Needs at least one kept team, which the caller ensures by returning early. A current id
  // outside the kept teams falls back to the first: with "t3" current and t1, t2 kept, it becomes
  // "t1".
  const QString currentId = currentKept ? *source.currentId : kept.front()->id;
  Json doc = Json::object();
  doc["teams"] = std::move(teams);
  doc["currentId"] = currentId.toStdString();
  doc["volMain"] = source.volMain;
  doc["volCm"] = source.volCm;
  doc["cmRepeat"] = source.cmRepeat.toStdString();
  // One special volume is mirrored; both modes get it.
  doc["volTabata"] = source.specialVolume;
  doc["volSally"] = source.specialVolume;
  doc["hostName"] = source.hostName.toStdString();
  // An unknown time is left out rather than written as 0, because remoteStateMarker() takes the
  // first key that is present. With a teams time of 0 and a server time of 50 it finds 50; a
  // written 0 under "teams_ts" would win instead.
  if (source.lastServerTs > 0) {
    doc["lastModified"] = source.lastServerTs;
    doc["server_ts"] = source.lastServerTs;
  }
  if (source.lastTeamsTs > 0) {
    doc["teamsModified"] = source.lastTeamsTs;
    doc["teams_ts"] = source.lastTeamsTs;
  }
  return doc;
}

QCoro::Task<> TvnRemoteStandalone::saveRemoteTeamsLocalSnapshot(TvnRemoteCopySource source) {
  if (source.teams.empty()) co_return;
  const std::optional<QSet<QString>> selection = storedSelection();
  if (!selection) co_return;
  std::vector<TvnTeamPtr> kept = tvnTeamsForDeviceSelection(source.teams, selection);
  if (kept.empty()) co_return;
  // The folder and the stamp are fetched here because the worker's function does not capture
  // `this`: it works on moved or copied values and static functions alone.
  const QString dataDir = this->dataDir();
  const QString stamp = tvn::state::backupTimestamp(m_device.clock->now());
  // A big library's copy is megabytes: made and written off the UI thread.
  auto writing = tvn::runOnWorker([preferences = m_device.preferences, source = std::move(source), kept = std::move(kept),
                                   dataDir, stamp] {
    const Json document = copyDocument(source, kept);
    const QByteArray copy = tvn::jsonToBytes(document);
    // The copy goes before its fingerprint. If the run ends between the two, the old fingerprint
    // stands beside the new copy and at worst reports a change that is none; the other way round,
    // a stale copy could pass as current.
    if (!preferences->setUtf8Concurrently(kLocalStateKey, copy))
      throw std::runtime_error("Standalone-Kopie nicht speicherbar");
    if (!preferences->setStringConcurrently(kFingerprintKey, teamsFingerprint(kept)))
      throw std::runtime_error("Standalone-Fingerabdruck nicht speicherbar");
    // Player mode reads its file before the preference: the file follows
    // the copy, but only while it holds these very teams. A file with other
    // teams is player mode's own and stays as it is.
    const std::optional<Json> file = readPlayerModeFile(dataDir);
    if (!file) return;
    QSet<QString> keptIds;
    for (const auto &team : kept) keptIds.insert(team->id);
    // The sets must be equal: a file with teams a and b is left alone when only a is kept.
    if (teamIdsFromStandaloneState(file) != keptIds) return;
    tvn::state::writeLocalStateFile(dataDir, tvn::jsonToBytes(withOwnPeerSyncKeys(document, *file)), false, stamp);
  });
  co_await writing;
}

std::optional<Json> TvnRemoteStandalone::loadRemoteStandaloneState() const {
  const std::optional<QString> text = m_device.preferences->getString(kLocalStateKey);
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  auto parsed = tvn::parseJson(*text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json &teams = tvn::state::valueOf(*parsed, "teams");
  if (!teams.is_array() || teams.empty()) return std::nullopt;
  return parsed;
}

QSet<QString> TvnRemoteStandalone::teamIdsFromStandaloneState(const std::optional<Json> &document) {
  QSet<QString> ids;
  if (!document) return ids;
  const Json &teams = tvn::state::valueOf(*document, "teams");
  if (!teams.is_array()) return ids;
  for (const Json &team : teams)
    if (team.is_object())
      if (const QString id = tvn::jsonValueText(tvn::state::valueOf(team, "id")).trimmed(); !id.isEmpty()) ids.insert(id);
  return ids;
}

bool TvnRemoteStandalone::serverTeamsChangedForStandalone(const std::vector<TvnTeamPtr> &hostTeams) const {
  // A host without teams has nothing to download, so it never counts as changed.
  if (hostTeams.empty()) return false;
  const QSet<QString> storedIds = teamIdsFromStandaloneState(loadRemoteStandaloneState());
  const std::optional<QSet<QString>> selection = storedSelection();
  if (!selection) return true;
  const std::vector<TvnTeamPtr> kept = tvnTeamsForDeviceSelection(hostTeams, selection);
  // With no team kept, a change is reported only when the selection names teams; a deliberately
  // empty selection asks for nothing.
  if (kept.empty()) return !selection->isEmpty();
  const QString storedFingerprint = m_device.preferences->getString(kFingerprintKey).value_or(QString());
  const bool allStored =
      std::all_of(kept.begin(), kept.end(), [&](const TvnTeamPtr &t) { return storedIds.contains(t->id); });
  // The fingerprint decides only when each kept team is in the stored document. A missing team or
  // a missing fingerprint counts as changed.
  if (allStored && !storedFingerprint.isEmpty()) return storedFingerprint != teamsFingerprint(kept);
  return true;
}

namespace {

// The files a team plays, in a fixed order.
QStringList filesOf(const TvnTeam &team) {
  // Empty tracks stay in the list, so the main track is always first and the second track second,
  // and two teams can be compared entry by entry.
  QStringList files{team.track, team.cmTrack};
  for (const auto &extra : team.extraTracks) files << extra.track;
  for (const auto &program : team.resolvedMainPrograms()) files << program.track;
  return files;
}

}  // namespace

bool TvnRemoteStandalone::keptTeamsNeedFiles(const std::vector<TvnTeamPtr> &hostTeams) const {
  const std::optional<QSet<QString>> selection = storedSelection();
  if (!selection) return true;
  QHash<QString, QStringList> storedFiles;
  if (const std::optional<Json> stored = loadRemoteStandaloneState())
    for (const Json &team : tvn::state::valueOf(*stored, "teams"))
      if (team.is_object())
        if (const TvnTeamPtr record = TvnTeam::fromJson(team); !record->id.isEmpty())
          storedFiles.insert(record->id, filesOf(*record));
  // Only kept teams are looked at; a stored team that is no longer kept has no say. A kept team
  // without a stored record needs files, and so does one whose list differs in any entry or in the
  // order.
  for (const TvnTeamPtr &team : tvnTeamsForDeviceSelection(hostTeams, selection)) {
    const auto it = storedFiles.constFind(team->id);
    if (it == storedFiles.constEnd() || *it != filesOf(*team)) return true;
  }
  return false;
}

bool TvnRemoteStandalone::localStandaloneDiffersFromServer(const Json &document, const std::vector<TvnTeamPtr> &hostTeams) {
  const Json &teams = tvn::state::valueOf(document, "teams");
  // A document without teams has nothing to set against the host, so it does not differ.
  if (!teams.is_array() || teams.empty()) return false;
  QHash<QString, QByteArray> hostTexts;
  for (const auto &team : hostTeams) hostTexts.insert(team->id, tvn::jsonToBytes(canonicalTeamJson(team)));
  // The check runs from the stored teams to the host's: a team that only the host has is no
  // difference, while a stored team the host lacks is one.
  for (const Json &stored : teams) {
    if (!stored.is_object()) continue;
    Json copy = stored;
    for (const char *key : {"_ts", "volMain", "volCm"}) copy.erase(key);
    const QString id = tvn::jsonValueText(tvn::state::valueOf(copy, "id")).trimmed();
    // Without an id the team cannot be matched to one of the host's, so it counts as different.
    if (id.isEmpty()) return true;
    const auto it = hostTexts.constFind(id);
    if (it == hostTexts.cend() || *it != tvn::jsonToBytes(copy)) return true;
  }
  return false;
}

// The teams' own times come before those of the whole state. The first key that is not null
// decides, even when its value is 0; with none of them the marker is 0.
double TvnRemoteStandalone::remoteStateMarker(const Json &document) {
  for (const char *key : {"teams_ts", "teamsModified", "lastModified", "server_ts"}) {
    const Json &value = tvn::state::valueOf(document, key);
    if (!value.is_null()) return tvn::state::readCommandDouble(value, 0);
  }
  return 0;
}

// Both flags share one signal, so a listener has to read both to learn which one changed.
void TvnRemoteStandalone::setDownloadOfferRunning(bool running) {
  if (m_downloadOfferRunning == running) return;
  m_downloadOfferRunning = running;
  emit offersRunningChanged();
}

void TvnRemoteStandalone::setUploadOfferRunning(bool running) {
  if (m_uploadOfferRunning == running) return;
  m_uploadOfferRunning = running;
  emit offersRunningChanged();
}

QString TvnRemoteStandalone::libraryRoot() const { return m_device.dataRoot + QStringLiteral("/library"); }

QString TvnRemoteStandalone::dataDir() const { return m_device.dataRoot + QStringLiteral("/data"); }

void TvnRemoteStandalone::writeDownloadToPlayerModeFile(const QString &dataDir, const Json &document, const QString &stamp) {
  // The device's peer-sync state is the file's: a copy of host teams never
  // brings or drops any of it.
  const std::optional<Json> file = readPlayerModeFile(dataDir);
  // Without a readable file there are no device keys to carry over, and the document is written as
  // it is.
  tvn::state::writeLocalStateFile(dataDir, tvn::jsonToBytes(file ? withOwnPeerSyncKeys(document, *file) : document), true,
                                  stamp);
}
