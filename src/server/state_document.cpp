// The state document every reader of the host polls, the address facts of
// /api/ip with the choice of the LAN address, and the push_state intake.

#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcessEnvironment>
#include <algorithm>

using tvn::Json;
using namespace std::chrono;

namespace {

const char *const kServerKind = "norv-native";

double msSeconds(microseconds value) { return double(duration_cast<milliseconds>(value).count()) / 1000.0; }

std::vector<TvnInterfaceAddress> platformInterfaces() {
  std::vector<TvnInterfaceAddress> out;
  for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
    for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
      const QHostAddress ip = entry.ip();
      if (ip.protocol() != QAbstractSocket::IPv4Protocol) continue;
      out.push_back({iface.name(), ip.toString()});
    }
  }
  return out;
}

struct ApkFacts {
  bool available = false;
  qint64 build = 0, size = 0, modified = 0;
};

ApkFacts apkFactsOf(const std::optional<QString> &file) {
  if (!file) return {};
  const QFileInfo info(*file);
  return {true, TenvaroDesktopPageState::nativeBuildStamp(*file), info.size(), info.lastModified().toSecsSinceEpoch()};
}

// "http://<address>:<port>", the start of every URL the host gives out.
QString publicBase(const QString &ip, const TvnServerFields &server) {
  return QStringLiteral("http://%1:%2").arg(ip).arg(server.port == 0 ? server.boundPort : server.port);
}

}  // namespace

QString TenvaroDesktopPageState::detectLocalIpAddress() {
  static const QStringList ranking = {QStringLiteral("wlan"), QStringLiteral("swlan"), QStringLiteral("ap"),
                                      QStringLiteral("eth"),  QStringLiteral("usb"),   QStringLiteral("rmnet")};
  std::vector<TvnInterfaceAddress> listed;
  try {
    listed = m_server.interfaceLister ? m_server.interfaceLister() : platformInterfaces();
  } catch (const std::exception &error) {
    appendLog(QStringLiteral("Lokale IP konnte nicht ermittelt werden: ") + QString::fromUtf8(error.what()));
    return QStringLiteral("127.0.0.1");
  }
  struct Ranked {
    int rank;
    QString address;
  };
  std::vector<Ranked> candidates;
  for (const auto &entry : listed) {
    if (entry.address.startsWith(QLatin1String("127.")) || entry.address.startsWith(QLatin1String("169.254.")))
      continue;
    const QString name = entry.interfaceName.toLower();
    int rank = 99;
    for (int i = 0; i < ranking.size(); ++i) {
      if (name.startsWith(ranking[i])) {
        rank = i;
        break;
      }
    }
    candidates.push_back({rank, entry.address});
  }
  std::stable_sort(candidates.begin(), candidates.end(), [](const Ranked &a, const Ranked &b) { return a.rank < b.rank; });
  return candidates.empty() ? QStringLiteral("127.0.0.1") : candidates.front().address;
}

std::optional<QString> TenvaroDesktopPageState::nativeRemoteApkFile() const {
  const QString name = QStringLiteral("Tenvaro-Android.apk");
  const QString cwd = QDir::currentPath();
  const QString exeDir = QCoreApplication::applicationDirPath();
  QStringList candidates;
  candidates << qEnvironmentVariable("TVN_REMOTE_APK_PATH");
  if (m_boot.runtimeDir && !m_boot.runtimeDir->trimmed().isEmpty()) candidates << QDir(*m_boot.runtimeDir).filePath(name);
  candidates << QDir(cwd).filePath(name) << QDir(exeDir).filePath(name)
             << exeDir + QStringLiteral("/../") + name << QDir(cwd).filePath(QStringLiteral("Tenvaro-Remote-Android.apk"))
             << QDir(cwd).filePath(QStringLiteral("build/app/outputs/plimsa-apk/app-release.apk"))
             << QDir(cwd).filePath(QStringLiteral("build/app/outputs/apk/release/app-release.apk"));
  for (const QString &candidate : candidates) {
    if (candidate.trimmed().isEmpty()) continue;
    const QFileInfo info(candidate);
    if (info.isFile()) return info.absoluteFilePath();
  }
  return std::nullopt;
}

