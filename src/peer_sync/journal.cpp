// The peer-sync journal: one JSON line per step of an event's life, in a file
// per local day. Write-only; it is there to tell later what hosts exchanged.

#include "peer_sync.h"

#include "tvn_paths.h"
#include "log_sink.h"
#include "tvn_preferences.h"
#include "tvn_clock.h"
#include "tvn_files.h"

#include <QDir>
#include <QtConcurrent>
#include <qcoro/qcorofuture.h>

using tvn::Json;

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
    const QString folder = tvn::paths::localDataDir() + QStringLiteral("/vozad_idod_logs");
    const QString file = folder + QStringLiteral("/vozad_idod_") + QString::number(now.date().year()) +
                         now.toString(QStringLiteral("-MM-dd")) + QStringLiteral(".jsonl");

    auto field = [&copy](const char *key) {
      const auto it = copy.find(key);
      return it == copy.end() ? Json(nullptr) : *it;
    };
    Json line = Json::object();
    line["time"] = tvnIsoLocal(micros).toStdString();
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
    QByteArray bytes = tvn::jsonToBytes(line);
    bytes.append('\n');

    auto work1 = QtConcurrent::run([folder, file, bytes]() -> QString {
      try {
        if (!QDir().mkpath(folder)) return QStringLiteral("Ordner nicht anlegbar: ") + folder;
        tvn::files::appendToFile(file, bytes);
      } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
      }
      return {};
    });
    const QString error = co_await work1;
    if (self && !error.isEmpty())
      self->m_log.appendLog(QStringLiteral("Stage-Link-Journal konnte nicht geschrieben werden: ") + error);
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
