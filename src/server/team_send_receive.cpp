/*
 * Moves teams between two devices: the sending side shows a QR code holding a package address, the
 * receiving side scans or types an address and imports what it downloads. Sending makes sure the
 * host server runs, builds the address and its JSON payload, and hands both to a dialog through an
 * offer object. Receiving turns the scanner's answer into a URL, downloads to a temporary file and
 * passes that file to the package importer. Both flows are detached coroutines, so after the waits
 * that precede further use of members they check that the object still exists and has not ended.
 */
#include "tvn_async.h"
#include "team_send_receive.h"

#include "host_server.h"
#include "tvn_paths.h"
#include "log_sink.h"
#include "qr_scanner.h"
#include "team_packages.h"
#include "team_source.h"
#include "tvn_dialog_host.h"
#include "tvn_json.h"

#include <QCoreApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSet>

using tvn::Json;

namespace {
constexpr int kSnackMs = 4000;
}

// --- the offer the send dialog shows ---------------------------------------------

TvnTeamSendOffer::TvnTeamSendOffer(QString payload, QString packageUrl, int teamCount, QObject *parent)
    : QObject(parent), m_payload(std::move(payload)), m_packageUrl(std::move(packageUrl)), m_teamCount(teamCount) {}

// One team gets the bare scan instruction; any other count is put ahead of it, so 3 gives "3 Teams
// sind bereit." followed by the same sentence.
QString TvnTeamSendOffer::instruction() const {
  const QString scan = QCoreApplication::translate("team_send_receive", "Auf dem empfangenden Gerät „Teams empfangen“ öffnen und diesen QR-Code scannen.");
  return m_teamCount == 1 ? scan : QCoreApplication::translate("team_send_receive", "%1 Teams sind bereit. %2").arg(m_teamCount).arg(scan);
}

void TvnTeamSendOffer::copyAddress() {
  if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(m_packageUrl);
  emit addressCopied();
}

// --- the room ------------------------------------------------------------------------

TvnTeamTransfer::TvnTeamTransfer(TvnLogSink &log, TvnHostServer &server, TvnTeamSource &teams,
                                 TvnTeamPackages &packages, QObject *parent)
    : QObject(parent), m_log(log), m_server(server), m_teams(teams), m_packages(packages) {}

// Ids are percent-encoded so that one holding '&' or '=' cannot split the query: "a" and "b&c"
// give "/api/team_package?teamId=a&teamId=b%26c". With `all`, or with no ids, the address carries
// no query, so a caller must rule out an empty selection itself.
QString TvnTeamTransfer::teamPackageUrl(const QString &serverUrl, const QStringList &ids, bool all) {
  QString url = serverUrl;
  if (url.endsWith(QLatin1Char('/'))) url.chop(1);
  url += QStringLiteral("/api/team_package");
  if (all) return url;
  QStringList parameters;
  for (const QString &id : ids)
    parameters << QStringLiteral("teamId=") + QString::fromLatin1(QUrl::toPercentEncoding(id));
  if (!parameters.isEmpty()) url += QLatin1Char('?') + parameters.join(QLatin1Char('&'));
  return url;
}

QString TvnTeamTransfer::teamSenderPayload(const QString &packageUrl, const QString &hostName, int teamCount) {
  Json payload = Json::object();
  payload["type"] = "tenvaro-team-sender";
  payload["version"] = 1;
  payload["url"] = packageUrl.toStdString();
  payload["hostName"] = hostName.toStdString();
  payload["teamCount"] = teamCount;
  return QString::fromUtf8(tvn::jsonToBytes(payload));
}

void TvnTeamTransfer::sendTeams(const QStringList &teamIds) {
  tvn::startDetached(openSendTeamsDialog(teamIds), QStringLiteral("send teams"));
}

void TvnTeamTransfer::receiveTeams() { tvn::startDetached(openReceiveTeamsDialog(), QStringLiteral("receive teams")); }

