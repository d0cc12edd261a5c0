#pragma once
// The file half of saving a local state document: the indented text written
// and synced beside the document first, an optional timestamped copy of the
// document it replaces, the rotation of `.bak1` and `.bak2`, then the rename
// into place. The host's save chain and the remote's standalone download
// (which prepares player mode's document) both write through here, so the
// file and its backups look the same whoever wrote them.

#include <QByteArrayView>
#include <QDateTime>
#include <QFileInfo>
#include <QFileInfoList>
#include <QString>
#include <functional>

namespace tvn::state {

// `compactDocument` is the document as compact JSON text; it goes to
// `dataDir`/studio_config.json indented by two. With `timestampBackup` the
// file there (when there is one) is first copied to
// `dataDir`/backups/studio_config.<stamp>.json; the newest 20 such copies
// are kept, and the oldest of each of the 14 calendar days up to the stamp's. Throws on failure and leaves the document and every backup
// as they were. `backupAttempted` tells whether the timestamped copy was
// begun; `fault`, when given, is called before each step ("write", "backup",
// "rotate") and may throw to fail there.
void writeLocalStateFile(const QString &dataDir, QByteArrayView compactDocument, bool timestampBackup,
                         const QString &stamp, bool *backupAttempted = nullptr,
                         const std::function<void(const QString &step)> &fault = {});

// The <stamp> of a timestamped backup made at `time`.
QString backupTimestamp(const QDateTime &time);
bool isTimestampBackup(const QFileInfo &info);
QFileInfoList timestampBackups(const QString &folder);

}  // namespace tvn::state
