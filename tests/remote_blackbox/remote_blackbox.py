#!/usr/bin/env python3
"""The shipped program in remote mode against the shipped program as host.

run.sh starts this inside the device's network namespace; the host runs in a
namespace of its own on the same bridge. The remote gets a virtual screen
(Xvfb), a private session bus and the desktop's accessibility bus, and is
driven only from outside, as a coach would drive it: the accessibility
interface (AT-SPI) says what it shows and where, and real mouse clicks and
key presses (synthesised on the X server) answer its dialogs, press its
buttons and type into its fields. Every effect on the host is read from the
host's own HTTP answers.

Two roads (--road):
- connect: the remote starts with a stored host address and no name, asks
  for a name, connects, offers the host's teams for the device (two of three
  are taken), plays, pauses and renames a cut (commands the host applies),
  shows the host's own changes, shows that the host is gone when it is
  killed, reconnects by itself when it is back, and tells the host that it
  leaves when its window is closed.
- standalone: two of three teams are taken; while the host is away a cut is
  added on the device in player mode; back at the host, whose side refuses
  the first upload, the edit stays on the device, is offered again at the
  next start and reaches the host with the second upload; then the host picks
  the team the device does not keep, and the remote shows it.
run.sh runs them on a desktop's screen and a phone's (--screen).
"""

import argparse
import ctypes
import http.server
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.request

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

TIMEOUT = 30.0
# The screen's size; the program's window fills it.
SCREEN = [1280, 800]
HOST_NAME = "Halle"
REMOTE_NAME = "Tablet Anna"
# How long the host counts a remote online after its last request (seconds).
HOST_ONLINE_WINDOW = 5.0
# A cut made on the device while the host is away.
DEVICE_CUT = "Tablet-Kür"
# The same lines that fail the Qt tests: a QML warning is a fault.
QML_WARNING = re.compile(r"qrc:/Tenvaro/[^ ]*:[0-9]+(:[0-9]+)?: |QQmlComponent: |[Bb]inding loop")

# Straight to the host, whatever proxy this machine names.
NO_PROXY = urllib.request.build_opener(urllib.request.ProxyHandler({}))

# X keysyms of the keys the driver presses.
KEY_RETURN = 0xFF0D
KEY_END = 0xFF57
KEY_BACKSPACE = 0xFF08


class Failure(AssertionError):
    pass


def fail(message):
    raise Failure(message)


def wait_for(what, condition, timeout=TIMEOUT):
    """Polls `condition` until it gives a true value, which it answers."""
    end = time.monotonic() + timeout
    last = None
    while True:
        try:
            last = condition()
            if last:
                return last
        except (OSError, ValueError, KeyError, IndexError, TypeError, GLib.Error) as error:  # a program between states
            last = error
        if time.monotonic() > end:
            fail(f"timed out waiting for {what} (last: {last!r})")
        time.sleep(0.1)


