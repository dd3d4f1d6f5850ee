#!/usr/bin/env python3
"""The launcher window against a CDN that accepts connections and never answers.

Starts wow-frostmarch-launcher under Xvfb from an installed game folder whose config.json points at
a loopback listener that never sends a byte, so the start-up calls (get_app_info asks for the
patch list, get_news for the news) wait for their 30-second time-outs. Meanwhile the page must be
usable: a screenshot shows the loading state (the buttons that need the info report waiting,
with their reason), the settings dialog opens from the gear and "Apply game settings" rewrites
Config.wtf, all while the start-up calls still wait. Closing the window then ends the process at
once, without waiting for those calls.

usage: silent_cdn_window_test.py LAUNCHER SCREENSHOT_DIR
Exit 77 (skipped) only when no X server can be started.
"""
import os
import socket
import subprocess
import sys
import threading
import time

from x_session import PATIENCE, TITLE, XSession, fail, run, wait_for

# A closed window must not wait for the start-up calls, which wait 30 s for a silent CDN: the
# launcher ends well before then, with room for a busy machine.
PROMPT_EXIT = 10

# Where the page puts the gear and the settings dialog's apply button in the maximised window on
# the 1600x900 screen (the apply button's point lies in its left padding, clear of its dark label).
GEAR = (1558, 39)
APPLY = (585, 402)

# Only the resolution: applying the dialog writes the other three settings beside it.
CONFIG_WTF = 'SET gxResolution "1024x768"\r\n'


class SilentCdn:
    """Accepts every connection on a loopback port and never sends anything."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.connections = []
        self.closing = False
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        self.listener.settimeout(0.1)
        while not self.closing:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                continue
            self.connections.append(connection)

    def base_url(self):
        return f"http://127.0.0.1:{self.listener.getsockname()[1]}"

    def waiting_calls(self):
        """Connections the launcher still holds open, waiting for an answer."""
        waiting = 0
        for connection in self.connections:
            try:
                connection.setblocking(False)
                if connection.recv(1, socket.MSG_PEEK) != b"":
                    waiting += 1
            except BlockingIOError:
                waiting += 1
            except OSError:
                pass
        return waiting

    def close(self):
        self.closing = True
        for connection in self.connections:
            connection.close()
        self.listener.close()


def apply_button_shown(session, window_id):
    """The settings dialog's light blue apply button is where APPLY points."""
    colour = session.colour_at(window_id, *APPLY)
    return colour is not None and colour[2] > 200 and colour[1] > 140 and colour[0] < 140


def read_text(path):
    with open(path, newline="") as f:
        return f.read()


def main():
    launcher, screenshot_dir = sys.argv[1:3]
    os.makedirs(screenshot_dir, exist_ok=True)
    session = XSession()
    cdn = SilentCdn()
    try:
        session.start_display()
        game = session.make_game_folder(launcher, cdn.base_url(), {"Wow.exe": "MZ", "WTF/Config.wtf": CONFIG_WTF})
        config_wtf = os.path.join(game, "WTF", "Config.wtf")
        window = session.start_window(game, launcher)
        window_id = session.wait_for_page()
        if window.poll() is not None:
            fail("the launcher ended early: " + window.stdout.read())

        wait_for(lambda: cdn.waiting_calls() >= 2, PATIENCE, "the start-up calls to reach the CDN")
        session.screenshot(os.path.join(screenshot_dir, "launcher-window-silent-cdn-loading.png"))

        clicked = time.monotonic()
        session.click(window_id, *GEAR)
        wait_for(lambda: apply_button_shown(session, window_id), PATIENCE, "the settings dialog")
        session.click(window_id, *APPLY)
        wait_for(lambda: read_text(config_wtf) != CONFIG_WTF, PATIENCE, "Apply game settings to rewrite Config.wtf")
        applied = time.monotonic() - clicked
        session.screenshot(os.path.join(screenshot_dir, "launcher-window-silent-cdn-settings.png"))
        written = read_text(config_wtf)
        for line in ('SET gxResolution "1024x768"', "SET gxRefresh", "SET gxWindow", "SET gxMaximize"):
            if line not in written:
                fail(f"Config.wtf lacks {line!r}: {written!r}")
        # The start-up calls give up on a silent CDN after 30 s: still waiting, they show that the
        # settings did not wait for them.
        if cdn.waiting_calls() < 2:
            fail("the start-up calls ended before the settings were applied")
        print(f"settings opened and applied {applied:.1f} s after the click on the gear, the start-up calls still waiting",
              flush=True)

        closed = time.monotonic()
        run(["wmctrl", "-c", TITLE], session.env)
        try:
            status = window.wait(timeout=PROMPT_EXIT)
        except subprocess.TimeoutExpired:
            fail("the launcher did not end after its window was closed while the CDN stayed silent")
        if status != 0:
            fail(f"the launcher ended with status {status}: {window.stdout.read()}")
        print(f"launcher exited 0 {time.monotonic() - closed:.1f} s after its window was closed", flush=True)
        print("1 passed, 0 failed", flush=True)
    finally:
        session.close()
        cdn.close()


if __name__ == "__main__":
    main()
