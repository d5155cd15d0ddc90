#!/usr/bin/python3
"""Looks at Sonvera as a screen reader does (AT-SPI): the skin's buttons are
named push buttons, Stop is not usable while no job runs, and pressing
"To WAV" opens the file dialog. Usage: atspi_press.py PROGRAM
(run inside a D-Bus session with the accessibility bus: atspi_test.sh)."""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi

EXPECTED = ["Help contents", "Web site", "Minimize", "Quit", "Settings", "Help",
            "Normalize MP3", "To WAV", "To MP3", "Stop"]


def walk(node, depth=0):
    """Every node below node, itself included."""
    if node is None or depth > 25:
        return
    yield node
    for i in range(node.childCount):
        yield from walk(node.getChildAtIndex(i), depth + 1)


def wait_for(find, seconds=30):
    end = time.time() + seconds
    while time.time() < end:
        try:
            found = find()
        except Exception:  # the tree changes under us while the program starts
            found = None
        if found:
            return found
        time.sleep(0.25)
    return None


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def buttons(app):
    return [n for n in walk(app) if n.getRole() == pyatspi.ROLE_PUSH_BUTTON]


def skin_buttons(app, whole=True):
    found = [b for b in buttons(app) if b.name in EXPECTED]
    return found if not whole or [b.name for b in found] == EXPECTED else None


def usable(node):
    return node.getState().contains(pyatspi.STATE_SENSITIVE)


def dialog(app):
    for n in walk(app):
        if n.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FILE_CHOOSER) and \
                n.getState().contains(pyatspi.STATE_SHOWING):
            return n
    return None


def main():
    program = sys.argv[1]
    config = tempfile.mkdtemp()
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_CONFIG_HOME=config,
               QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([program], env=env)
    try:
        app = wait_for(lambda: application(proc.pid))
        if app is None:
            print("the program never showed up on the accessibility bus")
            return 1
        # The tree fills in while the window is built: wait for all of it.
        skin = wait_for(lambda: skin_buttons(app))
        names = [b.name for b in skin or skin_buttons(app, whole=False) or []]
        print("buttons:", names)
        if names != EXPECTED:
            print("expected:", EXPECTED)
            return 1
        by_name = {b.name: b for b in skin}
        if usable(by_name["Stop"]) or not usable(by_name["To WAV"]):
            print("Stop should be unusable and To WAV usable while no job runs")
            return 1
        action = by_name["To WAV"].queryAction()
        presses = [i for i in range(action.nActions) if action.getName(i).lower() == "press"]
        if not presses:
            print("To WAV has no press action")
            return 1
        action.doAction(presses[0])
        opened = wait_for(lambda: dialog(app), 20)
        print("after pressing To WAV:", opened.name if opened else "no dialog")
        return 0 if opened else 1
    finally:
        proc.kill()
        proc.wait()


if __name__ == "__main__":
    sys.exit(main())
