#!/usr/bin/env bash
# scripts/make-certs.sh [NAME...]
#
# Makes, once, a local certificate authority and a certificate for the game
# server signed by it. The certificate is good for localhost, 127.0.0.1, ::1,
# this machine's host name (and its full name, when it has one) and every NAME
# given, a host name or an IP address, so that players on the local network can
# connect by the server machine's name:
#   asset/tls/server.key, asset/tls/server.pem   the server's key (mode 0600) and
#                                               certificate
#   asset/txt/cert.pem                          the authority's certificate, which
#                                               the client and the bots trust
#   $VELORIN_CA_DIR/ca.key                      the authority's key (mode 0600)
# The authority's key lives apart from the server's files (VELORIN_CA_DIR, by
# default ${XDG_DATA_HOME:-~/.local/share}/velorin/ca), so that whoever gets a
# copy of the server's files cannot make certificates the clients trust.
# None of them is committed. A set that is valid for at least another day and
# covers every name is kept; a server certificate that lacks a name is made
# again, by the same authority when its key is at hand, else by a new one.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tls="$root/asset/tls"
ca_cert="$root/asset/txt/cert.pem"
ca_dir=${VELORIN_CA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/velorin/ca}
ca_key="$ca_dir/ca.key"

names=(localhost 127.0.0.1 ::1 "$(uname -n)")
full_name=$(hostname -f 2>/dev/null || true)
[ -n "$full_name" ] && names+=("$full_name")
names+=("$@")
# Each once, in the order given.
mapfile -t names < <(printf '%s\n' "${names[@]}" | awk 'NF && !seen[$0]++')

is_ip() { [[ "$1" =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ || "$1" == *:* ]]; }

covers_every_name() {
  local name check
  for name in "${names[@]}"; do
    if is_ip "$name"; then check=(-checkip "$name"); else check=(-checkhost "$name"); fi
    openssl x509 -in "$tls/server.pem" -noout "${check[@]}" 2>/dev/null | grep -q "does match" ||
      return 1
  done
}

authority_valid() {
  [ -s "$ca_key" ] && [ -s "$ca_cert" ] &&
    openssl x509 -in "$ca_cert" -noout -checkend 86400 >/dev/null 2>&1 &&
    [ "$(openssl x509 -in "$ca_cert" -noout -pubkey)" = "$(openssl pkey -in "$ca_key" -pubout 2>/dev/null)" ]
}

server_valid() {
  [ -s "$tls/server.key" ] && [ -s "$tls/server.pem" ] && [ -s "$ca_cert" ] &&
    openssl x509 -in "$tls/server.pem" -noout -checkend 86400 >/dev/null 2>&1 &&
    openssl verify -CAfile "$ca_cert" "$tls/server.pem" >/dev/null 2>&1 &&
    covers_every_name
}

mkdir -p "$tls" "$root/asset/txt" "$ca_dir"
chmod 700 "$tls" "$ca_dir"
# Sets made before kept the authority's key beside the server's: move it out.
if [ -e "$tls/ca.key" ]; then
  if [ ! -s "$ca_key" ]; then mv "$tls/ca.key" "$ca_key"; else rm -f "$tls/ca.key"; fi
fi
rm -f "$tls/ca.srl"

if server_valid; then
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Keys are created readable only by their owner.
umask 077
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
if ! authority_valid; then
  echo "make-certs: making a local certificate authority (its key in $ca_dir)"
  openssl req -x509 "${ec[@]}" -keyout "$work/ca.key" -out "$work/ca.pem" -days 3650 \
    -subj "/CN=Velorin local CA $(uname -n)" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    2>/dev/null
  mv "$work/ca.key" "$ca_key"
  chmod 600 "$ca_key"
  mv "$work/ca.pem" "$ca_cert"
  chmod 644 "$ca_cert"
fi

alt=()
for name in "${names[@]}"; do
  if is_ip "$name"; then alt+=("IP:$name"); else alt+=("DNS:$name"); fi
done
echo "make-certs: making a server certificate for ${names[*]}"
openssl req "${ec[@]}" -keyout "$work/server.key" -out "$work/server.csr" -subj "/CN=localhost" \
  2>/dev/null
cat >"$work/server.ext" <<EXT
basicConstraints=CA:FALSE
keyUsage=digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=$(IFS=,; echo "${alt[*]}")
EXT
openssl x509 -req -in "$work/server.csr" -CA "$ca_cert" -CAkey "$ca_key" \
  -CAcreateserial -CAserial "$work/ca.srl" -days 825 -extfile "$work/server.ext" \
  -out "$work/server.pem" 2>/dev/null
mv "$work/server.key" "$work/server.pem" "$tls/"
chmod 600 "$tls/server.key"
chmod 644 "$tls/server.pem"
echo "make-certs: wrote $ca_cert and $tls/"
