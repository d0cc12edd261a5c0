// Every request to the host's server: cross-origin headers, preflight, the
// route table in its matching order, and one error guard around it all.

#include "tvn_async.h"
#include "host_server.h"

#include "local_state_source.h"
#include "state_intake.h"
#include "tvn_clock.h"
#include "tvn_preferences.h"
#include "state_answer.h"
#include "tvn_http_standing.h"
#include "tvn_text.h"

#include <algorithm>

using tvn::Json;

namespace {

// Sent as serverKind in the answers of /api/cache_version and of a /api/cmd that ran.
const QString kServerKind = QStringLiteral("norv-native");

// Gives every error answer made here one shape, for example {"ok":false,"error":"booting"}.
Json errorBody(const QString &text) {
  Json body = Json::object();
  body["ok"] = false;
  body["error"] = text.toStdString();
  return body;
}

// The status goes in first because writing the body also sends the reply. Both the handlers and
// the guard in handleNativeServerRequest answer errors through this.
void answerError(TvnHttpReply &reply, int status, const QString &text) {
  reply.status = status;
  TvnHostServer::writeNativeJson(reply, errorBody(text));
}

// A read of the state document that registers no remote and asks for nothing
// beyond the document: its answer depends on the request only through the
// revalidation and compression headers.
bool plainStateRead(const TvnHttpRequest &request) {
  if (request.method != QLatin1String("GET") && request.method != QLatin1String("HEAD")) return false;
  // /api/poll is left out, so a poll neither sets up a standing answer nor gets one.
  if (request.path != QLatin1String("/api/state") && request.path != QLatin1String("/api/teams")) return false;
  // The name alone disqualifies a request, whatever its value: ?stageLink=0 is answered without
  // songs in row 2, yet does not count as plain.
  return std::none_of(request.query.begin(), request.query.end(), [](const QPair<QString, QString> &item) {
    return item.first == QLatin1String("cid") || item.first == QLatin1String("cname") ||
           item.first == QLatin1String("remote") || item.first == QLatin1String("stageLink");
  });
}

// After a plain read: later plain reads get what this document answers them,
// made by the same code on the I/O thread, while the answer stands.
void letStateAnswerStand(TvnHttpReply &reply, QList<QPair<QByteArray, QByteArray>> headers,
                         const TvnServedDocument &served) {
  // The closure owns its headers and a copy of the document and holds no pointer to the server,
  // because it runs on another thread and may be called after this request is over.
  tvnLetStand(reply, [headers = std::move(headers), document = std::make_shared<const TvnServedDocument>(served)](
                         const TvnHttpRequest &later) -> std::optional<TvnHttpAnswer> {
    // Each later request is checked again: one carrying a cid has to reach the route, or its
    // remote would not be registered.
    if (!plainStateRead(later)) return std::nullopt;
    TvnAnswerReply answer;
    answer.headers = headers;
    if (!tvn::server::writeStateAnswer(later, answer, *document)) return std::nullopt;
    return answer.answer();
  });
}

}  // namespace

// Counts code points rather than UTF-16 units, so an emoji outside the basic plane counts as 1
// where QString::size() says 2. A name of exactly kMaxHostNameLength passes.
bool TvnHostServer::hostNameTooLong(const QString &name) { return name.toUcs4().size() > kMaxHostNameLength; }

namespace {

QStringList methods(std::initializer_list<const char *> names) {
  QStringList out;
  for (const char *name : names) out << QString::fromLatin1(name);
  return out;
}

// The reads of the host's state document and team list: remotes, the web
// page and peers take what they answer for the host's library.
bool readsState(const TvnRoute &route) {
  // One matching path is enough, and the verdict holds for the whole route, not for the path a
  // request used.
  for (const QString &path : route.paths)
    if (path == QLatin1String("/api/state") || path == QLatin1String("/api/poll") || path == QLatin1String("/api/teams"))
      return true;
  return false;
}

}  // namespace

// Whatever this returns is a JSON object, so handlers may look up keys without testing the type
// first. Bad input leaves as an exception, which handleNativeServerRequest turns into the error
// answer.
Json TvnHostServer::readNativeJsonRequest(const TvnHttpRequest &request) {
  const auto text = tvn::decodeUtf8Strict(request.body);
  if (!text) throw TvnHttpError(QStringLiteral("Ungueltiges UTF-8 im Body"));
  // An empty or blank body counts as {}, so a POST without a body is not an error here.
  if (text->trimmed().isEmpty()) return Json::object();
  tvn::JsonReadError error = tvn::JsonReadError::None;
  const auto value = tvn::parseJson(*text, &error);
  // Tested before the missing value below, so that nesting too deep gets its own code instead of
  // the general message about invalid JSON.
  if (error == tvn::JsonReadError::TooDeep) throw TvnHttpRefusal(400, QStringLiteral("json_too_deep"));
  if (!value) throw TvnHttpError(QStringLiteral("Ungueltiges JSON im Body"));
  // Valid JSON such as [1] or "x" is refused as well, since callers index the result by key.
  if (!value->is_object()) throw TvnHttpError(QStringLiteral("Ungueltiger JSON Body"));
  return *value;
}

