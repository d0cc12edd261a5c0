#pragma once
// What a benchmark reads of a process it started: CPU time and memory, from
// /proc.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <utility>

#include <unistd.h>

namespace tvn::bench {

struct ProcessCpu {
  qint64 ticks = 0;  // user + system time of every thread, living or ended
  // Time on a CPU of each living thread, in nanoseconds: a clock tick is 1 %
  // of a core over a 10 s window, too coarse for a host at rest.
  std::map<qint64, qint64> threadNs;
};

inline std::optional<ProcessCpu> processCpu(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  if (close < 0) return std::nullopt;
  const QList<QByteArray> fields = text.mid(close + 2).split(' ');
  // After the name: state is field 3, utime field 14, stime field 15.
  if (fields.size() < 13) return std::nullopt;
  ProcessCpu cpu{fields[11].toLongLong() + fields[12].toLongLong(), {}};
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile schedstat(tasks + QLatin1Char('/') + tid + QStringLiteral("/schedstat"));
    if (schedstat.open(QIODevice::ReadOnly)) cpu.threadNs[tid.toLongLong()] = schedstat.readAll().split(' ').value(0).toLongLong();
  }
  return cpu;
}

// The CPU time between two readings in seconds: per thread in nanoseconds when
// the kernel keeps scheduler figures (a thread that ended meanwhile loses its
// part of the window), else in clock ticks.
inline double cpuSecondsBetween(const ProcessCpu &before, const ProcessCpu &after) {
  if (before.threadNs.empty() || after.threadNs.empty())
    return double(after.ticks - before.ticks) / double(sysconf(_SC_CLK_TCK));
  qint64 ns = 0;
  for (const auto &[tid, total] : after.threadNs) {
    const auto earlier = before.threadNs.find(tid);
    ns += total - (earlier == before.threadNs.end() ? 0 : earlier->second);
  }
  return double(ns) / 1e9;
}

// VmHWM and VmRSS in MB.
inline std::pair<double, double> processMemory(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  double peak = 0, now = 0;
  if (!status.open(QIODevice::ReadOnly)) return {0, 0};
  for (const QByteArray &line : status.readAll().split('\n')) {
    auto kb = [&line] { return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0; };
    if (line.startsWith("VmHWM:")) peak = kb();
    if (line.startsWith("VmRSS:")) now = kb();
  }
  return {peak, now};
}

}  // namespace tvn::bench
