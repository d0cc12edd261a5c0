#pragma once
// The process's one HTTP client, for every request to another device (a
// peer host, the remote's host, a device found by a search) and for the
// host's requests to its own server. Connections live on one I/O thread of
// the process, which connects, writes, parses and bounds; the caller gets the
// answer back on its own thread, and what is costly to make of a large body
// (gzip inflating, strict UTF-8, JSON) is done on a worker when the request
// asks for it.
//
// Every request is bounded as a whole: the connection within
// `connectTimeout`, then one deadline over writing (a body from a file
// included), head and body
// (`timeout`), within it optionally one until the head (`headTimeout`) and
// one for silence while the body arrives (`idleTimeout`). The head of an
// answer is at most kMaxAnswerHeadBytes and kMaxAnswerHeadFields fields; the
// body is bounded per request. No proxy, no redirects. Past any bound the
// request has failed with a ClientFailure, and its connection is closed.
//
// Kept connections: a request with `keepConnection` set goes out on a
// connection kept by its Client for its host and port, made when there is
// none. A connection the server closed meanwhile is made again without the
// caller noticing (only when nothing of the answer had come). Use one Client
// for requests that should share connections, e.g. a remote's polls and
// heartbeats:
//
//     tvn::http::Client m_http;  // a member of the owner
//     ClientRequest request{.url = url, .keepConnection = true};
//     auto asking = m_http.fetch(std::move(request));
//     ClientAnswer answer = co_await asking;
//
// Ending the Client ends its requests ("Abgebrochen") and closes its kept
// connections. Requests without `keepConnection` get a connection of their
// own, closed with the answer.

#include "tvn_json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <qcoro/qcorotask.h>

namespace tvn::http {

namespace detail {
class Exchange;
struct ClientShared;
}  // namespace detail

inline constexpr std::size_t kMaxAnswerHeadBytes = 64 * 1024;
inline constexpr std::size_t kMaxAnswerHeadFields = 100;
inline constexpr qint64 kMaxAnswerBodyBytes = 64LL * 1024 * 1024;

// What becomes of an answer's body before it reaches the caller.
enum class BodyForm {
  Bytes,  // `body` as it came (inflated with `acceptGzip`)
  Text,   // `text`, decoded strictly; `utf8` false when it is no UTF-8
  Json,   // a 2xx answer's `json` (std::nullopt when it is no JSON text);
          // any other answer's `text` as with Text
};

struct ClientRequest {
  QByteArray method = "GET";
  // http or https, a host name or address, the port (80 or 443 when absent).
  // https verifies the server's certificate chain against the system's
  // roots and its name against the host; such a request never goes out on a
  // kept connection.
  QUrl url;
  QByteArray body;
  // The body is this file's bytes instead, read piece by piece as they are
  // sent, so a package of any size costs no more memory than a small one.
  // The file's size when the request starts is announced; a file that
  // shrinks meanwhile fails the request. Such a request never goes out on a
  // kept connection.
  QString bodyFile;
  QByteArray contentType;  // sent when not empty
  QList<QPair<QByteArray, QByteArray>> headers;  // further header fields
  // Until the connection stands (name lookup included).
  std::chrono::milliseconds connectTimeout{4000};
  // From the connection made to the answer's last byte; zero: none.
  std::chrono::milliseconds timeout{10000};
  // From the request sent to the answer's head; zero: no bound of its own.
  std::chrono::milliseconds headTimeout{0};
  // The longest silence while the body arrives (a reader that holds back is
  // not silent); zero: no bound of its own.
  std::chrono::milliseconds idleTimeout{0};
  // The body's bound, announced or read (and inflated); negative: none.
  qint64 maxBodyBytes = kMaxAnswerBodyBytes;
  // The body is read off the wire and dropped: only the status counts.
  bool discardBody = false;
  // Sends "Accept-Encoding: gzip" and inflates a gzip body on a worker.
  bool acceptGzip = false;
  BodyForm form = BodyForm::Bytes;
  // On a connection kept by the Client for this host and port (see above).
  bool keepConnection = false;
  // Bytes of answers (heads and bodies) read for this request are added here.
  std::atomic<std::uint64_t> *bytesRead = nullptr;
};

struct ClientAnswer {
  int status = 0;
  QList<QPair<QByteArray, QByteArray>> headers;  // as received, in order
  QByteArray body;
  QString text;
  std::optional<tvn::Json> json;
  bool utf8 = true;
  bool gzip = false;  // the body came gzip-compressed (and is inflated when asked)