void TvnHostServer::writeNativeJson(TvnHttpReply &reply, const Json &object) {
  writeNativeJsonText(reply, tvn::jsonToBytes(object));
}

// Leaves the status as the caller set it. The header has to be in place before send.
void TvnHostServer::writeNativeJsonText(TvnHttpReply &reply, const TvnTextPieces &compactJson) {
  reply.setHeader("Content-Type", "application/json; charset=utf-8");
  reply.send(compactJson);
}

void TvnHostServer::registerRoutes() {
  // A QPointer turns null when the server is destroyed. Handlers are coroutines that can outlive
  // it, so they test self on entry and again after a co_await before they use the server once
  // more.
  QPointer<TvnHostServer> self(this);
  using Reply = std::shared_ptr<TvnHttpReply>;
  auto route = [this](TvnRoute r) { m_routes.add(std::move(r)); };

  route({.row = 1, .paths = {QStringLiteral("/api/ip")}, .handler = [self](TvnHttpRequest, Reply reply) -> QCoro::Task<> {
           if (!self) co_return;
           auto facts = self->nativeIpPayload();
           const Json payload = co_await facts;
           // writeNativeJson is static, so nothing of the server is touched after the wait and
           // self needs no second test.
           writeNativeJson(*reply, payload);
         }});
  route({.row = 2,
         .paths = {QStringLiteral("/api/state"), QStringLiteral("/api/teams")},
         .handler = [self](TvnHttpRequest request, Reply reply) -> QCoro::Task<> {
           if (!self) co_return;
           // Copied before anything is answered: it holds the cross-origin headers set for every
           // request, but none that belong to this one answer. The standing answer starts from
           // this copy.
           const QList<QPair<QByteArray, QByteArray>> commonHeaders = reply->headers;
           // Comes before the shortcut for an unchanged document, so a remote whose copy is still
           // current is registered too.
           self->registerNativeRemote(request);
           // Only the exact value 1 asks for songs. Such a request skips the unchanged check and
           // goes on to the full document.
           const bool withSongs = request.queryValue(QStringLiteral("stageLink")) == QStringLiteral("1");
           if (!withSongs) {
             if (const auto unchanged = self->answerUnchangedState(request, *reply, false)) {
               if (plainStateRead(request)) letStateAnswerStand(*reply, commonHeaders, *unchanged);
               co_return;
             }
           }
           auto document = self->servedStateDocument(nativeRemoteCidFrom(request), withSongs, false);
           const std::shared_ptr<TvnServedDocument> served = co_await document;
           if (!self || !served) co_return;
           auto answer = self->answerStateDocument(request, reply, served);
           co_await answer;
           // A request with songs carries stageLink and is therefore never plain, so a document
           // with songs cannot become the standing answer.
           if (self && plainStateRead(request)) letStateAnswerStand(*reply, commonHeaders, *served);
         }});
  // Touches nothing of the server and has no flags, so it also answers while the host is still
  // booting.
  route({.row = 3, .paths = {QStringLiteral("/api/ping")}, .handler = [](TvnHttpRequest, Reply reply) -> QCoro::Task<> {
           Json body = Json::object();
           body["ok"] = true;
           writeNativeJson(*reply, body);
           co_return;
         }});
  route({.row = 4,
         .paths = {QStringLiteral("/api/cache_version")},
         .handler = [](TvnHttpRequest, Reply reply) -> QCoro::Task<> {
           Json body = Json::object();
           // The version is the clock's present time, not a stored number, so it moves on from
           // call to call.
           body["version"] = TvnClock::instance().epochMilliseconds();
           body["serverKind"] = kServerKind.toStdString();
           writeNativeJson(*reply, body);
           co_return;
         }});
  // Row 12: every method answers the name; a POST stores it first.
  auto answerHostName = [self](Reply reply) {
    // Shared by both routes of row 12. The name is read when the answer is made, and is empty if
    // the server is gone.
    Json answer = Json::object();
    answer["ok"] = true;
    answer["hostName"] = self ? self->m_server.hostName.toStdString() : std::string();
    writeNativeJson(*reply, answer);
  };
  // Only this form carries ChangesState: storing a name gets 503 until the local state is loaded,
  // while reading it is answered at once. It is added ahead of the form below, which has no method
  // filter.
  route({.row = 12,
         .methods = methods({"POST"}),
         .paths = {QStringLiteral("/api/host_name")},
         .flags = TvnRoute::ChangesState,
         .handler = [self, answerHostName](TvnHttpRequest request, Reply reply) -> QCoro::Task<> {
           if (!self) co_return;
           const Json body = readNativeJsonRequest(request);
           // name wins over hostName unless it is null: {"name":null,"hostName":"A"} gives A, but
           // {"name":"","hostName":"A"} gives an empty name.
           Json value = body.contains("name") && !body["name"].is_null() ? body["name"]
                        : body.contains("hostName")                      ? body["hostName"]
                                                                         : Json();
           const QString name = value.is_null() ? QString() : tvn::jsonValueText(value).trimmed();
           // Measured after trimming, so spaces around the name do not count, and before anything
           // is stored.
           if (hostNameTooLong(name)) throw TvnHttpRefusal(400, QStringLiteral("name_too_long"));
           // With an empty name, or once m_ended is set, nothing is stored and the caller still
           // gets ok with the present name.
           if (!name.isEmpty() && !self->m_ended) {
             tvn::server::settings::hostName.save(TvnPreferenceStore::instance(), name);
             // The signal goes out only on a real change; the preference and the local state are
             // saved either way.
             if (self->m_server.hostName != name) {
               self->m_server.hostName = name;
               emit self->hostNameChanged();
             }
             // The answer waits for this save to finish.
             auto save = self->m_store.saveLocalState();
             co_await save;
             if (!self) co_return;
           }
           answerHostName(reply);
         }});
  route({.row = 12,
         .paths = {QStringLiteral("/api/host_name")},
         .handler = [answerHostName](TvnHttpRequest, Reply reply) -> QCoro::Task<> {
           answerHostName(reply);
           co_return;
         }});
  // The guard turns away callers from other machines with push_state_forbidden before the body is
  // even read.
  route({.row = 13,
         .methods = methods({"POST"}),
         .paths = {QStringLiteral("/api/push_state")},
         .flags = TvnRoute::LoopbackOnly | TvnRoute::ChangesState,
         .loopbackRefusal = QStringLiteral("push_state_forbidden"),
         .handler = [self](TvnHttpRequest request, Reply reply) -> QCoro::Task<> {
           if (!self) co_return;
           const Json body = readNativeJsonRequest(request);
           auto apply = self->m_intake.applyNativePushState(body);
           co_await apply;
           Json answer = Json::object();
           // This answer carries status "ok" where the other routes send ok as true.
           answer["status"] = "ok";
           writeNativeJson(*reply, answer);
         }});
  route({.row = 16,
         .paths = {QStringLiteral("/api/remote_profile")},
         .handler = [self](TvnHttpRequest request, Reply reply) -> QCoro::Task<> {
           if (!self) co_return;
           self->registerNativeRemote(request);
           if (request.method == QLatin1String("POST")) {
             const Json body = readNativeJsonRequest(request);
             // Runs before the loopback test, so a profile posted from another machine is still
             // passed to the registration although the answer is 403.
             self->registerNativeRemote(request, &body);
             // Only the host's own dialog chooses the master remote.
             if (!request.fromLoopback()) {
               answerError(*reply, 403, QStringLiteral("Die Master-Rolle kann nur am Host vergeben werden."));
               co_return;
             }
             self->setNativeRemoteRole(body);
           }
           Json answer = Json::object();
           answer["ok"] = true;
           writeNativeJson(*reply, answer);
         }});
  route({.row = 18, .paths = {QStringLiteral("/api/poll")}, .handler = [self](TvnHttpRequest request, Reply reply) -> QCoro::Task<> {
           if (!self) co_return;
           self->registerNativeRemote(request);
           // The last argument, true here and false in row 2, sets a poll apart from a plain state
           // read; the call for the document below takes the same flag.
           if (self->answerUnchangedState(request, *reply, true)) co_return;
           auto document = self->servedStateDocument(nativeRemoteCidFrom(request), false, true);
           const std::shared_ptr<TvnServedDocument> served = co_await document;
           if (!self || !served) co_return;
           auto answer = self->answerStateDocument(request, reply, served);
           co_await answer;
         }});
  route({.row = 19,
         .methods = methods({"POST"}),
         .paths = {QStringLiteral("/api/cmd")},
         .flags = TvnRoute::ChangesState,
         .handler = [self](TvnHttpRequest request, Reply reply) -> QCoro::Task<> {
           if (!self) co_return;
           const Json body = readNativeJsonRequest(request);
           self->registerNativeRemote(request, &body);
           // Tested after the registration and before anything runs, so a refused command changes
           // nothing through executeRemoteCommand.
           if (!self->nativeRemoteCommandAllowed(body)) {
             answerError(*reply, 423, QStringLiteral("master_remote_required"));
             co_return;
           }
           auto running = self->m_remoteCommands.executeRemoteCommand(body);
           std::optional<std::pair<int, QString>> refused;
           try {
             // Only a refusal by the command itself is caught here and keeps its own status. Other
             // exceptions pass on to the guard in handleNativeServerRequest.
             co_await running;
           } catch (const TvnRemoteCommandRefused &e) {
             // The text is copied because the exception is gone once the catch block ends.
             refused = std::make_pair(e.status, QString::fromUtf8(e.what()));
           }
           if (refused) {
             answerError(*reply, refused->first, refused->second);
             co_return;
           }
           Json answer = Json::object();
           answer["ok"] = true;
           answer["serverKind"] = kServerKind.toStdString();
           writeNativeJson(*reply, answer);
         }});
  route({.row = 20,
         .paths = {QStringLiteral("/api/remote_disconnect")},
         .handler = [self](TvnHttpRequest request, Reply reply) -> QCoro::Task<> {
           if (!self) co_return;
           // Other methods than POST are accepted with an empty object, leaving only the request
           // itself to tell which remote is meant.
           const Json body = request.method == QLatin1String("POST") ? readNativeJsonRequest(request) : Json::object();
           self->unregisterNativeRemote(request, body);
           Json answer = Json::object();
           answer["ok"] = true;
           writeNativeJson(*reply, answer);
           co_return;
         }});
  route({.row = 21, .paths = {QStringLiteral("/api/remotes")}, .handler = [self](TvnHttpRequest, Reply reply) -> QCoro::Task<> {
           if (!self) co_return;
           // Has to precede the answer, which reads remoteOnlineCount below.
           self->syncNativeRemoteCount();
           Json answer = Json::object();
           answer["remotes"] = self->nativeRemoteSnapshot();
           answer["remoteOnlineCount"] = self->m_server.remoteOnlineCount;
           writeNativeJson(*reply, answer);
           co_return;
         }});
  route({.row = 22,
         .paths = {QStringLiteral("/")},
         .when = [](const TvnHttpRequest &request) { return request.queryValue(QStringLiteral("remote")) != QStringLiteral("1"); },
         .handler = [](TvnHttpRequest, Reply reply) -> QCoro::Task<> {
           reply->status = 302;
           reply->setHeader("Location", "/?remote=1");
           reply->send(QByteArray());
           co_return;
         }});
}

