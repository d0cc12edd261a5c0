#include "archive_media.h"

#include "team_packages.h"
#include "tvn_files.h"
#include "tvn_library_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr qint64 kKeptFreeBytes = qint64(256) * 1024 * 1024;

// Files are placed only below real folders of the library: a folder on the
// way, or the target, that is a symbolic link would carry the write outside.
void requireNoLinkOnTheWay(const QString &libraryRoot, const QString &relativePath) {
  if (const auto link = tvn::library::linkOnTheWay(libraryRoot, relativePath))
    throw std::runtime_error(("Verknüpfung im Bibliothekspfad, nichts importiert: " + *link).toStdString());
}

}  // namespace

// Inflates every media entry into a folder of its own inside the library;
// only when all of them read cleanly are they renamed into place. A failure
// while placing puts back what was replaced. Gives the number of files written.
int tvn::library::placeArchiveMedia(const tvn::zip::CheckedReader &archive, const std::vector<ArchiveMedia> &media,
                                    const QString &libraryRoot, const std::atomic_bool *stop,
                                    const std::function<void()> &alongside) {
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

  struct Placed {
    QString target;
    QString backup;  // the file that was there, empty when there was none
  };
  std::vector<Placed> placed;
  QSet<QString> touched;
  try {
    for (std::size_t i = 0; i < media.size(); ++i) {
      const QString target = QDir::cleanPath(libraryRoot + QLatin1Char('/') + media[i].path);
      const QString folder = QFileInfo(target).absolutePath();
      if (!QDir().mkpath(folder)) throw std::runtime_error(("Ordner nicht anlegbar: " + folder).toStdString());
      if (!touched.contains(target)) {
        touched.insert(target);
        Placed entry{target, {}};
        const QFileInfo existing(target);
        if (existing.exists() || existing.isSymLink()) {
          entry.backup = staging.filePath(QString::number(i) + QStringLiteral(".orig"));
          if (std::rename(QFile::encodeName(target).constData(), QFile::encodeName(entry.backup).constData()) != 0)
            throw std::runtime_error(("Datei nicht ersetzbar: " + target).toStdString());
        }
        placed.push_back(entry);
      }
      if (std::rename(QFile::encodeName(parts[i]).constData(), QFile::encodeName(target).constData()) != 0)
        throw std::runtime_error(("Datei nicht schreibbar: " + target).toStdString());
      tvn::files::fsyncDirectory(folder);
    }
    if (alongside) alongside();
  } catch (...) {
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
      if (it->backup.isEmpty())
        QFile::remove(it->target);
      else
        std::rename(QFile::encodeName(it->backup).constData(), QFile::encodeName(it->target).constData());
    }
    throw;
  }
  return int(media.size());
}

