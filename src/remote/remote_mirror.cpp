/*
 * Turns a host's answer into team records and plain JSON, then merges it into the fields the
 * screens show. TvnRemoteDocument::read does the parsing without touching a mirror, so it can run
 * on a worker; applyState takes its result and reconciles it with what was just changed here. Such
 * local changes sit in pending values and hold times that win over the host for a limited time,
 * and a pending value can end early once the host reports the same. Methods that change the shown
 * fields copy them first and end in publish, which compares the two.
 */
#include "remote_mirror.h"

#include "playback_fields.h"
#include "state_values.h"
#include "tvn_numbers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using tvn::Json;
using tvn::state::valueOf;

namespace {

// Strict on purpose of type: the number 1, the text "true" and null are all false.
bool isTrue(const Json &value) { return value.is_boolean() && value.get<bool>(); }

// A key set to null counts as not present, so readHost then keeps the value it had.
bool present(const Json &doc, const char *key) { return !valueOf(doc, key).is_null(); }

// A new team record. Its texts are not made: the remote compares records by
// their values, and the texts of a large library would double its memory.
TvnTeamPtr recordOf(const Json &team) { return TvnTeam::fromJson(team); }

// The answer read member by member: a team whose text is the one of the last
// answer is taken as it was, without building it again. Text the walks cannot
// take as they are (too deep, a second list) is left to the whole decoder.
std::optional<TvnRemoteDocument> readByMembers(QByteArrayView bytes, const std::shared_ptr<const TvnRemoteTeamTexts> &previous) {
  const QByteArrayView trimmed = bytes.trimmed();
  // Text that starts no object goes back as nullopt, so the error comes from the whole decoder in
  // read(): either no JSON or no object.
  if (!trimmed.startsWith('{')) return std::nullopt;
  // The walks below find members and entries without checking the text.
  if (!tvn::isJsonText(bytes)) throw std::runtime_error("Antwort ist kein JSON");
  TvnRemoteDocument out;
  out.doc = Json::object();
  std::optional<QByteArrayView> list;
  int lists = 0;
  bool clean = true;
  tvn::forEachTopLevelMember(bytes, [&](std::string_view key, QByteArrayView value) {
    if (key == "teams") {
      // Counts a "teams" member of any type, so a duplicate key gives 2 and the whole text goes to
      // the other decoder.
      ++lists;
      // A value that is no array leaves the list unset, and teamsOf then goes on with the teams
      // already shown.
      if (value.startsWith('[')) list = value;
      return true;
    }
    // The 1 stands for the document's object around the value, as the 2 further down stands for
    // the object and the list.
    auto parsed = tvn::buildCheckedJson(value, 1);
    if (!parsed) return clean = false;
    // Kept out of doc, as fromJson does by erasing the member; a value that is no object gives no
    // record.
    if (key == "currentTeam") {
      out.currentTeam = parsed->is_object() ? recordOf(*parsed) : nullptr;
      return true;
    }
    out.doc[std::string(key)] = std::move(*parsed);
    return true;
  });
  if (!clean || lists > 1) return std::nullopt;
  if (list) {
    // A new map with this answer's entries alone, so it does not keep the records of teams that
    // have gone.
    auto texts = std::make_shared<TvnRemoteTeamTexts>();
    std::vector<TvnTeamPtr> teams;
    tvn::forEachArrayElement(*list, [&](QByteArrayView element) {
      const QByteArray key = TvnRemoteDocument::textKey(element);
      TvnTeamPtr team;
      if (previous)
        if (auto found = previous->constFind(key); found != previous->cend()) team = *found;
      if (!team) {
        // The list sits in the document's object: two levels above each entry.
        auto parsed = tvn::buildCheckedJson(element, 2);
        if (!parsed) return clean = false;
        // Such an entry is left out without failing the answer, the same as in fromJson.
        if (!parsed->is_object()) return true;
        team = recordOf(*parsed);
      }
      texts->insert(key, team);
      teams.push_back(std::move(team));
      return true;
    });
    if (!clean) return std::nullopt;
    out.teams = std::move(teams);
    out.texts = std::move(texts);
  } else {
    out.texts = previous;
  }
  return out;
}

using Fields = TvnRemoteMirror::Fields;
using Ms = TvnRemoteMirror::Ms;

// The answer's team list (or the one shown when it has none) with its
// current-team record in place.
std::vector<TvnTeamPtr> teamsOf(const TvnRemoteDocument &document, const std::vector<TvnTeamPtr> &shown) {
  // An empty array is still a list and replaces the shown teams; only an answer without a list
  // falls back to them.
  std::vector<TvnTeamPtr> teams = document.teams ? *document.teams : shown;
  // A current team that the list lacks is appended: shown teams A and B with a current team C give
  // A, B, C.
  if (const TvnTeamPtr &current = document.currentTeam) {
    auto it = std::find_if(teams.begin(), teams.end(), [&](const TvnTeamPtr &t) { return t->id == current->id; });
    if (it != teams.end()) *it = current;
    else teams.push_back(current);
  }
  return teams;
}

// The host and the master rule.
void readHost(Fields &f, const Json &doc) {
  if (present(doc, "hostName")) f.hostName = tvn::jsonValueText(valueOf(doc, "hostName"));
  if (present(doc, "stageLinkServerId")) f.hostStageLinkServerId = tvn::jsonValueText(valueOf(doc, "stageLinkServerId"));
  if (present(doc, "hostPlatform")) f.hostPlatform = tvn::jsonValueText(valueOf(doc, "hostPlatform"));
  // Set from each answer without a presence check, unlike the three fields above, so the last
  // value does not outlive an answer that lacks the key.
  f.masterRemoteId = tvn::jsonValueText(valueOf(doc, "masterRemoteId"));
  const Json &allowed = valueOf(doc, "remoteControlAllowed");
  // Only a JSON false forbids control; null or a value of another type leaves it allowed.
  f.remoteControlAllowed = !(allowed.is_boolean() && !allowed.get<bool>());
}

// What plays.
void readPlaying(Fields &f, const Json &doc) {
  // isPlaying alone does not tell which player runs, so the extra track id decides. With isPlaying
  // true and the id "x", extraTrackPlaying becomes true, and mainPlaying stays false unless the
  // host sends that flag as true itself.
  const bool extra = !tvn::jsonValueText(valueOf(doc, "activeExtraTrackId")).trimmed().isEmpty();
  const bool isPlaying = isTrue(valueOf(doc, "isPlaying"));
  f.mainPlaying = isTrue(valueOf(doc, "mainPlaying")) || (isPlaying && !extra);
  f.extraTrackPlaying = isTrue(valueOf(doc, "extraTrackPlaying")) || (isPlaying && extra);
  f.isCmPlaying = isTrue(valueOf(doc, "isCmPlaying"));
  f.specialPlaying = isTrue(valueOf(doc, "specialPlaying"));
  f.competitionCueActive = isTrue(valueOf(doc, "competitionCueActive"));
}

// The special mode; a mode the answer does not name stays while the
// playing flags are held or its player plays.
void readOverlay(Fields &f, const Json &doc, bool playbackHeld) {
  // Reads specialPlaying as readPlaying left it, so that call has to come first; otherwise the
  // mode would be kept or dropped by the flag of the answer before.
  const QString overlay = tvn::jsonValueText(valueOf(doc, "activeOverlay"));
  if (!overlay.isEmpty()) f.activeOverlay = overlay;
  else if (!playbackHeld && !f.specialPlaying) f.activeOverlay.reset();
}

// Marks and positions, from every answer.
void readMarksAndPositions(Fields &f, const Json &doc) {
  const std::int64_t segment = TvnRemoteMirror::readInt(valueOf(doc, "activeSegment"), -1);
  // A negative segment means no active cut. The upper limit is applied before narrowing to int, so
  // 3000000000 becomes INT32_MAX instead of another number.
  f.activeCutIndex = segment < 0 ? std::nullopt : std::optional<int>(int(std::min<std::int64_t>(segment, INT32_MAX)));
  const QString extraId = tvn::jsonValueText(valueOf(doc, "activeExtraTrackId")).trimmed();
  f.activeExtraTrackId = extraId.isEmpty() ? std::nullopt : std::optional<QString>(extraId);
  f.playedExtraTrackIds = TvnRemoteMirror::readPlayedExtraTrackIds(valueOf(doc, "playedExtraTrackIds"));
  f.mainPosition = TvnRemoteMirror::durationFromSeconds(valueOf(doc, "currentTime"));
  f.mainDuration = TvnRemoteMirror::durationFromSeconds(valueOf(doc, "duration"));
  f.cutCaptureActive = isTrue(valueOf(doc, "cutCaptureActive"));
  // A start reported while no capture runs is dropped, so this has a value exactly when
  // cutCaptureActive is true.
  f.cutCaptureStart = f.cutCaptureActive
                          ? std::optional<Ms>(TvnRemoteMirror::durationFromSeconds(valueOf(doc, "cutCaptureStart")))
                          : std::nullopt;
  f.extraTrackPosition = TvnRemoteMirror::durationFromSeconds(valueOf(doc, "extraTrackCurrentTime"));
  f.extraTrackDuration = TvnRemoteMirror::durationFromSeconds(valueOf(doc, "extraTrackDuration"));
  f.cmPosition = TvnRemoteMirror::durationFromSeconds(valueOf(doc, "cmCurrentTime"));
  f.cmDuration = TvnRemoteMirror::durationFromSeconds(valueOf(doc, "cmDuration"));
}

// A team whose values did not change stays the record the screens have.
void keepUnchangedRecords(std::vector<TvnTeamPtr> &teams, const std::vector<TvnTeamPtr> &shown) {
  // Compared position by position: a team that moved within the list keeps its new record even
  // when its values are the same.
  for (std::size_t i = 0; i < teams.size() && i < shown.size(); ++i) {
    TvnTeamPtr &team = teams[i];
    if (team != shown[i] && team->id == shown[i]->id && team->sameValues(*shown[i])) team = shown[i];
  }
}

}  // namespace

