#pragma once
// Ordered JSON for everything written to disk or the wire: key order and the
// integer/floating distinction survive (12.0 stays 12.0), which hashes and
// fingerprints over JSON text depend on. QJsonDocument sorts keys and drops
// the ".0", so Qt's own JSON types never touch these documents.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <functional>
#include <optional>
#include <string_view>

namespace tvn {

using Json = nlohmann::ordered_json;

// Compact text, UTF-8, keys in insertion order. Floating-point numbers are written
// as the shortest text that reads back to the same value, with ".0" on whole
// numbers and the exponent form only below 1e-6 and from 1e21 on (12.0, 0.5,
// 1e-7, 1e+21): the form every host hashes, so it must never vary.
QByteArray jsonToBytes(const Json &value);
QString jsonToString(const Json &value);

// The same text indented by `indent` spaces per level (", " and ": " as usual).
QByteArray jsonToBytesIndented(const Json &value, int indent = 2);

QString doubleText(double value);

// The inside of the JSON string that holds `utf8` (escaped as jsonToBytes
// escapes, without the quotes): a text put into another document as a string.
QByteArray jsonStringContent(QByteArrayView utf8);

// The text form of any JSON value as the system reads ids and names: a string as
// it is, null as empty, a number or bool as written, containers as JSON text.
QString jsonValueText(const Json &value);

// The deepest nesting of arrays and objects read from disk or the wire. Deeper
// text is refused as it is read: the writer and every walk over a document
// recurse, so depth costs stack.
inline constexpr std::size_t kMaxJsonDepth = 256;

enum class JsonReadError { None, Invalid, TooDeep };

// Parses UTF-8 JSON text; std::nullopt when the bytes are not valid UTF-8, not
// JSON, or nest deeper than kMaxJsonDepth (`error` says which).
std::optional<Json> parseJson(QByteArrayView bytes, JsonReadError *error = nullptr);
std::optional<Json> parseJson(const QString &text, JsonReadError *error = nullptr);
// True when the bytes are JSON text, found without building it: a megabyte
// document costs one quick pass over its text and no memory. (The nesting
// bound of parseJson is not checked here.)
bool isJsonText(QByteArrayView bytes);

// The value of text isJsonText() took, made in one pass that builds each
// object and array at its final size: the value parseJson gives, at less
// cost. std::nullopt when the text nests deeper than kMaxJsonDepth (counting
// the `enclosingDepth` levels around it) or has an object of very many keys,
// which the pass leaves to parseJson: the caller then asks parseJson.
std::optional<Json> buildCheckedJson(QByteArrayView text, std::size_t enclosingDepth = 0);

// The text jsonToBytesIndented gives, made from the compact text jsonToBytes
// gave for the same value, without decoding it: the text must come from
// jsonToBytes.
QByteArray indentCompactJson(QByteArrayView compact, int indent = 2);

// The members of a JSON text's top-level object in their order, found without
// building anything: `member` gets each key (decoded) with the raw text of its
// value and ends the walk by returning false. The walk checks only what it
// needs to find the members, so a text that is no JSON ends it anywhere.
void forEachTopLevelMember(QByteArrayView text,
                           const std::function<bool(std::string_view key, QByteArrayView value)> &member);

// The elements of a JSON array's text in their order, found as the member
// walk finds members: `element` gets the raw text of each and ends the walk by
// returning false. Like the member walk, it is meant for text known to be JSON.
void forEachArrayElement(QByteArrayView arrayText, const std::function<bool(QByteArrayView element)> &element);

// Qt values <-> JSON. Maps become objects in the map's key order (QVariantMap is
// sorted; pass an ordered Json where the order matters).
Json jsonFromVariant(const QVariant &value);
QVariant jsonToVariant(const Json &value);

inline Json toJson(const QString &text) { return Json(text.toStdString()); }
inline QString qstr(const Json &value) {
  return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

}  // namespace tvn
