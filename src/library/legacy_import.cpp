// An old installation's folder brought into this host: its local state
// document merged like a package's, every media file its teams name copied
// into the library first (on a worker, each file written beside its target
// and renamed over it), then merged onto the teams of that moment and applied
// in one step, so an edit made while the files were copied is kept.

#include "tvn_async.h"
#include "team_packages.h"

#include "tvn_paths.h"
#include "log_sink.h"
#include "team_import_target.h"
#include "team_library.h"
#include "tvn_files.h"
#include "tvn_pickers.h"
#include "tvn_text.h"
#include "tvn_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QSet>

using tvn::Json;
namespace L = tvn::library;

namespace {

constexpr int kStandardSnackMs = 4000;

// The text travels as UTF-8 through what(), and importLegacyFolderFromPath() decodes it the same
// way.
class LegacyError : public std::runtime_error {
 public:
  explicit LegacyError(const QString &text) : std::runtime_error(text.toStdString()) {}
};

// Joins a "/"-separated relative path to a folder, part by part.
QString joined(const QString &folder, const QString &relative) {
  // cleanPath folds ".." parts as plain text, so the result can lie outside `folder`; a caller
  // whose `relative` comes from a document has to check it first.
  return QDir::cleanPath(folder + QLatin1Char('/') + relative);
}

// Writes `from` beside `to` and renames it over the target once it is whole
// and on disk; the folder is synced after. Throws on any failure (the old
// target stays).
void copyReplacing(const QString &from, const QString &to, const std::atomic_bool *stop) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly))
    throw LegacyError(QStringLiteral("Datei nicht lesbar: ") + from + QStringLiteral(" (") + source.errorString() + ')');
  // QSaveFile writes to a temporary file and touches the target only in commit(). Leaving this
  // function by an exception destroys it uncommitted, which discards the temporary file and keeps
  // the old target.
  QSaveFile target(to);
  if (!target.open(QIODevice::WriteOnly))
    throw LegacyError(QStringLiteral("Datei nicht schreibbar: ") + to + QStringLiteral(" (") + target.errorString() + ')');
  QByteArray chunk;
  while (!source.atEnd()) {
    // Tested once per chunk of at most 1 MiB, so a stop takes effect within a large file too. A
    // null `stop` means the copy cannot be interrupted.
    if (stop && stop->load()) {
      target.cancelWriting();
      throw LegacyError(QStringLiteral("abgebrochen"));
    }
    chunk = source.read(1 << 20);
    // An empty read alone is not taken as a failure; the device's error state decides.
    if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
      throw LegacyError(QStringLiteral("Datei nicht lesbar: ") + from + QStringLiteral(" (") + source.errorString() + ')');
    if (target.write(chunk) != chunk.size())
      throw LegacyError(QStringLiteral("Datei nicht schreibbar: ") + to + QStringLiteral(" (") + target.errorString() + ')');
  }
  if (!target.commit())
    throw LegacyError(QStringLiteral("Datei nicht schreibbar: ") + to + QStringLiteral(" (") + target.errorString() + ')');
  tvn::files::fsyncDirectory(QFileInfo(to).absolutePath());
}

struct LegacyRead {
  Json document;
  int teamCount = 0;
  int copied = 0;
  int missing = 0;
};

