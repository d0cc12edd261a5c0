#pragma once
// The team packages room: teams with their music as one zip, written into the
// Downloads folder with a progress notice or built in memory for another
// device, and read back with a preview, a merge by team key and marker, and
// the media put in place only after the whole package read cleanly.

#include "http_routes.h"
#include "tvn_json.h"
#include "tvn_team.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

class TvnLogSink;
class TvnLocalStateSource;
class TvnTeamSource;
class TvnExportProgressSink;
class TvnTeamImportTarget;
namespace tvn::zip {
class CheckedReader;
}

struct TvnTeamPackage {
  QByteArray bytes;
  int fileCount = 0;
  int teamCount = 0;
};

struct TvnTeamImportPreview {
  int teamCount = 0;
  QStringList newTeamNames;
  QStringList updatedTeamNames;
  int mediaFileCount = 0;
  int newFileCount = 0;
  int replacedFileCount = 0;
  qint64 mediaBytes = 0;
  QStringList mediaFileNames;
  // What the preview dialog is given.
  QVariantMap toVariant() const;
};

class TvnTeamPackages : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The host page makes its team packages room.")
  Q_PROPERTY(bool exportRunning READ exportRunning NOTIFY exportRunningChanged)

 public:
  TvnTeamPackages(TvnLogSink &log, TvnLocalStateSource &store, TvnTeamSource &teams, TvnExportProgressSink &progress,
                  TvnTeamImportTarget &target, QObject *parent = nullptr);
  ~TvnTeamPackages() override;

  // Rows 10 and 11 of the route table; `registerCaller` registers a remote.
  void registerRoutes(TvnRouteTable &routes, std::function<void(const TvnHttpRequest &)> registerCaller);

  // --- export ---------------------------------------------------------------
  // No ids: all teams; ids (even none): that selection.
  QCoro::Task<> exportTeamZip(std::optional<QStringList> teamIds = std::nullopt);
  Q_INVOKABLE void exportAllTeams();
  Q_INVOKABLE void exportTeams(const QStringList &teamIds);
  QCoro::Task<TvnTeamPackage> buildTeamPackage(std::optional<QStringList> teamIds);
  static QString localExportDir();
  static std::optional<QString> platformDownloadDir();

  // --- import ---------------------------------------------------------------
  QCoro::Task<> importTeamZip();
  Q_INVOKABLE void importTeamZipFromPicker();
  QCoro::Task<> importTeamZipFromPath(QString path);
  // {"ok": true, "teamCount": n, "fileCount": m}, or {"ok": false, "cancelled": true};
  // failures are thrown to the caller.
  QCoro::Task<tvn::Json> importTeamZipBytes(QByteArray bytes, QString sourceLabel, bool confirm = true);
  // The same for a package kept in a file (a downloaded one): read from the
  // file, never whole into memory.
  QCoro::Task<tvn::Json> importTeamZipFile(QString path, QString sourceLabel, bool confirm = true);
  TvnTeamImportPreview buildTeamImportPreview(const std::vector<tvn::Json> &incoming, int mediaCount, qint64 byteTotal,
                                              int existingCount, const QStringList &mediaPaths) const;
  // True: import; false: cancel; none: dismissed.
  QCoro::Task<std::optional<bool>> showTeamImportPreviewDialog(TvnTeamImportPreview preview);
  Q_INVOKABLE static QString formatByteSize(qint64 bytes);

  // --- an old installation's folder (legacy_import.cpp) ---------------------
  // Picks the folder, imports its teams and their music, reports; never throws.
  QCoro::Task<> importLegacyTenvaroFolder();
  Q_INVOKABLE void importLegacyFolder();
  QCoro::Task<> importLegacyFolderFromPath(QString oldFolder);
  // Blocking: call from a worker.
  static std::optional<QString> findLegacyConfigFile(const QString &oldFolder);
  static std::optional<QString> findLegacyLibraryDir(const QString &oldFolder, const QString &configFile);
  static std::optional<QString> resolveLegacyLibraryFile(const QString &reference, const QString &oldFolder,
                                                         const QString &configFile,
                                                         const std::optional<QString> &libraryDir);
  // Every text with a media extension anywhere in `value`, first found first.
  static void collectLegacyLibraryRefs(const tvn::Json &value, QStringList &refs);

  // The package document merged onto the local teams by team key and marker.
  struct LocalSide {
    std::vector<TvnTeamPtr> teams;
    std::optional<QString> currentId;
    QString hostName;
    std::optional<double> lastTeamsTs;
    std::optional<double> lastServerTs;
  };
  static tvn::Json mergeImportedTeamState(const tvn::Json &document, const LocalSide &local);
  static QString teamKey(const tvn::Json &team);

  void end();
  bool exportRunning() const { return m_exportRunning; }

 signals:
  void exportRunningChanged();
  void snackBar(const QString &text, int durationMs);

 private:
  friend struct TvnTestAccess;
  struct Build;
  QCoro::Task<std::shared_ptr<Build>> prepareBuild(std::optional<QStringList> teamIds);
  QCoro::Task<> attachAll(std::shared_ptr<Build> build);
  QCoro::Task<tvn::Json> importCommon(std::function<std::shared_ptr<tvn::zip::CheckedReader>()> open,
                                      QString sourceLabel, QString cancelLabel, bool confirm, bool fromPath);
  void setExportRunning(bool running);

  TvnLogSink &m_log;
  TvnLocalStateSource &m_store;
  TvnTeamSource &m_teams;
  TvnExportProgressSink &m_progress;
  TvnTeamImportTarget &m_target;
  bool m_ended = false;
  bool m_exportRunning = false;
  // Seen by workers: the page went, so long writes stop.
  std::shared_ptr<std::atomic_bool> m_stop = std::make_shared<std::atomic_bool>(false);
  // Progress reports from the worker count only for the export that sent them.
  int m_exportGeneration = 0;
};
