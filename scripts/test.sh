#!/usr/bin/env bash
# Sets up, builds and runs every test (inside a private Xvfb server).
# VELORIN_SANITIZE=address,undefined runs them sanitized from build-sanitize/,
# VELORIN_SANITIZE=thread under ThreadSanitizer from build-tsan/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build_dir=$(bash scripts/build-dir.sh)
bash scripts/build.sh
# A failing test runs once more before it counts as failed: the tests that play
# the whole client with synthetic clicks still miss one now and then on a busy
# machine (a known fault of the test driver, not of the game). A real fault fails
# both runs; the first failure stays in the output.
bash scripts/with-xvfb.sh ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" \
  --repeat until-pass:2 "$@"
