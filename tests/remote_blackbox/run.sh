#!/usr/bin/env bash
# The shipped program in remote mode, on a screen of its own, against the
# shipped program as host: each in a network namespace of its own on a bridge
# inside a network of this run's own, so nothing leaves the machine.
#   run.sh <Tenvaro program> <folder for screenshots and logs>
# Skipped (77) where a namespace cannot be made or a tool is missing.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

if [ "${1:-}" != "--inside" ]; then
  for tool in Xvfb dbus-daemon ffmpeg sox ip unshare /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is missing"; exit 77; }
  done
  # Debian's own python3 has Debian's GObject bindings (a python3 earlier on PATH may not).
  /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0"); from gi.repository import Atspi' 2>/dev/null ||
    { echo "SKIP: the accessibility bindings (gir1.2-atspi-2.0, python3-gi) are missing"; exit 77; }
  unshare -n -- true 2>/dev/null || { echo "SKIP: no network namespace can be made here"; exit 77; }
  exec unshare -n -- bash "$0" --inside "$@"
fi
shift

ip link set lo up
host_ns="tvbb-h-$$"
device_ns="tvbb-d-$$"
cleanup() {
  ip netns del "$host_ns" 2>/dev/null || true
  ip netns del "$device_ns" 2>/dev/null || true
}
trap cleanup EXIT

# One bridge; the host at .7 and the device at .9, each behind a veth.
ip link add tvbb type bridge 2>/dev/null || { echo "SKIP: no bridge can be made here"; exit 77; }
ip link set tvbb up
ip netns add "$host_ns" 2>/dev/null || { echo "SKIP: no named network namespace can be made here"; exit 77; }
ip netns add "$device_ns"
attach() {  # namespace, link name, address
  ip netns exec "$1" ip link set lo up
  ip link add "$2" type veth peer name "$2p"
  ip link set "$2p" netns "$1"
  ip link set "$2" master tvbb up
  ip netns exec "$1" ip addr add "$3/24" dev "$2p"
  ip netns exec "$1" ip link set "$2p" up
}
attach "$host_ns" tvbbh 10.203.0.7
attach "$device_ns" tvbbd 10.203.0.9

# The driver lives where the remote does: its screen, its session bus and its
# accessibility bus are the device's.
status=0
ip netns exec "$device_ns" /usr/bin/python3 "$here/remote_blackbox.py" --host-ns "$host_ns" \
  --host-address 10.203.0.7 "$@" || status=$?
exit "$status"
