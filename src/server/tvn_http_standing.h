#pragma once
// Answers the transport gives without the thread that made the server. A route
// lets an answer stand; the I/O thread then gives it to the later requests it
// takes, as long as nothing on the server's thread could have changed it. A
// reader polling an unchanged document then costs that thread nothing and
// crosses no thread.
//
// What stands is plain data: a function of the request that reads only what
// it holds (shared, immutable bytes), called on the I/O thread and released on
// whichever thread drops it last. It holds while
//   - the server's thread has handled no event since it was let stand (any
//     event may change what the answer says; the plain reads the answer takes
//     themselves do not count, see below),
//   - nobody ended all standing answers (tvn::http::endStandingAnswers: what
//     changes the answer outside an event of that thread, or wants it gone at
//     once, says so), and
//   - it is younger than kStandingFor: what it says may also move with the
//     clock or the disk (a remote's online window, a file appearing) without
//     any event.
// A request the answer would take while it no longer holds goes to the route
// as an uncounted event, so under load such reads do not end the answer the
// read before them let stand.

#include "http_exchange.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tvn::http {
inline constexpr std::chrono::milliseconds kStandingFor{50};
// Ends every standing answer of the process at once. Any thread.
void endStandingAnswers();
}  // namespace tvn::http

// An answer as the transport writes it.
struct TvnHttpAnswer {
  int status = 200;
  QList<QPair<QByteArray, QByteArray>> headers;
  TvnTextPieces body;
  std::shared_ptr<TvnOpenFile> file;  // the body instead, when set
};

// A reply that keeps what a route sends, as the transport would write it:
// what a standing answer fills on the I/O thread with the route's own code.
class TvnAnswerReply final : public TvnHttpReply {
 public:
  TvnHttpAnswer answer() const { return {status, headers, m_body, m_file}; }

 protected:
  void deliver(const TvnTextPieces &body) override { m_body = body; }
  void deliverFile(std::shared_ptr<TvnOpenFile> file) override { m_file = std::move(file); }

 private:
  TvnTextPieces m_body;
  std::shared_ptr<TvnOpenFile> m_file;
};

// Given a later request, its answer; nothing when the request must reach the route.
using TvnStandingAnswer = std::function<std::optional<TvnHttpAnswer>(const TvnHttpRequest &)>;

// On the server's thread, after `reply` was sent: lets `answer` stand for the
// later requests of every connection of the same server. Replies that belong
// to no connection (in-process requests) ignore it.
void tvnLetStand(TvnHttpReply &reply, TvnStandingAnswer answer);
