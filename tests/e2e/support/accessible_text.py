#!/usr/bin/python3
"""Prints, as JSON, the editable text fields of every running korvane as the
accessibility bus shows them: [{"pid": N, "texts": ["...", ...]}, ...]. This reads
the text of a window that no WebDriver session drives, as a screen reader would."""

import json

import pyatspi

# Deeper than any window of the program nests; a bound keeps a broken tree finite.
MAX_DEPTH = 40


def editable_texts(node, depth=0):
    if node is None or depth > MAX_DEPTH:
        return []
    found = []
    try:
        if node.getRole() == pyatspi.ROLE_ENTRY:
            found.append(node.queryText().getText(0, -1))
        children = [node.getChildAtIndex(index) for index in range(node.childCount)]
    except Exception:  # the window changed while it was read: read it again next time
        return found
    for child in children:
        found.extend(editable_texts(child, depth + 1))
    return found


programs = []
for application in pyatspi.Registry.getDesktop(0):
    try:
        if application is None or application.name != "korvane":
            continue
        programs.append({"pid": application.get_process_id(), "texts": editable_texts(application)})
    except Exception:  # the program ended while it was read
        continue
print(json.dumps(programs))
