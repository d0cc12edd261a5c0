#!/usr/bin/env bash
# The login link end to end: the installed program and its desktop entry, a
# running Tenvaro with a browser sign-in under way, and the link opened with
# xdg-open, which starts a second Tenvaro that hands it over and ends.
# usage: login-link-run.sh BUILD_DIR BACKEND_URL
set -euo pipefail
build=$1 backend=$2
source "$(dirname "$0")/login-flow.sh"
work=$(mktemp -d)
first=""
cleanup() {
  local status=$?
  if [ -n "$first" ]; then kill "$first" 2>/dev/null || true; wait "$first" 2>/dev/null || true; fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
trap 'echo "failed at line $LINENO: $BASH_COMMAND" >&2; [ -f "$work/first.log" ] && tail -20 "$work/first.log" >&2' ERR

cmake --install "$build" --prefix "$work/prefix" >/dev/null
desktop-file-validate "$work/prefix/share/applications/tenvaro.desktop"
# The icon the entry names is installed where desktops look it up.
icon=$(sed -n 's/^Icon=//p' "$work/prefix/share/applications/tenvaro.desktop")
[ -n "$icon" ] && [ -s "$work/prefix/share/icons/hicolor/256x256/apps/$icon.png" ]

export PATH="$work/prefix/bin:$PATH" XDG_DATA_DIRS="$work/prefix/share:/usr/share"
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/run HOME=$work/home
mkdir -p "$XDG_CONFIG_HOME/Tenvaro" "$XDG_DATA_HOME/Tenvaro" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
# No session bus: the session goes to the file, where this script can see it.
unset DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software QT_MEDIA_BACKEND=gstreamer DISPLAY=${DISPLAY:-:0}
write_account_preferences "$XDG_CONFIG_HOME"
xdg-mime default tenvaro.desktop x-scheme-handler/tenvaro
[ "$(xdg-mime query default x-scheme-handler/tenvaro)" = tenvaro.desktop ]

# A Google sign-in under way: its verifier is stored as the program keeps it.
email="link.$(date +%s%N)@example.org"
session=$XDG_DATA_HOME/Tenvaro/account-session.json
start_google_sign_in "$session" "$email"

Tenvaro > "$work/first.log" 2>&1 &
first=$!
wait_for() {  # $1: what, then a test command; the program's events, with a deadline
  local what=$1 i
  shift
  for i in $(seq 1 300); do
    "$@" && return 0
    kill -0 "$first" || { cat "$work/first.log" >&2; echo "program ended while waiting for $what" >&2; return 1; }
    sleep 0.1
  done
  echo "timed out waiting for $what" >&2
  return 1
}
wait_for "the link socket" test -S "$XDG_RUNTIME_DIR/tenvaro-login-link"

# Links that answer no pending flow are taken over and change nothing.
xdg-open "tenvaro://elsewhere/?code=abc"
xdg-open "tenvaro://login-callback/?code=unknown"
if grep -q refresh_token "$session"; then echo "a foreign link signed in" >&2; exit 1; fi

# The browser's way back: authorize, the local provider, the login link.
link=$(browse_to_login_link)
xdg-open "$link"
wait_for "the exchanged session" grep -q refresh_token "$session"
# The tokens can land before the user's record that the exchange asks for next.
wait_for "the session's user" grep -q "\"email\":\"$email\"" "$session"
[ "$(stat -c %a "$session")" = 600 ]
kill -0 "$first"
echo "login link handed over and exchanged"
