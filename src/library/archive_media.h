#pragma once
// Media entries of a zip (team packages, season archives) put into the
// library all or none: every entry is inflated and checked into a staging
// folder first, then renamed into place; a failure while placing puts back
// what was replaced. Blocking: call from a worker.

#include "tvn_zip.h"

#include <QString>
#include <atomic>
#include <vector>

namespace tvn::library {

struct ArchiveMedia {
  tvn::zip::EntryInfo entry;
  QString path;  // library-relative, checked
};

// Gives the number of files written; throws with a German text on failure.
int placeArchiveMedia(const tvn::zip::CheckedReader &archive, const std::vector<ArchiveMedia> &media,
                      const QString &libraryRoot, const std::atomic_bool *stop);

}  // namespace tvn::library
