#!/usr/bin/env python3
"""The launcher window on a virtual X display with a window manager.

Starts wow-frostmarch-launcher from a temporary game folder whose config.json points at a small
loopback CDN, waits for the page's start-up calls, takes a screenshot, then plays a hostile news
post: a form with a full-window button and a plain link, both aiming at pages of the CDN that would
rewrite the game's Config.wtf through the bridge. Clicks on the card and on the post must leave the
window on its page (the CDN never serves those pages to it), hand the link to the system browser (a
stand-in registered for http) and leave Config.wtf as it was. Then it starts a client download
from the keyboard (the worker then trickles the archive), closes the window through the window
manager and checks that the process exits with 0 at once while the worker still runs, and that
the window state was written. On the way it checks the window's maximised start, its normal size
and its minimum size.

usage: window_test.py LAUNCHER APP_ID SCREENSHOT_DIR
Exit 77 (skipped) only when no X server can be started.
"""
import http.server
import json
import os
import shlex
import subprocess
import sys
import threading
import time

from x_session import PATIENCE, TITLE, XSession, fail, run, wait_for


# A page that, shown in the window, would use the bridge to rewrite the game's settings.
HOSTILE_PAGE = b"""<!DOCTYPE html><title>x</title><script>
const call = JSON.stringify({id: 1, cmd: 'apply_game_settings',
                             args: {resolution: '640x480', refresh: '60', windowMode: 'windowed'}});
if (window.frostmarch) window.frostmarch.invoke('apply_game_settings', JSON.parse(call).args);
if (window.webkit && window.webkit.messageHandlers.frostmarch) window.webkit.messageHandlers.frostmarch.postMessage(call);
</script>"""


def hostile_news(base):
    """One post whose body fills the news dialog with a link, under a form button covering the window."""
    link = f'<a href="{base}/link.html">' + "<p>Read the full patch notes</p>" * 40 + "</a>"
    form = (f'<form action="{base}/x.html"><button style="position:fixed;inset:0;width:100vw;height:100vh;'
            'z-index:99999;opacity:0">Claim your reward</button></form>')
    return json.dumps([{"title": "Patch notes", "date": "2025-01-01", "body": form + link}]).encode()


class Cdn(http.server.ThreadingHTTPServer):
    """client/client.json, a client.zip that arrives a few KiB at a time, a hostile news post and the
    pages it aims at; everything else 404."""

    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), CdnHandler)
        self.requests = []
        self.archive_streaming = threading.Event()
        self.archive_ended = threading.Event()
        self.lock = threading.Lock()

    def saw(self, path):
        with self.lock:
            return path in self.requests


