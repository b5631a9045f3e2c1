#!/usr/bin/env bash
# Makes the certificate fixtures of the HTTP unit tests
# (tests/data/http/certificates/*.pem) with the openssl command-line tool.
# Run once; the certificates are committed and the tests read them as they
# are. The private keys live only in a temporary directory that is removed
# at the end: no key is ever committed.
#
# Each certificate is issued with `openssl ca`, which sets exact validity
# dates and serial numbers, so that the facts the tests expect can be read
# from `openssl x509 -text` and written into the tests by hand.
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/tests/data/http/certificates
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat > ca.cnf <<'CNF'
oid_section = oids
[oids]
# An attribute type that the tests' OpenSSL does not know by name.
testAttribute = 1.2.3.4

[ca]
default_ca = fixtures

[fixtures]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = anything
unique_subject = no
email_in_dn = yes
copy_extensions = none

[anything]
commonName = optional

[req]
distinguished_name = dn
prompt = no
[dn]
CN = placeholder

[ca_extensions]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash

[leaf_dns_ip]
basicConstraints = critical, CA:false
subjectAltName = DNS:www.example.test, DNS:example.test, IP:127.0.0.2, email:admin@example.test, IP:2001:db8::5, DNS:*.cdn.example.test

[leaf_ec]
basicConstraints = critical, CA:false
subjectAltName = DNS:shop.example.test

[no_names]
basicConstraints = critical, CA:false
CNF

# issue <name> <key> <serial> <start> <end> <subject> <extensions> [<issuer name>]
# Without an issuer the certificate signs itself.
issue() {
  local name=$1 key=$2 serial=$3 start=$4 end=$5 subject=$6 extensions=$7 issuer=${8:-}
  : > index.txt
  echo "$serial" > serial
  openssl req -config ca.cnf -new -key "$key" -out "$name.csr"
  local signer=(-selfsign -keyfile "$key")
  [[ -n $issuer ]] && signer=(-cert "$issuer.pem" -keyfile "$issuer.key")
  openssl ca -config ca.cnf -batch -notext -preserveDN -utf8 "${signer[@]}" \
    -in "$name.csr" -out "$name.pem" -subj "$subject" \
    -startdate "$start" -enddate "$end" -extensions "$extensions" 2> /dev/null
}

openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out root.key 2> /dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-384 -out intermediate.key
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out leaf-dns-ip.key 2> /dev/null
openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out leaf-ec.key
openssl genpkey -algorithm ED25519 -out self-signed-ed25519.key

# A root whose validity ends in the year 9999 (GeneralizedTime).
issue root root.key 01 20200101000000Z 99991231235959Z \
  "/C=NZ/O=Tarlix Tests/CN=Tarlix Test Root CA" ca_extensions
# An intermediate with an EC P-384 key, signed by the root.
issue intermediate intermediate.key 1000 20240101000000Z 20340101000000Z \
  "/C=NZ/O=Tarlix Tests/CN=Tarlix Test Intermediate CA" ca_extensions root
# A leaf signed by the root: DNS names and IP addresses, a serial whose first
# byte has its top bit set, and a subject whose values need escaping.
issue leaf-dns-ip leaf-dns-ip.key 9A3F6C21D4E85B07 20260101000000Z 20261201000000Z \
  "/C=NZ/O=Example, Inc./OU=Zoë's \\+ Team/CN=www.example.test/emailAddress=admin@example.test" \
  leaf_dns_ip root
# An EC P-256 leaf signed by the intermediate.
issue leaf-ec leaf-ec.key 0102 20250601120000Z 20260601120000Z \
  "/CN=shop.example.test" leaf_ec intermediate
# A self-signed Ed25519 certificate without alternative names, valid only
# from 2030 on: a multi-valued RDN, an attribute type without a name, and a
# value with a leading "#" and a trailing blank.
issue self-signed-ed25519 self-signed-ed25519.key 7F 20300101000000Z 20310101000000Z \
  "/O=Tarlix Tests+OU=Edge Cases/testAttribute=opaque/CN=#self signed " no_names

mkdir -p "$out"
for name in root intermediate leaf-dns-ip leaf-ec self-signed-ed25519; do
  openssl x509 -in "$name.pem" -out "$out/$name.pem"
done
# The chain an EC server sends: its own certificate, then the intermediate.
cat "$out/leaf-ec.pem" "$out/intermediate.pem" > "$out/chain-ec.pem"