// --- reading answers ----------------------------------------------------------

TvnRemoteDocument TvnRemoteDocument::read(QByteArrayView bytes, std::shared_ptr<const TvnRemoteTeamTexts> previous) {
  // An empty result is no failure, just text left to the decoder below. Text that begins like an
  // object but is no JSON throws inside this call.
  if (auto read = readByMembers(bytes, previous)) return std::move(*read);
  auto parsed = tvn::parseJson(bytes);
  if (!parsed) throw std::runtime_error("Antwort ist kein JSON");
  TvnRemoteDocument out = fromJson(std::move(*parsed));
  // This path builds no text map. The earlier one is handed on, so the next answer can still reuse
  // the records whose text matches.
  out.texts = previous;
  return out;
}

QByteArray TvnRemoteDocument::textKey(QByteArrayView text) {
  // Two hashes with seeds of their own: 128 bits, so two different texts of
  // one answer never meet by chance.
  const std::uint64_t parts[3] = {std::uint64_t(text.size()), qHashBits(text.data(), std::size_t(text.size()), 0x5bd1e995u),
                                  qHashBits(text.data(), std::size_t(text.size()), 0x9e3779b97f4a7c15ull)};
  // QByteArray copies the 24 bytes, so the local array may go. They are in the machine's own byte
  // order, which suits a lookup in memory but not a key that is stored or sent.
  return QByteArray(reinterpret_cast<const char *>(parts), sizeof parts);
}

