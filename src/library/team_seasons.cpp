#include "tvn_async.h"
#include "team_seasons.h"

#include "archive_media.h"
#include "export_progress.h"
#include "tvn_paths.h"
#include "log_sink.h"
#include "team_library.h"
#include "tvn_clock.h"
#include "tvn_files.h"
#include "tvn_numbers.h"
#include "tvn_text.h"
#include "tvn_worker.h"
#include "tvn_zip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

using tvn::Json;
namespace L = tvn::library;

namespace {

constexpr qint64 kMaxTeamDataBytes = 64LL * 1024 * 1024;

// Creates the file under a name no other archive has: the name itself, else
// "_2", "_3", … before ".zip". Two archives written in one second, or at once,
// so never share a file.
QString reserveArchiveFile(const QString &folder, const QString &fileName) {
  if (!QDir().mkpath(folder)) throw std::runtime_error(("Ordner nicht anlegbar: " + folder).toStdString());
  const QString base = fileName.chopped(4);
  for (int n = 1; n < 10000; ++n) {
    const QString candidate =
        QDir(folder).filePath(n == 1 ? fileName : base + QLatin1Char('_') + QString::number(n) + QStringLiteral(".zip"));
    QFile file(candidate);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return candidate;
    if (!file.exists()) throw std::runtime_error(("Datei nicht anlegbar: " + candidate).toStdString());
  }
  throw std::runtime_error(("Kein freier Dateiname in " + folder).toStdString());
}

// The archive is written under this name beside its reserved one and renamed
// over it once complete (libzip itself writes "<name>.XXXXXX" first): a write
// cut short leaves only names that the boot's sweep knows to remove.
const QString kArchivePartSuffix = QStringLiteral(".part");

// Writes the archive complete and synced under `path`, or throws and leaves
// only the empty reserved file there.
void writeSeasonArchiveFile(const QString &path, const std::vector<tvn::zip::WriteEntry> &entries,
                            const tvn::zip::WriteControl &control) {
  const QString part = path + kArchivePartSuffix;
  try {
    tvn::zip::writeArchiveFile(part, entries, control);
    tvn::files::fsyncFile(part);
    try {
      tvn::files::replaceWithFile(part, path);
    } catch (const tvn::files::FileError &) {
      throw std::runtime_error(("Saisonarchiv nicht umbenennbar: " + path).toStdString());
    }
  } catch (...) {
    QFile::remove(part);
    throw;
  }
}

// What an archive write cut short by the end of the process can leave in a
// team's archive folder: the part file, libzip's temporary file beside it or
// beside the final name.
bool isArchiveLeftoverName(const QString &name) {
  static const QRegularExpression leftover(QStringLiteral("\\.zip(\\.part)?(\\.[A-Za-z0-9]{6})?$"));
  const QRegularExpressionMatch match = leftover.match(name);
  return match.hasMatch() && (match.capturedLength(1) > 0 || match.capturedLength(2) > 0);
}

Json parseTeamData(const QByteArray &bytes) {
  const auto text = tvn::decodeUtf8Strict(bytes);
  if (!text) throw std::runtime_error("team.json ist kein gültiges UTF-8");
  const auto value = tvn::parseJson(*text);
  if (!value) throw std::runtime_error("team.json ist kein gültiges JSON");
  if (!value->is_object()) throw std::runtime_error("team.json ist kein JSON-Objekt");
  return *value;
}

struct ArchiveRead {
  std::optional<Json> teamData;
  int songs = 0;
};

// Reads the whole archive first (team data and songs checked), then puts the
// songs in place: a broken archive changes nothing in the library.
ArchiveRead readAndPlace(const QString &path, const QString &libraryRoot, const std::atomic_bool *stop) {
  const auto archive = tvn::zip::CheckedReader::openFile(path);
  ArchiveRead read;
  std::vector<L::ArchiveMedia> media;
  for (const tvn::zip::EntryInfo &entry : archive->entries()) {
    // Names that are no clean text, links and folders are skipped like unsafe paths.
    if (!entry.nameAccepted || !entry.regular) continue;
    if (entry.name == QLatin1String("team.json")) {
      archive->requireReadable(entry);
      read.teamData = parseTeamData(archive->readEntry(entry, kMaxTeamDataBytes));
    } else if (entry.name.startsWith(QLatin1String("library/"))) {
      const auto relative = L::safeLibraryRelativePath(entry.name.mid(8));
      if (!relative || !L::isExportableMediaPath(*relative)) continue;
      archive->requireReadable(entry);
      media.push_back({entry, *relative});
    }
  }
  read.songs = L::placeArchiveMedia(*archive, media, libraryRoot, stop);
  return read;
}

}  // namespace

