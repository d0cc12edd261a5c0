// Bringing the host in line with a state document: the local document at boot,
// the host's own server state, merged imports.

#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"

#include <algorithm>
#include <cmath>

using tvn::Json;

namespace {
// A missing key yields a shared null value, so callers can test the type at once and treat absent
// and null alike. The reference points into the document and is valid only as long as that lives.
const Json &valueOf(const Json &doc, const char *key) {
  static const Json null;
  const auto it = doc.find(key);
  return it == doc.end() ? null : *it;
}
}  // namespace

// Any number other than 0 counts as true. Text is trimmed and compared without case, so " YES " is
// true, while "on", null, arrays and objects give the fallback.
bool TenvaroDesktopPageState::readBool(const Json &value, bool fallback) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) {
    const QString t = tvn::qstr(value).trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes")) return true;
    if (t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("no")) return false;
  }
  return fallback;
}

// The result is never negative: -3 becomes 0, and the fallback passes through the same clamp.
// Clamping in 64 bits before the cast makes an oversized count end at the largest int instead of
// wrapping.
int TenvaroDesktopPageState::readCount(const Json &value, int fallback) {
  std::optional<std::int64_t> v;
  if (value.is_number()) {
    const double d = value.get<double>();
    if (std::isfinite(d)) v = tvn::roundHalfAwayFromZero(d);
  } else if (value.is_string()) {
    v = tvn::parseIntText(tvn::qstr(value));
  }
  const std::int64_t result = v.value_or(fallback);
  return int(std::clamp<std::int64_t>(result, 0, std::numeric_limits<int>::max()));
}

int TenvaroDesktopPageState::readVolume(const Json &value, int fallback) {
  return tvn::team::readVolumeValue(value, fallback);
}

// Unlike readCount this applies no range, so the caller has to clamp. Null and non-finite numbers
// give the fallback; any other type is read through its text form.
std::int64_t TenvaroDesktopPageState::readCommandInt(const Json &value, std::int64_t fallback) {
  if (value.is_null()) return fallback;
  if (value.is_number()) {
    const double d = value.get<double>();
    return std::isfinite(d) ? tvn::roundHalfAwayFromZero(d) : fallback;
  }
  return tvn::parseIntText(tvn::jsonValueText(value)).value_or(fallback);
}

// The result is either "Infinity" or a digit from "1" to "5". Null means endless, but text that is
// no number means 1; "9" ends at "5" and "0" at "1".
QString TenvaroDesktopPageState::normalizeCmRepeat(const Json &value) {
  if (value.is_null()) return QStringLiteral("Infinity");
  const QString text = tvn::jsonValueText(value).trimmed();
  if (text == QStringLiteral("∞") || text.toLower() == QLatin1String("infinity")) return QStringLiteral("Infinity");
  const std::int64_t n = tvn::parseIntText(text).value_or(1);
  return QString::number(std::clamp<std::int64_t>(n, 1, 5));
}

int TenvaroDesktopPageState::normalizeExtraTrackPlayedThresholdPercent(std::int64_t value) {
  const std::int64_t clamped = std::clamp<std::int64_t>(value, 5, 50);
  return int(tvn::roundHalfAwayFromZero(double(clamped) / 5.0) * 5);
}

// The window is read from the settings at each call. A mark exactly as old as the window stays;
// with 20 minutes it goes once it is older than 1,200,000 ms.
void TenvaroDesktopPageState::prunePlayedExtraTracks() {
  const QDateTime now = TvnClock::instance().now();
  const qint64 keepMs = qint64(m_settings.extraTrackPlayedVisibleMinutes) * 60'000;
  m_playback.playedExtraTrackIds.removeIf([&](const auto &mark) { return mark.second.msecsTo(now) > keepMs; });
}

