/*
 * Sends HTTP/1.1 requests over Boost.Asio and Beast and hands the answers to coroutines. Each
 * request is an Exchange that connects, writes, reads the head and then the body in pieces, all on
 * one I/O thread; calls from other threads are posted to it, so its state needs no lock. Results
 * cross back through shared promises whose futures the public functions await, and failures travel
 * as values until they are thrown there. Whole bodies are unzipped and parsed on the global thread
 * pool, while streams are passed on piece by piece and paused when the caller lags. A Client adds
 * a pool of kept connections and abandons its running requests when destroyed.
 */
#include "http_client.h"

#include "tvn_text.h"

#include <QFile>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <qcoro/qcorofuture.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/file.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <zlib.h>

#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tvn::http {

namespace {

bool sameName(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Works on any list of name and value pairs. The first match wins, and an absent header reads as
// empty just like one without a value; valueCount tells the two apart.
template <typename Fields>
QByteArray firstValue(const Fields &fields, QByteArrayView name) {
  for (const auto &[key, value] : fields)
    if (sameName(key, name)) return value;
  return {};
}

template <typename Fields>
int valueCount(const Fields &fields, QByteArrayView name) {
  int count = 0;
  for (const auto &field : fields)
    if (sameName(field.first, name)) ++count;
  return count;
}

}  // namespace

QByteArray ClientAnswer::header(QByteArrayView name) const { return firstValue(headers, name); }
int ClientAnswer::headerCount(QByteArrayView name) const { return valueCount(headers, name); }
QByteArray AnswerHead::header(QByteArrayView name) const { return firstValue(headers, name); }
int AnswerHead::headerCount(QByteArrayView name) const { return valueCount(headers, name); }

// Unpacks one gzip stream; a negative limit means no limit. The size is checked after every 64 KiB
// chunk, so the output overshoots by less than one chunk: with a limit of 100000, 65536 bytes pass
// and a second full chunk, making 131072, stops the loop.
QByteArray gunzip(QByteArrayView compressed, qint64 limit) {
  z_stream stream{};
  // 16 + MAX_WBITS: a gzip header and trailer around the deflate stream.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw ClientFailure(FailureKind::BadGzip, QStringLiteral("gzip nicht lesbar"));
  QByteArray out;
  stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
  stream.avail_in = uInt(compressed.size());
  int result = Z_OK;
  char chunk[64 * 1024];
  while (result != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef *>(chunk);
    stream.avail_out = sizeof chunk;
    result = inflate(&stream, Z_NO_FLUSH);
    // Empty input lands here too: inflate can make no progress, returns Z_BUF_ERROR, and the call
    // ends as BadGzip.
    if (result != Z_OK && result != Z_STREAM_END) break;
    out.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
    if (limit >= 0 && out.size() > limit) break;
    // Input used up with room left in the chunk means the decoder is waiting for bytes that do not
    // exist. With a full chunk there may still be output pending, so the loop goes round again.
    if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) break;  // cut short
  }
  // Frees zlib's state before either throw below. The size is judged first, because stopping at
  // the limit also leaves the stream unfinished and would otherwise be reported as BadGzip.
  inflateEnd(&stream);
  if (limit >= 0 && out.size() > limit) throw ClientFailure(FailureKind::TooLarge, QStringLiteral("Antwort zu groß"));
  if (result != Z_STREAM_END) throw ClientFailure(FailureKind::BadGzip, QStringLiteral("gzip nicht lesbar"));
  return out;
}

namespace detail {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// The body is read in pieces of this size.
constexpr std::size_t kPieceBytes = 64 * 1024;
// A kept connection idle for longer is closed rather than used: the server
// ends its idle connections after 30 s.
constexpr auto kKeptIdleLimit = std::chrono::seconds(20);
constexpr std::size_t kKeptPerHost = 4;

// The one thread that drives every connection; it lives as long as the process.
class IoThread {
 public:
  // The thread starts on first use; C++ makes the initialisation of a local static safe when
  // several threads arrive at once.
  static net::io_context &context() {
    static IoThread thread;
    return thread.m_io;
  }

