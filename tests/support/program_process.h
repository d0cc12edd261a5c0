#pragma once
// The real Tenvaro program as a process of its own, in a network namespace
// of its own: nothing it sends leaves the namespace, and port 8000 is free
// there. Making a namespace takes the right to (root here); a test without
// it is skipped.
//
// The namespace belongs to one thread: its sockets and the programs it
// starts live in it. The including target names the program as TVN_PROGRAM.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSettings>
#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <net/if.h>
#include <optional>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "tvn_json.h"

extern char **environ;

namespace tvn::test {

// Moves the calling thread into a fresh network namespace with its loopback
// up; false with the reason when it cannot.
inline bool enterFreshNetwork(QString &unavailable) {
  if (::unshare(CLONE_NEWNET) != 0) {
    unavailable = QStringLiteral("no network namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq lo{};
  std::strcpy(lo.ifr_name, "lo");
  if (fd < 0 || ::ioctl(fd, SIOCGIFFLAGS, &lo) != 0 || (lo.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &lo)) != 0) {
    unavailable = QStringLiteral("loopback not up: ") + QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0) ::close(fd);
    return false;
  }
  ::close(fd);
  return true;
}

// Runs `scenario` on a thread of its own in a fresh network namespace whose
// loopback is up; returns its answer, or a reason why it could not run.
//
// The process's HTTP client (tvn::http) does its I/O on one thread that
// stays in the network of the first request made through it. A suite whose
// scenarios ask through it in the test's own process (a remote of the
// test's own) runs them with inSharedNetwork instead.
template <typename Result>
std::optional<Result> inOwnNetwork(QString &unavailable, const std::function<Result()> &scenario) {
  std::optional<Result> result;
  // A QThread, so a scenario may run Qt timers and sockets with its own events.
  std::unique_ptr<QThread> thread(QThread::create([&] {
    if (enterFreshNetwork(unavailable)) result = scenario();
  }));
  thread->start();
  thread->wait();
  return result;
}

// Runs `scenario` on a thread of its own in the one network namespace of the
// process's shared scenarios, made at the first call and kept until the
// process ends. Each scenario takes down what it set up there (the bridges
// of NamedNetworks go with it).
template <typename Result>
std::optional<Result> inSharedNetwork(QString &unavailable, const std::function<Result()> &scenario) {
  static QString reason;
  // Held open, the namespace outlives the thread that made it.
  static const int network = [] {
    int fd = -1;
    std::thread([&] {
      if (enterFreshNetwork(reason)) fd = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
      if (fd < 0 && reason.isEmpty()) reason = QStringLiteral("network namespace not kept: ") + QString::fromLocal8Bit(std::strerror(errno));
    }).join();
    return fd;
  }();
  if (network < 0) {
    unavailable = reason;
    return std::nullopt;
  }
  std::optional<Result> result;
  std::unique_ptr<QThread> thread(QThread::create([&] {
    if (::setns(network, CLONE_NEWNET) != 0) {
      unavailable = QStringLiteral("shared network not entered: ") + QString::fromLocal8Bit(std::strerror(errno));
      return;
    }
    result = scenario();
  }));
  thread->start();
  thread->wait();
  return result;
}

// One Tenvaro program with folders of its own and its log lines on standard
// error, which go to a file. It starts in player mode unless the preferences
// given say otherwise (`tvn_app_mode` = "remote").
class Program {
 public:
  using Preferences = QList<std::pair<QString, QString>>;

