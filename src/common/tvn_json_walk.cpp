// The passes over JSON text that build nothing, on simdjson: the validity
// check the loopback poll and the readers make of megabyte documents, and the
// walks over the members of an object and the elements of an array.
//
// simdjson reads a few texts apart from the decoder (nlohmann's lexer behind
// parseJson): integers beyond 64 bits, nesting past its own bound, a byte
// order mark, and a NUL byte, which ends the input for the decoder. The check
// hands those to the decoder's own rule, so it takes exactly what parseJson
// takes, and the walks see the text the decoder sees.

#include "tvn_json.h"

#include "tvn_text.h"

#include <simdjson.h>

#include <cstring>

namespace tvn {

namespace {

// The text up to a NUL byte: where the decoder stops reading. A NUL inside a
// string is no JSON for either reader, so cutting there changes no answer.
QByteArrayView beforeNul(QByteArrayView bytes) {
  const void *nul = std::memchr(bytes.data(), 0, std::size_t(bytes.size()));
  return nul ? bytes.first(static_cast<const char *>(nul) - bytes.data()) : bytes;
}

bool startsWithByteOrderMark(QByteArrayView bytes) { return bytes.startsWith("\xEF\xBB\xBF"); }

simdjson::padded_string paddedCopy(QByteArrayView text) {
  return simdjson::padded_string(text.data(), std::size_t(text.size()));
}

// The decoder's rule itself, for the texts simdjson reads apart from it.
bool decoderTakes(QByteArrayView bytes) {
  return decodeUtf8Strict(bytes).has_value() && Json::accept(bytes.begin(), bytes.end());
}

// The errors after which simdjson's "no" is the decoder's "no" too: broken
// structure, strings, literals, UTF-8 or an empty text. Numbers and depth are
// read more narrowly than the decoder reads them.
bool refusedByBoth(simdjson::error_code error) {
  switch (error) {
    case simdjson::TAPE_ERROR:
    case simdjson::STRING_ERROR:
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR:
    case simdjson::UTF8_ERROR:
    case simdjson::UNESCAPED_CHARS:
    case simdjson::UNCLOSED_STRING:
    case simdjson::EMPTY:
      return true;
    default:
      return false;
  }
}

// The raw text of the value the iterator stands on, without the spaces after it.
bool rawValue(simdjson::ondemand::value value, std::string_view &raw) {
  simdjson::ondemand::json_type type;
  if (value.type().get(type)) return false;
  simdjson::error_code error = simdjson::SUCCESS;
  if (type == simdjson::ondemand::json_type::object) {
    simdjson::ondemand::object object;
    error = value.get_object().get(object);
    if (!error) error = object.raw_json().get(raw);
  } else if (type == simdjson::ondemand::json_type::array) {
    simdjson::ondemand::array array;
    error = value.get_array().get(array);
    if (!error) error = array.raw_json().get(raw);
  } else {
    raw = value.raw_json_token();
  }
  // simdjson's raw text runs on to the next token.
  while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\n' || raw.back() == '\r'))
    raw.remove_suffix(1);
  return !error;
}

QByteArrayView viewOf(std::string_view raw, const simdjson::padded_string &copy, QByteArrayView original) {
  // The value's place in the caller's text, not in the padded copy.
  return original.sliced(raw.data() - copy.data(), qsizetype(raw.size()));
}

// `walk` over the on-demand document of `body`, read from a padded copy.
template <class Walk>
void walkDocument(QByteArrayView body, Walk walk) {
  simdjson::ondemand::parser parser;
  const simdjson::padded_string copy = paddedCopy(body);
  simdjson::ondemand::document document;
  if (parser.iterate(copy).get(document)) return;
  walk(document, copy);
}

}  // namespace

bool isJsonText(QByteArrayView bytes) {
  const QByteArrayView text = beforeNul(bytes);
  if (text.size() != bytes.size()) return decoderTakes(bytes);
  // The decoder skips one byte order mark at the very start; simdjson leaves
  // that to its caller.
  QByteArrayView body = text;
  if (!body.isEmpty() && uchar(body.front()) == 0xEF) {
    if (!startsWithByteOrderMark(body)) return false;
    body = body.sliced(3);
  }
  simdjson::dom::parser parser;
  const simdjson::padded_string copy = paddedCopy(body);
  const simdjson::error_code error = parser.parse(copy).error();
  if (!error) return true;
  return refusedByBoth(error) ? false : decoderTakes(bytes);
}

void forEachTopLevelMember(QByteArrayView text,
                           const std::function<bool(std::string_view key, QByteArrayView value)> &member) {
  QByteArrayView body = beforeNul(text);
  if (startsWithByteOrderMark(body)) body = body.sliced(3);
  walkDocument(body, [&](simdjson::ondemand::document &document, const simdjson::padded_string &copy) {
    simdjson::ondemand::object object;
    if (document.get_object().get(object)) return;
    for (auto field : object) {
      std::string_view key, raw;
      simdjson::ondemand::value value;
      if (field.unescaped_key().get(key) || field.value().get(value) || !rawValue(value, raw)) return;
      if (!member(key, viewOf(raw, copy, body))) return;
    }
  });
}

void forEachArrayElement(QByteArrayView arrayText, const std::function<bool(QByteArrayView element)> &element) {
  const QByteArrayView body = beforeNul(arrayText);
  walkDocument(body, [&](simdjson::ondemand::document &document, const simdjson::padded_string &copy) {
    simdjson::ondemand::array array;
    if (document.get_array().get(array)) return;
    for (auto entry : array) {
      std::string_view raw;
      simdjson::ondemand::value value;
      if (entry.get(value) || !rawValue(value, raw)) return;
      if (!element(viewOf(raw, copy, body))) return;
    }
  });
}

}  // namespace tvn
