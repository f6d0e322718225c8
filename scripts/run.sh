#!/usr/bin/env bash
# Sets up, builds and runs the game.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/build.sh
echo "run: the engine and its libraries are built; the game client does not exist yet."
