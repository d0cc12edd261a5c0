// Team packages: the zip format, the file export with its progress notice,
// the in-memory build for the package route, and the import with its
// preview, merge and media placement.

#include "tvn_async.h"
#include "team_packages.h"
#include "tvn_paths.h"

#include "export_progress.h"
#include "local_state_source.h"
#include "archive_media.h"
#include "log_sink.h"
#include "team_import_target.h"
#include "team_library.h"
#include "team_package_reader.h"
#include "team_source.h"
#include "tvn_clock.h"
#include "tvn_dialog_host.h"
#include "tvn_files.h"
#include "tvn_pickers.h"
#include "tvn_text.h"
#include "tvn_worker.h"
#include "tvn_zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>

using tvn::Json;
namespace L = tvn::library;

namespace {

constexpr int kStandardSnackMs = 4000;

// A missing key gives an empty text, which noTrack takes as no track; outer blanks go, so a text
// of blanks alone counts as none as well.
QString trackText(const Json &record, const char *key) {
  const auto it = record.find(key);
  return it == record.end() ? QString() : tvn::jsonValueText(*it).trimmed();
}

// The words "null" and "None" count as no track, so a record that holds them as text is neither
// looked up nor listed as missing. The match is exact: "NULL" is taken as a path.
bool noTrack(const QString &text) {
  return text.isEmpty() || text == QLatin1String("null") || text == QLatin1String("None");
}

// The safe file part of the first non-blank text; "." and ".." give the fallback.
QString filePartOr(const QString &first, const QString &second, const QString &fallback) {
  // Only the first text that is not blank decides. With ".." as name and "t7" as id the result is
  // the fallback, not "t7"; with a blank name the id is used.
  for (const QString &text : {first, second}) {
    const QString t = text.trimmed();
    if (t.isEmpty()) continue;
    if (t == QLatin1String(".") || t == QLatin1String("..")) return fallback;
    return L::safeFilePart(t);
  }
  return fallback;
}

// Unlike trackText this keeps outer blanks, so teamKey and the preview trim the result themselves.
QString jsonText(const Json &object, const char *key) {
  const auto it = object.find(key);
  return it == object.end() ? QString() : tvn::jsonValueText(*it);
}

// The package's own time, used for teams that carry no marker. The first key with a value other
// than null decides and later ones are not looked at: teams_ts null, teamsModified 50 and
// lastModified 90 read the 50.
std::optional<double> packageMarker(const Json &document) {
  for (const char *key : {"teams_ts", "teamsModified", "lastModified", "server_ts"}) {
    const auto it = document.find(key);
    if (it != document.end() && !it->is_null()) return tvn::team::readMarkerValue(*it);
  }
  return std::nullopt;
}

}  // namespace

// --- one build of a package ----------------------------------------------------

struct TvnTeamPackages::Build {
  // Ends up as the manifest's scope. prepareBuild sets it for any given list; both callers then
  // overwrite it with selectionGiven, under which a list of blanks means all teams.
  bool selection = false;
  Json document;
  // Copies, since attachAll writes packed paths into the records. They replace the document's
  // teams only once all tracks are attached.
  std::vector<Json> teams;
  // Library-relative path -> file, in the order first attached.
  std::vector<std::pair<QString, QString>> attached;
  // Attached files the file routes would not serve (no regular media file
  // once links are followed): never packed.
  QSet<QString> unservable;
  // Asked for each attached pair before it becomes a zip entry. Files it refuses still count in
  // the manifest's fileCount and mediaBytes.
  bool packs(const QString &path, const QString &file) const {
    return L::isExportableMediaPath(path) && !unservable.contains(file);
  }
  // Library path to position in attached. The positions stay valid because set() only appends or
  // overwrites in place.
  QHash<QString, std::size_t> attachedIndex;
  // Stored track texts that led to no file; they are listed in the manifest.
  QStringList missing;
  qint64 mediaBytes = 0;

  // A fallback path names a folder of the team's own; another file there
  // (two teams of one name with different songs of one name) gets "_2", "_3".
  QString uniqueFallback(const QString &path, const QString &file) const {
    // A path is free when nothing holds it or the same file does. With "teams/A/main/s.mp3" held
    // by another file the next tries are "teams/A/main/s_2.mp3" and "teams/A/main/s_3.mp3"; the
    // loop ends because attached is finite.
    QString candidate = path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the first character of the file name: in "A.B/song" it belongs to
    // the folder and in "A/.mp3" it opens the name, so there the number goes to the very end.
    const bool hasExtension = dot > slash + 1;
    for (int n = 2;; ++n) {
      const auto it = attachedIndex.constFind(candidate);
      if (it == attachedIndex.cend() || attached[*it].second == file) return candidate;
      candidate = hasExtension ? path.left(dot) + QLatin1Char('_') + QString::number(n) + path.mid(dot)
                               : path + QLatin1Char('_') + QString::number(n);
    }
  }
  std::optional<QString> pathOfFile(const QString &file) const {
    for (const auto &[path, attachedFile] : attached)
      if (attachedFile == file) return path;
    return std::nullopt;
  }
  void set(const QString &path, const QString &file) {
    // A path attached again keeps its place and takes the later file, so one path cannot yield two
    // zip entries.
    if (const auto it = attachedIndex.constFind(path); it != attachedIndex.cend()) {
      attached[*it].second = file;
      return;
    }
    attachedIndex.insert(path, attached.size());
    attached.emplace_back(path, file);
  }
};

// --- the room --------------------------------------------------------------------

TvnTeamPackages::TvnTeamPackages(TvnLogSink &log, TvnLocalStateSource &store, TvnTeamSource &teams,
                                 TvnExportProgressSink &progress, TvnTeamImportTarget &target, QObject *parent)
    : QObject(parent), m_log(log), m_store(store), m_teams(teams), m_progress(progress), m_target(target) {}

// A worker may still be busy when the room goes; end() raises the stop flag it reads.
TvnTeamPackages::~TvnTeamPackages() { end(); }

void TvnTeamPackages::end() {
  // m_ended silences the notices and later steps here; the shared flag reaches the workers, which
  // hold their own copy of the pointer and may outlast this object.
  m_ended = true;
  m_stop->store(true);
}

void TvnTeamPackages::setExportRunning(bool running) {
  if (m_exportRunning == running) return;
  m_exportRunning = running;
  emit exportRunningChanged();
}

