#pragma once
// A serialised chain: each step starts after the previous one ended, whatever
// its outcome, in the order the steps were added. Used for local saves, seeks of
// the main player and journal appends.

#include <QObject>
#include <QPointer>
#include <exception>
#include <functional>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

class TvnSerialChain : public QObject {
  Q_OBJECT
 public:
  explicit TvnSerialChain(QObject *parent = nullptr) : QObject(parent) {}

  // Runs `step` in its turn and returns when it has ended; rethrows its error
  // (the chain itself goes on).
  QCoro::Task<> run(std::function<QCoro::Task<>()> step) {
    QPointer<TvnSerialChain> self(this);
    const quint64 ticket = m_nextTicket++;
    while (self && m_serving != ticket) co_await qCoro(this, &TvnSerialChain::advanced);
    std::exception_ptr error;
    try {
      co_await step();
    } catch (...) {
      error = std::current_exception();
    }
    if (self) {
      ++m_serving;
      emit advanced();
    }
    if (error) std::rethrow_exception(error);
  }

  bool idle() const { return m_serving == m_nextTicket; }

 signals:
  void advanced();

 private:
  quint64 m_nextTicket = 0;
  quint64 m_serving = 0;
};
