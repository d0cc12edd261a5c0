// The host's HTTP transport: Boost.Beast connections on one I/O thread of the
// process.
//
// Threads: everything here that touches a socket, a timer or a connection's
// state runs on the I/O thread. The thread that made a TvnHostHttpServer (the
// UI thread) sees only TvnHttpRequest values, handed over as queued calls, and
// hands each answer back by posting it to the I/O thread; the answer's bytes
// are shared, not copied. Binding and closing run on the server's thread and
// wait for the I/O thread where they must, so a closed server's port is free
// when closeForcibly returns.
//
// A connection answers one request at a time: it reads a request, hands it
// over, writes the answer, and only then reads the next, so pipelined requests
// are answered in the order they came and a connection holds at most one
// request in memory.
//
// An answer a route let stand (tvn_http_standing.h) is given by the I/O thread
// itself to the requests it takes while it holds: those requests cross no
// thread.

#include "tvn_http.h"
#include "tvn_http_standing.h"
#include "tvn_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <QThread>
#include <QUrl>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/sendfile.h>
#include <unistd.h>

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace tvn::http;
using namespace std::chrono_literals;

namespace {

// How long a connection that is done (closed after its answer) still takes
// and drops what the client sends, so the client reads the answer instead of a
// reset: until the client is quiet for a moment, at most a little longer; and
// how long accepting waits when no file descriptor is left.
constexpr auto kLingerQuiet = 250ms;
constexpr auto kLingerTimeout = 2s;
constexpr auto kAcceptRetry = 100ms;
constexpr std::size_t kReadChunk = 16 * 1024;

// A request's body, read into a QByteArray, or into a temporary file when
// one is set before the body comes (a team package).
struct RequestBody {
  struct value_type {
    QByteArray bytes;
    std::shared_ptr<TvnBodyFile> file;
    std::uint64_t received = 0;
    int writeError = 0;  // the file could not take the body (a full disk)
  };
  static std::uint64_t size(const value_type &body) { return body.received; }

  class reader {
   public:
    template <bool isRequest, class Fields>
    reader(bhttp::header<isRequest, Fields> &, value_type &body) : m_body(body) {}
    void init(const boost::optional<std::uint64_t> &length, beast::error_code &ec) {
      // A declared length costs memory only as its bytes arrive.
      if (length && !m_body.file) m_body.bytes.reserve(qsizetype(std::min<std::uint64_t>(*length, 256 * 1024)));
      ec = {};
    }
    template <class ConstBufferSequence>
    std::size_t put(const ConstBufferSequence &buffers, beast::error_code &ec) {
      std::size_t n = 0;
      ec = {};
      for (const auto buffer : beast::buffers_range_ref(buffers)) {
        if (m_body.file && !writeAll(static_cast<const char *>(buffer.data()), buffer.size())) {
          m_body.writeError = errno ? errno : EIO;
          ec = beast::error_code(m_body.writeError, boost::system::generic_category());
          return n;
        }
        if (!m_body.file) m_body.bytes.append(static_cast<const char *>(buffer.data()), qsizetype(buffer.size()));
        n += buffer.size();
      }
      m_body.received += n;
      return n;
    }
    void finish(beast::error_code &ec) {
      if (m_body.file) m_body.file->size = qint64(m_body.received);
      ec = {};
    }

   private:
    bool writeAll(const char *data, std::size_t size) {
      while (size > 0) {
        const ssize_t n = ::write(m_body.file->fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= std::size_t(n);
      }
      return true;
    }
    value_type &m_body;
  };
};

// An answer's body as pieces of shared text (a state document refers to the
// library's texts): written as they are, several pieces to one write.
struct PiecesBody {
  using value_type = TvnTextPieces;
  static std::uint64_t size(const value_type &body) { return std::uint64_t(body.size()); }

  class writer {
   public:
    using const_buffers_type = std::vector<net::const_buffer>;
    template <bool isRequest, class Fields>
    writer(const bhttp::header<isRequest, Fields> &, const value_type &body) : m_body(body) {}
    void init(beast::error_code &ec) { ec = {}; }
    boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code &ec) {
      ec = {};
      const QList<QByteArray> &pieces = m_body.pieces();
      if (m_next >= pieces.size()) return boost::none;
      const_buffers_type buffers;
      const qsizetype end = std::min<qsizetype>(pieces.size(), m_next + kPiecesPerWrite);
      buffers.reserve(std::size_t(end - m_next));
      for (; m_next < end; ++m_next)
        buffers.emplace_back(pieces[m_next].constData(), std::size_t(pieces[m_next].size()));
      return std::make_pair(std::move(buffers), m_next < pieces.size());
    }

   private:
    static constexpr qsizetype kPiecesPerWrite = 64;
    const value_type &m_body;
    qsizetype m_next = 0;
  };
};

// A message body that is an open file. Only its length goes through Beast:
// the connection sends the file itself (sendfile), as the socket takes it.
struct FileBody {
  struct value_type {
    std::shared_ptr<TvnOpenFile> file;
  };
  static std::uint64_t size(const value_type &body) { return body.file ? std::uint64_t(body.file->size) : 0; }

