// The state document every reader of the host polls, the address facts of
// /api/ip with the choice of the LAN address, and the push_state intake.

#include "host_server.h"
#include "state_answer.h"

#include "log_sink.h"
#include "live_state_source.h"
#include "local_state_source.h"
#include "records.h"
#include "runtime_folder.h"
#include "stage_link_songs.h"
#include "team_source.h"
#include "tvn_preferences.h"
#include "tvn_clock.h"
#include "tvn_numbers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>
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

// The APK's facts as the address facts carry them; none without a file.
void readApkFacts(const std::optional<QString> &file, TvnHostServer::AddressFacts &facts) {
  facts.apkAvailable = bool(file);
  if (!file) return;
  const QFileInfo info(*file);
  facts.apkBuild = TvnHostServer::nativeBuildStamp(*file);
  facts.apkSize = info.size();
  facts.apkModified = info.lastModified().toSecsSinceEpoch();
}

// "http://<address>:<port>", the start of every URL the host gives out.
QString publicBase(const QString &ip, const TvnServerFields &server) {
  return QStringLiteral("http://%1:%2").arg(ip).arg(server.port == 0 ? server.boundPort : server.port);
}

// The tail as its tag sees it: every remote without its last-seen time.
Json withoutLastSeen(Json tail) {
  const auto remotes = tail.find("remotes");
  if (remotes != tail.end() && remotes->is_array())
    for (Json &row : *remotes)
      if (row.is_object()) row.erase("lastSeen");
  return tail;
}

}  // namespace

QString TvnHostServer::publicUrlBase() { return publicBase(detectLocalIpAddress(), m_server); }

