#include "peer_state_read.h"

#include "state_values.h"
#include "tvn_text.h"

#include <simdjson.h>

#include <functional>
#include <optional>
#include <string>

namespace tvn::peers {

namespace {

const QString kInvalidAnswer = QStringLiteral("Ungueltige Stage-Link Antwort");

// One pass over a state document that checks all of it as parseJson does
// (nesting bound included) and builds only what is kept: the top-level
// members `keepMember` names and, when `heldTeams` is given, of the lists
// "teams" and "stageLinkSongs" only the objects of a held team, one element
// at a time. Everything else is read and dropped, so a document costs its
// bytes and what is kept of it.
class StateFilter {
 public:
  using Builder = nlohmann::detail::json_sax_dom_parser<tvn::Json>;

  StateFilter(std::function<bool(const std::string &key)> keepMember, const QSet<QString> *heldTeams)
      : m_keepMember(std::move(keepMember)), m_heldTeams(heldTeams) {}

  bool null() {
    return scalar([](Builder &b) { return b.null(); });
  }
  bool boolean(bool value) {
    return scalar([value](Builder &b) { return b.boolean(value); });
  }
  bool number_integer(tvn::Json::number_integer_t value) {
    return scalar([value](Builder &b) { return b.number_integer(value); });
  }
  bool number_unsigned(tvn::Json::number_unsigned_t value) {
    return scalar([value](Builder &b) { return b.number_unsigned(value); });
  }
  bool number_float(tvn::Json::number_float_t value, const tvn::Json::string_t &text) {
    return scalar([value, &text](Builder &b) { return b.number_float(value, text); });
  }
  bool string(tvn::Json::string_t &value) {
    return scalar([&value](Builder &b) { return b.string(value); });
  }
  bool binary(tvn::Json::binary_t &value) {
    return scalar([&value](Builder &b) { return b.binary(value); });
  }
  bool start_object(std::size_t size) { return open(true, size); }
  bool start_array(std::size_t size) { return open(false, size); }
  bool end_object() { return close(true); }
  bool end_array() { return close(false); }
  bool key(tvn::Json::string_t &value) {
    if (m_builder) return m_builder->key(value);
    if (m_depth == 1) m_key = value;
    return true;
  }
  template <class Exception>
  bool parse_error(std::size_t, const std::string &, const Exception &) {
    return false;
  }

  // Whether the document was an object; what was kept of it.
  bool wasObject() const { return m_object; }
  tvn::Json take() { return std::move(m_out); }

 private:
  static bool isList(const std::string &key) { return key == "teams" || key == "stageLinkSongs"; }

  // A value begins at `depth` (0: the document itself): is it built?
  bool kept(std::size_t depth, bool object) {
    if (depth == 1) return m_keepMember(m_key);
    return depth == 2 && m_list && object;
  }

  template <class Event>
  bool scalar(Event event) {
    if (m_builder) return event(*m_builder);
    if (!m_object || !kept(m_depth, false)) return true;
    begin(m_depth);
    const bool ok = event(*m_builder);
    end();
    return ok;
  }

  bool open(bool object, std::size_t size) {
    const std::size_t at = m_depth;
    if (++m_depth > tvn::kMaxJsonDepth) return false;
    if (m_builder) return object ? m_builder->start_object(size) : m_builder->start_array(size);
    if (at == 0) {
      m_object = object;
      return true;
    }
    if (!m_object) return true;
    if (at == 1 && !object && m_heldTeams && isList(m_key)) {
      // A later member of the name replaces an earlier one, as when built.
      m_list = m_key;
      m_out[m_key] = tvn::Json::array();
      return true;
    }
    if (!kept(at, object)) return true;
    begin(at);
    return object ? m_builder->start_object(size) : m_builder->start_array(size);
  }

  bool close(bool object) {
    --m_depth;
    if (m_builder) {
      const bool ok = object ? m_builder->end_object() : m_builder->end_array();
      if (m_depth == m_builtAt) end();
      return ok;
    }
    if (m_depth == 1 && m_list) m_list.reset();
    return true;
  }

  void begin(std::size_t depth) {
    m_built = tvn::Json();
    m_builder.emplace(m_built, false);
    m_builtAt = depth;
  }

  void end() {
    m_builder.reset();
    tvn::Json value = std::move(m_built);
    if (m_builtAt == 1) {
      m_out[m_key] = std::move(value);
      return;
    }
    // An element of a list: a team by its trimmed id, a song by its team.
    const QString id = *m_list == "teams" ? tvn::state::textOf(value, "id").trimmed() : tvn::state::textOf(value, "teamId");
    if (m_heldTeams->contains(id)) m_out[*m_list].push_back(std::move(value));
  }

  std::function<bool(const std::string &)> m_keepMember;
  const QSet<QString> *m_heldTeams;
  tvn::Json m_out = tvn::Json::object();
  std::size_t m_depth = 0;
  bool m_object = false;
  std::string m_key;
  std::optional<std::string> m_list;
  std::optional<Builder> m_builder;
  tvn::Json m_built;
  std::size_t m_builtAt = 0;
};

// What `filter` kept of `body`; throws with the state fetch's texts unless
// the body is a JSON object.
tvn::Json filtered(QByteArrayView body, const QString &host, StateFilter filter) {
  if (!simdjson::validate_utf8(body.data(), std::size_t(body.size())))
    throw PeerRequestFailed(invalidUtf8Message(host));
  if (!tvn::Json::sax_parse(body.begin(), body.end(), &filter) || !filter.wasObject())
    throw PeerRequestFailed(kInvalidAnswer);
  return filter.take();
}

}  // namespace

void checkPeerStateStatus(int status, QByteArrayView body, const QString &host) {
  if (status >= 200 && status <= 299) return;
  const std::optional<QString> text = tvn::decodeUtf8Strict(body);
  if (!text) throw PeerRequestFailed(invalidUtf8Message(host));
  throw PeerRequestFailed(QStringLiteral("HTTP ") + QString::number(status) + QStringLiteral(": ") + *text);
}

PeerStateHead readPeerStateHead(QByteArrayView body, const QString &host) {
  const tvn::Json kept = filtered(
      body, host, StateFilter([](const std::string &key) { return key == "stageLinkServerId" || key == "hostName"; }, nullptr));
  return {tvn::state::textOf(kept, "stageLinkServerId"), tvn::state::textOf(kept, "hostName")};
}

tvn::Json readPeerState(QByteArrayView body, const QString &host, const QSet<QString> *teamIds) {
  if (!teamIds) {
    std::optional<tvn::Json> state = tvn::parseJson(body);
    if (!state) {
      if (!tvn::decodeUtf8Strict(body)) throw PeerRequestFailed(invalidUtf8Message(host));
      throw PeerRequestFailed(kInvalidAnswer);
    }
    if (!state->is_object()) throw PeerRequestFailed(kInvalidAnswer);
    return std::move(*state);
  }
  return filtered(body, host, StateFilter([](const std::string &) { return true; }, teamIds));
}

}  // namespace tvn::peers
