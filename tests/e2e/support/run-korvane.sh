#!/usr/bin/env bash
# WebKitWebDriver starts this in place of korvane: it runs the real executable,
# records the program's id and exit status for the test, and passes on the
# driver's request to end.
set -u
"$KORVANE_BINARY" "$@" &
child=$!
echo "$child" > "$KORVANE_PID_FILE"
trap 'kill -TERM "$child" 2>/dev/null' TERM INT
wait "$child"
status=$?
# A trapped signal interrupts the first wait; the second one gives the real status.
if kill -0 "$child" 2>/dev/null; then
  wait "$child"
  status=$?
fi
echo "$status" > "$KORVANE_EXIT_FILE"
exit "$status"