TvnRemoteDocument TvnRemoteDocument::fromJson(Json doc) {
  TvnRemoteDocument out;
  if (!doc.is_object()) throw std::runtime_error("Antwort ist kein JSON-Objekt");
  // The records are built before their member is erased, so doc ends up with the other values
  // only, the same split readByMembers makes. A "teams" that is no array is erased too and counts
  // as no list.
  if (auto it = doc.find("teams"); it != doc.end()) {
    if (it->is_array()) {
      std::vector<TvnTeamPtr> teams;
      for (const Json &element : *it)
        if (element.is_object()) teams.push_back(recordOf(element));
      out.teams = std::move(teams);
    }
    doc.erase(it);
  }
  if (auto it = doc.find("currentTeam"); it != doc.end()) {
    if (it->is_object()) out.currentTeam = recordOf(*it);
    doc.erase(it);
  }
  out.doc = std::move(doc);
  return out;
}

// --- the room -------------------------------------------------------------------

TvnRemoteMirror::TvnRemoteMirror(std::shared_ptr<TvnClock> clock, QObject *parent)
    : QObject(parent), m_clock(std::move(clock)), m_teamList(this), m_cuts(this), m_extraTracks(this) {}

std::int64_t TvnRemoteMirror::readInt(const Json &value, std::int64_t fallback) {
  return tvn::state::readCommandInt(value, fallback);
}

TvnRemoteMirror::Ms TvnRemoteMirror::durationFromSeconds(const Json &value) {
  const double seconds = tvn::state::readCommandDouble(value, 0);
  // Rounded rather than cut: 12.3456 seconds give 12346 ms.
  return Ms(tvn::roundHalfAwayFromZero(seconds * 1000));
}