def die_with_parent():
    # The programs go with the driver, also when it is killed.
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Program:
    """One Tenvaro program with folders of its own, its log in a file."""

    def __init__(self, root, name, preferences, state=None):
        self.home = os.path.join(root, name)
        self.log_path = os.path.join(self.home, "program.log")
        self.process = None
        config = os.path.join(self.home, "config", "Tenvaro")
        for folder in (config, self.data("data"), os.path.join(self.home, "cache")):
            os.makedirs(folder, exist_ok=True)
        os.makedirs(os.path.join(self.home, "runtime"), mode=0o700, exist_ok=True)
        with open(os.path.join(config, "Tenvaro.ini"), "w") as f:
            f.write("[General]\ntvn_startup_intro_enabled=false\n")
            f.writelines(f"{key}={value}\n" for key, value in preferences.items())
        if state is not None:
            with open(self.data("data", "studio_config.json"), "w") as f:
                json.dump(state, f)

    def data(self, *parts):
        return os.path.join(self.home, "data", "Tenvaro", *parts)

    def set_preference(self, key, value):
        """Sets one preference while the program is not running."""
        path = os.path.join(self.home, "config", "Tenvaro", "Tenvaro.ini")
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        line = f"{key}={value}"
        at = next((i for i, old in enumerate(lines) if old.startswith(key + "=")), None)
        if at is not None:
            lines[at] = line
        else:
            lines.insert(lines.index("[General]") + 1, line)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")

    def stored_document(self):
        """The local state document kept in the preferences (a quoted,
        escaped text in the INI file), or None."""
        for line in self.preferences().splitlines():
            if line.startswith("tvn_local_player_state="):
                text = line.split("=", 1)[1]
                if text.startswith('"') and text.endswith('"'):
                    text = re.sub(r'\\(.)', lambda m: {"n": "\n", "t": "\t", "r": "\r"}.get(m.group(1), m.group(1)),
                                  text[1:-1])
                try:
                    return json.loads(text)
                except ValueError:
                    fail("the stored document is no JSON: " + text[:200])
        return None

    def stored_cut(self, team_id, name):
        """Whether the stored document's team holds a cut of that name with an end."""
        document = self.stored_document() or {}
        team = next((t for t in document.get("teams", []) if t.get("id") == team_id), {})
        return any(cut.get("name") == name and isinstance(cut.get("end"), (int, float))
                   for cut in team.get("segments", []))

    def preferences(self):
        with open(os.path.join(self.home, "config", "Tenvaro", "Tenvaro.ini"), encoding="utf-8") as f:
            return f.read()

    def start(self, program, environment, prefix=()):
        env = {key: value for key, value in os.environ.items() if not key.startswith(("QT_", "XDG_"))}
        env.update({
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime"),
            "QT_QUICK_BACKEND": "software",
            "QT_MEDIA_BACKEND": "gstreamer",
            "QT_LOGGING_RULES": "tvn.host.log.info=true",
            # The German texts the program is written in, whatever this machine speaks.
            "LANG": "de_DE.UTF-8",
            "LANGUAGE": "de",
        })
        env.pop("LC_ALL", None)
        env.update(environment)
        log = open(self.log_path, "ab")
        self.process = subprocess.Popen([*prefix, program], cwd=self.home, env=env, stdout=log,
                                        stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        log.close()

    def kill(self, sig=signal.SIGKILL):
        if self.process and self.process.poll() is None:
            self.process.send_signal(sig)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def log(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""


class Host:
    def __init__(self, address):
        self.base = f"http://{address}:8000"

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with NO_PROXY.open(request, timeout=5) as reply:
            return reply.status, reply.read()

    def json(self, path):
        return json.loads(self.call("GET", path)[1])

    def team(self, team_id):
        return next((t for t in self.json("/api/state").get("teams", []) if t.get("id") == team_id), None)

    def remote(self, name):
        return next((r for r in self.json("/api/remotes").get("remotes", []) if r.get("name") == name), None)

    def command(self, action, **fields):
        # A coach's phone of its own sends it, not the remote under test.
        body = {"action": action, "cid": "linux-coach", "cname": "Coach", **fields}
        status, answer = self.call("POST", "/api/cmd", body)
        if status != 200:
            fail(f"{action} answered {status}: {answer!r}")


class Node:
    """What the accessibility interface says of one element on the screen."""

    def __init__(self, accessible, role, name, states, parent):
        self.accessible = accessible
        self.role = role
        self.name = name
        self.states = states
        self.parent = parent

    def has(self, state):
        return self.states.contains(state)

    def text(self):
        return self.accessible.get_text(0, self.accessible.get_character_count())

    def click(self):
        # A real click of the mouse at the element's middle: the program's
        # buttons take no accessibility action (Qt 6.4 leaves their press
        # action unanswered), and a click is what a coach does anyway.
        box = self.box()
        if box.width <= 0 or box.height <= 0:
            fail(f"{self.role} {self.name!r} has no place on the screen")
        if not Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "b1c"):
            fail(f"no click reached {self.role} {self.name!r}")

    def box(self):
        return self.accessible.get_extents(Atspi.CoordType.SCREEN)

    def inside(self, role):
        node = self.parent
        while node and node.role != role:
            node = node.parent
        return node


class Screen:
    """The remote program's window as its accessibility tree shows it."""

    def __init__(self, pid):
        self.pid = pid
        self.app = None

    def application(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == self.pid:
                return app
        return None

    def shown(self):
        """Every element shown now, in the tree's order."""
        if self.app is None:
            self.app = self.application()
            if self.app is None:
                return []
        # Names change as the host's state changes: ask afresh each time.
        self.app.clear_cache()
        out = []

        def walk(accessible, parent):
            try:
                states = accessible.get_state_set()
                if not states.contains(Atspi.StateType.SHOWING):
                    return
                node = Node(accessible, accessible.get_role_name(), accessible.get_name(), states, parent)
                count = accessible.get_child_count()
            except GLib.Error:
                return  # gone while looked at
            out.append(node)
            for i in range(count):
                child = accessible.get_child_at_index(i)
                if child is not None:
                    walk(child, node)

        walk(self.app, None)
        return out

    def find(self, role, name=None, text=None, within=None):
        found = []
        for node in self.shown():
            if node.role != role or (name is not None and node.name != name):
                continue
            if within is not None and node.inside(within) is None:
                continue
            try:
                if text is not None and node.text() != text:
                    continue
            except GLib.Error:
                continue
            found.append(node)
        return found

    def one(self, role, name=None, text=None, within=None):
        found = self.find(role, name, text, within)
        return found[0] if len(found) == 1 else None

    def describe(self):
        lines = []
        for node in self.shown():
            depth = 0
            parent = node.parent
            while parent:
                depth += 1
                parent = parent.parent
            extra = ""
            try:
                if node.role == "text":
                    extra = f" text={node.text()!r}"
            except GLib.Error:
                pass
            lines.append("  " * depth + f"[{node.role}] {node.name!r}{extra}")
        return "\n".join(lines)


def card_buttons(screen, field):
    """The play and pause buttons of the cut card whose name field is
    `field`: they carry icons, no names, so they are found by their place,
    the first row under the field, play at its left edge."""
    top = field.box()
    below = [(node, node.box()) for node in screen.find("push button", "")]
    below = [(node, box) for node, box in below if box.y >= top.y + top.height]
    play = min(((node, box) for node, box in below if abs(box.x - top.x) <= 4), key=lambda pair: pair[1].y,
               default=None)
    if play is None:
        fail("the cut card has no play button under its name")
    row = [(node, box) for node, box in below if abs(box.y - play[1].y) <= 4 and box.x > play[1].x]
    if not row:
        fail("the cut card has no pause button beside its play button")
    return play[0], min(row, key=lambda pair: pair[1].x)[0]


def keys(text=None, keysym=None, times=1):
    for _ in range(times):
        if text is not None:
            Atspi.generate_keyboard_event(0, text, Atspi.KeySynthType.STRING)
        else:
            Atspi.generate_keyboard_event(keysym, None, Atspi.KeySynthType.SYM)


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("message", _ClientMessage), ("pad", ctypes.c_long * 24)]


def close_windows(display, pid):
    """Asks every window of `pid` to close, as a window manager's close button
    does (WM_DELETE_WINDOW); the number of windows asked."""
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                     ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    x.XGetWMProtocols.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                  ctypes.POINTER(ctypes.c_int)]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_Event)]
    x.XFree.argtypes = [ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x.XOpenDisplay(display.encode())
    if not connection:
        fail(f"display {display} did not open")
    try:
        wm_pid = x.XInternAtom(connection, b"_NET_WM_PID", 0)
        wm_protocols = x.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        wm_delete = x.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        root_out, parent_out = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        x.XQueryTree(connection, x.XDefaultRootWindow(connection), ctypes.byref(root_out), ctypes.byref(parent_out),
                     ctypes.byref(children), ctypes.byref(count))
        asked = 0
        for i in range(count.value):
            window = children[i]
            kind, size, items, left = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
            value = ctypes.c_void_p()
            x.XGetWindowProperty(connection, window, wm_pid, 0, 1, 0, 6, ctypes.byref(kind), ctypes.byref(size),
                                 ctypes.byref(items), ctypes.byref(left), ctypes.byref(value))
            owner = ctypes.cast(value, ctypes.POINTER(ctypes.c_ulong))[0] if value and items.value else None
            if value:
                x.XFree(value)
            protocols, known = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_int()
            closable = False
            if x.XGetWMProtocols(connection, window, ctypes.byref(protocols), ctypes.byref(known)):
                closable = any(protocols[k] == wm_delete for k in range(known.value))
                x.XFree(protocols)
            if owner != pid or not closable:
                continue
            event = _Event()
            event.message.type = 33  # ClientMessage
            event.message.window = window
            event.message.message_type = wm_protocols
            event.message.format = 32
            event.message.data[0] = wm_delete
            x.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
            asked += 1
        if children:
            x.XFree(children)
        x.XFlush(connection)
        return asked
    finally:
        x.XCloseDisplay(connection)


def make_song(path, seconds, frequency):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["sox", "-n", "-r", "22050", "-c", "1", path, "synth", str(seconds), "sine", str(frequency)],
                   check=True)


