"""The server's certificate: every https run's JSON document carries the one
the server presented, the -v lines show it once per TLS session, and a run
whose certificate fails verification names the reason with its facts and
still fails. The expected facts are read from the certificate files with the
openssl command."""

import datetime
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import by_method, respond

PAGE = b"<html><head></head><body>ok</body></html>"
DAY = datetime.timedelta(days=1)
# Every server certificate for the loopback names, in the order made.
LOOPBACK_NAMES = ["127.0.0.1", "::1", "localhost", "127.0.0.1", "::1"]


def openssl_facts(pem):
    """The first certificate of `pem` as the openssl command shows it."""
    out = subprocess.run(
        ["openssl", "x509", "-in", pem, "-noout", "-serial", "-startdate", "-enddate",
         "-fingerprint", "-sha256"],
        check=True, capture_output=True, text=True).stdout
    fields = dict(line.split("=", 1) for line in out.splitlines())

    def instant(text):
        return datetime.datetime.strptime(text, "%b %d %H:%M:%S %Y GMT").replace(
            tzinfo=datetime.timezone.utc)

    return {
        "serial": fields["serial"],
        "not_before": instant(fields["notBefore"]),
        "not_after": instant(fields["notAfter"]),
        "sha256_fingerprint": fields["sha256 Fingerprint"],
    }


def rfc3339(instant):
    return instant.strftime("%Y-%m-%dT%H:%M:%SZ")


def whole_days(delta):
    return delta // DAY


def exchange_records(run):
    """The HTTP client's debug records of each request, by its method: the
    lines that follow "HEAD …" or "GET …", up to the next line that is not
    indented."""
    records = {}
    current = None
    for line in run.lines:
        if line.module != "tarlix::http" or line.level != "DEBUG":
            continue
        method = line.message.split(" ", 1)[0]
        if method in ("HEAD", "GET"):
            current = records.setdefault(method, [])
        elif current is not None and line.message.startswith("   "):
            current.append(line.message)
        else:
            current = None
    return records


