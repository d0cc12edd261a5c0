#pragma once
// What the host server serves besides its JSON API: the web remote page and
// the media built into the application, the media of the team library, the
// list of library files, and the app downloads with their update page.

#include "http_routes.h"
#include "tvn_http.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

class TvnLogSink;
class TvnRuntimeFolder;
class TvnTeamSource;
class TvnHostServer;

class TvnServedFiles : public QObject {
  Q_OBJECT
 public:
  TvnServedFiles(TvnLogSink &log, TvnRuntimeFolder &runtime, TvnTeamSource &teams, TvnHostServer &server,
                 QObject *parent = nullptr);

  // Rows /api/files, the app downloads, the web remote page and every other path.
  void registerRoutes(TvnRouteTable &routes);

  // A path that matched no route, as received (still percent-encoded): a
  // library file or a built-in asset is served and true given, else nothing is
  // sent and false given.
  QCoro::Task<bool> tryWriteNativeStaticAsset(std::shared_ptr<TvnHttpReply> reply, QByteArray receivedPath);
  // A path relative to the library: served only when it stays inside the
  // library and what it names (following links) is a regular media file.
  QCoro::Task<bool> tryWriteNativeLibraryFile(std::shared_ptr<TvnHttpReply> reply, QString relativePath);
  static bool isNativeLibraryRootRequest(const QString &path);
  // Throws TvnHttpError when no built-in asset has the key.
  static void writeNativeAsset(TvnHttpReply &reply, const QString &key);
  // The web remote page in the host's language.
  static void writeRemotePage(TvnHttpReply &reply);
  static QString contentTypeForAsset(const QString &keyOrPath);
  // The sorted texts of /api/files; throws when a folder cannot be listed.
  QCoro::Task<QStringList> nativeLibraryFiles();

  std::optional<QString> nativeLinuxDebFile() const;
  static std::optional<QString> firstExistingNativeFile(const QList<std::optional<QString>> &candidates);
  // Throws TvnHttpError when the file cannot be opened (nothing sent then).
  static void writeNativeFile(TvnHttpReply &reply, const QString &file, const QByteArray &contentType,
                              const QString &downloadName);
  void writeNativeRemoteApk(TvnHttpReply &reply) const;
  void writeNativeLinuxDeb(TvnHttpReply &reply) const;
  void writeNativeRemoteApkInfo(TvnHttpReply &reply);
  void writeNativeRemoteUpdatePage(TvnHttpReply &reply, const TvnHttpRequest &request) const;

  // The slash-separated form of a path: "." segments and doubled slashes
  // removed, ".." folded; ".." segments that would climb above the start stay.
  static QString normalizePath(const QString &path);

 private:
  TvnLogSink &m_log;
  TvnRuntimeFolder &m_runtime;
  TvnTeamSource &m_teams;
  TvnHostServer &m_server;
};
