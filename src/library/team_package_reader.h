#pragma once
// What a team package holds, read the one way both sides read it: the host's
// import and the remote's standalone download. The state comes from
// "studio_config.json" (a later one replaces an earlier one), or from
// "teams.json" when no state came before it; "library/" entries count only
// under a safe relative path with a media extension; everything else, the
// manifest included, is passed over. Names that are no clean text, links and
// folders are skipped like unsafe paths (see CheckedReader). Each caller
// decides what a package without teams means and says so in its own words.
// Blocking: call from a worker.

#include "archive_media.h"
#include "tvn_json.h"

#include <optional>
#include <vector>

namespace tvn::library {

struct TeamPackageContents {
  std::optional<tvn::Json> state;     // none: neither document was in the package
  std::vector<ArchiveMedia> media;    // in archive order
  qint64 mediaBytes = 0;              // as the entries declare
};

// The largest studio_config.json or teams.json read from a package.
inline constexpr qint64 kMaxPackageDocumentBytes = 64LL * 1024 * 1024;

// Throws with the failure's own text: a damaged archive, an encrypted entry,
// a document that is no strict UTF-8, no JSON, too deep or (studio_config.json)
// no object.
TeamPackageContents readTeamPackage(const tvn::zip::CheckedReader &archive);

}  // namespace tvn::library
