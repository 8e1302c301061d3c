#!/usr/bin/env bash
# What a user sees while korvane starts: the display grabbed every 40 ms for the first
# 1.5 s after the program is started, on a private virtual display with no window
# manager, saved as frame-<ms>.png (milliseconds since the start) in FOLDER
# (default build/startup-frames), with the program's own start-up moments beside them.
# THEME=<id> stores that theme first (any built-in id, e.g. light); otherwise the program
# starts with its defaults.
# Usage: bench/startup-frames.sh [FOLDER]   (after make build)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z ${KORVANE_BENCH_INNER:-} ]]; then
  exec env KORVANE_BENCH_INNER=1 xvfb-run --auto-servernum --server-args="-screen 0 1200x800x24" \
    dbus-run-session -- "$0" "$@" 2> >(grep -v -e dbus-daemon -e SpiRegistry >&2)
fi

folder=${1:-build/startup-frames}
binary=${KORVANE_BINARY:-build/korvane}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$folder"
rm -f "$folder"/frame-*.png
cc -o "$work/startup_frames" bench/startup_frames.c $(pkg-config --cflags --libs gtk+-3.0)
if [[ -n ${THEME:-} ]]; then
  mkdir -p "$work/config/com.korvane.app"
  printf '{"theme": "%s", "fontSize": 14, "fontFamily": "monospace", "lineNumbers": true, "wordWrap": false}\n' \
    "$THEME" > "$work/config/com.korvane.app/settings.json"
fi

# The grabber starts first and the program right after it: frame times count from (about) the
# program's own start.
"$work/startup_frames" "$folder" 1500 40 &
grabber=$!
XDG_CONFIG_HOME="$work/config" KORVANE_TRACE_STARTUP=1 "$binary" 2> "$work/trace" &
program=$!
wait "$grabber"
kill "$program"
wait "$program" 2>/dev/null || true

echo "korvane start-up as the display showed it: $(find "$folder" -name 'frame-*.png' | wc -l) frames in $folder"
awk '$1 == "korvane-startup" { printf "  %-16s %6s ms\n", $2, $3 }' "$work/trace"
