#pragma once
// A sync pass with one peer: what single events could not carry (a host that
// was off, a season that moved on, cuts one side lacks, songs that differ) is
// repaired from the peer's whole state, then the outbox goes out.

#include "host_rooms.h"
#include "tvn_json.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class TvnHostFlows;

class TvnSyncPassFlows : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host's flows make their sync passes.")

 public:
  TvnSyncPassFlows(TvnHostRooms rooms, TvnHostFlows &flows);

  // One pass with one peer (the last entered one when none is given): seasons
  // brought into line, cuts merged both ways, the peer's songs made offers,
  // then the outbox sent.
  QCoro::Task<> runStageLinkSync(bool manual = false, std::optional<QString> peerAddress = std::nullopt);
  // A manual pass with every connected peer in turn ("Jetzt synchronisieren").
  QCoro::Task<> runAllStageLinkSync();
  tvn::Json localStageLinkTeamMap() const;
  static tvn::Json stageLinkTeamMapFromJson(const tvn::Json &teams);
  static tvn::Json stageLinkTeamMapFromJson(tvn::Json &&teams);
  static bool stageLinkStateIsMobile(const tvn::Json &state);
  static QStringList stageLinkSelectedTeamIdsFromState(const tvn::Json &state);

 private:
  bool ended() const;

  TvnHostRooms m_rooms;
  TvnHostFlows &m_flows;
};