// The list is taken by value because the coroutine outlives the call that started it.
QCoro::Task<> TvnTeamTransfer::openSendTeamsDialog(QStringList teamIds) {
  QPointer<TvnTeamTransfer> self(this);
  QStringList ids;
  // Trimmed, without blanks or duplicates, in the given order: " a", "a" and "" leave one id. The
  // comparison with the library's size and the team count shown both rely on this.
  for (const QString &given : teamIds) {
    const QString id = given.trimmed();
    if (!id.isEmpty() && !ids.contains(id)) ids << id;
  }
  // Checked ahead of the server start, so an empty selection does not start a server.
  if (m_teams.teams().empty() || ids.isEmpty()) {
    emit snackBar(QCoreApplication::translate("team_send_receive", "Keine Teams zum Senden ausgewählt."), kSnackMs);
    co_return;
  }
  if (!m_server.serverRunning()) {
    auto start = m_server.startServer();
    co_await start;
    if (!self || m_ended) co_return;
  }
  // Asked anew because the start may have failed; the last check below then covers both waits and
  // reports it.
  if (m_server.serverRunning()) {
    auto refresh = m_server.remoteAccess()->refreshQrHostInfo();
    co_await refresh;
    if (!self || m_ended) co_return;
  }
  if (!m_server.serverRunning()) {
    emit snackBar(QCoreApplication::translate("team_send_receive", "Der lokale Transfer-Server konnte nicht starten."), kSnackMs);
    co_return;
  }
  // Taken after the last wait that precedes its use, so the reference is not held while other code
  // could change the list.
  const auto &teams = m_teams.teams();
  const QSet<QString> chosen(ids.begin(), ids.end());
  // Equal size alone is not enough: ids a, b, x against teams a, b, c match in number, but c is
  // not chosen, so the ids are listed.
  const bool all = ids.size() == qsizetype(teams.size()) &&
                   std::all_of(teams.begin(), teams.end(), [&chosen](const TvnTeamPtr &t) { return chosen.contains(t->id); });
  const QString url = teamPackageUrl(m_server.serverUrl(), ids, all);
  // The offer has no parent; it must outlive the dialog that shows it and is released once that
  // closes.
  auto *offer = new TvnTeamSendOffer(teamSenderPayload(url, m_server.hostName(), int(ids.size())), url, int(ids.size()));
  connect(offer, &TvnTeamSendOffer::addressCopied, this,
          [this] { emit snackBar(QCoreApplication::translate("team_send_receive", "Transfer-Adresse kopiert."), kSnackMs); });
  auto dialog = TvnDialogHost::instance().open(QStringLiteral("SendTeamsDialog"),
                                               {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(offer)}});
  // Only the local offer is used from here on, so no check of this object is needed.
  co_await dialog;
  offer->deleteLater();
}

QCoro::Task<std::shared_ptr<QTemporaryFile>> TvnTeamTransfer::downloadTeamPackage(QUrl url) {
  // A set download folder wins; otherwise the file goes to the local data folder, made absolute.
  const QString folder =
      m_downloadFolder.isEmpty() ? QFileInfo(tvn::paths::localDataDir()).absoluteFilePath() : m_downloadFolder;
  auto downloading = tvn::transfer::downloadPackageFile(url, folder, m_limits);
  co_return co_await downloading;
}

QCoro::Task<> TvnTeamTransfer::openReceiveTeamsDialog() {
  QPointer<TvnTeamTransfer> self(this);
  auto *scanner = new TvnQrScannerState;
  scanner->setTitle(QCoreApplication::translate("team_send_receive", "Teams empfangen"));
  scanner->setScanHint(QStringLiteral("QR-Code des sendenden Geräts scannen."));
  scanner->setManualLabel(QCoreApplication::translate("team_send_receive", "Sender-IP oder Adresse"));
  scanner->setManualHint(QStringLiteral("192.168.178.101:8000"));
  scanner->setSubmitLabel(QCoreApplication::translate("team_send_receive", "Team-Paket laden"));
  scanner->setSubmitIcon(QStringLiteral("download"));
  auto page = TvnDialogHost::instance().open(QStringLiteral("RemoteServerScannerPage"),
                                             {{QStringLiteral("viewModel"), QVariant::fromValue<QObject *>(scanner)}});
  const QVariant answer = co_await page;
  // Released ahead of the checks below, so it also goes when this object is gone or the dialog was
  // cancelled.
  scanner->deleteLater();
  // A dialog closed without an answer becomes empty text and ends the flow without a message.
  const QString text = answer.isValid() && !answer.isNull() ? answer.toString() : QString();
  if (!self || m_ended || text.trimmed().isEmpty()) co_return;

  const std::optional<QUrl> uri = normalizeTeamPackageSourceUri(text);
  if (!uri) {
    emit snackBar(QCoreApplication::translate("team_send_receive", "Sender-IP oder Transfer-Adresse ist ungültig."), kSnackMs);
    co_return;
  }
  // Filled by the catch, which covers download and import alike; the report follows after the try
  // block.
  QString failure;
  try {
    m_log.showShortcutNotice(QCoreApplication::translate("team_send_receive", "Team-Paket wird geladen..."));
    auto downloading = downloadTeamPackage(*uri);
    std::shared_ptr<QTemporaryFile> package = co_await downloading;
    if (!self || m_ended) co_return;
    // The package is read from its file; the file goes when the import is over.
    auto importing =
        m_packages.importTeamZipFile(package->fileName(), QStringLiteral("Direkttransfer ") + uri->host(), true);
    co_await importing;
  } catch (const std::exception &error) {
    failure = QString::fromUtf8(error.what());
  }
  // The log is a member, so it is out of reach once this object is gone. An ended transfer still
  // logs the failure but shows no message.
  if (!self || failure.isEmpty()) co_return;
  m_log.appendLog(QStringLiteral("Team-Paket empfangen fehlgeschlagen: ") + failure);
  if (!m_ended) emit snackBar(QCoreApplication::translate("team_send_receive", "Empfangen fehlgeschlagen: %1").arg(failure), kSnackMs);
}