// Reads the old folder and copies its media; everything before the merge.
LegacyRead readAndCopy(const QString &oldFolder, const QString &libraryRoot, const std::atomic_bool *stop) {
  // The config is found, decoded and checked for teams before the first copy, so an unusable one
  // leaves the library untouched.
  const auto config = TvnTeamPackages::findLegacyConfigFile(oldFolder);
  if (!config) throw LegacyError(QStringLiteral("Keine studio_config.json im gewählten Ordner gefunden."));
  QFile file(*config);
  if (!file.open(QIODevice::ReadOnly))
    throw LegacyError(QStringLiteral("Alte Config nicht lesbar: ") + file.errorString());
  const auto text = tvn::decodeUtf8Strict(file.readAll());
  if (!text) throw LegacyError(QStringLiteral("Die alte Config ist kein gültiges UTF-8."));
  const auto parsed = tvn::parseJson(*text);
  if (!parsed) throw LegacyError(QStringLiteral("Die alte Config ist kein gültiges JSON."));
  if (!parsed->is_object()) throw LegacyError(QStringLiteral("Die alte Config ist kein JSON-Objekt."));
  LegacyRead read;
  read.document = *parsed;
  const auto teamsIt = read.document.find("teams");
  if (teamsIt == read.document.end() || !teamsIt->is_array() || teamsIt->empty())
    throw LegacyError(QStringLiteral("Keine Teams in der alten Config gefunden."));
  std::vector<Json> teams;
  // Entries that are not objects are left out of the count and of the media search, but
  // `read.document` still carries the array as it was read.
  for (const Json &team : *teamsIt)
    if (team.is_object()) teams.push_back(team);
  if (teams.empty()) throw LegacyError(QStringLiteral("Keine lesbaren Teams gefunden."));
  read.teamCount = int(teams.size());

  const auto libraryDir = TvnTeamPackages::findLegacyLibraryDir(oldFolder, *config);
  QStringList refs;
  for (const Json &team : teams) TvnTeamPackages::collectLegacyLibraryRefs(team, refs);
  // A reference without a file is counted and skipped, while a failed copy throws and ends the
  // import. Files copied before that stay in the library; the teams stay unchanged, since the
  // merge needs this function to return.
  for (const QString &ref : refs) {
    const auto found = TvnTeamPackages::resolveLegacyLibraryFile(ref, oldFolder, *config, libraryDir);
    if (!found || !QFileInfo(*found).isFile()) {
      ++read.missing;
      continue;
    }
    // When safeLibraryRelativePath() gives nothing for a reference, the file goes directly into
    // the library root under its own name.
    const QString target = L::safeLibraryRelativePath(ref).value_or(QFileInfo(*found).fileName());
    // Tested again because the target can be the found file's name instead of the reference that
    // passed the test in collectLegacyLibraryRefs(). A file skipped here counts neither as copied
    // nor as missing.
    if (!L::isExportableMediaPath(target)) continue;
    const QString destination = joined(libraryRoot, target);
    const QString folder = QFileInfo(destination).absolutePath();
    if (!QDir().mkpath(folder)) throw LegacyError(QStringLiteral("Ordner nicht anlegbar: ") + folder);
    copyReplacing(*found, destination, stop);
    ++read.copied;
  }
  return read;
}

}  // namespace

// Tries the candidates row by row: the plain config in three places, then the .bak1 copies, then
// .bak2. A backup is thus taken only when none of the three places holds a plain config, even if
// the backup lies in an earlier place.
std::optional<QString> TvnTeamPackages::findLegacyConfigFile(const QString &oldFolder) {
  static const char *const candidates[] = {
      "tenvaro_runtime/data/studio_config.json",      "data/studio_config.json",      "studio_config.json",
      "tenvaro_runtime/data/studio_config.json.bak1", "data/studio_config.json.bak1", "studio_config.json.bak1",
      "tenvaro_runtime/data/studio_config.json.bak2", "data/studio_config.json.bak2", "studio_config.json.bak2"};
  for (const char *candidate : candidates) {
    const QString path = joined(oldFolder, QLatin1String(candidate));
    if (QFileInfo(path).isFile()) return path;
  }
  return std::nullopt;
}

// Gives the first existing folder of four. The last two depend on where the config was found: with
// /x/old/studio_config.json the third candidate is /x/library, beside the chosen folder, and with
// /x/old/data/studio_config.json the fourth is /x/old/data/library.
std::optional<QString> TvnTeamPackages::findLegacyLibraryDir(const QString &oldFolder, const QString &configFile) {
  const QString configDir = QFileInfo(configFile).absolutePath();
  for (const QString &candidate : {joined(oldFolder, QStringLiteral("tenvaro_runtime/library")),
                                   joined(oldFolder, QStringLiteral("library")),
                                   joined(QFileInfo(configDir).absolutePath(), QStringLiteral("library")),
                                   joined(configDir, QStringLiteral("library"))})
    if (QFileInfo(candidate).isDir()) return candidate;
  return std::nullopt;
}

// Walks objects and arrays to their depth and looks at string values without regard to field
// names; object keys are not examined. `refs` is shared by the whole walk and across teams, so a
// text used by several teams is listed once, in the order first met.
void TvnTeamPackages::collectLegacyLibraryRefs(const Json &value, QStringList &refs) {
  if (value.is_object() || value.is_array()) {
    for (const Json &inner : value) collectLegacyLibraryRefs(inner, refs);
    return;
  }
  if (!value.is_string()) return;
  const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
  // Missing values can be stored as the words "null" or "None"; resolveLibraryFile() treats them
  // the same way.
  if (text.isEmpty() || text == QLatin1String("null") || text == QLatin1String("None")) return;
  if (L::isExportableMediaPath(text) && !refs.contains(text)) refs << text;
}

