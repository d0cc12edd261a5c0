#pragma once
// One version of a state document as the server hands it out: its text, the
// tag that names this version, the change markers it carries, and its gzip
// form, made once for the first reader that takes it and kept with it.

#include "state_markers.h"
#include "tvn_text_pieces.h"

#include <QByteArray>
#include <QByteArrayView>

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
// `text` in gzip's format.
QByteArray gzipText(const TvnTextPieces &text);
}  // namespace tvn::server