QVariantMap TvnTeamImportPreview::toVariant() const {
  // The map is all that the preview dialog is opened with. The size goes over as finished text,
  // the counts as numbers.
  return {{QStringLiteral("teamCount"), teamCount},
          {QStringLiteral("newTeamNames"), newTeamNames},
          {QStringLiteral("updatedTeamNames"), updatedTeamNames},
          {QStringLiteral("mediaFileCount"), mediaFileCount},
          {QStringLiteral("newFileCount"), newFileCount},
          {QStringLiteral("replacedFileCount"), replacedFileCount},
          {QStringLiteral("mediaSizeText"), TvnTeamPackages::formatByteSize(mediaBytes)},
          {QStringLiteral("mediaFileNames"), mediaFileNames}};
}

// --- selection, document and attaching ----------------------------------------

QCoro::Task<std::shared_ptr<TvnTeamPackages::Build>> TvnTeamPackages::prepareBuild(std::optional<QStringList> teamIds) {
  // Shared, because attachAll and its inner coroutines hold it across their waits, even when the
  // room is gone meanwhile.
  auto build = std::make_shared<Build>();
  // Empty means no filter. Blank ids are left out, so a list of blanks picks all teams, like no
  // list at all.
  QSet<QString> wanted;
  if (teamIds) {
    build->selection = true;
    for (const QString &id : *teamIds)
      if (!id.trimmed().isEmpty()) wanted.insert(id.trimmed());
  }
  // One snapshot serves the whole build: edits made while files are being resolved do not reach
  // the package.
  build->document = m_store.localStatePayload();
  const Json &teams = build->document.contains("teams") ? build->document["teams"] : Json();
  if (teams.is_array())
    for (const Json &team : teams) {
      // Entries that are no objects are dropped here, so attachAll can look up keys in each team.
      if (!team.is_object()) continue;
      if (!wanted.isEmpty() && !wanted.contains(jsonText(team, "id"))) continue;
      build->teams.push_back(team);
    }
  co_return build;
}

QCoro::Task<> TvnTeamPackages::attachAll(std::shared_ptr<Build> build) {
  QPointer<TvnTeamPackages> self(this);
  // Resolves the record's track under `key`; the relative path it is packed
  // under, or none (recorded as missing when it names a file that is not there).
  auto resolve = [this, build](Json &record, const char *key) -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
    // Gives the stored text together with the file, since attachTrack first tries to keep that
    // text as the packed path. After the first wait it uses build and no member, as the room may
    // be gone.
    const QString text = trackText(record, key);
    if (noTrack(text)) co_return std::nullopt;
    auto resolving = m_teams.resolveLibraryFile(text);
    const std::optional<QString> file = co_await resolving;
    if (file) {
      // Packed is what the file routes would serve: a link named like a song
      // that leads to a system file is attached (and counted) but stays behind.
      auto checking = tvn::runOnWorker([found = *file] { return L::servableMediaFile(found).has_value(); });
      // The pair is returned either way; an unservable file is only marked, and packs() leaves it
      // out when the entries are made.
      const bool servable = co_await checking;
      if (!servable) build->unservable.insert(*file);
    }
    if (!file) {
      // The record keeps its text in this case, since attachTrack returns before writing to it.
      build->missing << text;
      co_return std::nullopt;
    }
    co_return std::make_pair(text, *file);
  };

  for (Json &team : build->teams) {
    // Teams of one name share this folder; uniqueFallback keeps their files apart.
    const QString teamFolder = filePartOr(jsonText(team, "name"), jsonText(team, "id"), QStringLiteral("team"));
    // Texts by value: the coroutine outlives the temporaries it is called with.
    auto attachTrack = [&](Json &record, const char *key, QString folder, QString subfolder) -> QCoro::Task<> {
      // The lambda captures by reference, and record refers into build->teams or a local list. So
      // each call has to be awaited before the next record, and neither container may grow
      // meanwhile.
      auto pending = resolve(record, key);
      const auto found = co_await pending;
      if (!found) co_return;
      QString path;
      // Three choices in order: the stored text when it is a safe relative path, the path this
      // file already has, else a made-up one. For a main track song.mp3 in team folder Lions that
      // is teams/Lions/main/song.mp3.
      if (const auto safe = L::safeLibraryRelativePath(found->first)) {
        path = *safe;
      } else if (const auto same = build->pathOfFile(found->second)) {
        // The same file attached before (a team's track and its main program's)
        // is packed once.
        path = *same;
      } else {
        path = build->uniqueFallback(QStringLiteral("teams/") + folder + QLatin1Char('/') + subfolder + QLatin1Char('/') +
                                         QFileInfo(found->second).fileName(),
                                     found->second);
      }
      // The record now names the path inside the package; the file itself is packed under
      // "library/" plus this text.
      record[key] = path.toStdString();
      build->set(path, found->second);
    };
    auto mainTrack = attachTrack(team, "track", teamFolder, QStringLiteral("main"));
    co_await mainTrack;
    if (!self) co_return;
    auto cmTrack = attachTrack(team, "cmTrack", teamFolder, QStringLiteral("countmaster"));
    co_await cmTrack;
    if (!self) co_return;

    if (team.contains("extraTracks") && team["extraTracks"].is_array()) {
      // The list is rebuilt from its objects and put back whole after the loop, so other entries
      // do not reach the package. The loop holds references into it, so it must not grow there.
      Json list = Json::array();
      for (const Json &entry : team["extraTracks"])
        if (entry.is_object()) list.push_back(entry);
      for (Json &extra : list) {
        const QString extraFolder = filePartOr(jsonText(extra, "name"), jsonText(extra, "id"), QStringLiteral("Einspieler"));
        // With team folder Lions and an extra folder Intro the fallback is
        // teams/Lions/extra/Intro/ plus the file name.
        auto attaching = attachTrack(extra, "track", teamFolder + QStringLiteral("/extra"), extraFolder);
        co_await attaching;
        if (!self) co_return;
      }
      team["extraTracks"] = list;
    }
    if (team.contains("mainPrograms") && team["mainPrograms"].is_array()) {
      Json list = Json::array();
      for (const Json &entry : team["mainPrograms"])
        if (entry.is_object()) list.push_back(entry);
      for (Json &program : list) {
        // A program's fallback folder is named after the program.
        const QString programFolder = filePartOr(jsonText(program, "name"), jsonText(program, "id"), QStringLiteral("team"));
        // The team's folder is no part of this path: program folder Show gives teams/Show/main/
        // plus the file name. If the team's main track attached the same file before and the
        // program's text is no safe path, the program takes over that earlier path.
        auto attaching = attachTrack(program, "track", programFolder, QStringLiteral("main"));
        co_await attaching;
        if (!self) co_return;
      }
      team["mainPrograms"] = list;
    }
  }

  // The packed teams go into the document; its current team is one of them.
  Json teams = Json::array();
  for (const Json &team : build->teams) teams.push_back(team);
  build->document["teams"] = teams;
  const QString currentId = jsonText(build->document, "currentId");
  const bool packed = std::any_of(build->teams.begin(), build->teams.end(),
                                  [&](const Json &t) { return t.contains("id") && jsonText(t, "id") == currentId; });
  // A selection can leave the current team out, and the document would then name a team it does
  // not hold. The first packed team steps in, or an empty text when there is none.
  if (!packed)
    build->document["currentId"] = build->teams.empty() ? std::string() : jsonText(build->teams.front(), "id").toStdString();

  // The sizes are read on a worker from a copy of the list, since asking the disk can block. A
  // file gone by now counts as 0.
  std::vector<QString> files;
  for (const auto &entry : build->attached) files.push_back(entry.second);
  auto sizing = tvn::runOnWorker([files] {
    qint64 total = 0;
    for (const QString &file : files) total += std::max<qint64>(0, QFileInfo(file).size());
    return total;
  });
  build->mediaBytes = co_await sizing;
}

