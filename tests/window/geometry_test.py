#!/usr/bin/env python3
"""The launcher window opens where the player left it.

Under Xvfb with openbox: the first start opens maximised; the window is then taken out of the
maximised state, resized and moved, and closed. The next start must show the same size and place,
not maximised. Closed while maximised, it starts maximised and keeps its normal size and place
underneath. A saved place that no screen shows any more (a monitor was removed) opens on the screen.

usage: geometry_test.py LAUNCHER APP_ID
Exit 77 (skipped) only when no X server can be started.
"""
import json
import os
import subprocess
import sys

from x_session import PATIENCE, TITLE, XSession, fail, run, wait_for

SCREEN = (1600, 900)


def geometry(session, window_id):
    """(x, y, width, height) of the window's client area on the screen."""
    shown = run(["xdotool", "getwindowgeometry", "--shell", window_id], session.env).stdout
    fields = dict(line.split("=", 1) for line in shown.split() if "=" in line)
    return tuple(int(fields[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))


def maximised(session, window_id):
    state = run(["xprop", "-id", window_id, "_NET_WM_STATE"], session.env).stdout
    return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state


def start(session, game, launcher, placed, what):
    """Starts the launcher and waits until its window shows and `placed(window_id)` holds."""
    window = session.start_window(game, launcher)
    wait_for(lambda: session.window_ids(), PATIENCE, "the launcher window")
    window_id = session.window_ids()[0]
    wait_for(lambda: placed(window_id), PATIENCE, what)
    return window, window_id


def close(session, window):
    run(["wmctrl", "-c", TITLE], session.env)
    try:
        status = window.wait(timeout=20)
    except subprocess.TimeoutExpired:
        fail("the launcher did not end after its window was closed")
    if status != 0:
        fail(f"the launcher ended with status {status}")


def main():
    launcher, app_id = sys.argv[1:3]
    session = XSession()
    env = session.env
    try:
        session.start_display()
        game = session.make_game_folder(launcher, "https://127.0.0.1:9/wow-updates", {})
        state_file = os.path.join(env["XDG_CONFIG_HOME"], app_id, "window-state.json")

        window, wid = start(session, game, launcher, lambda w: maximised(session, w),
                            "the first start to open maximised")
        run(["wmctrl", "-r", TITLE, "-b", "remove,maximized_vert,maximized_horz"], env)
        wait_for(lambda: not maximised(session, wid), PATIENCE, "the window to leave the maximised state")
        run(["xdotool", "windowsize", "--sync", wid, "900", "600"], env)
        run(["xdotool", "windowmove", "--sync", wid, "150", "120"], env)
        wait_for(lambda: geometry(session, wid)[2:] == (900, 600), PATIENCE, "the window to be 900x600")
        left = geometry(session, wid)
        close(session, window)

        window, wid = start(session, game, launcher, lambda w: geometry(session, w) == left,
                            f"the window to start where it was left, at {left}")
        if maximised(session, wid):
            fail("a window closed out of the maximised state started maximised")
        print(f"restored at {left}", flush=True)

        run(["wmctrl", "-r", TITLE, "-b", "add,maximized_vert,maximized_horz"], env)
        wait_for(lambda: maximised(session, wid), PATIENCE, "the window to be maximised")
        close(session, window)
        window, wid = start(session, game, launcher, lambda w: maximised(session, w),
                            "a window closed maximised to start maximised")
        run(["wmctrl", "-r", TITLE, "-b", "remove,maximized_vert,maximized_horz"], env)
        wait_for(lambda: not maximised(session, wid) and geometry(session, wid) == left, PATIENCE,
                 f"the normal geometry {left} under the maximised state to come back")
        close(session, window)

        # A place no screen shows any more: the window comes back onto the screen.
        with open(state_file) as f:
            store = json.load(f)
        store["main"].update({"x": 5000, "y": 4000, "maximized": False})
        with open(state_file, "w") as f:
            json.dump(store, f)
        def on_screen_at_its_size(window_id):
            x, y, width, height = geometry(session, window_id)
            return 0 <= x < SCREEN[0] - 64 and 0 <= y < SCREEN[1] - 64 and (width, height) == (900, 600)
        window, wid = start(session, game, launcher, on_screen_at_its_size,
                            "a window saved off the screen to open on it at 900x600")
        close(session, window)
        print("1 passed, 0 failed", flush=True)
    finally:
        session.close()


if __name__ == "__main__":
    main()