  // Beast serializes the head only (split); a body it were asked for would be
  // a fault of the connection, and ends the answer.
  class writer {
   public:
    using const_buffers_type = net::const_buffer;
    template <bool isRequest, class Fields>
    writer(const bhttp::header<isRequest, Fields> &, const value_type &) {}
    void init(beast::error_code &ec) { ec = {}; }
    boost::optional<std::pair<const_buffers_type, bool>> get(beast::error_code &ec) {
      ec = beast::error_code(EIO, boost::system::generic_category());
      return boost::none;
    }
  };
};

using Request = bhttp::request<RequestBody>;
using Response = bhttp::response<PiecesBody>;
using FileResponse = bhttp::response<FileBody>;

// The I/O thread, shared by every server of the process while one exists.
class IoThread {
 public:
  IoThread() : m_work(net::make_work_guard(m_io)), m_thread([this] {
    pthread_setname_np(pthread_self(), "tvn-http-io");
    // sendfile to a reader that left raises SIGPIPE, which would end the whole
    // program: blocked on this thread, the write fails with EPIPE instead and
    // the connection closes.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    // Connections and the listener catch what their own handlers throw; this
    // is the last line: an escaped exception would end the whole process.
    while (true) {
      try {
        m_io.run();
        return;
      } catch (...) {
      }
    }
  }) {}
  ~IoThread() {
    m_work.reset();
    m_io.stop();
    // Only the server's thread holds the last reference (see handOver).
    if (m_thread.get_id() == std::this_thread::get_id())
      m_thread.detach();
    else
      m_thread.join();
  }
  IoThread(const IoThread &) = delete;
  IoThread &operator=(const IoThread &) = delete;

  net::io_context &context() { return m_io; }

  // Runs `work` on the I/O thread and waits for it. Never call it from there.
  void runAndWait(const std::function<void()> &work) {
    std::promise<void> done;
    auto finished = done.get_future();
    net::post(m_io, [&work, &done] {
      work();
      done.set_value();
    });
    finished.wait();
  }

  static std::shared_ptr<IoThread> shared() {
    static std::mutex mutex;
    static std::weak_ptr<IoThread> current;
    std::lock_guard lock(mutex);
    auto thread = current.lock();
    if (!thread) {
      thread = std::make_shared<IoThread>();
      current = thread;
    }
    return thread;
  }

 private:
  net::io_context m_io{1};
  net::executor_work_guard<net::io_context::executor_type> m_work;
  std::thread m_thread;
};

// What a route answered, on its way to the connection.
struct Answer {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  TvnTextPieces body;
  std::shared_ptr<TvnOpenFile> file;  // the body instead, when set
};

// Counts the events the application's thread handles and the ends asked for:
// an answer stands only while the count is the one it was let stand at.
std::atomic<std::uint64_t> g_standingEpoch{0};

// A request on its way to its server's thread. `counts`: whether handling it
// ends the standing answers like any other event of that thread.
class DispatchEvent final : public QEvent {
 public:
  DispatchEvent(std::function<void()> run, bool counts) : QEvent(type()), m_run(std::move(run)), m_counts(counts) {}
  static QEvent::Type type() {
    static const auto registered = QEvent::Type(QEvent::registerEventType());
    return registered;
  }
  void run() { m_run(); }
  bool counts() const { return m_counts; }

 private:
  std::function<void()> m_run;
  bool m_counts;
};

// Takes a server's requests on its thread: a child of the server, so requests
// still on their way when the server goes go with it unhandled.
class DispatchReceiver final : public QObject {
 public:
  using QObject::QObject;
  bool event(QEvent *event) override {
    if (event->type() != DispatchEvent::type()) return QObject::event(event);
    static_cast<DispatchEvent *>(event)->run();
    return true;
  }
};

// Watches the application's thread: every event it handles moves the count.
class EventCounter final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() != DispatchEvent::type() || static_cast<DispatchEvent *>(event)->counts())
      g_standingEpoch.fetch_add(1, std::memory_order_acq_rel);
    return false;
  }
  // On the application's thread: true once the count runs there. Elsewhere
  // nothing would tell when an answer stops holding.
  static bool watching() {
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return false;
    static QPointer<EventCounter> counter;
    if (!counter) {
      counter = new EventCounter(app);
      app->installEventFilter(counter);
    }
    return true;
  }
};

// An answer a route let stand, with the count and the time it was let stand at.
struct Standing {
  TvnStandingAnswer answer;
  std::uint64_t epoch = 0;
  Clock::time_point since;
};

class Connection;

}  // namespace

// A server's place on a shared listening socket: the I/O thread hands requests
// to `server` through it, until the server closes.
struct TvnHttpFrontend : std::enable_shared_from_this<TvnHttpFrontend> {
  std::mutex mutex;
  TvnHostHttpServer *server = nullptr;  // none once the server closed
  QObject *receiver = nullptr;          // the server's DispatchReceiver, while `server` is set
  std::weak_ptr<IoThread> io;
  QString uploadFolder;  // set before the first connection, read on the I/O thread
  std::atomic<int> accepted{0};
  std::atomic<int> open{0};

  // I/O thread: hands a complete request to the server's thread; `counts`:
  // see DispatchEvent. False when the server has closed.
  bool handOver(TvnHttpRequest &&request, const std::shared_ptr<Connection> &connection, std::uint64_t id,
                bool counts);
  void sayAcceptError(const QString &text);

  // The server's thread: no more requests go to the server, and nothing stands for it.
  void closed() {
    std::shared_ptr<const Standing> dropped;  // released after the lock
    std::lock_guard lock(mutex);
    server = nullptr;
    dropped = std::move(m_standing);
  }
  // The server's thread: lets `answer` stand (see tvnLetStand).
  void stand(TvnStandingAnswer answer);
  // I/O thread: the standing answer to `request` while it holds. `taken`:
  // whether the answer takes such requests at all, holding or not.
  std::optional<Answer> standingAnswer(const TvnHttpRequest &request, bool &taken);

 private:
  std::shared_ptr<const Standing> m_standing;  // under `mutex`
};

// The shared socket of an address and port.
struct TvnHttpBinding;

