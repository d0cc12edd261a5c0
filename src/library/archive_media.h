#pragma once
// Media entries of a zip (team packages, season archives) put into the
// library all or none: every entry is inflated and checked into a staging
// folder first, then renamed into place; a failure while placing puts back
// what was replaced. Blocking: call from a worker.

#include "tvn_zip.h"

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

namespace tvn::library {

struct ArchiveMedia {
  tvn::zip::EntryInfo entry;
  QString path;  // library-relative, checked
};

// Gives the number of files written; throws with a German text on failure.
// `alongside`, when given, runs once everything is in place (also when there
// is nothing to place) with what replaced still at hand: when it throws, the
// media go back as they were, so the caller's own writes and the media stay
// one step.
int placeArchiveMedia(const tvn::zip::CheckedReader &archive, const std::vector<ArchiveMedia> &media,
                      const QString &libraryRoot, const std::atomic_bool *stop,
                      const std::function<void()> &alongside = {});

}  // namespace tvn::library
