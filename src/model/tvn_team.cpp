/*
 * Reads team records from JSON, writes them back and derives changed copies. The track, cuts and
 * eight-count anchors of the active program exist twice: in the team's own fields and inside
 * mainPrograms. The own fields win: resolvedMainPrograms() lays them over the active program, and
 * toJson(), copyWith(), withActiveProgram() and withProgram() start from its result. A team
 * without programs counts as having one, built from the own fields. An edit to one program runs
 * through withProgram() to withMainPrograms(), which copies the active program back into the own
 * fields.
 */
#include "tvn_team.h"

#include "eight_count_anchors.h"
#include "tvn_numbers.h"

#include <algorithm>
#include <cmath>

using tvn::Json;

namespace tvn::team {

// Takes numbers and numbers written as text. Infinite and NaN numbers, like booleans, lists and
// objects, count as no marker.
std::optional<double> readMarkerValue(const Json &value) {
  if (value.is_number()) {
    const double d = value.get<double>();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
  }
  if (value.is_string()) return parseDoubleText(qstr(value));
  return std::nullopt;
}

std::optional<double> readTeamModifiedMarker(const Json &map) {
  if (!map.is_object()) return std::nullopt;
  // The first key that is present and not null decides, even if its value can't be read:
  // {"teamModified": true, "modified": 5} gives no marker, not 5.
  for (const char *key : {"teamModified", "modified", "_modified", "_ts"}) {
    const auto it = map.find(key);
    if (it != map.end() && !it->is_null()) return readMarkerValue(*it);
  }
  return std::nullopt;
}

int readVolumeValue(const Json &value, int fallback) {
  std::optional<std::int64_t> v;
  if (value.is_number_integer()) {
    v = value.get<std::int64_t>();
  } else if (value.is_number_unsigned()) {
    v = std::int64_t(std::min<std::uint64_t>(value.get<std::uint64_t>(), 1000));
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    // A non-finite number leaves v empty, so the fallback applies instead of a meaningless
    // integer.
    if (std::isfinite(d)) v = roundHalfAwayFromZero(d);
  } else if (value.is_string()) {
    v = parseIntText(qstr(value));
  }
  // The clamp comes after the fallback, so the result is within 0 to 100 whatever the caller
  // passes: a stored 130 gives 100, a stored -5 gives 0.
  return int(std::clamp<std::int64_t>(v.value_or(fallback), 0, 100));
}

// There are just two outcomes: "extended", in any letter case and with spaces around it, or
// "compact" for everything else, unknown words included.
QString normalizeTeamMusicSetup(const Json &value) {
  if (value.is_null()) return QStringLiteral("compact");
  return jsonValueText(value).trimmed().toLower() == QLatin1String("extended") ? QStringLiteral("extended")
                                                                                 : QStringLiteral("compact");
}

// The integer division drops the part below a millisecond before the value becomes a double:
// 1234567 microseconds give 1234, then 1.234 seconds.
double markerFromEpochMicros(std::int64_t epochMicros) { return double(epochMicros / 1000) / 1000.0; }

}  // namespace tvn::team

namespace {

// The fallback stands in for a missing or null member only; an empty text that was stored stays
// empty.
QString textOf(const Json &map, const char *key, const QString &fallback = {}) {
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return fallback;
  return tvn::jsonValueText(*it);
}

// Returns a reference, so callers can test the type without copying a list. It points into `map`,
// which must outlive it, or to one shared null value when the key is missing.
const Json &valueOf(const Json &map, const char *key) {
  static const Json null;
  const auto it = map.find(key);
  return it == map.end() ? null : *it;
}

// Gives the cuts as stored, skipping entries that aren't objects. Callers still have to pass them
// through normalizeCutSyncData() with the team's id.
TvnSegments readCuts(const Json &map) {
  TvnSegments cuts;
  const Json &list = valueOf(map, "segments");
  if (!list.is_array()) return cuts;
  for (const auto &item : list)
    if (item.is_object()) cuts.push_back(TvnSegment::fromJson(item));
  return cuts;
}

Json cutsJson(const TvnSegments &cuts) {
  Json list = Json::array();
  for (const auto &cut : cuts) list.push_back(cut.toJson());
  return list;
}

}  // namespace

// --- extra tracks and programs ------------------------------------------------

TvnExtraTrack TvnExtraTrack::fromJson(const Json &map) {
  TvnExtraTrack t;
  if (!map.is_object()) return t;
  t.id = textOf(map, "id");
  t.name = textOf(map, "name");
  t.track = textOf(map, "track");
  return t;
}

