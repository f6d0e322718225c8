#!/usr/bin/env bash
# Runs a command inside a private Xvfb server on a free display, with SDL's dummy
# audio driver, and always stops the server afterwards. Exits with the command's status.
#   VELORIN_XVFB_SCREEN=WxHxD   the screen (default 1920x1080x24)
set -euo pipefail

display_file=$(mktemp)
# -noreset: by default the server resets whenever its last client leaves and
# refuses connections meanwhile; programs that open and close SDL windows one
# after another would then fail to connect now and then (and SDL would quietly
# fall back to its off-screen driver).
Xvfb -displayfd 3 -screen 0 "${VELORIN_XVFB_SCREEN:-1920x1080x24}" -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
cleanup() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$display_file"
}
trap cleanup EXIT INT TERM

for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "with-xvfb: Xvfb failed to start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$display_file" ]; then
  echo "with-xvfb: Xvfb did not report a display" >&2
  exit 1
fi

export DISPLAY=":$(head -n1 "$display_file")"
export SDL_AUDIODRIVER=dummy
"$@"
