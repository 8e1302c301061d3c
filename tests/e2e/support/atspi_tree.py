#!/usr/bin/python3
"""Prints the accessibility tree of one running program, as a screen reader reads it.

Usage: atspi_tree.py PID [TIMEOUT_SECONDS]

Reads the AT-SPI bus of the current D-Bus session and prints one JSON array: every object of the
program whose process id is PID, depth first, each with its depth, role, name, text (the first
500 characters, or null where the object has no text) and whether it has the keyboard focus.
It waits until the program's web page (role "document web") is in the tree, or fails after the
timeout, since the page's process registers on the bus a moment after the window shows.
"""

import json
import sys
import time

import pyatspi


def text_of(accessible):
    try:
        text = accessible.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, min(text.characterCount, 500))


def walk(accessible, depth, nodes):
    try:
        role = accessible.getRoleName()
        name = accessible.name
        focused = accessible.getState().contains(pyatspi.STATE_FOCUSED)
    except Exception:  # The object went away while it was read (the page changed): skip it.
        return
    nodes.append({"depth": depth, "role": role, "name": name, "text": text_of(accessible), "focused": focused})
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            walk(child, depth + 1, nodes)


def program(pid):
    """The application object of the process `pid` on the bus, or None while it is not there."""
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        try:
            if application is not None and application.get_process_id() == pid:
                return application
        except Exception:
            continue
    return None


def program_tree(pid):
    application = program(pid)
    nodes = []
    if application is not None:
        walk(application, 0, nodes)
    return nodes


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + (float(sys.argv[2]) if len(sys.argv) > 2 else 20)
    while True:
        nodes = program_tree(pid)
        if any(node["role"] == "document web" for node in nodes):
            break
        if time.monotonic() > deadline:
            sys.exit(f"no web page of process {pid} on the accessibility bus")
        time.sleep(0.2)
    json.dump(nodes, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
