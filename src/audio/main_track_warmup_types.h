#pragma once
// Shared completions of the main-track memory: a read that a second request for
// the same file joins, and the running warm-up pass that a stop waits for.

#include <QObject>

class TvnMemoryLoad : public QObject {
  Q_OBJECT
 public:
  bool done = false;
  bool result = false;
  void finish(bool ok) {
    done = true;
    result = ok;
    emit finished();
  }
 signals:
  void finished();
};

class TvnWarmupRun : public QObject {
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
