#!/usr/bin/env bash
# Cross-compiles the native commands and the file layer for Windows with MinGW-w64
# and links them into a small console program. Set KORVANE_WINDOWS_OUT to keep the output;
# otherwise it goes to a temporary folder that is removed afterwards.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# The POSIX thread model: the commands keep a thread of their own (the draft writer).
compiler="${KORVANE_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}"

if ! command -v "$compiler" >/dev/null 2>&1; then
  echo "check-windows-build: $compiler not found (Debian package g++-mingw-w64-x86-64)" >&2
  exit 1
fi

if [[ -n "${KORVANE_WINDOWS_OUT:-}" ]]; then
  out="$KORVANE_WINDOWS_OUT"
  mkdir -p "$out"
else
  out="$(mktemp -d "${TMPDIR:-/tmp}/korvane-windows.XXXXXX")"
  trap 'rm -rf "$out"' EXIT
fi

# The cross compiler must not see the host's headers: it gets a folder that holds
# only the header-only JSON library.
mkdir -p "$out/include" "$out/obj"
ln -sfn /usr/include/nlohmann "$out/include/nlohmann"

sources=()
for file in "$root"/src/files/*.cpp "$root"/src/commands/*.cpp; do
  case "$file" in
    *_posix.cpp | *_fontconfig.cpp) ;;
    *) sources+=("$file") ;;
  esac
done
sources+=("$root/src/shell/command.cpp" "$root/src/shell/path_text.cpp" "$root/tests/native/json_command_args.cpp"
  "$root/cmake/windows/smoke_main.cpp")

flags=(-std=c++23 -O1 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror
  -DNOMINMAX -DWIN32_LEAN_AND_MEAN -I"$root/src" -I"$root/tests/native" -I"$out/include")

objects=()
for source in "${sources[@]}"; do
  objects+=("$out/obj/$(basename "${source%.cpp}").o")
done

# Two compilers at a time: the machine's cores are shared.
export compiler out
printf '%s\n' "${sources[@]}" | xargs -P 2 -I{} bash -c \
  'source="$1"; shift; "$compiler" "$@" -c "$source" -o "$out/obj/$(basename "${source%.cpp}").o"' \
  _ {} "${flags[@]}"

program="$out/korvane-commands-smoke.exe"
"$compiler" -static -o "$program" "${objects[@]}" -ladvapi32 -lshell32 -lole32

echo "windows cross build ok: ${#sources[@]} sources linked into $(basename "$program")"
