#!/usr/bin/env bash
# Sets up, builds and plays the game: starts a game server on localhost:50051 and
# a few bots in the background, runs the client against them and stops both when
# the client exits. Arguments go to the client.
#   VELORIN_BOTS=N   how many bots play (default 4; 0 for none)
# The server's and the bots' output is in build/run/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display: the game opens a window, but neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
  echo "run: start it from a desktop session (the tests need none: ./scripts/test.sh)." >&2
  exit 1
fi

bash scripts/build.sh
bash scripts/make-certs.sh

client=build/client/velorin
if [ ! -x "$client" ]; then
  echo "run: the game client is not built yet ($client does not exist)." >&2
  echo "run: the server and the bots are: build/server/velorin-server, build/bot/velorin-bot" >&2
  exit 1
fi

bots=${VELORIN_BOTS:-4}
address=localhost:50051
run_dir=build/run
mkdir -p "$run_dir/bots"

pids=()
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_all EXIT
trap 'exit 130' INT TERM

build/server/velorin-server --address "$address" >"$run_dir/server.log" 2>&1 &
server_pid=$!
pids+=("$server_pid")
for _ in $(seq 200); do
  grep -q "listening on" "$run_dir/server.log" && break
  if ! kill -0 "$server_pid" 2>/dev/null; then break; fi
  sleep 0.05
done
if ! grep -q "listening on" "$run_dir/server.log"; then
  echo "run: the game server did not start:" >&2
  cat "$run_dir/server.log" >&2
  exit 1
fi

# The client and the bots trust the local authority the set-up made, whatever the
# environment named before (some machines point this at the system's
# authorities, which do not know ours).
export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$root/asset/txt/cert.pem"

if ((bots > 0)); then
  # In a directory of their own: they write a log.txt, as the client does.
  (cd "$run_dir/bots" && exec "$root/build/bot/velorin-bot" --server "$address" \
    --count "$bots") >"$run_dir/bots.log" 2>&1 &
  pids+=("$!")
fi
echo "run: game server on $address with $bots bots (output in $run_dir/)"

"$client" "$@"
