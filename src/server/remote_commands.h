#pragma once
// The dispatcher of POST /api/cmd: the commands the rooms registered, the
// master gate's question about them, and the run of one command. A name
// nobody registered is answered like an unknown one.

#include "tvn_json.h"
#include "tvn_remote_command.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>
#include <qcoro/qcorotask.h>

class TvnLogSink;

class TvnRemoteCommands : public QObject, public TvnRemoteCommandRegistry {
  Q_OBJECT
 public:
  using Operation = TvnRemoteCommand::Operation;

  // The command a body names: its `action`, else its `type`, as text; "" for none.
  static QString commandName(const tvn::Json &body);

  explicit TvnRemoteCommands(TvnLogSink &log, QObject *parent = nullptr);

  void add(TvnRemoteCommand command) override;
  const TvnRemoteCommand *find(const QString &name) const;
  // Whether only the master may send `name` while a master is set.
  bool masterOnly(const QString &name) const;
  // Every registered name, in the order of registration.
  QStringList names() const;

  // Runs the command the body names. A waiting command completes with its
  // operation; the others are started and left to run, unless they already
  // ended (then their failure is the caller's too). Exceptions reach the caller.
  QCoro::Task<> executeRemoteCommand(tvn::Json body);

 private:
  friend struct TvnTestAccess;
  TvnLogSink &m_log;
  std::vector<TvnRemoteCommand> m_commands;
  QHash<QString, std::size_t> m_byName;
};
