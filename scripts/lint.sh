#!/usr/bin/env bash
# Format checks, linters and type checks for both halves.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t cpp_files < <(git ls-files -co --exclude-standard 'src/*.cpp' 'src/*.hpp' 'tests/native/*.cpp' 'tests/native/*.hpp' 'tests/fuzz/*.cpp' 'tests/fuzz/*.hpp' 'cmake/*.cpp' 'tests/e2e/support/*.c' 'bench/*.c')
echo "clang-format: ${#cpp_files[@]} files"
clang-format --dry-run -Werror "${cpp_files[@]}"

echo "clang-tidy: src/"
if ! run-clang-tidy-19 -quiet -p build -j "$(nproc)" "$PWD/src/" > build/clang-tidy.log 2>&1; then
  grep -E 'warning:|error:' build/clang-tidy.log | sort -u
  exit 1
fi

echo "page: prettier, eslint, svelte-check"
(cd ui && npx prettier --check --log-level warn . && npx eslint . --max-warnings 0 && npx svelte-check --tsconfig ./tsconfig.json --fail-on-warnings --output human | tail -1)

echo "end-to-end tests and benchmarks: prettier, tsc"
ui/node_modules/.bin/prettier --check --log-level warn tests/e2e bench
(cd tests/e2e && npx tsc --noEmit -p .)