qint64 TenvaroDesktopPageState::nativeBuildStamp(const QString &apkFile) {
  const QFileInfo info(apkFile);
  QFile stamp(info.dir().filePath(info.completeBaseName() + QStringLiteral(".build")));
  if (stamp.open(QIODevice::ReadOnly)) {
    const auto number = tvn::parseIntText(QString::fromUtf8(stamp.read(64)).trimmed());
    if (number && *number > 0) return *number;
  }
  return info.lastModified().toSecsSinceEpoch();
}

QStringList TenvaroDesktopPageState::loadStageLinkSelectedTeamIds() const {
  const auto stored = TvnPreferenceStore::instance().getStringList(QStringLiteral("tvn_remote_standalone_team_ids"));
  QStringList ids;
  for (const QString &id : stored.value_or(QStringList())) {
    const QString trimmed = id.trimmed();
    if (!trimmed.isEmpty() && !ids.contains(trimmed)) ids << trimmed;
  }
  return ids;
}

void TenvaroDesktopPageState::markExtraTrackPlayedIfNeeded() {
  const auto &p = m_playback;
  if (!p.extraTrackPlaying || !p.activeExtraTrackId || p.extraTrackDuration <= microseconds(0)) return;
  const auto positionMs = duration_cast<milliseconds>(p.extraTrackPosition).count();
  const auto durationMs = duration_cast<milliseconds>(p.extraTrackDuration).count();
  if (durationMs <= 0 || double(positionMs) / double(durationMs) < m_settings.extraTrackPlayedThresholdPercent / 100.0) return;
  const QDateTime now = TvnClock::instance().now();
  auto &marks = m_playback.playedExtraTrackIds;
  auto found = std::find_if(marks.begin(), marks.end(), [&](const auto &mark) { return mark.first == *p.activeExtraTrackId; });
  if (found != marks.end())
    found->second = now;
  else
    marks.append({*p.activeExtraTrackId, now});
  prunePlayedExtraTracks();
}

QCoro::Task<Json> TenvaroDesktopPageState::nativeIpPayload() {
  const QString ip = detectLocalIpAddress();
  const ApkFacts apk = apkFactsOf(nativeRemoteApkFile());
  const QString base = publicBase(ip, m_server);
  Json facts = Json::object();
  facts["ip"] = ip.toStdString();
  facts["port"] = m_server.port == 0 ? m_server.boundPort : m_server.port;  // 8000 outside tests
  facts["url"] = (base + QStringLiteral("/")).toStdString();
  facts["hostUrl"] = (base + QStringLiteral("/?host=1")).toStdString();
  facts["remoteApkUrl"] = (base + QStringLiteral("/remote.apk")).toStdString();
  facts["remoteUpdateUrl"] = (base + QStringLiteral("/remote-update")).toStdString();
  facts["remoteApkAvailable"] = apk.available;
  facts["remoteApkSize"] = apk.size;
  facts["remoteApkModified"] = apk.modified;
  facts["remoteApkBuild"] = apk.build;
  facts["host_name"] = m_teams.hostName.toStdString();
  facts["serverKind"] = kServerKind;
  co_return facts;
}

QCoro::Task<Json> TenvaroDesktopPageState::nativeStatePayload(QString cid, bool includeStageLinkDetails) {
  auto document = nativeStateDocument(cid, includeStageLinkDetails);
  const QByteArray bytes = co_await document;
  co_return tvn::parseJson(QByteArrayView(bytes)).value_or(Json::object());
}

