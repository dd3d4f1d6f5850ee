#!/usr/bin/env bash
# scripts/demo as CI runs it: no display, nothing installed or built. It must print the web
# shell's address, the page must answer there, and SIGTERM must stop everything it started.
#
#   demo_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
repo="$1" build="$2"
work="$(mktemp -d /tmp/frostmarch-demo-test.XXXXXX)"
demo_pid=""
cleanup() {
  [ -n "$demo_pid" ] && kill -TERM "$demo_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- demo output:" >&2; cat "$work/out" >&2 || true; exit 1; }

# A session of its own: whatever the demo starts, detached or not, keeps that session id.
env -u DISPLAY -u WAYLAND_DISPLAY setsid "$repo/scripts/demo" --no-setup --no-build --build-dir "$build" \
  --demo-dir "$work/demo" --port 0 >"$work/out" 2>&1 </dev/null &
demo_pid=$!

address=""
for _ in $(seq 1 600); do
  address="$(grep -Eo "http://127\.0\.0\.1:[0-9]+/[^[:space:]]*" "$work/out" | head -n 1 || true)"
  [ -n "$address" ] && break
  kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended before printing the page's address"
  sleep 0.1
done
[ -n "$address" ] || fail "no page address within 60 s"
session="$(ps -o sid= -p "$demo_pid" | tr -d ' ')"

page="$(curl -fsSL --max-time 10 "$address")" || fail "the page at $address does not answer"
grep -q 'WoW Frostmarch' <<<"$page" || fail "the page at $address is not the launcher's page"
grep -q 'started in' "$work/demo/game/wow-started.log" 2>/dev/null && fail "the stand-in game ran unasked"
[ -s "$work/demo/cdn/wow-updates/client/client.json" ] || fail "no client descriptor was published"

kill -TERM "$demo_pid"
for _ in $(seq 1 300); do kill -0 "$demo_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$demo_pid" 2>/dev/null && fail "the demo did not end within 30 s of SIGTERM"
wait "$demo_pid" 2>/dev/null || true
demo_pid=""

processes="$(ps -eo pid=,sid=,args=)"
left="$(awk -v sid="$session" -v dir="$work" '$2 == sid || index($0, dir) { print }' <<<"$processes")"
[ -z "$left" ] || fail "processes left behind:
$left"
echo "demo served $address and stopped cleanly"