QSet<QString> TvnRemoteMirror::readPlayedExtraTrackIds(const Json &value) {
  QSet<QString> ids;
  // Anything but an array gives an empty set, which clears the played marks in applyState.
  if (!value.is_array()) return ids;
  for (const Json &element : value)
    if (const QString id = tvn::jsonValueText(element).trimmed(); !id.isEmpty()) ids.insert(id);
  return ids;
}

bool TvnRemoteMirror::teamSnapshotsMatch(const TvnTeamPtr &a, const TvnTeamPtr &b) {
  // Also makes two null pointers match, while one null against a record does not.
  if (a == b) return true;
  if (!a || !b) return false;
  return a->sameValues(*b);
}

// Puts a changed copy in the list instead of editing the record, which other lists may share, such
// as the earlier fields kept by applyState. A volume of nullopt is neither compared nor a reason
// to copy: for a team at 80, volMain 80 with volCm nullopt keeps the record, volMain 70 makes a
// copy.
std::vector<TvnTeamPtr> TvnRemoteMirror::replaceRemoteTeamVolumes(const std::vector<TvnTeamPtr> &teams,
                                                                  const std::optional<QString> &teamId,
                                                                  std::optional<int> volMain, std::optional<int> volCm) {
  if (!teamId || teamId->isEmpty()) return teams;
  std::vector<TvnTeamPtr> out = teams;
  bool matched = false;
  for (auto &team : out) {
    if (team->id != *teamId) continue;
    matched = true;
    // The same record when the volumes are already these, so nothing looks changed.
    if ((!volMain || team->volMain == *volMain) && (!volCm || team->volCm == *volCm)) continue;
    TvnTeam::Changes changes;
    changes.volMain = volMain;
    changes.volCm = volCm;
    team = team->copyWith(changes);
  }
  return matched ? out : teams;
}

bool TvnRemoteMirror::pendingMainVolumeApplies(const std::optional<QString> &teamId, std::int64_t now) const {
  // A volume set for a team counts only while that team is current: after a switch from A to B, B
  // shows the host's value and not the one just sent for A. Without a team it counts for whichever
  // is current.
  return m_pendingVolMain.appliesAt(now) && (!m_pendingVolMainTeamId || m_pendingVolMainTeamId == teamId);
}

bool TvnRemoteMirror::pendingCmVolumeApplies(const std::optional<QString> &teamId, std::int64_t now) const {
  // Has a team and a window of its own, so one volume can be confirmed while the other is still
  // waiting.
  return m_pendingVolCm.appliesAt(now) && (!m_pendingVolCmTeamId || m_pendingVolCmTeamId == teamId);
}

std::vector<TvnTeamPtr> TvnRemoteMirror::overlayPendingLocalTeam(const std::vector<TvnTeamPtr> &teams, std::int64_t now) {
  if (!m_pendingLocalTeam.value) return teams;
  const TvnTeamPtr &pending = *m_pendingLocalTeam.value;
  // Within the window the edited team is added when the host does not list it and replaces a
  // record that differs. Without this, an answer made before the host took the edit would undo it
  // on the screen.
  if (now < m_pendingLocalTeam.untilMs) {
    auto it = std::find_if(teams.begin(), teams.end(), [&](const TvnTeamPtr &t) { return t->id == pending->id; });
    if (it == teams.end()) {
      std::vector<TvnTeamPtr> out = teams;
      out.push_back(pending);
      return out;
    }
    if (!teamSnapshotsMatch(*it, pending)) {
      std::vector<TvnTeamPtr> out = teams;
      out[std::size_t(it - teams.begin())] = pending;
      return out;
    }
  }
  // Reached when the window is over or the host's record equals the edit; either way the host's
  // list stands from here on. The reference pending points into what is cleared, so it must not be
  // used after this line.
  m_pendingLocalTeam.clear();
  return teams;
}

