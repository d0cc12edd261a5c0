#!/usr/bin/env bash
# Runs the session-store tests against a real Secret Service: gnome-keyring on
# a private session bus (dbus-run-session), in one of these states:
#   unlocked   the login keyring open
#   locked     a login keyring that exists but is locked
#   nodaemon   a session bus without a keyring daemon
#   nobus      no session bus at all
#   stopped    the daemon stopped (SIGSTOP) after it started: it never answers
# The daemon's PID is in TVN_TEST_KEYRING_DAEMON, for tests that stop it
# themselves. Exits 77 (a skip for CTest) when the tools are missing, else with
# the tests' status; its folders go in every case.
# usage: keyring-run.sh MODE TEST_PROGRAM [ARGS...]
set -euo pipefail
mode=$1
shift
for tool in dbus-run-session dbus-send gnome-keyring-daemon; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed" >&2
    exit 77
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run HOME=$work/home
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
export TVN_TEST_KEYRING=$mode TVN_TEST_SUITE=KeyringStoreTest

if [ "$mode" = nobus ]; then
  unset DBUS_SESSION_BUS_ADDRESS
  status=0
  "$@" || status=$?
  exit $status
fi

# Inside the private bus: start the daemon as the mode wants, run the tests.
inner() {
  local mode=$1
  shift
  daemon=""  # not local: the exit trap stops it
  wait_for_secrets() {
    for _ in $(seq 1 100); do
      dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && return 0
      sleep 0.05
    done
    echo "no Secret Service on the bus" >&2
    return 1
  }
  start_daemon() {  # $1: "unlock" to open (or create) the login keyring
    if [ "${1:-}" = unlock ]; then
      printf 'tvn-test-keyring' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
    else
      gnome-keyring-daemon --foreground --components=secrets </dev/null >/dev/null 2>&1 &
    fi
    daemon=$!
    wait_for_secrets
  }
  stop_daemon() {
    kill -CONT "$daemon" 2>/dev/null || true
    kill "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
  }
  trap '[ -n "$daemon" ] && stop_daemon' EXIT
  case "$mode" in
    unlocked) start_daemon unlock ;;
    locked)
      # Make the login keyring, then start again without opening it.
      start_daemon unlock
      stop_daemon
      start_daemon
      ;;
    stopped)
      start_daemon unlock
      kill -STOP "$daemon"
      ;;
    nodaemon) ;;
    *) echo "unknown mode $mode" >&2; return 2 ;;
  esac
  export TVN_TEST_KEYRING_DAEMON=$daemon
  "$@"
}
export -f inner
status=0
dbus-run-session -- bash -c 'inner "$@"' _ "$mode" "$@" || status=$?
exit $status