namespace {

// teamCount counts records while teamIds lists only ids that are not empty, so the two can differ.
// fileCount is the number of attached files, including those packs() leaves out.
Json makeManifest(const std::vector<Json> &teams, bool selection, int fileCount, const QStringList &missing, qint64 mediaBytes) {
  Json manifest = Json::object();
  manifest["format"] = "tenvaro-team-export";
  manifest["version"] = 2;
  manifest["appVersion"] = "plimsa-native";
  manifest["transferMode"] = "merge";
  manifest["scope"] = selection ? "selection" : "all";
  manifest["exportedAt"] = tvnIsoLocal(TvnClock::instance().epochMicroseconds()).toStdString();
  manifest["teamCount"] = teams.size();
  Json ids = Json::array();
  for (const Json &team : teams) {
    const QString id = jsonText(team, "id");
    if (!id.isEmpty()) ids.push_back(id.toStdString());
  }
  manifest["teamIds"] = ids;
  manifest["fileCount"] = fileCount;
  Json missingList = Json::array();
  for (const QString &text : missing) missingList.push_back(text.toStdString());
  manifest["missing"] = missingList;
  manifest["mediaBytes"] = mediaBytes;
  return manifest;
}

}  // namespace

// The selection's rule: an empty set of ids after trimming means all teams.
static bool selectionGiven(const std::optional<QStringList> &ids) {
  // No list and a list of blanks give the same answer, matching prepareBuild, which drops blank
  // ids.
  if (!ids) return false;
  return std::any_of(ids->begin(), ids->end(), [](const QString &id) { return !id.trimmed().isEmpty(); });
}

// --- file export ---------------------------------------------------------------------

void TvnTeamPackages::exportAllTeams() { tvn::startDetached(exportTeamZip(), QStringLiteral("exportTeamZip")); }

void TvnTeamPackages::exportTeams(const QStringList &teamIds) {
  tvn::startDetached(exportTeamZip(teamIds), QStringLiteral("exportTeamZip"));
}

std::optional<QString> TvnTeamPackages::platformDownloadDir() {
  const QString home = qEnvironmentVariable("HOME");
  if (home.isEmpty()) return std::nullopt;
  return QDir(home).filePath(QStringLiteral("Downloads"));
}

// Blocking, so exportTeamZip runs it on a worker. It proves Downloads writable by writing a small
// file there, and throws when the folder cannot be made or written. Without a HOME there is no
// such test, and the exports folder is returned with no error.
QString TvnTeamPackages::localExportDir() {
  if (const auto downloads = platformDownloadDir()) {
    QString error;
    const QString probe = QDir(*downloads).filePath(QStringLiteral(".tenvaro_write_test"));
    if (!QDir().mkpath(*downloads)) {
      error = QStringLiteral("Ordner nicht anlegbar: ") + *downloads;
    } else {
      QFile file(probe);
      // flush() pushes the two bytes out of the buffer, so a failed write shows here and not only
      // at close.
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write("ok") != 2 || !file.flush()) {
        error = file.errorString();
      } else {
        file.close();
        QFile::remove(probe);
        return *downloads;
      }
    }
    // Told from the worker, logged by the caller.
    throw tvn::files::FileError(error.toStdString());
  }
  // dir() gives the parent of the data folder: /x/data leads to /x/exports.
  return QFileInfo(tvn::paths::localDataDir()).dir().filePath(QStringLiteral("exports"));
}

