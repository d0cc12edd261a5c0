#include "served_document.h"

#include <QList>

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

// A gzip form made of independently deflated parts: each part ends on a byte
// boundary (a sync flush) and refers to nothing before it, so the parts may
// follow one another in any stream.
class RawDeflater {
 public:
  RawDeflater() { m_ok = deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~RawDeflater() {
    if (m_ok) deflateEnd(&m_stream);
  }
  RawDeflater(const RawDeflater &) = delete;
  RawDeflater &operator=(const RawDeflater &) = delete;

  // `text` deflated as a part of its own; nothing on failure.
  std::optional<QByteArray> part(QByteArrayView text) {
    if (!m_ok || deflateReset(&m_stream) != Z_OK) return std::nullopt;
    QByteArray out(qsizetype(deflateBound(&m_stream, uLong(text.size()))) + 64, Qt::Uninitialized);
    m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    m_stream.avail_in = uInt(text.size());
    m_stream.next_out = reinterpret_cast<Bytef *>(out.data());
    m_stream.avail_out = uInt(out.size());
    const int result = deflate(&m_stream, Z_SYNC_FLUSH);
    // A flush that did not fit the bound would leave the part cut short.
    if (result != Z_OK || m_stream.avail_in != 0 || m_stream.avail_out == 0) return std::nullopt;
    out.resize(out.size() - qsizetype(m_stream.avail_out));
    return out;
  }

 private:
  z_stream m_stream{};
  bool m_ok = false;
};

// A short text as a stored block: cheaper than a deflater's flush for the
// commas and brackets between a document's large pieces.
void appendStored(QByteArray &out, QByteArrayView text, bool last) {
  const auto length = quint16(text.size());
  const char head[5] = {char(last ? 1 : 0), char(length & 0xff), char(length >> 8), char(~length & 0xff),
                        char((~length >> 8) & 0xff)};
  out.append(head, 5).append(text.data(), text.size());
}

void appendLittleEndian32(QByteArray &out, quint32 value) {
  for (int i = 0; i < 4; ++i) out.append(char((value >> (8 * i)) & 0xff));
}

}  // namespace

QByteArray TvnDocumentGzip::gzip(const TvnTextPieces &text) {
  std::lock_guard lock(m_mutex);
  const quint64 use = ++m_uses;
  RawDeflater deflater;
  // The header zlib writes: no name, no time, this system.
  QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  uLong crc = crc32(0, nullptr, 0);
  QByteArray loose;
  auto flushLoose = [&]() -> bool {
    if (loose.isEmpty()) return true;
    crc = crc32(crc, reinterpret_cast<const Bytef *>(loose.constData()), uInt(loose.size()));
    if (loose.size() < 256) {
      appendStored(out, loose, false);
    } else {
      const auto part = deflater.part(loose);
      if (!part) return false;
      out.append(*part);
    }
    loose.clear();
    return true;
  };
  for (const QByteArray &piece : text.pieces()) {
    if (piece.size() < kKeptPieceSize) {
      loose.append(piece);
      continue;
    }
    if (!flushLoose()) return {};
    auto kept = m_kept.find(piece.constData());
    if (kept == m_kept.end() || kept->second.piece.size() != piece.size()) {
      const auto part = deflater.part(piece);
      if (!part) return {};
      const auto pieceCrc = quint32(crc32(0, reinterpret_cast<const Bytef *>(piece.constData()), uInt(piece.size())));
      kept = m_kept.insert_or_assign(piece.constData(), Kept{piece, *part, pieceCrc, use}).first;
    }
    kept->second.lastUse = use;
    out.append(kept->second.deflated);
    crc = crc32_combine(crc, kept->second.crc, z_off_t(piece.size()));
  }
  if (!flushLoose()) return {};
  appendStored(out, {}, true);
  appendLittleEndian32(out, quint32(crc));
  appendLittleEndian32(out, quint32(quint64(text.size()) & 0xffffffffu));
  // What the last few documents no longer carry (an old team's text) goes.
  std::erase_if(m_kept, [use](const auto &entry) { return entry.second.lastUse + 4 < use; });
  return out;
}

qsizetype TvnDocumentGzip::keptPieces() {
  std::lock_guard lock(m_mutex);
  return qsizetype(m_kept.size());
}
