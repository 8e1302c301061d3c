#!/usr/bin/env bash
# Starts the built editor; without a display it starts it on a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec build/korvane
fi
echo "No display found: starting korvane on a virtual X display (Xvfb). Nothing will be visible."
exec xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24" dbus-run-session -- build/korvane
