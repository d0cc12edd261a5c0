#pragma once
// A team's season across the rooms: the new season (confirmation, archive,
// reset, peers, remotes, save), the archive history, the restore and the
// deletion of an archive.

#include "host_rooms.h"
#include "tvn_team.h"

#include <QObject>
#include <QQmlEngine>
#include <optional>
#include <qcoro/qcorotask.h>

class TvnHostFlows;
struct TvnSeasonArchive;

class TvnSeasonFlows : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host's flows make their season flows.")

 public:
  TvnSeasonFlows(TvnHostRooms rooms, TvnHostFlows &flows);

  // The new-season confirmation for the team, then the archive and reset.
  QCoro::Task<> startNewSeason(TvnTeamPtr team);
  // Archives the team's season and resets it to the new label and start;
  // reports its own failures and never throws. With `sourceName` (a peer's
  // reset) missing songs are allowed, `teamModified` is kept and the peers
  // are not told.
  QCoro::Task<> archiveAndResetSeason(TvnTeamPtr team, bool announce, QString newSeasonLabel, double newSeasonEpoch,
                                      std::optional<QString> archiveLabel = std::nullopt,
                                      std::optional<QString> sourceName = std::nullopt);
  // The team's archive history; a restore chosen there runs before it completes.
  QCoro::Task<> showSeasonHistory(TvnTeamPtr team);
  // Brings the archived season back into the entry's team (its current season
  // archived first); reports its own outcome and never throws.
  QCoro::Task<> restoreSeasonArchive(TvnSeasonArchive entry);
  // Asks, then deletes the archive from this device; true when it went.
  QCoro::Task<bool> deleteSeasonArchive(TvnSeasonArchive entry);
  // The same, started from QML for a team by its id.
  Q_INVOKABLE void openNewSeason(const QString &teamId);
  Q_INVOKABLE void openSeasonHistory(const QString &teamId);

 private:
  bool ended() const;

  TvnHostRooms m_rooms;
  TvnHostFlows &m_flows;
};
