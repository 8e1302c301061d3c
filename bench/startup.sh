#!/usr/bin/env bash
# Start-up time and idle memory of build/korvane, on a private virtual display.
# Prints the median over RUNS starts (default 5) of: window created, window shown,
# page loaded and first paint, in milliseconds since the process started, and the
# proportional set size (PSS) of the program and its web processes once idle.
# Usage: bench/startup.sh   (after make build; RUNS=9 bench/startup.sh for more)
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -z ${KORVANE_BENCH_INNER:-} ]]; then
  exec env KORVANE_BENCH_INNER=1 xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24" \
    dbus-run-session -- "$0" "$@" 2> >(grep -v -e dbus-daemon -e SpiRegistry >&2)
fi

runs=${RUNS:-5}
binary=${KORVANE_BINARY:-build/korvane}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

descendants() {
  local pid=$1
  echo "$pid"
  for child in $(pgrep -P "$pid" || true); do descendants "$child"; done
}

pss_mb() {
  local total=0 kb
  for pid in $(descendants "$1"); do
    kb=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${kb:-0}))
  done
  echo $((total / 1024))
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

for run in $(seq "$runs"); do
  trace="$work/trace-$run"
  XDG_CONFIG_HOME="$work/config-$run" KORVANE_TRACE_STARTUP=1 "$binary" 2> "$trace" &
  pid=$!
  for _ in $(seq 400); do
    grep -q "first-paint" "$trace" && break
    sleep 0.05
  done
  # Let the program settle before its memory is read.
  sleep 2
  pss_mb "$pid" > "$work/pss-$run"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done

echo "korvane start-up, median of $runs runs ($(nproc) cores)"
for moment in window-created window-shown page-loaded first-paint; do
  value=$(cat "$work"/trace-* | awk -v m="$moment" '$1 == "korvane-startup" && $2 == m {print $3}' | median)
  printf '  %-16s %8s ms\n' "$moment" "${value:-n/a}"
done
printf '  %-16s %8s MB\n' "idle PSS" "$(cat "$work"/pss-* | median)"
