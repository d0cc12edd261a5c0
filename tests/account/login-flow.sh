# Sourced by the login-link scripts: the program's account preferences, a
# Google sign-in under way as the program keeps it, and the browser's way back
# to the login link. Uses $backend, the local backend's address.

# write_account_preferences CONFIG_HOME
write_account_preferences() {
  mkdir -p "$1/Tenvaro"
  cat > "$1/Tenvaro/Tenvaro.ini" <<INI
[General]
tvn_account_backend_url=$backend
tvn_account_backend_key=tvn-local-publishable-key
tvn_startup_intro_enabled=false
INI
}

# start_google_sign_in SESSION_FILE EMAIL: the local provider will sign in
# EMAIL; the flow's verifier goes where the program keeps it. Sets $challenge.
start_google_sign_in() {
  local session=$1 email=$2 verifier
  curl -sf -X POST -d "{\"provider\":\"google\",\"email\":\"$email\"}" "$backend/test/provider" >/dev/null
  verifier=$(/usr/bin/python3 -c 'import secrets; print(secrets.token_urlsafe(48))')
  challenge=$(/usr/bin/python3 -c 'import base64,hashlib,sys; print(base64.urlsafe_b64encode(hashlib.sha256(sys.argv[1].encode()).digest()).decode().rstrip("="))' "$verifier")
  mkdir -p "$(dirname "$session")"
  (umask 077; printf '{"savedAt":1,"pkce":{"verifier":"%s","flow":"signin"}}' "$verifier" > "$session")
}

# browse_to_login_link: authorize, the local provider, and the link it sends
# the browser back with (printed).
browse_to_login_link() {
  local hop link
  hop=$(curl -s -o /dev/null -w '%{redirect_url}' \
    "$backend/auth/v1/authorize?provider=google&redirect_to=tenvaro%3A%2F%2Flogin-callback%2F&code_challenge=$challenge&code_challenge_method=s256")
  link=$(curl -s -o /dev/null -w '%{redirect_url}' "$hop")
  case "$link" in tenvaro://login-callback/\?code=*) echo "$link" ;; *) echo "unexpected link: $link" >&2; return 1 ;; esac
}
