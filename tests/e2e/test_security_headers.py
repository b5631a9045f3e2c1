"""The JSON document's security_headers: every header of the final response
with its assessment by the README's table, and its cookies; the -v lines
list each header's assessment. A default run's output is as it was."""

import os
import re
import unittest

import harness
from harness import redirect, respond

PAGE = b"<html><head></head><body>ok</body></html>"

# What the final response sends, and what each header's entry must be:
# (present, value, assessment). The cookies follow in their own table.
FIELDS = [
    ("Strict-Transport-Security", "max-age=31536000"),
    ("Content-Security-Policy", "script-src 'self' 'unsafe-inline'"),
    ("X-Content-Type-Options", "nosniff"),
    ("Referrer-Policy", "unsafe-url"),
    ("Permissions-Policy", "geolocation=()"),
    ("Cross-Origin-Opener-Policy", "same-origin"),
    ("Cross-Origin-Opener-Policy", "unsafe-none"),
    ("Set-Cookie", "sid=abc; Secure; SameSite=Lax"),
    ("Set-Cookie", "theme=dark; Secure; HttpOnly; SameSite=Strict"),
    ("Set-Cookie", "lang=en"),
]
EXPECTED = {
    "strict-transport-security": (True, "max-age=31536000", "good"),
    "content-security-policy": (True, "script-src 'self' 'unsafe-inline'", "weak"),
    "x-content-type-options": (True, "nosniff", "good"),
    # No X-Frame-Options, and the policy has no frame-ancestors.
    "x-frame-options": (False, None, "missing"),
    "referrer-policy": (True, "unsafe-url", "weak"),
    "permissions-policy": (True, "geolocation=()", "good"),
    # Two fields are one value, which is no valid policy.
    "cross-origin-opener-policy": (True, "same-origin, unsafe-none", "weak"),
    "cross-origin-resource-policy": (False, None, "missing"),
}
# name, secure, http_only, same_site, assessment
COOKIES = [
    ("sid", True, False, "Lax", "weak"),      # a session's name without HttpOnly
    ("theme", True, True, "Strict", "good"),
    ("lang", False, False, None, "weak"),     # over https without Secure and SameSite
]


# Header fields whose values hold what a terminal obeys (DEL, the C1 CSI),
# what reorders a line (U+202E), and bytes that are no UTF-8 (half of é, FF),
# written byte for byte (latin-1 strings); and the JSON value of each. The
# -v lines quote the cookies' names and the weak HSTS value.
HOSTILE_FIELDS = [
    ("X-Frame-Options", "A\x7fB\xc2\x9b2JC"),
    ("Referrer-Policy", "\xe2\x80\xaeno-referrer"),
    ("Strict-Transport-Security", "\xc3"),
    ("Set-Cookie", "bad\xff=1; Secure; HttpOnly; SameSite=Strict"),
    ("Set-Cookie", "\xc2\x9b2J\xe2\x81\xa6=1; Secure; HttpOnly; SameSite=Strict"),
]
HOSTILE_VALUES = {
    "x-frame-options": "A\x7fB\x9b2JC",
    "referrer-policy": "\u202eno-referrer",
    "strict-transport-security": "\ufffd",
}
# Characters that must never reach a terminal raw; in the log lines, no
# U+FFFD either (the runner's reading of a byte that is no UTF-8).
RAW_CONTROLS = re.compile("[\x00-\x09\x0b-\x1f\x7f-\x9f\u202a-\u202e\u2066-\u2069]")
RAW_IN_LINES = re.compile("[\x00-\x09\x0b-\x1f\x7f-\x9f\u202a-\u202e\u2066-\u2069\ufffd]")