QCoro::Task<> TvnTeamPackages::exportTeamZip(std::optional<QStringList> teamIds) {
  // This check and the setting of the flag below run with no wait between them, so two exports
  // cannot both get past.
  if (m_exportRunning) co_return;
  QPointer<TvnTeamPackages> self(this);
  setExportRunning(true);
  // Ties progress steps to this run; raising the number again makes steps still queued for it
  // void.
  const int generation = ++m_exportGeneration;
  // Resets the flag on every way out, early returns and exceptions included; the QPointer covers a
  // room deleted meanwhile.
  struct Clear {
    QPointer<TvnTeamPackages> room;
    ~Clear() {
      if (room) room->setExportRunning(false);
    }
  } clear{this};
  try {
    const bool selection = teamIds.has_value();
    auto preparing = prepareBuild(teamIds);
    std::shared_ptr<Build> build = co_await preparing;
    if (!self) co_return;
    build->selection = selectionGiven(teamIds);
    // Asked before anything is shown or written, so a selection that matches no team leaves no zip
    // behind.
    if (build->teams.empty()) {
      m_progress.clearExportProgress();
      if (!m_ended) emit snackBar(QCoreApplication::translate("team_packages", "Keine Teams für den Export gefunden."), 4000);
      co_return;
    }
    m_progress.showExportProgress(QCoreApplication::translate("team_packages", "Teamdaten werden vorbereitet"), 0.03);
    auto attaching = attachAll(build);
    co_await attaching;
    if (!self) co_return;
    m_progress.showExportProgress(QCoreApplication::translate("team_packages", "Musikdateien werden vorbereitet"), 0.08);
    const Json manifest = makeManifest(build->teams, build->selection, int(build->attached.size()), build->missing,
                                       build->mediaBytes);

    // The folder: Downloads when it can be written, else "exports".
    auto probing = tvn::runOnWorker([]() -> std::pair<QString, QString> {
      // The exception is turned into a value, because an unwritable Downloads folder does not fail
      // the export: the caller gets the other folder plus the text to log.
      try {
        return {TvnTeamPackages::localExportDir(), QString()};
      } catch (const std::exception &error) {
        return {QFileInfo(tvn::paths::localDataDir()).dir().filePath(QStringLiteral("exports")),
                QString::fromUtf8(error.what())};
      }
    });
    const std::pair<QString, QString> probed = co_await probing;
    if (!self) co_return;
    const QString folder = probed.first;
    const QString downloadsError = probed.second;
    if (!downloadsError.isEmpty()) m_log.appendLog(QStringLiteral("Downloads-Ordner nicht beschreibbar: ") + downloadsError);

    // Makes the time fit for a file name: dashes and colons go, the T becomes an underscore and
    // the fraction is cut, so the time part T12:30:45.678 ends as _123045.
    QString stamp = tvnIsoLocal(TvnClock::instance().epochMicroseconds());
    stamp.remove(QLatin1Char('-'));
    stamp.remove(QLatin1Char(':'));
    stamp.replace(stamp.indexOf(QLatin1Char('T')), 1, QLatin1Char('_'));
    stamp = stamp.left(stamp.indexOf(QLatin1Char('.')));
    QString fileName;
    // An export of all teams that happens to hold just one still gets the plural name.
    if (selection && build->teams.size() == 1) {
      const Json &team = build->teams.front();
      fileName = QStringLiteral("Tenvaro_Team_") + filePartOr(jsonText(team, "name"), jsonText(team, "id"), QStringLiteral("Team")) +
                 QLatin1Char('_') + stamp + QStringLiteral(".zip");
    } else {
      fileName = QStringLiteral("Tenvaro_Teams_") + stamp + QStringLiteral(".zip");
    }
    const QString target = QDir(folder).filePath(fileName);

    std::vector<tvn::zip::WriteEntry> entries;
    // The three documents come first. The progress step below subtracts them from the finished
    // entries, so their number and place must agree with its constant.
    entries.push_back({QStringLiteral("manifest.json"), tvn::jsonToBytesIndented(manifest, 2), {}});
    entries.push_back({QStringLiteral("studio_config.json"), tvn::jsonToBytesIndented(build->document, 2), {}});
    // The team list once more on its own; readTeamPackage turns to it only when no state was read
    // before it.
    entries.push_back({QStringLiteral("teams.json"), tvn::jsonToBytesIndented(build->document["teams"], 2), {}});
    // Running byte counts at each packed file, for the per-file steps.
    std::vector<qint64> runningBytes;
    std::vector<QString> packedFiles;
    // Both lists are filled side by side, so the n-th media entry belongs to the n-th running
    // size.
    for (const auto &[path, file] : build->attached) {
      if (!build->packs(path, file)) continue;
      entries.push_back({QStringLiteral("library/") + path, {}, file});
      packedFiles.push_back(file);
    }
    auto sizes = tvn::runOnWorker([packedFiles] {
      std::vector<qint64> running;
      qint64 total = 0;
      // Each value is the sum up to and including that file: sizes 30 and 10 give 30 and 40.
      for (const QString &file : packedFiles) running.push_back(total += std::max<qint64>(0, QFileInfo(file).size()));
      return running;
    });
    runningBytes = co_await sizes;
    if (!self) co_return;

    // libzip writes everything at close, on a worker; finished entries come
    // back here as the notice's steps, as long as this export is the one shown.
    const qint64 mediaBytes = build->mediaBytes;
    const int documents = 3;
    const int mediaCount = int(runningBytes.size());
    auto step = [self, generation, runningBytes, mediaBytes, documents, mediaCount](int entriesDone) {
      if (!self || self->m_ended || self->m_exportGeneration != generation || !self->m_exportRunning) return;
      // The three documents are counted in entriesDone: 3 means no media file yet, 4 the first.
      // The upper bound keeps the index files - 1 inside runningBytes.
      const int files = std::clamp(entriesDone - documents, 0, mediaCount);
      if (files == 0) return;
      // Packing moves the bar from 0.08 towards 0.95: with 30 of 40 bytes done it stands at 0.08 +
      // 0.87 * 0.75 = 0.7325. mediaBytes also counts attached files that are not packed, so the
      // fraction can end below 1.
      const double fraction =
          mediaBytes <= 0 ? 1.0 : std::clamp(double(runningBytes[std::size_t(files - 1)]) / double(mediaBytes), 0.0, 1.0);
      self->m_progress.showExportProgress(QCoreApplication::translate("team_packages", "Musikdateien werden gepackt"), 0.08 + 0.87 * fraction);
      if (files == mediaCount) self->m_progress.showExportProgress(QCoreApplication::translate("team_packages", "Team-Paket wird abgeschlossen"), 0.97);
    };
    // Both live in this frame until the worker has ended; queued calls to a
    // gone relay are dropped.
    QObject relay;
    // The worker gets bare pointers and does not run the function itself; the queued call runs it
    // on relay's thread, where the room's members may be used.
    std::function<void(int)> stepFn = step;
    QObject *relayPtr = &relay;
    std::function<void(int)> *stepPtr = &stepFn;
    const auto stop = m_stop;
    auto writing = tvn::runOnWorker([target, folder, entries = std::move(entries), relayPtr, stepPtr, stop] {
      // The folder is made here because the probing step returns the exports folder without
      // creating it.
      if (!QDir().mkpath(folder)) throw tvn::files::FileError(("Ordner nicht anlegbar: " + folder).toStdString());
      tvn::zip::WriteControl control;
      control.progress = [relayPtr, stepPtr](int done) {
        QMetaObject::invokeMethod(relayPtr, [stepPtr, done] { (*stepPtr)(done); }, Qt::QueuedConnection);
      };
      // Read while the archive is written, so end() can stop a long export.
      control.cancelled = [stop] { return stop->load(); };
      tvn::zip::writeArchiveFile(target, entries, control);
    });
    co_await writing;
    if (!self) co_return;
    // With no media the step function returned before it reached this text, so it is shown here.
    if (mediaCount == 0) m_progress.showExportProgress(QCoreApplication::translate("team_packages", "Team-Paket wird abgeschlossen"), 0.97);
    m_progress.showExportProgress(QCoreApplication::translate("team_packages", "Team-Paket wurde gespeichert"), 1.0);
    // From here on no late step of the worker shows the notice again.
    ++m_exportGeneration;
    // The export still counts as running during this pause, so a second one is refused until it is
    // over.
    auto pause = tvn::sleepFor(std::chrono::milliseconds(180));
    co_await pause;
    if (!self) co_return;
    m_progress.clearExportProgress();
    const int teamCount = int(build->teams.size());
    m_log.appendLog(QStringLiteral("Team-ZIP exportiert: ") + QString::number(teamCount) + QStringLiteral(" Teams, ") +
                    QString::number(build->attached.size()) + QStringLiteral(" Dateien -> ") + target);
    if (!m_ended) {
      m_log.showSuccessNotice(teamCount == 1
                                  ? QCoreApplication::translate("team_packages", "Team-Paket exportiert")
                                  : QCoreApplication::translate("team_packages", "%1 Teams exportiert").arg(teamCount));
      emit snackBar(QCoreApplication::translate("team_packages", "Gespeichert unter %1").arg(target), 12000);
    }
  } catch (const std::exception &error) {
    if (!self) co_return;
    // Steps still queued from the worker could bring the notice back after it is cleared, so they
    // are voided first.
    ++m_exportGeneration;
    m_progress.clearExportProgress();
    const QString failure = QString::fromUtf8(error.what());
    m_log.appendLog(QStringLiteral("Team-ZIP Export fehlgeschlagen: ") + failure);
    if (!m_ended)
      emit snackBar(QCoreApplication::translate("team_packages", "Team-ZIP Export fehlgeschlagen: %1").arg(failure),
                    kStandardSnackMs);
  }
}

