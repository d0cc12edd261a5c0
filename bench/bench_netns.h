#pragma once
// Benchmarks that listen or start servers run in a network namespace of their
// own, with nothing but the loopback interface.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <ifaddrs.h>
#include <unistd.h>

namespace tvn::bench {

// True inside a network namespace of our own: nothing but loopback is up, so
// the program under test cannot reach another network.
inline bool onlyLoopbackInterfaces() {
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool only = true;
  for (ifaddrs *i = list; i; i = i->ifa_next)
    if (i->ifa_name && std::strcmp(i->ifa_name, "lo") != 0) only = false;
  freeifaddrs(list);
  return only;
}

// For benchmarks that start the program themselves: says how to run them and
// answers true when this process is not in a namespace of its own.
inline bool refuseOutsideOwnNamespace(const char *argv0) {
  if (onlyLoopbackInterfaces()) return false;
  std::fprintf(stderr, "Run inside a network namespace of its own: unshare -rn sh -c 'ip link set lo up; %s'\n", argv0);
  return true;
}

// Moves this process into a network namespace of its own (as root), or says how to.
inline void ensureOwnNetworkNamespace(int argc, char **argv) {
  if (onlyLoopbackInterfaces()) return;
  bool again = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--in-own-netns") == 0) again = true;
  char self[4096] = {};
  if (!again && geteuid() == 0 && readlink("/proc/self/exe", self, sizeof self - 1) > 0) {
    std::vector<char *> args{const_cast<char *>("unshare"), const_cast<char *>("-n"), const_cast<char *>("--"),
                             const_cast<char *>("sh"), const_cast<char *>("-c"),
                             const_cast<char *>("ip link set lo up && exec \"$0\" \"$@\""),
                             self};
    for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(const_cast<char *>("--in-own-netns"));
    args.push_back(nullptr);
    std::fflush(stdout);
    execvp("unshare", args.data());
  }
  std::fprintf(stderr,
               "This benchmark starts servers: run it in a network namespace of its own, e.g.\n"
               "  unshare -rn sh -c 'ip link set lo up; %s'\n",
               argv[0]);
  std::exit(2);
}

}  // namespace tvn::bench
