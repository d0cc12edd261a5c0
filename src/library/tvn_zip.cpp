/*
 * Writes ZIP archives to a file or into memory and reads them back with checks of its own on top
 * of libzip. Both writers queue their entries through addEntries; libzip compresses and writes
 * them only in zip_close, so the entries' data must live until then. A reader is opened from a
 * path or from bytes, and load then matches libzip's entry list against the central directory
 * parsed by hand. Reading and extracting both stream through readChecked, which compares size and
 * checksum with what the archive declares. Failures are thrown as ZipError.
 */
#include "tvn_zip.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace tvn::zip {

namespace {

// Copies the text into a QString, because libzip's string belongs to `za` and is gone after
// zip_discard.
QString libzipError(zip_t *za) { return QString::fromUtf8(zip_strerror(za)); }

// The extension with its dot, in lower case: "a/Song.MP3" gives ".mp3". A dot in a folder name or
// at the very start of the file name does not count, so "a/.mp3" gives an empty string.
QString lowerExtension(const QString &name) {
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > slash + 1 ? name.mid(dot).toLower() : QString();
}

// --- the central directory, read by hand -----------------------------------
// libzip hands out names as C strings (a NUL ends them early) and decodes
// them on its own terms; the directory itself holds the exact bytes.

quint16 u16(const char *p) { return quint16(quint8(p[0]) | quint8(p[1]) << 8); }
// ZIP numbers are little-endian; building them byte by byte works at unaligned positions and on
// any host. The bytes 50 4b 05 06 give 0x06054b50.
quint32 u32(const char *p) { return quint32(u16(p)) | quint32(u16(p + 2)) << 16; }
quint64 u64(const char *p) { return quint64(u32(p)) | quint64(u32(p + 4)) << 32; }

// Lets one directory parser serve both files and bytes in memory. The offsets it asks for come
// from the archive itself, so each implementation has to check the range.
class RandomAccess {
 public:
  virtual ~RandomAccess() = default;
  virtual qint64 size() const = 0;
  // Exactly `length` bytes at `offset`, else ZipError.
  virtual QByteArray read(qint64 offset, qint64 length) = 0;
};

[[noreturn]] void broken() { throw ZipError(QStringLiteral("ZIP-Verzeichnis ist beschädigt")); }

// Holds only a reference: the byte array must outlive this object.
class BytesAccess final : public RandomAccess {
 public:
  explicit BytesAccess(const QByteArray &bytes) : m_bytes(bytes) {}
  qint64 size() const override { return m_bytes.size(); }
  QByteArray read(qint64 offset, qint64 length) override {
    // Compared by subtraction, since offset + length could overflow for numbers taken from a
    // damaged archive.
    if (offset < 0 || length < 0 || offset > size() || length > size() - offset) broken();
    return m_bytes.mid(offset, length);
  }

 private:
  const QByteArray &m_bytes;
};

// Opens the path a second time, beside libzip's own handle, to get at the raw bytes.
class FileAccess final : public RandomAccess {
 public:
  explicit FileAccess(const QString &path) : m_file(path) {
    if (!m_file.open(QIODevice::ReadOnly)) throw ZipError(QStringLiteral("ZIP nicht lesbar: ") + m_file.errorString());
  }
  qint64 size() const override { return m_file.size(); }
  QByteArray read(qint64 offset, qint64 length) override {
    if (offset < 0 || length < 0 || offset > size() || length > size() - offset) broken();
    if (!m_file.seek(offset)) broken();
    QByteArray out = m_file.read(length);
    // A short read, for instance of a file truncated meanwhile, counts as damage, so the parser
    // can index into the result without checking its length again.
    if (out.size() != length) broken();
    return out;
  }