namespace {

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(net::io_context &io, const QHostAddress &address, quint16 port);
  quint16 port() const { return m_port; }

  // Any thread.
  void attach(std::shared_ptr<TvnHttpFrontend> frontend) {
    std::lock_guard lock(m_frontendsMutex);
    m_frontends.push_back(std::move(frontend));
  }
  std::size_t detach(const TvnHttpFrontend *frontend) {
    std::lock_guard lock(m_frontendsMutex);
    m_frontends.erase(std::remove_if(m_frontends.begin(), m_frontends.end(),
                                     [frontend](const auto &f) { return f.get() == frontend; }),
                      m_frontends.end());
    return m_frontends.size();
  }

  // I/O thread.
  void accept();
  void closeConnectionsOf(const TvnHttpFrontend *frontend);
  void closeAcceptor() {
    beast::error_code ec;
    m_retry.cancel();
    m_acceptor.close(ec);
  }
  std::list<Connection *>::iterator add(Connection *connection) {
    return m_connections.insert(m_connections.end(), connection);
  }
  void remove(std::list<Connection *>::iterator at) { m_connections.erase(at); }
  bool takeUpload() {
    if (m_uploads >= kMaxUploads) return false;
    ++m_uploads;
    return true;
  }
  void giveUpload() { --m_uploads; }

 private:
  void onAccept(const beast::error_code &ec, tcp::socket socket);
  bool closeOldestIdle();
  std::shared_ptr<TvnHttpFrontend> nextFrontend();
  void sayAcceptError(const beast::error_code &ec);

  tcp::acceptor m_acceptor;
  net::steady_timer m_retry;
  quint16 m_port = 0;
  std::mutex m_frontendsMutex;
  std::vector<std::shared_ptr<TvnHttpFrontend>> m_frontends;
  std::size_t m_nextFrontend = 0;
  std::list<Connection *> m_connections;  // open ones, I/O thread only
  int m_uploads = 0;                       // package bodies coming in, I/O thread only
  bool m_acceptErrorSaid = false;
};

void setCloseOnExec(int fd) {
  if (fd >= 0) ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

QByteArray bytesOf(beast::string_view text) { return QByteArray(text.data(), qsizetype(text.size())); }

bool isToken(const QByteArray &name) {
  if (name.isEmpty()) return false;
  static const char *const extra = "!#$%&'*+-.^_`|~";
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr(extra, c);
  });
}

// A header value never ends the header early.
QByteArray headerValue(QByteArray value) {
  for (char &c : value)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  return value;
}

TvnHttpRequest requestValue(Request &request, const QHostAddress &peer) {
  TvnHttpRequest value;
  const beast::string_view method = request.method_string();
  value.method = QString::fromLatin1(method.data(), qsizetype(method.size()));
  beast::string_view target = request.target();
  // The absolute form names the host too; the path starts at its first slash.
  for (const beast::string_view scheme : {beast::string_view("http://"), beast::string_view("https://")}) {
    if (target.size() >= scheme.size() && beast::iequals(target.substr(0, scheme.size()), scheme)) {
      const auto slash = target.find('/', scheme.size());
      target = slash == beast::string_view::npos ? beast::string_view("/") : target.substr(slash);
    }
  }
  const auto question = target.find('?');
  value.rawPath = bytesOf(target.substr(0, question));
  value.path = QUrl::fromPercentEncoding(value.rawPath);
  if (question != beast::string_view::npos) {
    const QUrlQuery query(QString::fromUtf8(bytesOf(target.substr(question + 1))));
    for (const auto &[k, v] : query.queryItems(QUrl::FullyDecoded)) value.query.append({k, v});
  }
  for (const auto &field : request) value.headers.append({bytesOf(field.name_string()), bytesOf(field.value())});
  value.body = std::move(request.body().bytes);
  value.bodyFile = std::move(request.body().file);
  value.peer = peer;
  return value;
}

