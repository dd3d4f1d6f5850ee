"""A virtual X display with a window manager for the launcher window tests, and the small steps
they take on it: starting the window from a game folder, finding it, reading its size, clicking
in it and taking pictures of it.

The launcher is started from a copy in a temporary game folder, with a home of its own, so the
tests touch nothing of the user's. Exit 77 (skipped) only when no X server can be started.
"""
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

TITLE = "WoW Frostmarch Launcher"
SKIP = 77
# Seconds a wait may take before the test fails. A wait ends as soon as its condition holds; this
# only bounds a launcher that never gets there, on a machine that may be busy with a build.
PATIENCE = 60


def fail(message):
    print("FAIL: " + message, flush=True)
    sys.exit(1)


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def run(command, env, check=True):
    return subprocess.run(command, env=env, check=check, capture_output=True, text=True, timeout=30)


def start_x_server(env):
    """Xvfb on the first free display, which it picks itself (-displayfd): it also clears the locks
    that killed servers leave behind, which a search by lock files would take as displays in use."""
    if shutil.which("Xvfb") is None:
        print("SKIP: Xvfb is not installed, so no X server can be started", flush=True)
        sys.exit(SKIP)
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x900x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        ready, _, _ = select.select([numbers], [], [], 20)
        number = numbers.readline().strip() if ready else ""
    if number.isdigit():
        env["DISPLAY"] = ":" + number
        return server
    server.kill()
    server.wait()
    print("SKIP: no X server could be started (Xvfb named no display)", flush=True)
    sys.exit(SKIP)


class XSession:
    """A temporary home, an X server with openbox, and the processes started in them; close() ends
    them all and removes the home."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="frostmarch-window-")
        self.env = dict(os.environ)
        for name, sub in [("HOME", "home"), ("XDG_CONFIG_HOME", "home/.config"), ("XDG_DATA_HOME", "home/.local/share"),
                          ("XDG_CACHE_HOME", "home/.cache")]:
            self.env[name] = os.path.join(self.root, sub)
            os.makedirs(self.env[name], exist_ok=True)
        # Xvfb has no GPU buffers to share with the web process.
        self.env["WEBKIT_DISABLE_DMABUF_RENDERER"] = "1"
        self.env.pop("WOW_LAUNCHER_CDN", None)
        self.env.pop("WOW_LAUNCHER_REALMLIST", None)
        self.started = []

    def start_display(self):
        self.started.append(start_x_server(self.env))
        self.started.append(subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL))
        # A window that appears before the window manager runs may keep its first size and place,
        # not the maximised state the launcher asks for.
        wait_for(self.window_manager_running, PATIENCE, "the window manager")

    def window_manager_running(self):
        shown = run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], self.env, check=False).stdout
        return "window id" in shown

    def make_game_folder(self, launcher, cdn_base_url, files):
        """A game folder holding a copy of the launcher, a config.json naming the CDN, and `files`
        (relative path -> text)."""
        game = os.path.join(self.root, "game")
        for name, text in files.items():
            path = os.path.join(game, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", newline="") as f:
                f.write(text)
        os.makedirs(game, exist_ok=True)
        shutil.copy2(launcher, game)
        with open(os.path.join(game, "config.json"), "w") as config:
            json.dump({"cdnBaseUrl": cdn_base_url}, config)
        return game

    def start_window(self, game, launcher):
        window = subprocess.Popen([os.path.join(game, os.path.basename(launcher))], cwd=self.root, env=self.env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.started.append(window)
        return window

    def wait_for_page(self, seconds=60):
        """Waits for the window and its page (the empty web view is one colour); the window's id."""
        wait_for(lambda: self.window_ids(), seconds, "the launcher window")
        wait_for(lambda: self.colours_in(self.window_ids()[0]) > 1000, seconds, "the page to appear")
        return self.window_ids()[0]

    def window_ids(self):
        return run(["xdotool", "search", "--onlyvisible", "--name", "^" + TITLE + "$"], self.env,
                   check=False).stdout.split()

    def colours_in(self, window_id):
        counted = subprocess.run(f"import -window {window_id} -resize 25% png:- | convert png:- -format %k info:",
                                 shell=True, env=self.env, capture_output=True, text=True, timeout=30)
        return int(counted.stdout) if counted.returncode == 0 and counted.stdout.isdigit() else 0

    def window_size(self, window_id):
        info = run(["xwininfo", "-id", window_id], self.env, check=False).stdout
        fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
        try:
            return int(fields.get("Width", "0")), int(fields.get("Height", "0"))
        except ValueError:
            return 0, 0

    def colour_at(self, window_id, x, y):
        """The average (red, green, blue) of the 9x9 pixels around x, y of the window, or None."""
        shown = subprocess.run(f"import -window {window_id} -crop 9x9+{x - 4}+{y - 4} png:- | "
                               "convert png:- -scale '1x1!' -depth 8 txt:-",
                               shell=True, env=self.env, capture_output=True, text=True, timeout=30)
        for line in shown.stdout.splitlines():
            if line.startswith("0,0:") and "(" in line:
                values = line.split("(", 1)[1].split(")", 1)[0].split(",")
                return tuple(int(float(v)) for v in values[:3])
        return None

    def click(self, window_id, x, y):
        run(["xdotool", "mousemove", "--window", window_id, str(x), str(y), "click", "1"], self.env)
        time.sleep(0.5)

    def screenshot(self, path):
        run(["import", "-window", "root", path], self.env)
        print("screenshot: " + path, flush=True)

    def close(self):
        for process in reversed(self.started):
            if process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(self.root, ignore_errors=True)