 private:
  QFile m_file;
};

// The parts of a directory record that are needed as raw bytes; sizes and checksums come from
// libzip.
struct RawEntry {
  QByteArray name;
  quint16 madeBy = 0;
  quint32 externalAttributes = 0;
};

// Finds the end record from the back of the file, takes the directory's place and size from it or
// from its ZIP64 counterpart, then walks the records. The result keeps directory order, which load
// relies on to pair entry i with libzip's index i.
std::vector<RawEntry> readCentralDirectory(RandomAccess &in) {
  const qint64 size = in.size();
  if (size < 22) throw ZipError(QStringLiteral("Keine gültige ZIP-Datei"));
  // The end record is 22 bytes plus a comment of at most 65535, so it must lie within the last
  // 65557 bytes.
  const qint64 tailStart = std::max<qint64>(0, size - 22 - 65535);
  const QByteArray tail = in.read(tailStart, size - tailStart);
  qint64 eocd = -1;
  // Starts at the last position where 22 bytes still fit, so the fixed fields read below stay
  // inside the tail.
  for (qint64 at = tail.size() - 22; at >= 0; --at) {
    const char *p = tail.constData() + at;
    if (u32(p) != 0x06054b50u) continue;
    if (at + 22 + u16(p + 20) != tail.size()) continue;  // the comment must end the file
    eocd = at;
    break;
  }
  if (eocd < 0) throw ZipError(QStringLiteral("Keine gültige ZIP-Datei"));
  const char *e = tail.constData() + eocd;
  quint64 count = u16(e + 10);
  quint64 cdSize = u32(e + 12);
  quint64 cdOffset = u32(e + 16);
  // A field of all ones means the value did not fit and stands in the ZIP64 record. A 20-byte
  // locator directly before the end record holds that record's offset.
  if (count == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu) {
    const qint64 locatorAt = tailStart + eocd - 20;
    if (locatorAt < 0) broken();
    const QByteArray locator = in.read(locatorAt, 20);
    if (u32(locator.constData()) != 0x07064b50u) broken();
    const quint64 recordAt = u64(locator.constData() + 8);
    // Checked while still unsigned; a huge value would turn negative in the cast to qint64.
    if (recordAt > quint64(size)) broken();
    const QByteArray record = in.read(qint64(recordAt), 56);
    if (u32(record.constData()) != 0x06064b50u) broken();
    count = u64(record.constData() + 32);
    cdSize = u64(record.constData() + 40);
    cdOffset = u64(record.constData() + 48);
  }
  // Each record takes at least 46 bytes, so a 460-byte directory can hold at most 10. This bounds
  // the reserve below by the real file size instead of by a claimed count.
  if (cdOffset > quint64(size) || cdSize > quint64(size) - cdOffset || count > cdSize / 46) broken();
  const QByteArray cd = in.read(qint64(cdOffset), qint64(cdSize));
  std::vector<RawEntry> out;
  out.reserve(count);
  qint64 at = 0;
  for (quint64 i = 0; i < count; ++i) {
    // The fixed 46 bytes must be there before the three lengths in them can be read; the second
    // check then covers the variable part.
    if (at + 46 > cd.size()) broken();
    const char *p = cd.constData() + at;
    if (u32(p) != 0x02014b50u) broken();
    const qint64 nameLength = u16(p + 28), extraLength = u16(p + 30), commentLength = u16(p + 32);
    if (at + 46 + nameLength + extraLength + commentLength > cd.size()) broken();
    RawEntry entry;
    entry.madeBy = u16(p + 4);
    entry.externalAttributes = u32(p + 38);
    entry.name = cd.mid(at + 46, nameLength);
    out.push_back(std::move(entry));
    // A record with a 5-byte name and no extra field or comment advances by 51 bytes.
    at += 46 + nameLength + extraLength + commentLength;
  }
  return out;
}

// Strict UTF-8, no NUL, no control characters; "\" read as "/".
std::optional<QString> decodeName(const QByteArray &raw) {
  if (raw.isEmpty() || raw.contains('\0')) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString name = decoder(raw);
  if (decoder.hasError()) return std::nullopt;
  for (const QChar c : name) {
    const ushort u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u < 0xA0)) return std::nullopt;
  }
  // Done before isRegular looks at the name, so a trailing "\" marks a folder just as "/" does.
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return name;
}

