// The peer-sync journal: one JSON line per step of an event's life, in a file
// per local day. Write-only; it is there to tell later what hosts exchanged.
// It stays small: a line that says again what was already said today (the
// same status of the same record for the same peer, a change made excepted)
// is left out, day files
// older than 30 days go, and the folder stays under 64 MiB, oldest files first.

#include "peer_sync.h"

#include "tvn_paths.h"
#include "log_sink.h"
#include "tvn_preferences.h"
#include "tvn_clock.h"
#include "tvn_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtConcurrent>

#include <algorithm>
#include <qcoro/qcorofuture.h>

using tvn::Json;

namespace {

constexpr int kJournalDays = 30;
constexpr qint64 kJournalFolderBytes = qint64(64) * 1024 * 1024;
// Lines told apart per day; past this the day starts afresh (a repeat may
// then be written once more).
constexpr qsizetype kJournalKeysPerDay = 200000;

QString journalFileName(const QDate &day) {
  return QStringLiteral("vozad_idod_") + QString::number(day.year()) + day.toString(QStringLiteral("-MM-dd")) +
         QStringLiteral(".jsonl");
}

// The day a journal file is of, from its name; none for any other file.
QDate journalFileDay(const QString &name) {
  static const QRegularExpression pattern(QStringLiteral("^vozad_idod_(\\d+)-(\\d\\d)-(\\d\\d)\\.jsonl$"));
  const auto match = pattern.match(name);
  if (!match.hasMatch()) return {};
  return QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
}

}  // namespace

qint64 tvn::peers::pruneStageLinkJournal(const QString &folder, const QDate &today, qint64 incomingBytes) {
  struct DayFile {
    QDate day;
    QString path;
    qint64 size;
  };
  std::vector<DayFile> files;
  const QDir dir(folder);
  for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("vozad_idod_*.jsonl")}, QDir::Files)) {
    const QDate day = journalFileDay(info.fileName());
    if (!day.isValid()) continue;
    if (day < today.addDays(-kJournalDays)) {
      QFile::remove(info.filePath());
      continue;
    }
    files.push_back({day, info.filePath(), info.size()});
  }
  std::sort(files.begin(), files.end(), [](const DayFile &a, const DayFile &b) { return a.day < b.day; });
  qint64 total = 0;
  for (const DayFile &f : files) total += f.size;
  for (const DayFile &f : files) {
    if (total + incomingBytes < kJournalFolderBytes || f.day >= today) break;
    if (QFile::remove(f.path)) total -= f.size;
  }
  return total;
}

QString TvnPeerSync::stageLinkJournalDir() const {
  const QString dir = tvn::paths::localDataDir() + QStringLiteral("/vozad_idod_logs");
  QDir().mkpath(dir);
  return dir;
}

