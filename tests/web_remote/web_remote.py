#!/usr/bin/env python3
"""The web remote page against the real program, driven by headless Chromium.

Run by run.sh inside a network namespace of its own: the program listens on
127.0.0.1:8000 there and nothing can leave the machine. The program gets fresh
folders, a seeded library with songs made by sox, and three teams, one of them
named like markup. The page is then tapped like a phone would tap it and every
effect is checked on the host's own /api/state.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

BASE = "http://127.0.0.1:8000"
MARKUP_NAME = "<img src=x onerror=window.__p=1>"
TIMEOUT = 30.0


def fail(message):
    raise AssertionError(message)


def wait_for(what, condition, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        try:
            last = condition()
            if last:
                return last
        except Exception as error:  # the page or the host may be between states
            last = error
        time.sleep(0.1)
    fail(f"timed out waiting for {what} (last: {last!r})")


def http(method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(BASE + path, data=data, method=method,
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=5) as reply:
        return reply.status, reply.read()


def state():
    return json.loads(http("GET", "/api/state")[1])


def make_song(path, seconds):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", str(seconds),
                    "sine", "220", "sine", "330", "vol", "0.3"], check=True)


def seed(home):
    config = os.path.join(home, "config", "Tenvaro")
    data = os.path.join(home, "data", "Tenvaro")
    os.makedirs(config)
    os.makedirs(os.path.join(data, "data"))
    with open(os.path.join(config, "Tenvaro.ini"), "w") as f:
        f.write("[General]\ntvn_app_mode=player\ntvn_startup_intro_enabled=false\ntvn_host_name=Halle 3\n")
    library = os.path.join(data, "library")
    make_song(os.path.join(library, "Teams", "Adler", "main.wav"), 90)
    make_song(os.path.join(library, "Teams", "Baeren", "main.wav"), 60)
    teams = [
        {"id": "t-adler", "name": "Adler", "category": "Senior", "track": "Teams/Adler/main.wav",
         "segments": [{"name": "Intro", "start": 0, "end": 15}, {"name": "Stunts", "start": 30, "end": 75}]},
        {"id": "t-baeren", "name": "Bären", "category": "Junior", "track": "Teams/Baeren/main.wav",
         "segments": [{"name": "Tanz", "start": 5, "end": 50}]},
        {"id": "t-markup", "name": MARKUP_NAME, "category": "", "track": "", "segments": []},
    ]
    with open(os.path.join(data, "data", "studio_config.json"), "w") as f:
        json.dump({"teams": teams, "currentId": "t-adler"}, f)


def start_program(program, home):
    runtime = os.path.join(home, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    os.chmod(runtime, 0o700)
    env = dict(os.environ)
    env.update({
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        # Its own runtime folder: the program's socket (and one program per user) stay inside.
        "XDG_RUNTIME_DIR": runtime,
        "QT_QPA_PLATFORM": "offscreen",
        "QT_QUICK_BACKEND": "software",
        "QT_MEDIA_BACKEND": "gstreamer",
        "HOME": home,
    })
    log = open(os.path.join(home, "program.log"), "wb")
    process = subprocess.Popen([program], cwd=home, env=env, stdout=log, stderr=subprocess.STDOUT)
    wait_for("the host to serve its teams", lambda: len(state().get("teams", [])) == 3, timeout=60)
    return process


def browser(width, height):
    options = Options()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--no-first-run", "--disable-extensions", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--lang=de", "--hide-scrollbars",
                     f"--window-size={width},{height}"):
        options.add_argument(argument)
    chromium = shutil.which("chromium")
    if chromium:
        options.binary_location = chromium
    # The network events of the page, to count what its polls move.
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(TIMEOUT)
    return driver


class StatePolls:
    """The page's reads of /api/state as the browser's network log has them:
    status and bytes received (head and body, as they came off the wire).

    The status is the one on the wire: a revalidated answer reaches the page
    as the kept 200, and only the raw answer's record says it was a 304."""

    def __init__(self, driver):
        self.driver = driver
        self.urls = {}
        self.shown = {}
        self.wire = {}
        self.finished = []  # (request id, bytes) in the order they finished

    def read(self):
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            method, params = message.get("method"), message.get("params", {})
            if method == "Network.requestWillBeSent":
                self.urls[params["requestId"]] = params["request"]["url"]
            elif method == "Network.responseReceived":
                self.shown[params["requestId"]] = params["response"]["status"]
            elif method == "Network.responseReceivedExtraInfo":
                self.wire[params["requestId"]] = params["statusCode"]
            elif method == "Network.loadingFinished":
                if "/api/state" in self.urls.get(params["requestId"], ""):
                    self.finished.append((params["requestId"], params["encodedDataLength"]))
        return self.polls

    @property
    def polls(self):
        return [(self.wire.get(request, self.shown.get(request)), size) for request, size in self.finished]


