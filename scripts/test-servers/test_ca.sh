# Sourced by the test-server scripts: make_test_certificates DIR writes a test CA
# (ca.crt/ca.key), an unrelated CA (wrong-ca.crt) and a server certificate for localhost,
# 127.0.0.1 and ::1 signed by the test CA (server.crt/server.key). Keys are EC P-256.
make_test_certificates() {
  local tls=$1
  mkdir -p "$tls"
  local ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  local ca_ext=(-addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign")
  openssl req -x509 "${ec[@]}" -keyout "$tls/ca.key" -out "$tls/ca.crt" -days 30 \
    -subj "/CN=Kestrel Test CA" "${ca_ext[@]}" 2>/dev/null
  openssl req -x509 "${ec[@]}" -keyout "$tls/wrong-ca.key" -out "$tls/wrong-ca.crt" -days 30 \
    -subj "/CN=Unrelated Test CA" "${ca_ext[@]}" 2>/dev/null
  openssl req "${ec[@]}" -keyout "$tls/server.key" -out "$tls/server.csr" -subj "/CN=localhost" 2>/dev/null
  cat >"$tls/server.ext" <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid,issuer
EXT
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial \
    -out "$tls/server.crt" -days 30 -sha256 -extfile "$tls/server.ext" 2>/dev/null
  chmod 644 "$tls"/*.crt
  chmod 600 "$tls"/*.key
}