 private:
  // The work guard keeps run() from returning while no request is under way. Without it the thread
  // would end as soon as it ran out of handlers.
  IoThread() : m_guard(net::make_work_guard(m_io)), m_thread([this] { m_io.run(); }) {}
  ~IoThread() {
    m_guard.reset();
    m_io.stop();
    m_thread.join();
  }
  // The order of these three members matters: they are initialised as declared, and the thread
  // runs m_io at once, so m_io and its guard must exist before it.
  net::io_context m_io;
  net::executor_work_guard<net::io_context::executor_type> m_guard;
  std::thread m_thread;
};

// A one-shot result that can be copied into handlers. QPromise itself can only be moved, so the
// copies share one through a pointer, and fulfil() may be called on just one of them, once.
template <typename T>
struct Promise {
  std::shared_ptr<QPromise<T>> promise = std::make_shared<QPromise<T>>();
  Promise() { promise->start(); }
  QFuture<T> future() const { return promise->future(); }
  void fulfil(T value) const {
    promise->addResult(std::move(value));
    promise->finish();
  }
};

// When failure is set, the answer is not to be used; the awaiting side throws the failure instead.
struct Outcome {
  std::optional<ClientFailure> failure;
  ClientAnswer answer;
};
using OutcomePtr = std::shared_ptr<Outcome>;

// Serves both head() and next(). For next(), a step with neither a failure nor a piece means the
// end of the body.
struct StreamStep {
  std::optional<ClientFailure> failure;
  AnswerHead head;
  std::optional<QByteArray> piece;
};
using StreamStepPtr = std::shared_ptr<StreamStep>;

// What is costly to make of a whole body, on a worker.
void shapeBody(Outcome &outcome, bool inflate, BodyForm form, qint64 limit) {
  ClientAnswer &answer = outcome.answer;
  try {
    if (inflate && answer.gzip) answer.body = gunzip(answer.body, limit);
  } catch (const ClientFailure &failure) {
    // An exception thrown on a pool thread would not reach the caller, so it is carried in the
    // outcome and thrown again by the awaiting coroutine.
    outcome.failure = failure;
    return;
  }
  if (form == BodyForm::Bytes) return;
  // JSON is parsed for successful answers only. The body of an error answer takes the text branch
  // below, so its message can still be read.
  if (form == BodyForm::Json && answer.successful()) {
    answer.json = tvn::parseJson(QByteArrayView(answer.body));
    // Parsing checks the UTF-8 too: decode only to tell which it was.
    if (!answer.json) answer.utf8 = tvn::decodeUtf8Strict(answer.body).has_value();
  } else if (auto text = tvn::decodeUtf8Strict(answer.body)) {
    answer.text = std::move(*text);
  } else {
    answer.utf8 = false;
  }
  // From here on the body lives on as json or text; only BodyForm::Bytes keeps the raw bytes.
  answer.body = QByteArray();
}

// Idle kept connections of one Client by "host:port"; touched on the I/O thread only.
struct Pool {
  struct Idle {
    tcp::socket socket;
    Clock::time_point since;
  };
  std::map<std::string, std::vector<Idle>> idle;
  // Set for good by closeAll(), so that an exchange finishing later cannot put its socket back
  // into a pool whose Client is gone.
  bool closed = false;

  // Tries the most recently returned connection first, as it has been idle for the shortest time.
  // Entries that are too old or fail the probe are destroyed on the way, which closes them.
  std::optional<tcp::socket> take(const std::string &key) {
    auto found = idle.find(key);
    if (found == idle.end()) return std::nullopt;
    std::optional<tcp::socket> out;
    auto &list = found->second;
    while (!list.empty() && !out) {
      Idle entry = std::move(list.back());
      list.pop_back();
      if (Clock::now() - entry.since > kKeptIdleLimit) continue;
      // A connection the server has closed (or that holds bytes nobody asked
      // for) reads at once; a usable one would block.
      beast::error_code ec;
      char byte = 0;
      // Non-blocking for the one-byte probe only. The answer would_block means open and silent,
      // the one state in which the connection can carry a new request.
      entry.socket.non_blocking(true, ec);
      entry.socket.read_some(net::buffer(&byte, 1), ec);
      if (ec != net::error::would_block) continue;
      entry.socket.non_blocking(false, ec);
      out.emplace(std::move(entry.socket));
    }
    // `list` refers into the map, so the empty entry is erased only after its last use.
    if (list.empty()) idle.erase(found);
    return out;
  }

  void give(const std::string &key, tcp::socket socket) {
    if (closed) return;
    auto &list = idle[key];
    const auto now = Clock::now();
    // Old entries go first, so that they do not take up the four places. A socket that finds no
    // place is closed when the parameter is destroyed.
    std::erase_if(list, [now](const Idle &entry) { return now - entry.since > kKeptIdleLimit; });
    if (list.size() >= kKeptPerHost) return;
    list.push_back({std::move(socket), now});
  }

  void closeAll() {
    closed = true;
    idle.clear();
  }
};

// One request on one connection, on the I/O thread only after start(). It
// ends exactly once: with the answer, a failure, or "Abgebrochen".
class Exchange : public std::enable_shared_from_this<Exchange> {
 public:
  enum class Mode { Whole, Stream };

