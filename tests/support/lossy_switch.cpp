// A small Ethernet switch in user space for tests that need a bad network
// where the kernel offers no traffic shaping (no netem). Each port is a TAP
// device; frames go to the port that last sent from their destination MAC,
// or to every other port when that is unknown or a broadcast.
//
//   tvn-lossy-switch --seed N --port NAME[@NETNS] [--port ...] [--clean NAME]
//
// A port with @NETNS gets its TAP device inside the named network namespace
// (/run/netns/NETNS); without it, in the switch's own namespace. Ports named
// by --clean carry the test's own observing traffic: frames to or from them
// are never disturbed, so measuring does not add its own losses.
//
// Frames between the other ports pass unharmed until "on" arrives on
// standard input; from then on every copy sent to a port is lost with
// probability --loss, sent twice with probability --duplicate, and held back
// for --delay ± --jitter ms (uniform), all drawn from one PRNG seeded by
// --seed. "off" ends the disturbance; "stats" prints the counters (frames
// written, copies judged between disturbed ports, lost, doubled). The switch
// prints "ready" once every device exists, and ends on end of input, SIGTERM
// or when the thread that started it goes away; the devices vanish with it.

#include <fcntl.h>
#include <linux/if.h>
#include <linux/if_tun.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Port {
  std::string name;
  int fd = -1;
  bool clean = false;
};

struct Pending {
  Clock::time_point due;
  std::uint64_t order;  // keeps frames with the same due time in arrival order
  std::size_t port;
  std::vector<unsigned char> frame;
  bool operator>(const Pending &other) const { return due != other.due ? due > other.due : order > other.order; }
};

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

