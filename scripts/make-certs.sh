#!/usr/bin/env bash
# Makes, once, a local certificate authority and a certificate for a game server
# on localhost, signed by it:
#   asset/tls/ca.key, asset/tls/server.key   private keys (mode 0600)
#   asset/tls/server.pem                      the server's certificate
#   asset/txt/cert.pem                        the authority's certificate, which
#                                             the client and the bots trust
# All of them are ignored by git. A set that exists and is valid for at least
# another day is kept; otherwise a new one replaces it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
tls="$root/asset/tls"
ca_cert="$root/asset/txt/cert.pem"

valid() {
  [ -s "$tls/ca.key" ] && [ -s "$tls/server.key" ] && [ -s "$tls/server.pem" ] && [ -s "$ca_cert" ] &&
    openssl x509 -in "$ca_cert" -noout -checkend 86400 >/dev/null 2>&1 &&
    openssl x509 -in "$tls/server.pem" -noout -checkend 86400 >/dev/null 2>&1 &&
    openssl verify -CAfile "$ca_cert" "$tls/server.pem" >/dev/null 2>&1
}

if valid; then
  exit 0
fi

echo "make-certs: making a local certificate authority and a localhost server certificate"
mkdir -p "$tls" "$root/asset/txt"
chmod 700 "$tls"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Keys are created readable only by their owner.
umask 077
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
openssl req -x509 "${ec[@]}" -keyout "$work/ca.key" -out "$work/ca.pem" -days 3650 \
  -subj "/CN=Velorin local CA $(uname -n)" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  2>/dev/null
openssl req "${ec[@]}" -keyout "$work/server.key" -out "$work/server.csr" -subj "/CN=localhost" \
  2>/dev/null
cat >"$work/server.ext" <<'EXT'
basicConstraints=CA:FALSE
keyUsage=digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1
EXT
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" \
  -CAcreateserial -days 825 -extfile "$work/server.ext" -out "$work/server.pem" 2>/dev/null
mv "$work/ca.key" "$work/server.key" "$work/server.pem" "$tls/"
chmod 600 "$tls/ca.key" "$tls/server.key"
chmod 644 "$tls/server.pem"
mv "$work/ca.pem" "$ca_cert"
chmod 644 "$ca_cert"
echo "make-certs: wrote $ca_cert and $tls/"