// --- in-memory build ---------------------------------------------------------------

QCoro::Task<TvnTeamPackage> TvnTeamPackages::buildTeamPackage(std::optional<QStringList> teamIds) {
  // The same steps as exportTeamZip up to the entries, but with no progress, notice or running
  // flag. Failures leave as exceptions for the caller to report.
  QPointer<TvnTeamPackages> self(this);
  auto preparing = prepareBuild(teamIds);
  std::shared_ptr<Build> build = co_await preparing;
  if (!self) throw std::runtime_error("Seite beendet");
  build->selection = selectionGiven(teamIds);
  if (build->teams.empty()) throw std::runtime_error("Keine Teams für das Paket gefunden.");
  auto attaching = attachAll(build);
  co_await attaching;
  if (!self) throw std::runtime_error("Seite beendet");
  const Json manifest =
      makeManifest(build->teams, build->selection, int(build->attached.size()), build->missing, build->mediaBytes);
  std::vector<tvn::zip::WriteEntry> entries;
  entries.push_back({QStringLiteral("manifest.json"), tvn::jsonToBytesIndented(manifest, 2), {}});
  entries.push_back({QStringLiteral("studio_config.json"), tvn::jsonToBytesIndented(build->document, 2), {}});
  entries.push_back({QStringLiteral("teams.json"), tvn::jsonToBytesIndented(build->document["teams"], 2), {}});
  for (const auto &[path, file] : build->attached)
    if (build->packs(path, file)) entries.push_back({QStringLiteral("library/") + path, {}, file});
  // The whole zip, media included, is built in memory and not in a file.
  auto encoding = tvn::runOnWorker([entries = std::move(entries)] { return tvn::zip::writeArchiveBytes(entries); });
  TvnTeamPackage package;
  package.bytes = co_await encoding;
  package.fileCount = int(build->attached.size());
  package.teamCount = int(build->teams.size());
  co_return package;
}

// --- routes ------------------------------------------------------------------------------

void TvnTeamPackages::registerRoutes(TvnRouteTable &routes, std::function<void(const TvnHttpRequest &)> registerCaller) {
  // The handlers can outlive the room, so they hold a QPointer and do nothing once it is empty.
  QPointer<TvnTeamPackages> self(this);
  using Reply = std::shared_ptr<TvnHttpReply>;
  routes.add({.row = 10,
              .methods = {QStringLiteral("GET")},
              .paths = {QStringLiteral("/api/team_package")},
              .handler = [self, registerCaller](TvnHttpRequest request, Reply reply) -> QCoro::Task<> {
                if (!self) co_return;
                registerCaller(request);
                QStringList ids;
                // Keeps the order of first mention and drops repeats: teamId=a with teamIds=b,a
                // asks for a and b.
                auto add = [&ids](const QString &id) {
                  if (!ids.contains(id)) ids << id;
                };
                for (const QString &id : request.queryValues(QStringLiteral("teamId"))) add(id);
                for (const QString &value : request.queryValues(QStringLiteral("teamIds")))
                  for (const QString &part : value.split(QLatin1Char(',')))
                    if (!part.trimmed().isEmpty()) add(part.trimmed());
                // No id has to become nullopt, which means all teams. From the wait on only reply
                // is used, not self.
                auto building = self->buildTeamPackage(ids.isEmpty() ? std::nullopt : std::optional<QStringList>(ids));
                const TvnTeamPackage package = co_await building;
                reply->setHeader("Content-Type", "application/octet-stream");
                reply->setHeader("x-tenvaro-team-count", QByteArray::number(package.teamCount));
                reply->setHeader("x-tenvaro-file-count", QByteArray::number(package.fileCount));
                reply->send(package.bytes);
              }});
  routes.add({.row = 11,
              .methods = {QStringLiteral("POST")},
              .paths = {QStringLiteral("/api/team_package_import")},
              .flags = TvnRoute::ChangesState,
              .handler = [self](TvnHttpRequest request, Reply reply) -> QCoro::Task<> {
                if (!self) co_return;
                // The sender may name itself; the label ends up in the log and is passed to
                // applyTeamImport.
                QString source = QString::fromUtf8(request.header("x-tenvaro-source")).trimmed();
                if (source.isEmpty()) source = QStringLiteral("Direkttransfer");
                // The transport keeps a package body on disk; `request` holds
                // its file until the import is done with it.
                auto importing = request.bodyFile ? self->importTeamZipFile(request.bodyFile->path, source, false)
                                                  : self->importTeamZipBytes(request.body, source, false);
                // confirm is false on both ways in, so no dialog holds up the sender. A failure
                // leaves as an exception before anything is sent.
                const Json result = co_await importing;
                reply->setHeader("Content-Type", "application/json; charset=utf-8");
                reply->send(tvn::jsonToBytes(result));
              }});
}

// --- import ---------------------------------------------------------------------------------