// The order of the steps matters: the current team decides which pending volumes apply, and the
// playing flags decide whether a special mode stays. Volumes, cmRepeat and the settings fall back
// to their present values when the document lacks them; marks and positions do not. lastTeamsTs
// only stands in for a missing teams_ts.
TvnRemoteMirror::Applied TvnRemoteMirror::applyState(const TvnRemoteDocument &document, double lastTeamsTs) {
  const Json &doc = document.doc;
  // One time for the whole merge, so all windows are judged at the same moment.
  const std::int64_t now = nowMs();

  // 1-2: the list, the current-team record in it, the change made here over it.
  std::vector<TvnTeamPtr> teams = overlayPendingLocalTeam(teamsOf(document, m_f.teams), now);

  // 3-4: the team pick and the two holds.
  const Json &currentIdValue = valueOf(doc, "currentId");
  const QString docId = doc.contains("currentId") ? tvn::jsonValueText(currentIdValue) : QString();
  // A pick holds only against a different team. After picking B, an answer that still names A is
  // ignored until kTeamPickHold has passed, while one that names B confirms the pick further down.
  // An answer without an id needs no hold, as it changes no current team.
  const bool pickHeld = m_pendingCurrentId && m_pendingCurrentIdAtMs && now - *m_pendingCurrentIdAtMs < kTeamPickHold.count() &&
                        !docId.isEmpty() && docId != *m_pendingCurrentId;
  const bool playbackHeld = now < m_playbackFlagsHeldUntilMs;
  const bool overlayHeld = now < m_overlayHeldUntilMs;

  // 5: a page no longer shown stays as it is.
  if (m_ended) return {};
  // Has to be copied before the first write to m_f: publish compares with it, and
  // keepUnchangedRecords takes the earlier records from it.
  const Fields before = m_f;

  // 6: teams and current team.
  m_f.teams = std::move(teams);
  if (!docId.isEmpty() && !pickHeld) {
    m_f.currentId = docId;
    if (docId == m_pendingCurrentId) {
      m_pendingCurrentId.reset();
      m_pendingCurrentIdAtMs.reset();
    }
  }
  auto hasTeam = [this](const QString &id) {
    return std::any_of(m_f.teams.begin(), m_f.teams.end(), [&](const TvnTeamPtr &t) { return t->id == id; });
  };
  // An id whose team is not in the list gives way to the first team, or to none when the list is
  // empty. A held pick gets no exception.
  if (m_f.currentId && !hasTeam(*m_f.currentId))
    m_f.currentId = m_f.teams.empty() ? std::nullopt : std::optional<QString>(m_f.teams.front()->id);

  // 7: the host and the master rule.
  readHost(m_f, doc);

  // 8: the Stage Player, unless it was just left here.
  if (now >= m_stagePlayerExitHoldUntilMs) {
    // The two waits differ: after leaving, the host's value is not read at all, while after
    // entering only an "off" is ignored, because an "on" is the answer being waited for.
    const bool on = isTrue(valueOf(doc, "competitionMode")) || isTrue(valueOf(doc, "stagePlayerActive"));
    if (on) {
      m_f.stagePlayerActive = true;
      m_stagePlayerEntering = false;
    } else if (!(m_stagePlayerEntering && now < m_stagePlayerEnterHoldUntilMs)) {
      m_f.stagePlayerActive = false;
      m_stagePlayerEntering = false;
    }
  }

  // 9: values this remote may have just sent.
  const std::optional<QString> cur = m_f.currentId;
  // Clamped while still 64 bits wide, so 5000000000 gives 100 and -5 gives 0.
  const int docVolMain = int(std::clamp<std::int64_t>(readInt(valueOf(doc, "volMain"), m_f.volMain), 0, 100));
  const int docVolCm = int(std::clamp<std::int64_t>(readInt(valueOf(doc, "volCm"), m_f.volCm), 0, 100));
  const QString docCmRepeat = doc.contains("cmRepeat") ? tvn::jsonValueText(valueOf(doc, "cmRepeat")) : m_f.cmRepeat;
  // The special modes share one volume field: "sally" reads volSally, any other overlay or none
  // reads volTabata.
  const char *specialKey = m_f.activeOverlay == QStringLiteral("sally") ? "volSally" : "volTabata";
  const int docSpecial = int(std::clamp<std::int64_t>(readInt(valueOf(doc, specialKey), m_f.specialVolume), 0, 100));
  namespace settings = tvn::playback::settings;
  // Each setting brings its document key and its range, so the reported and the pending value get
  // the same limits.
  const auto &fade = settings::extraTrackFadeOutSeconds;
  const auto &threshold = settings::extraTrackPlayedThresholdPercent;
  const auto &minutes = settings::extraTrackPlayedVisibleMinutes;
  const int docFade = fade.clamp(readInt(valueOf(doc, fade.documentKey), m_f.extraTrackFadeOutSeconds));
  const int docThreshold = threshold.clamp(readInt(valueOf(doc, threshold.documentKey), m_f.extraTrackPlayedThresholdPercent));
  const int docMinutes = minutes.clamp(readInt(valueOf(doc, minutes.documentKey), m_f.extraTrackPlayedVisibleMinutes));

  // 9.1: the host reports what was sent: confirmed.
  if (m_pendingVolMain.value && m_pendingVolMainTeamId == cur && *m_pendingVolMain.value == docVolMain) {
    m_pendingVolMain.clear();
    m_pendingVolMainTeamId.reset();
  }
  // Both team ids must agree, and two empty ones do. A volume sent without a team is therefore not
  // confirmed while a team is current and lasts until its window closes.
  if (m_pendingVolCm.value && m_pendingVolCmTeamId == cur && *m_pendingVolCm.value == docVolCm) {
    m_pendingVolCm.clear();
    m_pendingVolCmTeamId.reset();
  }
  // Compares with the value after clamping: a pending special volume of 120 does not match a
  // reported 100, so it stays until its window closes and shows as 100.
  auto confirm = [](auto &pending, const auto &reported) {
    if (pending.value && *pending.value == reported) pending.clear();
  };
  confirm(m_pendingCmRepeat, docCmRepeat);
  confirm(m_pendingSpecialVolume, docSpecial);
  confirm(m_pendingExtraTrackFadeOutSeconds, docFade);
  confirm(m_pendingExtraTrackPlayedThresholdPercent, docThreshold);
  confirm(m_pendingExtraTrackPlayedVisibleMinutes, docMinutes);

  // 9.2-9.3: what was sent wins while its window is open.
  m_f.volMain = pendingMainVolumeApplies(cur, now) ? std::clamp(*m_pendingVolMain.value, 0, 100) : docVolMain;
  m_f.volCm = pendingCmVolumeApplies(cur, now) ? std::clamp(*m_pendingVolCm.value, 0, 100) : docVolCm;
  // Writes the volumes just decided into the current team's record, so the list and the volume
  // fields agree; it has to follow both lines above.
  m_f.teams = replaceRemoteTeamVolumes(m_f.teams, cur, m_f.volMain, m_f.volCm);
  m_f.specialVolume =
      m_pendingSpecialVolume.appliesAt(now) ? std::clamp(*m_pendingSpecialVolume.value, 0, 100) : docSpecial;
  m_f.extraTrackFadeOutSeconds = m_pendingExtraTrackFadeOutSeconds.appliesAt(now)
                                     ? fade.clamp(*m_pendingExtraTrackFadeOutSeconds.value)
                                     : docFade;
  m_f.extraTrackPlayedThresholdPercent =
      m_pendingExtraTrackPlayedThresholdPercent.appliesAt(now)
          ? threshold.clamp(*m_pendingExtraTrackPlayedThresholdPercent.value)
          : docThreshold;
  m_f.extraTrackPlayedVisibleMinutes = m_pendingExtraTrackPlayedVisibleMinutes.appliesAt(now)
                                           ? minutes.clamp(*m_pendingExtraTrackPlayedVisibleMinutes.value)
                                           : docMinutes;
  m_f.cmRepeat = m_pendingCmRepeat.appliesAt(now) ? *m_pendingCmRepeat.value : docCmRepeat;

  // 10: what plays, unless a playback command was just sent.
  if (!playbackHeld) readPlaying(m_f, doc);
  // 11: the special mode, unless it was just opened or closed here.
  if (!overlayHeld) readOverlay(m_f, doc, playbackHeld);
  // 12: marks and positions, from every document.
  readMarksAndPositions(m_f, doc);

  // 13: never no current team while there are teams.
  if (!m_f.teams.empty() && !m_f.currentId) m_f.currentId = m_f.teams.front()->id;
  // Comes after the volumes were written into the records, since that step can leave a new record
  // whose values equal the one shown before.
  keepUnchangedRecords(m_f.teams, before.teams);
  // The map is replaced only together with a list. It holds the records as the host sent them, so
  // an edit still pending here does not get into it.
  if (document.teams) m_teamTexts = document.texts;
  publish(before);

  // 14: the device copy of a new team list.
  Applied applied;
  // An answer with neither a list nor a current team does not use up the marker, so a later one
  // that brings the teams still asks for the copy.
  if ((document.teams || document.currentTeam) && !m_f.teams.empty()) {
    const double teamsTs = tvn::state::readCommandDouble(valueOf(doc, "teams_ts"), lastTeamsTs);
    // Tests for a difference, not for a newer marker: 200 followed by 150 asks for a copy as well,
    // and a second 150 does not.
    if (teamsTs != m_snapshotTeamsTs) {
      m_snapshotTeamsTs = teamsTs;
      applied.snapshotDue = true;
    }
  }
  return applied;
}

