#include "remote_wiring.h"

#include "remote_control_center.h"
#include "remote_flows.h"
#include "tenvaro_android_native_remote_page_state.h"
#include "tvn_async.h"

namespace tvn::remote {

void wireRooms(TenvaroAndroidNativeRemotePageState &page) {
  TvnRemoteConnection *connection = page.connection();
  TvnRemoteMirror *mirror = page.mirror();
  TvnRemoteStandalone *standalone = page.standalone();
  TvnRemoteFlows *flows = page.flows();
  TvnRemoteActions *actions = page.actions();
  TvnRemoteScreens *screens = page.screens();

  // The poll timer's shot is a poll.
  QObject::connect(connection, &TvnRemoteConnection::pollDue, flows,
                   [flows] { tvn::startDetached(flows->pollState(), QStringLiteral("Status-Abfrage")); });
  // A command is followed by a poll; its notices are the screens'.
  QObject::connect(actions, &TvnRemoteActions::pollWanted, flows,
                   [flows] { tvn::startDetached(flows->pollState(), QStringLiteral("Status-Abfrage")); });
  QObject::connect(actions, &TvnRemoteActions::remoteNotice, screens, &TvnRemoteScreens::showRemoteNotice);
  // The screens list the teams kept on this device.
  QObject::connect(standalone, &TvnRemoteStandalone::standaloneTeamIdsChanged, mirror,
                   [mirror, standalone] { mirror->setDeviceSelection(standalone->standaloneTeamIds()); });
  // The control center's package buttons are the standalone transfers.
  page.controlCenter()->setStandaloneTransfer(
      {[flows] { return flows->offerStandaloneTeamDownload(); },
       [flows](QSet<QString> ids) { return flows->downloadStandaloneTeamPackage(std::move(ids)); },
       [flows](tvn::Json document) { return flows->uploadStandaloneTeamPackage(std::move(document)); }});
}

}  // namespace tvn::remote
