#!/usr/bin/env bash
# Sets up, builds and runs every test (inside a private Xvfb server).
# VELORIN_SANITIZE=address,undefined runs them sanitized from build-sanitize/,
# VELORIN_SANITIZE=thread under ThreadSanitizer from build-tsan/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build_dir=$(bash scripts/build-dir.sh)
bash scripts/build.sh
bash scripts/with-xvfb.sh ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" "$@"
