// Every request to the host's server: cross-origin headers, preflight, the
// route table in its matching order, and one error guard around it all.

#include "tenvaro_desktop_page_state.h"
#include "tvn_clock.h"
#include "tvn_http.h"
#include "tvn_text.h"

using tvn::Json;

namespace {

const QString kServerKind = QStringLiteral("norv-native");

Json errorBody(const QString &text) {
  Json body = Json::object();
  body["ok"] = false;
  body["error"] = text.toStdString();
  return body;
}

void answerError(TvnHttpReply &reply, int status, const QString &text) {
  reply.status = status;
  TenvaroDesktopPageState::writeNativeJson(reply, errorBody(text));
}

}  // namespace

Json TenvaroDesktopPageState::readNativeJsonRequest(const TvnHttpRequest &request) {
  const auto text = tvn::decodeUtf8Strict(request.body);
  if (!text) throw TvnHttpError(QStringLiteral("Ungueltiges UTF-8 im Body"));
  if (text->trimmed().isEmpty()) return Json::object();
  const auto value = tvn::parseJson(*text);
  if (!value) throw TvnHttpError(QStringLiteral("Ungueltiges JSON im Body"));
  if (!value->is_object()) throw TvnHttpError(QStringLiteral("Ungueltiger JSON Body"));
  return *value;
}

void TenvaroDesktopPageState::writeNativeJson(TvnHttpReply &reply, const Json &object) {
  writeNativeJsonText(reply, tvn::jsonToBytes(object));
}

void TenvaroDesktopPageState::writeNativeJsonText(TvnHttpReply &reply, const QByteArray &compactJson) {
  reply.setHeader("Content-Type", "application/json; charset=utf-8");
  reply.send(compactJson);
}

QCoro::Task<> TenvaroDesktopPageState::handleNativeServerRequest(TvnHttpRequest request,
                                                                 std::shared_ptr<TvnHttpReply> reply) {
  reply->setHeader("Access-Control-Allow-Origin", "*");
  reply->setHeader("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
  reply->setHeader("Access-Control-Allow-Headers", "Content-Type, X-Tenvaro-Source, X-Tenvaro-Team-Count");
  if (request.method == QLatin1String("OPTIONS")) {
    reply->status = 204;
    reply->send({});
    co_return;
  }

  QPointer<TenvaroDesktopPageState> self(this);
  QString failure;
  bool failed = false;
  try {
    const QString &path = request.path;
    const bool post = request.method == QLatin1String("POST");
    const bool get = request.method == QLatin1String("GET");

    // Routes that change what the host keeps wait for the boot's own document
    // first; otherwise the boot's load would overwrite what came in.
    auto refusedWhileBooting = [this, &reply]() {
      if (m_server.localStateLoaded) return false;
      answerError(*reply, 503, QStringLiteral("booting"));
      return true;
    };

    if (path == QLatin1String("/api/ip")) {
      auto facts = nativeIpPayload();
      const Json payload = co_await facts;
      writeNativeJson(*reply, payload);
    } else if (path == QLatin1String("/api/state") || path == QLatin1String("/api/teams")) {
      registerNativeRemote(request);
      auto document = nativeStateDocument(nativeRemoteCidFrom(request));
      const QByteArray bytes = co_await document;
      writeNativeJsonText(*reply, bytes);
    } else if (path == QLatin1String("/api/ping")) {
      Json body = Json::object();
      body["ok"] = true;
      writeNativeJson(*reply, body);
    } else if (path == QLatin1String("/api/cache_version")) {
      Json body = Json::object();
      body["version"] = TvnClock::instance().epochMilliseconds();
      body["serverKind"] = kServerKind.toStdString();
      writeNativeJson(*reply, body);
    } else if (path == QLatin1String("/api/host_name")) {
      if (post) {
        const Json body = readNativeJsonRequest(request);
        if (refusedWhileBooting()) co_return;
        Json value = body.contains("name") && !body["name"].is_null() ? body["name"]
                     : body.contains("hostName")                      ? body["hostName"]
                                                                      : Json();
        const QString name = value.is_null() ? QString() : tvn::jsonValueText(value).trimmed();
        if (!name.isEmpty() && m_mounted) {
          TvnPreferenceStore::instance().setString(QStringLiteral("tvn_host_name"), name);
          m_teams.hostName = name;
          emit teamsChanged();
          auto save = saveLocalState();
          co_await save;
          if (!self) co_return;
        }
      }
      Json answer = Json::object();
      answer["ok"] = true;
      answer["hostName"] = m_teams.hostName.toStdString();
      writeNativeJson(*reply, answer);
    } else if (path == QLatin1String("/api/push_state") && post) {
      if (!request.fromLoopback()) {
        answerError(*reply, 403, QStringLiteral("push_state_forbidden"));
        co_return;
      }
      const Json body = readNativeJsonRequest(request);
      if (refusedWhileBooting()) co_return;
      auto apply = applyNativePushState(body);
      co_await apply;
      Json answer = Json::object();
      answer["status"] = "ok";
      writeNativeJson(*reply, answer);
    } else if (path == QLatin1String("/api/vozad_idod/events") && get) {
      Json answer = Json::object();
      answer["ok"] = true;
      answer["serverId"] = m_peerSync.stageLinkServerId.toStdString();
      Json events = Json::array();
      for (const Json &event : m_peerSync.stageLinkOutbox) events.push_back(event);
      answer["events"] = std::move(events);
      answer["deferred"] = m_peerSync.stageLinkDeferredEvents.size();
      writeNativeJson(*reply, answer);
    } else if (path == QLatin1String("/api/vozad_idod/events") && !post) {
      answerError(*reply, 405, QStringLiteral("method_not_allowed"));
    } else if (path == QLatin1String("/api/remote_profile")) {
      registerNativeRemote(request);
      if (post) {
        const Json body = readNativeJsonRequest(request);
        registerNativeRemote(request, &body);
        // Only the host's own dialog chooses the master remote.
        if (!request.fromLoopback()) {
          answerError(*reply, 403, QStringLiteral("Die Master-Rolle kann nur am Host vergeben werden."));
          co_return;
        }
        setNativeRemoteRole(body);
      }
      Json answer = Json::object();
      answer["ok"] = true;
      writeNativeJson(*reply, answer);
    } else if (path == QLatin1String("/api/poll")) {
      registerNativeRemote(request);
      auto document = nativeStateDocument(nativeRemoteCidFrom(request), false, true);
      const QByteArray bytes = co_await document;
      writeNativeJsonText(*reply, bytes);
    } else if (path == QLatin1String("/api/remote_disconnect")) {
      const Json body = post ? readNativeJsonRequest(request) : Json::object();
      unregisterNativeRemote(request, body);
      Json answer = Json::object();
      answer["ok"] = true;
      writeNativeJson(*reply, answer);
    } else if (path == QLatin1String("/api/remotes")) {
      syncNativeRemoteCount();
      Json answer = Json::object();
      answer["remotes"] = nativeRemoteSnapshot();
      answer["remoteOnlineCount"] = m_server.remoteOnlineCount;
      writeNativeJson(*reply, answer);
    } else if (path == QLatin1String("/") && request.queryValue(QStringLiteral("remote")) != QStringLiteral("1")) {
      reply->status = 302;
      reply->setHeader("Location", "/?remote=1");
      reply->send({});
    } else {
      answerError(*reply, 404, QStringLiteral("Not found"));
    }
  } catch (const std::exception &error) {
    failed = true;
    failure = QString::fromUtf8(error.what());
  }
  if (failed && !reply->sent()) answerError(*reply, 500, failure);
}
