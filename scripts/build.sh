#!/usr/bin/env bash
# Sets up the machine (scripts/setup.sh), then configures and builds into build/.
# VELORIN_SANITIZE=address,undefined builds with those sanitizers into
# build-sanitize/ instead, VELORIN_SANITIZE=thread with ThreadSanitizer into
# build-tsan/; VELORIN_BUILD_DIR overrides the directory.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh

build_dir=$(bash scripts/build-dir.sh)
# Two cores: build with both, but never more, so the machine stays usable.
jobs=${VELORIN_BUILD_JOBS:-$(nproc)}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${VELORIN_BUILD_TYPE:-Release}" \
  -DVELORIN_SANITIZE="${VELORIN_SANITIZE:-}" "$@"
cmake --build "$build_dir" --parallel "$jobs"
