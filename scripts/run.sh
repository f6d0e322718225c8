#!/usr/bin/env bash
# Sets up, builds and runs the game.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/build.sh
echo "run: the game client does not exist yet; the engine, its libraries and vessa-view are built."
echo "run: try  build/tools/vessa_view/vessa-view asset/json/example_mesh.json"
