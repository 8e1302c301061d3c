#!/usr/bin/python3
"""Chooses an option of a drop-down list in one running program's dialog, as a screen reader does.

Usage: atspi_choose.py PID FIRST_OPTION OPTION [TIMEOUT_SECONDS]

Finds, on the AT-SPI bus of the current D-Bus session, the combo box of the program whose process
id is PID that lists FIRST_OPTION first, selects its option named OPTION through the combo box's
selection interface, and prints the combo box's name (its chosen option) once it reads OPTION.
Fails when no such list shows up before the timeout.
"""

import sys
import time

from atspi_tree import program


def options_of(combo):
    """The names of a combo box's options: the items of the menu it holds."""
    for index in range(combo.childCount):
        menu = combo.getChildAtIndex(index)
        if menu is not None and menu.getRoleName() == "menu":
            return [menu.getChildAtIndex(item).name for item in range(menu.childCount)]
    return []


def find_combo(accessible, first_option):
    try:
        if accessible.getRoleName() == "combo box":
            options = options_of(accessible)
            if options and options[0] == first_option:
                return accessible, options
        for index in range(accessible.childCount):
            child = accessible.getChildAtIndex(index)
            if child is not None:
                found = find_combo(child, first_option)
                if found is not None:
                    return found
    except Exception:  # The object went away while it was read: look again later.
        return None
    return None


def main():
    pid, first_option, option = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    deadline = time.monotonic() + (float(sys.argv[4]) if len(sys.argv) > 4 else 20)
    while time.monotonic() < deadline:
        application = program(pid)
        found = find_combo(application, first_option) if application is not None else None
        if found is not None and option in found[1]:
            combo, options = found
            combo.querySelection().selectChild(options.index(option))
            if combo.name == option:
                print(combo.name)
                return
        time.sleep(0.2)
    sys.exit(f"no list starting with {first_option!r} and offering {option!r} in process {pid}")


if __name__ == "__main__":
    main()
