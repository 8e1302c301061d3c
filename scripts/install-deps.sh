#!/usr/bin/env bash
# Installs what building, running and testing korvane need on Debian 12: the
# Debian packages that are missing, then the page's and the end-to-end tests' npm
# packages from their lock files. Does nothing that is already done.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libsodium-dev nlohmann-json3-dev libfontconfig-dev
  libuchardet-dev libglib2.0-dev
  libgtest-dev googletest clang-format clang-tidy-19
  clang-19 libclang-rt-19-dev
  g++-mingw-w64-x86-64
  xvfb xauth openbox xcompmgr xfwm4 xdotool wmctrl x11-utils dbus dbus-x11 webkit2gtk-driver minisign
  libglib2.0-bin at-spi2-core python3-pyatspi
  libxtst-dev libxdamage-dev
  fonts-dejavu-core fonts-noto-cjk locales
  ibus ibus-anthy ibus-gtk3
  dpkg-dev file lintian desktop-file-utils appstream
)

sudo=()
if ((EUID != 0)); then sudo=(sudo); fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The input method tests start the program under a Japanese locale.
if ! locale -a | grep -qx 'ja_JP.utf8'; then
  echo "Generating the ja_JP.UTF-8 locale"
  "${sudo[@]}" sed -i 's/^# *ja_JP.UTF-8/ja_JP.UTF-8/' /etc/locale.gen
  "${sudo[@]}" locale-gen
fi

if ! command -v node >/dev/null || ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "korvane's page is built with Vite, which needs Node.js 20.19 or newer (found: $(node --version 2>/dev/null || echo none))." >&2
  exit 1
fi

# npm ci again only when the lock file changed since the last install.
for dir in ui tests/e2e; do
  if [[ ! -f $dir/node_modules/.package-lock.json || $dir/package-lock.json -nt $dir/node_modules/.package-lock.json ]]; then
    echo "Installing npm packages in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