class SecurityHeadersTest(harness.TarlixTestCase):

    def test_what_a_terminal_would_obey_is_escaped_in_every_output(self):
        server = self.serve({"/": respond(200, PAGE, HOSTILE_FIELDS)}, tls=True)
        runs = harness.at_the_same_time(
            (True, False), lambda json: self.run_tarlix(
                None, args=["-v"] + (["--json"] if json else []) + [server.url("/")]))
        for json_run, run in runs.items():
            with self.subTest(json=json_run):
                self.assertSucceeded(run)
                # Nothing raw on either stream (U+FFFD: a byte that is no UTF-8).
                self.assertIsNone(RAW_IN_LINES.search(run.stderr), run.stderr)
                self.assertIsNone(RAW_CONTROLS.search(run.stdout), run.stdout)
                if harness.under_wine():
                    # Wine's WinHTTP decodes every non-ASCII header byte with
                    # the ANSI code page (README, Windows), so the values
                    # arrive as other characters; what holds there is the
                    # above: none reaches either stream raw.
                    continue
                if json_run:
                    for escaped in (r"A\u007fB\u009b2JC", r"\u202eno-referrer"):
                        self.assertIn(escaped, run.stdout)
                    assessed = harness.json_document(run)["security_headers"]
                    for name, value in HOSTILE_VALUES.items():
                        self.assertEqual(assessed[name]["value"], value, name)
                    self.assertEqual([c["name"] for c in assessed["cookies"]],
                                     ["bad\ufffd", "\x9b2J\u2066"])
                # The -v lines show each escaped, byte for byte.
                lines = "\n".join(run.messages)
                for shown in (r'unexpected "\xc3"', r"cookie bad\xff: good", r"cookie \u{9b}2J\u{2066}: good"):
                    self.assertIn(shown, lines)

    def test_the_final_responses_headers_and_cookies_are_assessed(self):
        server = self.serve({"/start": redirect(302, "/page"),
                             "/page": respond(200, PAGE, FIELDS)}, tls=True)
        run = self.run_tarlix(None, args=["--json", "-v", server.url("/start")])
        self.assertSucceeded(run)
        document = harness.json_document(run)
        assessed = document["security_headers"]
        for name, (present, value, assessment) in EXPECTED.items():
            with self.subTest(header=name):
                entry = assessed[name]
                self.assertEqual((entry["present"], entry["value"], entry["assessment"]),
                                 (present, value, assessment))
                # A reason in plain words exactly where the header is not good.
                self.assertEqual(entry["reason"] is None, assessment == "good", entry)
        self.assertEqual(
            [(c["name"], c["secure"], c["http_only"], c["same_site"], c["assessment"])
             for c in assessed["cookies"]], COOKIES)
        for cookie in assessed["cookies"]:
            self.assertEqual(cookie["reason"] is None, cookie["assessment"] == "good", cookie)
        # The report's own judgement is as before: both headers it looks at.
        self.assertEqual(document["compliance"]["missing_security_headers"], ["X-Frame-Options"])
        self.assertFalse(document["compliance"]["security_headers"])

        shown = [m for m in run.messages if m.startswith("security header ")]
        self.assertEqual(len(shown), len(EXPECTED), shown)
        self.assertIn("security header X-Content-Type-Options: good", shown)
        self.assertTrue(any(m.startswith("security header X-Frame-Options: missing (")
                            for m in shown), shown)
        self.assertIn("cookie theme: good", run.messages)

    def test_over_plain_http_a_policy_for_https_does_not_count(self):
        server = self.serve({"/": respond(200, PAGE, FIELDS)})
        run = self.run_tarlix(None, args=["--json", server.url("/")])
        self.assertSucceeded(run)
        assessed = harness.json_document(run)["security_headers"]
        self.assertEqual(assessed["strict-transport-security"]["assessment"], "weak")
        # Without https a cookie need not be Secure: lang lacks SameSite only.
        self.assertEqual([c["assessment"] for c in assessed["cookies"]], ["weak", "good", "weak"])

    def test_a_policy_that_lets_any_origin_run_scripts_is_weak(self):
        policy = "default-src 'self'; script-src *"
        server = self.serve({"/": respond(200, PAGE, [("Content-Security-Policy", policy)])})
        run = self.run_tarlix(None, args=["--json", server.url("/")])
        self.assertSucceeded(run)
        entry = harness.json_document(run)["security_headers"]["content-security-policy"]
        self.assertEqual((entry["value"], entry["assessment"]), (policy, "weak"))
        self.assertEqual(entry["reason"],
                         "script sources allow *, so scripts from any origin may run")

    def test_a_default_run_shows_no_assessment(self):
        server = self.serve({"/": respond(200, PAGE, FIELDS)})
        run = self.run_tarlix(server.url("/"))
        self.assertSucceeded(run)
        self.assertFalse([m for m in run.messages if m.startswith(("security header", "cookie"))])


if __name__ == "__main__":
    unittest.main()
