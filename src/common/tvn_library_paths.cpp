// Library paths: stored track texts, safe names, media kinds. Plain text
// rules that the library room and the remote's standalone copy both follow.

#include "tvn_library_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>

namespace {

// The entries are lower case and keep their dot because they are compared whole with what
// lowerExtension() returns; one written otherwise would not match.
const QStringList &audioExtensions() {
  static const QStringList list{".mp3", ".mpeg", ".mpg", ".wav", ".m4a", ".aac", ".ogg", ".flac", ".opus"};
  return list;
}

QString lowerExtension(const QString &path) {
  const QString name = QFileInfo(path).fileName();
  // The dot is looked for in the file name alone, so one in a folder name does not count.
  // "b.live.MP3" gives ".mp3", while "song" and ".mp3" give no extension.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot <= 0 ? QString() : name.mid(dot).toLower();
}

}  // namespace

// Expects the result of normalizePosixPath(), which leaves ".." only at the front, so a look at
// the start is enough: "a/../../b" arrives here as "../b". A name such as "..b" stays inside.
bool tvn::library::escapesLibraryRoot(const QString &normalized) {
  return normalized == QLatin1String("..") || normalized.startsWith(QLatin1String("../")) ||
         normalized.startsWith(QLatin1Char('/'));
}

// POSIX normalisation of a "/"-separated path, keeping leading ".." segments.
QString tvn::library::normalizePosixPath(const QString &path) {
  if (path.isEmpty()) return QStringLiteral(".");
  const bool absolute = path.startsWith(QLatin1Char('/'));
  QStringList out;
  for (const QString &segment : path.split(QLatin1Char('/'))) {
    if (segment.isEmpty() || segment == QLatin1String(".")) continue;
    if (segment == QLatin1String("..")) {
      // A ".." takes back the segment before it unless that is a kept ".." itself. With nothing to
      // take back it stays in a relative path and is dropped in an absolute one: "/../a" gives
      // "/a".
      if (!out.isEmpty() && out.last() != QLatin1String(".."))
        out.removeLast();
      else if (!absolute)
        out.push_back(segment);
      continue;
    }
    out.push_back(segment);
  }
  const QString joined = out.join(QLatin1Char('/'));
  if (absolute) return QLatin1Char('/') + joined;
  return joined.isEmpty() ? QStringLiteral(".") : joined;
}

bool tvn::library::isAudioPath(const QString &path) { return audioExtensions().contains(lowerExtension(path)); }

bool tvn::library::isExportableMediaPath(const QString &path) {
  static const QStringList images{".jpg", ".jpeg", ".png", ".svg"};
  const QString ext = lowerExtension(path);
  return audioExtensions().contains(ext) || images.contains(ext);
}

std::optional<QString> tvn::library::servableMediaFile(const QString &file) {
  const QFileInfo info(file);
  if (!info.exists()) return std::nullopt;
  // The kind is judged by the resolved name, so a link "song.mp3" that leads to "notes.txt" is
  // refused.
  const QString target = info.canonicalFilePath();
  if (target.isEmpty() || !QFileInfo(target).isFile() || !isExportableMediaPath(target)) return std::nullopt;
  return target;
}

std::optional<QString> tvn::library::safeLibraryRelativePath(const QString &text) {
  QString t = text.trimmed();
  // Comes before normalising so that backslashes separate folders too: "a\..\..\b" is then read as
  // "../b" and refused.
  t.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (t.isEmpty()) return std::nullopt;
  const QString normalized = tvn::library::normalizePosixPath(t);
  if (normalized == QLatin1String(".") || tvn::library::escapesLibraryRoot(normalized)) return std::nullopt;
  return normalized;
}

QString tvn::library::safeFilePart(const QString &text) {
  static const QRegularExpression forbidden(QStringLiteral(R"([\\/:*?"<>|]+)"));
  static const QRegularExpression spaces(QStringLiteral(R"(\s+)"));
  QString t = text.trimmed();
  // A run of forbidden characters becomes one underscore, so "A/:B" gives "A_B". Both slashes are
  // among them, which keeps the result a single path part.
  t.replace(forbidden, QStringLiteral("_"));
  t.replace(spaces, QStringLiteral(" "));
  // A part of "." or ".." would name the folder itself or its parent.
  if (t.isEmpty() || t == QLatin1String(".") || t == QLatin1String("..")) return QStringLiteral("team");
  return t;
}

QString tvn::library::uniqueFileInDirectory(const QString &folder, const QString &fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  // A name that is only an extension has an empty base and gets the default one: ".mp3" becomes
  // "countmaster.mp3".
  QString base = dot > 0 ? fileName.left(dot) : (dot == 0 ? QString() : fileName);
  const QString ext = dot >= 0 ? fileName.mid(dot) : QString();
  if (base.trimmed().isEmpty()) base = QStringLiteral("countmaster");
  QString candidate = QDir(folder).filePath(base + ext);
  // Counts up until a name is free: "a.mp3", "a-1.mp3", "a-2.mp3". Nothing is created here, so
  // asking again before the file exists gives the same path.
  for (int n = 1; QFileInfo::exists(candidate); ++n)
    candidate = QDir(folder).filePath(base + QLatin1Char('-') + QString::number(n) + ext);
  return candidate;
}

QString tvn::library::specialKindLabel(const QString &kind) {
  // Every kind other than "sally", an empty one included, gets the second label.
  return kind == QLatin1String("sally") ? QStringLiteral("Kraft Ausdauer") : QStringLiteral("Power Intervall");
}


std::optional<QString> tvn::library::linkOnTheWay(const QString &root, const QString &relativePath) {
  QString at = QDir::cleanPath(root);
  for (const QString &part : relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    at += QLatin1Char('/') + part;
    struct stat st {};
    // The walk ends at the first part that cannot be looked at, such as one not made yet.
    if (::lstat(QFile::encodeName(at).constData(), &st) != 0) return std::nullopt;
    if (S_ISLNK(st.st_mode)) return at;
  }
  return std::nullopt;
}

void tvn::library::makeFolderWithoutLinks(const QString &root, const QString &relativeFolder) {
  QString at = QDir::cleanPath(root);
  if (!QDir().mkpath(at)) throw std::runtime_error(("Ordner nicht anlegbar: " + at).toStdString());
  for (const QString &part : relativeFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    at += QLatin1Char('/') + part;
    const QByteArray path = QFile::encodeName(at);
    // Creating comes first and looking second: mkdir does not follow a link in the last part but
    // fails with EEXIST, even when the link leads nowhere, so the lstat below sees the link
    // itself.
    if (::mkdir(path.constData(), 0777) == 0) continue;
    struct stat st {};
    // errno is tested before lstat runs, which could overwrite it.
    if (errno != EEXIST || ::lstat(path.constData(), &st) != 0)
      throw std::runtime_error(("Ordner nicht anlegbar: " + at).toStdString());
    if (S_ISLNK(st.st_mode)) throw std::runtime_error(("Verknüpfung im Bibliothekspfad: " + at).toStdString());
    if (!S_ISDIR(st.st_mode)) throw std::runtime_error(("Ordner nicht anlegbar: " + at).toStdString());
  }
}
