#!/usr/bin/env bash
# Soaks the game: a game server, 50 bots and the real client, the client and the
# server built with AddressSanitizer and UndefinedBehaviorSanitizer, for a given
# number of minutes (default 30), in a private X server with a window manager.
# The client is driven into the play state by synthetic input and kept moving;
# when it dies or wins it respawns.
#
#   scripts/soak.sh [MINUTES]
#   VELORIN_SOAK_BOTS=N   how many bots play (default 50)
#
# Every 10 seconds the resident memory of the server and the client is sampled
# into rss.csv. The soak fails when
#   - a process dies, or the client leaves the game for good;
#   - a sanitizer reports anything (a sanitizer stops the process it is in);
#   - memory keeps growing after the first five minutes: the samples after the
#     warm-up are cut into thirds, and the median of the last third may exceed
#     the median of the first third by at most max(5 %, 16 MiB).
# Output, logs and screenshots are in build-sanitize/soak/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

minutes=${1:-30}
bots=${VELORIN_SOAK_BOTS:-50}
if ! [[ "$minutes" =~ ^[0-9]+$ ]] || ((minutes < 6)); then
  echo "soak: give the duration in whole minutes, at least 6 (five are warm-up)." >&2
  exit 2
fi

# Inside the private X server from here on.
if [ -z "${VELORIN_SOAK_INSIDE:-}" ]; then
  bash scripts/setup.sh
  build_dir=build-sanitize
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELORIN_SANITIZE=address,undefined
  cmake --build "$build_dir" --parallel "$(nproc)" --target velorin velorin-server velorin-bot velorin_fonts velorin_game_audio
  bash scripts/make-certs.sh
  export VELORIN_SOAK_INSIDE=1
  # A smaller screen keeps the software rasteriser's frames quick.
  export VELORIN_XVFB_SCREEN=1280x720x24
  exec bash scripts/with-xvfb.sh bash "$0" "$@"
fi

build_dir=build-sanitize
out=$build_dir/soak
rm -rf "$out"
mkdir -p "$out/client" "$out/bots"
address=localhost:50051
# Every bot and the client come from this machine's one address: the game's
# world with the shares of one address lifted to the whole world.
sed -E -e 's/("max_characters_per_address": )[0-9]+/\1200/' \
  -e 's/("max_streams_per_address": )[0-9]+/\11000/' \
  -e 's/("max_(connections|handshakes)_per_address": )[0-9]+/\11000000/' \
  asset/json/server_world.json >"$out/world.json"
server_args=(--world "$root/$out/world.json")

# A small quarantine: ASan keeps freed memory aside for a while, and the default
# quarantine (256 MiB) alone would read as growth for the first half hour.
export ASAN_OPTIONS=quarantine_size_mb=32:detect_leaks=1:halt_on_error=1
# Leaks are judged below from the report (exit code 0 here), since some stacks
# end in libraries the symbolizer cannot even name.
export LSAN_OPTIONS=suppressions=$root/scripts/soak-lsan.supp:print_suppressions=0:exitcode=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

fail() {
  echo "soak: FAILED: $*" >&2
  screenshot "$out/failure.xwd"
  exit 1
}

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }

# shellcheck source=scripts/game-driver.sh
source "$root/scripts/game-driver.sh"
trap stop_all EXIT
start_game

echo "soak: $minutes minutes, $bots bots, output in $out/"
sleep 3
leave_title
connect
choose_character
wait_for_join 0 || fail "the client did not reach the play state"
echo "seconds,server_kib,client_kib" >"$out/rss.csv"
start=$(date +%s)
end=$((start + minutes * 60))
next_sample=$start
games=1
ends_seen=0
while (($(date +%s) < end)); do
  for pid in "$server_pid" "$bots_pid" "$client_pid"; do
    kill -0 "$pid" 2>/dev/null || fail "process $pid died (see the logs in $out/)"
  done
  ends=$(($(count_lines "death: $player ") + $(count_lines "victory: $player ")))
  if ((ends > ends_seen)); then
    # Died or won: the dialog's "Respawn" leads back to the character dialog.
    ends_seen=$ends
    xdotool keyup w
    sleep 3
    joins=$(count_lines "join: $player ")
    click_at -50 30 # "Respawn"
    sleep 4
    choose_character
    wait_for_join "$joins" || fail "the client did not play again after game $games"
    games=$((games + 1))
    echo "soak: $(($(date +%s) - start)) s: game $games"
  fi
  keep_moving
  now=$(date +%s)
  if ((now >= next_sample)); then
    echo "$((now - start)),$(rss_kib "$server_pid"),$(rss_kib "$client_pid")" >>"$out/rss.csv"
    next_sample=$((next_sample + 10))
  fi
  sleep 1
done
xdotool keyup w || true
screenshot "$out/last.xwd"

# Clean ends: leaks and late sanitizer reports show up here.
kill -TERM "$client_pid" "$bots_pid" "$server_pid" 2>/dev/null || true
status=0
for pid in "$client_pid" "$bots_pid" "$server_pid"; do
  wait "$pid" || status=$?
  ((status == 0)) || fail "process $pid ended with status $status (see the logs in $out/)"
done
pids=()
logs=("$out/server.log" "$out/client.err" "$out/bots.log")
if grep -lE "ERROR: AddressSanitizer|runtime error:" "${logs[@]}" 2>/dev/null; then
  fail "a sanitizer reported an error in the above"
fi
# A leak is ours when its allocation stack runs through the game's code (its
# namespaces); the rest leak inside system libraries at exit.
for log in "${logs[@]}"; do
  if awk '/^(Direct|Indirect) leak/ {block = 1} /^$/ {block = 0}
          block && / in (velorin|vessa)::|main [^ ]*(client|server)\// {found = 1}
          END {exit !found}' "$log"; then
    fail "a leak of the game's own in $log"
  elif grep -q "ERROR: LeakSanitizer" "$log"; then
    echo "soak: $log: leaks at exit inside system libraries only (not the game's):"
    grep -E "^SUMMARY: AddressSanitizer" "$log" || true
  fi
done

# Memory: the rule above, for each process.
awk -F, -v warmup=300 '
  NR > 1 && $1 >= warmup { n++; server[n] = $2; client[n] = $3 }
  function median(a, from, to,   i, j, k, t, b) {
    k = 0
    for (i = from; i <= to; i++) b[++k] = a[i]
    for (i = 2; i <= k; i++) { t = b[i]; for (j = i - 1; j >= 1 && b[j] > t; j--) b[j + 1] = b[j]; b[j + 1] = t }
    return (k % 2) ? b[(k + 1) / 2] : (b[k / 2] + b[k / 2 + 1]) / 2
  }
  function judge(name, a,   third, first, last, allowed) {
    third = int(n / 3)
    first = median(a, 1, third)
    last = median(a, n - third + 1, n)
    allowed = first * 0.05 > 16384 ? first * 0.05 : 16384
    printf "soak: %s resident memory after warm-up: first third %.1f MiB, last third %.1f MiB (%+.1f MiB, at most %.1f)\n",
      name, first / 1024, last / 1024, (last - first) / 1024, allowed / 1024
    return last - first > allowed
  }
  END {
    if (n < 6) { print "soak: too few samples after the warm-up"; exit 1 }
    bad = judge("server", server)
    bad = judge("client", client) || bad
    exit bad
  }' "$out/rss.csv" || fail "memory kept growing (samples in $out/rss.csv)"
echo "soak: passed: $games games played, no sanitizer report, memory bounded."
