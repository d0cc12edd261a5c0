// Team packages on the device: a downloaded package read and merged into the
// stored document with its music put into the library, and the stored
// document packed with the library files it names for the upload.

#include "remote_standalone.h"

#include "archive_media.h"
#include "state_values.h"
#include "team_package_reader.h"
#include "tvn_clock.h"
#include "tvn_library_paths.h"
#include "tvn_team_lists.h"
#include "tvn_worker.h"
#include "tvn_zip.h"

#include <QDir>
#include <QFileInfo>
#include <QDebug>
#include <QHash>
#include <QPointer>
#include <atomic>
#include <stdexcept>

using tvn::Json;
namespace L = tvn::library;

namespace {

// A missing key and an empty string look the same to callers, so the id tests further down take
// both as no id.
QString textOf(const Json &object, const char *key) {
  const auto it = object.find(key);
  return it == object.end() ? QString() : tvn::jsonValueText(*it);
}

// The object entries of `document`'s team list, copied; none without a list.
std::vector<Json> teamObjects(const Json &document) {
  std::vector<Json> teams;
  const auto it = document.find("teams");
  if (it == document.end() || !it->is_array()) return teams;
  for (const Json &team : *it)
    if (team.is_object()) teams.push_back(team);
  return teams;
}

// What the packer collects while it goes through the teams.
struct Packing {
  // The root as it was handed in, used to build paths; the check that a file lies inside the
  // library uses the canonical one.
  QString libraryRoot;
  // The root with its links resolved. It is empty when the folder does not exist, and packable()
  // then refuses every file.
  QString canonicalRoot;
  std::vector<std::pair<QString, QString>> files;  // relative path, file: in the order first attached
  // Relative path to its position in `files`; it keeps a song that several teams share from being
  // packed twice.
  QHash<QString, int> index;
  // Track texts for which no file could be packed. They go into the manifest and do not stop the
  // package.
  QStringList missing;

  // Only a regular media file of this library can leave the device: links
  // are followed, and one that leads out of the library, to a folder or to a
  // FIFO named like a song, counts as missing.
  std::optional<QString> packable(const QString &relative) const {
    // cleanPath folds "." and ".." in the text alone and follows no links, so the canonical path
    // is compared as well.
    const QString file = QDir::cleanPath(libraryRoot + QLatin1Char('/') + relative);
    const std::optional<QString> served = L::servableMediaFile(file);
    if (!served || canonicalRoot.isEmpty()) return std::nullopt;
    const QString real = QFileInfo(file).canonicalFilePath();
    // The slash belongs to the test: with the root /data/lib, a file in /data/lib2 starts with the
    // root's text too, but not with "/data/lib/".
    if (!real.startsWith(canonicalRoot + QLatin1Char('/'))) return std::nullopt;
    return file;
  }

  // On success the value becomes the normalised relative path, so the document names the song just
  // as the archive entry under library/ does. Otherwise the object keeps its text and the text is
  // noted as missing.
  void attachTrack(Json &object, const char *key) {
    const QString text = textOf(object, key).trimmed();
    // These texts stand for "no track" and must not show up as missing music.
    if (text.isEmpty() || text == QLatin1String("null") || text == QLatin1String("None")) return;
    if (const auto relative = L::safeLibraryRelativePath(text); relative && L::isExportableMediaPath(*relative)) {
      if (const auto file = packable(*relative)) {
        object[key] = relative->toStdString();
        if (!index.contains(*relative)) {
          index.insert(*relative, int(files.size()));
          files.emplace_back(*relative, *file);
        }
        return;
      }
    }
    // Reached by an unsafe path, by a type that may not be exported and by a file that packable()
    // refuses.
    missing << text;
  }

  // Entries that are not objects are dropped from the list. A key that is absent or holds no array
  // is left as it is, so no empty list appears in the team.
  void attachList(Json &team, const char *key) {
    const auto it = team.find(key);
    if (it == team.end() || !it->is_array()) return;
    Json list = Json::array();
    for (const Json &entry : *it)
      if (entry.is_object()) list.push_back(entry);
    for (Json &entry : list) attachTrack(entry, "track");
    *it = std::move(list);
  }
};

}  // namespace

