#!/usr/bin/env bash
# tests/deploy/pod_test.sh BUILD_DIR
#
# The server's image in the Pod of deploy/manifests/pod.yaml under podman:
# scripts/image.sh builds the image from BUILD_DIR's programs (the base is kept
# between runs); `podman kube play` runs the Pod, with the TLS secret's volume
# replaced by a directory of a throwaway authority's certificate (podman's kube
# play knows no secret volumes), its own name, image tag and a free host port;
# the health check in the container reports SERVING; a bot plays a minute over
# TLS against the world in the container; it stops gracefully on SIGTERM
# within the Pod's grace period, and `podman kube down` removes the Pod.
# Prints "N passed, N failed".
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=$(cd "$1" && pwd)
cd "$root"
export CONTAINERS_CONF="$root/deploy/containers.conf"
bot_seconds=${VELORIN_POD_TEST_BOT_SECONDS:-60}

passed=0
failed=0
pass() { echo "PASS: $1"; passed=$((passed + 1)); }
fail() { echo "FAIL: $1"; failed=$((failed + 1)); }
finish() {
  echo "$passed passed, $failed failed"
  ((failed == 0))
}

# Names of this build's own, so that runs from other build directories on the
# same machine never meet.
id=$(printf '%s' "$build_dir" | sha256sum | cut -c1-10)
image=localhost/velorin-server:test-$id
pod=velorin-test-$id
work=$(mktemp -d)
podman kube down "$work/pod.yaml" >/dev/null 2>&1 || true
podman pod rm -f "$pod" >/dev/null 2>&1 || true
cleanup() {
  podman pod rm -f "$pod" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# podman says on standard error that it has no systemd to time the liveness
# probe with; the test runs the probe itself.
previous=$(podman image inspect --format '{{.Id}}' "$image" 2>/dev/null || true)
VELORIN_BUILD_DIR="$build_dir" bash scripts/image.sh --no-build --tag "$image"
# The image of the previous run, unless nothing changed since.
if [ -n "$previous" ] && [ "$previous" != "$(podman image inspect --format '{{.Id}}' "$image")" ]; then
  podman rmi "$previous" >/dev/null 2>&1 || true
fi
user=$(podman image inspect --format '{{.Config.User}}' "$image")
if [ "$user" = 10001:10001 ]; then pass "the image runs as 10001:10001"; else fail "the image's user is '$user'"; fi
missing=$(podman run --rm --entrypoint ldd "$image" /usr/local/bin/velorin-server \
  /usr/local/bin/velorin-health-check | grep 'not found' || true)
if [ -z "$missing" ]; then pass "every library the programs need is in the image"; else fail "missing: $missing"; fi

# A throwaway authority and a server certificate for localhost, readable by the
# container's user.
tls="$work/tls"
mkdir -p "$tls"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Velorin Pod Test CA" \
  -keyout "$work/ca.key" -out "$work/ca.pem" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$tls/server.key" \
  -out "$work/server.csr" 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$work/san.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
  -CAcreateserial -days 1 -extfile "$work/san.ext" -out "$tls/server.pem" 2>/dev/null
chmod 755 "$work" "$tls"
chmod 644 "$tls/server.key" "$tls/server.pem"

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 - "$root/deploy" "$root/deploy/manifests/pod.yaml" "$work/pod.yaml" "$pod" "$image" "$port" "$tls" <<'EOF'
import sys, yaml
deploy, source, target, name, image, port, tls = sys.argv[1:]
sys.path.insert(0, deploy)
from pod_from_fleet import desired_state
pod = yaml.safe_load(open(source))
pod["metadata"]["name"] = name
container = desired_state(pod)["containers"][0]
container["image"] = image
container["ports"][0]["hostPort"] = int(port)
container["ports"][0]["hostIP"] = "127.0.0.1"
for volume in desired_state(pod)["volumes"]:
    if volume["name"] == "tls":
        volume.pop("secret")
        volume["hostPath"] = {"path": tls, "type": "Directory"}
yaml.safe_dump(pod, open(target, "w"))
EOF

# The log goes to a file of the test's, which outlives the container.
podman kube play --log-driver k8s-file --log-opt "path=$work/server.log" "$work/pod.yaml" >/dev/null
container="$pod-velorin-server"

# The health check the Pod's probes run, in the container, until it serves.
serving=""
for _ in $(seq 1 40); do
  if serving=$(podman exec "$container" velorin-health-check --address 127.0.0.1:50051 2>&1); then
    break
  fi
  sleep 0.5
done
if [ "$serving" = "127.0.0.1:50051: SERVING" ]; then pass "the health check says SERVING"; else fail "the health check said '$serving'"; fi
if podman healthcheck run "$container" >/dev/null 2>&1; then
  pass "podman runs the Pod's liveness probe and it passes"
else
  fail "the liveness probe does not pass"
fi
from_host=$("$build_dir/server/health_check/velorin-health-check" --address "localhost:$port" \
  --roots "$work/ca.pem" 2>&1 || true)
if [ "$from_host" = "localhost:$port: SERVING" ]; then
  pass "the world serves TLS on the host's port with the certificate clients trust"
else
  fail "from the host: '$from_host'"
fi

# A bot plays against the world in the container, over TLS.
mkdir -p "$work/bot"
if (cd "$work/bot" && GRPC_DEFAULT_SSL_ROOTS_FILE_PATH="$work/ca.pem" \
  "$build_dir/bot/velorin-bot" --server "localhost:$port" --name pod-bot \
  --seconds "$bot_seconds" >"$work/bot.out" 2>&1); then
  pass "the bot played $bot_seconds s: $(tail -1 "$work/bot.out")"
else
  fail "the bot failed: $(cat "$work/bot.out")"
fi
if grep -q "join: pod-bot from " "$work/server.log"; then pass "the world logged the bot's join"; else fail "no join in the server's log"; fi
lives=$(sed -n 's/.*pod-bot: \([0-9]*\) lives.*/\1/p' "$work/bot.out")
if [ "${lives:-0}" -ge 1 ]; then pass "the bot lived in the world"; else fail "the bot never lived: $(cat "$work/bot.out")"; fi

# podman 4.3's kube down stops a Pod without waiting (a stop timeout of 0:
# SIGKILL right after SIGTERM), so the Pod is stopped first as a kubelet would,
# with SIGTERM and the manifest's grace period before SIGKILL; kube down then
# removes it.
grace=$(python3 -c 'import sys, yaml; sys.path.insert(0, sys.argv[2]); from pod_from_fleet import desired_state; print(desired_state(yaml.safe_load(open(sys.argv[1])))["terminationGracePeriodSeconds"])' "$work/pod.yaml" "$root/deploy")
start=$(date +%s.%N)
podman pod stop --time "$grace" "$pod" >/dev/null
took=$(python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.1f}')" "$start" "$(date +%s.%N)")
code=$(podman inspect --format '{{.State.ExitCode}}' "$container")
podman kube down "$work/pod.yaml" >/dev/null
stopped=$(grep -o 'stopped in [0-9.]* s' "$work/server.log" || true)
if grep -q 'stopping on Terminated' "$work/server.log" && [ -n "$stopped" ] && [ "$code" = 0 ]; then
  pass "the world stopped gracefully on SIGTERM: $stopped, exit code 0, the Pod in $took s"
else
  fail "no graceful stop (exit code $code) in the log: $(tail -5 "$work/server.log")"
fi
if python3 -c "import sys; sys.exit(float(sys.argv[1]) >= float(sys.argv[2]))" "$took" "$grace"; then
  pass "stopped within the grace period of $grace s"
else
  fail "the stop took $took s, the grace period is $grace s"
fi
if podman pod exists "$pod"; then fail "the Pod is still there"; else pass "the Pod is gone"; fi

finish
