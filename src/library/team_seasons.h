#pragma once
// The season archives room: writes a team's songs, extra tracks and cuts into
// a zip in the data folder and records it in the archive index; reads an
// archive back for a restore through the checked zip reader, putting its songs
// into the library all or none; deletes archives. The steps that change the
// team, save and tell peers and remotes are the host's season flows.

#include "tvn_json.h"
#include "tvn_season_archive.h"
#include "tvn_team.h"

#include <QObject>
#include <QQmlEngine>
#include <atomic>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class TvnLogSink;
class TvnTeamLibrary;
class TvnExportProgressSink;

class TvnTeamSeasons : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its season archives room.")

 public:
  TvnTeamSeasons(TvnLogSink &log, TvnTeamLibrary &library, TvnExportProgressSink &progress, QObject *parent = nullptr);
  ~TvnTeamSeasons() override;

  // How many archives the index holds for a team.
  Q_INVOKABLE int archiveCountFor(const QString &teamId) const;

  // Writes the team's season into a new zip, appends its index entry and saves
  // the index. None when the team has no season content. Throws (German text)
  // when songs are missing and that is not allowed, or the zip cannot be written.
  QCoro::Task<std::optional<TvnSeasonArchive>> createSeasonArchive(TvnTeamPtr team, QString label,
                                                                   bool allowMissingMedia = false);

  // Reads the archive of `entry` through the checked reader: its team data and
  // its songs, which are put into the library once everything read cleanly.
  // Gives the archived team data; throws "Archivdatei wurde nicht gefunden",
  // a reading failure, or "Teamdaten fehlen im Saisonarchiv" (the songs then
  // stay in the library).
  QCoro::Task<tvn::Json> unpackSeasonArchive(TvnSeasonArchive entry);

  // Deletes the archive's zip, unless another entry of the index names the
  // same file, and removes every entry with its id. Throws when the file
  // cannot be deleted; the entry then stays.
  QCoro::Task<> removeSeasonArchive(TvnSeasonArchive entry);

  // At boot: what archive writes cut short by the end of the process left in
  // the archive folders (temporary files, and empty archives the index does
  // not name) is removed; each removal is logged.
  QCoro::Task<> removeLeftoverArchiveFiles();

  // The folder of a team's archives and an archive's file name.
  static QString seasonArchiveFolder(const QString &teamId);
  static QString seasonArchiveFileName(const QString &teamName, const QString &label, const QDateTime &at);

  void end();

 private:
  friend struct TvnTestAccess;
  TvnLogSink &m_log;
  TvnTeamLibrary &m_library;
  TvnExportProgressSink &m_progress;
  bool m_ended = false;
  // Seen by workers: the page went, so a long write stops.
  std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
};

namespace tvn::library {
// The date line of an archive in the history: "03.03.2025 · 12 Cuts · 2 Einspieler".
QString seasonArchiveDetails(const TvnSeasonArchive &archive);
}  // namespace tvn::library
