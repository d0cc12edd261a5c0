#pragma once
// The runtime folder the boot found, and a fresh search for rooms that need
// one before the boot got there.

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class TvnRuntimeFolder {
 public:
  virtual ~TvnRuntimeFolder() = default;
  virtual std::optional<QString> runtimeDir() const = 0;
  virtual QCoro::Task<std::optional<QString>> findRuntimeDir() const = 0;
};