class Device:
    """The device's screen, its session bus and its accessibility bus."""

    def __init__(self, root):
        self.processes = []
        self.display = None
        # A display number of its own, held by Xvfb's lock file. Left to
        # itself (-displayfd alone) Xvfb takes the lowest number whose socket
        # it can make, and in a network namespace of its own that is one
        # another screen on this machine already uses.
        for attempt in range(40):
            number = 200 + (os.getpid() + 17 * attempt) % 700
            if os.path.exists(f"/tmp/.X{number}-lock"):
                continue
            read_end, write_end = os.pipe()
            xvfb = subprocess.Popen(
                ["Xvfb", f":{number}", "-displayfd", str(write_end), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
                 "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
            os.close(write_end)
            with os.fdopen(read_end) as f:
                ready = f.readline().strip()
            if ready == str(number):
                self.processes.append(xvfb)
                self.display = f":{number}"
                break
            xvfb.wait()  # the number was taken after all
        if not self.display:
            fail("Xvfb found no free display")
        os.environ["DISPLAY"] = self.display
        # The session bus the accessibility bus is found through; its services
        # (the accessibility bus and its registry) start with this display.
        bus = os.path.join(root, "session-bus")
        # The accessibility bus keeps its socket in the runtime folder, named
        # after the display: a folder of this device's own.
        runtime = os.path.join(root, "device-runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        self.processes.append(subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--address=unix:path={bus}", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent))
        address = self.processes[-1].stdout.readline().decode().strip()
        if not address:
            fail("the session bus did not start")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        # Asking for the desktop starts the accessibility bus; Qt joins it only
        # when it runs before the program starts.
        wait_for("the accessibility bus", lambda: Atspi.get_desktop(0).get_child_count() >= 0)

    def screenshot(self, path):
        subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-video_size",
                        f"{SCREEN[0]}x{SCREEN[1]}", "-i", self.display, "-frames:v", "1", path],
                       stdin=subprocess.DEVNULL, timeout=30, check=False)

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()