QCoro::Task<QByteArray> TenvaroDesktopPageState::nativeStateDocument(QString cid, bool includeStageLinkDetails,
                                                                     bool withCommands) {
  (void)includeStageLinkDetails;  // the song descriptors come with peer sync's song routes
  markExtraTrackPlayedIfNeeded();
  prunePlayedExtraTracks();
  syncNativeRemoteCount();
  const QStringList selectedTeams = loadStageLinkSelectedTeamIds();
  const ApkFacts apk = apkFactsOf(nativeRemoteApkFile());
  const QString ip = detectLocalIpAddress();

  // The document is written in three pieces around the two large texts (the
  // team list and its fingerprint), which are made once per library change:
  // a remote polling a big library then costs the host a copy, not a rebuild.
  const auto &p = m_playback;
  Json head = localStatePayloadWithoutTeams();
  const double now = nowMarker();
  head["ok"] = true;
  head["server_ts"] = m_server.lastServerTs.value_or(now);
  head["teams_ts"] = m_server.lastTeamsTs ? *m_server.lastTeamsTs : m_server.lastServerTs.value_or(now);
  head["diff"] = false;
  head["locked"] = p.mainPlaying || p.extraTrackPlaying || p.isCmPlaying || p.specialPlaying;
  head["isPlaying"] = p.mainPlaying || p.extraTrackPlaying;
  head["mainPlaying"] = p.mainPlaying;
  head["extraTrackPlaying"] = p.extraTrackPlaying;
  head["isCmPlaying"] = p.isCmPlaying;
  head["specialPlaying"] = p.specialPlaying;
  head["activeOverlay"] = p.activeOverlay ? Json(p.activeOverlay->toStdString()) : Json(nullptr);
  head["currentTime"] = msSeconds(p.mainPosition);
  head["duration"] = msSeconds(p.mainDuration);
  head["cutCaptureActive"] = p.cutCaptureStart.has_value();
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

  Json tail = Json::object();
  tail["activeSegment"] = p.activeCutIndex.value_or(-1);
  tail["activeCutIndex"] = p.activeCutIndex ? Json(*p.activeCutIndex) : Json(nullptr);
  tail["activeExtraTrackId"] = p.activeExtraTrackId ? Json(p.activeExtraTrackId->toStdString()) : Json(nullptr);
  tail["extraTrackFadeOutSeconds"] = m_settings.extraTrackFadeOutSeconds;
  Json played = Json::array();
  for (const auto &mark : p.playedExtraTrackIds) played.push_back(mark.first.toStdString());
  tail["playedExtraTrackIds"] = std::move(played);
  const int online = m_server.remoteOnlineCount;
  tail["remoteOnline"] = online > 0;
  tail["remoteCount"] = online;
  tail["remoteOnlineCount"] = online;
  tail["remoteApkAvailable"] = apk.available;
  tail["remoteApkBuild"] = apk.build;
  tail["remoteApkSize"] = apk.size;
  tail["remoteApkModified"] = apk.modified;
  const QString base = publicBase(ip, m_server);
  tail["remoteApkUrl"] = (base + QStringLiteral("/remote.apk")).toStdString();
  tail["remoteUpdateUrl"] = (base + QStringLiteral("/remote-update")).toStdString();
  tail["remotes"] = nativeRemoteSnapshot();
  tail["masterRemoteId"] = m_server.masterRemoteId.toStdString();
  tail["remoteControlAllowed"] = m_server.masterRemoteId.isEmpty() || (!cid.isEmpty() && cid == m_server.masterRemoteId);
  tail["remoteRole"] = cid == m_server.masterRemoteId ? "master" : "follower";
  tail["remoteDeckSplitMode"] = m_server.remoteDeckSplitMode;
  tail["powerDialogOpen"] = m_server.powerDialogOpen;
  tail["powerDialogSource"] = m_server.powerDialogSource.toStdString();
  tail["hostPlatform"] = "linux";
  tail["hostCanPowerOff"] = true;
  tail["serverKind"] = kServerKind;
  Json selected = Json::array();
  for (const QString &id : selectedTeams) selected.push_back(id.toStdString());
  tail["stageLinkSelectedTeamIds"] = std::move(selected);
  if (withCommands) tail["commands"] = Json::array();

  const TvnTeamsText &teams = teamsText();
  const QByteArray headText = tvn::jsonToBytes(head);
  const QByteArray tailText = tvn::jsonToBytes(tail);
  // Readers mostly poll a state that has not changed since the last answer:
  // they get the very same bytes, without a megabyte copied again.
  auto &last = m_lastStateDocument;
  if (last.teamsGeneration == teams.generation && last.head == headText && last.tail == tailText) {
    const QByteArray shared = last.bytes;  // co_return of a member would move it out
    co_return shared;
  }
  QByteArray out;
  out.reserve(teams.teamsJson.size() + teams.fingerprintJson.size() + headText.size() + tailText.size() + 48);
  out.append("{\"teams\":").append(teams.teamsJson).append(',');
  out.append(headText.constData() + 1, headText.size() - 2);
  out.append(",\"teamsFingerprint\":").append(teams.fingerprintJson).append(',');
  out.append(tailText.constData() + 1, tailText.size() - 1);
  last = {teams.generation, headText, tailText, out};
  co_return out;
}