QCoro::Task<> TvnHostServer::handleNativeServerRequest(TvnHttpRequest request, std::shared_ptr<TvnHttpReply> reply) {
  // Set before any branch, so refusals and errors carry the cross-origin headers too and a web
  // page from another origin can read them.
  reply->setHeader("Access-Control-Allow-Origin", "*");
  reply->setHeader("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
  reply->setHeader("Access-Control-Allow-Headers", "Content-Type, X-Tenvaro-Source, X-Tenvaro-Team-Count");
  // A preflight is answered before the route table is asked, so it gets 204 for unknown paths and
  // during the boot as well.
  if (request.method == QLatin1String("OPTIONS")) {
    reply->status = 204;
    reply->send(QByteArray());
    co_return;
  }

  QString failure;
  bool failed = false;
  // Stands for any exception that brings no status of its own; a TvnHttpRefusal replaces it.
  int status = 500;
  try {
    const TvnRoute *route = m_routes.match(request);
    if (!route) {
      answerError(*reply, 404, QStringLiteral("Not found"));
      co_return;
    }
    // Comes before the boot test: a push_state from another machine during the boot gets 403, not
    // 503.
    if ((route->flags & TvnRoute::LoopbackOnly) && !request.fromLoopback()) {
      answerError(*reply, 403, route->loopbackRefusal);
      co_return;
    }
    // Routes that change what the host keeps wait for the boot's own document
    // first; otherwise the boot's load would overwrite what came in. Reads of
    // the state wait too: before it, the host's library is not yet its own.
    if (((route->flags & TvnRoute::ChangesState) || readsState(*route)) && !m_server.localStateLoaded) {
      answerError(*reply, 503, QStringLiteral("booting"));
      co_return;
    }
    const TvnRouteHandler handler = route->handler;  // the table may change while the route runs
    // The request is moved away here, so nothing below may read it.
    auto handling = handler(std::move(request), reply);
    co_await handling;
  } catch (const TvnHttpRefusal &refusal) {
    failed = true;
    status = refusal.status();
    failure = QString::fromUtf8(refusal.what());
  } catch (const std::exception &error) {
    failed = true;
    failure = QString::fromUtf8(error.what());
  }
  // A handler may throw after it has sent its answer; the error is then dropped, since a reply
  // takes one answer.
  if (failed && !reply->sent()) answerError(*reply, status, failure);
}
