#pragma once
// The command vocabulary of POST /api/cmd: one table of every command name
// with whether only the master may send it while a master is set and whether
// the answer waits for its operation. Rows (name, operation reading its own
// arguments from the body) are registered where the operation exists; a
// name of the table without a row is answered like an unknown one.

#include "tvn_json.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>
#include <qcoro/qcorotask.h>

class TvnLogSink;

struct TvnRemoteCommandName {
  const char *name;
  bool masterOnly;
  bool waits;
};

class TvnRemoteCommands : public QObject {
  Q_OBJECT
 public:
  // Takes the body by value: an operation that is not waited for runs on
  // after the request ended.
  using Operation = std::function<QCoro::Task<>(tvn::Json body)>;

  // The 47 names in the order they are compared.
  static const std::vector<TvnRemoteCommandName> &table();
  static const TvnRemoteCommandName *find(const QString &name);
  static bool masterOnly(const QString &name);
  // The command a body names: its `action`, else its `type`, as text; "" for none.
  static QString commandName(const tvn::Json &body);

  explicit TvnRemoteCommands(TvnLogSink &log, QObject *parent = nullptr);

  // Registers the operation of a name of the table (a name outside it is a
  // programming error and throws).
  void add(const QString &name, Operation operation);
  bool registered(const QString &name) const { return m_rows.contains(name); }
  // Names of the table that have no row yet, in table order.
  QStringList pendingNames() const;

  // Runs the command the body names. A waiting command completes with its
  // operation; the others are started and left to run, unless they already
  // ended (then their failure is the caller's too). Exceptions reach the caller.
  QCoro::Task<> executeRemoteCommand(tvn::Json body);

 private:
  TvnLogSink &m_log;
  QHash<QString, Operation> m_rows;
};
