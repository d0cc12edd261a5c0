/*
 * Turns the entries of an opened zip into one state document and a list of media, in one pass in
 * archive order. parseDocument makes strict text and then JSON of a document's bytes or throws, so
 * the caller gets a whole result or an exception. Media are not unpacked here; only their entries
 * and checked paths are collected.
 */
#include "team_package_reader.h"

#include "tvn_library_paths.h"
#include "tvn_text.h"

#include <stdexcept>

using tvn::Json;

namespace {

Json parseDocument(const QByteArray &bytes, const QString &name) {
  const auto text = tvn::decodeUtf8Strict(bytes);
  if (!text) throw std::runtime_error((name + QStringLiteral(" ist kein gültiges UTF-8")).toStdString());
  tvn::JsonReadError error = tvn::JsonReadError::None;
  const auto value = tvn::parseJson(*text, &error);
  // Asked first, so this failure keeps its own message instead of the general one for bad JSON.
  if (error == tvn::JsonReadError::TooDeep)
    throw std::runtime_error((name + QStringLiteral(" ist zu tief verschachtelt")).toStdString());
  if (!value) throw std::runtime_error((name + QStringLiteral(" ist kein gültiges JSON")).toStdString());
  return *value;
}

}  // namespace

tvn::library::TeamPackageContents tvn::library::readTeamPackage(const tvn::zip::CheckedReader &archive) {
  TeamPackageContents read;
  for (const tvn::zip::EntryInfo &entry : archive.entries()) {
    if (!entry.nameAccepted || !entry.regular) continue;
    archive.requireReadable(entry);
    if (entry.name == QLatin1String("studio_config.json")) {
      Json document = parseDocument(archive.readEntry(entry, kMaxPackageDocumentBytes), entry.name);
      if (!document.is_object()) throw std::runtime_error("studio_config.json ist kein JSON-Objekt");
      read.state = std::move(document);
    } else if (entry.name == QLatin1String("teams.json") && !read.state) {
      // teams.json holds the bare value; wrapped under "teams", both sources have one shape.
      Json document = Json::object();
      document["teams"] = parseDocument(archive.readEntry(entry, kMaxPackageDocumentBytes), entry.name);
      read.state = std::move(document);
    } else if (entry.name.startsWith(QLatin1String("library/"))) {
      const auto path = safeLibraryRelativePath(entry.name.mid(8));
      if (!path || !isExportableMediaPath(*path)) continue;
      read.media.push_back({entry, *path});
      read.mediaBytes += entry.size;
    }
  }
  return read;
}
