// The standalone transfers between the device and its host, each written top
// to bottom: the step after a connection, the download offer and download,
// the upload offer and upload, and the hold that keeps the device copy from
// replacing what the offers compare.

#include "remote_flows.h"

#include "remote_connection.h"
#include "remote_mirror.h"
#include "remote_package_upload.h"
#include "remote_screens.h"
#include "remote_standalone.h"
#include "local_state_file.h"
#include "tvn_async.h"
#include "tvn_pickers.h"

#include <QCoreApplication>
#include <QUrlQuery>
#include <algorithm>
#include <stdexcept>

using tvn::Json;

namespace {

// An offer's single-flight flag, set while it lives and cleared on every way out.
class RunningFlag {
 public:
  using Setter = void (TvnRemoteStandalone::*)(bool);
  RunningFlag(TvnRemoteStandalone &room, Setter set) : m_room(&room), m_set(set) { (room.*set)(true); }
  ~RunningFlag() {
    if (m_room) (m_room.data()->*m_set)(false);
  }
  RunningFlag(const RunningFlag &) = delete;
  RunningFlag &operator=(const RunningFlag &) = delete;

 private:
  QPointer<TvnRemoteStandalone> m_room;
  Setter m_set;
};

}  // namespace

// While one lives the device copy waits; the last one gone writes a copy
// that was asked for meanwhile, from the mirror as it is then.
struct TvnRemoteFlows::SnapshotHold {
  explicit SnapshotHold(TvnRemoteFlows *owner) : flows(owner) {}
  SnapshotHold(const SnapshotHold &) = delete;
  SnapshotHold &operator=(const SnapshotHold &) = delete;
  QPointer<TvnRemoteFlows> flows;
  ~SnapshotHold() {
    if (flows) flows->releaseSnapshot();
  }
};

std::shared_ptr<TvnRemoteFlows::SnapshotHold> TvnRemoteFlows::holdSnapshot() {
  ++m_snapshotHolds;
  return std::make_shared<SnapshotHold>(this);
}

void TvnRemoteFlows::releaseSnapshot() {
  if (--m_snapshotHolds > 0 || !m_snapshotDeferred) return;
  m_snapshotDeferred = false;
  if (!m_connection.ended()) startRemoteTeamsLocalSnapshot();
}

void TvnRemoteFlows::skipCopyAfterFailedTransfer() {
  // The device copy of this team list would replace what the failed
  // transfer was to settle: the device's unsent edits, or the records whose
  // music did not come. It waits for a later list or a transfer that works,
  // so the next connection offers the same again.
  m_copySkippedAt = m_connection.lastTeamsTs();
  m_snapshotDeferred = false;
}

// The download writes its own copy, the upload's team fetch brings a new
// list: either copies again.
void TvnRemoteFlows::transferSucceeded() { m_copySkippedAt.reset(); }

QCoro::Task<> TvnRemoteFlows::offerConnectedStandaloneTransfers() {
  QPointer<TvnRemoteFlows> self(this);
  const int generation = m_connection.connectionGeneration();
  auto shown = [&] { return self && !m_connection.ended(); };
  // A new connection: an offer put off on the last one may come again.
  m_dismissedOfferIds.reset();
  emit m_standalone.connectedTransfersDue();
  bool uploaded = false;
  if (shown() && m_connection.connected()) {
    try {
      auto offering = offerStandaloneUploadIfNewer();
      uploaded = co_await offering;
    } catch (const std::exception &error) {
      // Told where the user answered the question; the download offer of
      // this connection is not made.
      if (!self) co_return;
      skipCopyAfterFailedTransfer();
      if (shown())
        m_screens.showRemoteNotice(QCoreApplication::translate("remote_standalone_flows", "Standalone-Stand konnte nicht gesendet werden: %1").arg(QString::fromUtf8(error.what())));
      co_return;
    }
  }
  if (!shown() || m_connection.connectionGeneration() != generation || !m_connection.connected() || uploaded ||
      m_mirror.teams().empty())
    co_return;
  if (!m_standalone.serverTeamsChangedForStandalone(m_mirror.teams())) co_return;
  // The copy of this connection waits for the download offer as well.
  auto offering = [](TvnRemoteFlows *flows, std::shared_ptr<SnapshotHold> hold) -> QCoro::Task<> {
    auto offer = flows->offerStandaloneTeamDownload();
    co_await offer;
  };
  tvn::startDetached(offering(this, holdSnapshot()), QStringLiteral("Standalone-Download"));
}

