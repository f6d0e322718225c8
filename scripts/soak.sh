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
  cmake --build "$build_dir" --parallel "$(nproc)" --target velorin velorin-server velorin-bot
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

# A small quarantine: ASan keeps freed memory aside for a while, and the default
# quarantine (256 MiB) alone would read as growth for the first half hour.
export ASAN_OPTIONS=quarantine_size_mb=32:detect_leaks=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/scripts/soak-lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$root/asset/txt/cert.pem"

pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_all EXIT

fail() {
  echo "soak: FAILED: $*" >&2
  xwd -root -silent -out "$out/failure.xwd" 2>/dev/null || true
  exit 1
}

# Full screen needs a window manager; without one the window keeps its own
# size and the mouse lands elsewhere than the picture says.
matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
pids+=("$!")

"$build_dir/server/velorin-server" --address "$address" >"$out/server.log" 2>&1 &
server_pid=$!
pids+=("$server_pid")
for _ in $(seq 600); do
  grep -q "listening on" "$out/server.log" && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
grep -q "listening on" "$out/server.log" || fail "the server did not start (see $out/server.log)"

(cd "$out/bots" && exec "$root/$build_dir/server/bot/velorin-bot" --server "$address" \
  --count "$bots") >"$out/bots.log" 2>&1 &
bots_pid=$!
pids+=("$bots_pid")

# The client finds the game's files by climbing from its working directory.
(cd "$out/client" && exec "$root/$build_dir/client/velorin") >"$out/client.err" 2>&1 &
client_pid=$!
pids+=("$client_pid")

# Screen positions of the widgets, from the middle of the 1280x720 screen the
# client fills: the dialogs stand centred. Every input is held for a second or
# more, so that a slow frame (sanitizers, software rendering) still sees it.
mid_x=640
mid_y=360
click_at() {
  xdotool mousemove $((mid_x + $1)) $((mid_y + $2))
  sleep 1.5
  xdotool mousedown 1
  sleep 1
  xdotool mouseup 1
  sleep 1
}
press() {
  xdotool keydown "$1"
  sleep 1
  xdotool keyup "$1"
}
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
count_lines() { grep -c "$1" "$out/server.log" || true; }
player=soak
# Title, server dialog (TLS, the default address), ping, character dialog.
# The client's own log file is written in large blocks, so progress is read
# from the server's log: the game is on once the server says the player joined.
enter_game() {
  local joins_before=$1
  press space
  sleep 4
  click_at -182 49 # "Connect"
  sleep 8
  click_at -120 -2 # the name field
  xdotool type --delay 100 "$player"
  sleep 1
  click_at 116 32 # "blue"
  for _ in $(seq 60); do
    (($(count_lines "join: $player ") > joins_before)) && return 0
    sleep 1
  done
  return 1
}

echo "soak: $minutes minutes, $bots bots, output in $out/"
xdotool search --sync --onlyvisible --name . >/dev/null
sleep 3
enter_game 0 || fail "the client did not reach the play state"
echo "seconds,server_kib,client_kib" >"$out/rss.csv"
start=$(date +%s)
end=$((start + minutes * 60))
next_sample=$start
games=1
ends_seen=0
turn=1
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
    click_at -120 -2
    xdotool type --delay 100 "$player"
    sleep 1
    click_at 116 32
    for _ in $(seq 60); do
      (($(count_lines "join: $player ") > joins)) && break
      sleep 1
    done
    (($(count_lines "join: $player ") > joins)) || fail "the client did not play again after game $games"
    games=$((games + 1))
    echo "soak: $(($(date +%s) - start)) s: game $games"
  fi
  # Walk, turn now and then, jump, boost with a click.
  xdotool keydown w
  xdotool mousemove_relative -- $((turn * 40)) 0
  press space
  if ((RANDOM % 4 == 0)); then
    xdotool mousedown 1
    sleep 1
    xdotool mouseup 1
  fi
  if ((RANDOM % 8 == 0)); then turn=$((-turn)); fi
  now=$(date +%s)
  if ((now >= next_sample)); then
    echo "$((now - start)),$(rss_kib "$server_pid"),$(rss_kib "$client_pid")" >>"$out/rss.csv"
    next_sample=$((next_sample + 10))
  fi
  sleep 1
done
xdotool keyup w || true
xwd -root -silent -out "$out/last.xwd" 2>/dev/null || true

# Clean ends: leaks and late sanitizer reports show up here.
kill -TERM "$client_pid" "$bots_pid" "$server_pid" 2>/dev/null || true
status=0
for pid in "$client_pid" "$bots_pid" "$server_pid"; do
  wait "$pid" || status=$?
  ((status == 0)) || fail "process $pid ended with status $status (see the logs in $out/)"
done
pids=()
if grep -lE "ERROR: (Address|Leak)Sanitizer|runtime error:" \
  "$out/server.log" "$out/client.err" "$out/bots.log" 2>/dev/null; then
  fail "a sanitizer reported the above"
fi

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
