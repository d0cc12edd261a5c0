#pragma once
// Offered song versions taken or kept, across the rooms: the download from a
// peer, the swap in the library, the team pointed at the new file, the
// playback caches and the save; the notice button with its dialogs; the team
// choice for peers.

#include "host_rooms.h"
#include "tvn_json.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <qcoro/qcorotask.h>
#include <vector>

class TvnHostFlows;

class TvnSongTakeFlows : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host's flows make their song takes.")

 public:
  TvnSongTakeFlows(TvnHostRooms rooms, TvnHostFlows &flows);

  // Takes the offered version from one of its sources: downloaded, proven by
  // size and SHA-256, put in place with the old file kept until the team, the
  // caches and the save are done. False when it failed; the failure is then
  // recorded in the offer, never thrown.
  QCoro::Task<bool> acceptStageLinkSongOffer(tvn::Json offer);
  // The notice button of the settings: stored cut conflicts resolved, else the
  // pending offers, else the last notice.
  QCoro::Task<> showNextStageLinkNotice();
  // The offers dialog over a copy of the pending list; the chosen answer
  // carried out offer by offer.
  QCoro::Task<> showStageLinkSongOffers(std::vector<tvn::Json> offers);
  // The team choice for peers: stored, told on the page, and a pass with every
  // connected peer when one is shown.
  QCoro::Task<> setStageLinkSelectedTeamIds(QStringList ids);
  // The same four, started from the settings section.
  Q_INVOKABLE void changeStageLinkPeerAddress(const QString &address);
  Q_INVOKABLE void changeStageLinkSelectedTeamIds(const QStringList &ids);
  Q_INVOKABLE void syncAllStageLinkPeers();
  Q_INVOKABLE void openStageLinkNotice();

 private:
  bool ended() const;

  TvnHostRooms m_rooms;
  TvnHostFlows &m_flows;
};