QString TvnTeamPackages::formatByteSize(qint64 bytes) {
  // 1023 stays "1023 B", 1536 becomes "1.5 KB", 10240 becomes "10 KB" and 1572864 becomes "1.5
  // MB". MB is the largest unit, so 1024 MB stays "1024 MB".
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  auto oneOrNone = [](double value) {
    return value < 10 ? QString::number(std::round(value * 10) / 10, 'f', 1) : QString::number(std::llround(value));
  };
  const double kb = double(bytes) / 1024.0;
  if (kb < 1024) return oneOrNone(kb) + QStringLiteral(" KB");
  return oneOrNone(kb / 1024.0) + QStringLiteral(" MB");
}

// Decides which teams are the same, for the preview and the merge. An id wins over the name, and
// the prefixes keep an id apart from an equal name: the id " a1 " gives "id:a1", a record with
// only the name " Lions " gives "name:lions". With neither, the bare "name:" is left, which the
// merge treats apart.
QString TvnTeamPackages::teamKey(const Json &team) {
  const QString id = team.is_object() ? jsonText(team, "id").trimmed() : QString();
  if (!id.isEmpty()) return QStringLiteral("id:") + id;
  const QString name = team.is_object() ? jsonText(team, "name").trimmed().toLower() : QString();
  return QStringLiteral("name:") + name;
}

// Sorts the incoming teams by key against the current ones. Updated means only that the team is
// known here; whether its record replaces the local one is decided by the times compared in
// mergeImportedTeamState.
TvnTeamImportPreview TvnTeamPackages::buildTeamImportPreview(const std::vector<Json> &incoming, int mediaCount,
                                                             qint64 byteTotal, int existingCount,
                                                             const QStringList &mediaPaths) const {
  QSet<QString> keys;
  for (const auto &team : m_teams.teams()) keys.insert(teamKey(team->toJson()));
  TvnTeamImportPreview preview;
  preview.teamCount = int(incoming.size());
  for (const Json &team : incoming) {
    QString name = jsonText(team, "name").trimmed();
    if (name.isEmpty()) name = QStringLiteral("Unbenannt");
    (keys.contains(teamKey(team)) ? preview.updatedTeamNames : preview.newTeamNames) << name;
  }
  preview.mediaFileCount = mediaCount;
  // With 5 media files of which 2 exist already this gives 3 new and 2 replaced.
  preview.newFileCount = std::max(0, mediaCount - existingCount);
  preview.replacedFileCount = existingCount;
  preview.mediaBytes = byteTotal;
  for (const QString &path : mediaPaths) {
    const QString name = path.section(QLatin1Char('/'), -1);
    if (!name.trimmed().isEmpty()) preview.mediaFileNames << name;
  }
  return preview;
}

QCoro::Task<std::optional<bool>> TvnTeamPackages::showTeamImportPreviewDialog(TvnTeamImportPreview preview) {
  auto asking = TvnDialogHost::instance().open(QStringLiteral("TeamImportPreviewDialog"), preview.toVariant());
  const QVariant answer = co_await asking;
  // A dialog closed without an answer gives none, which importCommon treats like a no.
  if (!answer.isValid() || answer.isNull()) co_return std::nullopt;
  co_return answer.toBool();
}

// Adds and replaces but removes nothing: local teams the package lacks stay, a replaced team keeps
// its position and new ones go to the end. The result is a new document; nothing is applied here.
Json TvnTeamPackages::mergeImportedTeamState(const Json &document, const LocalSide &local) {
  std::vector<Json> incoming;
  if (document.contains("teams") && document["teams"].is_array())
    for (const Json &team : document["teams"])
      if (team.is_object()) incoming.push_back(team);
  std::vector<Json> merged;
  for (const auto &team : local.teams) merged.push_back(team->toJson());

  const std::optional<double> packageTs = packageMarker(document);
  // Used only when neither record has a marker. The last resort is the present time in seconds,
  // which lets the local team win unless the package's time is at least as late.
  const double localTs = local.lastTeamsTs ? *local.lastTeamsTs
                         : local.lastServerTs ? *local.lastServerTs
                                              : double(TvnClock::instance().epochMilliseconds()) / 1000.0;
  QHash<QString, std::size_t> index;
  for (std::size_t i = 0; i < merged.size(); ++i) {
    const QString key = teamKey(merged[i]);
    // A local team with neither id nor name is not indexed, so no incoming record replaces it.
    // When two local teams share a key, the later position stands.
    if (key != QLatin1String("name:")) index.insert(key, i);
  }
  for (Json &team : incoming) {
    const QString key = teamKey(team);
    const auto mine = tvn::team::readTeamModifiedMarker(team);
    const auto found = index.constFind(key);
    if (found == index.cend()) {
      // A team without a time of its own takes the package's, so a later merge has something to
      // compare.
      if (!mine && packageTs) team["teamModified"] = *packageTs;
      // Indexed at once, so a second record with this key in the same package is weighed against
      // the first and not appended.
      index.insert(key, merged.size());
      merged.push_back(team);
      continue;
    }
    const auto theirs = tvn::team::readTeamModifiedMarker(merged[*found]);
    bool wins;
    // With both times the later wins and a tie goes to the package: 100 against 100 replaces, 99
    // against 100 does not. One time alone beats none. With none on either side the package's time
    // is compared with the local one, and a package without a time counts as 0.
    if (mine && theirs)
      wins = *mine >= *theirs;
    else if (mine)
      wins = true;
    else if (theirs)
      wins = false;
    else
      wins = packageTs.value_or(0.0) >= localTs;
    if (!wins) continue;
    if (!mine && packageTs) team["teamModified"] = *packageTs;
    merged[*found] = team;
  }

  auto hasId = [&merged](const QString &id) {
    return std::any_of(merged.begin(), merged.end(), [&](const Json &t) { return t.contains("id") && jsonText(t, "id") == id; });
  };
  Json current = nullptr;
  const QString documentCurrent = document.contains("currentId") ? jsonText(document, "currentId") : QString();
  // The team selected here stays selected if the merged list holds it; next comes the package's
  // choice, then the first team. Without any team the value stays null.
  if (local.currentId && hasId(*local.currentId))
    current = local.currentId->toStdString();
  else if (!documentCurrent.isEmpty() && hasId(documentCurrent))
    current = documentCurrent.toStdString();
  else if (!merged.empty())
    current = jsonText(merged.front(), "id").toStdString();

  // Starting from the package's document keeps its other keys; teams, current id and host name are
  // then overwritten.
  Json result = document;
  Json teams = Json::array();
  for (Json &team : merged) teams.push_back(std::move(team));
  result["teams"] = std::move(teams);
  result["currentId"] = current;
  result["hostName"] = local.hostName.toStdString();
  return result;
}

