#!/usr/bin/python3
"""The least stand-in of the hosted backend's auth and REST wire protocol, on
127.0.0.1, in front of the local PostgreSQL cluster. It keeps no account rule
of its own: each request is one transaction; auth calls run the auth schema's
functions, REST reads and procedure calls run as `authenticated` with the
caller's claims in request.jwt.claims, so the row-level rules decide.

Test-only routes under /test/ create users, choose the local provider's account,
read the mail outbox and the request log, and make the next calls of a route
answer with a given refusal (a rate limit, a failing backend)."""

import argparse
import json
import re
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import jwt
import psycopg2
import psycopg2.extras
from psycopg2 import sql

IDENT = re.compile(r"^[a-z_][a-z0-9_]*$")
ROUTE_PREFIXES = ("/auth/v1/", "/rest/v1/")


class Failure(Exception):
    def __init__(self, status, body):
        super().__init__(body)
        self.status = status
        self.body = body


def auth_failure(status, code, msg):
    return Failure(status, {"code": status, "error_code": code, "msg": msg})


class Backend:
    def __init__(self, dsn, key, secret, site, token_seconds):
        self.dsn = dsn
        self.key = key
        self.secret = secret
        self.site = site
        self.token_seconds = token_seconds
        self.log = []
        self.refusals = {}  # path -> {"status", "body", "times"}: answers the next calls there
        self.lock = threading.Lock()
        self.local = threading.local()

    def conn(self):
        c = getattr(self.local, "conn", None)
        if c is None or c.closed:
            c = psycopg2.connect(self.dsn)
            self.local.conn = c
        return c

    def transaction(self, fn):
        c = self.conn()
        try:
            with c.cursor(cursor_factory=psycopg2.extras.RealDictCursor) as cur:
                result = fn(cur)
            c.commit()
            return result
        except Exception:
            c.rollback()
            raise

    def session(self, cur, user_id):
        cur.execute("select auth.user_json(%s) as u, auth.new_refresh_token(%s) as t", (user_id, user_id))
        row = cur.fetchone()
        user = row["u"]
        now = int(time.time())
        claims = {"sub": str(user_id), "role": "authenticated", "aud": "authenticated",
                  "email": user.get("email") or "", "iat": now, "exp": now + self.token_seconds}
        token = jwt.encode(claims, self.secret, algorithm="HS256")
        return {"access_token": token, "token_type": "bearer", "expires_in": self.token_seconds,
                "expires_at": now + self.token_seconds, "refresh_token": row["t"], "user": user}

    def claims(self, headers):
        value = headers.get("Authorization", "")
        if not value.startswith("Bearer "):
            return None
        token = value[len("Bearer "):]
        if token == self.key:
            return None
        try:
            return jwt.decode(token, self.secret, algorithms=["HS256"], audience="authenticated")
        except jwt.PyJWTError:
            raise auth_failure(401, "bad_jwt", "invalid JWT: unable to parse or verify signature")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    backend = None

    def log_message(self, fmt, *args):
        pass

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        raw = self.rfile.read(length) if length else b""
        if not raw:
            return {}
        try:
            value = json.loads(raw)
        except ValueError:
            raise Failure(400, {"code": "PGRST102", "message": "Empty or invalid json"})
        return value

    def answer(self, status, value=None, headers=None):
        data = b"" if value is None else json.dumps(value, default=str).encode()
        self.send_response(status)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        if value is not None:
            self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self, method):
        b = self.backend
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        q = {k: v[0] for k, v in query.items()}
        try:
            if url.path.startswith("/test/"):
                return self.test_route(method, url.path, q)
            if not url.path.startswith(ROUTE_PREFIXES):
                raise Failure(404, {"message": "not found"})
            with b.lock:
                b.log.append(method + " " + url.path)
                refusal = b.refusals.get(url.path)
                if refusal and refusal["times"] > 0:
                    refusal["times"] -= 1
                else:
                    refusal = None
            if refusal:
                # The request's body is read all the same: the connection stays usable.
                self.rfile.read(int(self.headers.get("Content-Length") or 0))
                raise Failure(refusal["status"], refusal["body"])
            # The browser's routes come without the key, as from a browser.
            if url.path not in ("/auth/v1/authorize", "/auth/v1/verify", "/auth/v1/provider") \
                    and self.headers.get("apikey") != b.key:
                raise Failure(401, {"message": "Invalid API key"})
            if url.path.startswith("/auth/v1/"):
                return self.auth_route(method, url.path[len("/auth/v1/"):], q)
            return self.rest_route(method, url.path[len("/rest/v1/"):], url.query)
        except Failure as f:
            return self.answer(f.status, f.body)
        except psycopg2.Error as e:
            status = 403 if e.pgcode == "42501" else 400
            diag = e.diag
            return self.answer(status, {"code": e.pgcode, "message": diag.message_primary or str(e),
                                        "details": diag.message_detail, "hint": diag.message_hint})

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PUT(self):
        self.handle_any("PUT")

    # -- auth ------------------------------------------------------------
    def auth_route(self, method, path, q):
        b = self.backend
        if method == "POST" and path == "token":
            grant = q.get("grant_type")
            body = self.body()

            def run(cur):
                if grant == "password":
                    cur.execute("select auth.password_grant(%s, %s) as id",
                                (str(body.get("email", "")), str(body.get("password", ""))))
                    uid = cur.fetchone()["id"]
                    if uid is None:
                        raise auth_failure(400, "invalid_credentials", "Invalid login credentials")
                    return b.session(cur, uid)
                if grant == "refresh_token":
                    cur.execute("select * from auth.refresh_grant(%s)", (str(body.get("refresh_token", "")),))
                    row = cur.fetchone()
                    if row["user_id"] is None:
                        raise auth_failure(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found")
                    s = b.session(cur, row["user_id"])
                    cur.execute("update auth.refresh_tokens set revoked = true where token = %s", (s["refresh_token"],))
                    s["refresh_token"] = row["token"]
                    return s
                if grant == "pkce":
                    cur.execute("select * from auth.exchange_code(%s, %s)",
                                (str(body.get("auth_code", "")), str(body.get("code_verifier", ""))))
                    row = cur.fetchone()
                    if row["user_id"] is None:
                        raise auth_failure(404, "flow_state_not_found", "invalid flow state, no valid flow state found")
                    s = b.session(cur, row["user_id"])
                    s["redirect_type"] = row["flow"]
                    return s
                raise auth_failure(400, "validation_failed", "unsupported_grant_type")
            return self.answer(200, b.transaction(run))
        if method == "GET" and path == "authorize":
            return self.authorize(q, None)
        if method == "GET" and path == "user/identities/authorize":
            claims = b.claims(self.headers)
            if claims is None:
                raise auth_failure(401, "no_authorization", "This endpoint requires a valid Bearer token")
            location = self.authorize(q, claims["sub"], answer=False)
            return self.answer(200, {"url": location})
        if method == "GET" and path == "provider":
            def run(cur):
                cur.execute("select auth.provider_callback(%s)", (q.get("code", ""),))
            b.transaction(run)
            target = q.get("redirect_to", "")
            sep = "&" if "?" in target else "?"
            return self.answer(302, None, {"Location": target + sep + "code=" + urllib.parse.quote(q.get("code", ""))})
        if method == "POST" and path == "recover":
            body = self.body()
            redirect = q.get("redirect_to", "")

            def run(cur):
                cur.execute("select auth.request_recovery(%s, %s, %s, %s)",
                            (str(body.get("email", "")), str(body.get("code_challenge", "")),
                             urllib.parse.quote(redirect, safe=""), b.site))
            b.transaction(run)
            return self.answer(200, {})
        if method == "GET" and path == "verify":
            def run(cur):
                cur.execute("select auth.verify_recovery(%s) as code", (q.get("token", ""),))
                return cur.fetchone()["code"]
            code = b.transaction(run)
            target = q.get("redirect_to", "")
            if code is None:
                return self.answer(303, None, {"Location": target + "#error=access_denied&error_code=otp_expired"})
            return self.answer(303, None, {"Location": target + "?code=" + code})
        if path in ("user", "logout"):
            claims = b.claims(self.headers)
            if claims is None:
                raise auth_failure(401, "no_authorization", "This endpoint requires a valid Bearer token")
            uid = claims["sub"]
            if method == "GET" and path == "user":
                return self.answer(200, b.transaction(lambda cur: (cur.execute("select auth.user_json(%s) as u", (uid,)),
                                                                    cur.fetchone()["u"])[1]))
            if method == "PUT" and path == "user":
                body = self.body()

                def run(cur):
                    if "password" in body:
                        try:
                            cur.execute("select auth.set_password(%s, %s)", (uid, str(body["password"])))
                        except psycopg2.Error as e:
                            if "weak_password" in str(e):
                                raise auth_failure(422, "weak_password", "Password should be at least 6 characters.")
                            raise
                    cur.execute("select auth.user_json(%s) as u", (uid,))
                    return cur.fetchone()["u"]
                return self.answer(200, b.transaction(run))
            if method == "POST" and path == "logout":
                b.transaction(lambda cur: cur.execute("select auth.logout(%s)", (uid,)))
                return self.answer(204)
        raise Failure(404, {"message": "not found"})

    def authorize(self, q, link_user, answer=True):
        """The local provider: a flow bound to the challenge, then straight back."""
        b = self.backend
        provider = q.get("provider", "")
        if provider not in ("google", "apple") or q.get("code_challenge_method", "").lower() != "s256" \
                or not q.get("code_challenge"):
            raise auth_failure(400, "validation_failed", "Unsupported provider or missing PKCE challenge")

        def run(cur):
            cur.execute("select auth.start_flow(%s, %s, %s, %s) as code",
                        (q["code_challenge"], "link" if link_user else "signin", provider, None))
            code = cur.fetchone()["code"]
            if link_user:
                cur.execute("update auth.flow_state set user_id = %s where auth_code = %s", (link_user, code))
            return code
        code = b.transaction(run)
        location = b.site + "/auth/v1/provider?" + urllib.parse.urlencode(
            {"code": code, "redirect_to": q.get("redirect_to", "")})
        if answer:
            return self.answer(302, None, {"Location": location})
        return location

    # -- rest ------------------------------------------------------------
    def rest_route(self, method, path, raw_query):
        b = self.backend
        claims = b.claims(self.headers)

        def as_caller(cur):
            cur.execute("set local role " + ("authenticated" if claims else "anon"))
            cur.execute("select set_config('request.jwt.claims', %s, true)", (json.dumps(claims or {}),))

        if method == "POST" and path.startswith("rpc/"):
            name = path[len("rpc/"):]
            if not IDENT.match(name):
                raise Failure(404, {"code": "PGRST202", "message": "Could not find the function"})
            args = self.body()
            if not isinstance(args, dict) or not all(IDENT.match(k) for k in args):
                raise Failure(400, {"code": "PGRST102", "message": "Invalid named parameters"})

            def run(cur):
                cur.execute("select p.proretset, p.prorettype = 'void'::regtype as void from pg_proc p "
                            "join pg_namespace n on n.oid = p.pronamespace where n.nspname = 'public' and p.proname = %s",
                            (name,))
                proc = cur.fetchone()
                if proc is None:
                    raise Failure(404, {"code": "PGRST202", "message": "Could not find the function public." + name})
                as_caller(cur)
                call = sql.SQL("public.{}({})").format(sql.Identifier(name), sql.SQL(", ").join(
                    sql.SQL("{} => %s").format(sql.Identifier(k)) for k in args))
                params = [json.dumps(v) if isinstance(v, (dict, list)) else v for v in args.values()]
                if proc["proretset"]:
                    cur.execute(sql.SQL("select row_to_json(r) as v from {} r").format(call), params)
                    return [row["v"] for row in cur.fetchall()]
                cur.execute(sql.SQL("select to_json({}) as v").format(call) if not proc["void"]
                            else sql.SQL("select {} ").format(call), params)
                return None if proc["void"] else cur.fetchone()["v"]
            return self.answer(200, b.transaction(run))
        if method == "GET" and IDENT.match(path):
            columns, filters, order = ["*"], [], []
            for key, value in urllib.parse.parse_qsl(raw_query, keep_blank_values=True):
                if key == "select":
                    columns = value.split(",")
                elif key == "order":
                    order = value.split(",")
                elif IDENT.match(key) and value.startswith("eq."):
                    filters.append((key, value[3:]))
                else:
                    raise Failure(400, {"code": "PGRST100", "message": "unsupported query part: " + key})
            if columns != ["*"] and not all(IDENT.match(c) for c in columns):
                raise Failure(400, {"code": "PGRST100", "message": "bad select"})
            order_sql = []
            for part in order:
                bits = part.split(".")
                if not IDENT.match(bits[0]) or any(x not in ("asc", "desc", "nullsfirst", "nullslast") for x in bits[1:]):
                    raise Failure(400, {"code": "PGRST100", "message": "bad order"})
                direction = sql.SQL("desc" if "desc" in bits[1:] else "asc")
                nulls = sql.SQL("nulls first" if "nullsfirst" in bits[1:] else "nulls last")
                order_sql.append(sql.SQL("{} {} {}").format(sql.Identifier(bits[0]), direction, nulls))
            select = sql.SQL("*") if columns == ["*"] else sql.SQL(", ").join(map(sql.Identifier, columns))
            query = sql.SQL("select {} from public.{}").format(select, sql.Identifier(path))
            if filters:
                query += sql.SQL(" where ") + sql.SQL(" and ").join(
                    sql.SQL("{}::text = %s").format(sql.Identifier(k)) for k, _ in filters)
            if order_sql:
                query += sql.SQL(" order by ") + sql.SQL(", ").join(order_sql)

            def run(cur):
                as_caller(cur)
                cur.execute(sql.SQL("select row_to_json(r) as v from ({}) r").format(query), [v for _, v in filters])
                return [row["v"] for row in cur.fetchall()]
            rows = b.transaction(run)
            if "vnd.pgrst.object" in self.headers.get("Accept", ""):
                if len(rows) != 1:
                    raise Failure(406, {"code": "PGRST116", "message": "JSON object requested, multiple (or no) rows returned",
                                        "details": "The result contains %d rows" % len(rows)})
                return self.answer(200, rows[0])
            return self.answer(200, rows)
        raise Failure(404, {"message": "not found"})

    # -- test routes -------------------------------------------------------
    def test_route(self, method, path, q):
        b = self.backend
        if method == "GET" and path == "/test/log":
            with b.lock:
                return self.answer(200, list(b.log))
        if method == "POST" and path == "/test/users":
            body = self.body()

            def run(cur):
                meta = body.get("metadata", {})
                cur.execute("select auth.create_user(%s, %s, %s, %s) as id",
                            (body["email"], body["password"], json.dumps(meta), body.get("confirmed", True)))
                uid = cur.fetchone()["id"]
                if "display_name" in body:
                    cur.execute("update public.profiles set display_name = %s where id = %s", (body["display_name"], uid))
                if body.get("profile") is False:
                    cur.execute("delete from public.profiles where id = %s", (uid,))
                return {"id": str(uid)}
            return self.answer(200, b.transaction(run))
        if method == "POST" and path == "/test/provider":
            body = self.body()
            b.transaction(lambda cur: cur.execute(
                "insert into auth.provider_accounts values (%s, %s) on conflict (provider) do update set email = excluded.email",
                (body["provider"], body["email"])))
            return self.answer(200, {})
        if method == "GET" and path == "/test/outbox":
            def run(cur):
                cur.execute("select link from auth.outbox where email = %s order by id", (q.get("email", "").lower(),))
                return [r["link"] for r in cur.fetchall()]
            return self.answer(200, b.transaction(run))
        if method == "POST" and path == "/test/refuse":
            body = self.body()
            status = int(body["status"])
            answer = body.get("body", {"code": status, "error_code": "test_refusal", "msg": "refused by the test"})
            with b.lock:
                b.refusals[body["path"]] = {"status": status, "body": answer, "times": int(body.get("times", 1))}
            return self.answer(200, {})
        if method == "POST" and path == "/test/token_seconds":
            b.token_seconds = int(self.body().get("seconds", 3600))
            return self.answer(200, {})
        raise Failure(404, {"message": "not found"})


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--dsn", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--secret", required=True)
    parser.add_argument("--token-seconds", type=int, default=3600)
    args = parser.parse_args()
    ThreadingHTTPServer.allow_reuse_address = True
    ThreadingHTTPServer.daemon_threads = True
    # Port 0 takes a free one; the "ready" line names the port it got.
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    site = "http://127.0.0.1:%d" % server.server_address[1]
    Handler.backend = Backend(args.dsn, args.key, args.secret, site, args.token_seconds)
    print("ready " + site, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