  bool successful() const { return status >= 200 && status <= 299; }
  // The first value of a field by case-insensitive name; empty when absent.
  QByteArray header(QByteArrayView name) const;
  int headerCount(QByteArrayView name) const;
};

// How a request failed. The message is the transport's own text; callers
// that owe their own texts map the kind.
enum class FailureKind {
  ConnectTimeout,  // no connection within `connectTimeout` (or `timeout`)
  HeadTimeout,     // connected, no whole head in time
  BodyTimeout,     // the head came, the body did not end in time
  IdleTimeout,     // the body fell silent for `idleTimeout`
  Network,         // refused, unreachable, reset, name not found
  Tls,             // no TLS session: the handshake or the certificate failed
  ClosedBeforeAnswer,
  ClosedInBody,
  HeadTooLarge,  // past kMaxAnswerHeadBytes or kMaxAnswerHeadFields
  TooLarge,      // the body past `maxBodyBytes`
  NotHttp,       // no HTTP answer
  BadGzip,
  BodyFileUnreadable,  // `bodyFile` could not be opened or read
  Cancelled,  // the owner went
};

class ClientFailure : public std::runtime_error {
 public:
  ClientFailure(FailureKind kind, const QString &message)
      : std::runtime_error(message.toStdString()), m_kind(kind) {}
  FailureKind kind() const { return m_kind; }
  bool timedOut() const {
    return m_kind == FailureKind::ConnectTimeout || m_kind == FailureKind::HeadTimeout ||
           m_kind == FailureKind::BodyTimeout || m_kind == FailureKind::IdleTimeout;
  }
  QString message() const { return QString::fromUtf8(what()); }

 private:
  FailureKind m_kind;
};

class Client {
 public:
  Client();
  ~Client();  // ends every request made through it, closes kept connections
  Client(const Client &) = delete;
  Client &operator=(const Client &) = delete;

  // The answer, whatever its status; throws ClientFailure.
  QCoro::Task<ClientAnswer> fetch(ClientRequest request);

 private:
  std::shared_ptr<detail::ClientShared> m_shared;
};

// A request of its own; ending `owner` (when given) ends it ("Abgebrochen").
QCoro::Task<ClientAnswer> fetch(QObject *owner, ClientRequest request);

// The head of a streamed answer.
struct AnswerHead {
  int status = 0;
  QList<QPair<QByteArray, QByteArray>> headers;
  std::optional<std::uint64_t> contentLength;
  bool successful() const { return status >= 200 && status <= 299; }
  QByteArray header(QByteArrayView name) const;
  int headerCount(QByteArrayView name) const;
};

// A request whose body the caller takes piece by piece, for bodies that go to
// a file. The connection reads ahead at most `readAheadBytes`; a caller that
// stops asking holds the sender back (and its silence does not count as the
// sender's). `maxBodyBytes` and `form` are not used: the caller counts.
// Ending the stream ends the request.
class AnswerStream {
 public:
  explicit AnswerStream(ClientRequest request, qint64 readAheadBytes = 1024 * 1024);
  ~AnswerStream();
  AnswerStream(const AnswerStream &) = delete;
  AnswerStream &operator=(const AnswerStream &) = delete;

  // Throws ClientFailure.
  QCoro::Task<AnswerHead> head();
  // The bytes read since the last call (at least one), std::nullopt once the
  // body is complete; throws ClientFailure.
  QCoro::Task<std::optional<QByteArray>> next();
  // The body's first `limit` bytes at most (a failure's text, an upload's
  // answer): what comes after is never read; throws ClientFailure.
  QCoro::Task<QByteArray> firstBytes(qint64 limit);

 private:
  std::shared_ptr<detail::Exchange> m_exchange;
};

// The inflated bytes of a gzip stream; throws ClientFailure (BadGzip, or
// TooLarge past `limit`).
QByteArray gunzip(QByteArrayView compressed, qint64 limit = kMaxAnswerBodyBytes);

}  // namespace tvn::http
