/*
 * Merges a peer's team record into the local one: volumes first, then details, then the anchors of
 * each listed program, every step working on the record the step before returned. One test on the
 * edit stamps decides for each part whether the peer's values are taken. The peer's stamp is
 * stored together with those values, so the next comparison is made against the edit that was
 * taken.
 */
#include "team_stamped_fields.h"

#include "eight_count_anchors.h"
#include "state_values.h"
#include "tvn_text.h"

namespace tvn::team {

namespace {

// A part without a peer stamp is refused; a stamp exactly at `latestAllowed` still passes.
bool takes(const std::optional<TvnEditStamp> &peer, const std::optional<TvnEditStamp> &local, double latestAllowed) {
  return peer && peer->at <= latestAllowed && tvnEditStampNewer(peer, local);
}

}  // namespace

TvnTeamPtr withNewerVolumes(const TvnTeamPtr &local, const Json &peerTeam, double latestAllowed) {
  const auto stamp = tvnReadEditStamp(peerTeam, "volumesChangedAt", "volumesChangedBy");
  // `local` is tested first because the call after it reads the stamp through that pointer.
  if (!local || !takes(stamp, local->volumesChanged, latestAllowed)) return local;
  return local->copyWith({.volMain = readVolumeValue(tvn::state::valueOf(peerTeam, "volMain"), local->volMain),
                          .volCm = readVolumeValue(tvn::state::valueOf(peerTeam, "volCm"), local->volCm),
                          .volumesChanged = stamp});
}

TvnTeamPtr withNewerDetails(const TvnTeamPtr &local, const Json &peerTeam, double latestAllowed) {
  const auto stamp = tvnReadEditStamp(peerTeam, "detailsChangedAt", "detailsChangedBy");
  if (!local || !takes(stamp, local->detailsChanged, latestAllowed)) return local;
  // Only an absent or null member keeps the local text. An empty text from the peer counts as a
  // value and clears the category or the club.
  auto text = [&](const char *key, const QString &fallback) {
    const Json &value = tvn::state::valueOf(peerTeam, key);
    return value.is_null() ? fallback : tvn::jsonValueText(value);
  };
  QString name = tvn::cutOutsideName(text("name", local->name).trimmed());
  // Unlike category and club, a name cannot be cleared: one that is blank after trimming leaves
  // the local name.
  if (name.isEmpty()) name = local->name;
  const Json &setup = tvn::state::valueOf(peerTeam, "musicSetup");
  return local->copyWith({.name = name,
                          .category = tvn::cutOutsideName(text("category", local->category).trimmed()),
                          .club = tvn::cutOutsideName(text("club", local->club).trimmed()),
                          .musicSetup = setup.is_null() ? local->musicSetup : normalizeTeamMusicSetup(setup),
                          .detailsChanged = stamp});
}

TvnTeamPtr withNewerEightCounts(const TvnTeamPtr &local, const QString &programId, const Json &anchors,
                                const std::optional<TvnEditStamp> &stamp, double latestAllowed) {
  if (!local || programId.isEmpty()) return local;
  // The stamp is compared inside the callback because it belongs to the program, not to the team;
  // returning false reports that nothing was changed.
  return local->withProgram(programId, [&](TvnMainProgram &program) {
    if (!takes(stamp, program.eightCountsChanged, latestAllowed)) return false;
    program.eightCountAnchors = readEightCountAnchors(anchors);
    program.eightCountsChanged = stamp;
    return true;
  });
}

TvnTeamPtr withNewerStampedParts(const TvnTeamPtr &local, const Json &peerTeam, double latestAllowed) {
  TvnTeamPtr next = withNewerDetails(withNewerVolumes(local, peerTeam, latestAllowed), peerTeam, latestAllowed);
  const Json &programs = tvn::state::valueOf(peerTeam, "mainPrograms");
  if (!next || !programs.is_array()) return next;
  for (const Json &program : programs) {
    if (!program.is_object()) continue;
    // Feeding `next` back in lets the changes of several programs add up in one record.
    next = withNewerEightCounts(next, tvn::state::textOf(program, "id").trimmed(),
                                tvn::state::valueOf(program, "eightCountAnchors"),
                                tvnReadEditStamp(program, "eightCountsChangedAt", "eightCountsChangedBy"), latestAllowed);
  }
  return next;
}

}  // namespace tvn::team
