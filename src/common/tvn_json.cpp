/*
 * Converts Json values to text, text to values, and both ways between Json and QVariant. The
 * compact and the indented output share one recursive writer, so they differ in whitespace alone;
 * it hands floating-point numbers and strings to routines of its own. Parsing checks the UTF-8
 * first, then lets the library's event parser drive a builder that counts nesting and can stop it.
 * That bound matters because the writer and the variant conversion recurse once per level.
 */
#include "tvn_json.h"

#include "tvn_text.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace tvn {

namespace {

// Shortest round-trip digits, written the way the shared documents write
// numbers: fixed between 1e-6 and 1e21, with ".0" on whole values.
void appendShortestDouble(double value, std::string &out) {
  // writeJson filters out non-finite values beforehand, so these words appear through doubleText,
  // not in documents.
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Infinity" : "Infinity";
    return;
  }
  // Zero is handled apart because the sign test further down, value < 0, is false for -0.0 and
  // would lose the minus.
  if (value == 0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // d.ddde±x: the digits without the point, and the decimal exponent.
  char sci[48];
  // Without a precision, to_chars gives the fewest digits that read back to the same double.
  // 1234.5 becomes "1.2345e+03", which leaves digits "12345", k = 5 and an exponent of 3.
  const auto res = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific);
  char digits[40];
  int k = 0;
  const char *p = sci;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p != '.') digits[k++] = *p;
  if (p < res.ptr) ++p;  // 'e'
  // from_chars accepts a leading minus but no plus.
  if (p < res.ptr && *p == '+') ++p;
  int exp10 = 0;
  std::from_chars(p, res.ptr, exp10);
  const int n = exp10 + 1;  // value = 0.digits * 10^n
  if (value < 0) out += '-';
  // Whole numbers, filled up with zeros: 1200 has digits "12" and n = 4, giving "12", "00" and
  // ".0".
  if (k <= n && n <= 21) {
    out.append(digits, std::size_t(k)).append(std::size_t(n - k), '0').append(".0");
  } else if (0 < n && n <= 21) {
    // The point falls inside the digits, since k > n here: "12345" with n = 4 gives "1234.5".
    out.append(digits, std::size_t(n)).append(1, '.').append(digits + n, std::size_t(k - n));
  } else if (-6 < n && n <= 0) {
    // Small fractions: 0.00012 has digits "12" and n = -3, so three zeros follow "0.". 1e-6 has n
    // = -5 and still lands here; 1e-7 has n = -6 and does not.
    out.append("0.").append(std::size_t(-n), '0').append(digits, std::size_t(k));
  } else {
    // Back to the exponent of d.ddd. It is written without padding, so 1.5e-7 stays "1.5e-7" where
    // to_chars gave "1.5e-07".
    const int e = n - 1;
    out += digits[0];
    if (k > 1) out.append(1, '.').append(digits + 1, std::size_t(k - 1));
    out += e < 0 ? "e-" : "e+";
    char exponent[8];
    const auto written = std::to_chars(exponent, exponent + sizeof exponent, std::abs(e));
    out.append(exponent, written.ptr);
  }
}

std::string shortestDoubleText(double value) {
  std::string out;
  appendShortestDouble(value, out);
  return out;
}

// Well-formed UTF-8 as Unicode defines it (no overlong forms, no surrogates,
// nothing past U+10FFFF): exactly what the decoder accepts.
bool isWellFormedUtf8(const unsigned char *p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // Checks the bound before reading, so a sequence cut off at the end of the text is rejected
    // rather than read past.
    auto cont = [&](std::size_t at, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
      return at < n && p[at] >= lo && p[at] <= hi;
    };
    if (c >= 0xC2 && c <= 0xDF) {
      if (!cont(i + 1)) return false;
      i += 2;
    } else if (c == 0xE0) {
      if (!cont(i + 1, 0xA0) || !cont(i + 2)) return false;
      i += 3;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
      if (!cont(i + 1) || !cont(i + 2)) return false;
      i += 3;
    } else if (c == 0xED) {
      // Stops at 9F because ED A0 80 would be the surrogate U+D800.
      if (!cont(i + 1, 0x80, 0x9F) || !cont(i + 2)) return false;
      i += 3;
    } else if (c == 0xF0) {
      if (!cont(i + 1, 0x90) || !cont(i + 2) || !cont(i + 3)) return false;
      i += 4;
    } else if (c >= 0xF1 && c <= 0xF3) {
      if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return false;
      i += 4;
    } else if (c == 0xF4) {
      // Stops at 8F because F4 90 80 80 would be U+110000.
      if (!cont(i + 1, 0x80, 0x8F) || !cont(i + 2) || !cont(i + 3)) return false;
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

// A string as the JSON library writes it (UTF-8 kept, control characters,
// quote and backslash escaped), without its serializer for each string. Text
// that is no UTF-8 goes to the library, which replaces what it cannot read.
void appendJsonString(std::string_view text, std::string &out) {
  const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
  if (!isWellFormedUtf8(bytes, text.size())) {
    // The library's text already carries its quotes, so nothing may be added around it.
    out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  out += '"';
  // Start of the stretch not yet copied. Plain characters are appended in one piece when an escape
  // or the end is reached: for a"b, first a, then the escaped quote, then b.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = bytes[i];
    // Bytes from 0x80 up pass unchanged, which keeps multi-byte characters whole.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        static constexpr char hex[] = "0123456789abcdef";
        const char escaped[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.append(escaped, sizeof escaped);
      }
    }
  }
  out.append(text.substr(run));
  out += '"';
}

void writeJson(const Json &value, std::string &out, int indent = -1, int depth = 0);

void newline(std::string &out, int indent, int depth) {
  out += '\n';
  // Indent 2 at depth 3 gives six spaces. Call it only with a non-negative indent, since the
  // product is cast to an unsigned size.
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
        appendJsonString(it.key(), out);
        out += indent >= 0 ? ": " : ":";
        writeJson(it.value(), out, indent, depth + 1);
      }
      // Empty containers get no line break and stay {} or [].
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
      if (std::isfinite(d))
        appendShortestDouble(d, out);
      else
        out += "null";
      break;
    }
    case Json::value_t::string:
      appendJsonString(value.get_ref<const std::string &>(), out);
      break;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: {
      char digits[24];
      // The unsigned branch keeps values above the signed 64-bit maximum intact; the longest has
      // 20 digits and fits the buffer.
      const auto written = value.is_number_unsigned()
                               ? std::to_chars(digits, digits + sizeof digits, value.get<std::uint64_t>())
                               : std::to_chars(digits, digits + sizeof digits, value.get<std::int64_t>());
      out.append(digits, written.ptr);
      break;
    }
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::null:
      out += "null";
      break;
    default:
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
      break;
  }
}

}  // namespace

