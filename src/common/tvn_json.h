#pragma once
// Ordered JSON for everything written to disk or the wire: key order and the
// integer/floating distinction survive (12.0 stays 12.0), which hashes and
// fingerprints over JSON text depend on. QJsonDocument sorts keys and drops
// the ".0", so Qt's own JSON types never touch these documents.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <nlohmann/json.hpp>
#include <optional>

namespace tvn {

using Json = nlohmann::ordered_json;

// Compact text, UTF-8, keys in insertion order.
QByteArray jsonToBytes(const Json &value);
QString jsonToString(const Json &value);

// Parses UTF-8 JSON text; std::nullopt when the bytes are not valid UTF-8 or not JSON.
std::optional<Json> parseJson(QByteArrayView bytes);
std::optional<Json> parseJson(const QString &text);

// Qt values <-> JSON. Maps become objects in the map's key order (QVariantMap is
// sorted; pass an ordered Json where the order matters).
Json jsonFromVariant(const QVariant &value);
QVariant jsonToVariant(const Json &value);

inline Json toJson(const QString &text) { return Json(text.toStdString()); }
inline QString qstr(const Json &value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

}  // namespace tvn