// The high byte of `madeBy` names the system that made the entry; for Unix the upper 16 attribute
// bits are the file mode. A mode of 0100644 passes and a symbolic link's 0120777 is refused, while
// a mode without type bits is accepted as a plain file.
bool isRegular(const RawEntry &raw, const QString &name) {
  if (name.endsWith(QLatin1Char('/'))) return false;
  const unsigned system = raw.madeBy >> 8;
  if (system == 3 /* Unix */) {
    const unsigned mode = raw.externalAttributes >> 16;
    const unsigned type = mode & S_IFMT;
    if (type != 0 && type != S_IFREG) return false;
  }
  if (raw.externalAttributes & 0x10) return false;  // MS-DOS folder attribute
  return true;
}

}  // namespace

// True only for entries above 1 MiB that also grow more than 200-fold: 300 MiB from 1 MiB
// qualifies, 100 MiB from 1 MiB does not. Dividing the size avoids the overflow that multiplying
// compressedSize could cause.
bool inflatesLikeABomb(const EntryInfo &entry) {
  constexpr qint64 kSmallEntry = 1024 * 1024;
  constexpr qint64 kMostRatio = 200;
  return entry.size > kSmallEntry && entry.size / kMostRatio > entry.compressedSize;
}

// These formats are compressed already, so deflating them would cost time for little gain.
// Upper-case extensions match too.
bool storesUncompressed(const QString &name) {
  static const QStringList compressed{".mp3", ".mpeg", ".mpg", ".m4a", ".aac", ".ogg",
                                      ".flac", ".opus", ".jpg", ".jpeg", ".png"};
  return compressed.contains(lowerExtension(name));
}

// --- writing ---------------------------------------------------------------------

namespace {

// Handed to libzip's callbacks as a plain pointer, so it must stay alive until zip_close returns.
// `reported` is the last count passed to the progress function.
struct CloseState {
  const WriteControl *control = nullptr;
  int entries = 0;
  int reported = 0;
};

// Turns libzip's fraction into a number of finished entries: 0.5 of 4 entries gives 2. The added
// 1e-6 keeps a product such as 1.9999999 from being cut down to 1.
void onProgress(zip_t *, double fraction, void *state) {
  auto *s = static_cast<CloseState *>(state);
  // libzip gives each entry an equal share of the close, in the order added.
  const int done = std::clamp(int(fraction * s->entries + 1e-6), 0, s->entries);
  // Reports only when the count grows; progress inside one entry stays silent, and a jump over
  // several entries makes a single call.
  if (done > s->reported) {
    s->reported = done;
    if (s->control->progress) s->control->progress(done);
  }
}

// A nonzero result makes zip_close stop and fail with ZIP_ER_CANCELLED, which writeArchiveFile
// words as "cancelled".
int onCancel(zip_t *, void *state) {
  auto *s = static_cast<CloseState *>(state);
  return s->control->cancelled && s->control->cancelled() ? 1 : 0;
}

// An entry with an empty filePath takes its content from `bytes`, even when those are empty too.
// The buffer source does not copy the bytes, and files are read during the close, so neither may
// change or go away before it.
void addEntries(zip_t *za, const std::vector<WriteEntry> &entries) {
  for (const WriteEntry &entry : entries) {
    zip_source_t *source = entry.filePath.isEmpty()
                               ? zip_source_buffer(za, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0)
                               : zip_source_file(za, QFile::encodeName(entry.filePath).constData(), 0, 0);
    if (!source) throw ZipError(QStringLiteral("ZIP-Eintrag nicht anlegbar: ") + entry.name + QStringLiteral(": ") + libzipError(za));
    const QByteArray name = entry.name.toUtf8();
    // On success the archive owns the source; on failure it is still ours and has to be freed.
    // Without an overwrite flag, a second entry of the same name fails here.
    const zip_int64_t index = zip_file_add(za, name.constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      throw ZipError(QStringLiteral("ZIP-Eintrag nicht anlegbar: ") + entry.name + QStringLiteral(": ") + libzipError(za));
    }
    // Puts the mode where isRegular reads it: 0644 becomes 0100644 in the upper 16 bits,
    // 0x81A40000. The mask drops everything but permission and special bits, so the type stays
    // that of a regular file.
    if (entry.mode &&
        zip_file_set_external_attributes(za, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         zip_uint32_t(S_IFREG | (*entry.mode & 07777)) << 16) != 0)
      throw ZipError(libzipError(za));
    const bool store = storesUncompressed(entry.name);
    if (zip_set_file_compression(za, zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : 6) != 0)
      throw ZipError(libzipError(za));
  }
}

}  // namespace

