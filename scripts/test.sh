#!/usr/bin/env bash
# Sets up, builds and runs every test (inside a private Xvfb server).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/build.sh
bash scripts/with-xvfb.sh ctest --test-dir build --output-on-failure --parallel "$(nproc)" "$@"