class Rig:
    """The host, the device's screen and the remote program of one road."""

    def __init__(self, args, root, shots):
        self.program = os.path.abspath(args.program)
        self.root = root
        self.shots = shots
        self.host = Host(args.host_address)
        self.host_prefix = ("ip", "netns", "exec", args.host_ns)
        self.device = None
        self.remote = None
        self.screen = None
        self.players = []
        self.step = Steps(self, shots)

        # The host: three teams with a song and a cut each.
        teams = []
        frequencies = {"a": 330, "b": 440, "c": 550}
        for team_id in frequencies:
            track = f"teams/{team_id}/main/song.wav"
            teams.append({"id": team_id, "name": f"Team {team_id.upper()}", "track": track,
                          "segments": [{"name": f"Intro {team_id.upper()}", "start": 0, "end": 15}]})
        self.host_program = Program(root, "host", {"tvn_app_mode": "player", "tvn_host_name": HOST_NAME},
                                    {"teams": teams, "currentId": "a"})
        for team in teams:
            make_song(self.host_program.data("library", team["track"]), 20, frequencies[team["id"]])

    def start_host(self):
        self.host_program.start(self.program, {"QT_QPA_PLATFORM": "offscreen"}, self.host_prefix)
        wait_for("the host to serve its teams", lambda: len(self.host.json("/api/state").get("teams", [])) == 3, 60)

    def start_remote(self, preferences):
        """Starts the program in remote mode on the device's screen; the first
        start makes the device's folders with `preferences`, later ones set
        them in the folders the program has used."""
        if self.device is None:
            self.device = Device(self.root)
        if self.remote is None:
            self.remote = Program(self.root, "device", {"tvn_app_mode": "remote", **preferences})
        else:
            for key, value in {"tvn_app_mode": "remote", **preferences}.items():
                self.remote.set_preference(key, value)
        # A real window on the device's screen, which tells the accessibility bus what it shows.
        self.remote.start(self.program, {"QT_QPA_PLATFORM": "xcb", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                                         "DISPLAY": self.device.display,
                                         "DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"]})
        self.screen = Screen(self.remote.process.pid)
        return self.screen

    def close_remote(self):
        """Closes the remote's window as a coach would; the program ends by itself."""
        if close_windows(self.device.display, self.remote.process.pid) < 1:
            fail("the remote has no window to close")
        try:
            code = self.remote.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            fail("the remote did not end when its window was closed")
        if code != 0:
            fail(f"the remote ended with {code}")

    def take_two_of_three(self):
        """Answers the download offer with Teams A and C; their songs come onto the device."""
        screen = self.screen
        boxes = wait_for("the download offer with three teams", lambda: len(screen.find("check box", within="dialog")) == 3
                         and screen.one("push button", "Auswahl laden", within="dialog")
                         and screen.find("check box", within="dialog"), 60)
        self.step.shot("download-offer")
        if not all(box.has(Atspi.StateType.CHECKED) for box in boxes):
            fail("the offer does not start with every team chosen")
        boxes[1].click()
        wait_for("Team B to be left out", lambda: [b.has(Atspi.StateType.CHECKED)
                                                    for b in screen.find("check box", within="dialog")]
                 == [True, False, True])
        screen.one("push button", "Auswahl laden", within="dialog").click()
        song = "library/teams/{}/main/song.wav"
        wait_for("Teams A and C on the device",
                 lambda: all(os.path.exists(self.remote.data(song.format(t))) for t in "ac"), 60)
        for team_id in "ac":
            with open(self.remote.data(song.format(team_id)), "rb") as mine, \
                    open(self.host_program.data(song.format(team_id)), "rb") as theirs:
                if mine.read() != theirs.read():
                    fail(f"the song of team {team_id} differs from the host's")
        if os.path.exists(self.remote.data(song.format("b"))):
            fail("Team B came onto the device")
        wait_for("the offer to close", lambda: not screen.find("dialog"))

    def finish(self, failure):
        if failure is not None and self.device and self.remote and self.remote.process:
            try:
                self.device.screenshot(os.path.join(self.shots, "failure.png"))
                print("--- the remote's screen:\n" + Screen(self.remote.process.pid).describe(), file=sys.stderr)
            except Exception as error:  # noqa: BLE001 - the failure itself is the report
                print(f"(no screen: {error})", file=sys.stderr)
        runs = [("remote", self.remote), ("host", self.host_program)] + self.players
        for _, program_run in runs:
            if program_run:
                program_run.kill(signal.SIGKILL)
        if self.device:
            self.device.close()
        for name, program_run in runs:
            if program_run and os.path.exists(program_run.log_path):
                shutil.copyfile(program_run.log_path, os.path.join(self.shots, f"{name}.log"))
        if failure is None:
            for name, program_run in runs:
                warnings = [line for line in (program_run.log() if program_run else "").splitlines()
                            if QML_WARNING.search(line)]
                if warnings:
                    fail(f"the {name} program warned:\n" + "\n".join(warnings[:20]))