// ZIP_TRUNCATE ignores what an existing file at `path` contains. Once the archive is open, an
// error or a cancel discards it and removes `path`.
void writeArchiveFile(const QString &path, const std::vector<WriteEntry> &entries, const WriteControl &control) {
  int code = 0;
  zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!za) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    throw ZipError(QStringLiteral("ZIP nicht anlegbar: ") + path + QStringLiteral(": ") + text);
  }
  CloseState state{&control, int(entries.size()), 0};
  try {
    addEntries(za, entries);
    // Registered after the entries are queued, as the callbacks run during zip_close. The 0.001
    // asks for a call per tenth of a percent.
    zip_register_progress_callback_with_state(za, 0.001, onProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(za, onCancel, nullptr, &state);
  } catch (...) {
    zip_discard(za);
    QFile::remove(path);
    throw;
  }
  // A failed close leaves the handle open, so it has to be discarded.
  if (zip_close(za) != 0) {
    // Code and text are fetched before zip_discard, which frees the handle they live in.
    const bool cancelled = zip_error_code_zip(zip_get_error(za)) == ZIP_ER_CANCELLED;
    const QString text = libzipError(za);
    zip_discard(za);
    QFile::remove(path);
    throw ZipError(cancelled ? QStringLiteral("cancelled") : QStringLiteral("ZIP nicht schreibbar: ") + text);
  }
  // Makes sure the caller sees the full count at the end, even if the last fraction fell short.
  // With no entries there is no call.
  if (state.reported < state.entries && control.progress) control.progress(state.entries);
}

QByteArray writeArchiveBytes(const std::vector<WriteEntry> &entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) throw ZipError(QString::fromUtf8(zip_error_strerror(&error)));
  // The archive takes over one reference and drops it on closing. The extra one keeps the buffer
  // alive so the finished bytes can be read afterwards; `release` gives it back on leaving.
  zip_source_keep(buffer);
  struct Release {
    zip_source_t *s;
    ~Release() { zip_source_free(s); }
  } release{buffer};
  zip_t *za = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!za) {
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    throw ZipError(text);
  }
  try {
    addEntries(za, entries);
  } catch (...) {
    zip_discard(za);
    throw;
  }
  if (zip_close(za) != 0) {
    const QString text = libzipError(za);
    zip_discard(za);
    throw ZipError(QStringLiteral("ZIP nicht schreibbar: ") + text);
  }
  zip_stat_t st;
  zip_stat_init(&st);
  // After the close the source describes the written archive, so its size is the size of the
  // result.
  if (zip_source_stat(buffer, &st) != 0 || zip_source_open(buffer) != 0) throw ZipError(QStringLiteral("ZIP nicht lesbar"));
  QByteArray out;
  out.resize(qsizetype(st.size));
  const zip_int64_t n = zip_source_read(buffer, out.data(), st.size);
  zip_source_close(buffer);
  if (n != zip_int64_t(st.size)) throw ZipError(QStringLiteral("ZIP nicht lesbar"));
  return out;
}

// --- reading -------------------------------------------------------------------------

struct CheckedReader::Handle {
  zip_t *za = nullptr;
  // The archive is open for reading only, so discarding it loses nothing, and it also cleans up
  // when opening or load throws.
  ~Handle() {
    if (za) zip_discard(za);
  }
};

// Defined here because Handle must be a complete type where it is deleted.
CheckedReader::~CheckedReader() = default;

// ZIP_CHECKCONS makes libzip apply stricter consistency checks on opening. Setting `m_path` also
// tells load to read the directory from the file.
std::shared_ptr<CheckedReader> CheckedReader::openFile(const QString &path) {
  std::shared_ptr<CheckedReader> reader(new CheckedReader);
  reader->m_path = path;
  reader->m_handle = std::make_unique<Handle>();
  int code = 0;
  reader->m_handle->za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!reader->m_handle->za) throw ZipError(QStringLiteral("Keine gültige ZIP-Datei"));
  reader->load();
  return reader;
}

