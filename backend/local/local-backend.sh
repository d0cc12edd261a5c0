#!/usr/bin/env bash
# The local backend for tests and trial runs: a throwaway PostgreSQL 15 cluster
# (socket only, run as `postgres` when started by root) with the auth stand-in
# and backend/schema.sql, and the wire stand-in on 127.0.0.1.
#
#   local-backend.sh start STATE_DIR PORT   cluster, schema and stand-in; prints the address
#   local-backend.sh standin STATE_DIR PORT one more stand-in on the same cluster (runs in the foreground)
#   local-backend.sh psql STATE_DIR [ARGS]  psql on the cluster
#   local-backend.sh stop STATE_DIR         stops both and removes the cluster
#
# STATE_DIR (in the build folder) only holds where the cluster lives: the
# cluster itself sits in a folder under /tmp the `postgres` user can reach.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
schema_dir=$(cd "$here/.." && pwd)
pgbin=/usr/lib/postgresql/15/bin
key=${TVN_LOCAL_BACKEND_KEY:-tvn-local-publishable-key}
secret=${TVN_LOCAL_BACKEND_SECRET:-tvn-local-jwt-secret-for-tests-only}

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

cluster_of() { cat "$1/cluster"; }

dsn_of() {
  local cluster
  cluster=$(cluster_of "$1")
  echo "host=$cluster dbname=tenvaro user=postgres"
}

run_standin() {
  local state=$1 port=$2
  exec /usr/bin/python3 "$here/standin.py" --port "$port" --dsn "$(dsn_of "$state")" --key "$key" --secret "$secret"
}

case "${1:-}" in
  start)
    state=$2 port=$3
    "$0" stop "$state" >/dev/null 2>&1 || true
    mkdir -p "$state"
    cluster=$(mktemp -d /tmp/tvn-backend.XXXXXX)
    [ "$(id -u)" -eq 0 ] && chown postgres: "$cluster"
    chmod 700 "$cluster"
    echo "$cluster" > "$state/cluster"
    as_owner "$pgbin/initdb" -D "$cluster/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync -N >/dev/null
    as_owner "$pgbin/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -s \
      -o "-c listen_addresses='' -c unix_socket_directories=$cluster -c fsync=off -c full_page_writes=off -c synchronous_commit=off" start
    as_owner "$pgbin/createdb" -h "$cluster" -U postgres tenvaro
    PGOPTIONS="-c client_min_messages=warning" as_owner "$pgbin/psql" -X -q -h "$cluster" -U postgres -d tenvaro -v ON_ERROR_STOP=1 \
      -f "$here/auth.sql" -f "$schema_dir/schema.sql" >/dev/null
    ( run_standin "$state" "$port" ) > "$state/standin.log" 2>&1 &
    echo $! > "$state/standin.pid"
    # The stand-in says "ready" once it listens; wait for that line, not a fixed time.
    for _ in $(seq 1 200); do
      grep -q '^ready ' "$state/standin.log" 2>/dev/null && break
      kill -0 "$(cat "$state/standin.pid")" 2>/dev/null || { cat "$state/standin.log" >&2; exit 1; }
      sleep 0.05
    done
    grep '^ready ' "$state/standin.log"
    ;;
  standin)
    run_standin "$2" "$3"
    ;;
  psql)
    state=$2; shift 2
    cluster=$(cluster_of "$state")
    as_owner "$pgbin/psql" -X -h "$cluster" -U postgres -d tenvaro "$@"
    ;;
  stop)
    state=$2
    if [ -f "$state/standin.pid" ]; then kill "$(cat "$state/standin.pid")" 2>/dev/null || true; rm -f "$state/standin.pid"; fi
    if [ -f "$state/cluster" ]; then
      cluster=$(cluster_of "$state")
      case "$cluster" in /tmp/tvn-backend.*) ;; *) echo "unexpected cluster folder $cluster" >&2; exit 1 ;; esac
      as_owner "$pgbin/pg_ctl" -D "$cluster/data" -m immediate -s stop 2>/dev/null || true
      rm -rf "$cluster" "$state/cluster"
    fi
    ;;
  *)
    echo "usage: $0 start|standin|psql|stop STATE_DIR [PORT]" >&2
    exit 2
    ;;
esac