def road_connect(rig):
    """A first connection: name, offer, commands both ways, a lost and a returning host."""
    host, step = rig.host, rig.step
    rig.start_host()
    # The device: remote mode, the host's address stored, no name yet.
    screen = rig.start_remote({"tvn_remote_last_server_url": host.base})

    # 1. The name dialog comes first, with its field focused; nothing reaches the host before it is answered.
    step("name dialog")
    field = wait_for("the name dialog with its field focused", lambda: screen.one("dialog") and
                     screen.one("push button", "Speichern", within="dialog") and
                     next((n for n in screen.find("text", within="dialog") if n.has(Atspi.StateType.FOCUSED)),
                          None), 60)
    if host.json("/api/remotes").get("remotes"):
        fail("the host saw the remote before it had a name")
    keys(text=REMOTE_NAME)
    wait_for("the name typed", lambda: field.text() == REMOTE_NAME)
    step.shot("name-typed")
    screen.one("push button", "Speichern", within="dialog").click()

    # 2. The host lists the remote under that name, online, with an id of its own.
    step("listed at the host")
    wait_for("the host to list the remote", lambda: (host.remote(REMOTE_NAME) or {}).get("online"))
    row = host.remote(REMOTE_NAME)
    if not re.fullmatch(r"linux-[0-9a-z]{8}", row.get("id", "")):
        fail(f"the remote's id is {row.get('id')!r}")
    if f"tvn_remote_name={REMOTE_NAME}" not in rig.remote.preferences():
        fail("the name was not stored on the device")

    # 3. The download offer: two of the host's three teams are taken, with their songs.
    step("download offer")
    rig.take_two_of_three()

    # 4. Commands from the remote: the current cut played and paused with
    # the buttons of its card, then renamed in its field, as typed.
    step("cut played from the remote")
    # A phone shows one panel at a time: the cuts are behind their tab.
    if screen.one("push button", "Cuts"):
        screen.one("push button", "Cuts").click()
    cut = wait_for("the current cut's name on the remote", lambda: screen.one("text", text="Intro A"))
    play, pause = card_buttons(screen, cut)
    play.click()
    wait_for("the host to play the cut", lambda: host.json("/api/state").get("mainPlaying") is True)
    step.shot("playing")
    pause.click()
    wait_for("the host to stop", lambda: host.json("/api/state").get("mainPlaying") is False)

    step("cut renamed on the remote")
    cut.click()
    wait_for("the cut's field focused", lambda: screen.one("text", text="Intro A").has(Atspi.StateType.FOCUSED))
    keys(keysym=KEY_END)
    keys(keysym=KEY_BACKSPACE, times=len("Intro A"))
    keys(text="Anfang")
    wait_for("the new name typed", lambda: screen.one("text", text="Anfang"))
    keys(keysym=KEY_RETURN)
    wait_for("the host to take the new cut name", lambda: host.team("a")["segments"][0]["name"] == "Anfang")

    # 5. The host's own changes reach the remote's screen.
    step("host's changes shown")
    host.command("update_segment", teamId="a", index=0, name="Pyramide")
    wait_for("the host's cut name on the remote", lambda: screen.one("text", text="Pyramide"))
    # The host picks a team the device does not keep: the remote shows it as the current team.
    host.command("select_team", id="b")
    wait_for("Team B's cut on the remote", lambda: screen.one("text", text="Intro B"))
    step.shot("host-changes")
    no_offer_again(screen)

    # 6. The host dies: the remote says so and keeps its screens. A
    # landscape screen names the host while it answers; a phone's shows
    # the line only while it does not.
    step("host gone")
    lost = "Momentan keine Verbindung zum Server"
    landscape = SCREEN[0] > SCREEN[1]
    if landscape:
        wait_for("the remote to show its host", lambda: screen.one("label", f"Verbunden mit {HOST_NAME}"))
    elif screen.find("label", lost):
        fail("a phone connected to its host says it has none")
    rig.host_program.kill(signal.SIGKILL)
    wait_for("the remote to show that the host is gone", lambda: screen.one("label", lost))
    if not screen.one("text", text="Intro B"):
        fail("the remote dropped its screens when the host went away")
    step.shot("host-gone")

    # 7. The host is back: the remote reconnects by itself, and the host lists it again.
    step("host back")
    rig.host_program.start(rig.program, {"QT_QPA_PLATFORM": "offscreen"}, rig.host_prefix)
    wait_for("the remote to reconnect", lambda: not screen.find("label", lost) and (
        not landscape or screen.one("label", f"Verbunden mit {HOST_NAME}")), 60)
    wait_for("the host to list the remote again", lambda: (host.remote(REMOTE_NAME) or {}).get("online"))
    if host.remote(REMOTE_NAME)["id"] != row["id"]:
        fail("the remote came back under another id")
    step.shot("host-back")

    # 8. The window is closed: the program ends and the host sees the remote leave.
    step("window closed")
    rig.close_remote()
    wait_for("the host to see the remote leave", lambda: host.remote(REMOTE_NAME).get("online") is False)
    # A remote that only fell silent stays online for the host's window
    # after its last heartbeat; one that said goodbye goes at once.
    if time.time() - host.remote(REMOTE_NAME)["lastSeen"] >= HOST_ONLINE_WINDOW:
        fail("the remote fell silent instead of telling the host that it leaves")