// Merges at the top level only: keys the package lacks survive from the stored document, the
// others are overwritten, and the team list is replaced as a whole instead of team by team. Stored
// {a:1, b:2} and a package {b:3} give a:1 and b:3.
Json TvnRemoteStandalone::replaceStandaloneTeamState(const Json &stored, const Json &package, const QString &remoteName) {
  const std::vector<Json> teams = teamObjects(package);
  Json currentId = nullptr;
  const QString wanted = textOf(package, "currentId");
  // The test for empty matters: a package without currentId reads as "" and would otherwise match
  // a team whose id is empty.
  const bool known = !wanted.isEmpty() && std::any_of(teams.begin(), teams.end(), [&](const Json &team) {
    return team.contains("id") && textOf(team, "id") == wanted;
  });
  if (known)
    currentId = wanted.toStdString();
  else if (!teams.empty())
    currentId = textOf(teams.front(), "id").toStdString();
  Json result = stored.is_object() ? stored : Json::object();
  for (auto it = package.begin(); it != package.end(); ++it) {
    // The host's outbox, seen events and offers are the host's: the device
    // keeps its own peer-sync state.
    if (it.key().rfind("stageLink", 0) == 0) continue;
    result[it.key()] = it.value();
  }
  // The team list, currentId and hostName are set after the loop because it has just copied the
  // package's raw values for them, including list entries that are no objects.
  Json list = Json::array();
  for (const Json &team : teams) list.push_back(team);
  result["teams"] = std::move(list);
  result["currentId"] = currentId;
  result["hostName"] = remoteName.isEmpty() ? std::string("Tenvaro") : remoteName.toStdString();
  return result;
}

// Reading, merging and placing run on a worker; undoing the preferences happens here once it has
// failed. After the await only locals and static keys are used, no members.
QCoro::Task<TvnStandaloneImport> TvnRemoteStandalone::importStandaloneTeamPackageFile(
    QString path, QString remoteName, std::optional<TvnStandaloneDownloadFinish> finish) {
  if (m_device.dataRoot.isEmpty()) throw std::runtime_error("Kein Datenordner für Standalone-Teams");
  const std::shared_ptr<TvnPreferenceStore> preferences = m_device.preferences;
  // Both values are read before the worker starts: the first is the base of the merge, and
  // together they are what a failed import goes back to.
  const std::optional<QString> stored = preferences->getString(kLocalStateKey);
  const std::optional<QString> storedFingerprint = preferences->getString(kFingerprintKey);
  // Shared by the worker and this coroutine. It tells the catch below whether a preference may
  // have been touched; a package that fails to read leaves them alone.
  auto writing = std::make_shared<std::atomic_bool>(false);
  auto importing = tvn::runOnWorker([path, remoteName, stored, finish = std::move(finish), preferences, writing,
                                     libraryRoot = libraryRoot(), dataDir = dataDir()]() -> TvnStandaloneImport {
    const auto archive = tvn::zip::CheckedReader::openFile(path);
    L::TeamPackageContents contents = L::readTeamPackage(*archive);
    if (!contents.state || !contents.state->contains("teams") || !(*contents.state)["teams"].is_array())
      throw std::runtime_error("Teamdaten fehlen im Paket.");
    // Only objects count: a list of two objects and a string gives 2, and a list of nothing but
    // strings is refused.
    const int teamCount = int(teamObjects(*contents.state).size());
    if (teamCount == 0) throw std::runtime_error("Keine lesbaren Teams im Paket.");
    Json storedDocument = Json::object();
    // Absent or blank text starts from an empty object. Text that does not parse ends the import,
    // so that the merge does not overwrite a document nobody could read.
    if (stored && !stored->trimmed().isEmpty()) {
      tvn::JsonReadError error = tvn::JsonReadError::None;
      auto parsed = tvn::parseJson(*stored, &error);
      if (!parsed) throw std::runtime_error("Gespeicherter Standalone-Stand ist kein gültiges JSON");
      if (!parsed->is_object()) throw std::runtime_error("Gespeicherter Standalone-Stand ist kein JSON-Objekt");
      storedDocument = std::move(*parsed);
    }
    Json document = replaceStandaloneTeamState(storedDocument, *contents.state, remoteName);
    std::optional<QString> fingerprint;
    if (finish) {
      // The kept teams as the host has them now win over the package's copy.
      const std::vector<TvnTeamPtr> kept = tvnTeamsForDeviceSelection(finish->mirror.teams, finish->keptIds);
      // With no kept team in the mirror the merged package stays as the document, and the stored
      // fingerprint is not written.
      if (!kept.empty()) {
        document = copyDocument(finish->mirror, kept);
        fingerprint = teamsFingerprint(kept);
      }
    }
    // Everything has read cleanly: now the media, and with them the stored
    // document, its fingerprint and player mode's file; a failure of any
    // puts the media back, and the preferences go back below.
    // The journal of the placement knows this document: a start after the
    // process ended half-way keeps the media only when the preference holds it.
    const QByteArray documentText = tvn::jsonToBytes(document);
    const L::PlacementDocument written{.preferenceKey = kLocalStateKey, .preferenceText = documentText};
    const int files = L::placeArchiveMedia(*archive, contents.media, libraryRoot, nullptr, [&] {
      // Set before the first write and not after it, so that a write failing half-way is undone
      // too.
      writing->store(true);
      if (fingerprint && !preferences->setStringConcurrently(kFingerprintKey, *fingerprint))
        throw std::runtime_error("Standalone-Fingerabdruck nicht speicherbar");
      if (!preferences->setUtf8Concurrently(kLocalStateKey, documentText))
        throw std::runtime_error("Standalone-Stand nicht speicherbar");
      // Comes last, so player mode's file is written only once both preferences were accepted.
      if (finish) writeDownloadToPlayerModeFile(dataDir, document, finish->stamp);
    }, written);
    return {files, teamCount};
  });
  try {
    co_return co_await importing;
  } catch (...) {
    if (writing->load()) {
      // A key that had no value before is removed again instead of being left with an empty one.
      auto restore = [&](const QString &key, const std::optional<QString> &value) {
        if (value) preferences->setString(key, *value);
        else preferences->remove(key);
      };
      restore(kLocalStateKey, stored);
      restore(kFingerprintKey, storedFingerprint);
    }
    // The download flow catches this in turn and puts back the selection and the host's stamp.
    throw;
  }
}

