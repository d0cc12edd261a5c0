#pragma once
// Library paths: stored track texts, safe names, media kinds.

#include <QString>
#include <optional>

namespace tvn::library {
// Whether a normalised relative path leaves the folder it is relative to.
bool escapesLibraryRoot(const QString &normalized);
// POSIX normalisation of a "/"-separated path, keeping leading ".." segments.
QString normalizePosixPath(const QString &path);
bool isAudioPath(const QString &path);
bool isExportableMediaPath(const QString &path);
// The file `file` names, links followed, when that is a regular file whose
// own name is a media path: what may leave the machine (file routes, package
// builder). Blocking: call from a worker.
std::optional<QString> servableMediaFile(const QString &file);
std::optional<QString> safeLibraryRelativePath(const QString &text);
QString safeFilePart(const QString &text);
// Blocking: call from a worker.
QString uniqueFileInDirectory(const QString &folder, const QString &fileName);
QString specialKindLabel(const QString &kind);
// The first symbolic link on the way from `root` down `relativePath` ("/"-
// separated; the target included), looked at without following links; none
// when every part is a real folder or file, or does not exist yet. The root
// itself may be a link: that is where the coach keeps the library. Blocking.
std::optional<QString> linkOnTheWay(const QString &root, const QString &relativePath);
// Creates the folder `relativeFolder` below `root` part by part, never
// following a link: a link on the way fails with its path. Blocking; throws
// std::runtime_error.
void makeFolderWithoutLinks(const QString &root, const QString &relativeFolder);
}  // namespace tvn::library
