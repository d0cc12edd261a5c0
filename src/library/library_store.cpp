// The library store: stored track texts to files and back, safe names, copies
// of picked files, the count-master and special folders.

#include "archive_media.h"
#include "team_library.h"
#include "tvn_library_paths.h"

#include "tvn_paths.h"
#include "log_sink.h"
#include "runtime_folder.h"
#include "tvn_files.h"
#include "tvn_pickers.h"
#include "tvn_preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent>
#include <algorithm>
#include <filesystem>
#include <qcoro/qcorofuture.h>

using tvn::Json;

namespace {

bool isFile(const QString &path) { return QFileInfo(path).isFile(); }

}  // namespace

// Turns a stored track text into the path of an existing file. It tries the cache, an absolute
// path, the library and finally the runtime folder, with the disk checks on workers and the cache
// on the calling side.
QCoro::Task<std::optional<QString>> TvnTeamLibrary::resolveLibraryFile(std::optional<QString> storedTrack) {
  const QString text = storedTrack.value_or(QString()).trimmed();
  if (text.isEmpty() || text == QLatin1String("null") || text == QLatin1String("None")) co_return std::nullopt;
  // A hit can also be a remembered "not found", so a file that appears later stays unseen until
  // the cache is cleared, as recoverMissingExtraTracksFromLibrary() does.
  if (const auto it = m_trackFileCache.constFind(text); it != m_trackFileCache.cend()) co_return *it;

  QPointer<TvnTeamLibrary> self(this);
  const QString libraryRoot = tvn::paths::localLibraryRoot();
  QString relative = text;
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QString normalized = tvn::library::normalizePosixPath(relative);
  auto work1 = QtConcurrent::run([=]() -> std::optional<QString> {
    // An absolute path counts only while its file exists; it is then returned unchanged, wherever
    // it lies.
    if (QDir::isAbsolutePath(text) && isFile(text)) return text;
    if (!tvn::library::escapesLibraryRoot(normalized) && normalized != QLatin1String(".")) {
      const QString candidate = QDir::cleanPath(libraryRoot + QLatin1Char('/') + normalized);
      if (isFile(candidate)) return candidate;
    }
    return std::nullopt;
  });
  std::optional<QString> found = co_await work1;
  // `found` is a local value and can still be returned when the store is gone; the cache and the
  // runtime member cannot be used any more.
  if (!self) co_return found;
  // The same refusal of ".." holds below the runtime folder.
  if (!found && !tvn::library::escapesLibraryRoot(normalized)) {
    // The runtime folder the boot found, else a search of its own.
    std::optional<QString> runtimeDir = m_runtime.runtimeDir();
    if (!runtimeDir) {
      auto search = m_runtime.findRuntimeDir();
      runtimeDir = co_await search;
      if (!self) co_return std::nullopt;
    }
    if (runtimeDir) {
      const QString base = *runtimeDir;
      auto work2 = QtConcurrent::run([base, text]() -> std::optional<QString> {
        // The runtime folder's library comes first, then the folder itself. The second try serves
        // texts that already name the library: "library/a.mp3" fails as library/library/a.mp3 and
        // is then found as library/a.mp3.
        for (const QString &folder : {base + QStringLiteral("/library/"), base + QLatin1Char('/')}) {
          const QString candidate = QDir::cleanPath(folder + text);
          if (isFile(candidate)) return candidate;
        }
        return std::nullopt;
      });
      found = co_await work2;
      if (!self) co_return found;
    }
  }
  m_trackFileCache.insert(text, found);
  co_return found;
}

// The counterpart of resolveLibraryFile(): makes the text that is stored for a file. With the
// library at /lib, /lib/teams/A/x.mp3 becomes "teams/A/x.mp3". A file outside both library folders
// keeps the path as given.
QString TvnTeamLibrary::relativeTrackPath(const QString &file) const {
  const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
  auto relativeTo = [&path](const QString &root) -> std::optional<QString> {
    const QString base = QDir::cleanPath(root);
    // The added slash keeps a neighbour such as /lib2/x.mp3 from matching the root /lib.
    if (path.startsWith(base + QLatin1Char('/'))) return path.mid(base.size() + 1);
    return std::nullopt;
  };
  // The local library is asked before the runtime one, in the order resolveLibraryFile() searches
  // them.
  if (const auto inLibrary = relativeTo(tvn::paths::localLibraryRoot())) return *inLibrary;
  if (const auto runtimeDir = m_runtime.runtimeDir())
    if (const auto inRuntime = relativeTo(*runtimeDir + QStringLiteral("/library"))) return *inRuntime;
  return file;
}