  // Runs on the caller's thread and only prepares the request; nothing is sent before start().
  // m_options is declared before m_pool, so the condition for keeping the connection reads the
  // stored request and not the parameter it was moved from.
  Exchange(ClientRequest request, Mode mode, std::shared_ptr<Pool> pool, qint64 readAhead)
      : m_options(std::move(request)),
        m_mode(mode),
        // A body read from a file cannot be sent a second time on a new
        // connection, which a kept one may need.
        // Neither can a TLS session, which the pool does not keep.
        m_pool(m_options.keepConnection && m_options.bodyFile.isEmpty() &&
                       m_options.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
                   ? std::move(pool)
                   : nullptr),
        m_readAhead(readAhead),
        m_socket(IoThread::context()),
        m_resolver(IoThread::context()),
        m_deadline(IoThread::context()),
        m_phaseTimer(IoThread::context()),
        m_piece(new char[kPieceBytes]) {
    const QUrl &url = m_options.url;
    m_host = url.host().toStdString();
    m_tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    m_port = quint16(url.port(m_tls ? 443 : 80));
    m_key = m_host + ':' + std::to_string(m_port);
    m_path = url.path();
    // The target keeps its percent-encoding: path "/a b" with query "x=1" becomes "/a%20b?x=1",
    // and an empty path with the same query "/?x=1".
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    const QByteArray &method = m_options.method;
    m_request.method_string(beast::string_view(method.constData(), std::size_t(method.size())));
    m_request.target(beast::string_view(target.constData(), std::size_t(target.size())));
    m_request.version(11);
    // QUrl gives an IPv6 host without brackets, but the Host field needs them to set the port
    // apart: "::1" with port 8080 becomes "[::1]:8080".
    const bool v6 = url.host().contains(QLatin1Char(':'));
    m_request.set(bhttp::field::host, (v6 ? '[' + m_host + ']' : m_host) + ':' + std::to_string(m_port));
    // Without a kept connection the server is told it ends; the client
    // closes it in any case.
    m_request.set(bhttp::field::connection, m_pool ? "keep-alive" : "close");
    if (!m_options.contentType.isEmpty()) m_request.set(bhttp::field::content_type, m_options.contentType.toStdString());
    if (m_options.acceptGzip) m_request.set(bhttp::field::accept_encoding, "gzip");
    // Set after the fields above, so a caller's header of the same name replaces the one made
    // here.
    for (const auto &[name, value] : m_options.headers)
      m_request.set(beast::string_view(name.constData(), std::size_t(name.size())),
                    beast::string_view(value.constData(), std::size_t(value.size())));
    if (!m_options.bodyFile.isEmpty()) {
      // Must come after all header fields are set, because the file request starts from a copy of
      // them.
      openBodyFile();
    } else {
      m_request.body().assign(m_options.body.constData(), std::size_t(m_options.body.size()));
      // A POST or PUT without a body still announces a length of 0. Other methods send the field
      // only when there is a body.
      if (!m_options.body.isEmpty() || method == "POST" || method == "PUT")
        m_request.content_length(std::uint64_t(m_options.body.size()));
    }
    m_options.body = QByteArray();
    newParser();
  }

  QFuture<OutcomePtr> whole() const { return m_whole.future(); }
  QFuture<StreamStepPtr> headFuture() const { return m_head.future(); }

  // Separate from the constructor because shared_from_this() needs an owning shared_ptr. From here
  // each pending handler holds the exchange alive, so the caller may let go of its own pointer.
  void start() {
    net::post(IoThread::context(), [self = shared_from_this()] { self->begin(); });
  }

  // May be called from any thread and at any time; once the exchange has ended, fail() returns
  // without effect.
  void abandon() {
    net::post(IoThread::context(), [self = shared_from_this()] {
      self->fail(FailureKind::Cancelled, QStringLiteral("Abgebrochen"));
    });
  }

  // The caller of a stream wants its next bytes.
  void wantPiece(Promise<StreamStepPtr> waiter) {
    // There is room for one waiter. A new one takes the place of the old, so each next() must be
    // answered before another is asked.
    net::post(IoThread::context(), [self = shared_from_this(), waiter] {
      self->m_waiter = waiter;
      self->serveWaiter();
    });
  }

 private:
  // Decides which kind of failure a timeout becomes. Connecting covers name lookup, TCP and the
  // TLS handshake; Head covers sending the request and waiting for the answer's head.
  enum class Phase { Connecting, Head, Body };

  // The head is the one made above; the body streams from the file.
  void openBodyFile() {
    bhttp::request_header<> head = m_request.base();
    m_fileRequest.emplace(std::move(head));
    beast::error_code ec;
    m_fileRequest->body().open(QFile::encodeName(m_options.bodyFile).constData(), beast::file_mode::scan, ec);
    if (ec) {
      // Kept for begin() to report, so an unreadable file reaches the caller through the future
      // like any other failure.
      m_bodyFileError = QStringLiteral("Datei nicht lesbar: ") + m_options.bodyFile + QStringLiteral(" (") +
                        QString::fromStdString(ec.message()) + QLatin1Char(')');
      m_fileRequest.reset();
      return;
    }
    // The size is fixed when the file is opened. If the file shrinks afterwards, the write ends
    // with short_read, which isFileError() recognises.
    m_fileRequest->content_length(m_fileRequest->body().size());
  }

  void newParser() {
    // A parser handles one message, so sending again needs a fresh one and a buffer without
    // leftovers from the first try.
    m_parser.emplace();
    m_parser->header_limit(std::uint32_t(kMaxAnswerHeadBytes));
    // Counted here; not boost::none, which Beast 1.74 takes as a limit of
    // nothing for a body of announced length.
    m_parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    m_buffer.clear();
  }

  std::optional<Clock::duration> remaining() const {
    if (!m_deadlineAt) return std::nullopt;
    return std::max(Clock::duration::zero(), *m_deadlineAt - Clock::now());
  }