TvnTeamSeasons::TvnTeamSeasons(TvnLogSink &log, TvnTeamLibrary &library, TvnExportProgressSink &progress, QObject *parent)
    : QObject(parent), m_log(log), m_library(library), m_progress(progress) {}

TvnTeamSeasons::~TvnTeamSeasons() { end(); }

void TvnTeamSeasons::end() {
  m_ended = true;
  m_stop->store(true);
}

int TvnTeamSeasons::archiveCountFor(const QString &teamId) const { return m_library.seasonArchiveCountFor(teamId); }

QString TvnTeamSeasons::seasonArchiveFolder(const QString &teamId) {
  return tvn::paths::localDataDir() + QStringLiteral("/season_archives/") + L::safeFilePart(teamId);
}

QString TvnTeamSeasons::seasonArchiveFileName(const QString &teamName, const QString &label, const QDateTime &at) {
  return QStringLiteral("Tenvaro_") + L::safeFilePart(teamName) + QLatin1Char('_') + L::safeFilePart(label) +
         QLatin1Char('_') + at.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".zip");
}

QCoro::Task<std::optional<TvnSeasonArchive>> TvnTeamSeasons::createSeasonArchive(TvnTeamPtr team, QString label,
                                                                                 bool allowMissingMedia) {
  if (!TvnTeamLibrary::teamHasSeasonContent(team)) co_return std::nullopt;
  QPointer<TvnTeamSeasons> self(this);
  const std::int64_t nowMicros = TvnClock::instance().epochMicroseconds();
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMicros / 1000);
  const QString archiveId = team->id + QLatin1Char('_') + tvn::toBase36(std::uint64_t(nowMicros));
  const QString folder = seasonArchiveFolder(team->id);
  const QString fileName = seasonArchiveFileName(team->name, label, now);
  auto making = tvn::runOnWorker([folder] {
    if (!QDir().mkpath(folder)) throw std::runtime_error(("Ordner nicht anlegbar: " + folder).toStdString());
  });
  co_await making;
  if (!self) throw std::runtime_error("Seite beendet");

  // The team as archived: no count-master track, songs under their archive paths.
  Json map = team->copyWith({.clearCmTrack = true})->toJson();
  const QString safeTeam = L::safeFilePart(team->name);
  std::vector<std::pair<QString, QString>> packing;  // song path → file, in the order first met
  Json missing = Json::array();
  // Main programs in program order, then extra tracks; the active program's
  // song and cuts are the team's own.
  std::vector<std::pair<Json *, QString>> songSlots;
  for (Json &program : map["mainPrograms"]) songSlots.emplace_back(&program, QStringLiteral("main"));
  for (const Json &program : map["mainPrograms"]) {
    if (tvn::jsonValueText(program.value("id", Json(""))) != tvn::jsonValueText(map.value("activeProgramId", Json(""))))
      continue;
    map["segments"] = program.value("segments", Json::array());
  }
  for (Json &extra : map["extraTracks"]) songSlots.emplace_back(&extra, QStringLiteral("extra"));
  for (auto &[slot, kind] : songSlots) {
    const QString text = tvn::jsonValueText(slot->value("track", Json(""))).trimmed();
    if (text.isEmpty()) continue;
    auto resolving = m_library.resolveLibraryFile(text);
    const std::optional<QString> file = co_await resolving;
    if (!self) throw std::runtime_error("Seite beendet");
    if (!file) {
      missing.push_back(text.toStdString());
      continue;
    }
    const QString path = QStringLiteral("teams/") + safeTeam + QLatin1Char('/') + kind + QLatin1Char('/') +
                         L::safeFilePart(tvn::jsonValueText(slot->value("name", Json("")))) + QLatin1Char('/') +
                         QFileInfo(*file).fileName();
    (*slot)["track"] = path.toStdString();
    const auto it = std::find_if(packing.begin(), packing.end(), [&](const auto &p) { return p.first == path; });
    if (it == packing.end()) packing.emplace_back(path, *file);
    else it->second = *file;  // one entry, at the first one's place, with the file met last
  }
  for (const Json &program : map["mainPrograms"])
    if (tvn::jsonValueText(program.value("id", Json(""))) == tvn::jsonValueText(map.value("activeProgramId", Json(""))))
      map["track"] = program.value("track", Json(""));
  if (!missing.empty() && !allowMissingMedia)
    throw std::runtime_error((QString::number(missing.size()) +
                              QStringLiteral(" Musikdatei(en) wurden nicht gefunden. Der Saisonwechsel wurde nicht durchgeführt."))
                                 .toStdString());

  Json manifest = Json::object();
  manifest["format"] = "tenvaro-season-archive";
  manifest["version"] = 1;
  manifest["archiveId"] = archiveId.toStdString();
  manifest["teamId"] = team->id.toStdString();
  manifest["teamName"] = team->name.toStdString();
  manifest["label"] = label.toStdString();
  manifest["archivedAt"] = tvnIsoLocal(nowMicros).toStdString();
  manifest["sourceSeasonEpoch"] = double(team->seasonEpoch);
  manifest["countmasterExcluded"] = true;
  manifest["fileCount"] = int(packing.size());
  manifest["missing"] = missing;
  std::vector<tvn::zip::WriteEntry> entries;
  entries.push_back({QStringLiteral("manifest.json"), tvn::jsonToBytesIndented(manifest, 2), {}});
  entries.push_back({QStringLiteral("team.json"), tvn::jsonToBytesIndented(map, 2), {}});
  for (const auto &[path, file] : packing) entries.push_back({QStringLiteral("library/") + path, {}, file});

  m_progress.showExportProgress(QCoreApplication::translate("team_seasons", "Saisonarchiv wird erstellt"), 0.05);
  // The worker tells each finished entry; the notice moves per song.
  const int songs = int(packing.size());
  // The worker can be done before this coroutine looks at it; its last steps
  // are then still queued. They go to an object of this frame, so whatever has
  // not arrived when the archive is finished is dropped with it and never shows
  // the notice again after it was cleared.
  QObject stepTarget;
  QObject *stepTargetPtr = &stepTarget;
  auto relay = [self, songs, stepTargetPtr](int entriesDone) {
    QMetaObject::invokeMethod(
        stepTargetPtr,
        [self, songs, entriesDone] {
          if (!self || self->m_ended) return;
          const int done = std::clamp(entriesDone - 2, 0, songs);
          self->m_progress.showExportProgress(QCoreApplication::translate("team_seasons", "Lieder werden archiviert"),
                                              0.08 + 0.87 * double(done) / double(std::max(1, songs)));
        },
        Qt::QueuedConnection);
  };
  const auto stop = m_stop;
  QString target;
  try {
    auto writing = tvn::runOnWorker([folder, fileName, entries, relay, stop]() {
      const QString path = reserveArchiveFile(folder, fileName);
      try {
        writeSeasonArchiveFile(path, entries, {relay, [stop] { return stop->load(); }});
      } catch (...) {
        QFile::remove(path);
        throw;
      }
      return path;
    });
    target = co_await writing;
  } catch (...) {
    if (self) m_progress.clearExportProgress();
    throw;
  }
  if (!self) throw std::runtime_error("Seite beendet");
  m_progress.clearExportProgress();

  TvnSeasonArchive entry;
  entry.id = archiveId;
  entry.teamId = team->id;
  entry.teamName = team->name;
  entry.label = label;
  entry.createdAt = now;
  entry.createdAtMicros = int(nowMicros % 1000);
  entry.filePath = target;
  QStringList songNames;
  int cuts = 0;
  for (const auto &program : team->resolvedMainPrograms()) {
    if (!program.track.trimmed().isEmpty()) songNames << program.name;
    cuts += int(program.segments.size());
  }
  entry.mainTrackName = songNames.join(QStringLiteral(", "));
  entry.extraTrackCount = int(team->extraTracks.size());
  entry.cutCount = cuts;
  m_library.addSeasonArchive(entry);
  m_log.appendLog(QStringLiteral("Saison archiviert: ") + team->name + QStringLiteral(" / ") + label + QStringLiteral(" -> ") +
                  target);
  co_return entry;
}

