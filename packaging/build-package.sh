#!/usr/bin/env bash
# Builds the Debian package in its own build folder (the first argument, default
# build/package): a build without tests, with Debian's compiler and linker flags
# for packages (hardening on, no debug information), and with an empty update
# feed, so that the installed copy leaves updates to the package manager. Prints
# the package's path as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/package}

# Debian's flags for packages; CMake reads no CPPFLAGS, so they join the compile flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=None -DKORVANE_TESTS=OFF -DKORVANE_UPDATE_FEED= \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" > /dev/null
cmake --build "$build_dir" -j "$(nproc)"
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB > /dev/null)
packages=("$build_dir"/*.deb)
echo "${packages[0]}"