// The one route whose body is a team package.
bool takesPackageBody(const Request &request) {
  if (request.method() != bhttp::verb::post) return false;
  beast::string_view target = request.target();
  target = target.substr(0, target.find('?'));
  return QUrl::fromPercentEncoding(bytesOf(target)) == QLatin1String("/api/team_package_import");
}

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  enum class State { Idle, Header, Body, Handling, Writing, Lingering, Closed };

  Connection(tcp::socket socket, std::shared_ptr<Listener> listener, std::shared_ptr<TvnHttpFrontend> frontend,
             QHostAddress peer, quint16 peerPort)
      : m_socket(std::move(socket)),
        m_timer(m_socket.get_executor()),
        m_listener(std::move(listener)),
        m_frontend(std::move(frontend)),
        m_peer(std::move(peer)),
        m_peerPort(peerPort) {
    m_place = m_listener->add(this);
    ++m_frontend->open;
  }
  ~Connection() { close(); }

  void start() { readNext(); }

  // Every completion handler of a connection runs through here: whatever it
  // throws (an answer Beast cannot frame, memory running out) ends this
  // connection only, never the I/O thread and with it the process.
  template <class Handler>
  auto guarded(Handler handler) {
    return [this, handler = std::move(handler)](auto &&...args) mutable {
      try {
        handler(std::forward<decltype(args)>(args)...);
      } catch (...) {
        failed();  // `handler` holds the connection until it returns
      }
    };
  }

  // Drops the connection now; what is under way for it ends quietly.
  void close() {
    if (m_state == State::Closed) return;
    m_state = State::Closed;
    const auto keep = std::move(m_self);  // may be the last reference: released on return
    beast::error_code ec;
    m_timer.cancel();
    m_socket.close(ec);
    endUpload();
    if (m_parser) m_parser->get().body().file.reset();  // an unfinished upload's file goes now
    --m_frontend->open;
    m_listener->remove(m_place);
  }

  void failed() noexcept {
    try {
      close();
    } catch (...) {
    }
  }

  // Idle between requests, or done and only waiting to close: no request is in progress.
  bool closable() const { return m_state == State::Idle || m_state == State::Lingering; }
  Clock::time_point idleSince() const { return m_idleSince; }
  const TvnHttpFrontend *frontend() const { return m_frontend.get(); }

  void answer(std::uint64_t id, Answer &&answer) {
    if (m_state != State::Handling || id != m_requestId) return;
    const auto keep = std::move(m_self);  // the write holds the connection from here
    stopWatching();
    try {
      write(std::move(answer));
    } catch (...) {
      failed();
    }
  }
  // The reply was dropped unanswered: nothing will come, so the connection ends.
  void abandon(std::uint64_t id) {
    if (m_state == State::Handling && id == m_requestId) close();
  }

 private:
  void readNext() {
    m_parser.emplace();
    m_parser->header_limit(std::uint32_t(kMaxHeaderBytes));
    // The largest body any route takes; the header then tells which route it is.
    m_parser->body_limit(kMaxPackageBodyBytes);
    m_timedOut = false;
    m_head = false;
    if (m_buffer.size() > 0) {  // a pipelined request is already here
      readHeader();
      return;
    }
    m_state = State::Idle;
    m_idleSince = Clock::now();
    arm(kIdleTimeout);
    m_socket.async_read_some(m_buffer.prepare(kReadChunk),
                             guarded([self = shared_from_this()](const beast::error_code &ec, std::size_t n) {
                               if (self->m_state == State::Closed) return;
                               self->disarm();
                               if (ec) return self->close();
                               self->m_buffer.commit(n);
                               self->readHeader();
                             }));
  }

  void readHeader() {
    m_state = State::Header;
    arm(kHeaderTimeout);
    bhttp::async_read_header(m_socket, m_buffer, *m_parser,
                             guarded([self = shared_from_this()](const beast::error_code &ec, std::size_t used) {
                               self->onHeader(ec, used);
                             }));
  }

  // `used`: the bytes the parser took, the request line first once it is whole.
  void onHeader(const beast::error_code &ec, std::size_t used) {
    if (m_state == State::Closed) return;
    disarm();
    if (ec) return failedRead(ec, used == 0);
    Request &request = m_parser->get();
    m_head = request.method() == bhttp::verb::head;
    m_version = request.version();  // 1.0 or 1.1: the parser takes no other
    if (std::size_t(std::distance(request.begin(), request.end())) > kMaxHeaderCount)
      return refuse(431, "too_many_headers");
    // A transfer coding other than chunked leaves the body's end unknown.
    if (request.count(bhttp::field::transfer_encoding) > 0 && !m_parser->chunked()) return refuse(400, "bad_request");
    const bool package = takesPackageBody(request);
    if (!package) {
      if (const auto length = m_parser->content_length(); length && *length > kMaxJsonBodyBytes)
        return refuse(413, "body_too_large");
      m_parser->body_limit(kMaxJsonBodyBytes);
    }
    const std::size_t hosts = request.count(bhttp::field::host);
    if (hosts > 1 || (m_version == 11 && hosts == 0)) return refuse(400, "bad_request");
    bool sendContinue = false;
    if (const beast::string_view expect = request[bhttp::field::expect]; !expect.empty()) {
      if (!beast::iequals(expect, "100-continue")) return refuse(417, "expectation_failed");
      sendContinue = m_version == 11 && !m_parser->is_done();
    }
    if (m_parser->is_done()) return handOver();
    if (package) {
      if (!m_listener->takeUpload()) return refuse(503, "busy");
      m_upload = true;
      request.body().file = TvnBodyFile::create(m_frontend->uploadFolder);
      if (!request.body().file) return refuse(500, "upload_failed");
      request.body().bytes = QByteArray();  // what the header's length reserved
    }
    if (sendContinue) return writeContinue();
    readBody();
  }

  void writeContinue() {
    static constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
    m_state = State::Body;
    arm(kWriteTimeout);
    net::async_write(m_socket, net::buffer(kContinue, sizeof kContinue - 1),
                     guarded([self = shared_from_this()](const beast::error_code &ec, std::size_t) {
                       if (self->m_state == State::Closed) return;
                       self->disarm();
                       if (ec) return self->close();
                       self->readBody();
                     }));
  }

  void readBody() {
    m_state = State::Body;
    m_bodyStart = Clock::now();
    arm(m_upload ? Clock::duration(kUploadGrace) : Clock::duration(kBodyTimeout));
    bhttp::async_read(m_socket, m_buffer, *m_parser, guarded([self = shared_from_this()](const beast::error_code &ec, std::size_t) {
      if (self->m_state == State::Closed) return;
      self->disarm();
      self->endUpload();
      if (ec) return self->failedRead(ec, false);
      self->handOver();
    }));
  }

  // An upload keeps its slot while it keeps the pace: checked when its grace
  // ends and again whenever the bytes so far would fall behind it.
  bool keepsPace() {
    const auto elapsed = Clock::now() - m_bodyStart;
    const std::uint64_t received = m_parser->get().body().received;
    const auto earned = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(received) / double(kUploadMinBytesPerSecond)));
    if (elapsed < kUploadGrace || earned > elapsed) {
      arm(std::max<Clock::duration>(std::max<Clock::duration>(earned, kUploadGrace) - elapsed, 100ms));
      return true;
    }
    return false;
  }

  void endUpload() {
    if (!m_upload) return;
    m_upload = false;
    m_listener->giveUpload();
  }

  void failedRead(const beast::error_code &ec, bool inRequestLine) {
    if (m_timedOut) return refuse(408, "request_timeout");
    if (const int error = m_parser ? m_parser->get().body().writeError : 0)
      return refuse(error == ENOSPC || error == EDQUOT ? 507 : 500, error == ENOSPC || error == EDQUOT
                                                                        ? "insufficient_storage"
                                                                        : "upload_failed");
    if (ec == bhttp::error::header_limit) return refuse(inRequestLine ? 414 : 431, "header_too_large");
    if (ec == bhttp::error::buffer_overflow) return refuse(431, "header_too_large");
    if (ec == bhttp::error::body_limit) return refuse(413, "body_too_large");
    // The client went away, or stopped half-way through a request.
    if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message) return close();
    if (ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category()) return refuse(400, "bad_request");
    close();
  }

  void handOver() {
    Request &request = m_parser->get();
    m_keepAlive = request.keep_alive();
    m_closeAfter = false;
    m_state = State::Handling;
    const std::uint64_t id = ++m_requestId;
    TvnHttpRequest value = requestValue(request, m_peer);
    value.peerPort = m_peerPort;
    bool taken = false;
    if (std::optional<Answer> standing = m_frontend->standingAnswer(value, taken)) return write(std::move(*standing));
    // Nothing is under way on the socket while the route works: the connection
    // holds itself until the answer comes or it closes.
    m_self = shared_from_this();
    if (!m_frontend->handOver(std::move(value), m_self, id, !taken)) return close();
    watch();
  }

  // While a route works (a command may wait for a person), the socket is read
  // on: a client that has gone frees its slot at once instead of holding it
  // until the route answers, which may be never. Bytes that come meanwhile
  // are the next pipelined request, kept for later up to the header limit.
  void watch() {
    if (m_state != State::Handling || m_watching || m_buffer.size() >= kMaxHeaderBytes) return;
    m_watching = true;
    m_socket.async_read_some(m_buffer.prepare(kReadChunk),
                             guarded([self = shared_from_this()](const beast::error_code &ec, std::size_t n) {
                               self->m_watching = false;
                               if (self->m_state == State::Closed) return;
                               self->m_buffer.commit(n);
                               if (self->m_state != State::Handling) return;  // the answer came first
                               if (ec) return self->close();  // its answer, when it comes, goes nowhere
                               self->watch();
                             }));
  }
  void stopWatching() {
    if (!m_watching) return;
    beast::error_code ec;
    m_socket.cancel(ec);  // the read ends before anything started after this
  }

  // A request the connection itself refuses: answered with `status` and closed.
  void refuse(int status, const char *error) {
    endUpload();
    Answer answer;
    answer.status = status;
    answer.headers = {{"Access-Control-Allow-Origin", "*"}, {"Content-Type", "application/json; charset=utf-8"}};
    answer.body = QByteArrayLiteral("{\"ok\":false,\"error\":\"") + error + QByteArrayLiteral("\"}");
    m_closeAfter = true;
    if (m_version != 10) m_version = 11;
    write(std::move(answer));
  }

  void write(Answer &&answer) {
    Response response;
    response.version(m_version);
    response.result(unsigned(std::clamp(answer.status, 100, 999)));
    for (const auto &[name, value] : answer.headers) {
      // The transport frames the answer itself.
      if (!isToken(name) || name.compare("content-length", Qt::CaseInsensitive) == 0 ||
          name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 ||
          name.compare("connection", Qt::CaseInsensitive) == 0)
        continue;
      const QByteArray clean = headerValue(value);
      response.insert(beast::string_view(name.constData(), std::size_t(name.size())),
                      beast::string_view(clean.constData(), std::size_t(clean.size())));
    }
    const bool noBody = answer.status < 200 || answer.status == 204 || answer.status == 304;
    const std::uint64_t length = answer.file ? std::uint64_t(answer.file->size) : std::uint64_t(answer.body.size());
    if (!noBody) response.content_length(length);
    response.keep_alive(m_keepAlive && !m_closeAfter);
    m_state = State::Writing;
    m_serializer.reset();
    m_fileSerializer.reset();
    m_fileResponse.reset();
    if (answer.file && !noBody && !m_head && length > 0) {
      FileResponse fileResponse(std::move(response.base()));
      fileResponse.body().file = std::move(answer.file);
      m_fileResponse.emplace(std::move(fileResponse));
      m_fileSerializer.emplace(*m_fileResponse);
      // The head through Beast, the body from the file to the socket inside
      // the kernel: no copy of it passes through this process.
      m_fileSerializer->split(true);
      m_fileOffset = 0;
      writeFileHead();
      return;
    }
    // HEAD: the header of the answer a GET would have, without its body.
    if (!noBody && !m_head) response.body() = std::move(answer.body);
    m_response.emplace(std::move(response));
    m_serializer.emplace(*m_response);
    writeSome();
  }

  void writeSome() {
    arm(kWriteTimeout);
    auto wrote = guarded([self = shared_from_this()](const beast::error_code &ec, std::size_t) {
      if (self->m_state == State::Closed) return;
      self->disarm();
      if (ec) return self->close();
      if (!self->m_serializer->is_done()) return self->writeSome();
      self->m_serializer.reset();
      self->m_response.reset();
      if (self->m_closeAfter || !self->m_keepAlive) return self->linger();
      self->readNext();
    });
    bhttp::async_write_some(m_socket, *m_serializer, std::move(wrote));
  }

  void writeFileHead() {
    arm(kWriteTimeout);
    bhttp::async_write_header(m_socket, *m_fileSerializer,
                              guarded([self = shared_from_this()](const beast::error_code &ec, std::size_t) {
                                if (self->m_state == State::Closed) return;
                                self->disarm();
                                if (ec) return self->close();
                                self->sendFileBody();
                              }));
  }

  // As much of the file as the socket takes now, then again once it takes more.
  void sendFileBody() {
    const std::shared_ptr<TvnOpenFile> &file = m_fileResponse->body().file;
    beast::error_code ec;
    if (!m_socket.native_non_blocking()) m_socket.native_non_blocking(true, ec);
    if (ec) return close();
    while (m_fileOffset < file->size) {
      off_t offset = off_t(m_fileOffset);
      const ssize_t n = ::sendfile(m_socket.native_handle(), file->fd, &offset,
                                   std::size_t(std::min<qint64>(file->size - m_fileOffset, kSendfileChunk)));
      if (n > 0) {
        m_fileOffset += n;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        arm(kWriteTimeout);
        m_socket.async_wait(tcp::socket::wait_write, guarded([self = shared_from_this()](const beast::error_code &ec) {
                              if (self->m_state == State::Closed) return;
                              self->disarm();
                              if (ec) return self->close();
                              self->sendFileBody();
                            }));
        return;
      }
      // Unreadable, or shorter than when it was opened: the answer breaks off.
      return close();
    }
    m_fileSerializer.reset();
    m_fileResponse.reset();  // closes the file
    if (m_closeAfter || !m_keepAlive) return linger();
    readNext();
  }

  // Done: no more from this side; what the client still sends is read and
  // dropped for a moment, so it gets to read the answer before the close.
  void linger() {
    m_state = State::Lingering;
    m_idleSince = Clock::now();
    m_lingerEnd = m_idleSince + kLingerTimeout;
    beast::error_code ec;
    m_socket.shutdown(tcp::socket::shutdown_send, ec);
    drain();
  }

  void drain() {
    const auto left = m_lingerEnd - Clock::now();
    if (left <= Clock::duration::zero()) return close();
    arm(std::min<Clock::duration>(kLingerQuiet, left));
    static char sink[16384];  // read into and never looked at, on the I/O thread only
    m_socket.async_read_some(net::buffer(sink), guarded([self = shared_from_this()](const beast::error_code &ec, std::size_t) {
      if (self->m_state == State::Closed) return;
      self->disarm();
      if (ec) return self->close();
      self->drain();
    }));
  }

  void arm(Clock::duration timeout) {
    m_timer.expires_after(timeout);
    m_timer.async_wait(guarded([self = shared_from_this(), generation = ++m_timerGeneration](const beast::error_code &ec) {
      if (ec || generation != self->m_timerGeneration || self->m_state == State::Closed) return;
      self->timedOut();
    }));
  }
  void disarm() {
    ++m_timerGeneration;
    m_timer.cancel();
  }

  void timedOut() {
    if (m_state == State::Body && m_upload && keepsPace()) return;
    if (m_state == State::Header || m_state == State::Body) {
      // The read ends with an error and is answered 408.
      m_timedOut = true;
      beast::error_code ec;
      m_socket.cancel(ec);
      return;
    }
    close();
  }

  tcp::socket m_socket;
  net::steady_timer m_timer;
  std::shared_ptr<Listener> m_listener;
  std::shared_ptr<TvnHttpFrontend> m_frontend;
  std::shared_ptr<Connection> m_self;  // while a route works on its request
  std::list<Connection *>::iterator m_place;
  QHostAddress m_peer;
  quint16 m_peerPort = 0;
  State m_state = State::Idle;
  Clock::time_point m_idleSince = Clock::now();
  Clock::time_point m_lingerEnd;
  beast::flat_buffer m_buffer{kMaxHeaderBytes + kReadChunk};
  std::optional<bhttp::request_parser<RequestBody>> m_parser;
  std::optional<Response> m_response;
  std::optional<bhttp::serializer<false, PiecesBody>> m_serializer;
  std::optional<FileResponse> m_fileResponse;
  std::optional<bhttp::serializer<false, FileBody>> m_fileSerializer;
  qint64 m_fileOffset = 0;  // of the file answer's body, sent so far
  static constexpr qint64 kSendfileChunk = 4 * 1024 * 1024;
  std::uint64_t m_requestId = 0;
  std::uint64_t m_timerGeneration = 0;
  unsigned m_version = 11;
  bool m_keepAlive = true;
  bool m_closeAfter = false;
  bool m_head = false;
  bool m_timedOut = false;
  bool m_watching = false;  // a read for the client's leaving is under way
  bool m_upload = false;    // a package body coming in, holding one of the upload slots
  Clock::time_point m_bodyStart;
};