Json TvnExtraTrack::toJson() const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  out["name"] = name.toStdString();
  out["track"] = track.toStdString();
  return out;
}

// The id is trimmed here just as TvnTeam::fromJson() trims activeProgramId; without both, a stray
// space would keep the active program from being found.
TvnMainProgram TvnMainProgram::fromJson(const Json &map, const QString &teamId) {
  TvnMainProgram p;
  if (!map.is_object()) return p;
  p.id = textOf(map, "id").trimmed();
  p.name = textOf(map, "name").trimmed();
  p.track = textOf(map, "track");
  p.segments = tvn::cuts::normalizeCutSyncData(teamId, readCuts(map));
  p.eightCountAnchors = readEightCountAnchors(valueOf(map, "eightCountAnchors"));
  p.cutsOrdered = tvnReadEditStamp(map, "orderedAt", "orderedBy");
  p.eightCountsChanged = tvnReadEditStamp(map, "eightCountsChangedAt", "eightCountsChangedBy");
  if (const Json &list = valueOf(map, "deletedCuts"); list.is_array())
    for (const auto &item : list)
      if (const auto tombstone = TvnCutTombstone::fromJson(item)) tvn::cuts::recordTombstone(p.deletedCuts, *tombstone);
  return p;
}

Json TvnMainProgram::toJson() const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  out["name"] = name.toStdString();
  out["track"] = track.toStdString();
  out["segments"] = cutsJson(segments);
  tvnWriteEditStamp(out, cutsOrdered, "orderedAt", "orderedBy");
  // Left out when nothing was deleted; fromJson() reads the missing member as an empty list.
  if (!deletedCuts.empty()) {
    Json list = Json::array();
    for (const auto &t : deletedCuts) list.push_back(t.toJson());
    out["deletedCuts"] = std::move(list);
  }
  out["eightCountAnchors"] = writeEightCountAnchors(eightCountAnchors);
  tvnWriteEditStamp(out, eightCountsChanged, "eightCountsChangedAt", "eightCountsChangedBy");
  return out;
}

TvnMainProgram TvnMainProgram::copyWith(const Changes &c) const {
  TvnMainProgram out = *this;
  // clearTrack beats a track given along with it. An empty optional alone can't ask for removal,
  // since it means "keep the old one".
  out.track = c.clearTrack ? QString() : c.track.value_or(track);
  if (c.segments) out.segments = *c.segments;
  if (c.eightCountAnchors)
    out.eightCountAnchors = *c.eightCountAnchors;
  else if (out.track != track)
    out.eightCountAnchors.clear();
  if (c.eightCountsChanged) out.eightCountsChanged = c.eightCountsChanged;
  return out;
}

// --- team ---------------------------------------------------------------------

