// The playback room itself: its players, what it tells the screens, the gate
// other rooms ask, its sections of the state documents, and its end.

#include "tvn_async.h"
#include "playback_engine.h"

#include "log_sink.h"
#include "main_track_warmup_types.h"
#include "state_values.h"
#include "team_source.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"

#include <QRandomGenerator>
#include <cmath>

#include <algorithm>

using std::chrono::microseconds;
using tvn::Json;

// Holds the room's live state in m_playback and tells the rest of the program about it through
// publish(), which compares a fresh snapshot with the last one and emits only the signals that
// apply. The document readers write into m_playback and then publish, while the writers only copy
// out of it. Following a team or a replaced track resets the parts that no longer hold. After
// end() sets m_ended, publish() does nothing, and the methods at the bottom take down the timer,
// analyzer bands, subscriptions and players.
TvnPlaybackEngine::TvnPlaybackEngine(TvnLogSink &log, TvnRuntimeFolder &runtime, TvnTeamSource &teams, QObject *parent)
    : QObject(parent),
      m_log(log),
      m_runtime(runtime),
      m_teams(teams),
      m_settings(TvnSettingsModel::ownedBy(TvnSettingOwner::playback)) {
  auto &factory = tvn::audio::playerFactory();
  m_mainPlayer = factory(TvnPlayerRole::Main);
  m_extraPlayer = factory(TvnPlayerRole::Extra);
  m_cmPlayer = factory(TvnPlayerRole::CountMaster);
  m_specialPlayer = factory(TvnPlayerRole::Special);
  m_fadeStepWait = [](std::chrono::milliseconds step) -> QCoro::Task<> {
    // A precise timer: a coarse one may fire early and shorten the fade.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    // Started before it is awaited, because QCoro does not wait on a timer that is not running.
    timer.start(step);
    co_await timer;
  };
  // Gives an index from 0 to count - 1, so count must be at least 1.
  m_specialRandomIndex = [](int count) { return int(QRandomGenerator::securelySeeded().bounded(count)); };
  // Starting a single-shot timer that is already running restarts its wait, so a burst of starts
  // less than 140 ms apart ends in one push.
  m_volumePushTimer.setSingleShot(true);
  m_volumePushTimer.setInterval(140);
  connect(&m_volumePushTimer, &QTimer::timeout, this, [this] {
    if (m_ended) return;
    // The gathered teams are taken out before the signal is emitted, so any that a listener adds
    // are kept for the next push.
    emit volumePushDue(std::exchange(m_volumePushTeams, {}));
  });
}

TvnPlaybackEngine::~TvnPlaybackEngine() = default;

// Changes to m_playback reach listeners only through this comparison, so several fields can be set
// first and announced together. Calling it with nothing changed emits nothing. Positions and
// durations are left out and are announced by positionsChanged instead.
void TvnPlaybackEngine::publish() {
  if (m_ended) return;
  const auto &p = m_playback;
  // Starts from the last snapshot, so a field not assigned below keeps its value and counts as
  // unchanged.
  Published now = m_published;
  now.mainPlaying = p.mainPlaying;
  now.extraPlaying = p.extraTrackPlaying;
  now.cmPlaying = p.isCmPlaying;
  now.specialPlaying = p.specialPlaying;
  now.competitionMode = p.competitionMode;
  now.competitionTrackPreparing = p.competitionTrackPreparing;
  now.competitionCueActive = p.competitionCueActive;
  now.cutCaptureActive = p.cutCaptureStart.has_value();
  now.activeOverlay = activeOverlay();
  now.activeExtraTrackId = activeExtraTrackId();
  now.playedExtraTrackIds = playedExtraTrackIds();
  now.hostSpecialIndex = p.hostSpecialIndex;
  now.introActive = startupIntroActive();
  now.introUrl = startupIntroUrl();
  now.loadedMainTrackPath = loadedMainTrackPath();
  now.volMain = p.volMain;
  now.volCm = p.volCm;
  now.volTabata = p.volTabata;
  now.volSally = p.volSally;
  now.cmRepeat = p.cmRepeat;
  now.noOutput = showNoOutputOverlay();
  now.settings = m_settings.values();
  // The new snapshot is stored before any signal goes out. A listener that calls publish() again
  // is compared with it, and the same change is not announced twice.
  const Published before = std::exchange(m_published, now);
  const bool playback = before.mainPlaying != now.mainPlaying || before.extraPlaying != now.extraPlaying ||
                        before.cmPlaying != now.cmPlaying || before.specialPlaying != now.specialPlaying ||
                        before.competitionMode != now.competitionMode ||
                        before.competitionTrackPreparing != now.competitionTrackPreparing ||
                        before.competitionCueActive != now.competitionCueActive ||
                        before.cutCaptureActive != now.cutCaptureActive ||
                        before.activeOverlay != now.activeOverlay ||
                        before.activeExtraTrackId != now.activeExtraTrackId ||
                        before.playedExtraTrackIds != now.playedExtraTrackIds ||
                        before.hostSpecialIndex != now.hostSpecialIndex ||
                        before.introActive != now.introActive || before.introUrl != now.introUrl ||
                        before.loadedMainTrackPath != now.loadedMainTrackPath;
  // The count-master's repeat and the no-output overlay travel with the volumes signal.
  const bool volumes = before.volMain != now.volMain || before.volCm != now.volCm || before.volTabata != now.volTabata ||
                       before.volSally != now.volSally || before.cmRepeat != now.cmRepeat ||
                       before.noOutput != now.noOutput;
  if (playback) emit playbackChanged();
  if (volumes) emit volumesChanged();
  if (!(before.settings == now.settings)) emit settingsChanged();
}