// Does blocking file work, so it is run on a worker. The tracks are attached first, because that
// rewrites the teams which the document, the team list and the manifest are then built from.
TvnStandalonePackage TvnRemoteStandalone::buildPackageFile(const Json &source, const QString &libraryRoot,
                                                           const QString &target, const QString &exportedAt) {
  Json document = source.is_object() ? source : Json::object();
  std::vector<Json> teams = teamObjects(document);
  if (teams.empty()) throw std::runtime_error("Keine Standalone-Teams gefunden.");
  Packing packing;
  packing.libraryRoot = libraryRoot;
  packing.canonicalRoot = QFileInfo(libraryRoot).canonicalFilePath();
  for (Json &team : teams) {
    packing.attachTrack(team, "track");
    packing.attachTrack(team, "cmTrack");
    packing.attachList(team, "extraTracks");
    packing.attachList(team, "mainPrograms");
  }
  Json list = Json::array();
  for (const Json &team : teams) list.push_back(team);
  // Both studio_config.json and teams.json thus carry the same rewritten teams.
  document["teams"] = list;
  const QString currentId = textOf(document, "currentId");
  // A currentId that matches no packed team would point nowhere: with teams a and b and currentId
  // c, it becomes a.
  if (std::none_of(teams.begin(), teams.end(), [&](const Json &team) { return textOf(team, "id") == currentId; }))
    document["currentId"] = textOf(teams.front(), "id").toStdString();

  qint64 mediaBytes = 0;
  // Sizes of the library files before packing, each file counted once however many teams play it.
  for (const auto &[relative, file] : packing.files) mediaBytes += std::max<qint64>(0, QFileInfo(file).size());
  Json manifest = Json::object();
  manifest["format"] = "tenvaro-team-export";
  manifest["version"] = 2;
  manifest["appVersion"] = "plimsa-remote-standalone";
  manifest["transferMode"] = "merge";
  manifest["scope"] = "standalone";
  manifest["exportedAt"] = exportedAt.toStdString();
  manifest["teamCount"] = teams.size();
  Json ids = Json::array();
  // Teams without an id are left out, so teamIds can be shorter than teamCount.
  for (const Json &team : teams)
    if (const QString id = textOf(team, "id"); !id.isEmpty()) ids.push_back(id.toStdString());
  manifest["teamIds"] = ids;
  manifest["fileCount"] = packing.files.size();
  Json missing = Json::array();
  for (const QString &text : packing.missing) missing.push_back(text.toStdString());
  manifest["missing"] = missing;
  manifest["mediaBytes"] = mediaBytes;

  constexpr unsigned kMode = 0644;
  std::vector<tvn::zip::WriteEntry> entries;
  // An entry carries either bytes or the path of a file: the JSON documents are built in memory,
  // the media are only named.
  entries.push_back({QStringLiteral("manifest.json"), tvn::jsonToBytesIndented(manifest, 2), {}, kMode});
  entries.push_back({QStringLiteral("studio_config.json"), tvn::jsonToBytesIndented(document, 2), {}, kMode});
  entries.push_back({QStringLiteral("teams.json"), tvn::jsonToBytesIndented(list, 2), {}, kMode});
  for (const auto &[relative, file] : packing.files)
    entries.push_back({QStringLiteral("library/") + relative, {}, file, kMode});
  tvn::zip::writeArchiveFile(target, entries);
  // The file slot stays null, since only a target path is known here; the caller that owns the
  // temporary file fills it in.
  return {nullptr, int(packing.files.size()), int(teams.size())};
}