TvnTeamPtr TvnTeam::fromJson(const Json &map) {
  auto team = std::make_shared<TvnTeam>();
  // Anything but an object gives a team with default values and an empty id, never a null pointer.
  if (!map.is_object()) return team;
  team->id = textOf(map, "id");
  const TvnSegments teamCuts = readCuts(map);

  std::vector<TvnMainProgram> programs;
  if (const Json &list = valueOf(map, "mainPrograms"); list.is_array()) {
    for (const auto &item : list) {
      if (!item.is_object()) continue;
      TvnMainProgram p = TvnMainProgram::fromJson(item, team->id);
      if (p.id.isEmpty()) continue;
      programs.push_back(std::move(p));
      // Entries without an id are skipped before this count, so they take up no place: from [no
      // id, A, B, C] the team keeps A and B.
      if (programs.size() == 2) break;
    }
  }
  QString activeId = textOf(map, "activeProgramId").trimmed();
  // An unknown or missing active id falls back to the first program, and to an empty id when there
  // are no programs.
  if (std::none_of(programs.begin(), programs.end(), [&](const auto &p) { return p.id == activeId; }))
    activeId = programs.empty() ? QString() : programs.front().id;
  const TvnMainProgram *active = nullptr;
  for (const auto &p : programs)
    if (p.id == activeId) {
      active = &p;
      break;
    }

  team->name = textOf(map, "name", QStringLiteral("Unbenannt"));
  team->category = textOf(map, "category");
  team->club = textOf(map, "club");
  team->cmTrack = textOf(map, "cmTrack");
  team->seasonLabel = textOf(map, "seasonLabel");
  team->musicSetup = tvn::team::normalizeTeamMusicSetup(valueOf(map, "musicSetup"));
  // With a program list, the active program is the source and the record's top-level track is
  // ignored. The top-level values count only for records without usable programs; the same holds
  // for cuts and anchors below.
  team->track = active ? active->track : textOf(map, "track");
  if (const Json &list = valueOf(map, "extraTracks"); list.is_array())
    for (const auto &item : list)
      if (item.is_object()) team->extraTracks.push_back(TvnExtraTrack::fromJson(item));
  // The type is tested first because get<bool>() throws on anything that isn't a boolean.
  team->pauseResetMode = valueOf(map, "pauseResetMode").is_boolean() && valueOf(map, "pauseResetMode").get<bool>();
  team->volMain = tvn::team::readVolumeValue(valueOf(map, "volMain"), 100);
  team->volCm = tvn::team::readVolumeValue(valueOf(map, "volCm"), 100);
  team->volumesChanged = tvnReadEditStamp(map, "volumesChangedAt", "volumesChangedBy");
  team->detailsChanged = tvnReadEditStamp(map, "detailsChangedAt", "detailsChangedBy");
  team->teamModified = tvn::team::readTeamModifiedMarker(map);
  team->seasonEpoch = tvn::team::readMarkerValue(valueOf(map, "seasonEpoch")).value_or(0.0);
  // The active program's cuts were already normalized in TvnMainProgram::fromJson(); only the
  // top-level cuts still need it.
  team->segments = active ? active->segments : tvn::cuts::normalizeCutSyncData(team->id, teamCuts);
  team->eightCountAnchors = active ? active->eightCountAnchors : readEightCountAnchors(valueOf(map, "eightCountAnchors"));
  team->activeProgramId = activeId;
  // `active` points into this vector, so the list is moved only after the last read through that
  // pointer.
  team->mainPrograms = std::move(programs);
  return team;
}

// Writes the active program's track, cuts and anchors at the top level and again inside
// mainPrograms; both come from the team's own fields and agree. A team without programs is written
// with one: for the id "t1" that is "t1:main", also given as activeProgramId.
Json TvnTeam::toJson() const {
  Json out = Json::object();
  out["id"] = id.toStdString();
  out["name"] = name.toStdString();
  out["category"] = category.toStdString();
  out["club"] = club.toStdString();
  out["musicSetup"] = musicSetup.toStdString();
  out["track"] = track.toStdString();
  Json extras = Json::array();
  for (const auto &e : extraTracks) extras.push_back(e.toJson());
  out["extraTracks"] = extras;
  out["cmTrack"] = cmTrack.toStdString();
  out["pauseResetMode"] = pauseResetMode;
  out["volMain"] = volMain;
  out["volCm"] = volCm;
  tvnWriteEditStamp(out, volumesChanged, "volumesChangedAt", "volumesChangedBy");
  tvnWriteEditStamp(out, detailsChanged, "detailsChangedAt", "detailsChangedBy");
  if (teamModified) out["teamModified"] = *teamModified;
  out["seasonEpoch"] = double(seasonEpoch);
  if (!seasonLabel.isEmpty()) out["seasonLabel"] = seasonLabel.toStdString();
  out["segments"] = cutsJson(segments);
  out["eightCountAnchors"] = writeEightCountAnchors(eightCountAnchors);
  Json programs = Json::array();
  for (const auto &p : resolvedMainPrograms()) programs.push_back(p.toJson());
  out["mainPrograms"] = programs;
  out["activeProgramId"] = resolvedActiveProgramId().toStdString();
  return out;
}

namespace {

// The compact text of a team without its "teamModified" member: what writing
// the team without the key gives, cut out of the text with it. The member is
// one of the record's own, never the first, and written as `,"key":value`.
QByteArray withoutTeamModified(const QByteArray &json) {
  constexpr std::string_view member = "\"teamModified\":";
  QByteArray out;
  tvn::forEachTopLevelMember(QByteArrayView(json), [&](std::string_view key, QByteArrayView value) {
    if (key != "teamModified") return true;
    // Offsets are worked out backwards from the value. In {"id":"a","teamModified":5,"volMain":1}
    // the value is at 25 and the member at 10, so bytes 9 to 25 go: the comma, the key with its
    // colon and the value, 17 in all.
    const qsizetype valueAt = value.data() - json.constData();
    const qsizetype memberAt = valueAt - qsizetype(member.size());
    // The lower bound comes first, so that the look at the byte before the member can't leave the
    // text. A mismatch leaves `out` empty, which sends the function to the slow way below.
    if (memberAt < 2 || json[memberAt - 1] != ',' ||
        QByteArrayView(json).sliced(memberAt, qsizetype(member.size())) !=
            QByteArrayView(member.data(), qsizetype(member.size())))
      return false;
    out.reserve(json.size() - (valueAt + value.size() - memberAt + 1));
    out.append(json.constData(), memberAt - 1);
    out.append(QByteArrayView(json).sliced(valueAt + value.size()));
    return false;
  });
  if (!out.isEmpty()) return out;
  // Not where the record writes it: the slow way, by writing the team again.
  Json parsed = tvn::parseJson(QByteArrayView(json)).value_or(Json::object());
  parsed.erase("teamModified");
  return tvn::jsonToBytes(parsed);
}

}  // namespace