QCoro::Task<bool> TvnRemoteFlows::offerStandaloneUploadIfNewer() {
  if (m_standalone.uploadOfferRunning() || !m_connection.hostSet() || !m_connection.connected()) co_return false;
  const std::optional<Json> document = m_standalone.loadRemoteStandaloneState();
  if (!document) co_return false;
  const double marker = TvnRemoteStandalone::remoteStateMarker(*document);
  const double hostTeamsTs = m_connection.lastTeamsTs();
  const bool newer = marker > 0 && (hostTeamsTs <= 0 || marker > hostTeamsTs);
  const bool different = TvnRemoteStandalone::localStandaloneDiffersFromServer(*document, m_mirror.teams());
  if (!newer && !different) co_return false;

  QPointer<TvnRemoteFlows> self(this);
  const RunningFlag running(m_standalone, &TvnRemoteStandalone::setUploadOfferRunning);
  auto shown = [&] { return self && !m_connection.ended(); };
  const Json &teams = document->contains("teams") ? document->at("teams") : Json();
  const int count = teams.is_array() ? int(teams.size()) : 0;
  if (!shown() || count < 1) co_return false;

  TvnConfirmRequest request;
  request.title = QCoreApplication::translate("remote_standalone_flows", "Standalone-Änderungen gefunden");
  request.message = newer ? QCoreApplication::translate("remote_standalone_flows", "Auf diesem Gerät liegt ein neuerer Standalone-Stand mit %1 Teams. Auf den Server übertragen?").arg(count)
                          : QCoreApplication::translate("remote_standalone_flows", "Der Standalone-Stand auf diesem Gerät unterscheidet sich vom Server. Auf den Server übertragen?");
  request.cancelLabel = QCoreApplication::translate("remote_standalone_flows", "Server behalten");
  request.confirmLabel = QCoreApplication::translate("remote_standalone_flows", "Auf Server übertragen");
  request.confirmAccentGreen = true;
  auto asking = TvnDialogService::instance().confirm(request);
  const bool yes = co_await asking;
  if (!self || !yes) co_return false;

  auto uploading = uploadStandaloneTeamPackage(*document);
  co_await uploading;
  if (!self) co_return true;
  transferSucceeded();
  auto fetching = fetchTeamsSnapshot();
  co_await fetching;
  if (!self) co_return true;
  if (m_connection.lastTeamsTs() > 0)
    m_connection.device().preferences->setDouble(TvnRemoteStandalone::kTeamsTsKey, m_connection.lastTeamsTs());
  if (shown()) m_screens.showRemoteNotice(QCoreApplication::translate("remote_standalone_flows", "Standalone-Stand auf Server übertragen"));
  co_return true;
}

QCoro::Task<> TvnRemoteFlows::uploadStandaloneTeamPackage(Json document) {
  if (!m_connection.hostSet()) co_return;
  const QUrl url = m_connection.api(QStringLiteral("/api/team_package_import"));
  const QString name = m_connection.remoteName();
  auto building = m_standalone.buildRemoteStandaloneTeamPackage(std::move(document));
  const TvnStandalonePackage package = co_await building;
  tvn::remote::FileUpload upload;
  upload.url = url;
  upload.path = package.file->fileName();
  upload.headers = {{"x-tenvaro-source", (name.isEmpty() ? QStringLiteral("Standalone Remote") : name).toUtf8()},
                    {"x-tenvaro-team-count", QByteArray::number(package.teamCount)}};
  auto posting = tvn::remote::postFile(std::move(upload));
  const tvn::remote::UploadAnswer answer = co_await posting;
  if (answer.status < 200 || answer.status > 299)
    throw std::runtime_error(("HTTP " + QString::number(answer.status) + ": " + QString::fromUtf8(answer.body)).toStdString());
}

QCoro::Task<> TvnRemoteFlows::offerStandaloneTeamDownload() {
  if (m_standalone.downloadOfferRunning() || !m_connection.hostSet() || !m_connection.connected()) co_return;
  QPointer<TvnRemoteFlows> self(this);
  const RunningFlag running(m_standalone, &TvnRemoteStandalone::setDownloadOfferRunning);
  auto fetching = fetchTeamsSnapshot();
  co_await fetching;
  if (!self || m_connection.ended() || m_mirror.teams().empty()) co_return;
  QStringList initial = m_connection.device().preferences->getStringList(TvnRemoteStandalone::kSelectionKey).value_or(QStringList());
  if (initial.isEmpty())
    for (const TvnTeamPtr &team : m_mirror.teams()) initial << team->id;
  const std::vector<TvnTeamPtr> offered = m_mirror.teams();
  auto picking = m_pickTeams(offered, initial, m_mirror.hostName());
  const std::optional<QStringList> chosen = co_await picking;
  if (!self) co_return;
  if (!chosen || chosen->isEmpty()) {
    // Put off: a change of the host's teams asks again only for a team the
    // user has not been shown yet.
    QSet<QString> ids = m_dismissedOfferIds.value_or(QSet<QString>());
    for (const TvnTeamPtr &team : offered) ids.insert(team->id);
    m_dismissedOfferIds = std::move(ids);
    co_return;
  }
  m_dismissedOfferIds.reset();
  auto downloading = downloadStandaloneTeamPackage(*chosen);
  co_await downloading;
}