bool TvnPlaybackEngine::anyPlayerPlaying() const {
  return m_playback.mainPlaying || m_playback.extraTrackPlaying || m_playback.isCmPlaying || m_playback.specialPlaying;
}

// The widest of these tests: a cut capture, an active cut or an armed extra track counts even when
// every player is paused. playMain and the resuming of the warm-up depend on it.
bool TvnPlaybackEngine::stagePlaybackActive() const {
  return m_playback.mainPlaying || m_playback.extraTrackPlaying || m_playback.cutCaptureStart.has_value() ||
         m_playback.activeCutIndex.has_value() || m_playback.activeExtraTrackId.has_value() || m_playback.isCmPlaying ||
         m_playback.specialPlaying;
}

// Extra tracks do not block a team change, whether playing or armed.
bool TvnPlaybackEngine::playbackBlocksTeamChange() const {
  return m_playback.mainPlaying || m_playback.isCmPlaying || m_playback.specialPlaying;
}

// Differs from stagePlaybackActive in one point: a cut capture with nothing playing does not count
// as busy.
bool TvnPlaybackEngine::playbackBusyForPeers() const {
  return anyPlayerPlaying() || m_playback.activeCutIndex.has_value() || m_playback.activeExtraTrackId.has_value();
}

// Without an intro file the URL is empty.
QUrl TvnPlaybackEngine::startupIntroUrl() const {
  return m_playback.startupIntroFile ? QUrl::fromLocalFile(*m_playback.startupIntroFile) : QUrl();
}

void TvnPlaybackEngine::setBootComplete(bool complete) {
  m_bootComplete = complete;
  publish();
}

// --- following the team library ------------------------------------------------

void TvnPlaybackEngine::followSelectedTeam(const TvnTeamPtr &team) {
  // A track made ready for the previous team must not pass as ready for this one. This only marks
  // it as preparing; the preparation is not started here.
  if (m_playback.competitionMode) {
    m_playback.competitionTrackPreparing = true;
    m_playback.competitionReadyTeamId.reset();
    m_playback.competitionReadyTrackPath.reset();
  }
  // With no team the last volumes stay.
  if (team) {
    m_playback.volMain = team->volMain;
    m_playback.volCm = team->volCm;
  }
  publish();
}

// Puts the shown positions and the analyzer back to the start. The players are not moved, and the
// main duration and the loaded track's path are kept.
void TvnPlaybackEngine::resetForSelectedTeam() {
  if (m_ended) return;
  m_playback.mainPosition = microseconds(0);
  m_playback.cmPosition = microseconds(0);
  clearActiveCut();
  m_playback.smoothedAnalyzerBands.clear();
  setMainLiveAnalyzerBands({});
  ++m_playback.analyzerDelayToken;
  emit positionsChanged();
  publish();
}

