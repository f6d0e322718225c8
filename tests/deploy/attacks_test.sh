#!/usr/bin/env bash
# tests/deploy/attacks_test.sh BUILD_DIR
#
# The hostile clients of velorin_server_attacks against the server in its
# image (tests/deploy/server_in_container.sh in place of the program), those
# whose outcome the server decides whatever the machine's speed: output nobody
# reads with names that are not UTF-8 (SIGTERM still ends the server), HTTP/2's
# rapid reset (cut off, and a new client answered after it), and a connection
# that comes back on a player's address and port (refused). The others read
# the server's memory and CPU from /proc or limit its descriptors, which a
# container's process does not show or take from the program that starts it,
# or end as the machine's speed has it (a connection that takes every slot is
# cut off for its pace on a fast one). Prints "N passed, N failed".
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=$(cd "$1" && pwd)
cd "$root"
export CONTAINERS_CONF="$root/deploy/containers.conf"

passed=0
failed=0
check() {
  local what=$1 pattern=$2
  if grep -qE "$pattern" "$work/attacks.out"; then
    echo "PASS: $what"
    passed=$((passed + 1))
  else
    echo "FAIL: $what: no line matches /$pattern/"
    failed=$((failed + 1))
  fi
}

id=$(printf '%s' "$build_dir" | sha256sum | cut -c1-10)
export VELORIN_SERVER_IMAGE=localhost/velorin-server:test-$id
export VELORIN_SERVER_CONTAINER_PREFIX=velorin-attacked-$id
work=$(mktemp -d)
cleanup() {
  podman ps -a -q --filter "name=$VELORIN_SERVER_CONTAINER_PREFIX-" | xargs -r podman rm -f >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

VELORIN_BUILD_DIR="$build_dir" bash scripts/image.sh --no-build --tag "$VELORIN_SERVER_IMAGE"
status=0
"$build_dir/bench/velorin_server_attacks" --server "$root/tests/deploy/server_in_container.sh" \
  --seconds 5 logging resets takeover >"$work/attacks.out" 2>&1 || status=$?
cat "$work/attacks.out"
if [ "$status" = 0 ]; then
  echo "PASS: every attack ran to its end"
  passed=$((passed + 1))
else
  echo "FAIL: velorin_server_attacks exited with $status"
  failed=$((failed + 1))
fi
check "SIGTERM ends the server while its output is not read" "SIGTERM ended it in"
check "the rapid reset is cut off" "until the server cut it off after"
check "a new client is answered after the rapid reset" "a new client's Ping after it answered"
check "nothing of a player's character is taken from its address and port" \
  "after the victim left: 0 of [0-9]+ reports taken"
echo "$passed passed, $failed failed"
((failed == 0))