  // The phase's own bound, within the whole request's.
  void armPhase(std::chrono::milliseconds limit) {
    // Only one phase bound is active at a time. A limit of zero or less leaves the phase without
    // one.
    disarmPhase();
    if (limit.count() <= 0) return;
    m_phaseTimer.expires_after(limit);
    m_phaseTimer.async_wait([self = shared_from_this(), armed = m_phaseArmed](const beast::error_code &ec) {
      // A shot already on its way when the timer was disarmed counts for nothing.
      if (ec || self->m_done || armed != self->m_phaseArmed) return;
      switch (self->m_phase) {
        case Phase::Connecting: return self->fail(FailureKind::ConnectTimeout, self->timeoutText());
        case Phase::Head: return self->fail(FailureKind::HeadTimeout, self->timeoutText());
        case Phase::Body: return self->fail(FailureKind::IdleTimeout, self->timeoutText());
      }
    });
  }

  void disarmPhase() {
    // Makes earlier shots stale: a timer armed at count 3 finds 4 here when its handler runs late,
    // and gives up.
    ++m_phaseArmed;
    m_phaseTimer.cancel();
  }

  QString timeoutText() const { return QStringLiteral("Zeitüberschreitung bei ") + m_path; }

  void begin() {
    if (m_done) return;
    if (!m_tls && m_options.url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
      return fail(FailureKind::Network, QStringLiteral("Nur HTTP und HTTPS werden unterstützt: ") + m_options.url.scheme());
    if (!m_bodyFileError.isEmpty()) return fail(FailureKind::BodyFileUnreadable, m_bodyFileError);
    if (m_pool) {
      // A kept connection goes straight to writing. m_reused records that the server may have
      // closed it meanwhile, which makes a failure worth one more try.
      if (std::optional<tcp::socket> kept = m_pool->take(m_key)) {
        m_socket = std::move(*kept);
        m_reused = true;
        return write();
      }
    }
    connect();
  }

  // The whole answer's deadline runs from the connection on.
  void armDeadline() {
    // Only the first write() sets the deadline. A request sent again after a dead kept connection
    // gets what is left of the time, not a new allowance.
    if (m_deadlineAt || m_options.timeout.count() <= 0) return;
    {
      m_deadlineAt = Clock::now() + m_options.timeout;
      m_deadline.expires_at(*m_deadlineAt);
      m_deadline.async_wait([self = shared_from_this()](const beast::error_code &ec) {
        if (ec || self->m_done) return;
        switch (self->m_phase) {
          // Possible only when sending again: the deadline is first armed in write(), and again()
          // then goes back to connecting.
          case Phase::Connecting: return self->fail(FailureKind::ConnectTimeout, self->timeoutText());
          case Phase::Head: return self->fail(FailureKind::HeadTimeout, self->timeoutText());
          case Phase::Body: return self->fail(FailureKind::BodyTimeout, self->timeoutText());
        }
      });
    }
  }

  void connect() {
    m_phase = Phase::Connecting;
    armPhase(m_options.connectTimeout);
    beast::error_code ec;
    const net::ip::address address = net::ip::make_address(m_host, ec);
    if (!ec) {
      m_socket.async_connect(tcp::endpoint(address, m_port),
                             [self = shared_from_this()](const beast::error_code &ec) { self->connected(ec); });
      return;
    }
    m_resolver.async_resolve(m_host, std::to_string(m_port),
                             [self = shared_from_this()](const beast::error_code &ec, tcp::resolver::results_type found) {
                               // Cancelling the resolver cannot call back a completion already
                               // queued. Without this check an ended exchange would open a
                               // connection.
                               if (self->m_done) return;
                               if (ec) return self->fail(FailureKind::Network, QString::fromStdString(ec.message()));
                               net::async_connect(self->m_socket, found,
                                                  [self](const beast::error_code &ec, const tcp::endpoint &) {
                                                    self->connected(ec);
                                                  });
                             });
  }

  void connected(const beast::error_code &ec) {
    if (m_done) return;
    if (ec) return fail(FailureKind::Network, QString::fromStdString(ec.message()));
    beast::error_code ignored;
    // Turns off Nagle's algorithm so that small writes are not held back. It is only a matter of
    // speed, so an error is ignored.
    m_socket.set_option(tcp::no_delay(true), ignored);
    if (m_tls) return handshake();
    write();
  }

  // The TLS session, still within the connection's bound: the chain checked
  // against the system's roots, the certificate's name against the host.
  void handshake() {
    // The session refers to m_socket rather than owning it, so the socket must stay in place while
    // the session exists. This holds because HTTPS exchanges have no pool, and only pooled ones
    // replace their socket.
    m_session.emplace(m_socket, tlsContext());
    // A name is told to the server (it may serve several); an address is not a name.
    beast::error_code notAnAddress;
    net::ip::make_address(m_host, notAnAddress);
    if (notAnAddress && !SSL_set_tlsext_host_name(m_session->native_handle(), m_host.c_str()))
      return fail(FailureKind::Tls, QStringLiteral("TLS nicht möglich: ") + QString::fromStdString(m_host));
    // Both settings must be in place before the handshake starts; with verify_peer a failed check
    // ends the handshake with an error.
    m_session->set_verify_mode(net::ssl::verify_peer);
    m_session->set_verify_callback(net::ssl::host_name_verification(m_host));
    m_session->async_handshake(net::ssl::stream_base::client, [self = shared_from_this()](const beast::error_code &ec) {
      if (self->m_done) return;
      if (ec) return self->fail(FailureKind::Tls, QStringLiteral("TLS fehlgeschlagen: ") + QString::fromStdString(ec.message()));
      self->write();
    });
  }

  static net::ssl::context &tlsContext() {
    // Built once and shared by all sessions, so the system's roots are set up a single time. The
    // options leave TLS 1.2 and later.
    static net::ssl::context context = [] {
      net::ssl::context made(net::ssl::context::tls_client);
      made.set_options(net::ssl::context::default_workarounds | net::ssl::context::no_sslv2 |
                       net::ssl::context::no_sslv3 | net::ssl::context::no_tlsv1 | net::ssl::context::no_tlsv1_1);
      made.set_default_verify_paths();
      return made;
    }();
    return context;
  }

  // Runs an operation on the connection's stream: the TLS session when there
  // is one, else the socket.
  template <typename Operation>
  void onStream(Operation &&operation) {
    // The two streams have different types, so the operation must be a generic lambda that
    // compiles for both.
    if (m_session)
      operation(*m_session);
    else
      operation(m_socket);
  }

  void write() {
    armDeadline();
    m_phase = Phase::Head;
    // Runs on through written() until the head has arrived, so headTimeout bounds sending and
    // waiting together.
    armPhase(m_options.headTimeout);
    onStream([this](auto &stream) {
      auto done = [self = shared_from_this()](const beast::error_code &ec, std::size_t) { self->written(ec); };
      if (m_fileRequest)
        bhttp::async_write(stream, *m_fileRequest, std::move(done));
      else
        bhttp::async_write(stream, m_request, std::move(done));
    });
  }

  void written(const beast::error_code &ec) {
    if (m_done) return;
    if (ec) {
      // A failed write on a kept connection most likely means that the server had closed it. On a
      // new connection the same error is final.
      if (m_reused) return again();
      if (m_fileRequest && isFileError(ec))
        return fail(FailureKind::BodyFileUnreadable, QStringLiteral("Datei nicht lesbar: ") + m_options.bodyFile +
                                                         QStringLiteral(" (") + QString::fromStdString(ec.message()) +
                                                         QLatin1Char(')'));
      return fail(FailureKind::Network, QString::fromStdString(ec.message()));
    }
    onStream([this](auto &stream) {
      // May read past the head. Those body bytes stay in m_buffer, and the body reads use them
      // before asking the socket.
      bhttp::async_read_header(stream, m_buffer, *m_parser,
                               [self = shared_from_this()](const beast::error_code &ec, std::size_t bytes) {
                                 self->headRead(ec, bytes);
                               });
    });
  }

  // A kept connection the server had closed: the request goes out once more
  // on a new one.
  void again() {
    beast::error_code ignored;
    m_socket.close(ignored);
    m_socket = tcp::socket(IoThread::context());
    // Limits the exchange to one repeat: connect() does not ask the pool, so the next failure is
    // reported. The request is intact, as only bodies held in memory use the pool.
    m_reused = false;
    newParser();
    connect();
  }

  void count(std::size_t bytes) {
    if (m_options.bytesRead) *m_options.bytesRead += bytes;
  }

  // The same event shows up under several codes: Beast's own at or within a message, the socket's
  // errors, and a TLS stream cut off without its closing message.
  static bool closedByPeer(const beast::error_code &ec) {
    return ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message || ec == net::error::eof ||
           ec == net::error::connection_reset || ec == net::error::broken_pipe || ec == net::ssl::error::stream_truncated;
  }

  // The body's file ended before its announced size (it shrank while sent).
  static bool isFileError(const beast::error_code &ec) { return ec == bhttp::error::short_read; }

  // True for every error of Beast's HTTP category; bad_version merely supplies the category.
  // closedByPeer() and header_limit share it, so callers must test for those first.
  static bool parseError(const beast::error_code &ec) {
    return ec.category() == bhttp::make_error_code(bhttp::error::bad_version).category();
  }

  void headRead(const beast::error_code &ec, std::size_t bytes) {
    if (m_done) return;
    count(bytes);
    if (ec) {
      // Sent again only if not one byte of an answer came. Anything received would show that the
      // server had already taken up the request.
      if (m_reused && bytes == 0 && m_buffer.size() == 0 && closedByPeer(ec)) return again();
      if (closedByPeer(ec))
        return fail(FailureKind::ClosedBeforeAnswer, QStringLiteral("Verbindung ohne Antwort geschlossen"));
      if (ec == bhttp::error::header_limit)
        return fail(FailureKind::HeadTooLarge, QStringLiteral("Antwortkopf zu groß"));
      if (parseError(ec)) return fail(FailureKind::NotHttp, QStringLiteral("Ungültige HTTP-Antwort"));
      return fail(FailureKind::Network, QString::fromStdString(ec.message()));
    }
    const auto &message = m_parser->get();
    if (std::size_t(std::distance(message.begin(), message.end())) > kMaxAnswerHeadFields)
      return fail(FailureKind::HeadTooLarge, QStringLiteral("Antwortkopf zu groß"));
    m_status = int(message.result_int());
    // Copied out because the names and values are views into the parser. Repeated fields stay
    // separate entries in their order of arrival.
    for (const auto &field : message) {
      const auto name = field.name_string();
      const auto value = field.value();
      m_headers.append({QByteArray(name.data(), qsizetype(name.size())), QByteArray(value.data(), qsizetype(value.size()))});
    }
    // Stays unset when the server announces no length, as with a chunked body.
    if (const auto length = m_parser->content_length()) m_contentLength = *length;
    m_phase = Phase::Body;
    armPhase(m_options.idleTimeout);
    if (m_mode == Mode::Stream) {
      auto step = std::make_shared<StreamStep>();
      step->head = {m_status, m_headers, m_contentLength};
      m_head.fulfil(step);
      // Remembers that the head's promise is used up, so a later failure goes to next() instead.
      m_headGiven = true;
    } else if (!m_options.discardBody) {
      const qint64 limit = m_options.maxBodyBytes;
      // An announced length over the limit is refused before any of the body is read. Bodies of
      // unknown length are checked in take() as they grow.
      if (limit >= 0 && m_contentLength && *m_contentLength > std::uint64_t(limit))
        return fail(FailureKind::TooLarge, QStringLiteral("Antwort zu groß"));
      if (m_contentLength) m_body.reserve(qsizetype(*m_contentLength));
    }
    // Answers without a body, such as status 204 or a length of 0, are complete with their head.
    if (m_parser->is_done()) return bodyDone();
    readBody();
  }

  void readBody() {
    auto &body = m_parser->get().body();
    // Beast writes into this buffer and lowers `size` by what it has written, so both must be set
    // again before each read.
    body.data = m_piece.get();
    body.size = kPieceBytes;
    body.more = true;
    m_reading = true;
    // Armed anew for each read, so idleTimeout bounds the silence between pieces and not the
    // length of the whole body.
    armPhase(m_options.idleTimeout);
    onStream([this](auto &stream) {
      bhttp::async_read_some(stream, m_buffer, *m_parser,
                             [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                               self->bodyRead(ec, bytes);
                             });
    });
  }

  void bodyRead(beast::error_code ec, std::size_t bytes) {
    m_reading = false;
    if (m_done) return;
    count(bytes);
    // Only says that the piece is full, which is normal for a body larger than 64 KiB.
    if (ec == bhttp::error::need_buffer) ec = {};
    // `size` now holds the room left: 61440 of 65536 unused means that 4096 bytes arrived. They
    // are taken before the error is looked at, so bytes that came with a closing connection still
    // reach a stream.
    const std::size_t got = kPieceBytes - m_parser->get().body().size;
    if (got > 0) take(QByteArrayView(m_piece.get(), qsizetype(got)));
    // take() may just have ended the exchange because the body grew past the limit.
    if (m_done) return;
    if (ec) {
      if (closedByPeer(ec))
        return fail(FailureKind::ClosedInBody, QStringLiteral("Verbindung vor dem Ende der Antwort geschlossen"));
      if (parseError(ec)) return fail(FailureKind::NotHttp, QStringLiteral("Ungültige HTTP-Antwort"));
      return fail(FailureKind::Network, QString::fromStdString(ec.message()));
    }
    if (m_parser->is_done()) return bodyDone();
    if (m_mode == Mode::Stream && m_queued >= m_readAhead) {
      // The caller holds back: so does the connection, and the sender's
      // silence is not counted meanwhile.
      m_paused = true;
      // Only the idle bound stops here. The deadline for the whole answer keeps running while the
      // caller holds back.
      disarmPhase();
      return;
    }
    readBody();
  }

  void take(QByteArrayView bytes) {
    m_received += bytes.size();
    if (m_mode == Mode::Stream) {
      m_pieces.emplace_back(bytes.data(), bytes.size());
      m_queued += bytes.size();
      serveWaiter();
      return;
    }
    if (m_options.discardBody) return;
    // Counts the bytes as transferred. For a gzip body the same limit is applied again to the
    // unpacked size in gunzip().
    if (m_options.maxBodyBytes >= 0 && m_received > m_options.maxBodyBytes)
      return fail(FailureKind::TooLarge, QStringLiteral("Antwort zu groß"));
    m_body.append(bytes);
  }

  void bodyDone() {
    disarmPhase();
    m_deadline.cancel();
    // Goes back to the pool only after the whole body has been read and if the answer allows
    // reuse. The new, unopened socket put in its place leaves closeSocket() below nothing to
    // close.
    if (m_pool && m_parser->get().keep_alive() && !m_pool->closed) {
      m_pool->give(m_key, std::move(m_socket));
      m_socket = tcp::socket(IoThread::context());
    }
    if (m_mode == Mode::Stream) {
      m_ended = true;
      m_done = true;
      closeSocket();
      // Pieces still queued are delivered first; a waiter learns of the end once they are gone.
      serveWaiter();
      return;
    }
    m_done = true;
    closeSocket();
    auto outcome = std::make_shared<Outcome>();
    ClientAnswer &answer = outcome->answer;
    answer.status = m_status;
    answer.headers = std::move(m_headers);
    answer.body = std::move(m_body);
    answer.gzip = answer.header("Content-Encoding").trimmed().toLower() == "gzip";
    // Unpacked only if the request itself asked for gzip. Otherwise the body stays as sent, and
    // answer.gzip tells the caller so.
    const bool inflate = m_options.acceptGzip && answer.gzip;
    const BodyForm form = m_options.form;
    if ((!inflate && form == BodyForm::Bytes) || m_options.discardBody) return m_whole.fulfil(outcome);
    // Unpacking and parsing here would hold up every other connection on the I/O thread. The
    // worker gets the outcome and the promise but not the exchange, so it shares no state with it.
    QThreadPool::globalInstance()->start([outcome, whole = m_whole, inflate, form, limit = m_options.maxBodyBytes] {
      shapeBody(*outcome, inflate, form, limit);
      whole.fulfil(outcome);
    });
  }

  void fail(FailureKind kind, const QString &message) {
    if (m_done) return;
    // Set before anything is cancelled: the handlers that the closing ends with an error find it
    // and return, so the first failure is the one reported.
    m_done = true;
    disarmPhase();
    m_deadline.cancel();
    m_resolver.cancel();
    closeSocket();
    ClientFailure failure(kind, message);
    if (m_mode == Mode::Whole) {
      auto outcome = std::make_shared<Outcome>();
      outcome->failure = failure;
      m_whole.fulfil(outcome);
      return;
    }
    // Kept so that every later next() reports it too, after the pieces that had already arrived.
    m_failure = failure;
    if (!m_headGiven) {
      auto step = std::make_shared<StreamStep>();
      step->failure = failure;
      m_head.fulfil(step);
      m_headGiven = true;
    }
    serveWaiter();
  }

  void closeSocket() {
    beast::error_code ignored;
    if (!m_socket.is_open()) return;
    m_socket.shutdown(tcp::socket::shutdown_both, ignored);
    m_socket.close(ignored);
  }

  // Answers a waiting next() in a fixed order: queued bytes, then a failure, then the end. With
  // none of these the waiter stays until the next event.
  void serveWaiter() {
    if (!m_waiter) return;
    auto step = std::make_shared<StreamStep>();
    if (!m_pieces.empty()) {
      QByteArray joined;
      // All queued pieces are joined, so one next() empties the queue and brings it back under the
      // read-ahead.
      joined.reserve(m_queued);
      for (const QByteArray &piece : m_pieces) joined.append(piece);
      m_pieces.clear();
      m_queued = 0;
      step->piece = std::move(joined);
      // The caller has caught up, so reading resumes. A deadline may have ended the exchange
      // during the pause, and then there is nothing left to read.
      if (m_paused && !m_done) {
        m_paused = false;
        readBody();
      }
    } else if (m_failure) {
      step->failure = m_failure;
    } else if (!m_ended) {
      return;
    }
    // The slot is emptied before the promise is fulfilled, leaving room for the caller's next
    // request. After the end the step is empty, and further calls get the same result.
    std::exchange(m_waiter, std::nullopt)->fulfil(step);
  }

  ClientRequest m_options;
  Mode m_mode;
  // Null when the connection is not to be kept; every use checks for that.
  std::shared_ptr<Pool> m_pool;
  qint64 m_readAhead;
  std::string m_host;
  quint16 m_port = 80;
  std::string m_key;
  QString m_path;
  bhttp::request<bhttp::string_body> m_request;
  std::optional<bhttp::request<bhttp::file_body>> m_fileRequest;
  QString m_bodyFileError;
  tcp::socket m_socket;
  bool m_tls = false;
  std::optional<net::ssl::stream<tcp::socket &>> m_session;
  tcp::resolver m_resolver;
  net::steady_timer m_deadline;
  net::steady_timer m_phaseTimer;
  std::optional<Clock::time_point> m_deadlineAt;
  beast::flat_buffer m_buffer;
  std::optional<bhttp::response_parser<bhttp::buffer_body>> m_parser;
  std::unique_ptr<char[]> m_piece;
  Phase m_phase = Phase::Connecting;
  std::uint64_t m_phaseArmed = 0;
  bool m_reused = false;
  bool m_done = false;
  bool m_reading = false;
  int m_status = 0;
  QList<QPair<QByteArray, QByteArray>> m_headers;
  std::optional<std::uint64_t> m_contentLength;
  // Body bytes received so far, counted even when the body is discarded or passed on as a stream.
  qint64 m_received = 0;
  QByteArray m_body;
  Promise<OutcomePtr> m_whole;
  // The stream's side.
  Promise<StreamStepPtr> m_head;
  bool m_headGiven = false;
  std::deque<QByteArray> m_pieces;
  // The sum of the sizes in m_pieces, compared with m_readAhead to decide on a pause; it must
  // change together with the queue.
  qint64 m_queued = 0;
  bool m_paused = false;
  bool m_ended = false;
  std::optional<ClientFailure> m_failure;
  std::optional<Promise<StreamStepPtr>> m_waiter;
};

// A Client's kept connections and the requests under way through it.
struct ClientShared {
  std::shared_ptr<Pool> pool = std::make_shared<Pool>();
  // Guards `running`, which callers' threads change. The pool needs no lock because it is used on
  // the I/O thread alone.
  std::mutex mutex;
  // Weak, so that being listed does not prolong a request. Ended ones are swept out each time a
  // new one is tracked.
  std::vector<std::weak_ptr<Exchange>> running;