QCoro::Task<> TenvaroDesktopPageState::applyNativePushState(Json body) {
  if (!m_mounted) co_return;
  QPointer<TenvaroDesktopPageState> self(this);
  auto has = [&body](const char *key) { return body.contains(key); };

  std::optional<std::vector<TvnTeamPtr>> teams;
  if (has("teams") && body["teams"].is_array()) {
    std::vector<TvnTeamPtr> read;
    for (const Json &entry : body["teams"]) {
      if (!entry.is_object()) continue;
      TvnTeamPtr team = TvnTeam::fromJson(entry);
      if (!team || team->id.trimmed().isEmpty()) continue;
      read.push_back(std::move(team));
    }
    teams = std::move(read);
  }
  auto flag = [&body](const char *key) { return body[key].is_boolean() && body[key].get<bool>(); };
  auto trimmedText = [&body](const char *key) -> std::optional<QString> {
    const QString text = tvn::jsonValueText(body[key]).trimmed();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
  };

  auto &p = m_playback;
  if (teams) {
    m_teams.teams = std::move(*teams);
    m_teams.trackFileCache.clear();
  }
  if (has("currentId"))
    m_teams.currentId = body["currentId"].is_null() ? std::nullopt : std::optional<QString>(tvn::jsonValueText(body["currentId"]));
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
    const bool extraNamed = has("activeExtraTrackId") && !tvn::jsonValueText(body["activeExtraTrackId"]).trimmed().isEmpty();
    p.mainPlaying = flag("isPlaying") && !extraNamed;
  }
  if (has("activeOverlay")) p.activeOverlay = trimmedText("activeOverlay");
  if (has("activeSegment")) {
    const Json &segment = body["activeSegment"];
    if (segment.is_number() && std::isfinite(segment.get<double>()) && segment.get<double>() >= 0)
      p.activeCutIndex = int(std::min<std::int64_t>(tvn::roundHalfAwayFromZero(segment.get<double>()), 1'000'000'000));
    else
      p.activeCutIndex.reset();
  }
  if (has("activeExtraTrackId")) p.activeExtraTrackId = trimmedText("activeExtraTrackId");
  if (has("extraTrackFadeOutSeconds"))
    m_settings.extraTrackFadeOutSeconds =
        int(std::clamp<std::int64_t>(readCommandInt(body["extraTrackFadeOutSeconds"], m_settings.extraTrackFadeOutSeconds), 1, 10));
  if (has("extraTrackPlayedThresholdPercent"))
    m_settings.extraTrackPlayedThresholdPercent = normalizeExtraTrackPlayedThresholdPercent(
        readCommandInt(body["extraTrackPlayedThresholdPercent"], m_settings.extraTrackPlayedThresholdPercent));
  if (has("extraTrackPlayedVisibleMinutes")) {
    m_settings.extraTrackPlayedVisibleMinutes = int(std::clamp<std::int64_t>(
        readCommandInt(body["extraTrackPlayedVisibleMinutes"], m_settings.extraTrackPlayedVisibleMinutes), 1, 20));
    prunePlayedExtraTracks();
  }
  emit teamsChanged();
  emit playbackChanged();
  emit settingsChanged();

  markNativeStateChanged(teams.has_value());
  auto save = saveLocalState();
  co_await save;
}
