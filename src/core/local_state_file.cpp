#include "local_state_file.h"

#include "tvn_files.h"
#include "tvn_json.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <map>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

constexpr int kKeptTimestampBackups = 20;
constexpr int kKeptBackupDays = 14;
const QString kStampFormat = QStringLiteral("yyyyMMdd_HHmmss");

// When a backup was taken: the stamp in its name (local time, as the clock of
// the save that made it said), else its modification time.
QDateTime backupTakenAt(const QFileInfo &info) {
  static const qsizetype prefix = qsizetype(std::strlen("studio_config."));
  const QDateTime stamped = QDateTime::fromString(info.fileName().mid(prefix, kStampFormat.size()), kStampFormat);
  return stamped.isValid() ? stamped : info.lastModified();
}

// The newest 20 stay, and so does the oldest backup of each of the last 14
// calendar days up to `today`: a burst of saves (quick edits, a peer's batch)
// never takes away the document as it was at the start of a day.
void trimTimestampBackups(const QString &folder, const QDate &today) {
  QFileInfoList all = tvn::state::timestampBackups(folder);
  std::sort(all.begin(), all.end(), [](const QFileInfo &a, const QFileInfo &b) {
    return a.lastModified().toMSecsSinceEpoch() < b.lastModified().toMSecsSinceEpoch();
  });
  if (all.size() <= kKeptTimestampBackups) return;
  std::map<QDate, std::pair<QDateTime, qsizetype>> firstOfDay;  // day -> (taken at, index)
  for (qsizetype i = 0; i < all.size(); ++i) {
    const QDateTime taken = backupTakenAt(all[i]);
    const QDate day = taken.date();
    if (!day.isValid() || day > today || day.daysTo(today) >= kKeptBackupDays) continue;
    const auto it = firstOfDay.find(day);
    if (it == firstOfDay.end() || taken < it->second.first) firstOfDay[day] = {taken, i};
  }
  std::vector<bool> keep(std::size_t(all.size()), false);
  for (qsizetype i = all.size() - kKeptTimestampBackups; i < all.size(); ++i) keep[std::size_t(i)] = true;
  for (const auto &[day, first] : firstOfDay) keep[std::size_t(first.second)] = true;
  for (qsizetype i = 0; i < all.size(); ++i)
    if (!keep[std::size_t(i)]) QFile::remove(all[i].absoluteFilePath());
}

bool sameContent(const QString &a, const QString &b) {
  const QFileInfo first(a), second(b);
  if (!first.isFile() || !second.isFile() || first.size() != second.size()) return false;
  const auto x = tvn::files::readRegularFile(a);
  const auto y = tvn::files::readRegularFile(b);
  return x.bytes && y.bytes && *x.bytes == *y.bytes;
}

// The document becomes `.bak1` and `.bak1` becomes `.bak2`: the copy is made
// beside them first and the two moves are renames, so the step either happens
// whole or leaves both as they were. A document that is already `.bak1` (the first
// save after a restore, or a save of what was saved before) moves nothing, so
// the older generation is not pushed out by a copy of the current one.
void rotatePreviousVersions(const QString &configFile) {
  const QString bak1 = configFile + QStringLiteral(".bak1");
  const QString bak2 = configFile + QStringLiteral(".bak2");
  const QString next = bak1 + QStringLiteral(".tmp");
  if (!QFileInfo(configFile).isFile() || sameContent(configFile, bak1)) return;
  QFile::remove(next);
  if (!QFile::copy(configFile, next)) {
    QFile::remove(next);
    throw tvn::files::FileError("Nicht kopierbar: " + configFile.toStdString());
  }
  if (QFileInfo::exists(bak1) &&
      std::rename(QFile::encodeName(bak1).constData(), QFile::encodeName(bak2).constData()) != 0) {
    const std::string reason = std::strerror(errno);
    QFile::remove(next);
    throw tvn::files::FileError("Nicht umbenennbar: " + bak1.toStdString() + ": " + reason);
  }
  tvn::files::replaceWithFile(next, bak1);
}

}  // namespace

QString tvn::state::backupTimestamp(const QDateTime &time) {
  return time.toString(kStampFormat);
}

bool tvn::state::isTimestampBackup(const QFileInfo &info) {
  return info.isFile() && info.fileName().startsWith(QLatin1String("studio_config.")) &&
         info.suffix().toLower() == QLatin1String("json");
}

QFileInfoList tvn::state::timestampBackups(const QString &folder) {
  QFileInfoList out;
  const QDir dir(folder);
  if (!dir.exists()) return out;
  for (const QFileInfo &info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
    if (isTimestampBackup(info)) out.push_back(info);
  return out;
}

void tvn::state::writeLocalStateFile(const QString &dataDir, QByteArrayView compactDocument, bool timestampBackup,
                                     const QString &stamp, bool *backupAttempted,
                                     const std::function<void(const QString &step)> &fault) {
  const QString configFile = dataDir + QStringLiteral("/studio_config.json");
  std::optional<QString> takenBackup;
  try {
    // The file's form is made from the compact text, not from a decoded
    // document: a big library would otherwise leave tens of megabytes.
    if (!tvn::isJsonText(compactDocument)) throw tvn::files::FileError("Interner Fehler: Dokument nicht lesbar");
    const QByteArray text = tvn::indentCompactJson(compactDocument, 2);
    if (!QDir().mkpath(dataDir)) throw tvn::files::FileError("Ordner nicht anlegbar: " + dataDir.toStdString());
    // The new document is on disk before any older file moves: a save
    // that fails (a full disk, a path that cannot be written) leaves the
    // document and every backup generation as they were.
    if (fault) fault(QStringLiteral("write"));
    tvn::files::StagedReplacement replacement(configFile, text);
    if (timestampBackup && QFileInfo(configFile).isFile()) {
      if (backupAttempted) *backupAttempted = true;
      if (fault) fault(QStringLiteral("backup"));
      const QString backups = dataDir + QStringLiteral("/backups");
      QDir().mkpath(backups);
      const QString target = backups + QStringLiteral("/studio_config.") + stamp + QStringLiteral(".json");
      QFile::remove(target);  // a second forced backup within the same second replaces the first
      if (!QFile::copy(configFile, target)) {
        QFile::remove(target);
        throw tvn::files::FileError("Backup nicht kopierbar: " + target.toStdString());
      }
      takenBackup = target;
    }
    if (fault) fault(QStringLiteral("rotate"));
    rotatePreviousVersions(configFile);
    replacement.commit();
    if (takenBackup) {
      const QDateTime stampedNow = QDateTime::fromString(stamp, kStampFormat);
      trimTimestampBackups(dataDir + QStringLiteral("/backups"),
                           stampedNow.isValid() ? stampedNow.date() : QDate::currentDate());
    }
  } catch (...) {
    if (takenBackup) QFile::remove(*takenBackup);
    throw;
  }
}
