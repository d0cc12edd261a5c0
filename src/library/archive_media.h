#pragma once
// Media entries of a zip (team packages, season archives) put into the
// library all or none: every entry is inflated and checked into a staging
// folder first, then renamed into place; a failure while placing puts back
// what was replaced. Before the first rename a journal beside the staging
// folder lists every move, so a placement cut short by the end of the process
// is finished or taken back at the next start. Blocking: call from a worker.

#include "tvn_json.h"
#include "tvn_zip.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tvn::library {

struct ArchiveMedia {
  tvn::zip::EntryInfo entry;
  QString path;  // library-relative, checked
};

// What says that the document naming the placed media has been written: the
// document file changed since the mark, or a preference holds exactly the
// document text.
struct PlacementDocument {
  QString file;            // a document file watched for a rewrite, or empty
  QString preferenceKey;   // with `preferenceText`: the preference that must hold it
  QByteArray preferenceText;
};

// Placed media whose staging folder and journal stay until the import's
// document is on disk. Dropping it leaves both for the next start, which then
// takes the media back unless the document was written.
class PlacedMedia {
 public:
  PlacedMedia(QString journal, QString staging, tvn::Json record);
  // The import is applied from now on: the journal notes how the document is
  // now. Throws when the journal cannot be written (nothing is applied then).
  void markApplied(const PlacementDocument &document);
  // When the document was written since the mark: the replaced files and the
  // journal go, and true.
  bool settleIfWritten();

 private:
  QString m_journal;
  QString m_staging;
  tvn::Json m_record;
};

// Gives the number of files written; throws with a German text on failure.
// `alongside`, when given, runs once everything is in place (also when there
// is nothing to place) with what replaced still at hand: when it throws, the
// media go back as they were, so the caller's own writes and the media stay
// one step; `document` says what `alongside` writes. With `kept`, the media
// stay in their staged state after placing (see PlacedMedia) and `*kept` is
// set (none when there was nothing to place).
int placeArchiveMedia(const tvn::zip::CheckedReader &archive, const std::vector<ArchiveMedia> &media,
                      const QString &libraryRoot, const std::atomic_bool *stop,
                      const std::function<void()> &alongside = {}, const PlacementDocument &document = {},
                      std::shared_ptr<PlacedMedia> *kept = nullptr);

// At start: every placement the journals beside the staging folders of
// `libraryRoot` tell of is finished (its document was written) or taken back
// (replaced files put back, placed ones removed); staging folder and journal
// go either way. Gives the log lines.
// `preference` gives a preference's value as the UI thread read it; the keys
// asked for are those placementPreferenceKeys() found.
using PreferenceLookup = std::function<std::optional<QString>(const QString &key)>;
QStringList settleInterruptedPlacements(const QString &libraryRoot, const PreferenceLookup &preference);
// The preferences the journals of `libraryRoot` need to settle.
QStringList placementPreferenceKeys(const QString &libraryRoot);

}  // namespace tvn::library
