#pragma once
// A command of POST /api/cmd as the room that runs it registers it: its name,
// who may send it while a master remote is set, whether the answer waits for
// its operation, and the operation, which reads its own arguments from the
// body. The dispatcher knows exactly the commands registered with it; its
// master gate reads the same registrations.

#include "tvn_json.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

struct TvnRemoteCommand {
  // Takes the body by value: an operation that is not waited for runs on
  // after the request ended.
  using Operation = std::function<QCoro::Task<>(tvn::Json body)>;
  enum Sender { AnyRemote, MasterOnly };
  enum Answer { AnswersAtOnce, AnswersWhenDone };

  QString name;
  Sender sender = AnyRemote;
  Answer answer = AnswersAtOnce;
  Operation operation;

  bool masterOnly() const { return sender == MasterOnly; }
  bool waits() const { return answer == AnswersWhenDone; }
};

// Thrown by an operation that refuses its command before it starts (the
// thing it waits for is taken already): the route answers `status` with
// {"ok": false, "error": error}.
struct TvnRemoteCommandRefused : std::runtime_error {
  TvnRemoteCommandRefused(int status, const char *error) : std::runtime_error(error), status(status) {}
  int status;
};

// Where rooms register their commands.
class TvnRemoteCommandRegistry {
 public:
  // A name registered twice is a programming error and throws.
  virtual void add(TvnRemoteCommand command) = 0;

 protected:
  ~TvnRemoteCommandRegistry() = default;
};

namespace tvn {
// The finished task of an operation that has nothing to wait for.
inline QCoro::Task<> finishedTask() { co_return; }
}  // namespace tvn

namespace tvn {
// A body value as text; none when absent or null.
inline std::optional<QString> commandText(const Json &body, const char *key) {
  if (!body.is_object()) return std::nullopt;
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::nullopt;
  return jsonValueText(*it);
}
// An integer argument held to a range every setter can take before it narrows.
inline int clampedCommandInt(std::int64_t value) { return int(std::clamp<std::int64_t>(value, -1'000'000, 1'000'000)); }
}  // namespace tvn