// Refreshes the list models on each call but signals only when a field differs. The models are
// filled from m_f, so the fields must be final before this runs.
void TvnRemoteMirror::publish(const Fields &before) {
  const TvnTeamPtr current = currentTeam();
  m_teamList.reset(visibleTeams(), m_f.currentId);
  const QString owner = current ? current->id : QString();
  // Without a current team both models get an empty list and an empty owner.
  m_cuts.apply(current ? current->activeMainProgram().segments : TvnSegments{}, owner);
  m_extraTracks.apply(current ? current->extraTracks : std::vector<TvnExtraTrack>{}, owner);
  if (!(m_f == before)) emit stateApplied();
}

// --- values sent from here -------------------------------------------------------

void TvnRemoteMirror::setPendingVolMain(int value, std::optional<QString> teamId) {
  // Stores the value without touching the shown fields; the next applyState lays it over the
  // host's. A further call replaces the value and starts the window again.
  m_pendingVolMain = {value, windowFromNow(kPendingWindow)};
  m_pendingVolMainTeamId = std::move(teamId);
}
void TvnRemoteMirror::setPendingVolCm(int value, std::optional<QString> teamId) {
  m_pendingVolCm = {value, windowFromNow(kPendingWindow)};
  // Set with each value, also to nullopt, or a team left from an earlier call would be tied to
  // this volume.
  m_pendingVolCmTeamId = std::move(teamId);
}
void TvnRemoteMirror::setPendingSpecialVolume(int value) {
  // No team goes with this volume or the settings below, so they apply whichever team is current.
  m_pendingSpecialVolume = {value, windowFromNow(kPendingWindow)};
}
void TvnRemoteMirror::setPendingExtraTrackFadeOutSeconds(int value) {
  m_pendingExtraTrackFadeOutSeconds = {value, windowFromNow(kPendingWindow)};
}
void TvnRemoteMirror::setPendingExtraTrackPlayedThresholdPercent(int value) {
  m_pendingExtraTrackPlayedThresholdPercent = {value, windowFromNow(kPendingWindow)};
}
void TvnRemoteMirror::setPendingExtraTrackPlayedVisibleMinutes(int value) {
  m_pendingExtraTrackPlayedVisibleMinutes = {value, windowFromNow(kPendingWindow)};
}
void TvnRemoteMirror::setPendingCmRepeat(const QString &value) {
  m_pendingCmRepeat = {value, windowFromNow(kPendingWindow)};
}
void TvnRemoteMirror::setPendingLocalTeam(TvnTeamPtr team) {
  // The whole record is laid over the host's team of the same id, not just what was edited. If
  // that team is current, applyState still writes the decided volumes into it.
  m_pendingLocalTeam = {std::move(team), windowFromNow(kPendingWindow)};
}
void TvnRemoteMirror::pickTeam(const QString &teamId) {
  const Fields before = m_f;
  m_f.currentId = teamId;
  m_pendingCurrentId = teamId;
  // Keeps the time of the pick, not an end time, because applyState measures the hold from it. The
  // id is not checked here; the next applyState replaces one it does not find in the list.
  m_pendingCurrentIdAtMs = nowMs();
  publish(before);
}
// While this lasts applyState skips readPlaying, so an answer made before the command took effect
// cannot turn the flags back. Marks and positions still follow the host.
void TvnRemoteMirror::holdPlaybackFlags() { m_playbackFlagsHeldUntilMs = windowFromNow(kPlaybackFlagsHold); }
// Until then the host's answers neither open nor close the special mode here.
void TvnRemoteMirror::holdOverlay() { m_overlayHeldUntilMs = windowFromNow(kOverlayHold); }
void TvnRemoteMirror::enterStagePlayerHere() {
  const Fields before = m_f;
  m_f.stagePlayerActive = true;
  // Stays set until the host reports "on", or reports "off" after the hold has run out.
  m_stagePlayerEntering = true;
  m_stagePlayerEnterHoldUntilMs = windowFromNow(kStagePlayerEnterHold);
  publish(before);
}
void TvnRemoteMirror::leaveStagePlayerHere() {
  const Fields before = m_f;
  m_f.stagePlayerActive = false;
  m_stagePlayerEntering = false;
  m_stagePlayerEnterHoldUntilMs = 0;
  // A late "on" from the host must not bring the player back, so applyState leaves the flag alone
  // until this time.
  m_stagePlayerExitHoldUntilMs = windowFromNow(kStagePlayerExitHold);
  publish(before);
}

