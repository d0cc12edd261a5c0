#pragma once
// One version of a state document as the server hands it out: its text, the
// tag that names this version, the change markers it carries, and its gzip
// form, made once for the first reader that takes it and kept with it.

#include "http_exchange.h"
#include "state_markers.h"
#include "tvn_text_pieces.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <mutex>
#include <vector>

struct TvnServedDocument {
  TvnTextPieces text;
  QByteArray etag;  // quoted, as the ETag header carries it
  TvnStateMarkers markers;
  // The large texts `text` carries unchanged from one version to the next
  // (the library's), each a run of its pieces.
  std::vector<TvnTextPieces> lasting;
  QByteArray gzip;  // empty until a reader took gzip
  // A large text in a sealed file in memory, which a connection sends without
  // copying it; null until a reader took the plain text.
  std::shared_ptr<TvnOpenFile> plain;
};

namespace tvn::server {
// Whether an If-None-Match value names `etag`: one of its tags, weak or
// strong, or "*".
bool tagMatches(QByteArrayView ifNoneMatch, QByteArrayView etag);
// Whether an Accept-Encoding value takes gzip (with a q above 0).
bool acceptsGzip(QByteArrayView acceptEncoding);
}  // namespace tvn::server

// Makes the gzip form of state documents. Nearly all of a document is the
// library's texts, which stay the same while the library does; around them
// lie a few kilobytes that move with the playing state and the remotes' last
// requests. Each lasting text is deflated once, as a whole, and its deflated
// bytes go into every gzip form that carries it; the rest is deflated for
// each version. The parts end on byte boundaries and refer to nothing before
// them, so they follow one another in one stream. Any thread; one gzip form
// is made at a time.
class TvnDocumentGzip {
 public:
  // zlib's default: within a few per cent of gzip -6's size for a whole
  // document, at a tenth of the time of level 9.
  static constexpr int kLevel = 6;

  // `text` in gzip's format; `lasting` are runs of its pieces to keep
  // deflated (others are ignored). Empty when zlib failed.
  QByteArray gzip(const TvnTextPieces &text, const std::vector<TvnTextPieces> &lasting = {});
  // How many deflated texts are kept (tests).
  qsizetype keptTexts();

 private:
  struct Kept {
    TvnTextPieces text;  // held, so its bytes cannot be freed and their address reused
    QByteArray deflated;
    quint32 crc = 0;
    quint64 lastUse = 0;
  };
  std::mutex m_mutex;
  std::vector<Kept> m_kept;
  quint64 m_uses = 0;
};
