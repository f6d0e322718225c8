#!/usr/bin/env bash
# Installs every Debian package Velorin needs to build, test and run.
# apt is only called when a package is missing, so a second run takes seconds.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git clang clang-format libclang-rt-14-dev
  # network and schemas
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler openssl libssl-dev
  # window, input, audio, OpenGL, Vulkan
  libsdl2-dev libsdl2-mixer-dev libglew-dev libglu1-mesa-dev libgl1-mesa-dri
  libvulkan-dev vulkan-tools mesa-vulkan-drivers xvfb xauth
  # engine libraries
  libspdlog-dev libfmt-dev libglm-dev libstb-dev libtinyobjloader-dev libmuparser-dev
  libimgui-dev libicu-dev
  # run-time assets: the font; the music and sounds are encoded with libvorbis
  fonts-dejavu-core libvorbis-dev
  # the server's metrics endpoint
  prometheus-cpp-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the end-to-end test, the soak and the screenshots drive the game with synthetic
  # input and read the screen
  xdotool imagemagick matchbox-window-manager x11-apps netpbm
  # the load benchmark reads the bytes each connection sent from the kernel (ss)
  iproute2
  # the server's image and its container test: podman with runc, its rootless
  # helpers, the Pod's network and pause process, and mmdebstrap, which makes the
  # image's base from Debian's packages
  podman runc uidmap slirp4netns fuse-overlayfs containernetworking-plugins iptables catatonit
  mmdebstrap
  # the Pod manifest is made from the Fleet's template with Python's YAML
  python3 python3-yaml
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
