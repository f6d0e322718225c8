# Sourced by the scripts that play the real game under a private X server
# (scripts/soak.sh, scripts/screenshots.sh): starts a window manager, a game
# server, bots and the client, and drives the client with synthetic input.
# The caller sets: root, build_dir, out (an empty directory), address, bots,
# and a function fail MESSAGE that never returns; server_args, further
# arguments of the server, is optional.

pids=()
server_args=("${server_args[@]}")
stop_all() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}

# Sets server_pid, bots_pid and client_pid. Logs: $out/server.log,
# $out/bots.log, $out/client.err and the client's $out/client/log.txt.
start_game() {
  mkdir -p "$out/client" "$out/bots"
  export GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$root/asset/txt/cert.pem"
  # Full screen needs a window manager; without one the window keeps its own
  # size and the mouse lands elsewhere than the picture says.
  matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
  pids+=("$!")

  "$root/$build_dir/server/velorin-server" --address "$address" "${server_args[@]}" \
    >"$out/server.log" 2>&1 &
  server_pid=$!
  pids+=("$server_pid")
  for _ in $(seq 600); do
    grep -q "listening on" "$out/server.log" && break
    kill -0 "$server_pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q "listening on" "$out/server.log" || fail "the server did not start (see $out/server.log)"

  (cd "$out/bots" && exec "$root/$build_dir/bot/velorin-bot" --server "$address" \
    --count "$bots") >"$out/bots.log" 2>&1 &
  bots_pid=$!
  pids+=("$bots_pid")

  # The client finds the game's files by climbing from its working directory.
  (cd "$out/client" && exec "$root/$build_dir/client/velorin") >"$out/client.err" 2>&1 &
  client_pid=$!
  pids+=("$client_pid")
  xdotool search --sync --onlyvisible --name . >/dev/null
}

# Screen positions of the widgets, from the middle of the screen the client
# fills: the dialogs stand centred and their sizes are in pixels. Every input
# is held for a second or more, so that a slow frame (sanitizers, software
# rendering) still sees it.
click_at() {
  local width height
  read -r width height < <(xdotool getdisplaygeometry)
  xdotool mousemove $((width / 2 + $1)) $((height / 2 + $2))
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
count_lines() { grep -c "$1" "$out/server.log" || true; }
screenshot() { xwd -root -silent -out "$1" 2>/dev/null || true; }

player=${player:-soak}
# The steps from the title screen into the game. The client's own log file is
# written in large blocks, so progress is read from the server's log.
leave_title() { press space; sleep 4; }
connect() { click_at -182 49; sleep 8; } # "Connect", TLS and the default address
choose_character() {
  click_at -120 -2 # the name field
  xdotool type --delay 100 "$player"
  sleep 1
  click_at 116 32 # "blue"
}
# Waits until the server has seen more than joins_before joins of the player.
wait_for_join() {
  local joins_before=$1
  for _ in $(seq 120); do
    (($(count_lines "join: $player ") > joins_before)) && return 0
    sleep 1
  done
  return 1
}
# One move of a player who keeps walking: turn a little, jump, now and then
# boost with a click. turn (1 or -1) says which way. The boost takes the right
# button: once, with the left one, the death dialog opened out of sight (most
# likely dragged away by the held button) and the game could not go on.
turn=1
keep_moving() {
  xdotool keydown w
  xdotool mousemove_relative -- $((turn * 40)) 0
  press space
  if ((RANDOM % 4 == 0)); then
    xdotool mousedown 3
    sleep 1
    xdotool mouseup 3
  fi
  if ((RANDOM % 8 == 0)); then turn=$((-turn)); fi
}