namespace {
// Copies `source` into `folder` under a free name; blocking.
QString copyIntoFolder(const QString &source, const QString &folder) {
  if (!QDir().mkpath(folder)) throw tvn::files::FileError("Ordner nicht anlegbar: " + folder.toStdString());
  // Attempts run from 0 to 3, so at most four names are tried. A failure that leaves no file at
  // the target is no name clash and is passed on at once, since another name would not help.
  for (int attempt = 0;; ++attempt) {
    const QString target = tvn::library::uniqueFileInDirectory(folder, QFileInfo(source).fileName());
    try {
      tvn::files::copyFileNew(source, target);
      return target;
    } catch (const tvn::files::FileError &) {
      // Another copy took the name between the test and the copy: try the next one.
      if (attempt >= 3 || !QFileInfo::exists(target)) throw;
    }
  }
}
}  // namespace

QCoro::Task<QString> TvnTeamLibrary::copyPickedNewTeamTrackToLocalStore(QString sourcePath, QString teamName) {
  const QString folder = tvn::paths::localLibraryRoot() + QStringLiteral("/teams/") + tvn::library::safeFilePart(teamName) + QStringLiteral("/main");
  // The lambda captures plain copies and calls a free function, so the worker does not depend on
  // this object's lifetime.
  auto work2 = QtConcurrent::run([sourcePath, folder] { return copyIntoFolder(sourcePath, folder); });
  co_return co_await work2;
}

QCoro::Task<QString> TvnTeamLibrary::copyPickedMainProgramTrackToLocalStore(QString sourcePath, QString teamName,
                                                                                    QString programName) {
  // A blank program name still needs a folder of its own below main, hence the fixed substitute.
  const QString program = tvn::library::safeFilePart(programName.trimmed().isEmpty() ? QStringLiteral("hauptlied") : programName);
  const QString folder =
      tvn::paths::localLibraryRoot() + QStringLiteral("/teams/") + tvn::library::safeFilePart(teamName) + QStringLiteral("/main/") + program;
  auto work3 = QtConcurrent::run([sourcePath, folder] { return copyIntoFolder(sourcePath, folder); });
  co_return co_await work3;
}

// Puts the file into extra/<name>, the subfolder layout discoverExtraTracksForTeam() reads back,
// with the folder's name as the track's name.
QCoro::Task<QString> TvnTeamLibrary::copyPickedExtraTrackToLocalStore(QString sourcePath, QString teamName,
                                                                              QString extraName) {
  const QString extra = tvn::library::safeFilePart(extraName.trimmed().isEmpty() ? QStringLiteral("extra") : extraName);
  const QString folder =
      tvn::paths::localLibraryRoot() + QStringLiteral("/teams/") + tvn::library::safeFilePart(teamName) + QStringLiteral("/extra/") + extra;
  auto work4 = QtConcurrent::run([sourcePath, folder] { return copyIntoFolder(sourcePath, folder); });
  co_return co_await work4;
}

QCoro::Task<QString> TvnTeamLibrary::copyPickedCountmasterTrackToLocalStore(QString sourcePath, TvnTeamPtr team) {
  // Falls back to the id for a blank name, so such teams do not share one folder.
  const QString teamFolder = tvn::library::safeFilePart(team->name.trimmed().isEmpty() ? team->id : team->name);
  const QString folder = tvn::paths::localLibraryRoot() + QStringLiteral("/teams/") + teamFolder + QStringLiteral("/countmaster");
  auto work5 = QtConcurrent::run([sourcePath, folder] { return copyIntoFolder(sourcePath, folder); });
  co_return co_await work5;
}

// Lists the audio files directly inside `folder`, without subfolders; a folder that does not exist
// gives an empty list, not an error.
QCoro::Task<std::vector<TvnCountmasterTrackEntry>> TvnTeamLibrary::listCountmasterFiles(QString folder) {
  auto work7 = QtConcurrent::run([folder] {
    std::vector<TvnCountmasterTrackEntry> entries;
    const QDir dir(folder);
    if (!dir.exists()) return entries;
    for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
      if (!tvn::library::isAudioPath(info.fileName())) continue;
      entries.push_back({QStringLiteral("Countmaster/") + info.fileName(), info.completeBaseName(), info.absoluteFilePath()});
    }
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
      // Both labels are lower-cased first, so "anna" comes before "Ben".
      return QString::compare(a.label.toLower(), b.label.toLower(), Qt::CaseSensitive) < 0;
    });
    return entries;
  });
  co_return co_await work7;
}