  explicit Program(const QString &hostName, std::optional<rlim_t> fileLimit = std::nullopt,
                   const Preferences &preferences = {}) {
    const QString ini = m_home.filePath("config/Tenvaro/Tenvaro.ini");
    QDir().mkpath(QFileInfo(ini).path());
    {
      QSettings prefs(ini, QSettings::IniFormat);
      prefs.setValue("tvn_app_mode", "player");
      prefs.setValue("tvn_startup_intro_enabled", "false");
      prefs.setValue("tvn_host_name", hostName);
      for (const auto &[key, value] : preferences) prefs.setValue(key, value);
    }
    for (const char *dir : {"data", "cache", "runtime"}) QDir().mkpath(m_home.filePath(dir));
    QFile::setPermissions(m_home.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_log = m_home.filePath("program.log").toLocal8Bit();
    m_fileLimit = fileLimit;
    const QStringList overrides{"XDG_CONFIG_HOME=" + m_home.filePath("config"), "XDG_DATA_HOME=" + m_home.filePath("data"),
                                "XDG_CACHE_HOME=" + m_home.filePath("cache"),
                                "XDG_RUNTIME_DIR=" + m_home.filePath("runtime"), "QT_QPA_PLATFORM=offscreen",
                                "QT_QUICK_BACKEND=software", "QT_LOGGING_RULES=tvn.host.log.info=true"};
    for (char **e = environ; *e; ++e) {
      const QByteArray entry(*e);
      const QByteArray name = entry.left(entry.indexOf('=') + 1);
      if (std::none_of(overrides.begin(), overrides.end(), [&](const QString &o) { return o.toLocal8Bit().startsWith(name); }))
        m_env << entry;
    }
    for (const QString &o : overrides) m_env << o.toLocal8Bit();
  }
  ~Program() { stop(); }
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;

  // Forks from the calling thread, so the program shares its network.
  bool start() {
    const QByteArray program = TVN_PROGRAM;
    std::vector<char *> argv{const_cast<char *>(program.constData()), nullptr};
    std::vector<char *> envp;
    for (QByteArray &e : m_env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const rlimit limit{m_fileLimit.value_or(0), m_fileLimit.value_or(0)};
    const bool limited = bool(m_fileLimit);
    const char *log = m_log.constData();
    m_pid = ::fork();
    if (m_pid == 0) {  // only async-signal-safe calls until exec
      if (limited) ::setrlimit(RLIMIT_NOFILE, &limit);
      const int out = ::open(log, O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::dup2(out, 2);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    return m_pid > 0;
  }

  void stop() {
    using namespace std::chrono_literals;
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    for (int i = 0; i < 100 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
    if (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
      ::kill(m_pid, SIGKILL);
      ::waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
  }

  bool running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }
  // The program's user data folder (its studio_config.json and library).
  QString dataRoot() const { return m_home.filePath("data/Tenvaro"); }
  // Its preferences as the program keeps them.
  QString preferencesFile() const { return m_home.filePath("config/Tenvaro/Tenvaro.ini"); }
  pid_t pid() const { return m_pid; }
  QByteArray log() const {
    QFile f(QString::fromLocal8Bit(m_log));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // CPU time the program used so far (user and system).
  double cpuSeconds() const {
    QFile f(QStringLiteral("/proc/%1/stat").arg(m_pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return double(fields.value(11).toLongLong() + fields.value(12).toLongLong()) / double(::sysconf(_SC_CLK_TCK));
  }

 private:
  QTemporaryDir m_home;
  QByteArray m_log;
  QList<QByteArray> m_env;
  std::optional<rlim_t> m_fileLimit;
  pid_t m_pid = -1;
};

// GET `path` from a program listening on `host` port 8000, as JSON; blocking,
// for the namespace's thread. None unless it answers 200 with JSON.
inline std::optional<tvn::Json> getProgramJson(const QString &host, const QByteArray &path) {
  QTcpSocket socket;
  socket.connectToHost(host, 8000);
  if (!socket.waitForConnected(2000)) return std::nullopt;
  socket.write("GET " + path + " HTTP/1.1\r\nHost: " + host.toLatin1() + ":8000\r\nConnection: close\r\n\r\n");
  QByteArray answer;
  while (socket.waitForReadyRead(3000)) answer += socket.readAll();
  answer += socket.readAll();
  const qsizetype body = answer.indexOf("\r\n\r\n");
  if (!answer.startsWith("HTTP/1.1 200") || body < 0) return std::nullopt;
  return tvn::parseJson(QByteArrayView(answer).sliced(body + 4));
}

}  // namespace tvn::test
