"""The certificates of the end-to-end tests: a test CA and server
certificates made with openssl, once per process or once for a whole run
(`python3 certificates.py make-certificates DIR`, which setup_windows.sh
runs for the Windows program, whose Wine prefix trusts the CA)."""

import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import threading

# A directory of certificates made before the run (see certificates()).
CERTIFICATES_ENV = "TARLIX_E2E_CERTIFICATES"


class Certificates:
    """Paths of the test CA and of the server certificates.

    ca_file: the test CA (give it to the binary as SSL_CERT_FILE).
    server_cert, server_key: signed by the test CA for 127.0.0.1, ::1 and localhost.
    untrusted_cert, untrusted_key: self-signed for the same names, trusted by nobody.
    other_host_cert, other_host_key: signed by the test CA for another name only.
    chained_cert, chained_key: signed by an intermediate that the test CA signed;
        the file holds the server's certificate and then the intermediate.
    expired_cert, expired_key: signed by the test CA, valid in January 2020 only
        (EXPIRED_NOT_AFTER).
    future_cert, future_key: signed by the test CA, valid from FUTURE_NOT_BEFORE.
    stranger_cert, stranger_key: signed by a CA that nobody trusts (STRANGER_CA).
    """


# The validity periods of the expired and of the not yet valid certificates,
# as openssl takes them and as RFC 3339 shows them.
EXPIRED_DATES = ("20200101000000Z", "20200131000000Z")
EXPIRED_NOT_AFTER = "2020-01-31T00:00:00Z"
FUTURE_DATES = ("20990101000000Z", "20991231000000Z")
FUTURE_NOT_BEFORE = "2099-01-01T00:00:00Z"
# The subject of the authority that signs the stranger certificate.
STRANGER_CA = "CN=tarlix e2e stranger CA"
INTERMEDIATE_CA = "CN=tarlix e2e intermediate CA"


_certificates = None
_certificates_lock = threading.Lock()


def _openssl(*args, cwd):
    subprocess.run(("openssl",) + args, cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


_CA_EXTENSIONS = ("-addext", "basicConstraints=critical,CA:TRUE",
                  "-addext", "keyUsage=critical,keyCertSign,cRLSign")

# `openssl ca`'s settings for signing with chosen dates (x509 -req takes a
# number of days only).
_CA_CONFIG = """[ca]
default_ca = signer
[signer]
database = {name}.index
serial = {name}.serial
new_certs_dir = .
default_md = sha256
policy = anything
unique_subject = no
[anything]
commonName = supplied
"""


def make_certificates(directory):
    """Makes the test CA and the server certificates in `directory` (which
    must exist) and returns their paths."""
    ec = ("-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes")
    _openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
             "-subj", "/CN=tarlix e2e test CA", *_CA_EXTENSIONS, cwd=directory)

    def request(name, subject):
        _openssl("req", "-new", *ec, "-keyout", name + ".key", "-out", name + ".csr",
                 "-subj", subject, cwd=directory)

    def signed(name, alt_names, ca="ca", dates=None, extensions=None):
        with open(os.path.join(directory, name + ".ext"), "w") as ext:
            ext.write(extensions or ("basicConstraints=CA:FALSE\n"
                                     "keyUsage=critical,digitalSignature\n"
                                     "extendedKeyUsage=serverAuth\n"
                                     f"subjectAltName={alt_names}\n"))
        if not os.path.exists(os.path.join(directory, name + ".csr")):
            request(name, "/CN=" + name)
        if dates is None:
            _openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem",
                     "-CAkey", ca + ".key", "-CAcreateserial", "-days", "2",
                     "-extfile", name + ".ext", "-out", name + ".pem", cwd=directory)
            return
        with open(os.path.join(directory, name + ".cnf"), "w") as config:
            config.write(_CA_CONFIG.format(name=name))
        open(os.path.join(directory, name + ".index"), "w").close()
        _openssl("ca", "-batch", "-notext", "-config", name + ".cnf", "-create_serial",
                 "-cert", ca + ".pem", "-keyfile", ca + ".key", "-in", name + ".csr",
                 "-startdate", dates[0], "-enddate", dates[1], "-extfile", name + ".ext",
                 "-out", name + ".pem", cwd=directory)

    # Besides the address entries, the addresses as names: Wine's certificate
    # check matches a host written as an address against names only.
    loopback = "IP:127.0.0.1,IP:::1,DNS:localhost,DNS:127.0.0.1,DNS:::1"
    signed("server", loopback)
    signed("other", "DNS:other.invalid")
    _openssl("req", "-x509", *ec, "-keyout", "untrusted.key", "-out", "untrusted.pem",
             "-days", "2", "-subj", "/CN=untrusted", "-addext", "subjectAltName=" + loopback,
             cwd=directory)
    signed("expired", loopback, dates=EXPIRED_DATES)
    signed("future", loopback, dates=FUTURE_DATES)

    request("intermediate", "/" + INTERMEDIATE_CA)
    signed("intermediate", None, extensions="basicConstraints=critical,CA:TRUE,pathlen:0\n"
                                            "keyUsage=critical,keyCertSign,cRLSign\n")
    signed("chained-leaf", loopback, ca="intermediate")
    with open(os.path.join(directory, "chained.pem"), "w") as chain:
        for part in ("chained-leaf.pem", "intermediate.pem"):
            with open(os.path.join(directory, part)) as pem:
                chain.write(pem.read())
    shutil.copyfile(os.path.join(directory, "chained-leaf.key"),
                    os.path.join(directory, "chained.key"))

    _openssl("req", "-x509", *ec, "-keyout", "stranger-ca.key", "-out", "stranger-ca.pem",
             "-days", "2", "-subj", "/" + STRANGER_CA, *_CA_EXTENSIONS, cwd=directory)
    signed("stranger", loopback, ca="stranger-ca")
    return _certificate_paths(directory)


def _certificate_paths(directory):
    c = Certificates()
    path = lambda name: os.path.join(directory, name)
    c.ca_file = path("ca.pem")
    c.server_cert, c.server_key = path("server.pem"), path("server.key")
    c.untrusted_cert, c.untrusted_key = path("untrusted.pem"), path("untrusted.key")
    c.other_host_cert, c.other_host_key = path("other.pem"), path("other.key")
    for name in ("chained", "expired", "future", "stranger"):
        setattr(c, name + "_cert", path(name + ".pem"))
        setattr(c, name + "_key", path(name + ".key"))
    return c


def certificates():
    """The certificates of this process: those in the directory that
    TARLIX_E2E_CERTIFICATES names (made once for a whole run, see
    setup_windows.sh), or else made once per process in a temporary directory."""
    global _certificates
    with _certificates_lock:
        if _certificates is not None:
            return _certificates
        shared = os.environ.get(CERTIFICATES_ENV)
        if shared:
            _certificates = _certificate_paths(shared)
        else:
            directory = tempfile.mkdtemp(prefix="tarlix-e2e-ca-")
            atexit.register(shutil.rmtree, directory, True)
            _certificates = make_certificates(directory)
        return _certificates


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make-certificates":
        os.makedirs(sys.argv[2], exist_ok=True)
        make_certificates(sys.argv[2])
    else:
        sys.exit(f"usage: {sys.argv[0]} make-certificates DIRECTORY")
