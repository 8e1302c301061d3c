#!/usr/bin/env bash
# Checks the Debian package that build-package.sh made in the given build folder
# (default build/package): its files against package-files.txt, its version
# against the project's, its shipped desktop entry and AppStream metadata against
# their validators, and the whole package against lintian (no error, no warning).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build/package}

packages=("$build_dir"/*.deb)
if ((${#packages[@]} != 1)) || [[ ! -f ${packages[0]} ]]; then
  echo "expected one package in $build_dir, found: ${packages[*]}" >&2
  exit 1
fi
deb=${packages[0]}
echo "checking $deb"
failed=0
fail() {
  echo "package check: $*" >&2
  failed=1
}

# Files and folders: exactly the listed files, and their parent folders.
# The root folder itself, which some tools list as "./", is no folder of the package.
listing=$(dpkg-deb -c "$deb" | awk '{ path = $6; sub(/^\./, "", path); if (path != "/") print $1, $2, path }')
expected_files=$(grep -v '^#' packaging/package-files.txt | sort)
actual_files=$(grep -v '^d' <<< "$listing" | sort)
if [[ $actual_files != "$expected_files" ]]; then
  fail "the package's files differ from packaging/package-files.txt:"
  diff <(echo "$expected_files") <(echo "$actual_files") >&2 || true
fi
expected_folders=$(awk '{ path = $3; while (sub(/\/[^\/]*$/, "", path) && path != "") print "drwxr-xr-x root/root " path "/" }' \
  <<< "$expected_files" | sort -u)
actual_folders=$(grep '^d' <<< "$listing" | sort)
if [[ $actual_folders != "$expected_folders" ]]; then
  fail "the package's folders are not exactly the listed files' parents, each drwxr-xr-x root/root:"
  diff <(echo "$expected_folders") <(echo "$actual_folders") >&2 || true
fi

# One version: the project's, in the control file, the change log and the metadata.
project_version=$(sed -nE 's/^project\(korvane VERSION ([^ ]+) .*/\1/p' CMakeLists.txt)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
[[ $(dpkg-deb -f "$deb" Version) == "$project_version" ]] ||
  fail "the package's version $(dpkg-deb -f "$deb" Version) is not the project's $project_version"
[[ $(zcat "$root/usr/share/doc/korvane/changelog.gz" | head -1) == "korvane ($project_version) "* ]] ||
  fail "the change log's first entry does not name $project_version"
grep -q "<release version=\"$project_version\"" "$root/usr/share/metainfo/com.korvane.app.metainfo.xml" ||
  fail "the AppStream metadata names no release $project_version"
# The libraries come from dpkg-shlibdeps, which finds the web view's and the encoding
# detector's among them.
[[ $(dpkg-deb -f "$deb" Depends) == *libwebkit2gtk-4.1-0* ]] ||
  fail "the package's Depends ($(dpkg-deb -f "$deb" Depends)) lacks the web view's library"
[[ $(dpkg-deb -f "$deb" Depends) == *libuchardet0* ]] ||
  fail "the package's Depends ($(dpkg-deb -f "$deb" Depends)) lacks the encoding detector's library"
# The Japanese interface needs a font with Japanese characters; any one of these will do.
[[ $(dpkg-deb -f "$deb" Recommends) == "fonts-noto-cjk | "* ]] ||
  fail "the package's Recommends ($(dpkg-deb -f "$deb" Recommends)) names no Japanese font first"

echo "desktop-file-validate"
desktop-file-validate "$root/usr/share/applications/com.korvane.app.desktop" || fail "desktop-file-validate"
echo "appstreamcli validate"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/com.korvane.app.metainfo.xml" ||
  fail "appstreamcli validate"
echo "lintian"
# Informational tags are printed; an error or a warning fails the check.
lintian --info --display-info --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2) ||
  fail "lintian"

exit "$failed"
