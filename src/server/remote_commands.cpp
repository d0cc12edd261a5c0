// The remote command dispatcher: the registered commands and the run of one.

#include "tvn_async.h"
#include "remote_commands.h"

#include "log_sink.h"

#include <stdexcept>

using tvn::Json;

// A key holding null is passed over, so {"action": null, "type": "x"} gives "x". The first key
// that is not null decides, even if its text is empty.
QString TvnRemoteCommands::commandName(const Json &body) {
  if (!body.is_object()) return {};
  for (const char *key : {"action", "type"}) {
    const auto it = body.find(key);
    if (it != body.end() && !it->is_null()) return tvn::jsonValueText(*it);
  }
  return {};
}

TvnRemoteCommands::TvnRemoteCommands(TvnLogSink &log, QObject *parent) : QObject(parent), m_log(log) {}

// All checks come before the first change, so a registration that throws leaves both the list and
// the index as they were.
void TvnRemoteCommands::add(TvnRemoteCommand command) {
  if (command.name.isEmpty() || !command.operation)
    throw std::logic_error("a remote command needs a name and an operation");
  if (m_byName.contains(command.name))
    throw std::logic_error("remote command registered twice: " + command.name.toStdString());
  const TvnRemoteCommandRow *row = tvn::cmd::find(command.name);
  if (!row) throw std::logic_error("remote command without a row in the command table: " + command.name.toStdString());
  if (command.sender != row->sender)
    throw std::logic_error("remote command registered with another sender than its row says: " +
                           command.name.toStdString());
  // The index holds positions instead of pointers, because the vector may move its elements when
  // it grows. The position is the size before the push.
  m_byName.insert(command.name, m_commands.size());
  m_commands.push_back(std::move(command));
}

// The pointer is good only until the next add(), which may reallocate the vector.
const TvnRemoteCommand *TvnRemoteCommands::find(const QString &name) const {
  const auto it = m_byName.constFind(name);
  return it == m_byName.constEnd() ? nullptr : &m_commands[*it];
}

bool TvnRemoteCommands::masterOnly(const QString &name) const {
  const TvnRemoteCommand *command = find(name);
  return command && command->masterOnly();
}

QStringList TvnRemoteCommands::names() const {
  QStringList out;
  out.reserve(qsizetype(m_commands.size()));
  for (const auto &command : m_commands) out << command.name;
  return out;
}

QCoro::Task<> TvnRemoteCommands::executeRemoteCommand(Json body) {
  const QString name = commandName(body);
  if (name.isEmpty()) co_return;
  m_log.markHostInteraction();
  const TvnRemoteCommand *command = find(name);
  if (!command) {
    m_log.appendLog(QStringLiteral("Unbekannter Remote-Befehl: ") + name);
    co_return;
  }
  const Operation run = command->operation;  // the table may change while it runs
  // Copied like the operation, so that the command pointer is not used once the operation has
  // begun.
  const bool waits = command->waits();
  auto task = run(body);
  // A task that has already ended is awaited even for a command that does not wait: this returns
  // at once and rethrows its exception to the caller.
  if (waits || task.isReady()) {
    co_await task;
    co_return;
  }
  tvn::startDetached(std::move(task), QStringLiteral("Remote-Befehl ") + name);
}
