#!/usr/bin/env bash
# Sets up, builds and runs every test (inside a private Xvfb server).
# VELORIN_SANITIZE=address,undefined runs them sanitized from build-sanitize/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build_dir=${VELORIN_BUILD_DIR:-build${VELORIN_SANITIZE:+-sanitize}}
bash scripts/build.sh
bash scripts/with-xvfb.sh ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@"
