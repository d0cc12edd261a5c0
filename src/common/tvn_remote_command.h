#pragma once
// A command of POST /api/cmd as the room that runs it registers it: its row
// of the command table (name and who may send it while a master remote is
// set), whether the answer waits for its operation, and the operation, which
// reads its own arguments from the body. The dispatcher knows exactly the
// commands registered with it; its master gate reads the same rows.

#include "tvn_json.h"
#include "tvn_remote_command_table.h"

#include <QString>
#include <QStringList>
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
  using Sender = TvnRemoteCommandRow::Sender;
  static constexpr Sender AnyRemote = TvnRemoteCommandRow::AnyRemote;
  static constexpr Sender MasterOnly = TvnRemoteCommandRow::MasterOnly;
  enum Answer { AnswersAtOnce, AnswersWhenDone };

  // How the rooms register: the row says the name and the sender.
  TvnRemoteCommand(const TvnRemoteCommandRow &row, Answer answer, Operation operation)
      : name(row.name), sender(row.sender), answer(answer), operation(std::move(operation)) {}
  // A name and sender of its own; the registry holds them to the table.
  TvnRemoteCommand(QString name, Sender sender, Answer answer, Operation operation)
      : name(std::move(name)), sender(sender), answer(answer), operation(std::move(operation)) {}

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
// The commands only the master remote may send while a master is set, as the
// table's rows say. The host's gate and a remote's own refusal both read them.
inline const QStringList &masterOnlyRemoteCommands() {
  static const QStringList names = [] {
    QStringList out;
    for (const TvnRemoteCommandRow *row : cmd::all)
      if (row->masterOnly()) out << QString(row->name);
    return out;
  }();
  return names;
}
inline bool isMasterOnlyRemoteCommand(const QString &name) {
  const TvnRemoteCommandRow *row = cmd::find(name);
  return row && row->masterOnly();
}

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