std::shared_ptr<CheckedReader> CheckedReader::openBytes(const QByteArray &bytes) {
  std::shared_ptr<CheckedReader> reader(new CheckedReader);
  // libzip's source points into these bytes without copying them, so the reader keeps its own
  // QByteArray for as long as the archive is open.
  reader->m_bytes = bytes;
  reader->m_handle = std::make_unique<Handle>();
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t *source =
      zip_source_buffer_create(reader->m_bytes.constData(), zip_uint64_t(reader->m_bytes.size()), 0, &error);
  if (!source) throw ZipError(QStringLiteral("Keine gültige ZIP-Datei"));
  reader->m_handle->za = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  zip_error_fini(&error);
  if (!reader->m_handle->za) {
    // A failed open does not take over the source; after a successful one the archive frees it.
    zip_source_free(source);
    throw ZipError(QStringLiteral("Keine gültige ZIP-Datei"));
  }
  reader->load();
  return reader;
}

// Builds `m_entries`, with libzip's index kept in each entry for later reads. One mismatch between
// the two views of the archive refuses all of it.
void CheckedReader::load() {
  zip_t *za = m_handle->za;
  std::vector<RawEntry> raw;
  // An empty path means the reader was opened from bytes.
  if (m_path.isEmpty()) {
    BytesAccess access(m_bytes);
    raw = readCentralDirectory(access);
  } else {
    FileAccess access(m_path);
    raw = readCentralDirectory(access);
  }
  const zip_int64_t count = zip_get_num_entries(za, 0);
  // Equal counts make indexing `raw` with libzip's index valid.
  if (count < 0 || quint64(count) != raw.size()) broken();
  m_entries.reserve(raw.size());
  for (zip_int64_t i = 0; i < count; ++i) {
    const RawEntry &r = raw[std::size_t(i)];
    // libzip's view of the same entry must agree with the directory's bytes.
    // (libzip shows a NUL of a name as a blank.)
    const char *libzipName = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
    if (!libzipName || QByteArray(libzipName) != QByteArray(r.name).replace('\0', ' ')) broken();
    EntryInfo info;
    info.index = int(i);
    info.rawName = r.name;
    // An entry whose name is refused still gets its place in the list with the raw name, so a
    // caller can see it and decide.
    if (const auto name = decodeName(r.name)) {
      info.name = *name;
      info.nameAccepted = true;
      info.regular = isRegular(r, *name);
    }
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_UNCHANGED, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) broken();
    // libzip's sizes are unsigned 64-bit; larger values are capped because a plain cast would make
    // them negative and slip under the size limits.
    info.size = st.size > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(st.size);
    if (st.valid & ZIP_STAT_COMP_SIZE)
      info.compressedSize = st.comp_size > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                        : qint64(st.comp_size);
    m_entries.push_back(std::move(info));
  }
}

// Run before the entry is opened, so encryption and unsupported compression get messages of their
// own.
void CheckedReader::requireReadable(const EntryInfo &entry) const {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(m_handle->za, zip_uint64_t(entry.index), 0, &st) != 0) broken();
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
    throw ZipError(QStringLiteral("Verschlüsselter ZIP-Eintrag: ") + entry.name);
  if (!(st.valid & ZIP_STAT_COMP_METHOD) ||
      (st.comp_method != ZIP_CM_STORE && !zip_compression_method_supported(st.comp_method, 0)))
    throw ZipError(QStringLiteral("Unbekannte Kompression im ZIP-Eintrag: ") + entry.name);
}