// Most fields fall back to their current value when the document lacks them, so a partial document
// changes only what it names. With `preservePlayback` the two playing flags are left alone, while
// volumes and repeat are still taken.
void TenvaroDesktopPageState::applyStateData(const Json &document, const QString &source, bool preservePlayback) {
  if (!document.is_object()) return;
  // 1. Teams.
  const Json &teamsValue = valueOf(document, "teams");
  // A missing list and an empty one differ: without an array the current teams stay, whereas an
  // empty array clears them.
  const bool hasTeams = teamsValue.is_array();
  std::vector<TvnTeamPtr> incoming;
  if (hasTeams) {
    for (const auto &entry : teamsValue) {
      if (!entry.is_object()) continue;
      auto team = TvnTeam::fromJson(entry);
      if (team->id == QLatin1String("debug-lightning")) continue;
      incoming.push_back(std::move(team));
    }
  }
  // Up to here only the local list was filled, so leaving now changes no state.
  if (!m_mounted) return;

  // 3. One state change.
  if (hasTeams) {
    // The file cache goes with the list it was built for, so no entry outlives the replaced teams.
    m_teams.teams = std::move(incoming);
    m_teams.trackFileCache.clear();
  }
  const QString incomingId = tvn::jsonValueText(valueOf(document, "currentId"));
  const QDateTime now = TvnClock::instance().now();
  // A recent choice made here beats a different id from the document for 4 seconds: with "a"
  // pending for 1500 ms an incoming "b" is ignored, from 4000 ms on it is taken.
  const bool pendingHolds = m_teams.pendingCurrentId && m_teams.pendingCurrentIdAt &&
                            m_teams.pendingCurrentIdAt->msecsTo(now) < 4000 && !incomingId.isEmpty() &&
                            incomingId != *m_teams.pendingCurrentId;
  if (!incomingId.isEmpty() && !pendingHolds) {
    m_teams.currentId = incomingId;
    m_server.lastPushedCurrentId = incomingId;
    if (m_teams.pendingCurrentId == incomingId) {
      m_teams.pendingCurrentId.reset();
      m_teams.pendingCurrentIdAt.reset();
    }
  } else if (!m_teams.currentId && !m_teams.teams.empty()) {
    // Also reached while a pending choice holds, but it only fills a gap and never replaces an id
    // already set.
    m_teams.currentId = m_teams.teams.front()->id;
  }
  // The current id must name a team in the list. This has to run after both the list and the id
  // were updated, since either can leave it pointing at nothing.
  if (m_teams.currentId && !teamById(m_teams.currentId)) {
    if (m_teams.teams.empty())
      m_teams.currentId.reset();
    else
      m_teams.currentId = m_teams.teams.front()->id;
  }
  if (!m_teams.hostNameLoaded) {
    const QString name = tvn::jsonValueText(valueOf(document, "hostName")).trimmed();
    if (!name.isEmpty()) m_teams.hostName = name;
  }
  m_server.remoteOnlineCount = readCount(valueOf(document, "remoteOnlineCount"), m_server.remoteOnlineCount);
  // The current team's own volumes win; the document's top-level ones count only when there is no
  // team. The selection above must therefore be settled first.
  if (const auto current = currentTeam()) {
    m_playback.volMain = current->volMain;
    m_playback.volCm = current->volCm;
  } else {
    m_playback.volMain = readVolume(valueOf(document, "volMain"), m_playback.volMain);
    m_playback.volCm = readVolume(valueOf(document, "volCm"), m_playback.volCm);
  }
  // Without the null check a document lacking the key would reset the repeat to "Infinity",
  // because that is what normalizeCmRepeat makes of null.
  if (const Json &repeat = valueOf(document, "cmRepeat"); !repeat.is_null()) m_playback.cmRepeat = normalizeCmRepeat(repeat);
  m_playback.volTabata = readVolume(valueOf(document, "volTabata"), m_playback.volTabata);
  m_playback.volSally = readVolume(valueOf(document, "volSally"), m_playback.volSally);
  m_settings.extraTrackPlayedThresholdPercent = normalizeExtraTrackPlayedThresholdPercent(
      readCommandInt(valueOf(document, "extraTrackPlayedThresholdPercent"), m_settings.extraTrackPlayedThresholdPercent));
  m_settings.extraTrackPlayedVisibleMinutes = int(std::clamp<std::int64_t>(
      readCommandInt(valueOf(document, "extraTrackPlayedVisibleMinutes"), m_settings.extraTrackPlayedVisibleMinutes), 1, 20));
  // Runs after the new window is stored, so a shortened one takes effect at once.
  prunePlayedExtraTracks();
  if (!preservePlayback) {
    m_playback.mainPlaying = readBool(valueOf(document, "isPlaying"), m_playback.mainPlaying);
    m_playback.isCmPlaying = readBool(valueOf(document, "isCmPlaying"), m_playback.isCmPlaying);
  }
  m_server.powerDialogOpen = readBool(valueOf(document, "powerDialogOpen"), m_server.powerDialogOpen);
  // Unlike the fields around it, a missing source does not keep the old value but becomes
  // "Remote".
  const Json &powerSource = valueOf(document, "powerDialogSource");
  m_server.powerDialogSource = powerSource.is_null() ? QStringLiteral("Remote") : tvn::jsonValueText(powerSource);

  // Only an array replaces the field, and an empty one clears it. Entries that are not objects are
  // dropped.
  auto objectList = [&document](const char *key, std::vector<Json> &field) {
    const Json &value = valueOf(document, key);
    if (!value.is_array()) return;
    field.clear();
    for (const auto &entry : value)
      if (entry.is_object()) field.push_back(entry);
  };
  objectList("stageLinkOutbox", m_peerSync.stageLinkOutbox);
  objectList("stageLinkDeferredEvents", m_peerSync.stageLinkDeferredEvents);
  objectList("stageLinkCutConflicts", m_peerSync.stageLinkCutConflicts);
  objectList("stageLinkSongOffers", m_peerSync.stageLinkSongOffers);
  objectList("stageLinkInfoNotices", m_peerSync.stageLinkInfoNotices);
  if (const Json &seen = valueOf(document, "stageLinkSeenEventIds"); seen.is_array()) {
    m_peerSync.stageLinkSeenEventIds.clear();
    for (const auto &id : seen) {
      const QString text = tvn::jsonValueText(id);
      // Keeps the first of each id in its order: a, b, a becomes a, b.
      if (!m_peerSync.stageLinkSeenEventIds.contains(text)) m_peerSync.stageLinkSeenEventIds.push_back(text);
    }
  }
  // A value that is not an object becomes an empty one, so its key survives: {"x": 5} is stored as
  // {"x": {}}.
  auto objectMap = [&document](const char *key, Json &field) {
    const Json &value = valueOf(document, key);
    if (!value.is_object()) return;
    field = Json::object();
    for (auto it = value.begin(); it != value.end(); ++it)
      field[it.key()] = it.value().is_object() ? it.value() : Json::object();
  };
  objectMap("stageLinkSongDecisions", m_peerSync.stageLinkSongDecisions);
  objectMap("stageLinkSongHashCache", m_peerSync.stageLinkSongHashCache);
  const QDateTime snooze = tvnParseIso(tvn::jsonValueText(valueOf(document, "stageLinkNoticeSnoozedUntil")));
  // A missing or unreadable time ends the snooze instead of keeping the earlier one.
  m_peerSync.stageLinkNoticeSnoozedUntil = snooze.isValid() ? std::optional<QDateTime>(snooze) : std::nullopt;
  if (const Json &last = valueOf(document, "stageLinkLastNotice"); last.is_object()) m_peerSync.stageLinkLastNotice = last;

  m_boot.teamStatusText = m_teams.teams.empty()
                              ? QStringLiteral("Keine Teams gefunden")
                              : source + QStringLiteral(": ") + QString::number(m_teams.teams.size()) +
                                    QStringLiteral(" Teams geladen");
  emit teamsChanged();

  // 4. Follow-up, none of it awaited.
  if (!hasTeams || m_teams.teams.empty()) return;
  // Only a document that brought at least one usable team gets this far, so an empty list is not
  // saved from here.
  if (!m_playback.startupIntroActive) tvn::startDetached(precacheCurrentTeamAudio(), QStringLiteral("precache"));
  tvn::startDetached(saveLocalState(), QStringLiteral("saveLocalState"));
  tvn::startDetached(recoverMissingExtraTracksFromLibrary(), QStringLiteral("extra-track rebuild"));
}