def team_buttons(driver):
    return driver.find_elements(By.CSS_SELECTOR, "#teams button")


def tap(driver, css):
    element = wait_for(f"{css} to be tappable", lambda: next(
        (e for e in driver.find_elements(By.CSS_SELECTOR, css) if e.is_enabled()), None))
    element.click()


def screenshot(driver, folder, name, width, height):
    # The viewport itself at the size asked for (a headless window has a
    # minimum width and chrome of its own).
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})
    time.sleep(0.5)
    inner = driver.execute_script("return [window.innerWidth, window.innerHeight]")
    if inner != [width, height]:
        fail(f"viewport {inner} for {width}x{height}")
    overflow = driver.execute_script("return document.documentElement.scrollWidth > window.innerWidth")
    if overflow:
        fail(f"the page is wider than {width} pixels")
    path = os.path.join(folder, name)
    driver.save_screenshot(path)
    print("screenshot:", path)
    driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})


def run(program, shots):
    os.makedirs(shots, exist_ok=True)
    home = tempfile.mkdtemp(prefix="tvn-web-remote-")
    process = None
    driver = None
    try:
        seed(home)
        process = start_program(program, home)
        driver = browser(430, 900)
        # The page's polls from its first one on: the checks below only read.
        polls = StatePolls(driver)

        # The page: the host's name and its teams, the current one marked, names as text.
        driver.get(BASE + "/")
        wait_for("the redirect to the remote page", lambda: driver.current_url.endswith("/?remote=1"))
        wait_for("three teams", lambda: len(team_buttons(driver)) == 3)
        names = [b.find_element(By.CSS_SELECTOR, ".name").text for b in team_buttons(driver)]
        if names != ["Adler", "Bären", MARKUP_NAME]:
            fail(f"team names shown: {names}")
        if driver.execute_script("return window.__p") is not None:
            fail("a team name ran as markup")
        if driver.find_elements(By.CSS_SELECTOR, "#teams img"):
            fail("a team name became an element")
        wait_for("the host name", lambda: driver.find_element(By.ID, "hostName").text == "Halle 3")
        # No cut is active: there is nothing to stop.
        if driver.find_element(By.ID, "btnStopCut").is_enabled():
            fail("'Cut stoppen' is offered while no cut plays")
        current = driver.find_elements(By.CSS_SELECTOR, "#teams button.current")
        if [b.get_attribute("data-id") for b in current] != ["t-adler"]:
            fail("the current team is not marked")
        cuts = [c.text for c in driver.find_elements(By.CSS_SELECTOR, "#cuts button")]
        if len(cuts) != 2 or "Intro" not in cuts[0] or "0:00 – 0:15" not in cuts[0] or "0:30 – 1:15" not in cuts[1]:
            fail(f"cuts shown: {cuts}")
        if state()["remoteOnlineCount"] < 1:
            fail("the polling page does not count as an online remote")

        # While the host does not change, each poll revalidates the document
        # the browser keeps: 304, under 1 KiB on the wire, where the document
        # itself took more.
        wait_for("three unchanged polls", lambda: sum(1 for status, _ in polls.read() if status == 304) >= 3)
        unchanged = [size for status, size in polls.polls if status == 304]
        print("web remote: bytes per unchanged poll:", unchanged, "document:", len(http("GET", "/api/state")[1]))
        if max(unchanged) >= 1024:
            fail(f"an unchanged poll moved {max(unchanged)} bytes")
        whole = [size for status, size in polls.polls if status == 200]
        if not whole or min(whole) <= max(unchanged):
            fail(f"a whole document ({whole}) took no more than an unchanged poll ({unchanged})")

        # A tap on a team makes it current; the page follows.
        tap(driver, "#teams button[data-id='t-baeren']")
        wait_for("currentId t-baeren", lambda: state()["currentId"] == "t-baeren")
        wait_for("the page to mark Bären", lambda: driver.find_element(
            By.CSS_SELECTOR, "#teams button.current").get_attribute("data-id") == "t-baeren")
        wait_for("the cuts of Bären", lambda: "Tanz" in driver.find_element(By.ID, "cuts").text)
        tap(driver, "#teams button[data-id='t-adler']")
        wait_for("currentId t-adler", lambda: state()["currentId"] == "t-adler")
        wait_for("the cuts of Adler", lambda: "Stunts" in driver.find_element(By.ID, "cuts").text)

        # A cut tap plays that cut; pause stops it.
        tap(driver, "#cuts button[data-index='1']")
        # Playing from the cut's start (30 s), not from the top of the song.
        wait_for("cut 2 to play from its start", lambda: (lambda s: s["mainPlaying"] and s["activeCutIndex"] == 1
                                                          and 29 <= s["currentTime"] < 75)(state()))
        wait_for("the page to show the cut", lambda: "Stunts" in driver.find_element(By.ID, "now").text)
        screenshot(driver, shots, "web-remote-430x900.png", 430, 900)
        screenshot(driver, shots, "web-remote-1280x800.png", 1280, 800)
        tap(driver, "#btnPause")
        wait_for("the main player to stop", lambda: not state()["mainPlaying"])
        # The paused cut is still the active one: stopping it ends it, and
        # the button goes with it.
        tap(driver, "#btnStopCut")
        wait_for("no active cut", lambda: state()["activeCutIndex"] is None)
        wait_for("'Cut stoppen' to be disabled", lambda: not driver.find_element(By.ID, "btnStopCut").is_enabled())

        # With a master remote set on the host, the page only watches.
        status, _ = http("POST", "/api/remote_profile", {"id": "phone-anna", "role": "master", "name": "Anna"})
        if status != 200 or state()["masterRemoteId"] != "phone-anna":
            fail("the host did not take the master")
        wait_for("the controls to be disabled", lambda: all(
            not b.is_enabled() for b in driver.find_elements(By.CSS_SELECTOR, "button")))
        wait_for("the master message", lambda: "Master" in driver.find_element(By.ID, "master").text)
        # A forced tap reaches the host, which refuses it; the page says so.
        driver.execute_script("var b = document.getElementById('btnPlay'); b.disabled = false; b.click();")
        wait_for("the refusal", lambda: driver.find_element(By.ID, "master").text.startswith("Befehl abgelehnt"))
        time.sleep(0.5)
        if state()["mainPlaying"]:
            fail("a refused command ran")
        screenshot(driver, shots, "web-remote-master-430x900.png", 430, 900)

        # A host that stops answering is shown as lost, and found again.
        process.send_signal(signal.SIGSTOP)
        try:
            wait_for("the lost connection", lambda: driver.find_element(By.ID, "status").text == "Keine Verbindung")
        finally:
            process.send_signal(signal.SIGCONT)
        wait_for("the connection again", lambda: driver.find_element(By.ID, "status").text == "Verbunden")

        # Leaving the page says goodbye to the host.
        driver.get("about:blank")
        wait_for("the page to go offline", lambda: state()["remoteOnlineCount"] == 0, timeout=10)
        print("web remote: all checks passed")
    except Exception:
        if process is not None:
            try:
                with open(os.path.join(home, "program.log"), "rb") as f:
                    sys.stderr.write(f.read().decode(errors="replace")[-4000:])
            except OSError:
                pass
        raise
    finally:
        if driver is not None:
            driver.quit()
        if process is not None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(home, ignore_errors=True)