QCoro::Task<> TvnTeamPackages::importTeamZip() {
  QPointer<TvnTeamPackages> self(this);
  std::function<QCoro::Task<std::optional<QString>>()> picker = [] {
    return TvnPickerService::instance().pickFile({QCoreApplication::translate("team_packages", "Team-Paket auswählen"), {QStringLiteral("ZIP (*.zip)")}, QString()});
  };
  auto picking = runVisibleNativePicker(picker);
  const std::optional<QString> path = co_await picking;
  // A picker closed without a choice ends the import silently.
  if (!self || !path || path->isEmpty()) co_return;
  auto importing = importTeamZipFromPath(*path);
  co_await importing;
}

void TvnTeamPackages::importTeamZipFromPicker() { tvn::startDetached(importTeamZip(), QStringLiteral("importTeamZip")); }

QCoro::Task<> TvnTeamPackages::importTeamZipFromPath(QString path) {
  QPointer<TvnTeamPackages> self(this);
  auto checking = tvn::runOnWorker([path] { return QFileInfo(path).isFile(); });
  const bool exists = co_await checking;
  if (!self) co_return;
  // A missing file is only logged; the failures caught below are also shown to the user.
  if (!exists) {
    m_log.appendLog(QStringLiteral("Team-ZIP nicht gefunden: ") + path);
    co_return;
  }
  // importTeamZipBytes and importTeamZipFile pass exceptions on; here they end as a log line and a
  // message.
  QString failure;
  try {
    auto importing = importCommon([path] { return tvn::zip::CheckedReader::openFile(path); }, QStringLiteral("Import"),
                                  path, true, true);
    co_await importing;
  } catch (const std::exception &error) {
    failure = QString::fromUtf8(error.what());
  }
  if (!self || failure.isEmpty()) co_return;
  m_log.appendLog(QStringLiteral("Team-ZIP Import fehlgeschlagen: ") + failure);
  if (!m_ended)
    emit snackBar(QCoreApplication::translate("team_packages", "Team-ZIP Import fehlgeschlagen: %1").arg(failure),
                  kStandardSnackMs);
}

QCoro::Task<Json> TvnTeamPackages::importTeamZipBytes(QByteArray bytes, QString sourceLabel, bool confirm) {
  // Only the opener is handed over; importCommon calls it on a worker, so opening does not block
  // here. The label also serves the log line for a cancelled import, as there is no path to name.
  auto importing = importCommon([bytes] { return tvn::zip::CheckedReader::openBytes(bytes); }, sourceLabel, sourceLabel,
                                confirm, false);
  co_return co_await importing;
}

QCoro::Task<Json> TvnTeamPackages::importTeamZipFile(QString path, QString sourceLabel, bool confirm) {
  // The file has to stay in place until this is done, since the media are read from it after the
  // documents.
  auto importing = importCommon([path] { return tvn::zip::CheckedReader::openFile(path); }, sourceLabel, sourceLabel,
                                confirm, false);
  co_return co_await importing;
}

namespace {

// What reading a package found, before anything is written.
struct PackageRead {
  // Kept past the reading step: the media are unpacked from it only after the preview was accepted
  // or skipped.
  std::shared_ptr<tvn::zip::CheckedReader> archive;
  std::optional<Json> document;
  std::vector<tvn::library::ArchiveMedia> media;
  qint64 byteTotal = 0;
  int existing = 0;
  QStringList droppedPaths;  // track paths outside the library, stored empty
};

// Whether a stored track text from a package names a file of the library: a
// relative path that stays inside it, or an absolute one that lies inside it
// once links are resolved. A package's own files are relative paths.
bool namesLibraryFile(const QString &text, const QString &libraryRoot) {
  QString path = text.trimmed();
  // Backslashes count as separators, so ..\x.mp3 is judged as ../x.mp3.
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (!QDir::isAbsolutePath(path)) return L::safeLibraryRelativePath(path).has_value();
  const QString root = QFileInfo(libraryRoot).canonicalFilePath();
  // A library folder that does not exist holds no file, so no absolute path can name one in it.
  if (root.isEmpty()) return false;
  // The nearest part of the path that exists, links resolved, must lie inside.
  QFileInfo at(QDir::cleanPath(path));
  QString rest;
  // With the library /lib and the path /lib/new/a.mp3, where new is absent, the walk stops at /lib
  // with the rest /new/a.mp3. The second condition ends it at the top, where path() gives the same
  // text again.
  while (!at.exists() && at.filePath() != at.path()) {
    rest = QLatin1Char('/') + at.fileName() + rest;
    at = QFileInfo(at.path());
  }
  const QString resolved = at.canonicalFilePath() + rest;
  // The added slash makes this a match of whole folder names: /library2/x does not pass for
  // /library.
  return !at.canonicalFilePath().isEmpty() && resolved.startsWith(root + QLatin1Char('/'));
}

// What a package's teams bring from outside is held to what the host can
// keep: a track path outside the library would leave the machine with the
// next export, so it is stored empty (the track counts as missing; the paths
// dropped are listed); a name is cut to the length of every name from outside.
void acceptIncomingTeams(Json &document, const QString &libraryRoot, QStringList &dropped) {
  auto track = [&](Json &record, const char *key) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return;
    const QString text = QString::fromStdString(it->get<std::string>());
    // Texts that mean no track pass unchanged, so they do not show up among the dropped paths.
    if (noTrack(text) || namesLibraryFile(text, libraryRoot)) return;
    dropped << text;
    *it = "";
  };
  auto name = [](Json &record) {
    const auto it = record.find("name");
    // size() counts UTF-8 bytes, which are never fewer than the QString's units, so a name within
    // the limit needs no conversion. Longer ones are left to cutOutsideName.
    if (it == record.end() || !it->is_string() || it->get_ref<const std::string &>().size() <= tvn::kMaxOutsideNameLength)
      return;
    *it = tvn::cutOutsideName(QString::fromStdString(it->get<std::string>())).toStdString();
  };
  auto each = [](Json &record, const char *list, const auto &visit) {
    const auto it = record.find(list);
    if (it == record.end() || !it->is_array()) return;
    for (Json &entry : *it)
      if (entry.is_object()) visit(entry);
  };
  // A document without a team list is left alone here; importCommon rejects it.
  const auto teams = document.find("teams");
  if (teams == document.end() || !teams->is_array()) return;
  for (Json &team : *teams) {
    if (!team.is_object()) continue;
    track(team, "track");
    track(team, "cmTrack");
    name(team);
    each(team, "segments", name);
    each(team, "extraTracks", [&](Json &extra) {
      track(extra, "track");
      name(extra);
    });
    // Programs repeat the team's shape one level down, with a track, a name and segments of their
    // own.
    each(team, "mainPrograms", [&](Json &program) {
      track(program, "track");
      name(program);
      each(program, "segments", name);
    });
  }
}

