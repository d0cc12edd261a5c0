#pragma once
// Saving the local state document, as every room that changes persisted
// state asks for it.

#include <qcoro/qcorotask.h>

class TvnStateSaver {
 public:
  virtual ~TvnStateSaver() = default;
  virtual QCoro::Task<> saveLocalState(bool forceTimestampBackup = false) = 0;
};