QCoro::Task<> TvnRemoteFlows::downloadStandaloneTeamPackage(QSet<QString> teamIds) {
  // A set has no order of its own: the ids go in plain text order.
  QStringList ordered(teamIds.begin(), teamIds.end());
  ordered.sort();
  auto downloading = downloadStandaloneTeamPackage(std::move(ordered));
  co_await downloading;
}

QCoro::Task<> TvnRemoteFlows::downloadStandaloneTeamPackage(QStringList teamIds) {
  if (!m_connection.hostSet() || teamIds.isEmpty()) co_return;
  QStringList ids;
  for (const QString &id : teamIds)
    if (const QString trimmed = id.trimmed(); !trimmed.isEmpty() && !ids.contains(trimmed)) ids << trimmed;
  if (ids.isEmpty()) co_return;
  QPointer<TvnRemoteFlows> self(this);
  auto shown = [&] { return self && !m_connection.ended(); };
  m_connection.setLoading(true);

  QString failure;
  try {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("cid"), m_connection.remoteId());
    query.addQueryItem(QStringLiteral("cname"), m_connection.remoteName());
    query.addQueryItem(QStringLiteral("native"), QStringLiteral("1"));
    for (const QString &id : ids) query.addQueryItem(QStringLiteral("teamId"), id);
    const QUrl url = m_connection.api(QStringLiteral("/api/team_package"), query);
    std::shared_ptr<QTemporaryFile> file;
    try {
      auto fetching = tvn::transfer::downloadPackageFile(url, m_connection.device().dataRoot, m_downloadLimits);
      file = co_await fetching;
    } catch (const tvn::transfer::HttpStatusError &error) {
      throw std::runtime_error("HTTP " + std::to_string(error.status()));
    }
    if (!self) co_return;

    // The selection and the host's stamp go first and come back when the
    // import fails; the import itself is all or none. No device copy runs
    // in between: it would take the new selection before the teams are here.
    const std::shared_ptr<TvnPreferenceStore> preferences = m_connection.device().preferences;
    const std::optional<QStringList> oldSelection = preferences->getStringList(TvnRemoteStandalone::kSelectionKey);
    const std::optional<double> oldTeamsTs = preferences->getDouble(TvnRemoteStandalone::kTeamsTsKey);
    const auto hold = holdSnapshot();
    TvnStandaloneImport imported;
    try {
      QStringList sorted = ids;
      sorted.sort();
      if (!preferences->setStringList(TvnRemoteStandalone::kSelectionKey, sorted))
        throw std::runtime_error("Standalone-Auswahl nicht speicherbar");
      if (m_connection.lastTeamsTs() > 0 &&
          !preferences->setDouble(TvnRemoteStandalone::kTeamsTsKey, m_connection.lastTeamsTs()))
        throw std::runtime_error("Standalone-Stand nicht speicherbar");
      TvnStandaloneDownloadFinish finish{copySource(), QSet<QString>(ids.begin(), ids.end()),
                                         tvn::state::backupTimestamp(m_connection.device().clock->now())};
      auto importing =
          m_standalone.importStandaloneTeamPackageFile(file->fileName(), m_connection.remoteName(), std::move(finish));
      imported = co_await importing;
    } catch (...) {
      if (oldSelection) preferences->setStringList(TvnRemoteStandalone::kSelectionKey, *oldSelection);
      else preferences->remove(TvnRemoteStandalone::kSelectionKey);
      if (oldTeamsTs) preferences->setDouble(TvnRemoteStandalone::kTeamsTsKey, *oldTeamsTs);
      else preferences->remove(TvnRemoteStandalone::kTeamsTsKey);
      throw;
    }
    file.reset();
    if (!self) co_return;
    m_standalone.setStandaloneTeamIds(QSet<QString>(ids.begin(), ids.end()));
    if (shown())
      m_screens.showRemoteNotice(
          imported.teamCount == 1
              ? QCoreApplication::translate("remote_standalone_flows", "1 Team für Standalone geladen")
              : QCoreApplication::translate("remote_standalone_flows", "%1 Teams für Standalone geladen").arg(imported.teamCount));
  } catch (const std::exception &error) {
    failure = QString::fromUtf8(error.what());
  }
  if (!self) co_return;
  if (failure.isEmpty()) transferSucceeded();
  else skipCopyAfterFailedTransfer();
  if (!shown()) co_return;
  if (!failure.isEmpty()) m_screens.showRemoteNotice(QCoreApplication::translate("remote_standalone_flows", "Teams konnten nicht geladen werden: %1").arg(failure));
  m_connection.setLoading(false);
}
