// Files the host serves. Every path from outside is normalised, checked for
// ".." and decoded exactly once before it comes near the disk; library files
// are served only as regular media files, streamed from the disk.

#include "served_files.h"
#include "web_remote_texts.h"

#include "host_server.h"
#include "tvn_paths.h"
#include "log_sink.h"
#include "runtime_folder.h"
#include "team_library.h"
#include "team_source.h"
#include "tvn_json.h"
#include "tvn_worker.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <algorithm>

using tvn::Json;

namespace {

// Turns request paths into replies: built-in assets read from the Qt resource tree, library media
// and app packages sent from disk, and JSON or HTML bodies built in memory. registerRoutes is the
// way in; its fixed-path handlers call one writer each, while the catch-all row goes through
// tryWriteNativeStaticAsset, which looks in the library on disk first and then among the built-in
// assets. Library lookups and folder listings run on a worker and are awaited. Files are opened
// before the reply is filled in, so a false result or a thrown TvnHttpError leaves the reply free
// for another answer.
const QString kApkName = QStringLiteral("Tenvaro-Android.apk");
// Top folder of the built-in assets, without the ":/" that writeNativeAsset puts in front of a
// key.
const QString kAssetRoot = QStringLiteral("tenvaro_runtime");

// Looks at the last path segment only, so a dot in a folder name does not count: "/a.b/Clip.MP4"
// gives ".mp4", "/a.b/clip" gives an empty string. The dot stays in the result, as
// contentTypeForAsset compares with it.
QString lowerExtension(const QString &path) {
  const QString name = path.section(QLatin1Char('/'), -1);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot).toLower();
}