QString TvnHostServer::detectLocalIpAddress() {
  static const QStringList ranking = {QStringLiteral("wlan"), QStringLiteral("swlan"), QStringLiteral("ap"),
                                      QStringLiteral("eth"),  QStringLiteral("usb"),   QStringLiteral("rmnet")};
  std::vector<TvnInterfaceAddress> listed;
  try {
    listed = m_server.interfaceLister ? m_server.interfaceLister() : platformInterfaces();
  } catch (const std::exception &error) {
    m_log.appendLog(QStringLiteral("Lokale IP konnte nicht ermittelt werden: ") + QString::fromUtf8(error.what()));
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
  if (!candidates.empty()) return candidates.front().address;
  // No LAN address: a server bound to one loopback address (hosts side by
  // side in tests and tools) names that one.
  const QHostAddress &bound = m_server.bindAddress;
  if (bound.protocol() == QAbstractSocket::IPv4Protocol && bound.isLoopback()) return bound.toString();
  return QStringLiteral("127.0.0.1");
}

std::optional<QString> TvnHostServer::nativeRemoteApkFile() const {
  const QString name = QStringLiteral("Tenvaro-Android.apk");
  const QString cwd = QDir::currentPath();
  const QString exeDir = QCoreApplication::applicationDirPath();
  QStringList candidates;
  candidates << qEnvironmentVariable("TVN_REMOTE_APK_PATH");
  if (const auto runtimeDir = m_runtime.runtimeDir(); runtimeDir && !runtimeDir->trimmed().isEmpty())
    candidates << QDir(*runtimeDir).filePath(name);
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

const TvnHostServer::AddressFacts &TvnHostServer::addressFacts() {
  const std::int64_t now = TvnClock::instance().monotonicMicroseconds();
  const std::int64_t freshFor = std::chrono::microseconds(kAddressFactsFreshFor).count();
  // A clock that went back (a test's) reads anew as well.
  if (m_addressFacts && now >= m_addressFacts->readAtMicros && now - m_addressFacts->readAtMicros < freshFor)
    return *m_addressFacts;
  AddressFacts facts;
  facts.ip = detectLocalIpAddress();
  readApkFacts(nativeRemoteApkFile(), facts);
  facts.readAtMicros = now;
  m_addressFacts = std::move(facts);
  return *m_addressFacts;
}

qint64 TvnHostServer::nativeBuildStamp(const QString &apkFile) {
  const QFileInfo info(apkFile);
  QFile stamp(info.dir().filePath(info.completeBaseName() + QStringLiteral(".build")));
  if (stamp.open(QIODevice::ReadOnly)) {
    const auto number = tvn::parseIntText(QString::fromUtf8(stamp.read(64)).trimmed());
    if (number && *number > 0) return *number;
  }
  return info.lastModified().toSecsSinceEpoch();
}

QStringList TvnHostServer::loadStageLinkSelectedTeamIds() const {
  const auto stored = TvnPreferenceStore::instance().getStringList(QStringLiteral("tvn_remote_standalone_team_ids"));
  QStringList ids;
  for (const QString &id : stored.value_or(QStringList())) {
    const QString trimmed = id.trimmed();
    if (!trimmed.isEmpty() && !ids.contains(trimmed)) ids << trimmed;
  }
  return ids;
}

QCoro::Task<Json> TvnHostServer::nativeIpPayload() {
  AddressFacts apk;
  const QString ip = detectLocalIpAddress();
  readApkFacts(nativeRemoteApkFile(), apk);
  const QString base = publicBase(ip, m_server);
  Json facts = Json::object();
  facts["ip"] = ip.toStdString();
  facts["port"] = m_server.port == 0 ? m_server.boundPort : m_server.port;  // 8000 outside tests
  facts["url"] = (base + QStringLiteral("/")).toStdString();
  facts["hostUrl"] = (base + QStringLiteral("/?host=1")).toStdString();
  facts["remoteApkUrl"] = (base + QStringLiteral("/remote.apk")).toStdString();
  facts["remoteUpdateUrl"] = (base + QStringLiteral("/remote-update")).toStdString();
  facts["remoteApkAvailable"] = apk.apkAvailable;
  facts["remoteApkSize"] = apk.apkSize;
  facts["remoteApkModified"] = apk.apkModified;
  facts["remoteApkBuild"] = apk.apkBuild;
  facts["host_name"] = m_server.hostName.toStdString();
  facts["serverKind"] = kServerKind;
  co_return facts;
}

QCoro::Task<Json> TvnHostServer::nativeStatePayload(QString cid, bool includeStageLinkDetails) {
  auto document = nativeStateDocument(cid, includeStageLinkDetails);
  const QByteArray bytes = (co_await document).joined();
  co_return tvn::parseJson(QByteArrayView(bytes)).value_or(Json::object());
}

QCoro::Task<TvnTextPieces> TvnHostServer::nativeStateDocument(QString cid, bool includeStageLinkDetails,
                                                                        bool withCommands) {
  auto served = servedStateDocument(std::move(cid), includeStageLinkDetails, withCommands);
  const std::shared_ptr<TvnServedDocument> document = co_await served;
  co_return document ? document->text : TvnTextPieces();
}

namespace {

// Appends one input of a document key, its length ahead so that no two
// inputs run together.
void addKeyPart(QByteArray &key, const char *data, qsizetype size) {
  key.append(reinterpret_cast<const char *>(&size), sizeof size).append(data, size);
}
void addKeyPart(QByteArray &key, const QString &text) {
  addKeyPart(key, reinterpret_cast<const char *>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
}
template <class Number>
void addKeyNumber(QByteArray &key, Number number) {
  key.append(reinterpret_cast<const char *>(&number), sizeof number);
}

}  // namespace

QByteArray TvnHostServer::stateDocumentKey(const QString &cid, bool withCommands) {
  // Without a change marker the document takes the time of each request.
  if (!m_server.lastServerTs) return {};
  QByteArray key;
  key.reserve(1024);
  addKeyNumber(key, m_teams.teamsText().generation);
  addKeyNumber(key, *m_server.lastServerTs);
  addKeyNumber(key, m_server.lastTeamsTs.value_or(-1.0));
  addKeyNumber(key, m_store.savesAsked());
  // The host's name is in the document before its save.
  addKeyPart(key, m_server.hostName);
  addKeyNumber(key, withCommands);
  // The playing state moves without a save: positions are read as they are.
  Json live = Json::object();
  m_live.writeLiveHead(live);
  m_live.writeLiveTail(live);
  m_power.writeState(live);
  const QByteArray liveText = tvn::jsonToBytes(live);
  addKeyPart(key, liveText.constData(), liveText.size());
  // The remote list as the document shows it, last-seen times aside.
  addKeyNumber(key, m_server.remoteOnlineCount);
  addKeyPart(key, m_server.masterRemoteId);
  addKeyNumber(key, m_server.remoteDeckSplitMode);
  addKeyNumber(key, cid == m_server.masterRemoteId);
  addKeyNumber(key, cid.isEmpty());
  for (const TvnRemoteProfile &profile : m_server.remoteProfiles) {
    addKeyPart(key, profile.id);
    addKeyPart(key, profile.name.value_or(QString()));
    addKeyNumber(key, profile.name.has_value());
    addKeyPart(key, profile.source.value_or(QString()));
    const bool online = isRemoteOnline(profile.id);
    addKeyNumber(key, online);
    if (online) addKeyPart(key, profile.ip.value_or(QString()));
  }
  const AddressFacts &address = addressFacts();
  addKeyPart(key, address.ip);
  addKeyNumber(key, address.apkAvailable);
  addKeyNumber(key, address.apkBuild);
  addKeyNumber(key, address.apkSize);
  addKeyNumber(key, address.apkModified);
  addKeyNumber(key, m_server.port == 0 ? m_server.boundPort : m_server.port);
  for (const QString &id : loadStageLinkSelectedTeamIds()) addKeyPart(key, id);
  return key;
}

bool TvnHostServer::madeStateVersion(const QByteArray &etag) const {
  if (etag.isEmpty()) return false;
  for (const auto &last : m_lastStateDocuments)
    if (last.document && last.document->etag == etag) return true;
  for (const auto &versions : m_keyedVersions)
    for (const KeyedVersion &version : versions)
      if (version.document->etag == etag) return true;
  return false;
}

std::shared_ptr<TvnServedDocument> TvnHostServer::answerUnchangedState(const TvnHttpRequest &request,
                                                                       TvnHttpReply &reply, bool withCommands) {
  const QByteArray ifNoneMatch = request.header("If-None-Match");
  if (ifNoneMatch.isEmpty()) return {};
  auto &versions = m_keyedVersions[withCommands ? 1 : 0];
  if (versions.empty()) return {};
  m_live.prepareLiveState();
  syncNativeRemoteCount();
  const QByteArray key = stateDocumentKey(nativeRemoteCidFrom(request), withCommands);
  if (key.isEmpty()) return {};
  const std::int64_t now = TvnClock::instance().monotonicMicroseconds();
  const std::int64_t trustedFor = std::chrono::microseconds(kUnchangedTrustedFor).count();
  for (const KeyedVersion &version : versions) {
    if (version.key != key) continue;
    // A clock that went back (a test's) makes the document anew as well.
    if (now < version.madeAtMicros || now - version.madeAtMicros >= trustedFor) return {};
    if (!tvn::server::tagMatches(ifNoneMatch, version.document->etag)) return {};
    tvn::server::writeStateAnswer(request, reply, *version.document);
    return version.document;
  }
  return {};
}

QCoro::Task<std::shared_ptr<TvnServedDocument>> TvnHostServer::servedStateDocument(QString cid,
                                                                                  bool includeStageLinkDetails,
                                                                                  bool withCommands) {
  m_live.prepareLiveState();
  syncNativeRemoteCount();
  // Taken before anything is awaited, from the state the document is made of.
  const QByteArray key = includeStageLinkDetails ? QByteArray() : stateDocumentKey(cid, withCommands);
  const std::int64_t keyedAt = TvnClock::instance().monotonicMicroseconds();
  auto keep = [this, &key, keyedAt, withCommands](const std::shared_ptr<TvnServedDocument> &document) {
    if (key.isEmpty()) return;
    auto &versions = m_keyedVersions[withCommands ? 1 : 0];
    std::erase_if(versions, [&key](const KeyedVersion &version) { return version.key == key; });
    // A few readers differ in what they are shown (the master remote and the
    // others); more versions than that are not kept.
    if (versions.size() >= 4) versions.erase(versions.begin());
    versions.push_back({key, document, keyedAt});
  };
  const QStringList selectedTeams = loadStageLinkSelectedTeamIds();
  const AddressFacts address = addressFacts();

  // The document is written in three pieces around the two large texts (the
  // team list and its fingerprint), which are made once per library change:
  // a remote polling a big library then costs the host a copy, not a rebuild.
  Json head = m_store.localStatePayloadWithoutTeams();
  const double now = tvn::records::nowMarker();
  head["ok"] = true;
  head["server_ts"] = m_server.lastServerTs.value_or(now);
  head["teams_ts"] = m_server.lastTeamsTs ? *m_server.lastTeamsTs : m_server.lastServerTs.value_or(now);
  head["diff"] = false;
  m_live.writeLiveHead(head);

  Json tail = Json::object();
  m_live.writeLiveTail(tail);
  const int online = m_server.remoteOnlineCount;
  tail["remoteOnline"] = online > 0;
  tail["remoteCount"] = online;
  tail["remoteOnlineCount"] = online;
  tail["remoteApkAvailable"] = address.apkAvailable;
  tail["remoteApkBuild"] = address.apkBuild;
  tail["remoteApkSize"] = address.apkSize;
  tail["remoteApkModified"] = address.apkModified;
  const QString base = publicBase(address.ip, m_server);
  tail["remoteApkUrl"] = (base + QStringLiteral("/remote.apk")).toStdString();
  tail["remoteUpdateUrl"] = (base + QStringLiteral("/remote-update")).toStdString();
  tail["remotes"] = nativeRemoteSnapshot();
  tail["masterRemoteId"] = m_server.masterRemoteId.toStdString();
  tail["remoteControlAllowed"] = m_server.masterRemoteId.isEmpty() || (!cid.isEmpty() && cid == m_server.masterRemoteId);
  tail["remoteRole"] = cid == m_server.masterRemoteId ? "master" : "follower";
  tail["remoteDeckSplitMode"] = m_server.remoteDeckSplitMode;
  m_power.writeState(tail);
  tail["hostPlatform"] = "linux";
  tail["hostCanPowerOff"] = true;
  tail["serverKind"] = kServerKind;
  Json selected = Json::array();
  for (const QString &id : selectedTeams) selected.push_back(id.toStdString());
  tail["stageLinkSelectedTeamIds"] = std::move(selected);
  if (includeStageLinkDetails) {
    // Reading the songs' hashes waits for the disk; the team list is taken after it.
    QPointer<TvnHostServer> self(this);
    auto describing = m_stageLinkSongs.stageLinkSongDescriptors();
    Json songs = co_await describing;
    if (!self) co_return std::shared_ptr<TvnServedDocument>();
    tail["stageLinkSongs"] = std::move(songs);
  }
  if (withCommands) tail["commands"] = Json::array();

  const TvnTeamsText &teams = m_teams.teamsText();
  const QByteArray headText = tvn::jsonToBytes(head);
  const QByteArray tailText = tvn::jsonToBytes(tail);
  // Readers mostly poll a state that has not changed since the last answer:
  // they get the very same pieces, nothing copied again.
  auto &last = m_lastStateDocuments[withCommands ? 1 : 0];
  if (last.document && last.teamsGeneration == teams.generation && last.head == headText && last.tail == tailText) {
    const std::shared_ptr<TvnServedDocument> shared = last.document;  // co_return of a member would move it out
    keep(shared);
    co_return shared;
  }
  // The tag names what a reader can act on. A remote's last-seen time moves
  // with each of its own requests; were it part of the tag, a polling remote
  // would never be told "unchanged". Its online flag, name, address and role
  // stay part of it.
  const QByteArray taggedTailText = tvn::jsonToBytes(withoutLastSeen(tail));
  // The document refers to the library's texts; its own bytes are the head
  // and the tail.
  TvnTextPieces out;
  out.reserve(teams.teamsJson.pieces().size() + teams.fingerprintJson.pieces().size() + 6);
  out.append(QByteArrayLiteral("{\"teams\":")).append(teams.teamsJson);
  QByteArray middle;
  middle.reserve(headText.size() + 24);
  middle.append(',').append(headText.constData() + 1, headText.size() - 2).append(",\"teamsFingerprint\":");
  out.append(std::move(middle)).append(teams.fingerprintJson);
  out.append(QByteArray(",").append(tailText.constData() + 1, tailText.size() - 1));
  // The markers lie in the head, ahead of every other member that could carry
  // them: read from it, they are the ones a reader finds in the whole text.
  auto document = std::make_shared<TvnServedDocument>();
  document->text = std::move(out);
  document->lasting = {teams.teamsJson, teams.fingerprintJson};
  document->markers = tvn::server::readStateMarkers(QByteArrayView(headText));
  // The version is named by what makes the text: the library's texts (their
  // generation) and the bytes of head and tail, last-seen times aside. Equal
  // text, equal tag, also for another reader whose document differs in
  // between.
  if (last.document && last.teamsGeneration == teams.generation && last.head == headText &&
      last.taggedTail == taggedTailText) {
    document->etag = last.document->etag;
  } else {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray::number(teams.generation));
    hash.addData(QByteArrayView("\n"));
    hash.addData(headText);
    hash.addData(QByteArrayView("\n"));
    hash.addData(taggedTailText);
    document->etag = '"' + m_documentTagSeed + '-' + hash.result().toHex().left(24) + '"';
  }
  last = {teams.generation, headText, tailText, taggedTailText, document};
  keep(document);
  co_return document;
}

namespace {

// The document's text as the body: from its file in memory when it has one.
void writePlainText(TvnHttpReply &reply, const TvnServedDocument &document) {
  if (!document.plain) return TvnHostServer::writeNativeJsonText(reply, document.text);
  reply.setHeader("Content-Type", "application/json; charset=utf-8");
  reply.sendFile(document.plain);
}

}  // namespace

bool tvn::server::sendsPlainFromFile(const TvnHttpRequest &request, const TvnServedDocument &document) {
  if (document.text.size() < kPlainFileFrom) return false;
  const QByteArray ifNoneMatch = request.header("If-None-Match");
  if (!ifNoneMatch.isEmpty() && tagMatches(ifNoneMatch, document.etag)) return false;
  const QByteArray acceptEncoding = request.header("Accept-Encoding");
  return acceptEncoding.isEmpty() || !acceptsGzip(acceptEncoding);
}

bool tvn::server::writeStateAnswer(const TvnHttpRequest &request, TvnHttpReply &reply,
                                   const TvnServedDocument &document, bool gzipWorks) {
  const QByteArray ifNoneMatch = request.header("If-None-Match");
  const QByteArray acceptEncoding = request.header("Accept-Encoding");
  // A reader that asks neither gets the answer as it always was, byte for byte.
  if (ifNoneMatch.isEmpty() && acceptEncoding.isEmpty()) {
    writePlainText(reply, document);
    return true;
  }
  const bool notModified = !ifNoneMatch.isEmpty() && tvn::server::tagMatches(ifNoneMatch, document.etag);
  const bool gzip = gzipWorks && !notModified && tvn::server::acceptsGzip(acceptEncoding);
  if (gzip && document.gzip.isEmpty()) return false;
  reply.setHeader("ETag", document.etag);
  // Browsers keep the document but ask again each time, with its tag.
  reply.setHeader("Cache-Control", "no-cache");
  reply.setHeader("Vary", "Accept-Encoding");
  if (notModified) {
    reply.status = 304;
    reply.send(QByteArray());
  } else if (!gzip) {
    writePlainText(reply, document);
  } else {
    reply.setHeader("Content-Type", "application/json; charset=utf-8");
    reply.setHeader("Content-Encoding", "gzip");
    reply.send(document.gzip);
  }
  return true;
}

QCoro::Task<> TvnHostServer::answerStateDocument(const TvnHttpRequest &request, std::shared_ptr<TvnHttpReply> reply,
                                                 std::shared_ptr<TvnServedDocument> document) {
  QPointer<TvnHostServer> self(this);
  if (!document->plain && tvn::server::sendsPlainFromFile(request, *document)) {
    // Written into its file once per version, off the UI thread; without one
    // the text goes from memory.
    auto holding = QtConcurrent::run([text = document->text] { return TvnOpenFile::holding(text); });
    std::shared_ptr<TvnOpenFile> plain = co_await holding;
    if (!self) co_return;
    if (!document->plain) document->plain = std::move(plain);
  }
  if (tvn::server::writeStateAnswer(request, *reply, *document)) co_return;
  // Compressed once per version, off the UI thread (the library's texts once
  // per library); a HEAD needs its length too.
  auto compress = QtConcurrent::run([text = document->text, lasting = document->lasting, gzip = m_documentGzip] {
    return gzip->gzip(text, lasting);
  });
  QByteArray gzip = co_await compress;
  if (!self) co_return;
  if (document->gzip.isEmpty()) document->gzip = std::move(gzip);
  // zlib failed: the plain text serves as well.
  tvn::server::writeStateAnswer(request, *reply, *document, !document->gzip.isEmpty());
}
