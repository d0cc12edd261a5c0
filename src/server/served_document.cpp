#include "served_document.h"

#include <QList>

#include <algorithm>

#include <optional>

#include <zlib.h>

namespace tvn::server {

bool tagMatches(QByteArrayView ifNoneMatch, QByteArrayView etag) {
  for (QByteArray tag : QByteArray(ifNoneMatch.data(), ifNoneMatch.size()).split(',')) {
    tag = tag.trimmed();
    if (tag == "*") return true;
    // Weak comparison, as for GET: W/"x" names the same version as "x".
    if (tag.startsWith("W/")) tag = tag.mid(2);
    if (QByteArrayView(tag) == etag) return true;
  }
  return false;
}

bool acceptsGzip(QByteArrayView acceptEncoding) {
  for (const QByteArray &entry : QByteArray(acceptEncoding.data(), acceptEncoding.size()).split(',')) {
    const QList<QByteArray> parts = entry.split(';');
    const QByteArray coding = parts.front().trimmed().toLower();
    if (coding != "gzip" && coding != "x-gzip" && coding != "*") continue;
    bool refused = false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
      const QByteArray parameter = parts[i].trimmed().toLower();
      if (!parameter.startsWith("q=")) continue;
      bool ok = false;
      const double q = parameter.mid(2).toDouble(&ok);
      refused = ok && q <= 0.0;
    }
    if (!refused) return true;
  }
  return false;
}

}  // namespace tvn::server

namespace {

// Deflates parts of one gzip stream: each part ends on a byte boundary (a
// sync flush) and refers to nothing before it, so the parts may follow one
// another in any stream.
class RawDeflater {
 public:
  RawDeflater() {
    m_ok = deflateInit2(&m_stream, TvnDocumentGzip::kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~RawDeflater() {
    if (m_ok) deflateEnd(&m_stream);
  }
  RawDeflater(const RawDeflater &) = delete;
  RawDeflater &operator=(const RawDeflater &) = delete;

  // The pieces of `text` deflated as one part; nothing on failure.
  std::optional<QByteArray> part(const QList<QByteArray> &pieces) {
    if (!m_ok || deflateReset(&m_stream) != Z_OK) return std::nullopt;
    qsizetype size = 0;
    for (const QByteArray &piece : pieces) size += piece.size();
    QByteArray out(qsizetype(deflateBound(&m_stream, uLong(size))) + 64 + 16 * pieces.size(), Qt::Uninitialized);
    m_stream.next_out = reinterpret_cast<Bytef *>(out.data());
    m_stream.avail_out = uInt(out.size());
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(pieces[i].constData()));
      m_stream.avail_in = uInt(pieces[i].size());
      const int result = deflate(&m_stream, i + 1 == pieces.size() ? Z_SYNC_FLUSH : Z_NO_FLUSH);
      // A part that did not fit the bound would be cut short.
      if (result != Z_OK || m_stream.avail_in != 0 || m_stream.avail_out == 0) return std::nullopt;
    }
    if (pieces.isEmpty()) return QByteArray();
    out.resize(out.size() - qsizetype(m_stream.avail_out));
    return out;
  }

 private:
  z_stream m_stream{};
  bool m_ok = false;
};

// A short text as a stored block: cheaper than a deflater's flush for the
// commas and brackets between a document's large texts.
void appendStored(QByteArray &out, QByteArrayView text, bool last) {
  const auto length = quint16(text.size());
  const char head[5] = {char(last ? 1 : 0), char(length & 0xff), char(length >> 8), char(~length & 0xff),
                        char((~length >> 8) & 0xff)};
  out.append(head, 5).append(text.data(), text.size());
}

void appendLittleEndian32(QByteArray &out, quint32 value) {
  for (int i = 0; i < 4; ++i) out.append(char((value >> (8 * i)) & 0xff));
}

quint32 crcOf(const QList<QByteArray> &pieces) {
  uLong crc = crc32(0, nullptr, 0);
  for (const QByteArray &piece : pieces) crc = crc32(crc, reinterpret_cast<const Bytef *>(piece.constData()), uInt(piece.size()));
  return quint32(crc);
}

// Whether the pieces of `text` from `at` on are the very pieces of `run`.
bool runAt(const QList<QByteArray> &text, qsizetype at, const TvnTextPieces &run) {
  const QList<QByteArray> &pieces = run.pieces();
  if (pieces.isEmpty() || at + pieces.size() > text.size()) return false;
  for (qsizetype i = 0; i < pieces.size(); ++i)
    if (text[at + i].constData() != pieces[i].constData() || text[at + i].size() != pieces[i].size()) return false;
  return true;
}

}  // namespace

QByteArray TvnDocumentGzip::gzip(const TvnTextPieces &text, const std::vector<TvnTextPieces> &lasting) {
  std::lock_guard lock(m_mutex);
  const quint64 use = ++m_uses;
  RawDeflater deflater;
  // The header zlib writes: no name, no time, this system.
  QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  uLong crc = crc32(0, nullptr, 0);
  QList<QByteArray> loose;
  qsizetype looseSize = 0;
  auto flushLoose = [&]() -> bool {
    if (loose.isEmpty()) return true;
    crc = crc32_combine(crc, crcOf(loose), z_off_t(looseSize));
    if (looseSize < 256) {
      QByteArray joined;
      for (const QByteArray &piece : loose) joined.append(piece);
      appendStored(out, joined, false);
    } else {
      const auto part = deflater.part(loose);
      if (!part) return false;
      out.append(*part);
    }
    loose.clear();
    looseSize = 0;
    return true;
  };
  const QList<QByteArray> &pieces = text.pieces();
  for (qsizetype i = 0; i < pieces.size();) {
    const auto run = std::find_if(lasting.begin(), lasting.end(),
                                  [&](const TvnTextPieces &r) { return runAt(pieces, i, r); });
    if (run == lasting.end()) {
      loose.push_back(pieces[i]);
      looseSize += pieces[i].size();
      ++i;
      continue;
    }
    if (!flushLoose()) return {};
    auto kept = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept &k) { return k.text.sameAs(*run); });
    if (kept == m_kept.end()) {
      const auto part = deflater.part(run->pieces());
      if (!part) return {};
      m_kept.push_back({*run, *part, crcOf(run->pieces()), use});
      kept = m_kept.end() - 1;
    }
    kept->lastUse = use;
    out.append(kept->deflated);
    crc = crc32_combine(crc, kept->crc, z_off_t(run->size()));
    i += run->pieces().size();
  }
  if (!flushLoose()) return {};
  appendStored(out, {}, true);
  appendLittleEndian32(out, quint32(crc));
  appendLittleEndian32(out, quint32(quint64(text.size()) & 0xffffffffu));
  // A library the last few documents no longer carry goes.
  std::erase_if(m_kept, [use](const Kept &kept) { return kept.lastUse + 4 < use; });
  return out;
}

qsizetype TvnDocumentGzip::keptTexts() {
  std::lock_guard lock(m_mutex);
  return qsizetype(m_kept.size());
}