// Finds the file a reference means, or nothing. An absolute path to an existing file is taken as
// it stands; otherwise the reference is tried below the library folder, the chosen folder, the
// config's folder and that folder's parent, and the first hit wins.
std::optional<QString> TvnTeamPackages::resolveLegacyLibraryFile(const QString &reference, const QString &oldFolder,
                                                                 const QString &configFile,
                                                                 const std::optional<QString> &libraryDir) {
  if (QFileInfo(reference).isAbsolute() && QFileInfo(reference).isFile()) return reference;
  QString relative = reference;
  // Backslashes are turned before the path is cleaned, so "..\a.mp3" becomes "../a.mp3" and meets
  // the refusal below.
  relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
  relative = QDir::cleanPath(relative);
  // After cleaning, the ".." parts left in a relative path stand at its front, so testing the
  // start is enough: "a/../../b.mp3" has become "../b.mp3".
  if (relative.startsWith(QLatin1String("../")) || relative == QLatin1String("..") || relative.startsWith(QLatin1Char('/')))
    return std::nullopt;
  const QString configDir = QFileInfo(configFile).absolutePath();
  QStringList bases;
  if (libraryDir) bases << *libraryDir;
  bases << oldFolder << configDir << QFileInfo(configDir).absolutePath();
  for (const QString &base : bases) {
    const QString candidate = joined(base, relative);
    if (QFileInfo(candidate).isFile()) return candidate;
  }
  return std::nullopt;
}

void TvnTeamPackages::importLegacyFolder() {
  tvn::startDetached(importLegacyTenvaroFolder(), QStringLiteral("importLegacyTenvaroFolder"));
}

QCoro::Task<> TvnTeamPackages::importLegacyTenvaroFolder() {
  QPointer<TvnTeamPackages> self(this);
  std::function<QCoro::Task<std::optional<QString>>()> picker = [] {
    return TvnPickerService::instance().pickFolder({QCoreApplication::translate("legacy_import", "Alten Tenvaro-Ordner auswählen"), {}, QString()});
  };
  auto picking = runVisibleNativePicker(picker);
  const std::optional<QString> folder = co_await picking;
  // Covers a dismissed picker as well as this object's end while the picker was open.
  if (!self || !folder || folder->trimmed().isEmpty()) co_return;
  auto importing = importLegacyFolderFromPath(*folder);
  co_await importing;
}

QCoro::Task<> TvnTeamPackages::importLegacyFolderFromPath(QString oldFolder) {
  QPointer<TvnTeamPackages> self(this);
  QString failure;
  try {
    const QString libraryRoot = tvn::paths::localLibraryRoot();
    // The worker's function holds its own copy of this handle, so the flag stays valid if this
    // object goes away during the copying.
    const auto stop = m_stop;
    auto copying = tvn::runOnWorker([oldFolder, libraryRoot, stop] { return readAndCopy(oldFolder, libraryRoot, stop.get()); });
    const LegacyRead read = co_await copying;
    // An end during the copying stops here: the teams are not touched, though copied files remain
    // in the library.
    if (!self || m_ended) co_return;
    // Merged onto the teams of this moment and applied at once.
    m_target.applyTeamImport(read.document, QStringLiteral("Legacy-Import"));
    // Awaited before anything is reported, so the success texts appear only once the import has
    // finished without throwing.
    auto finishing = m_target.finishTeamImport();
    co_await finishing;
    if (!self) co_return;
    m_log.appendLog(QStringLiteral("Legacy-Import: %1 Teams, %2 Dateien kopiert, %3 fehlen")
                        .arg(read.teamCount)
                        .arg(read.copied)
                        .arg(read.missing));
    // After an end the log line is still written, but no notice is shown.
    if (m_ended) co_return;
    m_log.showSuccessNotice(QCoreApplication::translate("legacy_import", "%1 alte Teams importiert").arg(read.teamCount));
    if (read.missing > 0)
      emit snackBar(QCoreApplication::translate("legacy_import", "%1 Musikdateien wurden im alten Ordner nicht gefunden.")
                        .arg(read.missing),
                    kStandardSnackMs);
  } catch (const std::exception &error) {
    // Only the text is kept here; it is reported below, after checking that this object still
    // exists.
    failure = QString::fromUtf8(error.what());
  }
  if (!self || failure.isEmpty()) co_return;
  m_log.appendLog(QStringLiteral("Legacy-Import fehlgeschlagen: ") + failure);
  if (!m_ended)
    emit snackBar(QCoreApplication::translate("legacy_import", "Legacy-Import fehlgeschlagen: %1").arg(failure),
                  kStandardSnackMs);
}
