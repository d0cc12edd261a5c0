#!/usr/bin/env bash
# Starts of the program while one runs, and what nobody else may do to its
# login-link socket. Cases:
#   second-start  one user, $XDG_RUNTIME_DIR set: a start without a link brings
#                 the running program up and ends, leaving its socket alone; a
#                 start with a link hands it over and ends; after a crash the
#                 left socket is taken over by the next start.
#   other-user    $XDG_RUNTIME_DIR unset and a shared temporary folder, where
#                 another user listens first under the name a program might
#                 guess: the login link still reaches the coach's program and
#                 nobody else. Needs root, to act as two users (else 77, a skip).
# usage: login-link-instances.sh CASE PROGRAM BACKEND_URL
set -euo pipefail
case=$1 program=$2 backend=$3
source "$(dirname "$0")/login-flow.sh"
coach_uid=$(id -u) intruder_uid=""
as_coach=() as_intruder=()
if [ "$case" = other-user ]; then
  if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; then
    echo "SKIP: acting as two users needs root and setpriv" >&2
    exit 77
  fi
  coach_uid=47110 intruder_uid=47111
  as_coach=(setpriv --reuid=$coach_uid --regid=$coach_uid --clear-groups --)
  as_intruder=(setpriv --reuid=$intruder_uid --regid=$intruder_uid --clear-groups --)
fi

work=$(mktemp -d)
chmod 755 "$work"
pids=()
cleanup() {
  local status=$? pid
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
trap 'echo "failed at line $LINENO: $BASH_COMMAND" >&2; for f in "$work"/*.log; do echo "== $f" >&2; tail -15 "$f" >&2; done' ERR

home=$work/coach
mkdir -p "$home/config/Tenvaro" "$home/data/Tenvaro" "$home/cache" "$home/home" "$home/run"
chmod 700 "$home/run"
write_account_preferences "$home/config"
session=$home/data/Tenvaro/account-session.json
start_google_sign_in "$session" "instances.$(date +%s%N)@example.org"
chown -R "$coach_uid:$coach_uid" "$home"
chmod 700 "$home"

export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache HOME=$home/home
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software QT_MEDIA_BACKEND=gstreamer
export QT_LOGGING_RULES="tvn.account.link.info=true"
unset DBUS_SESSION_BUS_ADDRESS  # the session goes to the file, where this script can see it
if [ "$case" = other-user ]; then
  unset XDG_RUNTIME_DIR
  export TMPDIR=$work/tmp  # shared by both users, as /tmp is
  mkdir -p "$TMPDIR"
  chmod 1777 "$TMPDIR"
else
  export XDG_RUNTIME_DIR=$home/run
fi

start() {  # $1: log name, then the program's arguments; sets $started
  local log=$work/$1.log
  shift
  "${as_coach[@]}" "$program" "$@" > "$log" 2>&1 &
  started=$!
  pids+=("$started")
}
wait_for() {  # $1: what, then a test command
  local what=$1 i
  shift
  for i in $(seq 1 300); do
    "$@" && return 0
    sleep 0.1
  done
  echo "timed out waiting for $what" >&2
  return 1
}
hand_over() {  # $1: log name, then the arguments: a start that must hand over and end with 0
  local log=$work/$1.log status=0
  shift
  timeout 40 "${as_coach[@]}" "$program" "$@" > "$log" 2>&1 || status=$?
  [ "$status" = 0 ] || { echo "a later start ended with $status (124: it ran on)" >&2; return 1; }
}
socket_path() {
  if [ -n "${XDG_RUNTIME_DIR:-}" ]; then echo "$XDG_RUNTIME_DIR/tenvaro-login-link"; return; fi
  local kept=$home/config/Tenvaro/login-link-folder
  [ -f "$kept" ] && echo "$(cat "$kept")/login-link"
}
listening() { local s; s=$(socket_path) && [ -S "$s" ]; }
if [ "$case" = other-user ]; then
  # The other user listens first, under the temporary folder's per-user name,
  # open to everybody, and keeps whatever it is sent.
  mkdir -p "$work/intruder"
  chown "$intruder_uid" "$work/intruder"
  "${as_intruder[@]}" /usr/bin/python3 -c '
import os, socket, sys
path, log = sys.argv[1], sys.argv[2]
s = socket.socket(socket.AF_UNIX)
s.bind(path)
os.chmod(path, 0o777)
s.listen(8)
open(log, "wb").close()
while True:
    c, _ = s.accept()
    try:
        with open(log, "ab") as f:
            f.write(c.recv(65536))
        c.sendall(b"ok\n")
    except OSError:
        pass
    c.close()
' "$TMPDIR/tenvaro-login-link-$coach_uid" "$work/intruder/received" &
  pids+=("$!")
  wait_for "the other user's socket" test -S "$TMPDIR/tenvaro-login-link-$coach_uid"

  start first
  first=$started
  wait_for "the program's socket" listening
  folder=$(dirname "$(socket_path)")
  [ "$(stat -c '%u %a' "$folder")" = "$coach_uid 700" ]
  hand_over second "$(browse_to_login_link)"
  wait_for "the exchanged session" grep -q refresh_token "$session"
  kill -0 "$first"
  if [ -s "$work/intruder/received" ]; then echo "the other user received: $(cat "$work/intruder/received")" >&2; exit 1; fi
  echo "the login link reached the coach's program only"
  exit 0
fi

start first
first=$started
wait_for "the program's socket" listening
socket=$(socket_path)
# A replaced socket may get the freed inode number again: its change time tells it apart.
inode=$(stat -c '%i %z' "$socket")

# A second start without a link: the first comes to the front, the socket stays its own.
hand_over second
grep -q "das Fenster kommt nach vorn" "$work/first.log"
[ "$(stat -c '%i %z' "$socket")" = "$inode" ]

# A start with the browser's link hands it over; the first exchanges it.
hand_over third "$(browse_to_login_link)"
wait_for "the exchanged session" grep -q refresh_token "$session"
kill -0 "$first"

# A program that ended without closing its socket: the next start takes it over.
kill -9 "$first"
wait "$first" 2>/dev/null || true
[ -S "$socket" ]
start fourth
fourth=$started
wait_for "the new socket" bash -c "[ -S '$socket' ] && [ \"\$(stat -c '%i %z' '$socket')\" != '$inode' ]"
hand_over fifth
grep -q "das Fenster kommt nach vorn" "$work/fourth.log"
kill -0 "$fourth"
echo "later starts handed over and ended; a left socket was taken over"