// The texts are made while the lock is held, so threads that call at once wait and then share one
// result. The reference points into this record and is good only as long as the record lives.
const TvnTeamTexts &TvnTeam::texts() const {
  std::lock_guard lock(m_texts.mutex);
  if (!m_texts.texts) {
    auto made = std::make_unique<TvnTeamTexts>();
    made->json = tvn::jsonToBytes(toJson());
    // Two records that differ only in teamModified get the same piece. Without a marker the key
    // isn't in the text, so nothing has to be cut out.
    made->fingerprintPiece = tvn::jsonStringContent(teamModified ? withoutTeamModified(made->json) : made->json);
    m_texts.texts = std::move(made);
  }
  return *m_texts.texts;
}

// Answers with the stored id if a program has it, else the first program's id, else the legacy id.
// The answer therefore always names an entry of resolvedMainPrograms().
QString TvnTeam::resolvedActiveProgramId() const {
  for (const auto &p : mainPrograms)
    if (p.id == activeProgramId) return activeProgramId;
  if (mainPrograms.empty()) return legacyMainProgramId();
  return mainPrograms.front().id;
}

// Only track, cuts and anchors are taken from the team's own fields; the active program's name,
// edit stamps and deleted cuts come from its stored entry.
std::vector<TvnMainProgram> TvnTeam::resolvedMainPrograms() const {
  if (mainPrograms.empty())
    return {TvnMainProgram{legacyMainProgramId(), QStringLiteral("Hauptlied"), track, segments, eightCountAnchors}};
  const QString activeId = resolvedActiveProgramId();
  std::vector<TvnMainProgram> out = mainPrograms;
  for (auto &p : out)
    if (p.id == activeId) {
      p.track = track;
      p.segments = segments;
      p.eightCountAnchors = eightCountAnchors;
    }
  return out;
}

TvnMainProgram TvnTeam::activeMainProgram() const {
  const QString activeId = resolvedActiveProgramId();
  for (const auto &p : resolvedMainPrograms())
    if (p.id == activeId) return p;
  // front() is valid here because resolvedMainPrograms() gives at least one program, even for a
  // team that stores none.
  return resolvedMainPrograms().front();
}

// Changes to track and cuts apply to the active program; the others stay as they are. A team
// without stored programs comes out with its legacy program stored.
TvnTeamPtr TvnTeam::copyWith(const Changes &c) const {
  auto out = std::make_shared<TvnTeam>(*this);
  out->track = c.clearTrack ? QString() : c.track.value_or(track);
  if (c.segments) out->segments = *c.segments;
  // Changes has no field for anchors here, so a different track always leaves the copy without
  // them. This has to happen before the values are copied into the active program below.
  if (out->track != track) out->eightCountAnchors.clear();
  const QString activeId = resolvedActiveProgramId();
  out->mainPrograms = resolvedMainPrograms();
  for (auto &p : out->mainPrograms)
    if (p.id == activeId) {
      p.track = out->track;
      p.segments = out->segments;
      p.eightCountAnchors = out->eightCountAnchors;
    }
  if (c.name) out->name = *c.name;
  if (c.category) out->category = *c.category;
  if (c.club) out->club = *c.club;
  if (c.musicSetup) out->musicSetup = *c.musicSetup;
  if (c.extraTracks) out->extraTracks = *c.extraTracks;
  out->cmTrack = c.clearCmTrack ? QString() : c.cmTrack.value_or(cmTrack);
  if (c.pauseResetMode) out->pauseResetMode = *c.pauseResetMode;
  if (c.volMain) out->volMain = *c.volMain;
  if (c.volCm) out->volCm = *c.volCm;
  // The stamps aren't set by changing a volume or a detail: the caller passes them along, and one
  // left out keeps its old value.
  if (c.volumesChanged) out->volumesChanged = c.volumesChanged;
  if (c.detailsChanged) out->detailsChanged = c.detailsChanged;
  if (c.teamModified) out->teamModified = c.teamModified;
  if (c.seasonEpoch) out->seasonEpoch = *c.seasonEpoch;
  if (c.seasonLabel) out->seasonLabel = *c.seasonLabel;
  return out;
}

