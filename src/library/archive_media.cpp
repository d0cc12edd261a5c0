#include "archive_media.h"

#include "team_packages.h"
#include "tvn_files.h"
#include "tvn_library_paths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <sys/stat.h>

namespace {

constexpr qint64 kKeptFreeBytes = qint64(256) * 1024 * 1024;

// Files are placed only below real folders of the library: a folder on the
// way, or the target, that is a symbolic link would carry the write outside.
void requireNoLinkOnTheWay(const QString &libraryRoot, const QString &relativePath) {
  if (const auto link = tvn::library::linkOnTheWay(libraryRoot, relativePath))
    throw std::runtime_error(("Verknüpfung im Bibliothekspfad, nichts importiert: " + *link).toStdString());
}

using tvn::Json;

const QString kJournalSuffix = QStringLiteral(".journal");

// The state of a document file: a rewrite (a new file renamed over it) gives
// another inode, and any write another size or time.
QString fileIdentity(const QString &path) {
  struct stat st {};
  if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("missing");
  return QString::number(qulonglong(st.st_ino)) + QLatin1Char('|') + QString::number(qlonglong(st.st_size)) +
         QLatin1Char('|') + QString::number(qlonglong(st.st_mtim.tv_sec)) + QLatin1Char('.') +
         QString::number(qlonglong(st.st_mtim.tv_nsec));
}

QString sha256Hex(const QByteArray &bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

Json noteDocument(const tvn::library::PlacementDocument &document) {
  Json note = Json::object();
  if (!document.file.isEmpty()) {
    note["file"] = document.file.toStdString();
    note["identity"] = fileIdentity(document.file).toStdString();
  } else if (!document.preferenceKey.isEmpty()) {
    note["preferenceKey"] = document.preferenceKey.toStdString();
    note["sha256"] = sha256Hex(document.preferenceText).toStdString();
  }
  return note;
}

bool documentWritten(const Json &applied, const tvn::library::PreferenceLookup &preference) {
  if (!applied.is_object()) return false;
  if (applied.contains("file"))
    return fileIdentity(tvn::jsonValueText(applied["file"])) != tvn::jsonValueText(applied.value("identity", Json("")));
  if (applied.contains("preferenceKey") && preference) {
    const auto stored = preference(tvn::jsonValueText(applied["preferenceKey"]));
    return stored && sha256Hex(stored->toUtf8()) == tvn::jsonValueText(applied.value("sha256", Json("")));
  }
  return false;
}

void writeJournal(const QString &journal, const Json &record) {
  tvn::files::writeFileAtomic(journal, tvn::jsonToBytes(record));
}

// Takes back the moves of a journal by what is on disk, last move first, so
// it may run again after being cut short itself: a part no longer in the
// staging folder was placed; a backup still there is the file it replaced.
// False when a file could not be put back (the staging folder must stay).
bool takeBackMoves(const QString &libraryRoot, const QString &staging, const Json &moves, int *undone = nullptr) {
  bool complete = true;
  if (!moves.is_array()) return complete;
  for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
    const auto relative = tvn::library::safeLibraryRelativePath(tvn::jsonValueText(it->value("target", Json(""))));
    const QString part = tvn::jsonValueText(it->value("part", Json("")));
    const QString backup = it->contains("backup") && (*it)["backup"].is_string() ? tvn::jsonValueText((*it)["backup"]) : QString();
    auto plainName = [](const QString &name) { return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String("..") && name != QLatin1String("."); };
    if (!relative || !plainName(part) || (!backup.isEmpty() && !plainName(backup))) continue;
    const QString target = QDir::cleanPath(libraryRoot + QLatin1Char('/') + *relative);
    const bool placed = !QFileInfo::exists(staging + QLatin1Char('/') + part);
    const QString saved = backup.isEmpty() ? QString() : staging + QLatin1Char('/') + backup;
    if (!saved.isEmpty() && (QFileInfo::exists(saved) || QFileInfo(saved).isSymLink())) {
      if (placed) QFile::remove(target);
      if (std::rename(QFile::encodeName(saved).constData(), QFile::encodeName(target).constData()) != 0) {
        complete = false;
        continue;
      }
      if (undone) ++*undone;
    } else if (backup.isEmpty() && placed && (QFileInfo::exists(target) || QFileInfo(target).isSymLink())) {
      if (!QFile::remove(target)) {
        complete = false;
        continue;
      }
      if (undone) ++*undone;
    }
    tvn::files::fsyncDirectory(QFileInfo(target).absolutePath());
  }
  return complete;
}

// The placement is final: noted as done before the replaced files go, so a
// start after a cut never takes back what has lost its backups.
void finishPlacement(const QString &journal, const QString &staging, Json record) {
  record["done"] = true;
  writeJournal(journal, record);
  QDir(staging).removeRecursively();
  QFile::remove(journal);
  tvn::files::fsyncDirectory(QFileInfo(journal).absolutePath());
}

}  // namespace

