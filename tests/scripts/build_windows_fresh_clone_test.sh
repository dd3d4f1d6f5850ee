#!/usr/bin/env bash
# scripts/build-windows as a newcomer runs it: in a fresh clone (the tracked files alone, without
# node_modules/ or a build folder) on a machine that has none of its packages. Its own set-up must
# ask apt for the cross compiler and Wine, and npm for the modules that bundle the page script,
# so that it needs no earlier command. apt-get, npm and sudo are stand-ins that note how they
# were called, dpkg-query one that finds nothing installed; --setup-only stops the script before
# it builds.
#
#   build_windows_fresh_clone_test.sh SOURCE_DIR
set -euo pipefail
repo="$1"
work="$(mktemp -d /tmp/frostmarch-fresh-clone.XXXXXX)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; echo "--- calls:" >&2; cat "$work/calls" >&2 || true; exit 1; }

git -C "$repo" rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout: left out"; exit 77; }
mkdir "$work/clone" "$work/bin"
# The working tree's versions of the files a clone of it would hold.
git -C "$repo" ls-files -z --cached --others --exclude-standard \
  | tar -C "$repo" --null -T - --ignore-failed-read -cf - 2>/dev/null | tar -C "$work/clone" -xf -

stand_in() {  # name, shell commands run after the call is noted
  printf '#!/bin/sh\necho "%s $* (in $PWD)" >>"%s"\n%s\n' "$1" "$work/calls" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
printf '#!/bin/sh\nexit 1\n' >"$work/bin/dpkg-query"  # nothing is installed
chmod +x "$work/bin/dpkg-query"
stand_in apt-get 'exit 0'
stand_in npm 'exit 0'
stand_in sudo 'exec "$@"'

PATH="$work/bin:$PATH" "$work/clone/scripts/build-windows" --setup-only >"$work/out" 2>&1 \
  || { cat "$work/out" >&2; fail "build-windows --setup-only failed"; }

install="$(grep '^apt-get .*install' "$work/calls" || true)"
[ -n "$install" ] || fail "no package was installed"
for package in g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 zip; do
  grep -qw -- "$package" <<<"$install" || fail "$package was not installed"
done
grep -qx "npm ci .* (in $work/clone)" "$work/calls" || fail "the npm modules were not installed in the clone"
[ ! -e "$work/clone/build-windows" ] || fail "--setup-only built something"
echo "build-windows installs its packages and the npm modules by itself"
