// The local state document: what it holds, how it is saved (serialised, atomic,
// with rotation and timestamped backups) and how it is loaded at boot.

#include "tvn_async.h"
#include "local_state_store.h"

#include "local_state_file.h"
#include "log_sink.h"
#include "runtime_folder.h"
#include "tvn_preferences.h"
#include "tvn_clock.h"
#include "tvn_files.h"
#include "tvn_memory.h"
#include "tvn_paths.h"
#include "tvn_worker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>
#include <algorithm>
#include <filesystem>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <qcoro/qcorofuture.h>

using tvn::Json;

namespace {

const QString kPreferenceCopyKey = QStringLiteral("tvn_local_player_state");
constexpr qint64 kTimestampBackupEveryMs = 120'000;
// Far under the 64 MiB the boot reads back: a document past this is not
// written (nothing a coach edits comes near it).
constexpr qsizetype kMaxSavedDocumentBytes = qsizetype(32) * 1024 * 1024;
using tvn::state::isTimestampBackup;
using tvn::state::timestampBackups;

// A document read as the boot reads it: only a regular file of bounded size.
struct ReadDocument {
  std::optional<QByteArray> bytes;
  QString reason;  // why there are no bytes; empty when nothing is at the path
};

ReadDocument readDocumentBytes(const QString &path) {
  auto read = tvn::files::readRegularFile(path);
  return ReadDocument{std::move(read.bytes), read.missing ? QString() : read.reason};
}

// What tells one file from another at a path: a save writes a new file in
// its place (a new inode), and an edit from outside changes its size or time.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileStamp &) const = default;
};

