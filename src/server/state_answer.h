#pragma once
// What a reader of the state document gets for one version of it: the plain
// text, 304 for the tag it already has, or the gzip form it takes. The same
// code answers on the UI thread and, for an answer that stands, on the I/O
// thread.

#include "http_exchange.h"
#include "served_document.h"

namespace tvn::server {
// Sends the answer to `request` from `document` into `reply`; any thread. False
// and nothing sent when the answer is the gzip form and `document` has none
// yet. Without `gzipWorks` (zlib failed) the plain text answers gzip readers.
bool writeStateAnswer(const TvnHttpRequest &request, TvnHttpReply &reply, const TvnServedDocument &document,
                      bool gzipWorks = true);
// Whether the answer to `request` would be the plain text of a document
// large enough to be sent from a file in memory (TvnServedDocument::plain).
bool sendsPlainFromFile(const TvnHttpRequest &request, const TvnServedDocument &document);
// Documents from this size on are sent from a file when their text answers.
inline constexpr qsizetype kPlainFileFrom = 256 * 1024;
}  // namespace tvn::server
