#include "served_document.h"

#include <QList>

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

QByteArray gzipText(const TvnTextPieces &text) {
  z_stream stream{};
  // 15 + 16: a window of 32 KiB with gzip's header and trailer.
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  QByteArray out(qsizetype(deflateBound(&stream, uLong(text.size()))) + 64, Qt::Uninitialized);
  stream.next_out = reinterpret_cast<Bytef *>(out.data());
  stream.avail_out = uInt(out.size());
  int result = Z_OK;
  for (const QByteArray &piece : text.pieces()) {
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(piece.constData()));
    stream.avail_in = uInt(piece.size());
    result = deflate(&stream, Z_NO_FLUSH);
    if (result != Z_OK) break;
  }
  if (result == Z_OK) result = deflate(&stream, Z_FINISH);
  out.resize(qsizetype(stream.total_out));
  deflateEnd(&stream);
  // The whole output fits the bound zlib gives; anything else is no gzip text.
  return result == Z_STREAM_END ? out : QByteArray();
}

}  // namespace tvn::server