// Goes further than resetForSelectedTeam for the main track, dropping its duration and loaded path
// as well, but leaves the count-master's position alone.
void TvnPlaybackEngine::resetForProgramSwitch() {
  m_playback.mainPosition = microseconds(0);
  m_playback.mainDuration = microseconds(0);
  clearActiveCut();
  m_playback.loadedMainTrackPath.reset();
  emit positionsChanged();
  invalidateCompetitionTrackReady();
  publish();
}

void TvnPlaybackEngine::currentTrackReplaced() {
  clearMainTrackMemory();
  m_playback.loadedMainTrackPath.reset();
  invalidateCompetitionTrackReady();
  publish();
  // Started last, when the memory, the loaded path and the readiness of the old file are gone, so
  // the preparation cannot take the replaced track for a ready one.
  if (m_playback.competitionMode) tvn::startDetached(prepareCompetitionTrack(), QStringLiteral("Stage Player track"));
}

void TvnPlaybackEngine::forgetLoadedCmTrack() { m_playback.loadedCmTrackPath.reset(); }

// Covers both the main and the count-master track. It does not call publish() itself.
void TvnPlaybackEngine::forgetLoadedTracks() {
  clearMainTrackMemory();
  m_playback.loadedMainTrackPath.reset();
  m_playback.loadedCmTrackPath.reset();
  invalidateCompetitionTrackReady();
}

// --- state document sections --------------------------------------------------

void TvnPlaybackEngine::writeVolumesState(Json &doc) const {
  // These are the same five keys that readState and readPushedState take back.
  doc["volMain"] = m_playback.volMain;
  doc["volCm"] = m_playback.volCm;
  doc["cmRepeat"] = m_playback.cmRepeat.toStdString();
  doc["volTabata"] = m_playback.volTabata;
  doc["volSally"] = m_playback.volSally;
}

namespace {
namespace settings = tvn::settings;

// Booleans and whole numbers keep their JSON type; a value of another type is written as text.
Json documentValue(const QVariant &value) {
  switch (value.typeId()) {
    case QMetaType::Bool:
      return value.toBool();
    case QMetaType::Int:
      return value.toInt();
    default:
      return value.toString().toStdString();
  }
}

// A setting's value in a document or a push, as its row reads it; `current`
// when the document has none.
QVariant documentSetting(const settings::Row &row, const Json &doc, const QVariant &current) {
  const Json &value = tvn::state::valueOf(doc, settings::documentKeyOf(row));
  // An explicit null counts like a missing key and keeps the current value.
  if (value.is_null()) return current;
  // A whole number outside the row's range is clamped, not refused, and one that cannot be read
  // falls back to the current value.
  if (const auto *whole = std::get_if<const TvnIntSetting *>(&row))
    return (*whole)->clamp(tvn::state::readCommandInt(value, current.toInt()));
  if (std::holds_alternative<const TvnBoolSetting *>(row)) return tvn::state::readBool(value, current.toBool());
  return tvn::jsonValueText(value).trimmed();
}
}  // namespace

void TvnPlaybackEngine::writeSettingsState(Json &doc, TvnSettingDocument part) const {
  for (const settings::Row *row : m_settings.rows())
    if (settings::documentOf(*row) == part)
      doc[settings::documentKeyOf(*row)] = documentValue(m_settings.get(settings::nameOf(*row)));
}

// Passing none as the part means rows of either part, while rows that are themselves marked none
// are never read. The result tells whether the document carried a setting at all, not whether a
// value changed.
bool TvnPlaybackEngine::readSettingsState(const Json &doc, TvnSettingDocument part) {
  bool any = false;
  for (const settings::Row *row : m_settings.rows()) {
    const TvnSettingDocument carried = settings::documentOf(*row);
    if (carried == TvnSettingDocument::none || (part != TvnSettingDocument::none && carried != part)) continue;
    const char *name = settings::nameOf(*row);
    if (!doc.is_object() || !doc.contains(settings::documentKeyOf(*row))) continue;
    m_settings.take(*row, documentSetting(*row, doc, m_settings.get(name)));
    // The value is read back from m_settings, so settingTaken sees what was stored and not what
    // the document said.
    settingTaken(QString::fromLatin1(name), m_settings.get(name));
    any = true;
  }
  return any;
}