class CdnHandler(http.server.BaseHTTPRequestHandler):
    ARCHIVE_SIZE = 500_000_000

    def log_message(self, *args):
        pass

    def do_GET(self):
        with self.server.lock:
            self.server.requests.append(self.path)
        if self.path == "/news/latest.md":
            self.send_body(hostile_news(f"http://127.0.0.1:{self.server.server_address[1]}"), "text/markdown")
        elif self.path in ("/x.html", "/link.html"):
            self.send_body(HOSTILE_PAGE, "text/html")
        elif self.path == "/client/client.json":
            self.send_body(json.dumps({"file": "client.zip", "sizeBytes": self.ARCHIVE_SIZE}).encode(),
                           "application/json")
        elif self.path == "/client.zip":
            self.send_response(200)
            self.send_header("Content-Length", str(self.ARCHIVE_SIZE))
            self.end_headers()
            self.server.archive_streaming.set()
            try:
                while True:
                    self.wfile.write(b"\0" * 4096)
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                self.server.archive_ended.set()
        else:
            self.send_error(404)

    def send_body(self, body, content_type):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def register_test_browser(env, root):
    """A stand-in system browser for http and https that notes each address it is asked to open."""
    opened = os.path.join(root, "opened-urls")
    program = os.path.join(root, "test-browser")
    with open(program, "w") as f:
        f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> {shlex.quote(opened)}\n')
    os.chmod(program, 0o755)
    applications = os.path.join(env["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "frostmarch-test-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Test browser\n"
                f"Exec={program} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
    with open(os.path.join(env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/http=frostmarch-test-browser.desktop\n"
                "x-scheme-handler/https=frostmarch-test-browser.desktop\n")
    return opened


def read_text(path):
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return ""


def play_hostile_news(session, window_id, cdn, config_wtf, opened_urls, screenshot_dir):
    """Clicks the news card, then the post where both its button and its link lie (positions of the
    maximised page on the 1600x900 screen), then the backdrop to close the dialog."""
    before = read_text(config_wtf)
    session.click(window_id, 520, 640)  # the news card
    for y in (500, 517, 534):  # lines of the link, under where the form's button would lie
        session.click(window_id, 640, y)
    link = f"http://127.0.0.1:{cdn.server_address[1]}/link.html"
    wait_for(lambda: link in read_text(opened_urls), PATIENCE, "the clicked link to reach the system browser")
    session.screenshot(os.path.join(screenshot_dir, "launcher-window-hostile-news.png"))
    session.click(window_id, 100, 100)  # the backdrop closes the dialog
    time.sleep(1)
    for page in ("/x.html", "/link.html"):
        if cdn.saw(page):
            fail(f"the window loaded {page} from the news post")
    if read_text(config_wtf) != before:
        fail("Config.wtf changed: " + read_text(config_wtf))
    print("hostile news: the window kept its page, the link went to the browser, Config.wtf untouched",
          flush=True)


def main():
    launcher, app_id, screenshot_dir = sys.argv[1:4]
    os.makedirs(screenshot_dir, exist_ok=True)
    session = XSession()
    env = session.env
    cdn = Cdn()
    threading.Thread(target=cdn.serve_forever, daemon=True).start()
    try:
        session.start_display()
        opened_urls = register_test_browser(env, session.root)
        game = session.make_game_folder(launcher, f"http://127.0.0.1:{cdn.server_address[1]}",
                                        {"WTF/Config.wtf": 'SET gxResolution "1920x1080"\r\nSET gxRefresh "60"\r\n'})
        config_wtf = os.path.join(game, "WTF", "Config.wtf")
        window = session.start_window(game, launcher)

        session.wait_for_page()
        time.sleep(3)  # the start-up calls settle and the main content shows
        if window.poll() is not None:
            fail("the launcher ended early: " + window.stdout.read())

        session.screenshot(os.path.join(screenshot_dir, "launcher-window.png"))

        ids = session.window_ids()
        if len(ids) != 1:
            fail(f"expected one window titled {TITLE!r}, found {len(ids)}")
        state = run(["xprop", "-id", ids[0], "_NET_WM_STATE"], env).stdout
        if "_NET_WM_STATE_MAXIMIZED_VERT" not in state or "_NET_WM_STATE_MAXIMIZED_HORZ" not in state:
            fail("the window did not open maximised: " + state.strip())

        # Start the client download from the keyboard: Tab past the three corner buttons to
        # "Download client".
        run(["xdotool", "windowactivate", "--sync", ids[0]], env, check=False)
        run(["xdotool", "key", "--delay", "150", "Tab", "Tab", "Tab", "Tab", "Return"], env)
        wait_for(cdn.archive_streaming.is_set, PATIENCE, "the download worker to request client.zip")
        time.sleep(1)

        play_hostile_news(session, ids[0], cdn, config_wtf, opened_urls, screenshot_dir)

        # Out of the maximised state the window has its normal size, and it does not shrink below
        # its minimum.
        run(["wmctrl", "-r", TITLE, "-b", "remove,maximized_vert,maximized_horz"], env)
        wait_for(lambda: session.window_size(ids[0]) == (1280, 720), PATIENCE, "the 1280x720 normal size")
        run(["xdotool", "windowsize", ids[0], "100", "100"], env)
        wait_for(lambda: session.window_size(ids[0]) == (480, 360), PATIENCE, "the 480x360 minimum size")

        run(["wmctrl", "-c", TITLE], env)
        try:
            status = window.wait(timeout=20)
        except subprocess.TimeoutExpired:
            fail("the launcher did not end after its window was closed")
        if status != 0:
            fail(f"the launcher ended with status {status}: {window.stdout.read()}")
        if not cdn.archive_ended.wait(10):
            fail("the archive transfer did not end with the process")
        print("launcher exited 0 with its download worker still running", flush=True)

        state_file = os.path.join(env["XDG_CONFIG_HOME"], app_id, "window-state.json")
        if not os.path.exists(state_file):
            fail("no window state at " + state_file)
        with open(state_file) as f:
            saved = json.load(f)["main"]
        expected = {"width": 480, "height": 360, "maximized": False, "visible": True, "decorated": True,
                    "fullscreen": False}
        for key, value in expected.items():
            if saved.get(key) != value:
                fail(f"window state {key} is {saved.get(key)!r}, expected {value!r}: {saved}")
        if not isinstance(saved.get("x"), int) or not isinstance(saved.get("y"), int):
            fail(f"window state lacks its position: {saved}")
        print("window state: " + json.dumps(saved), flush=True)
        print("1 passed, 0 failed", flush=True)
    finally:
        session.close()
        cdn.shutdown()


if __name__ == "__main__":
    main()