QByteArray jsonToBytesIndented(const Json &value, int indent) {
  std::string text;
  // A negative indent would select the compact form, so it is raised to 0: line breaks without
  // spaces.
  writeJson(value, text, std::max(0, indent), 0);
  return QByteArray(text.data(), qsizetype(text.size()));
}

QString doubleText(double value) { return QString::fromStdString(shortestDoubleText(value)); }

QByteArray jsonStringContent(QByteArrayView utf8) {
  std::string text;
  // Room for both quotes and some escapes; an estimate, as the string grows when more is needed.
  text.reserve(std::size_t(utf8.size()) + std::size_t(utf8.size()) / 8 + 2);
  appendJsonString(std::string_view(utf8.data(), std::size_t(utf8.size())), text);
  // Both paths of appendJsonString write the surrounding quotes, so dropping one byte at each end
  // is right even for empty input.
  return QByteArray(text.data() + 1, qsizetype(text.size()) - 2);
}

QString jsonValueText(const Json &value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return QString();
    case Json::value_t::string:
      return QString::fromStdString(value.get<std::string>());
    case Json::value_t::number_float:
      // Goes past writeJson, so a non-finite number reads as "NaN" or "Infinity" here, not as
      // null.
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
  // The false turns the builder's exceptions off: a syntax error comes back as a false result.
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
  // Depth is counted before the builder sees the container, so the one that exceeds the limit is
  // never built.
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
    // 256 open levels pass and the 257th sets the flag. Returning false ends the parse, so no
    // later event resets it. Siblings do not add up, because the end events count down again.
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
  // A false result means either bad syntax or a stop by the builder; the builder's flag tells them
  // apart. Text left over after the value also counts as bad syntax.
  if (!Json::sax_parse(bytes.begin(), bytes.end(), &builder))
    return failed(builder.tooDeep() ? JsonReadError::TooDeep : JsonReadError::Invalid);
  if (error) *error = JsonReadError::None;
  return parsed;
}

std::optional<Json> parseJson(const QString &text, JsonReadError *error) {
  // The temporary UTF-8 array lives until the full expression ends, so the view stays valid during
  // the call.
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
      // Matches the writer, which has no text for such numbers in a document either.
      return std::isfinite(d) ? Json(d) : Json(nullptr);
    }
    case QMetaType::QString:
      return value.toString().toStdString();
    case QMetaType::QByteArray:
      // The bytes are taken as they are; if they are not UTF-8, the writer replaces the unreadable
      // parts later.
      return value.toByteArray().toStdString();
    case QMetaType::QDateTime:
      return value.toDateTime().toString(Qt::ISODateWithMs).toStdString();
    default:
      break;
  }
  // Lists are kept out of this branch by type, so that they reach the array branch below.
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
  // Last resort for other types: whatever text QVariant can make of them.
  return value.toString().toStdString();
}

QVariant jsonToVariant(const Json &value) {
  switch (value.type()) {
    case Json::value_t::null:
      // A valid variant holding nullptr, which jsonFromVariant turns back into null. In a map it
      // also differs from the invalid variant that a lookup of an absent key gives.
      return QVariant::fromValue(nullptr);
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
      return qlonglong(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      // The library parses non-negative integers as unsigned, so a parsed 5 arrives as qulonglong
      // and -5 as qlonglong.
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
      // QVariantMap sorts by key, so the document's order is lost: keys b, a come out as a, b.
      for (auto it = value.begin(); it != value.end(); ++it)
        map.insert(QString::fromStdString(it.key()), jsonToVariant(it.value()));
      return map;
    }
    default:
      return {};
  }
}


}  // namespace tvn