// Blocking, and it writes nothing. Media count as existing by the library as it is now, before any
// file is placed, and outside paths are cleared before the document reaches the preview or the
// merge.
PackageRead readPackage(std::shared_ptr<tvn::zip::CheckedReader> archive, const QString &libraryRoot) {
  tvn::library::TeamPackageContents contents = tvn::library::readTeamPackage(*archive);
  PackageRead read;
  read.archive = archive;
  read.document = std::move(contents.state);
  read.media = std::move(contents.media);
  read.byteTotal = contents.mediaBytes;
  for (const auto &media : read.media)
    if (QFileInfo::exists(QDir::cleanPath(libraryRoot + QLatin1Char('/') + media.path))) ++read.existing;
  if (read.document) acceptIncomingTeams(*read.document, libraryRoot, read.droppedPaths);
  return read;
}

}  // namespace

// All imports go this way: read and check on a worker, ask if wanted, place the media, mark the
// journal, apply the document, settle. Whatever fails before applyTeamImport leaves the teams
// unchanged. A refusal is a result with ok false, a failure an exception.
QCoro::Task<Json> TvnTeamPackages::importCommon(std::function<std::shared_ptr<tvn::zip::CheckedReader>()> open,
                                                QString sourceLabel, QString cancelLabel, bool confirm, bool fromPath) {
  QPointer<TvnTeamPackages> self(this);
  const QString libraryRoot = tvn::paths::localLibraryRoot();
  auto reading = tvn::runOnWorker([open, libraryRoot] { return readPackage(open(), libraryRoot); });
  const PackageRead read = co_await reading;
  if (!self) throw std::runtime_error("Seite beendet");
  // Checked before the dialog and before any file is written, so a package with media but no teams
  // changes nothing.
  if (!read.document || !read.document->contains("teams") || !(*read.document)["teams"].is_array())
    throw std::runtime_error("Teamdaten fehlen im ZIP");
  for (const QString &path : read.droppedPaths)
    m_log.appendLog(QStringLiteral("Team-ZIP: Pfad außerhalb der Bibliothek nicht übernommen: ") + path);
  Json document = *read.document;
  std::vector<Json> incoming;
  for (const Json &team : document["teams"])
    if (team.is_object()) incoming.push_back(team);

  if (!m_ended && confirm) {
    QStringList paths;
    for (const auto &media : read.media) paths << media.path;
    auto asking = showTeamImportPreviewDialog(
        buildTeamImportPreview(incoming, int(read.media.size()), read.byteTotal, read.existing, paths));
    const std::optional<bool> answer = co_await asking;
    if (!self) throw std::runtime_error("Seite beendet");
    // No answer and a no both end here, with nothing written so far.
    if (answer != true) {
      m_log.appendLog(QStringLiteral("Team-ZIP Import abgebrochen: ") + cancelLabel);
      Json cancelled = Json::object();
      cancelled["ok"] = false;
      cancelled["cancelled"] = true;
      co_return cancelled;
    }
  }

  // The media first; then merge and apply in one step, onto the teams of that
  // moment. The replaced files stay at hand until the document naming the new
  // ones is written: a start after the process ended in between takes the
  // media back, or keeps them once that document is on disk.
  const auto stop = m_stop;
  struct Placed {
    int files = 0;
    std::shared_ptr<L::PlacedMedia> kept;
  };
  // The captured copies keep the archive and the stop flag alive if the room goes while files are
  // being written.
  auto writing = tvn::runOnWorker([read, libraryRoot, stop] {
    Placed placed;
    placed.files = L::placeArchiveMedia(*read.archive, read.media, libraryRoot, stop.get(), {}, {}, &placed.kept);
    return placed;
  });
  const Placed placed = co_await writing;
  const int files = placed.files;
  // Besides a deleted room, an ended one must not take the import any more, so both are asked
  // before the state is touched.
  if (!self || m_ended) throw std::runtime_error("Seite beendet");
  if (placed.kept) {
    // The journal notes the document as it is with no save under way, so the
    // next rewrite of it is one that holds the import.
    const L::PlacementDocument watched{.file = tvn::paths::localConfigFile()};
    for (;;) {
      // Marking waits on a worker, so a new save can begin meanwhile and the mark would describe
      // an older document. In that case it waits for the save and marks again.
      auto settled = m_target.documentWritesSettled();
      co_await settled;
      if (!self || m_ended) throw std::runtime_error("Seite beendet");
      auto marking = tvn::runOnWorker([kept = placed.kept, watched] { kept->markApplied(watched); });
      co_await marking;
      if (!self || m_ended) throw std::runtime_error("Seite beendet");
      // No wait lies between this check and applyTeamImport, so no other step on this thread can
      // start a save in between.
      if (m_target.documentWritesIdle()) break;
    }
  }
  m_target.applyTeamImport(document, sourceLabel);
  auto finishing = m_target.finishTeamImport();
  co_await finishing;
  // Works on the pointer in this frame and comes before the check of self, so the journal is
  // settled even if the room went away while the import was finishing.
  if (placed.kept) {
    auto settling = tvn::runOnWorker([kept = placed.kept] { kept->settleIfWritten(); });
    co_await settling;
  }
  if (!self) throw std::runtime_error("Seite beendet");

  // Counts the teams the package brought, including those that lost against a newer local record.
  const int teams = int(incoming.size());
  const QString counts = QString::number(teams) + QStringLiteral(" Teams, ") + QString::number(files) + QStringLiteral(" Dateien");
  m_log.appendLog(fromPath ? QStringLiteral("Team-ZIP importiert: ") + counts
                           : QStringLiteral("Team-ZIP importiert (") + sourceLabel + QStringLiteral("): ") + counts);
  // Imports without a preview, such as those from the route, are only logged.
  if (!m_ended && confirm)
    m_log.showSuccessNotice(teams == 1 ? QStringLiteral("Team importiert und bereit")
                                       : QString::number(teams) + QStringLiteral(" Teams importiert und bereit"));
  Json result = Json::object();
  result["ok"] = true;
  result["teamCount"] = teams;
  result["fileCount"] = files;
  co_return result;
}
