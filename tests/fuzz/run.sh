#!/usr/bin/env bash
# Runs every fuzz target of a build for a bounded time each:
#   tests/fuzz/run.sh BUILD_DIR CORPUS_DIR SECONDS
# With FUZZ_RUNS set, each target makes that many runs from a fixed seed instead (SECONDS then
# only ends a hung target), so one commit always gives the same result: what make test runs.
# Each target starts from the inputs it found before (CORPUS_DIR/<target>, kept out of the
# repository) and its seeds (tests/fuzz/corpus/<target>), adds what it finds to the first, and
# prints its executions per second and in all. A crash, a failed check or a sanitizer report
# stops the target, keeps its input in CORPUS_DIR/crashes/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$1
corpus=$2
seconds=$3

targets=("$build"/tests/fuzz/korvane_fuzz_*)
[[ -x ${targets[0]} ]] || { echo "no fuzz targets in $build/tests/fuzz" >&2; exit 1; }
mkdir -p "$corpus/crashes"
failed=()
printf '%-18s %10s %12s\n' target "execs/s" executions
for program in "${targets[@]}"; do
  name=${program##*/korvane_fuzz_}
  mkdir -p "$corpus/$name"
  log="$corpus/$name.log"
  bound=(-max_total_time="$seconds")
  if [[ -n ${FUZZ_RUNS:-} ]]; then bound+=(-runs="$FUZZ_RUNS" -seed=1); fi
  if ! tests/sanitizers/environment.sh "$program" "${bound[@]}" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$corpus/crashes/$name-" \
    "$corpus/$name" "tests/fuzz/corpus/$name" > "$log" 2>&1; then
    failed+=("$name")
    tail -n 40 "$log" >&2
  fi
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  printf '%-18s %10s %12s\n' "$name" "${speed:--}" "${executions:--}"
done
if ((${#failed[@]})); then
  echo "fuzz targets that failed: ${failed[*]} (inputs in $corpus/crashes/, logs in $corpus/)" >&2
  exit 1
fi