// The answer of a route, or its absence, on its way back to the connection.
class TransportReply final : public TvnHttpReply {
 public:
  TransportReply(std::shared_ptr<IoThread> io, std::weak_ptr<Connection> connection,
                 std::weak_ptr<TvnHttpFrontend> frontend, std::uint64_t id)
      : m_io(std::move(io)), m_connection(std::move(connection)), m_frontend(std::move(frontend)), m_id(id) {}
  ~TransportReply() override {
    if (sent()) return;
    net::post(m_io->context(), [connection = m_connection, id = m_id] {
      if (auto c = connection.lock()) c->abandon(id);
    });
  }

  void letStand(TvnStandingAnswer answer) {
    if (!sent() || !answer) return;
    // Through the server's frontend, never through the connection: a reference
    // to it taken here could be its last one, dropped on this thread.
    if (auto frontend = m_frontend.lock()) frontend->stand(std::move(answer));
  }

 protected:
  void deliver(const TvnTextPieces &body) override {
    post(Answer{status, headers, body, nullptr});  // the body's bytes are shared, not copied
  }
  void deliverFile(std::shared_ptr<TvnOpenFile> file) override { post(Answer{status, headers, {}, std::move(file)}); }

 private:
  void post(Answer &&answer) {
    net::post(m_io->context(), [connection = m_connection, id = m_id, answer = std::move(answer)]() mutable {
      if (auto c = connection.lock()) c->answer(id, std::move(answer));
    });
  }