void TvnPlaybackEngine::writeExtraTrackSettingsState(Json &doc) const {
  writeSettingsState(doc, TvnSettingDocument::saved);
}

void TvnPlaybackEngine::readState(const Json &document, const TvnTeamPtr &current, bool preservePlayback) {
  using namespace tvn::state;
  // A current team's own volumes win over those in the document, which count only when there is no
  // team.
  if (current) {
    m_playback.volMain = current->volMain;
    m_playback.volCm = current->volCm;
  } else {
    m_playback.volMain = readVolume(valueOf(document, "volMain"), m_playback.volMain);
    m_playback.volCm = readVolume(valueOf(document, "volCm"), m_playback.volCm);
  }
  if (const Json &repeat = valueOf(document, "cmRepeat"); !repeat.is_null()) m_playback.cmRepeat = normalizeCmRepeat(repeat);
  m_playback.volTabata = readVolume(valueOf(document, "volTabata"), m_playback.volTabata);
  m_playback.volSally = readVolume(valueOf(document, "volSally"), m_playback.volSally);
  readSettingsState(document, TvnSettingDocument::saved);
  prunePlayedExtraTracks();
  // Only the flags are taken over; no player is started or stopped here.
  if (!preservePlayback) {
    m_playback.mainPlaying = readBool(valueOf(document, "isPlaying"), m_playback.mainPlaying);
    m_playback.isCmPlaying = readBool(valueOf(document, "isCmPlaying"), m_playback.isCmPlaying);
  }
  publish();
}