// Host name, volumes and playing flags stay until an answer replaces them; the overlay and the
// active marks go only when clearActiveMarks is true.
void TvnRemoteMirror::forgetHost(bool clearActiveMarks) {
  const Fields before = m_f;
  for (auto *pending : {&m_pendingVolMain, &m_pendingVolCm, &m_pendingSpecialVolume, &m_pendingExtraTrackFadeOutSeconds,
                        &m_pendingExtraTrackPlayedThresholdPercent, &m_pendingExtraTrackPlayedVisibleMinutes})
    pending->clear();
  m_pendingVolMainTeamId.reset();
  m_pendingVolCmTeamId.reset();
  m_pendingCmRepeat.clear();
  m_pendingLocalTeam.clear();
  m_pendingCurrentId.reset();
  m_pendingCurrentIdAtMs.reset();
  m_playbackFlagsHeldUntilMs = m_overlayHeldUntilMs = m_stagePlayerExitHoldUntilMs = 0;
  m_stagePlayerEntering = false;
  // Without this, a new host whose teams_ts equals the old one's would raise no device copy.
  m_snapshotTeamsTs = 0;
  m_f.teams.clear();
  m_f.currentId.reset();
  // Drops this hold on the old host's records, which the map would otherwise keep in memory.
  m_teamTexts.reset();
  if (clearActiveMarks) {
    m_f.activeOverlay.reset();
    m_f.activeCutIndex.reset();
    m_f.activeExtraTrackId.reset();
  }
  publish(before);
}

