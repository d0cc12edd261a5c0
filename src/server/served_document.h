#pragma once
// One version of a state document as the server hands it out: its text, the
// tag that names this version, the change markers it carries, and its gzip
// form, made once for the first reader that takes it and kept with it.

#include "state_markers.h"
#include "tvn_text_pieces.h"

#include <QByteArray>
#include <QByteArrayView>

#include <mutex>
#include <unordered_map>

struct TvnServedDocument {
  TvnTextPieces text;
  QByteArray etag;  // quoted, as the ETag header carries it
  TvnStateMarkers markers;
  QByteArray gzip;  // empty until a reader took gzip
};

namespace tvn::server {
// Whether an If-None-Match value names `etag`: one of its tags, weak or
// strong, or "*".
bool tagMatches(QByteArrayView ifNoneMatch, QByteArrayView etag);
// Whether an Accept-Encoding value takes gzip (with a q above 0).
bool acceptsGzip(QByteArrayView acceptEncoding);
}  // namespace tvn::server

// Makes the gzip form of state documents. Every version of the document
// carries the library's large texts (each team's JSON) unchanged until that
// team changes, and a remote's own poll makes a new version each time (it is
// listed as last seen). Each large piece is deflated once, on its own and
// ending on a byte boundary, and its deflated bytes go into every gzip form
// that carries it: a new version costs the deflating of its new pieces only.
// Any thread; one gzip form is made at a time.
class TvnDocumentGzip {
 public:
  // Pieces of at least this size are deflated once and kept.
  static constexpr qsizetype kKeptPieceSize = 1024;

  // `text` in gzip's format; empty when zlib failed.
  QByteArray gzip(const TvnTextPieces &text);
  // How many deflated pieces are kept (tests).
  qsizetype keptPieces();

 private:
  struct Kept {
    QByteArray piece;  // held, so its bytes cannot be freed and their address reused
    QByteArray deflated;
    quint32 crc = 0;
    quint64 lastUse = 0;
  };
  std::mutex m_mutex;
  std::unordered_map<const char *, Kept> m_kept;  // by the address of the piece's bytes
  quint64 m_uses = 0;
};
