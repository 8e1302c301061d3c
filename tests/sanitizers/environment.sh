#!/usr/bin/env bash
# Runs a command with the sanitizers' run-time options of korvane's sanitizer builds; each
# choice is explained in README.md beside this script. Options the caller already set win.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1:abort_on_error=0:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1:detect_invalid_pointer_pairs=0:allocator_may_return_null=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:suppressions=$here/ubsan.supp}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$here/tsan.supp:print_suppressions=0}"
# GLib's slice allocator hands out pieces of its own blocks, which AddressSanitizer cannot
# see into: every allocation goes through malloc instead.
export G_SLICE=always-malloc
exec "$@"
