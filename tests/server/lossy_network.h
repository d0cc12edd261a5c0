#pragma once
// The three peer hosts joined by a switch of the test's own (tvn-lossy-switch
// over TAP devices) that, once told "on", loses 10 % of the frames between
// them, sends 1 % twice and holds each back for 20 ± 15 ms. The test's own
// port on the switch is left undisturbed, so its polling measures the hosts
// rather than its own losses. Called on the thread of inOwnNetwork.

#include "peer_hosts.h"

#include <QCoreApplication>
#include <QHash>
#include <QProcess>

#include <algorithm>

namespace tvn::test {

// The switch process; it takes its devices with it when it ends.
class LossySwitch {
 public:
  ~LossySwitch() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }
  bool start(const QStringList &arguments, QString &failure) {
    m_process.start(QStringLiteral(TVN_LOSSY_SWITCH), arguments);
    if (answer().trimmed() == "ready") return true;
    failure = "the switch did not start: " + QString::fromLocal8Bit(m_process.readAllStandardError());
    return false;
  }
  // Sends one control line; returns the switch's answer with its counters.
  QString tell(const QByteArray &line) {
    m_process.write(line + "\n");
    return QString::fromUtf8(answer()).trimmed();
  }

 private:
  QByteArray answer() {
    while (!m_process.canReadLine())
      if (!m_process.waitForReadyRead(10000)) return {};
    return m_process.readLine();
  }
  QProcess m_process;
};

// The switch, its namespaces and the three programs on it, paired before the
// network turns bad. Members end in reverse order: programs, switch, namespaces.
struct LossyPeerNetwork {
  NamedNetworks namespaces;
  LossySwitch network;
  std::vector<std::unique_ptr<Program>> hosts;

  // Empty when the hosts run and are paired; "SKIP …" when this machine
  // cannot build the network; otherwise what failed. `prefix` names the
  // devices and namespaces (a few letters, unique per test).
  QString start(quint64 seed, const QString &prefix,
                const QByteArray &library = kPeerHostLibrary) {
    QString failure;
    const QString suffix = QString::number(QCoreApplication::applicationPid());
    const QString observer = prefix + "obs";
    QStringList arguments{"--seed", QString::number(seed), "--port", observer, "--clean", observer};
    for (const QString &n : kPeerHostNumbers) {
      const QString ns = prefix + n + "-" + suffix;
      if (!namespaces.add(ns, failure)) return namespaces.names.contains(ns) ? failure : "SKIP " + failure;
      arguments << "--port" << prefix + "0@" + ns;
    }
    if (!QFileInfo::exists("/dev/net/tun")) return "SKIP no /dev/net/tun for the switch's devices";
    if (!network.start(arguments, failure)) return failure;
    if (!runCommand({"ip", "addr", "add", "198.18.0.1/24", "dev", observer}, failure) ||
        !runCommand({"ip", "link", "set", observer, "up"}, failure))
      return failure;
    for (const QString &n : kPeerHostNumbers) {
      const QString ns = prefix + n + "-" + suffix;
      const QStringList inNs{"ip", "netns", "exec", ns};
      if (!runCommand(inNs + QStringList{"ip", "addr", "add", peerHostAddress(n) + "/24", "dev", prefix + "0"}, failure) ||
          !runCommand(inNs + QStringList{"ip", "link", "set", prefix + "0", "up"}, failure))
        return failure;
      hosts.push_back(makePeerHost(n, library));
      if (!startInNamespace(*hosts.back(), ns)) return "host " + n + " did not start";
    }
    // Pairing is not what is measured here: it happens before the network
    // turns bad.
    if (!spinSlowly([&] { return pairedEverywhere(hosts); }, std::chrono::seconds(90)))
      return "not paired within 90 s:\n" + logTails(hosts);
    return QString();
  }
};

// Ids of received events that the journal of `program` shows applied more
// than once: a batch sent again after its answer was lost must be
// acknowledged as a duplicate, not applied again.
struct Applied {
  int events = 0;
  QStringList twice;
};
inline Applied appliedEvents(const Program &program) {
  QHash<QString, int> applied;
  Applied result;
  const QDir folder(program.dataRoot() + "/data/vozad_idod_logs");
  for (const QString &name : folder.entryList({"*.jsonl"}, QDir::Files)) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    for (const QByteArray &line : file.readAll().split('\n')) {
      const auto entry = parseJson(QByteArrayView(line));
      if (!entry || !entry->is_object() || entry->value("direction", Json("")) != "in" ||
          entry->value("status", Json("")) != "applied")
        continue;
      const QString id = jsonValueText(entry->value("eventId", Json("")));
      ++result.events;
      if (++applied[id] == 2) result.twice << id;
    }
  }
  return result;
}

inline double percentile(std::vector<double> sorted, double share) {
  if (sorted.empty()) return 0;
  std::sort(sorted.begin(), sorted.end());
  const std::size_t at = std::min(sorted.size() - 1, std::size_t(share * double(sorted.size() - 1) + 0.5));
  return sorted[at];
}

}  // namespace tvn::test