// Passes one entry to `sink` in pieces of at most 256 KiB. Size and checksum are known to match
// only at the end, after the sink has had the data, so what it collected counts only if this
// returns without throwing.
template <typename Sink>
void CheckedReader::readChecked(const EntryInfo &entry, qint64 maxBytes, Sink &&sink, const std::atomic_bool *stop) const {
  requireReadable(entry);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(m_handle->za, zip_uint64_t(entry.index), 0, &st) != 0 || !(st.valid & ZIP_STAT_CRC)) broken();
  const qint64 declared = entry.size;
  // Limits are judged on the declared size, before anything is unpacked; the loop below then holds
  // the entry to that size.
  if (declared > maxBytes) throw ZipError(QStringLiteral("ZIP-Eintrag ist zu groß: ") + entry.name);
  if (inflatesLikeABomb(entry)) throw ZipError(QStringLiteral("ZIP-Eintrag entpackt sich verdächtig groß: ") + entry.name);
  zip_file_t *file = zip_fopen_index(m_handle->za, zip_uint64_t(entry.index), 0);
  if (!file) throw ZipError(QStringLiteral("ZIP-Eintrag nicht lesbar: ") + entry.name + QStringLiteral(": ") + libzipError(m_handle->za));
  // Closes the entry on every exit, including exceptions thrown by `sink`.
  struct Close {
    zip_file_t *f;
    ~Close() { zip_fclose(f); }
  } close{file};
  std::vector<char> buffer(256 * 1024);
  uLong crc = crc32(0L, Z_NULL, 0);
  qint64 total = 0;
  for (;;) {
    if (stop && stop->load()) throw ZipError(QStringLiteral("cancelled"));
    // Never ask for more than one byte past what the entry declares.
    const qint64 want = std::min<qint64>(qint64(buffer.size()), declared - total + 1);
    // With 10 bytes declared and 10 read, this asks for 1 more: 0 back is the proper end, 1 back
    // shows the entry is longer than declared.
    const zip_int64_t n = zip_fread(file, buffer.data(), zip_uint64_t(want));
    if (n < 0)
      throw ZipError(QStringLiteral("ZIP-Eintrag fehlerhaft: ") + entry.name + QStringLiteral(": ") +
                     QString::fromUtf8(zip_file_strerror(file)));
    if (n == 0) break;
    total += n;
    // Tested before the sink is called, so surplus bytes do not reach it.
    if (total > declared) throw ZipError(QStringLiteral("ZIP-Eintrag ist größer als angegeben: ") + entry.name);
    crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.data()), uInt(n));
    sink(buffer.data(), qint64(n));
  }
  if (total != declared) throw ZipError(QStringLiteral("ZIP-Eintrag ist unvollständig: ") + entry.name);
  if (quint32(crc) != st.crc) throw ZipError(QStringLiteral("Prüfsumme falsch im ZIP-Eintrag: ") + entry.name);
}

// The whole entry is held in memory, hence the caller's limit. On a throw the partial bytes are
// dropped with `out`.
QByteArray CheckedReader::readEntry(const EntryInfo &entry, qint64 maxBytes) const {
  QByteArray out;
  readChecked(entry, maxBytes, [&out](const char *data, qint64 n) { out.append(data, qsizetype(n)); }, nullptr);
  return out;
}

// Sets no size limit of its own, though the compression ratio check still applies. The target is
// truncated first and may hold partial data after a failure or a stop.
void CheckedReader::extractEntry(const EntryInfo &entry, const QString &targetFile, const std::atomic_bool *stop) const {
  QFile out(targetFile);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw ZipError(QStringLiteral("Datei nicht schreibbar: ") + targetFile + QStringLiteral(": ") + out.errorString());
  readChecked(
      entry, std::numeric_limits<qint64>::max(),
      [&out, &targetFile](const char *data, qint64 n) {
        // Throwing here ends the reading loop at once, for example when the disk is full.
        if (out.write(data, n) != n)
          throw ZipError(QStringLiteral("Datei nicht schreibbar: ") + targetFile + QStringLiteral(": ") + out.errorString());
      },
      stop);
  // flush hands QFile's buffer to the system and fsync then forces it to disk, so the order
  // matters. Late write errors surface here instead of going unnoticed when the file closes.
  if (!out.flush() || ::fsync(out.handle()) != 0)
    throw ZipError(QStringLiteral("Datei nicht schreibbar: ") + targetFile);
}

}  // namespace tvn::zip