std::optional<FileStamp> stampOf(const QString &path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
  return FileStamp{info.st_dev, info.st_ino, info.st_size,
                   std::int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// The document at `path`; `unreadable` says why a file that is there could
// not be read at all (no regular file, too big, no right to read).
std::optional<TvnLocalStateDocument> readLocalStateFile(const QString &path, QString *unreadable = nullptr) {
  ReadDocument read = readDocumentBytes(path);
  if (!read.bytes) {
    if (unreadable) *unreadable = read.reason;
    return std::nullopt;
  }
  return tvnReadLocalStateText(QByteArrayView(*read.bytes));
}

struct DiskSaveResult {
  bool backupTaken = false;
  QString error;
};

struct RestoreResult {
  std::optional<TvnLocalStateDocument> document;
  QStringList logLines;
  bool documentPresent = false;  // a document was there that did not read, and no backup took its place
};

// A team entry that holds something worth keeping: a track, a name or cuts.
bool usableTeamEntry(const Json &entry) {
  if (!entry.is_object()) return false;
  for (const char *key : {"track", "cmTrack", "name"}) {
    const auto v = entry.find(key);
    if (v != entry.end() && !tvn::jsonValueText(*v).trimmed().isEmpty()) return true;
  }
  const auto segments = entry.find("segments");
  return segments != entry.end() && segments->is_array() && !segments->empty();
}

// The records of a team list's text, made one entry at a time: each entry's
// tree lives only while its record is made, and the next one reuses its memory.
struct ReadTeams {
  std::vector<TvnTeamPtr> records;
  std::size_t entries = 0;  // objects or not
  bool usable = false;      // some entry is a usableTeamEntry()
};

std::optional<ReadTeams> readTeamRecords(QByteArrayView listText) {
  ReadTeams read;
  bool clean = true;
  tvn::forEachArrayElement(listText, [&](QByteArrayView entryText) {
    // The list sits in the document's object: two levels above each entry.
    auto entry = tvn::buildCheckedJson(entryText, 2);
    if (!entry) {
      clean = false;
      return false;
    }
    ++read.entries;
    if (!entry->is_object()) return true;
    read.usable = read.usable || usableTeamEntry(*entry);
    auto record = TvnTeam::fromJson(*entry);
    record->texts();  // made here, off the UI thread that joins them
    read.records.push_back(std::move(record));
    return true;
  });
  if (!clean) return std::nullopt;
  return read;
}

}  // namespace

std::optional<TvnLocalStateDocument> tvnReadLocalStateText(QByteArrayView text) {
  auto whole = [text]() -> std::optional<TvnLocalStateDocument> {
    auto parsed = tvn::parseJson(text);
    if (!parsed || !parsed->is_object()) return std::nullopt;
    TvnLocalStateDocument read;
    read.usableTeams = tvnLocalStateHasUsableTeams(&*parsed);
    read.document = std::move(*parsed);
    return read;
  };
  // The walks below find members and entries without checking the text, so
  // they only ever see text the decoder takes.
  if (!tvn::isJsonText(text)) return std::nullopt;
  TvnLocalStateDocument read;
  read.document = Json::object();
  std::optional<QByteArrayView> list;
  int lists = 0;
  bool clean = true;
  tvn::forEachTopLevelMember(text, [&](std::string_view key, QByteArrayView value) {
    if (key == "teams") {
      ++lists;
      list = value;
      return true;
    }
    auto parsed = tvn::buildCheckedJson(value, 1);
    if (!parsed) {
      clean = false;
      return false;
    }
    // As the decoder has it: a repeated key keeps its place and takes the last value.
    read.document[std::string(key)] = std::move(*parsed);
    return true;
  });
  if (!clean || lists > 1 || (list && !list->startsWith('['))) return whole();
  if (!list) {
    // Without a list the document is complete; a text whose walk found no
    // member at all (an empty object, or no object) is left to the decoder.
    if (read.document.empty()) return whole();
    return read;
  }
  auto teams = readTeamRecords(*list);
  if (!teams) return whole();
  read.usableTeams = teams->entries == 0 || teams->usable;
  read.teams = std::move(teams->records);
  return read;
}

bool tvnLocalStateHasUsableTeams(const Json *document) {
  if (!document || !document->is_object()) return false;
  const auto it = document->find("teams");
  if (it == document->end() || !it->is_array()) return false;
  if (it->empty()) return true;
  return std::any_of(it->begin(), it->end(), usableTeamEntry);
}

QString TvnLocalStateStore::backupTimestamp(const QDateTime &time) {
  return tvn::state::backupTimestamp(time);
}

TvnLocalStateStore::TvnLocalStateStore(TvnLogSink &log, TvnRuntimeFolder &runtime, QObject *parent)
    : QObject(parent), m_log(log), m_runtime(runtime) {
  // Edits answered as saved must reach the disk once there is room again,
  // also when no further edit comes to save them.
  m_saveRetry.setSingleShot(true);
  m_saveRetry.setInterval(kSaveRetryInterval);
  connect(&m_saveRetry, &QTimer::timeout, this, [this] {
    if (!m_ended) tvn::startDetached(saveLocalState(), QStringLiteral("saveLocalState retry"));
  });
}

void TvnLocalStateStore::setSaveFailure(const QString &text) {
  if (text.isEmpty())
    m_saveRetry.stop();
  else if (!m_ended)
    m_saveRetry.start();
  if (m_saveFailureText == text) return;
  m_saveFailureText = text;
  emit saveFailureChanged();
}

void TvnLocalStateStore::setSections(TeamsJson teams, std::vector<Section> sections) {
  m_teamsJson = std::move(teams);
  m_sections = std::move(sections);
}

Json TvnLocalStateStore::localStatePayload() const {
  Json doc = Json::object();
  const QByteArray teams = m_teamsJson ? m_teamsJson().joined() : QByteArrayLiteral("[]");
  doc["teams"] = tvn::parseJson(QByteArrayView(teams)).value_or(Json::array());
  Json rest = localStatePayloadWithoutTeams();
  auto &members = doc.get_ref<Json::object_t &>();
  members.reserve(1 + rest.size());
  for (auto &member : rest.get_ref<Json::object_t &>()) members.emplace_back(member.first, std::move(member.second));
  return doc;
}

Json TvnLocalStateStore::localStatePayloadWithoutTeams() const {
  Json doc = Json::object();
  for (const auto &section : m_sections) section(doc);
  return doc;
}

QCoro::Task<> TvnLocalStateStore::saveLocalState(bool forceTimestampBackup) {
  ++m_savesAsked;
  // The document is captured now; later changes belong to later saves. The UI
  // thread takes its two texts only: the rooms' keys, and the pieces of the
  // team list the library keeps anyway. Writing the compact document of them,
  // storing it as the preference copy and the file's indented form (each
  // megabytes for a big library) are work for the save's turn on a worker.
  const QByteArray rest = tvn::jsonToBytes(localStatePayloadWithoutTeams());
  TvnTextPieces teams = m_teamsJson ? m_teamsJson() : TvnTextPieces(QByteArrayLiteral("[]"));
  // A save still waiting for its turn takes this newer state instead, and
  // both complete with that one write: many quick saves (a peer's batch of
  // edits) then cost a write each time the disk is free, not one per call.
  if (const std::shared_ptr<QueuedSave> waiting = m_queuedSave; waiting && !waiting->started) {
    waiting->teams = std::move(teams);
    waiting->rest = rest;
    waiting->forceTimestampBackup = waiting->forceTimestampBackup || forceTimestampBackup;
    if (!waiting->written.done) {
      auto written = qCoro(&waiting->written, &TvnChainLink::finished);
      co_await written;
    }
    co_return;
  }
  auto queued = std::make_shared<QueuedSave>();
  queued->teams = std::move(teams);
  queued->rest = rest;
  queued->forceTimestampBackup = forceTimestampBackup;
  m_queuedSave = queued;
  struct Written {
    std::shared_ptr<QueuedSave> save;
    ~Written() { save->written.finish(); }
  } written{queued};
  auto pending1 = saveLocalStateToDisk(queued);
  co_await pending1;
}

QCoro::Task<> TvnLocalStateStore::saveLocalStateAfterPeerEvent() {
  const QDateTime now = TvnClock::instance().now();
  const bool force = !m_lastPeerEventBackupAt || *m_lastPeerEventBackupAt > now ||
                     m_lastPeerEventBackupAt->msecsTo(now) >=
                         std::chrono::duration_cast<std::chrono::milliseconds>(kPeerEventBackupEvery).count();
  if (force) m_lastPeerEventBackupAt = now;
  auto saving = saveLocalState(force);
  co_await saving;
}

QCoro::Task<> TvnLocalStateStore::saveLocalStateToDisk(std::shared_ptr<QueuedSave> queued) {
  QPointer<TvnLocalStateStore> self(this);
  auto step = [self, queued, preferences = TvnPreferenceStore::shared()]() -> QCoro::Task<> {
    // From here on the save's state is fixed; a later save waits for the next turn.
    queued->started = true;
    if (self && self->m_queuedSave == queued) self->m_queuedSave.reset();
    const TvnTextPieces teams = queued->teams;
    const QByteArray rest = queued->rest;
    const bool forceTimestampBackup = queued->forceTimestampBackup;
    // The preference copy comes first in each turn, so the copies too are
    // stored in call order, and it is stored also when the page has ended.
    auto storing = QtConcurrent::run([teams, rest, preferences] {
      QByteArray compact;
      compact.reserve(teams.size() + rest.size() + 16);
      compact.append("{\"teams\":");
      for (const QByteArray &piece : teams.pieces()) compact.append(piece);
      compact.append(',').append(rest.constData() + 1, rest.size() - 1);
      if (compact.size() <= kMaxSavedDocumentBytes) preferences->setUtf8Concurrently(kPreferenceCopyKey, compact);
      return compact;
    });
    const QByteArray compactDocument = co_await storing;
    if (!self) co_return;
    // A document the boot could not read back never replaces the file or a
    // backup: what is on disk stays the last state that starts with its teams.
    if (compactDocument.size() > kMaxSavedDocumentBytes) {
      const QString why = QStringLiteral("Dokument zu groß (%1 Byte)").arg(compactDocument.size());
      self->m_log.appendLog(QStringLiteral("Lokale Config nicht gespeichert: ") + why);
      self->setSaveFailure(QStringLiteral("Speichern fehlgeschlagen: ") + why);
      co_return;
    }
    const QDateTime now = TvnClock::instance().now();
    const bool due = forceTimestampBackup ||
                     self->m_lastTimestampBackupAt.msecsTo(now) >= kTimestampBackupEveryMs;
    const QString dataDir = tvn::paths::localDataDir();
    const QString stamp = backupTimestamp(now);
    const auto fault = self->m_diskSaveFaultHook;

    auto work1 = QtConcurrent::run([=]() -> DiskSaveResult {
      DiskSaveResult r;
      try {
        tvn::state::writeLocalStateFile(dataDir, QByteArrayView(compactDocument), due, stamp, &r.backupTaken, fault);
      } catch (const std::exception &e) {
        r.error = QString::fromUtf8(e.what());
      }
      return r;
    });
    const DiskSaveResult result = co_await work1;
    tvn::releaseFreedMemorySoon();
    if (!self) co_return;
    if (result.backupTaken) self->m_lastTimestampBackupAt = now;
    if (!result.error.isEmpty()) {
      qDebug().noquote() << "local save failed:" << result.error;
      self->m_log.appendLog(QStringLiteral("Lokales Config-Backup fehlgeschlagen: ") + result.error);
      self->setSaveFailure(QStringLiteral("Speichern fehlgeschlagen: ") + result.error);
      co_return;
    }
    self->setSaveFailure(QString());
    tvn::startDetached(self->refreshBackupInfo(), QStringLiteral("refreshBackupInfo"));
  };
  try {
    auto pending2 = m_localSaveChain.run(std::move(step));
    co_await pending2;
  } catch (...) {
    // The chain's tail swallows errors; the step logged its own.
  }
}

QCoro::Task<> TvnLocalStateStore::refreshBackupInfo() {
  QPointer<TvnLocalStateStore> self(this);
  const QString folder = tvn::paths::localDataDir() + QStringLiteral("/backups");
  const QString configFile = tvn::paths::localConfigFile();
  struct Read {
    TvnBackupInfo info;
    QString error;
  };
  auto work2 = QtConcurrent::run([folder, configFile] {
    Read r;
    r.info.folder = folder;
    // Listed so that a folder that cannot be read (or a file in its place)
    // is reported, not taken for "no backups".
    try {
      const std::filesystem::path dir(QFile::encodeName(folder).toStdString());
      if (std::filesystem::exists(dir)) {
        for (const auto &entry : std::filesystem::directory_iterator(dir)) {
          const QFileInfo backup(QFile::decodeName(QByteArray::fromStdString(entry.path().native())));
          if (!isTimestampBackup(backup)) continue;
          ++r.info.count;
          if (!r.info.newest || backup.lastModified() > *r.info.newest) r.info.newest = backup.lastModified();
        }
      }
    } catch (const std::exception &e) {
      r.error = QString::fromLocal8Bit(e.what());
      return r;
    }
    const QFileInfo doc(configFile);
    if (doc.exists() && (!r.info.newest || doc.lastModified() > *r.info.newest)) r.info.newest = doc.lastModified();
    return r;
  });
  const Read read = co_await work2;
  if (!self || self->m_ended) co_return;
  if (!read.error.isEmpty()) {
    self->m_log.appendLog(QStringLiteral("Backup-Info konnte nicht gelesen werden: ") + read.error);
    co_return;
  }
  self->m_backupInfo = read.info;
  emit self->backupInfoChanged();
}

struct TvnLocalStateStore::ReadAhead {
  QString path;
  std::optional<FileStamp> stamp;
  std::optional<TvnLocalStateDocument> read;
};

void TvnLocalStateStore::readAhead() {
  if (m_readAhead) return;
  m_readAhead = QtConcurrent::run([path = tvn::paths::localConfigFile()] {
    auto ahead = std::make_shared<ReadAhead>();
    ahead->path = path;
    ahead->stamp = stampOf(path);
    if (!ahead->stamp) return ahead;
    ahead->read = readLocalStateFile(path);
    // A file written while it was read may have been read half old, half new.
    if (stampOf(path) != ahead->stamp) ahead->read.reset();
    return ahead;
  });
}

QCoro::Task<std::optional<TvnLocalStateDocument>> TvnLocalStateStore::loadLocalStateFromDiskWithRestore() {
  QPointer<TvnLocalStateStore> self(this);
  const QString dataDir = tvn::paths::localDataDir();
  const QString configFile = tvn::paths::localConfigFile();
  const QString brokenStamp = backupTimestamp(TvnClock::instance().now());
  std::shared_ptr<ReadAhead> ahead;
  if (m_readAhead) {
    const QFuture<std::shared_ptr<ReadAhead>> reading = *std::exchange(m_readAhead, std::nullopt);
    ahead = co_await reading;
    if (!self) co_return std::nullopt;
  }
  auto work3 = tvn::runOnWorker([=]() -> RestoreResult {
    RestoreResult r;
    try {
      // The file is read as the boot needs it: its team records made here,
      // or taken from the read ahead when the file is still the one it read.
      std::optional<TvnLocalStateDocument> current;
      QString unreadable;
      if (ahead && ahead->read && ahead->path == configFile && stampOf(configFile) == ahead->stamp)
        current = std::move(ahead->read);
      else
        current = readLocalStateFile(configFile, &unreadable);
      if (current && current->usableTeams) {
        r.document = std::move(current);
        return r;
      }
      if (current) r.logLines << QStringLiteral("Lokale Config ohne nutzbare Teams erkannt. Suche Backup...");
      if (!unreadable.isEmpty())
        r.logLines << QStringLiteral("Lokale Config nicht lesbar (%1). Suche Backup...").arg(unreadable);
      r.documentPresent = !current && (!unreadable.isEmpty() || QFileInfo(configFile).isFile());
      QFileInfoList candidates{QFileInfo(configFile + QStringLiteral(".bak1")),
                               QFileInfo(configFile + QStringLiteral(".bak2"))};
      candidates += timestampBackups(dataDir + QStringLiteral("/backups"));
      auto timeOf = [](const QFileInfo &f) { return f.exists() ? f.lastModified().toMSecsSinceEpoch() : qint64(0); };
      std::stable_sort(candidates.begin(), candidates.end(),
                       [&](const QFileInfo &a, const QFileInfo &b) { return timeOf(a) > timeOf(b); });
      for (const QFileInfo &candidate : candidates) {
        const auto bytes = readDocumentBytes(candidate.absoluteFilePath()).bytes;
        auto data = bytes ? tvn::parseJson(QByteArrayView(*bytes)) : std::nullopt;
        if (!data || !data->is_object() || !tvnLocalStateHasUsableTeams(&*data)) continue;
        const QString broken = dataDir + QStringLiteral("/studio_config.broken.") + brokenStamp + QStringLiteral(".json");
        // What cannot be read (a FIFO, a folder, a link to a device) is moved
        // aside whole: copying it would block or never end.
        if (unreadable.isEmpty() && QFileInfo::exists(configFile))
          QFile::copy(configFile, broken);
        else if (!unreadable.isEmpty())
          std::rename(QFile::encodeName(configFile).constData(), QFile::encodeName(broken).constData());
        // The backup's own bytes: the document is then that generation,
        // which the next save does not push out as a copy of itself.
        tvn::files::writeFileAtomic(configFile, *bytes);
        r.logLines << QStringLiteral("Lokale Config aus Backup wiederhergestellt: ") + candidate.fileName();
        r.document = TvnLocalStateDocument{std::move(*data), std::nullopt, true};
        r.documentPresent = false;
        return r;
      }
    } catch (const std::exception &e) {
      r.logLines << QStringLiteral("Lokale Config konnte nicht geprüft werden: ") + QString::fromUtf8(e.what());
      r.document.reset();
    }
    return r;
  });
  RestoreResult result = co_await work3;
  if (self) {
    for (const QString &line : result.logLines) self->m_log.appendLog(line);
    self->m_unrestoredDocument = result.documentPresent;
  }
  co_return std::move(result.document);
}

QCoro::Task<std::optional<QString>> TvnLocalStateStore::findConfigFile() const {
  QStringList candidates;
  const QString w = QDir::currentPath();
  const QString e = QCoreApplication::applicationDirPath();
  for (const QString &path : {w + QStringLiteral("/data/studio_config.json"), w + QStringLiteral("/../data/studio_config.json"),
                              e + QStringLiteral("/data/studio_config.json"), e + QStringLiteral("/../data/studio_config.json")})
    candidates << QDir::cleanPath(path);
  candidates.removeDuplicates();
  auto firstFile = [](const QStringList &paths) -> std::optional<QString> {
    for (const QString &path : paths)
      if (QFileInfo(path).isFile()) return path;
    return std::nullopt;
  };
  QPointer<const TvnLocalStateStore> self(this);
  auto work4 = QtConcurrent::run(firstFile, candidates);
  const std::optional<QString> found = co_await work4;
  if (found || !self) co_return found;
  // Last the runtime folder: the one the boot found, else a search of its own.
  std::optional<QString> runtimeDir = m_runtime.runtimeDir();
  if (!runtimeDir) {
    auto search = m_runtime.findRuntimeDir();
    runtimeDir = co_await search;
  }
  if (!runtimeDir) co_return std::nullopt;
  const QString inRuntime = QDir::cleanPath(*runtimeDir + QStringLiteral("/data/studio_config.json"));
  if (candidates.contains(inRuntime)) co_return std::nullopt;  // tested above
  auto work5 = QtConcurrent::run(firstFile, QStringList{inRuntime});
  co_return co_await work5;
}

QCoro::Task<TvnLocalStateLoad> TvnLocalStateStore::readLocalState() {
  QPointer<TvnLocalStateStore> self(this);
  TvnLocalStateLoad load;
  auto disk = loadLocalStateFromDiskWithRestore();
  auto fromDisk = co_await disk;
  if (!self) co_return load;
  if (fromDisk) {
    load.document = std::move(fromDisk->document);
    load.teams = std::move(fromDisk->teams);
    co_return std::move(load);
  }

  const auto copy = TvnPreferenceStore::instance().getString(kPreferenceCopyKey);
  if (copy && !copy->trimmed().isEmpty()) {
    const auto decoded = tvn::parseJson(*copy);
    if (!decoded || !decoded->is_object()) {
      m_log.appendLog(QStringLiteral("Lokaler App-Stand konnte nicht geladen werden: ") +
                      (decoded ? QStringLiteral("Ungueltiger lokaler App-Stand") : QStringLiteral("Ungültiges JSON")));
    } else if (decoded->contains("teams") && (*decoded)["teams"].is_array()) {
      load.document = decoded;
      load.fromPreferenceCopy = true;
      co_return load;
    }
  }

  auto search = findConfigFile();
  const auto legacy = co_await search;
  if (!self) co_return load;
  if (!legacy) {
    load.teamStatusText = QString::fromUtf8(QT_TRANSLATE_NOOP("host_boot", "Keine Teamdaten gefunden"));
    if (m_unrestoredDocument && !m_ended) {
      // A document was there but nothing of it could be read: starting empty
      // without a word would look like a lost library.
      m_log.appendLog(QStringLiteral("Keine lesbare Kopie der lokalen Config gefunden: Start ohne Teams"));
      m_log.showShortcutNotice(QCoreApplication::translate("local_state_store", "Lokale Daten nicht lesbar – keine Sicherung gefunden"));
    }
    co_return load;
  }
  const QString path = *legacy;
  auto work5 = QtConcurrent::run([path]() -> std::optional<QByteArray> { return readDocumentBytes(path).bytes; });
  const auto bytes = co_await work5;
  if (!self) co_return load;
  QString error;
  if (!bytes) {
    error = QStringLiteral("Datei nicht lesbar: ") + path;
  } else {
    const auto decoded = tvn::parseJson(QByteArrayView(*bytes));
    if (!decoded)
      error = QStringLiteral("Ungültiges JSON");
    else if (!decoded->is_object())
      error = QStringLiteral("Ungueltige studio_config.json");
    else
      load.document = decoded;
  }
  if (!error.isEmpty() && !m_ended) {
    load.teamStatusText = QString::fromUtf8(QT_TRANSLATE_NOOP("host_boot", "Teamdaten fehlerhaft"));
    m_log.appendLog(QStringLiteral("Teamdaten konnten nicht geladen werden: ") + error);
  }
  co_return load;
}

QCoro::Task<> TvnLocalStateStore::localSaveIdle() {
  auto pending4 = m_localSaveChain.run([]() -> QCoro::Task<> { co_return; });
  co_await pending4;
}