class CertificateTest(harness.TarlixTestCase):

    def assertCertificateIs(self, certificate, pem, subject, issuer, chain_length, before, after):
        """`certificate` (from the JSON document) holds the facts of the
        first certificate in `pem`; its days_remaining counts from a check
        time between `before` and `after`."""
        facts = openssl_facts(pem)
        expected = {
            "subject": subject,
            "issuer": issuer,
            "subject_alt_names": LOOPBACK_NAMES,
            "serial": facts["serial"],
            "not_before": rfc3339(facts["not_before"]),
            "not_after": rfc3339(facts["not_after"]),
            "public_key": "EC P-256",
            "signature_algorithm": "ecdsa-with-SHA256",
            "sha256_fingerprint": facts["sha256_fingerprint"],
            "chain_length": chain_length,
        }
        days = certificate.pop("days_remaining")
        self.assertEqual(certificate, expected)
        self.assertIn(days, {whole_days(facts["not_after"] - before),
                             whole_days(facts["not_after"] - after)})

    def test_an_https_run_shows_the_certificate_and_its_chain(self):
        server = self.serve({"/": respond(200, PAGE)}, tls=True, certificate="chained")
        before = datetime.datetime.now(datetime.timezone.utc)
        run = self.run_tarlix(None, args=["--json", "-v", server.url("/")])
        after = datetime.datetime.now(datetime.timezone.utc)
        self.assertSucceeded(run)
        certificate = harness.json_document(run)["http"]["tls"]["certificate"]
        self.assertCertificateIs(dict(certificate), harness.certificates().chained_cert,
                                 "CN=chained-leaf", harness.INTERMEDIATE_CA, 2, before, after)
        shown = [line.message for line in run.lines
                 if line.module == "tarlix::http" and line.message.startswith("   certificate")]
        self.assertIn("   certificate: CN=chained-leaf, issued by " + harness.INTERMEDIATE_CA, shown)
        self.assertIn("   certificate names: " + ", ".join(LOOPBACK_NAMES), shown)
        self.assertIn("   certificate SHA-256: " + certificate["sha256_fingerprint"], shown)
        self.assertIn(f"   certificate valid: {certificate['not_before']} to "
                      f"{certificate['not_after']}, {certificate['days_remaining']} day"
                      + ("" if certificate["days_remaining"] == 1 else "s") + " remaining", shown)

    def test_the_certificate_is_shown_once_for_each_tls_session(self):
        # (what, the server's handler, the connection of each request, the
        # requests whose records show the certificate)
        cases = (
            ("the GET reuses the HEAD's connection", respond(200, PAGE), [1, 1], ["HEAD"]),
            ("the HEAD's connection is closed", by_method(
                HEAD=respond(200, headers=[("Connection", "close")]), GET=respond(200, PAGE)),
             [1, 2], ["HEAD", "GET"]),
        )
        for what, handler, connections, showing in cases:
            with self.subTest(what):
                server = self.serve({"/": handler}, tls=True)
                run = self.run_tarlix(None, args=["-v", server.url("/")])
                self.assertSucceeded(run)
                self.assertEqual([r.connection for r in server.requests], connections)
                records = exchange_records(run)
                self.assertEqual(list(records), ["HEAD", "GET"], run)
                for method, lines in records.items():
                    self.assertTrue(any(line.startswith("   TLS: ") for line in lines), lines)
                self.assertEqual([method for method, lines in records.items()
                                  if any(line.startswith("   certificate: CN=") for line in lines)],
                                 showing)
                for method in showing:
                    self.assertEqual(
                        [line.split(":")[0] for line in records[method]
                         if line.startswith("   certificate")],
                        ["   certificate", "   certificate names", "   certificate valid",
                         "   certificate key", "   certificate SHA-256"])

    def test_a_default_run_shows_nothing_of_the_certificate(self):
        server = self.serve({"/": respond(200, PAGE)}, tls=True)
        run = self.run_tarlix(server.url("/"))
        self.assertSucceeded(run)
        self.assertNotIn("certificate", run.stderr)
        self.assertNotIn("certificate", run.stdout)

    def test_each_refused_certificate_names_its_reason_and_still_fails(self):
        certs = harness.certificates()
        now = datetime.datetime.now(datetime.timezone.utc)
        expired_ago = whole_days(now - openssl_facts(certs.expired_cert)["not_after"])
        future_in = whole_days(openssl_facts(certs.future_cert)["not_before"] - now)
        # certificate, the cause (a pattern: the day counts may move on
        # during the run), the subject and issuer of error.certificate
        cases = (
            ("expired", rf"certificate expired on {harness.EXPIRED_NOT_AFTER} "
                        rf"\(({expired_ago}|{expired_ago + 1}) days ago\)",
             "CN=expired", "CN=tarlix e2e test CA"),
            ("future", rf"certificate is not valid until {harness.FUTURE_NOT_BEFORE} "
                       rf"\(in ({future_in}|{future_in - 1}) days\)",
             "CN=future", "CN=tarlix e2e test CA"),
            ("untrusted", re.escape("self-signed certificate CN=untrusted is not trusted"),
             "CN=untrusted", "CN=untrusted"),
            ("stranger", re.escape(f"issuer {harness.STRANGER_CA} is not trusted"),
             "CN=stranger", harness.STRANGER_CA),
            ("other-host", re.escape("certificate is for other.invalid; not for 127.0.0.1"),
             "CN=other", "CN=tarlix e2e test CA"),
        )
        servers = {name: self.serve({"/": respond(200, PAGE)}, tls=True, certificate=name)
                   for name, *_ in cases}
        runs = harness.at_the_same_time(
            servers, lambda name: harness.run_tarlix(
                None, self.workdir, args=["--json", servers[name].url("/")]))
        for name, cause, subject, issuer in cases:
            with self.subTest(certificate=name):
                run = runs[name]
                self.assertEqual(run.returncode, 1, run)
                self.assertEqual(servers[name].requests, [], "no request passes a refused handshake")
                error = harness.json_document(run)["error"]
                self.assertEqual((error["stage"], error["message"]), ("connect", "连接建立失败"))
                if harness.under_wine():
                    # Wine's WinHTTP reports every refused certificate as a
                    # failed TLS channel (error 12157), without the problem's
                    # flags and without the certificate: only that is said.
                    self.assertRegex(error["causes"][-1], "certificate was not accepted")
                    self.assertIsNone(error["certificate"])
                    continue
                self.assertTrue(any(re.fullmatch(cause, c) for c in error["causes"]),
                                error["causes"])
                certificate = error["certificate"]
                if certificate is None and harness.windows():
                    continue  # WinHTTP may refuse the handshake before it hands the certificate over
                self.assertIsNotNone(certificate, error)
                self.assertEqual((certificate["subject"], certificate["issuer"]), (subject, issuer))
                if name == "expired":
                    # One certificate, one age: the cause counts the days as
                    # days_remaining does, in the same document.
                    ago = -certificate["days_remaining"]
                    self.assertIn(f"({ago} day{'' if ago == 1 else 's'} ago)",
                                  " ".join(error["causes"]))
        self.assertEqual(os.listdir(self.workdir), [])

    def test_names_and_serials_read_as_the_openssl_command_writes_them(self):
        # Subjects of many attribute types (their short names come from one
        # table on both systems), escapes, multi-valued RDNs and serials of
        # either sign, each in a certificate the test CA signs now.
        cases = (
            ("every common type, a negative serial",
             "/C=NZ/ST=Otago/L=Dunedin/street=1 Main St/postalCode=9016/houseIdentifier=12B"
             "/O=Example\\, Inc./OU=Zoë's Team/title=Dr/telephoneNumber=\\+1 555 0100"
             "/unstructuredName=an unstructured name/emailAddress=admin@names.test/DC=test"
             "/UID=u1/serialNumber=SN-1/GN=Given/SN=Surname/initials=GS"
             "/businessCategory=Private Organization/jurisdictionC=NZ/jurisdictionST=Otago"
             "/organizationIdentifier=VATNZ-1/dnQualifier=q/generationQualifier=III"
             "/CN=localhost+pseudonym=P", "-10"),
            ("escapes at both ends, a negative serial with its top bit set",
             '/description=#1 <first>; "quoted" /CN= padded ', "-128"),
            ("a positive serial with its top bit set", "/CN=localhost", "0xFF01"),
        )
        directory = tempfile.mkdtemp(prefix="tarlix-e2e-names-")
        self.addCleanup(shutil.rmtree, directory, True)
        ca = harness.certificates().ca_file
        ca_key = os.path.splitext(ca)[0] + ".key"
        with open(os.path.join(directory, "leaf.ext"), "w") as ext:
            ext.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                      "extendedKeyUsage=serverAuth\nsubjectAltName=IP:127.0.0.1,"
                      "IP:::1,DNS:localhost,DNS:127.0.0.1,DNS:::1\n")
        servers, expected = {}, {}
        for index, (what, subject, serial) in enumerate(cases):
            pem, key = (os.path.join(directory, f"{index}.{kind}") for kind in ("pem", "key"))
            subprocess.run(["openssl", "req", "-new", "-newkey", "ec", "-pkeyopt",
                            "ec_paramgen_curve:prime256v1", "-nodes", "-utf8", "-keyout", key,
                            "-out", pem + ".csr", "-subj", subject],
                           check=True, capture_output=True)
            subprocess.run(["openssl", "x509", "-req", "-in", pem + ".csr", "-CA", ca,
                            "-CAkey", ca_key, "-set_serial", serial, "-days", "2",
                            "-extfile", os.path.join(directory, "leaf.ext"), "-out", pem],
                           check=True, capture_output=True)
            out = subprocess.run(["openssl", "x509", "-in", pem, "-noout", "-subject", "-issuer",
                                  "-serial", "-nameopt", "RFC2253,-esc_msb"],
                                 check=True, capture_output=True, text=True).stdout
            expected[what] = dict(line.split("=", 1) for line in out.splitlines())
            servers[what] = self.serve({"/": respond(200, PAGE)}, tls=True,
                                       certificate=(pem, key))
        runs = harness.at_the_same_time(
            servers, lambda what: harness.run_tarlix(
                None, self.workdir, args=["--json", servers[what].url("/")]))
        for what, *_ in cases:
            with self.subTest(what):
                self.assertSucceeded(runs[what])
                certificate = harness.json_document(runs[what])["http"]["tls"]["certificate"]
                self.assertEqual({key: certificate[key] for key in ("subject", "issuer", "serial")},
                                 expected[what])

    def test_days_remaining_count_from_the_check_time(self):
        harness.skip_on_windows("libfaketime sets the clock of Linux processes only")
        faketime = shutil.which("faketime")
        if faketime is None:
            self.skipTest("faketime is not installed (scripts/install-deps.sh installs it)")
        not_after = openssl_facts(harness.certificates().server_cert)["not_after"]
        server = self.serve({"/": respond(200, PAGE)}, tls=True)
        env = {"FAKETIME_DONT_FAKE_MONOTONIC": "1", "TZ": "UTC",
               # libfaketime comes first in the list of libraries; a
               # sanitizer runtime is content to come after it.
               "ASAN_OPTIONS": "verify_asan_link_order=0"}
        # The check time, before the certificate's end: whole days, rounded down.
        for before_end, days in ((datetime.timedelta(hours=12), 0),
                                 (datetime.timedelta(hours=36), 1)):
            with self.subTest(before_end=before_end):
                at = (not_after - before_end).strftime("%Y-%m-%d %H:%M:%S")
                run = self.run_tarlix(None, args=["--json", server.url("/")], env=env,
                                      wrapper=(faketime, "-f", "@" + at))
                self.assertSucceeded(run)
                document = harness.json_document(run)
                self.assertEqual(document["http"]["tls"]["certificate"]["days_remaining"], days)
                self.assertTrue(document["checked_at"].startswith(at[:10]), document["checked_at"])


if __name__ == "__main__":
    unittest.main()