[[noreturn]] void fail(const std::string &what) {
  std::fprintf(stderr, "tvn-lossy-switch: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

// Opens a TAP device in the namespace the process is in right now: the
// device belongs to the namespace of the opening, not of later use.
int openTap(const std::string &name) {
  const int fd = ::open("/dev/net/tun", O_RDWR | O_CLOEXEC);
  if (fd < 0) fail("open /dev/net/tun");
  ifreq request{};
  request.ifr_flags = IFF_TAP | IFF_NO_PI;
  std::snprintf(request.ifr_name, IFNAMSIZ, "%s", name.c_str());
  if (::ioctl(fd, TUNSETIFF, &request) != 0) fail("TUNSETIFF " + name);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

}  // namespace

int main(int argc, char **argv) {
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  std::uint64_t seed = 1;
  double loss = 0.10, duplicate = 0.01, delayMs = 20, jitterMs = 15;
  std::vector<Port> ports;
  std::vector<std::string> clean;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--seed") seed = std::strtoull(value.c_str(), nullptr, 10);
    else if (key == "--loss") loss = std::atof(value.c_str());
    else if (key == "--duplicate") duplicate = std::atof(value.c_str());
    else if (key == "--delay") delayMs = std::atof(value.c_str());
    else if (key == "--jitter") jitterMs = std::atof(value.c_str());
    else if (key == "--clean") clean.push_back(value);
    else if (key == "--port") ports.push_back({value});
    else {
      std::fprintf(stderr, "tvn-lossy-switch: unknown option %s\n", key.c_str());
      return 2;
    }
  }
  if (ports.size() < 2) {
    std::fprintf(stderr, "tvn-lossy-switch: needs at least two --port\n");
    return 2;
  }

  const int home = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
  if (home < 0) fail("open own namespace");
  for (Port &port : ports) {
    const auto at = port.name.find('@');
    const std::string device = port.name.substr(0, at);
    if (at != std::string::npos) {
      const std::string path = "/run/netns/" + port.name.substr(at + 1);
      const int ns = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0) fail("enter " + path);
      ::close(ns);
    }
    port.fd = openTap(device);
    if (at != std::string::npos && ::setns(home, CLONE_NEWNET) != 0) fail("return to own namespace");
    port.name = device;
    for (const std::string &c : clean) port.clean = port.clean || c == device;
  }
  ::close(home);

  std::signal(SIGTERM, onSignal);
  std::signal(SIGINT, onSignal);
  std::signal(SIGPIPE, SIG_IGN);
  std::printf("ready\n");
  std::fflush(stdout);

  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_real_distribution<double> delay(delayMs - jitterMs, delayMs + jitterMs);
  bool disturbing = false;
  std::map<std::array<unsigned char, 6>, std::size_t> learned;
  std::priority_queue<Pending, std::vector<Pending>, std::greater<>> queue;
  std::uint64_t order = 0, forwarded = 0, disturbed = 0, lost = 0, doubled = 0;
  std::string input;
  std::vector<unsigned char> buffer(65536);

  auto send = [&](std::size_t to, const unsigned char *frame, std::size_t size, std::size_t from) {
    if (!disturbing || ports[to].clean || ports[from].clean) {
      ++forwarded;
      (void)!::write(ports[to].fd, frame, size);
      return;
    }
    ++disturbed;
    if (unit(random) < loss) {
      ++lost;
      return;
    }
    const int copies = unit(random) < duplicate ? 2 : 1;
    if (copies == 2) ++doubled;
    for (int c = 0; c < copies; ++c) {
      const auto hold = std::chrono::microseconds(static_cast<long>(std::max(0.0, delay(random)) * 1000));
      queue.push({Clock::now() + hold, order++, to, std::vector<unsigned char>(frame, frame + size)});
    }
  };

  std::vector<pollfd> watched(ports.size() + 1);
  for (std::size_t i = 0; i < ports.size(); ++i) watched[i] = {ports[i].fd, POLLIN, 0};
  watched.back() = {STDIN_FILENO, POLLIN, 0};
  while (!g_stop) {
    int timeout = -1;
    if (!queue.empty()) {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(queue.top().due - Clock::now()).count();
      timeout = static_cast<int>(std::max<long>(0, wait + 1));
    }
    const int ready = ::poll(watched.data(), watched.size(), timeout);
    if (ready < 0 && errno != EINTR) fail("poll");
    const auto now = Clock::now();
    while (!queue.empty() && queue.top().due <= now) {
      const Pending &next = queue.top();
      ++forwarded;
      (void)!::write(ports[next.port].fd, next.frame.data(), next.frame.size());
      queue.pop();
    }
    if (ready <= 0) continue;
    for (std::size_t from = 0; from < ports.size(); ++from) {
      if (!(watched[from].revents & POLLIN)) continue;
      for (;;) {
        const ssize_t size = ::read(ports[from].fd, buffer.data(), buffer.size());
        if (size < 14) break;
        std::array<unsigned char, 6> destination{}, source{};
        std::memcpy(destination.data(), buffer.data(), 6);
        std::memcpy(source.data(), buffer.data() + 6, 6);
        if (!(source[0] & 1)) learned[source] = from;
        const auto known = learned.find(destination);
        if (!(destination[0] & 1) && known != learned.end()) {
          if (known->second != from) send(known->second, buffer.data(), size, from);
        } else {
          for (std::size_t to = 0; to < ports.size(); ++to)
            if (to != from) send(to, buffer.data(), size, from);
        }
      }
    }
    if (watched.back().revents & (POLLIN | POLLHUP)) {
      char chunk[256];
      const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (got <= 0) break;
      input.append(chunk, got);
      for (auto end = input.find('\n'); end != std::string::npos; end = input.find('\n')) {
        const std::string line = input.substr(0, end);
        input.erase(0, end + 1);
        if (line == "on") disturbing = true;
        else if (line == "off") disturbing = false;
        if (line == "on" || line == "off" || line == "stats")
          std::printf("%s forwarded %llu, between disturbed ports %llu: lost %llu, doubled %llu\n", line.c_str(),
                      (unsigned long long)forwarded, (unsigned long long)disturbed, (unsigned long long)lost,
                      (unsigned long long)doubled);
        std::fflush(stdout);
      }
    }
  }
  for (const Port &port : ports) ::close(port.fd);
  return 0;
}
