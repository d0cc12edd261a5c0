#pragma once
// An imported team package lands on the host: merged onto the teams of this
// moment and applied in the same step (the media are in place already), so an
// edit or a second import made while the media were written is kept; then
// saved with a timestamped backup and the current team's audio prepared.

#include "host_rooms.h"
#include "team_import_target.h"

#include <qcoro/qcorotask.h>

class TvnHostFlows;

class TvnPackageFlows : public TvnTeamImportTarget {
 public:
  TvnPackageFlows(TvnHostRooms rooms, TvnHostFlows &flows);

  void applyTeamImport(const tvn::Json &document, const QString &source) override;
  QCoro::Task<> finishTeamImport() override;
  QCoro::Task<> documentWritesSettled() override;
  bool documentWritesIdle() const override;

 private:
  TvnHostRooms m_rooms;
  TvnHostFlows &m_flows;
};
