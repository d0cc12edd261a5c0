#pragma once
// Plain requests to a real program on port 8000 of this namespace, for the
// black boxes that start it; each on a fresh connection, blocking the
// calling thread.

#include "raw_http.h"
#include "tvn_json.h"

#include <QFile>
#include <functional>
#include <optional>
#include <thread>

namespace tvn::test::server {

// `method` `path` with a JSON body to port 8000 of `ipv4` (127.0.0.1 unless told).
inline std::optional<RawResponse> askProgram(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                                             std::chrono::milliseconds deadline = std::chrono::seconds(10),
                                             quint32 ipv4 = INADDR_LOOPBACK) {
  QByteArray request = method + " " + path + " HTTP/1.1\r\nHost: x:8000\r\nConnection: close\r\n";
  if (method != "GET")
    request += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
  request += "\r\n" + body;
  const RawExchange r = rawExchange(ipv4, 8000, {{request}}, deadline, [](const QByteArray &in) { return !parseResponses(in).isEmpty(); });
  const auto answers = r.responses();
  if (answers.isEmpty()) return std::nullopt;
  return answers.first();
}

inline std::optional<RawResponse> get(const QByteArray &path, std::chrono::milliseconds deadline = std::chrono::seconds(3)) {
  return askProgram("GET", path, {}, deadline);
}

inline std::optional<RawResponse> post(const QByteArray &path, const QByteArray &body,
                                       std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
  return askProgram("POST", path, body, deadline);
}

// The program's state document as the host itself asks for it.
inline tvn::Json stateNow() {
  const auto answer = get("/api/state");
  return answer ? tvn::parseJson(QByteArrayView(answer->body)).value_or(tvn::Json::object()) : tvn::Json::object();
}

inline QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Looks every 50 ms (the program runs in a process of its own).
inline bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds within) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

}  // namespace tvn::test::server