// Takes over only the keys that are present, so a push may carry a single field. The two text and
// flag helpers index the body directly and may be used only after has() has found the key.
void TvnPlaybackEngine::readPushedState(const Json &body) {
  using namespace tvn::state;
  auto has = [&body](const char *key) { return body.contains(key); };
  // Only a JSON true counts; the number 1 or the text true reads as false.
  auto flag = [&body](const char *key) { return body[key].is_boolean() && body[key].get<bool>(); };
  auto trimmedText = [&body](const char *key) -> std::optional<QString> {
    const QString text = tvn::jsonValueText(body[key]).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
  };
  auto &p = m_playback;
  if (has("volMain")) p.volMain = readVolume(body["volMain"], p.volMain);
  if (has("volCm")) p.volCm = readVolume(body["volCm"], p.volCm);
  if (has("volTabata")) p.volTabata = readVolume(body["volTabata"], p.volTabata);
  if (has("volSally")) p.volSally = readVolume(body["volSally"], p.volSally);
  if (has("cmRepeat")) p.cmRepeat = normalizeCmRepeat(body["cmRepeat"]);
  if (has("competitionMode")) p.competitionMode = flag("competitionMode");
  if (has("competitionCueActive")) p.competitionCueActive = flag("competitionCueActive");
  if (has("extraTrackPlaying")) p.extraTrackPlaying = flag("extraTrackPlaying");
  if (has("isCmPlaying")) p.isCmPlaying = flag("isCmPlaying");
  if (has("specialPlaying")) p.specialPlaying = flag("specialPlaying");
  if (has("mainPlaying")) {
    p.mainPlaying = flag("mainPlaying");
  } else if (has("isPlaying")) {
    // isPlaying can stand for the main or an extra track, as writeLiveHead writes it. When the
    // push also names an extra track, isPlaying true therefore leaves mainPlaying false.
    const bool extraNamed = has("activeExtraTrackId") && !tvn::jsonValueText(body["activeExtraTrackId"]).trimmed().isEmpty();
    p.mainPlaying = flag("isPlaying") && !extraNamed;
  }
  if (has("activeOverlay")) p.activeOverlay = trimmedText("activeOverlay");
  if (has("activeSegment")) {
    const Json &segment = body["activeSegment"];
    const std::optional<int> before = p.activeCutIndex;
    // A finite number from 0 up is rounded and held at 1,000,000,000 before it is narrowed to int:
    // 2.5 becomes 3 and 5e9 becomes 1e9. Anything else clears the cut, including the -1 that
    // writeLiveTail writes for none.
    if (segment.is_number() && std::isfinite(segment.get<double>()) && segment.get<double>() >= 0)
      p.activeCutIndex = int(std::min<std::int64_t>(tvn::roundHalfAwayFromZero(segment.get<double>()), 1'000'000'000));
    else
      p.activeCutIndex.reset();
    // The sync id belonged to the cut at the old index. Left in place, it would let
    // followActiveCut move the index back to that cut.
    if (p.activeCutIndex != before) p.activeCutSyncId.reset();
  }
  if (has("activeExtraTrackId")) p.activeExtraTrackId = trimmedText("activeExtraTrackId");
  // The settings a push carries, of either part of the document.
  readSettingsState(body, TvnSettingDocument::none);
  publish();
}

// --- the live part of the state document ---------------------------------------

namespace {
// Parts of a millisecond are cut off, not rounded: 1,234,567 microseconds give 1.234.
double msSeconds(microseconds value) {
  return double(std::chrono::duration_cast<std::chrono::milliseconds>(value).count()) / 1000.0;
}
}  // namespace

// The two live writers are const and only copy the state. Played marks are therefore brought up to
// date here, before they run.
void TvnPlaybackEngine::prepareLiveState() {
  markExtraTrackPlayedIfNeeded();
  prunePlayedExtraTracks();
}

void TvnPlaybackEngine::writeLiveHead(Json &head) const {
  const auto &p = m_playback;
  head["locked"] = p.mainPlaying || p.extraTrackPlaying || p.isCmPlaying || p.specialPlaying;
  // Covers the main and the extra track together; readPushedState has to tell them apart again.
  head["isPlaying"] = p.mainPlaying || p.extraTrackPlaying;
  head["mainPlaying"] = p.mainPlaying;
  head["extraTrackPlaying"] = p.extraTrackPlaying;
  head["isCmPlaying"] = p.isCmPlaying;
  head["specialPlaying"] = p.specialPlaying;
  head["activeOverlay"] = p.activeOverlay ? Json(p.activeOverlay->toStdString()) : Json(nullptr);
  head["currentTime"] = msSeconds(p.mainPosition);
  head["duration"] = msSeconds(p.mainDuration);
  head["cutCaptureActive"] = p.cutCaptureStart.has_value();
  // No capture is written as null, which differs from a capture that starts at 0.
  head["cutCaptureStart"] = p.cutCaptureStart ? Json(msSeconds(*p.cutCaptureStart)) : Json(nullptr);
  head["extraTrackCurrentTime"] = msSeconds(p.extraTrackPosition);
  head["extraTrackDuration"] = msSeconds(p.extraTrackDuration);
  head["mainPosition"] = msSeconds(p.mainPosition);
  head["mainDuration"] = msSeconds(p.mainDuration);
  head["cmCurrentTime"] = msSeconds(p.cmPosition);
  head["cmDuration"] = msSeconds(p.cmDuration);
  head["cmPosition"] = msSeconds(p.cmPosition);
  head["competitionMode"] = p.competitionMode;
  head["competitionCueActive"] = p.competitionCueActive;
  head["stagePlayerActive"] = p.competitionMode;
}

void TvnPlaybackEngine::writeLiveTail(Json &tail) const {
  const auto &p = m_playback;
  // The same index goes out twice: as activeSegment with -1 for no cut, and as activeCutIndex with
  // null.
  tail["activeSegment"] = p.activeCutIndex.value_or(-1);
  tail["activeCutIndex"] = p.activeCutIndex ? Json(*p.activeCutIndex) : Json(nullptr);
  tail["activeExtraTrackId"] = p.activeExtraTrackId ? Json(p.activeExtraTrackId->toStdString()) : Json(nullptr);
  writeSettingsState(tail, TvnSettingDocument::live);
  // Made an array from the outset, so an empty list is written as an empty array and not as null.
  Json played = Json::array();
  for (const auto &mark : p.playedExtraTrackIds) played.push_back(mark.first.toStdString());
  tail["playedExtraTrackIds"] = std::move(played);
}

QStringList TvnPlaybackEngine::playedExtraTrackIds() const {
  QStringList ids;
  for (const auto &mark : m_playback.playedExtraTrackIds) ids << mark.first;
  return ids;
}

void TvnPlaybackEngine::prunePlayedExtraTracks() { prunePlayedExtraTracks(TvnClock::instance().now()); }

void TvnPlaybackEngine::prunePlayedExtraTracks(const QDateTime &now) {
  if (m_playback.playedExtraTrackIds.isEmpty()) return;
  // Minutes become milliseconds in 64 bits. With 5 minutes the limit is 300,000 ms: a mark exactly
  // that old stays, and one a millisecond older goes.
  const qint64 keepMs = qint64(m_settings.value(settings::extraTrackPlayedVisibleMinutes)) * 60'000;
  if (m_playback.playedExtraTrackIds.removeIf([&](const auto &mark) { return mark.second.msecsTo(now) > keepMs; }) > 0)
    publish();
}

// Marks the active extra track as played once its share of the length reaches the threshold: at 50
// percent, 60 s of a 120 s track is enough. Further reports past that point renew the mark, so its
// visible time counts from the last one.
void TvnPlaybackEngine::markExtraTrackPlayedIfNeeded(bool atEnd) {
  using namespace std::chrono;
  const auto &p = m_playback;
  // At the end the playing flag is already false, and atEnd lets the call through all the same. An
  // id and a known length are still needed.
  if ((!p.extraTrackPlaying && !atEnd) || !p.activeExtraTrackId || p.extraTrackDuration <= microseconds(0)) return;
  const auto positionMs = duration_cast<milliseconds>(p.extraTrackPosition).count();
  const auto durationMs = duration_cast<milliseconds>(p.extraTrackDuration).count();
  const int thresholdPercent = m_settings.value(settings::extraTrackPlayedThresholdPercent);
  // A length under one millisecond comes out as 0 here and must not be divided by.
  if (durationMs <= 0 || double(positionMs) / double(durationMs) < thresholdPercent / 100.0) return;
  const QDateTime now = TvnClock::instance().now();
  auto &marks = m_playback.playedExtraTrackIds;
  // Each id has one mark; a track played again gets a new time and keeps its place in the list.
  auto found = std::find_if(marks.begin(), marks.end(), [&](const auto &mark) { return mark.first == *p.activeExtraTrackId; });
  if (found != marks.end())
    found->second = now;
  else
    marks.append({*p.activeExtraTrackId, now});
  // Uses the same moment as the new mark, which therefore has age 0 and cannot be removed.
  prunePlayedExtraTracks(now);
  publish();
}

// --- the end ---------------------------------------------------------------------

void TvnPlaybackEngine::end() { m_ended = true; }

// A volume push still waiting is dropped, not sent early.
void TvnPlaybackEngine::cancelTimers() { m_volumePushTimer.stop(); }

// Empties the live bands directly, where resetForSelectedTeam goes through
// setMainLiveAnalyzerBands.
void TvnPlaybackEngine::disposeAnalyzerBands() {
  ++m_playback.analyzerDelayToken;
  m_playback.smoothedAnalyzerBands.clear();
  m_liveAnalyzerBands.clear();
}

// Run before disposePlayers, it keeps reports made during the disposal from reaching the handlers.
void TvnPlaybackEngine::cancelPlayerSubscriptions() {
  for (const auto &subscription : m_playerSubscriptions) disconnect(subscription);
  m_playerSubscriptions.clear();
}

// The player objects stay owned by the engine after dispose(), so the pointers do not become null.
void TvnPlaybackEngine::disposePlayers() {
  for (auto *player : {m_mainPlayer.get(), m_extraPlayer.get(), m_cmPlayer.get(), m_specialPlayer.get()})
    if (player) player->dispose();
}

// Raises the generation along with emptying the memory, so work that noted the earlier number can
// tell that the contents have changed since. The table of running loads is emptied without
// finishing them here, and a requested rerun of the warm-up is withdrawn.
void TvnPlaybackEngine::clearMainTrackMemory() {
  ++m_playback.mainTrackMemoryGeneration;
  m_playback.mainTrackMemory.clear();
  m_mainTrackMemoryLoads.clear();
  m_playback.mainTrackWarmupRerun = false;
  m_playback.mainTrackWarmupKey.clear();
}
