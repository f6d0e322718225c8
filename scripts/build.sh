#!/usr/bin/env bash
# Sets up the machine (scripts/setup.sh), then configures and builds into build/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh

# Two cores: build with both, but never more, so the machine stays usable.
jobs=${VELORIN_BUILD_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="${VELORIN_BUILD_TYPE:-Release}" "$@"
cmake --build build --parallel "$jobs"
