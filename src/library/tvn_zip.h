#pragma once
// Zip archives of team packages and season archives, on libzip.
//
// Writing: entries are documents held in memory or files on disk; media that
// are compressed already are stored, everything else is deflated. libzip
// writes everything at close, so the close runs on a worker; its progress is
// told per finished entry and a cancel check can stop it.
//
// Reading trusts nothing in the archive. Names come raw from the central
// directory and must be strict UTF-8 without NUL or control characters; links,
// folders and other special entries are reported as not regular; encrypted
// entries and unknown methods fail; bytes are counted while they inflate, so
// an entry never gives more than it declares, and its CRC is checked before
// its content counts. Every function here blocks: call it from a worker.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tvn::zip {

class ZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  explicit ZipError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// True for names whose content is compressed already (mp3, m4a, jpg, ...).
bool storesUncompressed(const QString &name);

struct WriteEntry {
  QString name;        // the entry's name in the archive
  QByteArray bytes;    // the content, when filePath is empty
  QString filePath;    // a file whose bytes are the content
  // Unix permission bits to record (0644); none: libzip's default.
  std::optional<unsigned> mode;
};

struct WriteControl {
  // Called on the worker whenever entries finished, with their count so far.
  std::function<void(int entriesDone)> progress;
  // Polled on the worker; true stops the write (ZipError "cancelled").
  std::function<bool()> cancelled;
};

// Writes the archive to `path` (replacing a file there). On any failure the
// partly written file is removed and ZipError thrown.
void writeArchiveFile(const QString &path, const std::vector<WriteEntry> &entries, const WriteControl &control = {});
// The same archive as bytes.
QByteArray writeArchiveBytes(const std::vector<WriteEntry> &entries);

// One entry as the checked reader sees it.
struct EntryInfo {
  int index = 0;
  QByteArray rawName;     // the name's bytes as stored
  QString name;           // decoded strictly, "\" read as "/"; empty when the name was refused
  bool nameAccepted = false;
  bool regular = false;   // a plain file (no link, folder or other special entry)
  qint64 size = 0;        // declared uncompressed size
  qint64 compressedSize = 0;
};

// An entry over 1 MiB that inflates to more than 200 times its compressed
// size: no song or document does that, a zip bomb does. Refused before a
// byte of it is written.
bool inflatesLikeABomb(const EntryInfo &entry);

class CheckedReader {
 public:
  // Opens an archive file or archive bytes; ZipError when it is no
  // consistent zip archive (duplicate names, broken directory, ...).
  static std::shared_ptr<CheckedReader> openFile(const QString &path);
  static std::shared_ptr<CheckedReader> openBytes(const QByteArray &bytes);
  ~CheckedReader();
  CheckedReader(const CheckedReader &) = delete;
  CheckedReader &operator=(const CheckedReader &) = delete;

  const std::vector<EntryInfo> &entries() const { return m_entries; }
  // Fails the archive for an encrypted entry or one with a method this
  // reader cannot inflate.
  void requireReadable(const EntryInfo &entry) const;
  // The entry's content, at most `maxBytes` (a larger declared size fails
  // before anything is read).
  QByteArray readEntry(const EntryInfo &entry, qint64 maxBytes) const;
  // Inflates the entry into `targetFile` (created, flushed and synced);
  // `stop` is polled between chunks.
  void extractEntry(const EntryInfo &entry, const QString &targetFile, const std::atomic_bool *stop = nullptr) const;

 private:
  CheckedReader() = default;
  void load();
  template <typename Sink>
  void readChecked(const EntryInfo &entry, qint64 maxBytes, Sink &&sink, const std::atomic_bool *stop) const;

  struct Handle;
  std::unique_ptr<Handle> m_handle;
  QByteArray m_bytes;  // the archive, when opened from bytes
  QString m_path;
  std::vector<EntryInfo> m_entries;
};

}  // namespace tvn::zip
