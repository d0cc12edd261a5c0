/*
 * Lookups on requests and replies as plain values: query keys must match exactly, while header
 * names match in any case. Single-value lookups return the first match in arrival order.
 */
#include "tvn_http.h"

std::optional<QString> TvnHttpRequest::queryValue(const QString &key) const {
  for (const auto &[k, v] : query)
    if (k == key) return v;
  return std::nullopt;
}

QStringList TvnHttpRequest::queryValues(const QString &key) const {
  QStringList values;
  for (const auto &[k, v] : query)
    if (k == key) values << v;
  return values;
}

QByteArray TvnHttpRequest::header(const QByteArray &name) const {
  for (const auto &[k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

bool TvnHttpRequest::fromLoopback() const { return !peer.isNull() && peer.isLoopback(); }

QString TvnHttpRequest::peerText() const {
  if (peer.isNull()) return {};
  bool mapped = false;
  const quint32 v4 = peer.toIPv4Address(&mapped);
  return mapped ? QHostAddress(v4).toString() : peer.toString();
}

void TvnHttpReply::setHeader(const QByteArray &name, const QByteArray &value) {
  // Overwrites the first match in place, keeping its position and spelling, so setting a name
  // twice adds no second field.
  for (auto &[k, v] : headers) {
    if (k.compare(name, Qt::CaseInsensitive) == 0) {
      v = value;
      return;
    }
  }
  headers.append({name, value});
}

void TvnHttpReply::send(const QByteArray &body) {
  // The first answer wins; later calls are dropped silently.
  if (m_sent) return;
  m_sent = true;
  deliver(body);
}

QByteArray TvnCapturedHttpReply::headerValue(const QByteArray &name) const {
  for (const auto &[k, v] : headers)
    if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

tvn::Json TvnCapturedHttpReply::json() const { return tvn::parseJson(QByteArrayView(body)).value_or(tvn::Json()); }