  void track(const std::shared_ptr<Exchange> &exchange) {
    std::lock_guard lock(mutex);
    std::erase_if(running, [](const std::weak_ptr<Exchange> &e) { return e.expired(); });
    running.push_back(exchange);
  }
};

// Lives under the request's owner: when the owner goes first, the request ends.
class Abandoner final : public QObject {
 public:
  Abandoner(QObject *owner, std::weak_ptr<Exchange> exchange) : QObject(owner), m_exchange(std::move(exchange)) {}
  // Runs as a child when the owner is destroyed. The weak pointer finds nothing if the exchange is
  // already gone.
  ~Abandoner() override {
    if (m_armed)
      if (auto exchange = m_exchange.lock()) exchange->abandon();
  }
  void disarm() { m_armed = false; }

 private:
  std::weak_ptr<Exchange> m_exchange;
  bool m_armed = true;
};

// Turns the stored failure back into an exception, in the coroutine that awaits it.
QCoro::Task<ClientAnswer> awaitWhole(QFuture<OutcomePtr> future) {
  const OutcomePtr outcome = co_await future;
  if (outcome->failure) throw *outcome->failure;
  co_return std::move(outcome->answer);
}

}  // namespace detail

Client::Client() : m_shared(std::make_shared<detail::ClientShared>()) {}

Client::~Client() {
  std::vector<std::weak_ptr<detail::Exchange>> running;
  {
    std::lock_guard lock(m_shared->mutex);
    // The list is taken out under the lock and worked through after it is released. Requests still
    // running then end with Cancelled for their callers.
    running.swap(m_shared->running);
  }
  for (const auto &weak : running)
    if (auto exchange = weak.lock()) exchange->abandon();
  // Posted because the pool belongs to the I/O thread. The copied pointer keeps it alive after the
  // Client is gone.
  boost::asio::post(detail::IoThread::context(), [pool = m_shared->pool] { pool->closeAll(); });
}

QCoro::Task<ClientAnswer> Client::fetch(ClientRequest request) {
  auto exchange = std::make_shared<detail::Exchange>(std::move(request), detail::Exchange::Mode::Whole,
                                                     m_shared->pool, 0);
  m_shared->track(exchange);
  QFuture<detail::OutcomePtr> future = exchange->whole();
  exchange->start();
  // The exchange now lives through its own handlers. Holding it here would keep it for as long as
  // the caller waits, even after it has ended.
  exchange.reset();
  auto waiting = detail::awaitWhole(std::move(future));
  co_return co_await waiting;
}

QCoro::Task<ClientAnswer> fetch(QObject *owner, ClientRequest request) {
  request.keepConnection = false;
  auto exchange = std::make_shared<detail::Exchange>(std::move(request), detail::Exchange::Mode::Whole, nullptr, 0);
  QFuture<detail::OutcomePtr> future = exchange->whole();
  // The owner may delete the abandoner during the wait, and the QPointer then turns null. As the
  // abandoner becomes a child of the owner, the call must come from the owner's thread.
  QPointer<detail::Abandoner> abandoner = owner ? new detail::Abandoner(owner, exchange) : nullptr;
  exchange->start();
  exchange.reset();
  const detail::OutcomePtr outcome = co_await future;
  if (abandoner) {
    // Disarmed before the delete, whose destructor would otherwise post a needless abandon for a
    // finished request.
    abandoner->disarm();
    delete abandoner.data();
  }
  if (outcome->failure) throw *outcome->failure;
  co_return std::move(outcome->answer);
}

// The request starts here and not with head(); up to the read-ahead, body bytes are collected
// before anyone asks for them.
AnswerStream::AnswerStream(ClientRequest request, qint64 readAheadBytes) {
  request.keepConnection = false;
  request.discardBody = false;
  m_exchange = std::make_shared<detail::Exchange>(std::move(request), detail::Exchange::Mode::Stream, nullptr,
                                                  readAheadBytes);
  m_exchange->start();
}

AnswerStream::~AnswerStream() { m_exchange->abandon(); }

// The head is copied out of the shared step, so it can be awaited more than once.
QCoro::Task<AnswerHead> AnswerStream::head() {
  QFuture<detail::StreamStepPtr> future = m_exchange->headFuture();
  const detail::StreamStepPtr step = co_await future;
  if (step->failure) throw *step->failure;
  co_return step->head;
}

// Gives no value at the end of the body. A failure is thrown only after the bytes received before
// it have been handed out.
QCoro::Task<std::optional<QByteArray>> AnswerStream::next() {
  detail::Promise<detail::StreamStepPtr> waiter;
  QFuture<detail::StreamStepPtr> future = waiter.future();
  m_exchange->wantPiece(waiter);
  const detail::StreamStepPtr step = co_await future;
  if (step->failure) throw *step->failure;
  co_return std::move(step->piece);
}

// Returns fewer bytes if the body ends early, and none without reading if the limit is not
// positive. The last piece is cut to fit: with a limit of 100 and 60 bytes collected, a piece of
// 64 gives 40, and a later next() does not return the other 24.
QCoro::Task<QByteArray> AnswerStream::firstBytes(qint64 limit) {
  QByteArray bytes;
  while (bytes.size() < limit) {
    auto reading = next();
    const std::optional<QByteArray> piece = co_await reading;
    if (!piece) break;
    bytes.append(piece->left(limit - bytes.size()));
  }
  co_return bytes;
}

}  // namespace tvn::http