QCoro::Task<> TvnTeamSeasons::removeLeftoverArchiveFiles() {
  QPointer<TvnTeamSeasons> self(this);
  QSet<QString> indexed;
  for (const TvnSeasonArchive &archive : m_library.seasonArchives())
    if (archive.filePath) indexed.insert(QFileInfo(*archive.filePath).absoluteFilePath());
  const QString root = tvn::paths::localDataDir() + QStringLiteral("/season_archives");
  auto sweeping = tvn::runOnWorker([root, indexed] {
    QStringList removed;
    const QDir archives(root);
    if (!archives.exists()) return removed;
    // One folder per team; links are not followed out of the data folder.
    for (const QFileInfo &team : archives.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks)) {
      for (const QFileInfo &file : QDir(team.absoluteFilePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QString name = file.fileName();
        const bool leftover = isArchiveLeftoverName(name) ||
                              (name.endsWith(QLatin1String(".zip")) && file.size() == 0 &&
                               !indexed.contains(file.absoluteFilePath()));
        if (leftover && QFile::remove(file.absoluteFilePath())) removed << file.absoluteFilePath();
      }
    }
    return removed;
  });
  const QStringList removed = co_await sweeping;
  if (!self) co_return;
  for (const QString &path : removed) m_log.appendLog(QStringLiteral("Unvollständiges Saisonarchiv entfernt: ") + path);
}

