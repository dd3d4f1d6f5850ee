#!/usr/bin/env bash
# help_and_version.sh PROGRAM NAME: --help prints the usage and --version "NAME VERSION", both
# with status 0, without a display and without touching the current folder.
set -euo pipefail
program="$1" name="$2"
work="$(mktemp -d /tmp/frostmarch-help.XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"
help="$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$program" --help)" || { echo "FAIL: $name --help ended with $?"; exit 1; }
grep -q "^usage: $name" <<<"$help" || { echo "FAIL: $name --help printed: $help"; exit 1; }
version="$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$program" --version)" || { echo "FAIL: $name --version ended with $?"; exit 1; }
[[ "$version" =~ ^$name\ [0-9]+\.[0-9]+\.[0-9]+ ]] || { echo "FAIL: $name --version printed: $version"; exit 1; }
[ -z "$(ls -A "$work")" ] || { echo "FAIL: $name wrote into the current folder"; exit 1; }
if [ "$name" = frostmarch-cli ]; then
  commands="$(timeout 10 "$program" help)"
  grep -q "apply_game_settings '{\"resolution\": \"…\", \"refresh\": \"…\", \"windowMode\": \"…\"}'" <<<"$commands" \
    || { echo "FAIL: frostmarch-cli help lists no arguments: $commands"; exit 1; }
  grep -q "download_full_client  (prints events until download-full-client-done)" <<<"$commands" \
    || { echo "FAIL: frostmarch-cli help: $commands"; exit 1; }
  # Where the player's log is, as this user's environment places it.
  log_help="$(XDG_STATE_HOME="$work/state" timeout 10 "$program" --help)"
  grep -q "log in $work/state/.*/logs\$" <<<"$log_help" || { echo "FAIL: frostmarch-cli --help names no log folder: $log_help"; exit 1; }
fi
echo "ok: $name"