def no_offer_again(screen):
    # The device already holds every file its teams play: an edit reaches its
    # copy by itself and must not bring the full-screen download offer back.
    if screen.one("push button", "Später", within="dialog"):
        fail("the download offer came back after an edit of teams the device already holds")


class Steps:
    """Names each step on the output and keeps a screenshot of it."""

    def __init__(self, rig, shots):
        self.rig = rig
        self.shots = shots
        self.count = 0
        self.started = time.monotonic()

    def __call__(self, name):
        self.count += 1
        print(f"[{time.monotonic() - self.started:6.1f}s] {self.count}. {name}", flush=True)

    def shot(self, name):
        self.rig.device.screenshot(os.path.join(self.shots, f"{self.count}-{name}.png"))


class FailFirstUpload:
    """The host behind a relay on the device's loopback that answers the
    first team package upload with 500 itself and passes everything else on."""

    def __init__(self, upstream):
        self.uploads = 0
        self.reads = 0
        self.lock = threading.Lock()
        relay = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                self.relay()

            def do_POST(self):
                self.relay()

            def answer(self, status, headers, body):
                self.send_response(status)
                for key, value in headers:
                    if key.lower() not in ("connection", "transfer-encoding", "content-length"):
                        self.send_header(key, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def relay(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else None
                with relay.lock:
                    if self.path.startswith("/api/state") or self.path.startswith("/api/poll"):
                        relay.reads += 1
                    upload = self.command == "POST" and self.path.startswith("/api/team_package_import")
                    if upload:
                        relay.uploads += 1
                    refuse = upload and relay.uploads == 1
                if refuse:
                    self.answer(500, [("Content-Type", "application/json")], b'{"ok":false,"error":"disk full"}')
                    return
                headers = {key: value for key, value in self.headers.items()
                           if key.lower() not in ("host", "connection", "content-length", "transfer-encoding")}
                request = urllib.request.Request(upstream + self.path, data=body, method=self.command, headers=headers)
                try:
                    with NO_PROXY.open(request, timeout=60) as reply:
                        self.answer(reply.status, reply.headers.items(), reply.read())
                except urllib.error.HTTPError as error:
                    self.answer(error.code, error.headers.items(), error.read())
                except OSError:
                    self.answer(502, [], b"")

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"

    def count(self):
        with self.lock:
            return self.uploads, self.reads

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def road_standalone(rig):
    """The device's copy: two teams taken, a cut added on the device in player
    mode while the host is away, an upload the host's side refuses once; the
    edit stays on the device, is offered again at the next start, and the
    second upload reaches the host."""
    host, step = rig.host, rig.step
    rig.start_host()

    step("two of three teams onto the device")
    screen = rig.start_remote({"tvn_remote_last_server_url": host.base, "tvn_remote_name": REMOTE_NAME})
    rig.take_two_of_three()
    rig.close_remote()

    # The host is away; the device plays by itself and a cut is added there,
    # through player mode's own HTTP routes as its own remote would.
    step("cut added on the device in player mode")
    rig.host_program.kill(signal.SIGKILL)
    player = rig.remote
    player.set_preference("tvn_app_mode", "player")
    player.start(rig.program, {"QT_QPA_PLATFORM": "offscreen"})
    rig.players.append(("player", player))
    device = Host("127.0.0.1")
    wait_for("player mode to show the device's two teams",
             lambda: sorted(t["id"] for t in device.json("/api/state").get("teams", [])) == ["a", "c"], 60)
    device.command("add_segment", teamId="a")
    wait_for("the new cut in player mode", lambda: len(device.team("a")["segments"]) == 2)
    device.command("update_segment", teamId="a", index=1, name=DEVICE_CUT, start=2, end=4)
    wait_for("the cut's name and end in player mode", lambda: device.team("a")["segments"][1].get("name") == DEVICE_CUT)
    # Player mode keeps its saves in the preferences remote mode reads.
    wait_for("the edit saved for remote mode", lambda: player.stored_cut("a", DEVICE_CUT))
    player.kill(signal.SIGTERM)
    rig.players.remove(("player", player))

    # The host is back, behind a relay that refuses the first upload.
    step("upload refused once")
    rig.start_host()
    relay = FailFirstUpload(host.base)
    try:
        for attempt in (1, 2):
            screen = rig.start_remote({"tvn_remote_last_server_url": relay.base})
            ask = wait_for(f"the upload offer ({attempt})", lambda: screen.one("dialog") and
                           screen.one("push button", "Auf Server übertragen", within="dialog"), 60)
            step.shot(f"upload-offer-{attempt}")
            ask.click()
            wait_for(f"upload {attempt} to go out", lambda: relay.count()[0] == attempt)
            if attempt == 1:
                # The connection goes on polling; the device keeps its edit through those polls.
                reads = relay.count()[1]
                wait_for("the remote to poll on", lambda: relay.count()[1] >= reads + 3)
                if not rig.remote.stored_cut("a", DEVICE_CUT):
                    fail("the device lost its edit after the refused upload")
                if any(cut.get("name") == DEVICE_CUT for cut in host.team("a")["segments"]):
                    fail("the refused upload reached the host")
                step("edit offered again at the next start")
                rig.close_remote()
        step("second upload at the host")
        wait_for("the device's cut at the host",
                 lambda: any(cut.get("name") == DEVICE_CUT for cut in host.team("a")["segments"]))

        # The host picks the team the device does not keep: the remote shows it as the host's current team.
        step("host's current team shown")
        no_offer_again(screen)
        host.command("select_team", id="b")
        if screen.one("push button", "Cuts"):
            screen.one("push button", "Cuts").click()
        wait_for("Team B's cut on the remote", lambda: screen.one("text", text="Intro B"))
        step.shot("host-current-team")
        rig.close_remote()
    finally:
        relay.close()


ROADS = {"connect": road_connect, "standalone": road_standalone}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host-ns", required=True)
    parser.add_argument("--host-address", required=True)
    parser.add_argument("--screen", default="1280x800", help="the device's screen, WIDTHxHEIGHT")
    parser.add_argument("--road", default="connect", choices=sorted(ROADS))
    parser.add_argument("program")
    parser.add_argument("shots")
    args = parser.parse_args()
    SCREEN[:] = [int(side) for side in args.screen.split("x")]
    os.makedirs(args.shots, exist_ok=True)
    # Only this run's pictures and logs stay beside each other.
    for name in os.listdir(args.shots):
        if name.endswith((".png", ".log")):
            os.remove(os.path.join(args.shots, name))
    root = tempfile.mkdtemp(prefix="tvn-remote-blackbox-")
    try:
        rig = Rig(args, root, args.shots)
        failure = None
        try:
            ROADS[args.road](rig)
        except Failure as error:
            failure = error
        rig.finish(failure)
        if failure is not None:
            raise failure
    except Failure as failure:
        print(f"FAIL: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("the remote program took every step")
    return 0


if __name__ == "__main__":
    sys.exit(main())
