// The project's own passes over JSON text where they beat the packaged
// parsers on the state documents (bench/bench_json_passes.cpp): the one-pass
// build of a checked text's value and the indentation of the saved file. Both
// run through long strings eight bytes at a time, which is where the state
// documents keep most of their bytes.

#include "tvn_json.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <vector>

namespace tvn {

namespace {

using Byte = unsigned char;

// The bytes of eight that may need a look of their own inside a string: a
// quote, a backslash, a control character or a byte above 0x7F. The lowest
// flag is exact (borrows only ever flag bytes above a true one), so on a
// little-endian machine the first such byte is the mask's lowest bit / 8.
inline std::uint64_t lookMask(std::uint64_t x) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  const std::uint64_t quote = x ^ (ones * '"');
  const std::uint64_t backslash = x ^ (ones * '\\');
  const std::uint64_t zeroQuote = (quote - ones) & ~quote;
  const std::uint64_t zeroBackslash = (backslash - ones) & ~backslash;
  const std::uint64_t below20 = (x - ones * 0x20) & ~x;
  return ((zeroQuote | zeroBackslash | below20) & highs) | (x & highs);
}

inline std::uint64_t load8(const unsigned char *p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

// Moves `p` to the next byte of a string that needs a look, or to the last
// few bytes of the text; the bytes passed are plain ASCII.
inline void skipPlain(const unsigned char *&p, const unsigned char *e) {
  while (e - p >= 8) {
    const std::uint64_t mask = lookMask(load8(p));
    if (mask == 0) {
      p += 8;
    } else {
      if constexpr (std::endian::native == std::endian::little) p += std::countr_zero(mask) / 8;
      return;
    }
  }
}

inline bool isSpace(Byte c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool isDigit(Byte c) { return c >= '0' && c <= '9'; }

int hexValue(Byte c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits, the code unit they name or -1.
int codeUnit(const Byte *&p, const Byte *e) {
  if (e - p < 4) return -1;
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hexValue(p[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  p += 4;
  return value;
}

// The code point of a "\u" escape, read from after its "\u": a high
// surrogate must be followed by an escaped low one, and a low one never comes
// first, as the decoder has it. -1 when the escape is none of these.
long escapedCodePoint(const Byte *&p, const Byte *e) {
  const int unit = codeUnit(p, e);
  if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return -1;
  if (unit < 0xD800 || unit > 0xDBFF) return unit;
  if (e - p < 2 || p[0] != '\\' || p[1] != 'u') return -1;
  p += 2;
  const int low = codeUnit(p, e);
  if (low < 0xDC00 || low > 0xDFFF) return -1;
  return 0x10000 + (long(unit - 0xD800) << 10) + (low - 0xDC00);
}

// The builder behind buildCheckedJson(): one pass over text the validator
// took, each object and array made at its final size from the members and
// elements gathered on two stacks it reuses. Whatever it meets that it does
// not expect ends the pass with no value; the caller then asks the decoder.
class CheckedBuilder {
 public:
  CheckedBuilder(const Byte *begin, const Byte *end, std::size_t depth) : p(begin), e(end), m_depth(depth) {}

  bool run(Json &out) {
    if (e - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3;
    if (!value(out)) return false;
    skipSpace();
    return p == e || *p == 0;
  }

 private:
  // Objects with more keys than this are left to the decoder: a repeated key
  // is looked for among the keys before it, which must stay cheap.
  static constexpr std::size_t kMostKeys = 64;

  const Byte *p;
  const Byte *e;
  std::size_t m_depth;
  std::vector<std::pair<std::string, Json>> m_members;
  std::vector<Json> m_elements;

  void skipSpace() {
    while (p < e && isSpace(*p)) ++p;
  }
  bool take(Byte c) {
    skipSpace();
    if (p == e || *p != c) return false;
    ++p;
    return true;
  }

  bool value(Json &out) {
    skipSpace();
    if (p == e) return false;
    switch (*p) {
      case '{': return object(out);
      case '[': return array(out);
      case '"': {
        ++p;
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': return literal("true", Json(true), out);
      case 'f': return literal("false", Json(false), out);
      case 'n': return literal("null", Json(nullptr), out);
      default: return number(out);
    }
  }

  bool literal(std::string_view word, Json value, Json &out) {
    if (std::size_t(e - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0) return false;
    p += word.size();
    out = std::move(value);
    return true;
  }

  // The members or elements up to `close`, each read by `item`, one level
  // deeper than the value around them.
  template <class Item>
  bool items(Byte close, Item item) {
    if (++m_depth > kMaxJsonDepth) return false;
    ++p;
    skipSpace();
    if (p < e && *p == close) {
      ++p;
    } else {
      while (true) {
        if (!item()) return false;
        skipSpace();
        if (p == e) return false;
        const Byte next = *p++;
        if (next == close) break;
        if (next != ',') return false;
      }
    }
    --m_depth;
    return true;
  }

  bool object(Json &out) {
    const std::size_t base = m_members.size();
    const bool read = items('}', [&] {
      if (!take('"')) return false;
      std::string key;
      if (!string(key) || !take(':')) return false;
      Json member;
      if (!value(member)) return false;
      // A repeated key keeps its first place and takes the last value.
      auto first = m_members.begin() + std::ptrdiff_t(base);
      auto same = std::find_if(first, m_members.end(), [&key](const auto &m) { return m.first == key; });
      if (same != m_members.end()) {
        same->second = std::move(member);
        return true;
      }
      if (m_members.size() - base == kMostKeys) return false;
      m_members.emplace_back(std::move(key), std::move(member));
      return true;
    });
    if (!read) return false;
    out = Json::object();
    auto &members = out.get_ref<Json::object_t &>();
    members.reserve(m_members.size() - base);
    for (std::size_t i = base; i < m_members.size(); ++i)
      members.Json::object_t::Container::emplace_back(std::move(m_members[i].first), std::move(m_members[i].second));
    m_members.resize(base);
    return true;
  }

  bool array(Json &out) {
    const std::size_t base = m_elements.size();
    const bool read = items(']', [&] {
      Json element;
      if (!value(element)) return false;
      m_elements.push_back(std::move(element));
      return true;
    });
    if (!read) return false;
    out = Json::array();
    auto &elements = out.get_ref<Json::array_t &>();
    elements.reserve(m_elements.size() - base);
    for (std::size_t i = base; i < m_elements.size(); ++i) elements.push_back(std::move(m_elements[i]));
    m_elements.resize(base);
    return true;
  }

  static void appendUtf8(unsigned code, std::string &out) {
    if (code < 0x80) {
      out += char(code);
    } else if (code < 0x800) {
      out += char(0xC0 | (code >> 6));
      out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += char(0xE0 | (code >> 12));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    } else {
      out += char(0xF0 | (code >> 18));
      out += char(0x80 | ((code >> 12) & 0x3F));
      out += char(0x80 | ((code >> 6) & 0x3F));
      out += char(0x80 | (code & 0x3F));
    }
  }

  // The rest of a string after its opening quote; the text was checked, so
  // its bytes are well-formed UTF-8 and are taken as they are.
  bool string(std::string &out) {
    const Byte *run = p;
    while (true) {
      skipPlain(p, e);
      if (p == e) return false;
      const Byte c = *p;
      if (c == '"') {
        out.append(reinterpret_cast<const char *>(run), std::size_t(p - run));
        ++p;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        ++p;
        continue;
      }
      out.append(reinterpret_cast<const char *>(run), std::size_t(p - run));
      if (e - p < 2) return false;
      const Byte escaped = p[1];
      p += 2;
      switch (escaped) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          const long code = escapedCodePoint(p, e);
          if (code < 0) return false;
          appendUtf8(unsigned(code), out);
          break;
        }
        default:
          return false;
      }
      run = p;
    }
  }

  // As the decoder reads numbers: without fraction or exponent an integer,
  // signed when negative, unsigned otherwise, and a double when it does not
  // fit; with either a double, which the validator already found finite.
  bool number(Json &out) {
    const Byte *start = p;
    if (p < e && *p == '-') ++p;
    bool integer = true;
    while (p < e && (isDigit(*p) || *p == '.' || *p == 'e' || *p == 'E' || *p == '+' || *p == '-')) {
      if (*p == '.' || *p == 'e' || *p == 'E') integer = false;
      ++p;
    }
    const auto *first = reinterpret_cast<const char *>(start);
    const auto *last = reinterpret_cast<const char *>(p);
    if (first == last) return false;
    if (integer) {
      const auto fits = *first == '-' ? readInteger<Json::number_integer_t>(first, last, out)
                                      : readInteger<Json::number_unsigned_t>(first, last, out);
      if (!fits) return false;
      if (*fits) return true;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) return belowSmallest(first, last, out);
    if (ec != std::errc() || ptr != last || !std::isfinite(value)) return false;
    out = value;
    return true;
  }

  // True when the text is an integer that fits a T (then in `out`), false
  // when it is one too large for it, nothing when it is no integer.
  template <class T>
  static std::optional<bool> readInteger(const char *first, const char *last, Json &out) {
    T value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc() && ptr == last) {
      out = value;
      return true;
    }
    if (ec == std::errc::result_out_of_range) return false;
    return std::nullopt;
  }

  // A number too small for a double: the decoder takes what strtod makes of
  // it (zero, or the nearest subnormal), read here the same way, as C reads
  // numbers whatever the locale.
  static bool belowSmallest(const char *first, const char *last, Json &out) {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (!c) return false;
    const std::string text(first, last);
    char *end = nullptr;
    const double value = strtod_l(text.c_str(), &end, c);
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
  }
};

}  // namespace

QByteArray indentCompactJson(QByteArrayView compact, int indent) {
  const auto *p = reinterpret_cast<const Byte *>(compact.data());
  const auto *e = p + compact.size();
  QByteArray out;
  out.reserve(compact.size() + compact.size() / 2);
  int depth = 0;
  auto newline = [&out, indent](int level) {
    out.append('\n');
    out.append(qsizetype(indent) * level, ' ');
  };
  while (p < e) {
    const Byte c = *p++;
    switch (c) {
      case '"': {
        const Byte *start = p - 1;
        while (true) {
          skipPlain(p, e);
          if (p >= e) break;
          if (*p == '"') {
            ++p;
            break;
          }
          p += *p == '\\' ? 2 : 1;
        }
        if (p > e) p = e;
        out.append(reinterpret_cast<const char *>(start), p - start);
        break;
      }
      case '{':
      case '[':
        out.append(char(c));
        if (p < e && *p == (c == '{' ? '}' : ']')) {  // empty: written on one line
          out.append(char(*p++));
        } else {
          newline(++depth);
        }
        break;
      case '}':
      case ']':
        newline(--depth);
        out.append(char(c));
        break;
      case ',':
        out.append(',');
        newline(depth);
        break;
      case ':':
        out.append(": ");
        break;
      default:
        out.append(char(c));
        break;
    }
  }
  return out;
}

std::optional<Json> buildCheckedJson(QByteArrayView text, std::size_t enclosingDepth) {
  const auto *begin = reinterpret_cast<const Byte *>(text.data());
  Json out;
  if (!CheckedBuilder(begin, begin + text.size(), enclosingDepth).run(out)) return std::nullopt;
  return out;
}

}  // namespace tvn