 private:
  std::shared_ptr<IoThread> m_io;
  std::weak_ptr<Connection> m_connection;
  std::weak_ptr<TvnHttpFrontend> m_frontend;
  std::uint64_t m_id;
};

Listener::Listener(net::io_context &io, const QHostAddress &address, quint16 port) : m_acceptor(io), m_retry(io) {
  const tcp::endpoint endpoint(net::ip::address_v4(address.toIPv4Address()), port);
  beast::error_code ec;
  m_acceptor.open(endpoint.protocol(), ec);
  if (!ec) {
    setCloseOnExec(m_acceptor.native_handle());
    // Lets a restart bind while old connections linger in TIME_WAIT; on Linux
    // it never lets two sockets listen on one port.
    m_acceptor.set_option(net::socket_base::reuse_address(true), ec);
  }
  if (!ec) m_acceptor.bind(endpoint, ec);
  if (!ec) m_acceptor.listen(net::socket_base::max_listen_connections, ec);
  if (!ec) m_port = m_acceptor.local_endpoint(ec).port();
  if (ec)
    throw TvnHttpError(QStringLiteral("%1 (%2:%3)")
                           .arg(QString::fromLocal8Bit(ec.message().c_str()), address.toString())
                           .arg(port));
}

void Listener::accept() {
  m_acceptor.async_accept([self = shared_from_this()](const beast::error_code &ec, tcp::socket socket) {
    try {
      self->onAccept(ec, std::move(socket));
    } catch (...) {
      // The connection being taken is lost (its socket closes with it); the
      // listener goes on taking the next ones.
      try {
        if (self->m_acceptor.is_open()) self->accept();
      } catch (...) {
      }
    }
  });
}

