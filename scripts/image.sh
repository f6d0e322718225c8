#!/usr/bin/env bash
# scripts/image.sh [--no-build] [--tag IMAGE]
#
# Builds the game server's container image (default localhost/velorin-server:latest)
# with podman from deploy/Containerfile: a base made from Debian's packages with
# mmdebstrap (only the run-time libraries of deploy/base-packages.txt; made once and
# kept as localhost/velorin-base:<hash of what it is made from>), velorin-server and
# velorin-health-check from the build and the world file.
#   --no-build   take the programs as they are in the build directory
#   --tag IMAGE  the image's name
# podman runs with deploy/containers.conf (CONTAINERS_CONF). Prints the image's
# name and size last.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

build=1
image=localhost/velorin-server:latest
while (($#)); do
  case "$1" in
    --no-build) build=0 ;;
    --tag)
      (($# > 1)) || { echo "image.sh: --tag needs a value" >&2; exit 2; }
      image=$2
      shift
      ;;
    *) echo "image.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
if [ -n "${VELORIN_SANITIZE:-}" ]; then
  echo "image.sh: the image holds no sanitizer run-times; build without VELORIN_SANITIZE" >&2
  exit 2
fi

export CONTAINERS_CONF="$root/deploy/containers.conf"
build_dir=$(bash scripts/build-dir.sh)
if ((build)); then
  if [ -f "$build_dir/build.ninja" ]; then
    cmake --build "$build_dir" --target velorin-server velorin-health-check
  else
    bash scripts/build.sh
  fi
fi

# The base: Debian's essential set and the run-time libraries, without
# documentation, manuals or translations; /usr merged by mmdebstrap's own hook
# instead of the usrmerge package, which would bring Perl.
suite=bookworm
mapfile -t packages < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' deploy/base-packages.txt)
include=$(IFS=,; echo "${packages[*]}")
base_options=(
  --variant=essential --include="$include" --format=tar
  --hook-dir=/usr/share/mmdebstrap/hooks/merged-usr
  --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/man/*'
  --dpkgopt='path-exclude=/usr/share/locale/*' --dpkgopt='path-exclude=/usr/share/info/*'
  --aptopt='Acquire::Retries "3"'
)
mirrors=(
  "deb http://deb.debian.org/debian $suite main"
  "deb http://deb.debian.org/debian $suite-updates main"
  "deb http://deb.debian.org/debian-security $suite-security main"
)
base_key=$(printf '%s\n' "$suite" "${base_options[@]}" "${mirrors[@]}" | sha256sum | cut -c1-16)
base=localhost/velorin-base:$base_key
if podman image exists "$base"; then
  echo "image.sh: base $base is there"
else
  echo "image.sh: making the base $base with mmdebstrap"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mmdebstrap --quiet "${base_options[@]}" "$suite" "$work/base.tar" "${mirrors[@]}"
  podman import --quiet "$work/base.tar" "$base" >/dev/null
  rm -rf "$work"
  trap - EXIT
fi

# What the image holds besides the base, as the Containerfile copies it.
context="$build_dir/image"
rm -rf "$context"
mkdir -p "$context/bin" "$context/asset/json"
for program in server/velorin-server server/health_check/velorin-health-check; do
  [ -x "$build_dir/$program" ] || { echo "image.sh: $build_dir/$program is not built" >&2; exit 1; }
  strip -o "$context/bin/$(basename "$program")" "$build_dir/$program"
done
cp asset/json/server_world.json "$context/asset/json/"

podman build --quiet --format docker --build-arg "BASE=$base" -f deploy/Containerfile \
  -t "$image" "$context" >/dev/null
size=$(podman image inspect --format '{{.Size}}' "$image")
echo "image.sh: $image, $((size / 1000000)) MB"