// The returned package owns the temporary file, and QTemporaryFile deletes it when the last owner
// goes. The caller has to keep the package until the upload has been answered.
QCoro::Task<TvnStandalonePackage> TvnRemoteStandalone::buildRemoteStandaloneTeamPackage(Json document) {
  if (m_device.dataRoot.isEmpty()) throw std::runtime_error("Kein Datenordner für Standalone-Teams");
  const QString exportedAt = tvnIsoLocal(m_device.clock->epochMicroseconds());
  auto building = tvn::runOnWorker([document = std::move(document), root = libraryRoot(), folder = m_device.dataRoot,
                                    exportedAt] {
    if (!QDir().mkpath(folder)) throw std::runtime_error(("Ordner nicht anlegbar: " + folder).toStdString());
    auto file = std::make_shared<QTemporaryFile>(QDir(folder).filePath(QStringLiteral(".tvn-upload-XXXXXX.zip")));
    if (!file->open()) throw std::runtime_error(("Temporäre Datei nicht anlegbar: " + file->errorString()).toStdString());
    // Opening created the file and fixed its unique name; both outlast the close, and the archive
    // is then written by path.
    file->close();
    TvnStandalonePackage package = buildPackageFile(document, root, file->fileName(), exportedAt);
    package.file = std::move(file);
    return package;
  });
  co_return co_await building;
}

// Goes to the worker twice, because the preferences are read here in between: first the keys the
// journals depend on, then the settling with the values of those keys.
QCoro::Task<> TvnRemoteStandalone::settleInterruptedImports() {
  if (m_device.dataRoot.isEmpty()) co_return;
  QPointer<TvnRemoteStandalone> self(this);
  const QString root = libraryRoot();
  auto asking = tvn::runOnWorker([root] { return L::placementPreferenceKeys(root); });
  const QStringList keys = co_await asking;
  // The object may be gone after the wait, and m_device is read next.
  if (!self) co_return;
  QHash<QString, std::optional<QString>> values;
  for (const QString &key : keys) values.insert(key, m_device.preferences->getString(key));
  auto settling = tvn::runOnWorker([root, values] {
    // A key without a stored value, or one not asked for above, reads as nullopt.
    return L::settleInterruptedPlacements(root, [&values](const QString &key) { return values.value(key); });
  });
  const QStringList lines = co_await settling;
  for (const QString &line : lines) qInfo().noquote() << line;
}