// If the active id isn't in the new list, the first program becomes active. self() needs this
// record to be owned by a TvnTeamPtr, as shared_from_this() throws otherwise.
TvnTeamPtr TvnTeam::withMainPrograms(const std::vector<TvnMainProgram> &programs) const {
  if (programs.empty()) return self();
  const QString activeId = resolvedActiveProgramId();
  const TvnMainProgram *active = &programs.front();
  for (const auto &p : programs)
    if (p.id == activeId) {
      active = &p;
      break;
    }
  auto out = std::make_shared<TvnTeam>(*this);
  out->track = active->track;
  out->segments = active->segments;
  out->eightCountAnchors = active->eightCountAnchors;
  out->activeProgramId = active->id;
  out->mainPrograms.assign(programs.begin(), programs.begin() + std::ptrdiff_t(std::min<std::size_t>(2, programs.size())));
  return out;
}

TvnTeamPtr TvnTeam::withActiveProgram(const QString &programId) const {
  const auto resolved = resolvedMainPrograms();
  const auto target = std::find_if(resolved.begin(), resolved.end(), [&](const auto &p) { return p.id == programId; });
  if (target == resolved.end() || target->id == resolvedActiveProgramId()) return self();
  auto out = std::make_shared<TvnTeam>(*this);
  // Stores the resolved list, not mainPrograms: the program being left may have newer values in
  // the team's own fields, which are overwritten next and would be lost.
  out->mainPrograms = resolved;
  out->track = target->track;
  out->segments = target->segments;
  out->eightCountAnchors = target->eightCountAnchors;
  out->activeProgramId = target->id;
  return out;
}

// `edit` works on a copy, so whatever it changed is thrown away when it answers false.
TvnTeamPtr TvnTeam::withProgram(const QString &programId, const std::function<bool(TvnMainProgram &)> &edit) const {
  std::vector<TvnMainProgram> programs = resolvedMainPrograms();
  const QString id = programId.isEmpty() ? resolvedActiveProgramId() : programId;
  const auto program = std::find_if(programs.begin(), programs.end(), [&](const auto &p) { return p.id == id; });
  if (program == programs.end() || !edit(*program)) return self();
  return withMainPrograms(programs);
}

TvnTeamPtr TvnTeam::withCutDeleted(const QString &programId, const TvnCutTombstone &tombstone, double now) const {
  return withProgram(programId, [&](TvnMainProgram &program) {
    // The old list is kept for comparison because recording and pruning both change it, and the
    // two may cancel out.
    const TvnCutTombstones before = program.deletedCuts;
    tvn::cuts::recordTombstone(program.deletedCuts, tombstone);
    tvn::cuts::pruneTombstones(program.deletedCuts, seasonEpoch, now);
    const auto cuts = program.segments.size();
    // Runs after pruning, so a delete that has just been forgotten removes no cut.
    std::erase_if(program.segments, [&](const TvnSegment &cut) { return tvn::cuts::buriedIn(program.deletedCuts, cut); });
    return program.deletedCuts != before || program.segments.size() != cuts;
  });
}

// Compares the stored fields, teamModified included, but not the cached texts. The list is written
// by hand, so a new field must be added here or its changes go unnoticed.
bool TvnTeam::sameValues(const TvnTeam &o) const {
  return id == o.id && name == o.name && category == o.category && club == o.club && musicSetup == o.musicSetup &&
         track == o.track && extraTracks == o.extraTracks && segments == o.segments && cmTrack == o.cmTrack &&
         pauseResetMode == o.pauseResetMode && volMain == o.volMain && volCm == o.volCm &&
         volumesChanged == o.volumesChanged && detailsChanged == o.detailsChanged &&
         teamModified == o.teamModified && seasonEpoch == o.seasonEpoch && seasonLabel == o.seasonLabel &&
         mainPrograms == o.mainPrograms && activeProgramId == o.activeProgramId &&
         eightCountAnchors == o.eightCountAnchors;
}