QCoro::Task<Json> TvnTeamSeasons::unpackSeasonArchive(TvnSeasonArchive entry) {
  const QString path = entry.filePath.value_or(QString());
  auto checking = tvn::runOnWorker([path] { return !path.isEmpty() && QFileInfo(path).isFile(); });
  const bool exists = co_await checking;
  if (!exists) throw std::runtime_error("Archivdatei wurde nicht gefunden");
  const QString libraryRoot = tvn::paths::localLibraryRoot();
  const auto stop = m_stop;
  auto reading = tvn::runOnWorker([path, libraryRoot, stop] { return readAndPlace(path, libraryRoot, stop.get()); });
  const ArchiveRead read = co_await reading;
  if (!read.teamData) throw std::runtime_error("Teamdaten fehlen im Saisonarchiv");
  co_return *read.teamData;
}

QCoro::Task<> TvnTeamSeasons::removeSeasonArchive(TvnSeasonArchive entry) {
  QPointer<TvnTeamSeasons> self(this);
  const QString id = entry.id.value_or(QString());
  const QString path = entry.filePath.value_or(QString());
  // Indexes written before unique names can hold two entries with one file.
  const auto &index = m_library.seasonArchives();
  const bool shared = std::any_of(index.begin(), index.end(), [&](const TvnSeasonArchive &other) {
    return other.id.value_or(QString()) != id && !path.isEmpty() && other.filePath.value_or(QString()) == path;
  });
  if (!shared && !path.isEmpty()) {
    auto deleting = tvn::runOnWorker([path] {
      const QFileInfo info(path);
      if ((info.exists() || info.isSymLink()) && !QFile::remove(path))
        throw std::runtime_error(("Datei konnte nicht gelöscht werden: " + path).toStdString());
    });
    co_await deleting;
  }
  if (!self) co_return;
  m_library.removeSeasonArchives(id);
}

QString tvn::library::seasonArchiveDetails(const TvnSeasonArchive &archive) {
  return QCoreApplication::translate("team_seasons", "%1 · %2 Cuts · %3 Einspieler")
      .arg(archive.createdAt.toLocalTime().toString(QStringLiteral("dd.MM.yyyy")))
      .arg(archive.cutCount)
      .arg(archive.extraTrackCount);
}