// Control characters (NUL among them) name no file anyone meant.
bool hasControlCharacters(const QString &text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QString htmlEscaped(const QString &text) { return text.toHtmlEscaped(); }

// A quoted-string of a header parameter.
QByteArray quotedHeaderParameter(const QString &text) {
  QByteArray out = "\"";
  for (const char c : text.toUtf8()) {
    // A quote or backslash gets a backslash in front, or it would end the quoted string early.
    // Working on single UTF-8 bytes is fine here, because the bytes of a multi-byte character are
    // all 0x80 or above and cannot equal either sign.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

void answerText(TvnHttpReply &reply, int status, const QString &text) {
  reply.status = status;
  reply.setHeader("Content-Type", "text/plain; charset=utf-8");
  reply.send(text.toUtf8());
}

// Every file below `root`, relative to it with "/" separators. Throws when
// the folder cannot be read.
QStringList filesBelow(const QString &root) {
  QStringList out;
  const QDir base(root);
  // Asked first because QDirIterator reports no error: an unreadable folder would otherwise look
  // like an empty one.
  if (!base.isReadable()) throw TvnHttpError(QStringLiteral("Ordner nicht lesbar: ") + root);
  // Hidden files are listed too. Without the FollowSymlinks flag the iterator does not descend
  // into linked folders, so a link back to a parent cannot make it run in circles.
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) out << base.relativeFilePath(it.next());
  return out;
}

}  // namespace

// Keeps plain references, so all four objects must outlive this one. TvnHostServer passes itself
// while it is still being constructed, so nothing may be called on m_server here.
TvnServedFiles::TvnServedFiles(TvnLogSink &log, TvnRuntimeFolder &runtime, TvnTeamSource &teams, TvnHostServer &server,
                               QObject *parent)
    : QObject(parent), m_log(log), m_runtime(runtime), m_teams(teams), m_server(server) {}

QString TvnServedFiles::normalizePath(const QString &path) { return tvn::library::normalizePosixPath(path); }

// The folders of the library that may be asked for directly below "/". The comparison minds case,
// and each prefix ends in a slash: "/Teams/a.jpg" matches, "/Teams" and "/TeamsOld/a.jpg" do not.
bool TvnServedFiles::isNativeLibraryRootRequest(const QString &path) {
  static const QStringList prefixes{QStringLiteral("/Teams/"),  QStringLiteral("/teams/"), QStringLiteral("/Countmaster/"),
                                    QStringLiteral("/Sally/"),  QStringLiteral("/Tabata/"), QStringLiteral("/TeamIcons/")};
  return std::any_of(prefixes.begin(), prefixes.end(), [&](const QString &p) { return path.startsWith(p); });
}

// Goes by the extension alone, in any case, and never looks at the content; "Clip.JPEG" gives
// image/jpeg. An extension not listed, or none, gives application/octet-stream.
QString TvnServedFiles::contentTypeForAsset(const QString &keyOrPath) {
  const QString ext = lowerExtension(keyOrPath);
  if (ext == QLatin1String(".html")) return QStringLiteral("text/html; charset=utf-8");
  if (ext == QLatin1String(".css")) return QStringLiteral("text/css; charset=utf-8");
  if (ext == QLatin1String(".js")) return QStringLiteral("application/javascript; charset=utf-8");
  if (ext == QLatin1String(".json")) return QStringLiteral("application/json; charset=utf-8");
  if (ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg")) return QStringLiteral("image/jpeg");
  if (ext == QLatin1String(".png")) return QStringLiteral("image/png");
  if (ext == QLatin1String(".svg")) return QStringLiteral("image/svg+xml");
  if (ext == QLatin1String(".mp4")) return QStringLiteral("video/mp4");
  if (ext == QLatin1String(".ttf")) return QStringLiteral("font/ttf");
  return QStringLiteral("application/octet-stream");
}

void TvnServedFiles::writeNativeAsset(TvnHttpReply &reply, const QString &key) {
  const QString resource = QStringLiteral(":/") + key;
  QFile asset(resource);
  // A resource folder exists in the tree as well but is no file, and an empty key would name the
  // root of the tree; both are turned down like a missing asset. The throw comes before the reply
  // is touched, which lets tryWriteNativeStaticAsset turn it into a plain false.
  if (key.isEmpty() || !QFileInfo(resource).isFile() || !asset.open(QIODevice::ReadOnly))
    throw TvnHttpError(QStringLiteral("Asset nicht gefunden: ") + key);
  const QByteArray bytes = asset.readAll();
  reply.setHeader("Content-Type", contentTypeForAsset(key).toUtf8());
  reply.send(bytes);
}

// Unlike the other assets, the template passes through localizedRemotePage before it is sent. It
// is read and localized again for each request; nothing is kept here.
void TvnServedFiles::writeRemotePage(TvnHttpReply &reply) {
  QFile page(QStringLiteral(":/") + kAssetRoot + QStringLiteral("/templates/index.html"));
  if (!page.open(QIODevice::ReadOnly)) throw TvnHttpError(QStringLiteral("Asset nicht gefunden: templates/index.html"));
  reply.setHeader("Content-Type", contentTypeForAsset(QStringLiteral("index.html")).toUtf8());
  reply.send(tvn::server::localizedRemotePage(page.readAll()));
}

// Takes its arguments by value, because they must live as long as the coroutine does. It uses no
// member of the object after the await, so it needs no QPointer, but its caller does.
QCoro::Task<bool> TvnServedFiles::tryWriteNativeLibraryFile(std::shared_ptr<TvnHttpReply> reply, QString relativePath) {
  // Must come before normalising, so that backslash segments are folded as well: "a\..\..\b" is
  // read as "a/../../b", becomes "../b" and is refused below.
  relativePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QString normalized = normalizePath(relativePath);
  // Once folded, ".." can remain only at the front, so looking at the start is enough: "a/../b"
  // has become "b" and passes, "a/../../b" has become "../b" and does not. "." would be the
  // library folder itself, and a leading slash an absolute path.
  if (normalized == QLatin1String(".") || normalized == QLatin1String("..") ||
      normalized.startsWith(QLatin1String("../")) || normalized.startsWith(QLatin1Char('/')) ||
      hasControlCharacters(normalized))
    co_return false;
  const QString file = tvn::paths::localLibraryRoot() + QLatin1Char('/') + normalized;
  // What the path resolves to, links followed, must be a regular media file.
  auto checking = tvn::runOnWorker([file]() -> std::shared_ptr<TvnOpenFile> {
    // What is opened is the target the check returned, not the path that was asked for, so links
    // are not resolved a second time from the request's path. A null result stands for both a
    // refused file and one that would not open.
    const auto target = tvn::library::servableMediaFile(file);
    return target ? TvnOpenFile::openRegular(*target) : nullptr;
  });
  std::shared_ptr<TvnOpenFile> opened = co_await checking;
  if (!opened) co_return false;
  reply->status = 200;
  reply->setHeader("Content-Type", contentTypeForAsset(normalized).toUtf8());
  // The reply takes over the open file, so its bytes are not read into memory here.
  reply->sendFile(std::move(opened));
  co_return true;
}

QCoro::Task<bool> TvnServedFiles::tryWriteNativeStaticAsset(std::shared_ptr<TvnHttpReply> reply, QByteArray receivedPath) {
  const QString normalized = normalizePath(QString::fromUtf8(receivedPath));
  // The only decoding on the way to the disk. "%252e" becomes the literal text "%2e" and stays
  // that way; a second decoding further down would turn it into a dot after the checks have
  // passed.
  const QString decoded = QUrl::fromPercentEncoding(normalized.toUtf8());
  // Both forms are checked, because normalising does not see encoded dots: "/static/%2e%2e/x"
  // shows its ".." only once decoded. The test is for the two characters anywhere, so a file named
  // "a..b.jpg" is refused too.
  if (normalized.contains(QLatin1String("..")) || decoded.contains(QLatin1String(".."))) co_return false;
  if (hasControlCharacters(decoded)) co_return false;

  std::optional<QString> libraryPath;
  // sizeof counts the closing zero of the literal, hence the minus one: 10 - 1 = 9 characters are
  // cut, and "/library/Teams/a.jpg" leaves "Teams/a.jpg". The other branch cuts only the leading
  // slash, so both give a path relative to the library.
  if (decoded.startsWith(QLatin1String("/library/")))
    libraryPath = decoded.mid(int(sizeof("/library/") - 1));
  else if (isNativeLibraryRootRequest(decoded))
    libraryPath = decoded.mid(1);
  if (libraryPath) {
    // The object may be destroyed while the worker looks at the disk, so it is checked before
    // going on. A miss in the library is no end yet: the built-in assets are tried next, which
    // means that a file on disk wins over a built-in one of the same name.
    QPointer<TvnServedFiles> self(this);
    auto serving = tryWriteNativeLibraryFile(reply, *libraryPath);
    const bool served = co_await serving;
    if (served) co_return true;
    if (!self) co_return false;
  }

  QString key;
  // The choice is made on the encoded path, but the keys that carry part of the path use the
  // decoded one, because resource names are plain text: "/static/my%20logo.png" gives
  // "tenvaro_runtime/static/my logo.png". Library folders asked for at the root get "/library" put
  // in between.
  if (normalized == QLatin1String("/qrcode.min.js"))
    key = kAssetRoot + QStringLiteral("/static/js/qrcode.min.js");
  else if (normalized == QLatin1String("/intro.mp4"))
    key = kAssetRoot + QStringLiteral("/static/media/intro.mp4");
  else if (normalized == QLatin1String("/asset/logo.jpg"))
    key = kAssetRoot + QStringLiteral("/static/media/logo.jpg");
  else if (normalized.startsWith(QLatin1String("/static/")) || normalized.startsWith(QLatin1String("/library/")))
    key = kAssetRoot + decoded;
  else if (isNativeLibraryRootRequest(normalized))
    key = kAssetRoot + QStringLiteral("/library") + decoded;
  else
    co_return false;
  try {
    // A missing asset is an ordinary outcome here, not an error: false lets the catch-all route
    // send its 404.
    writeNativeAsset(*reply, key);
  } catch (const TvnHttpError &) {
    co_return false;
  }
  co_return true;
}

// Collects from four places: the tracks the teams name, the built-in library, the library in the
// runtime folder and the local library. A track is listed even when no such file exists. The teams
// are read before the first await, so that part works on one state of them.
QCoro::Task<QStringList> TvnServedFiles::nativeLibraryFiles() {
  QPointer<TvnServedFiles> self(this);
  QStringList texts;
  for (const TvnTeamPtr &team : m_teams.teams()) {
    QStringList tracks;
    for (const TvnMainProgram &program : team->resolvedMainPrograms()) tracks << program.track;
    tracks << team->cmTrack;
    for (const TvnExtraTrack &extra : team->extraTracks) tracks << extra.track;
    for (const QString &track : tracks)
      if (!track.trimmed().isEmpty()) texts << track.trimmed();
  }
  const QString prefix = kAssetRoot + QStringLiteral("/library/");
  QDirIterator assets(QStringLiteral(":/") + prefix, QDir::Files, QDirIterator::Subdirectories);
  // The iterator over a missing folder would just yield nothing, so the folder is asked for
  // separately to get a log entry. The list is still built from the other places.
  if (!QFileInfo(QStringLiteral(":/") + prefix).isDir()) {
    m_log.appendLog(QStringLiteral("Asset-Dateiliste konnte nicht gelesen werden: ") + QStringLiteral("keine Assets unter ") + prefix);
  } else {
    while (assets.hasNext()) {
      // Cuts the ":/" so that the key begins with the prefix, which is then cut as well:
      // ":/tenvaro_runtime/library/Teams/a.jpg" ends up as "Teams/a.jpg", the same form filesBelow
      // gives.
      const QString key = assets.next().mid(2);
      if (!key.endsWith(QLatin1Char('/'))) texts << key.mid(prefix.size());
    }
  }

  // Uses the folder already known and searches only when there is none. The search may find
  // nothing either; the listing then leaves that place out.
  std::optional<QString> runtimeDir = m_runtime.runtimeDir();
  if (!runtimeDir) {
    auto finding = m_runtime.findRuntimeDir();
    runtimeDir = co_await finding;
    if (!self) co_return QStringList();
  }
  // The lambda owns copies of both paths, as it runs on another thread and must not reach into
  // this object. A folder that does not exist is skipped, whereas one that exists but cannot be
  // read makes filesBelow throw.
  auto listing = tvn::runOnWorker([runtimeDir, libraryRoot = tvn::paths::localLibraryRoot()] {
    QStringList found;
    if (runtimeDir && QFileInfo(*runtimeDir + QStringLiteral("/library")).isDir())
      found << filesBelow(*runtimeDir + QStringLiteral("/library"));
    if (QFileInfo(libraryRoot).isDir()) found << filesBelow(libraryRoot);
    return found;
  });
  texts << co_await listing;

  // The same file is often found in more than one place; the first occurrence stays. The
  // comparison is exact, so "Teams/A.jpg" and "Teams/a.jpg" count as two.
  QSet<QString> seen;
  QStringList out;
  for (const QString &text : texts)
    if (!seen.contains(text)) {
      seen.insert(text);
      out << text;
    }
  // Sorted without regard to case. Texts that differ only in case compare as equal, and the stable
  // sort keeps them in the order they were found.
  std::stable_sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
  co_return out;
}

// The order of the candidates is their rank. Absent and blank ones are skipped, so a caller can
// pass an unset variable as it is, and a folder does not count as a file. The result is absolute
// and no longer depends on the working directory.
std::optional<QString> TvnServedFiles::firstExistingNativeFile(const QList<std::optional<QString>> &candidates) {
  for (const auto &candidate : candidates) {
    if (!candidate || candidate->trimmed().isEmpty()) continue;
    const QFileInfo info(*candidate);
    if (info.isFile()) return info.absoluteFilePath();
  }
  return std::nullopt;
}

// A path in the environment variable wins if it names a file; otherwise the newest package in
// build/deb below the working directory is taken. The folder is read again on each call, so a
// package built while the host runs is found without a restart.
std::optional<QString> TvnServedFiles::nativeLinuxDebFile() const {
  const QString preferred = qEnvironmentVariable("TVN_LINUX_DEB_PATH");
  if (auto file = firstExistingNativeFile({preferred})) return file;
  const QDir folder(QDir::current().filePath(QStringLiteral("build/deb")));
  if (!folder.exists()) return std::nullopt;
  std::optional<QFileInfo> newest;
  const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
  for (const QFileInfo &entry : entries) {
    const QString name = entry.fileName();
    if (!name.startsWith(QLatin1String("tenvaro_")) || !name.endsWith(QLatin1String(".deb"))) continue;
    // Only a strictly later time replaces the choice, and the entries come sorted by name, so of
    // two packages with the same time the first by name stays.
    if (!newest || entry.lastModified() > newest->lastModified()) newest = entry;
  }
  if (!newest) return std::nullopt;
  return newest->absoluteFilePath();
}

void TvnServedFiles::writeNativeFile(TvnHttpReply &reply, const QString &file, const QByteArray &contentType,
                                     const QString &downloadName) {
  // Opened before any header is set, so a failure throws with the reply still untouched. The error
  // text carries the file name without its folder.
  auto opened = TvnOpenFile::openRegular(file);
  if (!opened) throw TvnHttpError(QStringLiteral("Datei nicht lesbar: ") + QFileInfo(file).fileName());
  reply.status = 200;
  reply.setHeader("Content-Type", contentType);
  // A download keeps its address while the file behind it changes with each build, so no cache may
  // answer with an older one. The two older headers say the same to clients that do not know
  // cache-control.
  reply.setHeader("cache-control", "no-cache, no-store, must-revalidate");
  reply.setHeader("pragma", "no-cache");
  reply.setHeader("expires", "0");
  reply.setHeader("content-disposition", "attachment; filename=" + quotedHeaderParameter(downloadName));
  reply.sendFile(std::move(opened));
}

void TvnServedFiles::writeNativeRemoteApk(TvnHttpReply &reply) const {
  const auto apk = m_server.nativeRemoteApkFile();
  if (!apk) return answerText(reply, 404, QStringLiteral("Remote-APK nicht gefunden."));
  // The download is saved under the fixed name, whatever the file is called on disk; the Linux
  // package below keeps its own name.
  writeNativeFile(reply, *apk, "application/vnd.android.package-archive", kApkName);
}

void TvnServedFiles::writeNativeLinuxDeb(TvnHttpReply &reply) const {
  const auto deb = nativeLinuxDebFile();
  if (!deb) return answerText(reply, 404, QStringLiteral("Linux-DEB nicht gefunden."));
  writeNativeFile(reply, *deb, "application/vnd.debian.binary-package", QFileInfo(*deb).fileName());
}

// Describes the same file that /remote.apk sends, since both ask the server for it. Without one
// the answer is a 404 that still has a JSON body, with "ok" false and an error code a program can
// compare.
void TvnServedFiles::writeNativeRemoteApkInfo(TvnHttpReply &reply) {
  const auto apk = m_server.nativeRemoteApkFile();
  if (!apk) {
    reply.status = 404;
    Json body = Json::object();
    body["ok"] = false;
    body["error"] = "apk_not_found";
    return TvnHostServer::writeNativeJson(reply, body);
  }
  const QFileInfo info(*apk);
  const QString base = m_server.publicUrlBase();
  Json body = Json::object();
  body["ok"] = true;
  body["name"] = kApkName.toStdString();
  // The path is appended with its own slash, so the base has to come without one at its end.
  body["url"] = (base + QStringLiteral("/remote.apk")).toStdString();
  body["updateUrl"] = (base + QStringLiteral("/remote-update")).toStdString();
  body["size"] = info.size();
  body["modified"] = info.lastModified().toSecsSinceEpoch();
  body["build"] = TvnHostServer::nativeBuildStamp(*apk);
  body["path"] = info.absoluteFilePath().toStdString();
  TvnHostServer::writeNativeJson(reply, body);
}

void TvnServedFiles::writeNativeRemoteUpdatePage(TvnHttpReply &reply, const TvnHttpRequest &request) const {
  const auto apk = m_server.nativeRemoteApkFile();
  const auto deb = nativeLinuxDebFile();
  const QString agent = QString::fromUtf8(request.header("user-agent")).toLower();
  const bool fromLinux = agent.contains(QLatin1String("linux")) || agent.contains(QLatin1String("x11"));

  // The Linux package is the main offer only when it was asked for and exists; in every other case
  // the main button stands for the APK, even when there is none.
  const bool offerDeb = fromLinux && deb;
  const std::optional<QString> mainFile = offerDeb ? deb : apk;
  const QString mainLink = offerDeb ? QStringLiteral("/tenvaro.deb") : QStringLiteral("/remote.apk");
  const QString mainLabel = offerDeb ? QStringLiteral("Linux-App herunterladen (.deb)") : QStringLiteral("Android-App herunterladen (.apk)");
  QString status;
  // With no main file the button is still shown but disabled. A reader not on Linux, with only a
  // DEB built, sees this text, the greyed-out Android button and below it the link to the DEB.
  if (!mainFile) {
    status = QStringLiteral("Keine passende App-Datei gefunden. Erst APK/DEB bauen.");
  } else {
    const QFileInfo info(*mainFile);
    // One MB is 1048576 bytes here, shown with one decimal: 15728640 bytes read "15.0 MB".
    status = info.fileName() + QStringLiteral(" bereit - ") + QString::number(double(info.size()) / 1048576.0, 'f', 1) +
             QStringLiteral(" MB");
  }
  QString second;
  if (!fromLinux && deb)
    second = QStringLiteral("<a class=\"alt\" href=\"/tenvaro.deb\">Stattdessen Linux-App (.deb) laden</a>");
  else if (fromLinux && apk)
    second = QStringLiteral("<a class=\"alt\" href=\"/remote.apk\">Stattdessen Android-App (.apk) laden</a>");

  const QString button = QStringLiteral("<a class=\"btn\" href=\"%1\"%2>%3</a>")
                             .arg(mainLink, mainFile ? QString() : QStringLiteral(" aria-disabled=\"true\""), mainLabel);
  // All three values go in with one arg call, which replaces in a single pass, so a "%2" inside a
  // file name is not taken for a placeholder. The "100%;" in the styles has no digit after the
  // sign and stays. Only the status is escaped, because it can hold a file name; the button and
  // the second link are markup built above.
  QString page = QStringLiteral(
      "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Tenvaro Update</title>\n"
      "<style>\n"
      "body{margin:0;background:#0f1115;color:#e8eaf0;font-family:system-ui,-apple-system,'Segoe UI',sans-serif}\n"
      "main{max-width:460px;margin:0 auto;padding:40px 20px;display:flex;flex-direction:column;align-items:center;"
      "text-align:center;gap:18px}\n"
      ".logo{width:96px;height:96px;border-radius:22px;object-fit:cover}\n"
      "h1{margin:0;font-size:26px}\n"
      ".status{color:#a9afbd;font-size:15px;word-break:break-word}\n"
      ".btn{display:block;width:100%;box-sizing:border-box;padding:18px;border-radius:16px;background:#3b82f6;"
      "color:#fff;font-weight:700;font-size:18px;text-decoration:none}\n"
      ".btn[aria-disabled=\"true\"]{opacity:.35;pointer-events:none}\n"
      ".alt{color:#93c5fd;font-size:15px}\n"
      "</style>\n</head>\n<body>\n<main>\n"
      "<img class=\"logo\" src=\"/static/media/logo.jpg\" alt=\"\">\n<h1>Tenvaro Update</h1>\n"
      "<div class=\"status\">%1</div>\n%2\n%3\n</main>\n</body>\n</html>\n")
                     .arg(htmlEscaped(status), button, second);
  reply.status = 200;
  reply.setHeader("Content-Type", "text/html; charset=utf-8");
  reply.send(page.toUtf8());
}

// The handlers capture a QPointer instead of this, because the route table can still hold them
// when the object is gone; they then end without using it. Captures belong to the handler and not
// to the running coroutine, so after an await the handlers use only their parameters and locals.
void TvnServedFiles::registerRoutes(TvnRouteTable &routes) {
  QPointer<TvnServedFiles> self(this);
  using Reply = std::shared_ptr<TvnHttpReply>;
  routes.add({.row = 5, .paths = {QStringLiteral("/api/files")}, .handler = [self](TvnHttpRequest, Reply reply) -> QCoro::Task<> {
                if (!self) co_return;
                auto listing = self->nativeLibraryFiles();
                const QStringList files = co_await listing;
                Json list = Json::array();
                for (const QString &file : files) list.push_back(file.toStdString());
                Json body = Json::object();
                body["files"] = std::move(list);
                TvnHostServer::writeNativeJson(*reply, body);
              }});
  routes.add({.row = 6, .paths = {QStringLiteral("/api/remote_apk")}, .handler = [self](TvnHttpRequest, Reply reply) -> QCoro::Task<> {
                if (self) self->writeNativeRemoteApkInfo(*reply);
                co_return;
              }});
  routes.add({.row = 7, .paths = {QStringLiteral("/remote.apk")}, .handler = [self](TvnHttpRequest, Reply reply) -> QCoro::Task<> {
                if (self) self->writeNativeRemoteApk(*reply);
                co_return;
              }});
  routes.add({.row = 8, .paths = {QStringLiteral("/tenvaro.deb")}, .handler = [self](TvnHttpRequest, Reply reply) -> QCoro::Task<> {
                if (self) self->writeNativeLinuxDeb(*reply);
                co_return;
              }});
  routes.add({.row = 9,
              .paths = {QStringLiteral("/remote-update")},
              .handler = [self](TvnHttpRequest request, Reply reply) -> QCoro::Task<> {
                if (self) self->writeNativeRemoteUpdatePage(*reply, request);
                co_return;
              }});
  // Row 22 (the server's) has taken "/" without remote=1 already.
  routes.add({.row = 23,
              .paths = {QStringLiteral("/"), QStringLiteral("/index.html")},
              .handler = [](TvnHttpRequest, Reply reply) -> QCoro::Task<> {
                // Needs no object, as the page comes from the built-in assets alone; this handler
                // captures nothing.
                writeRemotePage(*reply);
                co_return;
              }});
  routes.add({.row = 24, .anyPath = true, .handler = [self](TvnHttpRequest request, Reply reply) -> QCoro::Task<> {
                bool served = false;
                if (self) {
                  // tryWriteNativeStaticAsset expects an encoded path and decodes it once. When
                  // only the decoded path is known it is encoded again first, or a percent sign in
                  // a name would be read as an escape: "/static/a%.png" becomes
                  // "/static/a%25.png". Slashes are left alone so that the prefixes still match.
                  const QByteArray path =
                      request.rawPath.isEmpty() ? QUrl::toPercentEncoding(request.path, "/") : request.rawPath;
                  auto serving = self->tryWriteNativeStaticAsset(reply, path);
                  served = co_await serving;
                }
                if (served) co_return;
                // Reached when nothing matched and also when the object is gone, so such a request
                // still gets an answer.
                reply->status = 404;
                Json body = Json::object();
                body["ok"] = false;
                body["error"] = "Not found";
                TvnHostServer::writeNativeJson(*reply, body);
              }});
}
