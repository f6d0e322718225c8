#!/usr/bin/env bash
# Plays the real game in a private X server (a game server, a few bots, the
# client driven by synthetic input) and saves what a player sees as small PNGs
# in doc/screenshots/: the title screen, the character dialog and the game.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

if [ -z "${VELORIN_SCREENSHOTS_INSIDE:-}" ]; then
  bash scripts/build.sh
  bash scripts/make-certs.sh
  export VELORIN_SCREENSHOTS_INSIDE=1
  export VELORIN_XVFB_SCREEN=1280x720x24
  exec bash scripts/with-xvfb.sh bash "$0" "$@"
fi

build_dir=build
out=$build_dir/screenshots
rm -rf "$out"
mkdir -p "$out" doc/screenshots
address=localhost:50051
bots=${VELORIN_BOTS:-6}
player=Ada

fail() {
  echo "screenshots: FAILED: $*" >&2
  exit 1
}
# shellcheck source=scripts/game-driver.sh
source "$root/scripts/game-driver.sh"
trap stop_all EXIT

# Half size: small files that still read well on a project page.
save() {
  screenshot "$out/$1.xwd"
  xwdtopnm "$out/$1.xwd" 2>/dev/null | pamscale -width 640 | pnmtopng -compression 9 \
    >"doc/screenshots/$1.png"
  echo "screenshots: doc/screenshots/$1.png"
}

start_game
sleep 4
save title
leave_title
connect
save character
choose_character
wait_for_join 0 || fail "the client did not reach the play state"
for _ in $(seq 6); do keep_moving; done
xdotool keyup w
sleep 2
save play