QCoro::Task<> TvnPeerSync::appendStageLinkJournal(const QString &status, const Json &record,
                                                              const QString &direction, std::optional<QString> peer,
                                                              std::optional<QString> detail) {
  QPointer<TvnPeerSync> self(this);
  const Json copy = record;  // later changes of the record do not show in the line
  const QString serverId = m_peerSync.stageLinkServerId;
  auto write = [self, copy, serverId, status, direction, peer, detail]() -> QCoro::Task<> {
    if (!self) co_return;
    const std::int64_t micros = TvnClock::instance().epochMicroseconds();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    const QDate today = now.date();
    const QString folder = tvn::paths::localDataDir() + QStringLiteral("/vozad_idod_logs");
    const QString file = folder + QLatin1Char('/') + journalFileName(today);

    auto field = [&copy](const char *key) {
      const auto it = copy.find(key);
      return it == copy.end() ? Json(nullptr) : *it;
    };
    Json line = Json::object();
    line["time"] = nullptr;  // set once the line is known to be new today
    line["serverId"] = serverId.toStdString();
    line["direction"] = direction.toStdString();
    line["peer"] = peer ? Json(peer->toStdString()) : Json(nullptr);
    line["eventId"] = field("id");
    line["type"] = field("type");
    line["teamId"] = field("teamId");
    const Json payload = field("payload");
    if (payload.is_object()) {
      for (const char *key : {"seasonEpoch", "programId", "slot", "contentHash", "revision"}) {
        const auto it = payload.find(key);
        line[key] = it == payload.end() ? Json(nullptr) : *it;
      }
      const auto cut = payload.find("cut");
      if (cut != payload.end() && cut->is_object()) {
        const auto syncId = cut->find("syncId");
        line["cutId"] = syncId == cut->end() ? Json(nullptr) : *syncId;
      }
    }
    line["status"] = status.toStdString();
    if (detail) line["detail"] = detail->toStdString();

    // The first line of a day clears out what has aged; a line already
    // written today with the same content is not written again.
    const bool newDay = self->m_journalDay != today;
    if (newDay) {
      self->m_journalDay = today;
      self->m_journalToday.clear();
    }
    // A step made (an event applied or acknowledged, a song put in place) is
    // written each time: a second one of the same record is itself what a
    // reader looks for.
    const bool change = status == QLatin1String("applied") || status == QLatin1String("acknowledged") ||
                        status == QLatin1String("song_applied") || status == QLatin1String("song_decision_saved");
    if (!change) {
      const std::size_t key = qHash(tvn::jsonToBytes(line));
      if (self->m_journalToday.contains(key)) co_return;
      if (self->m_journalToday.size() >= kJournalKeysPerDay) self->m_journalToday.clear();
      self->m_journalToday.insert(key);
    }
    line["time"] = tvnIsoLocal(micros).toStdString();
    QByteArray bytes = tvn::jsonToBytes(line);
    bytes.append('\n');

    struct Written {
      QString error;
      std::optional<qint64> folderBytes;  // after a clean-out
      bool appended = false;
    };
    const qint64 folderBytes = self->m_journalBytes;
    auto work1 = QtConcurrent::run([folder, file, bytes, today, newDay, folderBytes]() -> Written {
      Written written;
      try {
        if (!QDir().mkpath(folder)) {
          written.error = QStringLiteral("Ordner nicht anlegbar: ") + folder;
          return written;
        }
        qint64 total = folderBytes;
        if (newDay || total + bytes.size() >= kJournalFolderBytes) {
          total = tvn::peers::pruneStageLinkJournal(folder, today, bytes.size());
          written.folderBytes = total;
        }
        // Only today's file is left and it is full: the day's later lines go.
        if (total + bytes.size() >= kJournalFolderBytes) return written;
        tvn::files::appendToFile(file, bytes);
        written.appended = true;
      } catch (const std::exception &e) {
        written.error = QString::fromUtf8(e.what());
      }
      return written;
    });
    const Written written = co_await work1;
    if (!self) co_return;
    if (written.folderBytes) self->m_journalBytes = *written.folderBytes;
    if (written.appended) self->m_journalBytes += bytes.size();
    if (!written.error.isEmpty())
      self->m_log.appendLog(QStringLiteral("Stage-Link-Journal konnte nicht geschrieben werden: ") + written.error);
  };
  try {
    auto pending1 = m_stageLinkJournalChain.run(std::move(write));
    co_await pending1;
  } catch (...) {
    // A failed write never stops later writes and never reaches the caller.
  }
}

QCoro::Task<> TvnPeerSync::journalIdle() {
  auto pending2 = m_stageLinkJournalChain.run([]() -> QCoro::Task<> { co_return; });
  co_await pending2;
}

QCoro::Task<> TvnPeerSync::pruneStageLinkJournalAtBoot() {
  QPointer<TvnPeerSync> self(this);
  const QString folder = tvn::paths::localDataDir() + QStringLiteral("/vozad_idod_logs");
  const QDate today = TvnClock::instance().now().date();
  // Through the chain, so it never runs beside a write.
  auto pruning = m_stageLinkJournalChain.run([self, folder, today]() -> QCoro::Task<> {
    auto work = QtConcurrent::run([folder, today] { return tvn::peers::pruneStageLinkJournal(folder, today); });
    const qint64 bytes = co_await work;
    if (self) self->m_journalBytes = bytes;
  });
  try {
    co_await pruning;
  } catch (...) {
  }
}