void Listener::onAccept(const beast::error_code &ec, tcp::socket socket) {
  if (!m_acceptor.is_open()) return;
  if (ec) {
    if (ec == net::error::operation_aborted) return;
    const int code = ec.value();
    if (code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM) {
      // The waiting connection stays queued until a descriptor is free: make
      // one free, or wait a moment instead of trying again at once for ever.
      sayAcceptError(ec);
      if (closeOldestIdle()) return accept();
      m_retry.expires_after(kAcceptRetry);
      m_retry.async_wait([self = shared_from_this()](const beast::error_code &waited) {
        if (!waited && self->m_acceptor.is_open()) self->accept();
      });
      return;
    }
    return accept();  // the client gave up before it was taken
  }
  m_acceptErrorSaid = false;
  beast::error_code ignored;
  std::shared_ptr<TvnHttpFrontend> frontend = nextFrontend();
  const tcp::endpoint peer = socket.remote_endpoint(ignored);
  // The host's own poll comes from loopback: never locked out by the LAN.
  const bool full = m_connections.size() >= kMaxConnections && !closeOldestIdle() && !peer.address().is_loopback();
  if (!frontend || ignored || full) {
    socket.close(ignored);
    return accept();
  }
  setCloseOnExec(socket.native_handle());
  socket.set_option(tcp::no_delay(true), ignored);
  ++frontend->accepted;
  const QHostAddress address(peer.address().is_v4() ? QHostAddress(peer.address().to_v4().to_uint()) : QHostAddress());
  std::make_shared<Connection>(std::move(socket), shared_from_this(), std::move(frontend), address, peer.port())->start();
  accept();
}

bool Listener::closeOldestIdle() {
  Connection *oldest = nullptr;
  for (Connection *c : m_connections)
    if (c->closable() && (!oldest || c->idleSince() < oldest->idleSince())) oldest = c;
  if (!oldest) return false;
  oldest->close();
  return true;
}

void Listener::closeConnectionsOf(const TvnHttpFrontend *frontend) {
  std::vector<Connection *> doomed;
  for (Connection *c : m_connections)
    if (c->frontend() == frontend) doomed.push_back(c);
  for (Connection *c : doomed) c->close();
}

std::shared_ptr<TvnHttpFrontend> Listener::nextFrontend() {
  std::lock_guard lock(m_frontendsMutex);
  if (m_frontends.empty()) return nullptr;
  return m_frontends[m_nextFrontend++ % m_frontends.size()];
}

void Listener::sayAcceptError(const beast::error_code &ec) {
  if (m_acceptErrorSaid) return;
  m_acceptErrorSaid = true;
  const QString text = QString::fromLocal8Bit(ec.message().c_str());
  std::lock_guard lock(m_frontendsMutex);
  for (const auto &frontend : m_frontends) frontend->sayAcceptError(text);
}

// The listening sockets of the process, by IPv4 address and port.
struct Registry {
  std::mutex mutex;
  std::map<std::pair<quint32, quint16>, std::weak_ptr<Listener>> listeners;
  static Registry &instance() {
    static Registry registry;
    return registry;
  }
};

}  // namespace