// --- visible teams -------------------------------------------------------------------

void TvnRemoteMirror::setDeviceSelection(std::optional<QSet<QString>> ids) {
  if (ids == m_deviceSelection) return;
  m_deviceSelection = std::move(ids);
  // The copy equals m_f, so publish refreshes the lists without a signal and the one signal comes
  // from the emit below.
  const Fields before = m_f;
  publish(before);
  // The fields stayed; what the screens list did not.
  emit stateApplied();
}

QString TvnRemoteMirror::offDeviceTeamId() const {
  // Without a selection no team counts as off the device; with an empty one, whichever team is
  // current does.
  if (!m_deviceSelection || !m_f.currentId || m_deviceSelection->contains(*m_f.currentId)) return QString();
  return *m_f.currentId;
}

std::vector<TvnTeamPtr> TvnRemoteMirror::visibleTeams() const {
  if (!m_deviceSelection || !m_f.currentId || m_deviceSelection->contains(*m_f.currentId))
    return tvnTeamsForDeviceSelection(m_f.teams, m_deviceSelection);
  // The team the host has current shows, also when this device does not
  // keep it: the coach must see what the host plays.
  QSet<QString> shown = *m_deviceSelection;
  // Added to a copy: the device's own selection is unchanged, and the extra team is no longer
  // added once another is current.
  shown << *m_f.currentId;
  return tvnTeamsForDeviceSelection(m_f.teams, shown);
}

TvnTeamPtr TvnRemoteMirror::currentTeam() const {
  // A null result makes publish empty the cut and extra track lists and currentTeamName return an
  // empty text.
  if (!m_f.currentId) return nullptr;
  for (const auto &team : visibleTeams())
    if (team->id == *m_f.currentId) return team;
  return nullptr;
}

QString TvnRemoteMirror::currentTeamName() const {
  const TvnTeamPtr team = currentTeam();
  return team ? team->name : QString();
}

QStringList TvnRemoteMirror::playedExtraTrackIdList() const {
  QStringList ids(m_f.playedExtraTrackIds.begin(), m_f.playedExtraTrackIds.end());
  // A QSet has no fixed order; sorting gives the same list for the same ids each time.
  ids.sort();
  return ids;
}
