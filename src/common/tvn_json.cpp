#include "tvn_json.h"

#include "tvn_text.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace tvn {

namespace {

std::string shortestDoubleText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";
  // Shortest round-trip digits and their decimal exponent.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific);
  const std::string sci(buf, res.ptr);
  const auto ePos = sci.find('e');
  std::string digits = sci.substr(0, ePos);
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  const int exp10 = std::stoi(sci.substr(ePos + 1));
  const int k = int(digits.size());
  const int n = exp10 + 1;  // value = 0.digits * 10^n
  std::string out = value < 0 ? "-" : "";
  if (k <= n && n <= 21) {
    out += digits + std::string(std::size_t(n - k), '0') + ".0";
  } else if (0 < n && n <= 21) {
    out += digits.substr(0, std::size_t(n)) + "." + digits.substr(std::size_t(n));
  } else if (-6 < n && n <= 0) {
    out += "0." + std::string(std::size_t(-n), '0') + digits;
  } else {
    const int e = n - 1;
    out += digits.substr(0, 1);
    if (k > 1) out += "." + digits.substr(1);
    out += e < 0 ? "e-" : "e+";
    out += std::to_string(std::abs(e));
  }
  return out;
}

void writeJson(const Json &value, std::string &out, int indent = -1, int depth = 0);

void newline(std::string &out, int indent, int depth) {
  out += '\n';
  out.append(std::size_t(indent * depth), ' ');
}

void writeJson(const Json &value, std::string &out, int indent, int depth) {
  switch (value.type()) {
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        if (indent >= 0) newline(out, indent, depth + 1);
        out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
        out += indent >= 0 ? ": " : ":";
        writeJson(it.value(), out, indent, depth + 1);
      }
      if (indent >= 0 && !value.empty()) newline(out, indent, depth);
      out += '}';
      break;
    }
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const auto &item : value) {
        if (!first) out += ',';
        first = false;
        if (indent >= 0) newline(out, indent, depth + 1);
        writeJson(item, out, indent, depth + 1);
      }
      if (indent >= 0 && !value.empty()) newline(out, indent, depth);
      out += ']';
      break;
    }
    case Json::value_t::number_float: {
      const double d = value.get<double>();
      // JSON has no NaN or infinity; such a value is written as null.
      out += std::isfinite(d) ? shortestDoubleText(d) : std::string("null");
      break;
    }
    default:
      // Strings (escaped as JSON requires; invalid UTF-8 replaced rather than
      // thrown), integers, booleans and null.
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
      break;
  }
}

}  // namespace

QByteArray jsonToBytesIndented(const Json &value, int indent) {
  std::string text;
  writeJson(value, text, std::max(0, indent), 0);
  return QByteArray(text.data(), qsizetype(text.size()));
}

QString doubleText(double value) { return QString::fromStdString(shortestDoubleText(value)); }

QString jsonValueText(const Json &value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return QString();
    case Json::value_t::string:
      return QString::fromStdString(value.get<std::string>());
    case Json::value_t::number_float:
      return doubleText(value.get<double>());
    default:
      return jsonToString(value);
  }
}

QByteArray jsonToBytes(const Json &value) {
  std::string text;
  writeJson(value, text);
  return QByteArray(text.data(), qsizetype(text.size()));
}

QString jsonToString(const Json &value) { return QString::fromUtf8(jsonToBytes(value)); }

namespace {

// The parser's own document builder, stopped at the first array or object
// nested deeper than kMaxJsonDepth.
class DepthLimitedBuilder {
 public:
  explicit DepthLimitedBuilder(Json &result) : m_builder(result, false) {}

  bool null() { return m_builder.null(); }
  bool boolean(bool value) { return m_builder.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return m_builder.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return m_builder.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t &text) {
    return m_builder.number_float(value, text);
  }
  bool string(Json::string_t &value) { return m_builder.string(value); }
  bool binary(Json::binary_t &value) { return m_builder.binary(value); }
  bool start_object(std::size_t size) { return deeper() && m_builder.start_object(size); }
  bool key(Json::string_t &value) { return m_builder.key(value); }
  bool end_object() {
    --m_depth;
    return m_builder.end_object();
  }
  bool start_array(std::size_t size) { return deeper() && m_builder.start_array(size); }
  bool end_array() {
    --m_depth;
    return m_builder.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string &token, const Exception &error) {
    return m_builder.parse_error(position, token, error);
  }

  bool tooDeep() const { return m_tooDeep; }

 private:
  bool deeper() {
    m_tooDeep = ++m_depth > kMaxJsonDepth;
    return !m_tooDeep;
  }

  nlohmann::detail::json_sax_dom_parser<Json> m_builder;
  std::size_t m_depth = 0;
  bool m_tooDeep = false;
};

}  // namespace

std::optional<Json> parseJson(QByteArrayView bytes, JsonReadError *error) {
  auto failed = [error](JsonReadError why) -> std::optional<Json> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (!decodeUtf8Strict(bytes)) return failed(JsonReadError::Invalid);
  Json parsed;
  DepthLimitedBuilder builder(parsed);
  if (!Json::sax_parse(bytes.begin(), bytes.end(), &builder))
    return failed(builder.tooDeep() ? JsonReadError::TooDeep : JsonReadError::Invalid);
  if (error) *error = JsonReadError::None;
  return parsed;
}

std::optional<Json> parseJson(const QString &text, JsonReadError *error) {
  return parseJson(QByteArrayView(text.toUtf8()), error);
}

Json jsonFromVariant(const QVariant &value) {
  if (!value.isValid() || value.isNull()) return nullptr;
  switch (value.typeId()) {
    case QMetaType::Bool:
      return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
      return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
      return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = value.toDouble();
      return std::isfinite(d) ? Json(d) : Json(nullptr);
    }
    case QMetaType::QString:
      return value.toString().toStdString();
    case QMetaType::QByteArray:
      return value.toByteArray().toStdString();
    case QMetaType::QDateTime:
      return value.toDateTime().toString(Qt::ISODateWithMs).toStdString();
    default:
      break;
  }
  if (value.canConvert<QVariantMap>() && value.typeId() != QMetaType::QStringList &&
      value.typeId() != QMetaType::QVariantList) {
    Json object = Json::object();
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) object[it.key().toStdString()] = jsonFromVariant(it.value());
    return object;
  }
  if (value.canConvert<QVariantList>()) {
    Json array = Json::array();
    for (const QVariant &item : value.toList()) array.push_back(jsonFromVariant(item));
    return array;
  }
  return value.toString().toStdString();
}

QVariant jsonToVariant(const Json &value) {
  switch (value.type()) {
    case Json::value_t::null:
      return QVariant::fromValue(nullptr);
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
      return qlonglong(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return qulonglong(value.get<std::uint64_t>());
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::string:
      return QString::fromStdString(value.get<std::string>());
    case Json::value_t::array: {
      QVariantList list;
      list.reserve(qsizetype(value.size()));
      for (const auto &item : value) list.push_back(jsonToVariant(item));
      return list;
    }
    case Json::value_t::object: {
      QVariantMap map;
      for (auto it = value.begin(); it != value.end(); ++it)
        map.insert(QString::fromStdString(it.key()), jsonToVariant(it.value()));
      return map;
    }
    default:
      return {};
  }
}


}  // namespace tvn