bool TvnHttpFrontend::handOver(TvnHttpRequest &&request, const std::shared_ptr<Connection> &connection,
                               std::uint64_t id, bool counts) {
  std::lock_guard lock(mutex);
  if (!server) return false;
  // While `server` is set it holds the I/O thread too, so the reply's reference
  // is never the last one dropped on the I/O thread.
  auto reply = std::make_shared<TransportReply>(io.lock(), connection, weak_from_this(), id);
  TvnHostHttpServer *target = server;
  QCoreApplication::postEvent(receiver, new DispatchEvent(
                                          [target, request = std::move(request), reply = std::move(reply)]() mutable {
                                            target->dispatch(std::move(request), std::move(reply));
                                          },
                                          counts));
  return true;
}

void TvnHttpFrontend::stand(TvnStandingAnswer answer) {
  if (!EventCounter::watching()) return;
  auto standing = std::make_shared<const Standing>(
      Standing{std::move(answer), g_standingEpoch.load(std::memory_order_acquire), Clock::now()});
  std::shared_ptr<const Standing> dropped;  // released after the lock
  std::lock_guard lock(mutex);
  if (!server) return;
  dropped = std::exchange(m_standing, std::move(standing));
}

std::optional<Answer> TvnHttpFrontend::standingAnswer(const TvnHttpRequest &request, bool &taken) {
  std::shared_ptr<const Standing> standing;
  {
    std::lock_guard lock(mutex);
    if (!server) return std::nullopt;
    standing = m_standing;
  }
  if (!standing) return std::nullopt;
  // The count is read before the answer is made: an event that starts while
  // it is made ends only the next one.
  const bool holds = standing->epoch == g_standingEpoch.load(std::memory_order_acquire) &&
                     Clock::now() - standing->since <= tvn::http::kStandingFor;
  std::optional<TvnHttpAnswer> answer = standing->answer(request);
  taken = bool(answer);
  if (!answer || !holds) return std::nullopt;
  return Answer{answer->status, std::move(answer->headers), std::move(answer->body), std::move(answer->file)};
}

void TvnHttpFrontend::sayAcceptError(const QString &text) {
  std::lock_guard lock(mutex);
  if (!server) return;
  TvnHostHttpServer *target = server;
  QMetaObject::invokeMethod(
      target, [target, text] { emit target->acceptError(text); }, Qt::QueuedConnection);
}

struct TvnHttpBinding {
  std::shared_ptr<IoThread> io;
  std::shared_ptr<Listener> listener;  // released before the I/O thread
  std::pair<quint32, quint16> key;
};

TvnHostHttpServer::TvnHostHttpServer(TvnHttpHandler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler)) {}

TvnHostHttpServer::~TvnHostHttpServer() { closeForcibly(); }

void TvnHostHttpServer::bindShared(const QHostAddress &address, quint16 port) {
  if (m_binding || m_closed) throw TvnHttpError(QStringLiteral("Der Server ist schon gebunden"));
  bool ipv4 = false;
  const quint32 ip = address.toIPv4Address(&ipv4);
  if (!ipv4) throw TvnHttpError(QStringLiteral("Nur IPv4-Adressen: ") + address.toString());
  auto io = IoThread::shared();
  auto frontend = std::make_shared<TvnHttpFrontend>();
  frontend->server = this;
  frontend->receiver = new DispatchReceiver(this);
  frontend->io = io;
  // Package uploads wait in the data folder, beside what they will become.
  frontend->uploadFolder = tvn::paths::localDataDir();
  QDir().mkpath(frontend->uploadFolder);
  auto binding = std::make_shared<TvnHttpBinding>();
  binding->io = io;
  bool fresh = false;
  {
    Registry &registry = Registry::instance();
    std::lock_guard lock(registry.mutex);
    if (port != 0)
      if (const auto found = registry.listeners.find({ip, port}); found != registry.listeners.end())
        binding->listener = found->second.lock();
    if (!binding->listener) {
      binding->listener = std::make_shared<Listener>(io->context(), address, port);  // throws
      fresh = true;
    }
    binding->key = {ip, binding->listener->port()};
    registry.listeners[binding->key] = binding->listener;
    binding->listener->attach(frontend);
  }
  if (fresh) net::post(io->context(), [listener = binding->listener] { listener->accept(); });
  m_port = binding->listener->port();
  m_frontend = std::move(frontend);
  m_binding = std::move(binding);
}

void TvnHostHttpServer::closeForcibly() {
  if (m_closed) return;
  m_closed = true;
  if (!m_binding) return;
  m_frontend->closed();
  bool last = false;
  {
    Registry &registry = Registry::instance();
    std::lock_guard lock(registry.mutex);
    last = m_binding->listener->detach(m_frontend.get()) == 0;
    if (last) {
      const auto found = registry.listeners.find(m_binding->key);
      if (found != registry.listeners.end() && found->second.lock() == m_binding->listener)
        registry.listeners.erase(found);
    }
  }
  Listener &listener = *m_binding->listener;
  const TvnHttpFrontend *frontend = m_frontend.get();
  m_binding->io->runAndWait([&listener, frontend, last] {
    listener.closeConnectionsOf(frontend);
    if (last) listener.closeAcceptor();
  });
  m_binding.reset();
}

int TvnHostHttpServer::acceptedConnections() const { return m_frontend ? m_frontend->accepted.load() : 0; }

int TvnHostHttpServer::openConnections() const { return m_frontend ? m_frontend->open.load() : 0; }

void TvnHostHttpServer::dispatch(TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply) {
  if (m_closed) return;  // the reply goes unanswered and its connection ends
  m_handler(std::move(request), std::move(reply));
}

void tvn::http::endStandingAnswers() { g_standingEpoch.fetch_add(1, std::memory_order_acq_rel); }

void tvnLetStand(TvnHttpReply &reply, TvnStandingAnswer answer) {
  if (auto *transport = dynamic_cast<TransportReply *>(&reply)) transport->letStand(std::move(answer));
}
