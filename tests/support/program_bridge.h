#pragma once
// Real programs in named network namespaces of a test's own, each joined to a
// bridge by a veth pair: a small LAN that exists only for the test. Called on
// the thread of inOwnNetwork, where the bridge lives; the named namespaces go
// with the NamedNetworks that made them.

#include "program_process.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace tvn::test {

// Runs a command to its end; false with the reason when it failed.
inline bool runCommand(const QStringList &command, QString &failure) {
  QProcess p;
  p.start(command.first(), command.mid(1));
  if (p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return true;
  failure = command.join(' ') + ": " + QString::fromLocal8Bit(p.readAllStandardError());
  return false;
}

// Runs this thread's events until `condition` holds or the time is up.
inline bool spinUntil(const std::function<bool()> &condition, std::chrono::milliseconds within) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

struct NamedNetworks {
  QStringList names;
  QStringList bridges;
  ~NamedNetworks() {
    QString ignored;
    for (const QString &name : names) runCommand({"ip", "netns", "del", name}, ignored);
    for (const QString &bridge : bridges) runCommand({"ip", "link", "del", bridge}, ignored);
  }
  // Makes the bridge `bridge` with `address` (with its prefix length) in the
  // calling thread's network, up; it goes with this object.
  bool addBridge(const QString &bridge, const QString &address, QString &failure) {
    if (!runCommand({"ip", "link", "add", bridge, "type", "bridge"}, failure)) return false;
    bridges << bridge;
    return runCommand({"ip", "addr", "add", address, "dev", bridge}, failure) &&
           runCommand({"ip", "link", "set", bridge, "up"}, failure);
  }
  // Makes the namespace `ns` with its loopback up.
  bool add(const QString &ns, QString &failure) {
    if (!runCommand({"ip", "netns", "add", ns}, failure)) return false;
    names << ns;
    return runCommand({"ip", "netns", "exec", ns, "ip", "link", "set", "lo", "up"}, failure);
  }
  // Makes the namespace `ns` with its loopback up and `address` (with its
  // prefix length) on a veth whose other end, `link`, is a port of `bridge`.
  bool addOnBridge(const QString &bridge, const QString &ns, const QString &link, const QString &address, QString &failure) {
    const QStringList inNs{"ip", "netns", "exec", ns};
    if (!add(ns, failure)) return false;
    const QString inner = link + "p";
    return runCommand({"ip", "link", "add", link, "type", "veth", "peer", "name", inner}, failure) &&
           runCommand({"ip", "link", "set", inner, "netns", ns}, failure) &&
           runCommand({"ip", "link", "set", link, "master", bridge, "up"}, failure) &&
           runCommand(inNs + QStringList{"ip", "addr", "add", address, "dev", inner}, failure) &&
           runCommand(inNs + QStringList{"ip", "link", "set", inner, "up"}, failure);
  }
};

// Starts `program` inside the named namespace `ns`: it forks from a thread
// that entered it.
inline bool startInNamespace(Program &program, const QString &ns) {
  bool started = false;
  std::thread([&] {
    const int fd = ::open(("/run/netns/" + ns).toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    started = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0 && program.start();
    if (fd >= 0) ::close(fd);
  }).join();
  return started;
}

}  // namespace tvn::test