// Finds the audio files of one special kind. The chosen folder is used when it exists; otherwise a
// folder named after the kind is looked for in the runtime folder's library. The worker only
// gathers log lines, which are written after the wait.
QCoro::Task<QStringList> TvnTeamLibrary::findSpecialTracks(QString kind, QString chosenFolder) {
  QPointer<TvnTeamLibrary> self(this);
  const bool sally = kind == QLatin1String("sally");
  const QString setting = chosenFolder.trimmed();
  const QString label = tvn::library::specialKindLabel(kind);
  bool chosenExists = false;
  if (!setting.isEmpty()) {
    auto work8 = QtConcurrent::run([setting] { return QFileInfo(setting).isDir(); });
    chosenExists = co_await work8;
    if (!self) co_return {};
    // A chosen folder that is missing is reported, and the search goes on with the runtime folder.
    if (!chosenExists) m_log.appendLog(label + QStringLiteral(" Ordner nicht gefunden: ") + setting);
  }
  // Without a folder of its own the kind plays the runtime folder's: the one
  // the boot found, else a search of its own.
  std::optional<QString> runtimeDir;
  if (!chosenExists) {
    runtimeDir = m_runtime.runtimeDir();
    if (!runtimeDir) {
      auto search = m_runtime.findRuntimeDir();
      runtimeDir = co_await search;
      if (!self) co_return {};
    }
  }
  struct Found {
    QStringList files;
    QStringList logLines;
  };
  auto work9 = QtConcurrent::run([=]() -> Found {
    Found f;
    QString folder = chosenExists ? setting : QString();
    if (folder.isEmpty() && runtimeDir) {
      const QDir library(*runtimeDir + QStringLiteral("/library"));
      if (!library.exists()) return f;
      // A kind other than "sally" is looked up as "tabata". Folder names are lower-cased for the
      // comparison, so "Sally" matches too.
      const QString wanted = sally ? QStringLiteral("sally") : QStringLiteral("tabata");
      for (const QFileInfo &info : library.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted))
        if (info.fileName().toLower() == wanted) {
          folder = info.absoluteFilePath();
          break;
        }
    }
    if (folder.isEmpty()) return f;
    const QDir dir(folder);
    QStringList names;
    // Listed by hand: QDir answers an unreadable folder with an empty list.
    try {
      for (const auto &entry :
           std::filesystem::directory_iterator(std::filesystem::path(QFile::encodeName(folder).toStdString()))) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(entry.path().filename().native()));
        // With an error code the type test does not throw, so an entry that cannot be examined is
        // skipped instead of ending the whole listing.
        std::error_code ignored;
        if (!name.startsWith(QLatin1Char('.')) && entry.is_regular_file(ignored) && tvn::library::isAudioPath(name))
          names << name;
      }
    } catch (const std::exception &error) {
      f.logLines << QStringLiteral("Special-Ordner konnte nicht gelesen werden: ") + QString::fromLocal8Bit(error.what());
      // Names gathered before the failure are dropped; the result is an empty list with one log
      // line.
      return f;
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    for (const QString &name : names) f.files << dir.filePath(name);
    f.logLines << label + QStringLiteral(": ") + QString::number(f.files.size()) + QStringLiteral(" Audiodateien gefunden");
    return f;
  });
  const Found found = co_await work9;
  // The log needs the store, the result does not: the files are returned even if the store has
  // gone.
  if (self)
    for (const QString &line : found.logLines) self->m_log.appendLog(line);
  co_return found.files;
}

// Works in three steps: a worker collects the preference keys the journals name, this thread reads
// their values, and a second worker settles the placements and sweeps what is left. It needs to
// run before a new import starts, since the sweep picks staging folders by name alone.
QCoro::Task<> TvnTeamLibrary::removeLeftoverImportFolders() {
  QPointer<TvnTeamLibrary> self(this);
  const QString root = tvn::paths::localLibraryRoot();
  // A journal may name a preference that tells whether its document was
  // written; those are read here, on the store's own thread.
  auto asking = QtConcurrent::run([root] { return tvn::library::placementPreferenceKeys(root); });
  const QStringList keys = co_await asking;
  if (!self) co_return;
  // The worker gets a copy of these values and so does not reach into the preference store; a key
  // the hash lacks reads there as an empty optional.
  QHash<QString, std::optional<QString>> values;
  for (const QString &key : keys) values.insert(key, TvnPreferenceStore::instance().getString(key));
  auto work = QtConcurrent::run([root, values] {
    // Placements with a journal first: each is finished or taken back whole.
    QStringList lines = tvn::library::settleInterruptedPlacements(
        root, [&values](const QString &key) { return values.value(key); });
    // The sweep has to follow the settling, which still needs the staging folders to put replaced
    // files back.
    const QDir library(root);
    // Hidden folders only, links not followed: a link is not a staging folder.
    const QFileInfoList found = library.entryInfoList({QStringLiteral(".tvn-import-*")},
                                                      QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo &info : found) {
      QDir staging(info.absoluteFilePath());
      // Files ending in .orig are taken for replaced library files, so a folder still holding one
      // is reported and kept. Hidden and system entries are included in the test so that they are
      // not overlooked before a removal.
      if (!staging.entryList({QStringLiteral("*.orig")}, QDir::Files | QDir::Hidden | QDir::System).isEmpty()) {
        lines << QStringLiteral("Abgebrochener Import behält ersetzte Dateien: ") + info.absoluteFilePath();
        continue;
      }
      if (staging.removeRecursively())
        lines << QStringLiteral("Abgebrochener Import aufgeräumt: ") + info.fileName();
      else
        lines << QStringLiteral("Abgebrochener Import konnte nicht aufgeräumt werden: ") + info.absoluteFilePath();
    }
    return lines;
  });
  const QStringList lines = co_await work;
  if (!self) co_return;
  for (const QString &line : lines) m_log.appendLog(line);
}