tvn::library::PlacedMedia::PlacedMedia(QString journal, QString staging, Json record)
    : m_journal(std::move(journal)), m_staging(std::move(staging)), m_record(std::move(record)) {}

void tvn::library::PlacedMedia::markApplied(const PlacementDocument &document) {
  m_record["applied"] = noteDocument(document);
  writeJournal(m_journal, m_record);
}

bool tvn::library::PlacedMedia::settleIfWritten() {
  if (!documentWritten(m_record.value("applied", Json()), {})) return false;
  finishPlacement(m_journal, m_staging, m_record);
  return true;
}

namespace {

std::vector<std::pair<QFileInfo, std::optional<Json>>> readJournals(const QString &libraryRoot) {
  std::vector<std::pair<QFileInfo, std::optional<Json>>> out;
  const QDir library(libraryRoot);
  for (const QFileInfo &info : library.entryInfoList({QStringLiteral(".tvn-import-*") + kJournalSuffix},
                                                     QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
    const auto read = tvn::files::readRegularFile(info.absoluteFilePath());
    auto record = read.bytes ? tvn::parseJson(QByteArrayView(*read.bytes)) : std::nullopt;
    if (record && !record->is_object()) record.reset();
    out.emplace_back(info, std::move(record));
  }
  return out;
}

}  // namespace

QStringList tvn::library::placementPreferenceKeys(const QString &libraryRoot) {
  QStringList keys;
  for (const auto &[info, record] : readJournals(libraryRoot)) {
    if (!record) continue;
    const Json applied = record->value("applied", Json());
    if (applied.is_object() && applied.contains("preferenceKey")) keys << tvn::jsonValueText(applied["preferenceKey"]);
  }
  keys.removeDuplicates();
  return keys;
}

QStringList tvn::library::settleInterruptedPlacements(const QString &libraryRoot, const PreferenceLookup &preference) {
  QStringList lines;
  const QDir library(libraryRoot);
  // A journal whose first write was cut short never had a move.
  for (const QFileInfo &info : library.entryInfoList({QStringLiteral(".tvn-import-*") + kJournalSuffix + QStringLiteral(".tmp")},
                                                     QDir::Files | QDir::Hidden | QDir::NoSymLinks))
    QFile::remove(info.absoluteFilePath());
  for (const auto &[info, record] : readJournals(libraryRoot)) {
    const QString journal = info.absoluteFilePath();
    const QString stagingName = info.fileName().chopped(kJournalSuffix.size());
    const QString staging = library.filePath(stagingName);
    if (!record) {
      lines << QStringLiteral("Importjournal nicht lesbar: ") + journal;
      continue;
    }
    try {
      if (record->value("done", Json(false)) == Json(true) ||
          documentWritten(record->value("applied", Json()), preference)) {
        finishPlacement(journal, staging, *record);
        lines << QStringLiteral("Abgebrochener Import abgeschlossen: ") + stagingName;
        continue;
      }
      int undone = 0;
      if (!takeBackMoves(libraryRoot, staging, record->value("moves", Json::array()), &undone)) {
        lines << QStringLiteral("Abgebrochener Import konnte nicht zurückgenommen werden: ") + staging;
        continue;
      }
      QDir(staging).removeRecursively();
      QFile::remove(journal);
      lines << QStringLiteral("Abgebrochener Import zurückgenommen: ") + stagingName + QStringLiteral(" (") +
                   QString::number(undone) + QStringLiteral(" Dateien)");
    } catch (const std::exception &error) {
      lines << QStringLiteral("Abgebrochener Import konnte nicht abgeschlossen werden: ") + QString::fromUtf8(error.what());
    }
  }
  return lines;
}

// Inflates every media entry into a folder of its own inside the library;
// only when all of them read cleanly are they renamed into place, each move
// listed first in the journal beside that folder. A failure while placing
// puts back what was replaced. Gives the number of files written.
int tvn::library::placeArchiveMedia(const tvn::zip::CheckedReader &archive, const std::vector<ArchiveMedia> &media,
                                    const QString &libraryRoot, const std::atomic_bool *stop,
                                    const std::function<void()> &alongside, const PlacementDocument &document,
                                    std::shared_ptr<PlacedMedia> *kept) {
  if (kept) kept->reset();
  if (media.empty()) {
    if (alongside) alongside();
    return 0;
  }
  if (!QDir().mkpath(libraryRoot)) throw std::runtime_error(("Bibliothek nicht anlegbar: " + libraryRoot).toStdString());
  qint64 needed = 0;
  for (const auto &item : media) {
    if (tvn::zip::inflatesLikeABomb(item.entry))
      throw std::runtime_error(("ZIP-Eintrag entpackt sich verdächtig groß: " + item.entry.name).toStdString());
    needed += item.entry.size;
    requireNoLinkOnTheWay(libraryRoot, item.path);
  }
  // The import may not take the disk's last space: the state document and
  // its backups must still be writable after it.
  const QStorageInfo storage(libraryRoot);
  const qint64 reserve = storage.isValid() ? std::min(kKeptFreeBytes, storage.bytesTotal() / 20) : 0;
  if (storage.isValid() && needed > storage.bytesAvailable() - reserve)
    throw std::runtime_error(("Nicht genug Speicherplatz für die Musikdateien (" + TvnTeamPackages::formatByteSize(needed) +
                              " benötigt)")
                                 .toStdString());
  QTemporaryDir staging(libraryRoot + QStringLiteral("/.tvn-import-XXXXXX"));
  if (!staging.isValid()) throw std::runtime_error(("Importordner nicht anlegbar: " + staging.errorString()).toStdString());
  std::vector<QString> parts;
  for (std::size_t i = 0; i < media.size(); ++i) {
    const QString part = staging.filePath(QString::number(i) + QStringLiteral(".part"));
    archive.extractEntry(media[i].entry, part, stop);
    parts.push_back(part);
  }
  if (stop && stop->load()) throw std::runtime_error("abgebrochen");

  // Every move, planned before the first: the file a target replaces goes to
  // "<i>.orig" in the staging folder (only the first time a target is met).
  Json moves = Json::array();
  std::vector<QString> targets;
  QSet<QString> touched;
  for (std::size_t i = 0; i < media.size(); ++i) {
    const QString target = QDir::cleanPath(libraryRoot + QLatin1Char('/') + media[i].path);
    targets.push_back(target);
    Json move = Json::object();
    move["target"] = media[i].path.toStdString();
    move["part"] = (QString::number(i) + QStringLiteral(".part")).toStdString();
    const QFileInfo existing(target);
    if (!touched.contains(target) && (existing.exists() || existing.isSymLink()))
      move["backup"] = (QString::number(i) + QStringLiteral(".orig")).toStdString();
    else
      move["backup"] = nullptr;
    touched.insert(target);
    moves.push_back(std::move(move));
  }
  const QString stagingPath = QDir::cleanPath(staging.path());
  const QString journal = stagingPath + kJournalSuffix;
  Json record = Json::object();
  record["format"] = "tenvaro-placement-journal";
  record["version"] = 1;
  record["moves"] = moves;
  record["applied"] = nullptr;
  record["done"] = false;
  try {
    writeJournal(journal, record);
  } catch (...) {
    QFile::remove(journal);
    throw;
  }

  try {
    for (std::size_t i = 0; i < media.size(); ++i) {
      const QString &target = targets[i];
      const QString folder = QFileInfo(target).absolutePath();
      if (!QDir().mkpath(folder)) throw std::runtime_error(("Ordner nicht anlegbar: " + folder).toStdString());
      if (moves[i]["backup"].is_string()) {
        const QString backup = staging.filePath(tvn::jsonValueText(moves[i]["backup"]));
        if (std::rename(QFile::encodeName(target).constData(), QFile::encodeName(backup).constData()) != 0)
          throw std::runtime_error(("Datei nicht ersetzbar: " + target).toStdString());
      }
      if (std::rename(QFile::encodeName(parts[i]).constData(), QFile::encodeName(target).constData()) != 0)
        throw std::runtime_error(("Datei nicht schreibbar: " + target).toStdString());
      tvn::files::fsyncDirectory(folder);
    }
    if (alongside) {
      if (!document.file.isEmpty() || !document.preferenceKey.isEmpty()) {
        record["applied"] = noteDocument(document);
        writeJournal(journal, record);
      }
      alongside();
    }
  } catch (...) {
    if (takeBackMoves(libraryRoot, stagingPath, moves)) {
      QFile::remove(journal);
    } else {
      // What could not be put back stays for the next start to take back.
      record["applied"] = nullptr;
      try {
        writeJournal(journal, record);
      } catch (...) {
      }
      staging.setAutoRemove(false);
    }
    throw;
  }
  staging.setAutoRemove(false);
  if (kept) {
    *kept = std::make_shared<PlacedMedia>(journal, stagingPath, record);
    return int(media.size());
  }
  finishPlacement(journal, stagingPath, record);
  return int(media.size());
}