class BootingHost:
    """A stand-in host on 127.0.0.2:8000 that serves the page and answers
    its reads with 503 "booting" until told the boot is over."""

    def __init__(self, page):
        import http.server
        import threading
        outer = self
        self.booted = False
        self.reads = 0

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def answer(self, status, body, kind="application/json"):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                if self.path.startswith("/api/state"):
                    outer.reads += 1
                    if not outer.booted:
                        return self.answer(503, b'{"ok": false, "error": "booting"}')
                    doc = {"hostName": "Halle 9", "currentId": "a", "remoteControlAllowed": True,
                           "teams": [{"id": "a", "name": "Adler", "segments": []}]}
                    return self.answer(200, json.dumps(doc).encode())
                self.answer(200, page, "text/html; charset=utf-8")

            def do_POST(self):
                self.answer(200, b'{"ok": true}')

        self.server = http.server.ThreadingHTTPServer(("127.0.0.2", 8000), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def run_booting(page_path):
    """The page opened while the host still boots: its reads answer 503, which
    is no answer yet, not a lost host."""
    with open(page_path, "rb") as f:
        page = f.read()
    host = BootingHost(page)
    driver = None
    try:
        driver = browser(430, 900)
        driver.get("http://127.0.0.2:8000/?remote=1")
        statuses = set()

        def seen(count):
            statuses.add(driver.find_element(By.ID, "status").text)
            return host.reads >= count

        # More reads than the page takes to call a host lost.
        wait_for("five reads while booting", lambda: seen(5))
        if "Keine Verbindung" in statuses:
            fail(f"a booting host was shown as lost: {sorted(statuses)}")
        if driver.find_elements(By.CSS_SELECTOR, "#teams button"):
            fail("teams shown before the host answered")
        host.booted = True
        wait_for("the booted host's team", lambda: len(team_buttons(driver)) == 1)
        wait_for("the page to be connected", lambda: driver.find_element(By.ID, "status").text == "Verbunden")
        print("web remote: booting host checks passed")
    finally:
        if driver is not None:
            driver.quit()
        host.close()


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: web_remote.py <Tenvaro program> <screenshot folder>")
    run_booting(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tenvaro_runtime",
                             "templates", "index.html"))
    run(sys.argv[1], sys.argv[2])
