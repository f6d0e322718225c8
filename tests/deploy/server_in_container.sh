#!/usr/bin/env bash
# tests/deploy/server_in_container.sh SERVER-ARGUMENTS...
#
# Runs the server's image ($VELORIN_SERVER_IMAGE) in place of the velorin-server
# program, with the server's arguments, on the host's network (so that clients
# from 127.0.0.2 and the like are told apart as ever), each file an argument
# names mounted read-only at its own path, and its output on standard output.
# SIGTERM and SIGINT reach the server. A watcher removes the container once
# this process is gone, however it ended.
set -euo pipefail
image=${VELORIN_SERVER_IMAGE:?the image to run}
name=${VELORIN_SERVER_CONTAINER_PREFIX:-velorin-server}-$$
mounts=()
for argument in "$@"; do
  if [ -f "$argument" ]; then mounts+=(-v "$argument:$argument:ro"); fi
done
parent=$$
(
  while kill -0 "$parent" 2>/dev/null; do sleep 0.5; done
  podman rm -f "$name" >/dev/null 2>&1 || true
) </dev/null >/dev/null 2>&1 &
exec podman run --rm --name "$name" --network host "${mounts[@]}" "$image" "$@"
