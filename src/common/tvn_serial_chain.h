#pragma once
// A serialised chain: each step starts after the previous one ended, whatever
// its outcome, in the order the steps were added. Used for local saves, seeks of
// the main player and journal appends.

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

// One step's completion; only the next step waits on it.
class TvnChainLink : public QObject {
  Q_OBJECT
 public:
  bool done = false;
  void finish() {
    done = true;
    emit finished();
  }
 signals:
  void finished();
};

class TvnSerialChain : public QObject {
  Q_OBJECT
 public:
  explicit TvnSerialChain(QObject *parent = nullptr) : QObject(parent) {}

  // Runs `step` in its turn and returns when it has ended; rethrows its error
  // (the chain itself goes on).
  QCoro::Task<> run(std::function<QCoro::Task<>()> step) {
    const std::shared_ptr<TvnChainLink> previous = m_tail;
    const auto mine = std::make_shared<TvnChainLink>();
    m_tail = mine;
    if (previous && !previous->done) {
      auto waiting = qCoro(previous.get(), &TvnChainLink::finished);
      co_await waiting;
    }
    std::exception_ptr error;
    try {
      auto running = step();
      co_await running;
    } catch (...) {
      error = std::current_exception();
    }
    mine->finish();
    if (error) std::rethrow_exception(error);
  }

  bool idle() const { return !m_tail || m_tail->done; }

 private:
  std::shared_ptr<TvnChainLink> m_tail;
};
