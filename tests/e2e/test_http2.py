"""--http2: HTTP/2 is offered through ALPN on https URLs and spoken where the
server chooses it; without the option, and on http URLs, the run stays on
HTTP/1.1. The time limits and redirect rules hold over HTTP/2 as over
HTTP/1.1. The HTTP/2 server is nghttpx in front of a loopback backend."""

import os
import re
import unittest

import harness
from harness import redirect, respond

PAGE = "<html><head></head><body>二</body></html>".encode()


# The version the Windows program gets from a server that offers HTTP/2:
# Wine's WinHTTP speaks HTTP/1.1 only, and the run goes on over it.
OFFERED_HTTP2 = "1.1" if harness.under_wine() else "2"


class Http2Test(harness.TarlixTestCase):

    def front(self, routes):
        backend = self.serve(routes)
        return backend, self.http2_front(backend)

    def test_http2_is_spoken_where_the_server_offers_it(self):
        backend, front = self.front({"/": respond(200, PAGE, [("Content-Type", "text/html")])})
        run = self.run_tarlix(None, args=["--http2", "--json", "-v", front.url("/")])
        self.assertSucceeded(run)
        document = harness.json_document(run)
        self.assertEqual(document["http"]["http_version"], OFFERED_HTTP2)
        self.assertEqual(document["http"]["status"], 200)
        self.assertEqual(document["page"]["content_size"], len(PAGE))
        with open(os.path.join(self.workdir, run.snapshots()[0]), "rb") as snapshot:
            self.assertEqual(snapshot.read(), PAGE)
        self.assertEqual(backend.methods(), [("HEAD", "/"), ("GET", "/")])
        exchanges = [line.message for line in run.lines
                     if line.module == "tarlix::http" and line.message.startswith("GET ")]
        self.assertTrue(exchanges and exchanges[-1].endswith(", HTTP/" + OFFERED_HTTP2), exchanges)

    def test_without_the_option_the_run_stays_on_http1(self):
        _, front = self.front({"/": respond(200, PAGE)})
        run = self.run_tarlix(None, args=["--json", front.url("/")])
        self.assertSucceeded(run)
        self.assertEqual(harness.json_document(run)["http"]["http_version"], "1.1")

    def test_the_option_changes_nothing_a_default_run_prints(self):
        _, front = self.front({"/": respond(200, PAGE)})
        plain = self.run_tarlix(front.url("/"))
        # In a directory of its own, so that its snapshot's name has no suffix.
        elsewhere = os.path.join(self.workdir, "offered")
        os.mkdir(elsewhere)
        offered = harness.run_tarlix(None, elsewhere, args=["--http2", front.url("/")])

        def without_numbers(text):  # times (in any unit) and the snapshot's name differ
            return re.sub(r"[0-9]+(\.[0-9]+)?(ns|µs|ms|s)?", "#", text)

        for run in (plain, offered):
            self.assertSucceeded(run)
        # The report's facts are the same; its grades follow the times.
        headings = lambda run: [l for l in run.stdout.splitlines() if l.startswith("【")]
        self.assertEqual(headings(offered), headings(plain))
        self.assertEqual([(line.level, line.module, without_numbers(line.message))
                          for line in offered.lines],
                         [(line.level, line.module, without_numbers(line.message))
                          for line in plain.lines])

    def test_plain_http_stays_on_http1_with_the_option(self):
        server = self.serve({"/": respond(200, PAGE)})
        run = self.run_tarlix(None, args=["--http2", "--json", server.url("/")])
        self.assertSucceeded(run)
        self.assertEqual(harness.json_document(run)["http"]["http_version"], "1.1")
        for request in server.requests:
            self.assertEqual(request.version, "HTTP/1.1")
            self.assertIsNone(request.header("Upgrade"), "no upgrade to h2c is asked for")

    def test_redirects_are_followed_over_http2(self):
        _, front = self.front({"/a": redirect(301, "/b"), "/b": respond(200, PAGE)})
        run = self.run_tarlix(None, args=["--http2", "--json", front.url("/a")])
        self.assertSucceeded(run)
        document = harness.json_document(run)
        self.assertEqual(document["http"]["redirects"],
                         [{"url": front.url("/a"), "status": 301, "location": front.url("/b")}])
        self.assertEqual(document["http"]["http_version"], OFFERED_HTTP2)

    def test_an_endless_body_ends_at_the_time_limit_over_http2(self):
        _, front = self.front({"/": harness.endless_body("chunked")})
        run = self.run_tarlix(None, args=["--http2", front.url("/")])
        self.assertFailedWith(run, "读取网页内容失败")
        self.assertWaitedOut(run, "📝 读取网页内容", 10)
        self.assertEqual(os.listdir(self.workdir), [])


# Header fields of 1000 bytes each, 400 of them: far more than a client
# should keep of a head or a trailer.
MANY_FIELDS = [(f"x-field-{i}", "a" * 1000) for i in range(400)]


def huge_head(h2_connection, stream_id, method):
    h2_connection.send_headers(stream_id, [(":status", "200")] + MANY_FIELDS, end_stream=True)


def huge_trailer(h2_connection, stream_id, method):
    h2_connection.send_headers(stream_id, [(":status", "200"), ("content-type", "text/html")],
                               end_stream=method == "HEAD")
    if method != "HEAD":
        h2_connection.send_data(stream_id, PAGE)
        h2_connection.send_headers(stream_id, MANY_FIELDS, end_stream=True)


FRAME_DATA, FRAME_HEADERS, FRAME_RST_STREAM = 0x0, 0x1, 0x3
END_STREAM, END_HEADERS = 0x1, 0x4
# Larger than the 16,384 bytes that a client takes in a frame until it
# announces more (the client announces no more).
OVERSIZED = b"a" * 20_000
CUT = b"a" * 1000


def answered(ending):
    """Answers HEAD with a whole head and GET with a head without
    content-length, then ending(h2_connection, stream_id), which may return
    raw frames to send after the rest."""
    def handler(h2_connection, stream_id, method):
        h2_connection.send_headers(stream_id, [(":status", "200"), ("content-type", "text/html")],
                                   end_stream=method == "HEAD")
        return None if method == "HEAD" else ending(h2_connection, stream_id)
    return handler


def end_stream(h2_connection, stream_id):
    h2_connection.send_data(stream_id, PAGE, end_stream=True)


def reset_stream(h2_connection, stream_id):
    """1000 bytes, then, once the client has read them, RST_STREAM NO_ERROR."""
    h2_connection.send_data(stream_id, CUT)
    return 0.2, harness.raw_frame(FRAME_RST_STREAM, 0, stream_id, (0).to_bytes(4, "big"))


def reset_stream_at_once(h2_connection, stream_id):
    """1000 bytes and RST_STREAM NO_ERROR in the same read as the head."""
    h2_connection.send_data(stream_id, CUT)
    h2_connection.reset_stream(stream_id, error_code=0)


def oversized_data_frame(h2_connection, stream_id):
    return harness.raw_frame(FRAME_DATA, END_STREAM, stream_id, OVERSIZED)


def oversized_trailer_frame(h2_connection, stream_id):
    h2_connection.send_data(stream_id, PAGE)
    return harness.raw_frame(FRAME_HEADERS, END_STREAM | END_HEADERS, stream_id, OVERSIZED)


RESET = "the server reset the HTTP/2 stream with RST_STREAM NO_ERROR before the end of the body"
OVERSIZED_FRAME = ("the client ended the HTTP/2 connection with GOAWAY FRAME_SIZE_ERROR before "
                   "the end of the body")

# what, how the body ends, the stage that fails (None: the page is whole)
# and its cause. Over HTTP/2 only END_STREAM ends a body. A reset in the
# same read as the head fails the request: libcurl drops that head.
ENDINGS = (
    ("END_STREAM on the last DATA frame", end_stream, None, None),
    ("RST_STREAM NO_ERROR after 1000 bytes", reset_stream, "body", RESET),
    ("RST_STREAM NO_ERROR with the head", reset_stream_at_once, "request", RESET),
    ("a DATA frame larger than the agreed size", oversized_data_frame, "body", OVERSIZED_FRAME),
    ("a trailer frame larger than the agreed size", oversized_trailer_frame, "body",
     OVERSIZED_FRAME),
)
STAGE_MESSAGES = {"body": "读取网页内容失败", "connect": "连接建立失败",
                  "request": "请求发送失败！目标URL：{url}"}


def head_of(fields):
    """Answers every request with a head of `fields` fields of 1000 bytes
    (in HEADERS and CONTINUATION frames), and GET with the page."""
    extra = [(f"x-field-{i}", "a" * 1000) for i in range(fields)]

    def handler(h2_connection, stream_id, method):
        h2_connection.send_headers(stream_id, [(":status", "200")] + extra,
                                   end_stream=method == "HEAD")
        if method != "HEAD":
            h2_connection.send_data(stream_id, PAGE, end_stream=True)
    return handler


HEAD_LIMIT_CAUSE = "the response head over HTTP/2 reached libcurl's limit of 131072 bytes"

# what, protocol, fields of 1000 bytes, the cause of the connect stage's
# failure (None: the run succeeds). libcurl keeps 128 KiB of a head over
# HTTP/2 and 300 KiB over HTTP/1.1.
HEAD_SIZES = (
    ("120 fields over HTTP/2", "2", 120, None),
    ("130 fields over HTTP/2", "2", 130, HEAD_LIMIT_CAUSE),
    ("130 fields over HTTP/1.1", "1.1", 130, None),
)


class HostileHttp2Test(harness.TarlixTestCase):
    """What an HTTP/2 server sends beyond the bounds of a head or a trailer
    ends the run at the stage it belongs to, at once, and leaves no file."""

    def setUp(self):
        super().setUp()
        if harness.under_wine():
            self.skipTest("Wine's WinHTTP speaks no HTTP/2")

    def test_oversized_heads_and_trailers_end_the_run(self):
        for what, handler, stage, message in (
                ("a head", huge_head, "connect", "连接建立失败"),
                ("a trailer", huge_trailer, "body", "读取网页内容失败")):
            with self.subTest(what):
                server = harness.RawHttp2Server(handler)
                self.addCleanup(server.close)
                run = self.run_tarlix(None, args=["--http2", "--json", server.url("/")])
                self.assertEqual(run.returncode, 1, run)
                error = harness.json_document(run)["error"]
                self.assertEqual((error["stage"], error["message"]), (stage, message), error)
                self.assertLess(run.elapsed, 10, "a bound, not the time limit, ends it")
                self.assertEqual(os.listdir(self.workdir), [])

    def empty_workdir(self):
        """Removes the snapshots of the cases before."""
        for name in os.listdir(self.workdir):
            os.remove(os.path.join(self.workdir, name))

    def raw_server(self, handler):
        server = harness.RawHttp2Server(handler)
        self.addCleanup(server.close)
        return server

    def assertPageWhole(self, run, size):
        self.assertSucceeded(run)
        document = harness.json_document(run)
        self.assertEqual(document["page"]["content_size"], size)
        self.assertEqual(len(run.snapshots()), 1)

    def assertFailedBecause(self, run, url, stage, cause):
        self.assertEqual(run.returncode, 1, run)
        error = harness.json_document(run)["error"]
        self.assertEqual((error["stage"], error["message"]),
                         (stage, STAGE_MESSAGES[stage].format(url=url)), error)
        self.assertIn(cause, error["causes"])
        self.assertLess(run.elapsed, 10, "the stream's end, not the time limit, ends it")
        self.assertEqual(os.listdir(self.workdir), [])

    def test_only_end_stream_ends_a_body(self):
        for what, ending, stage, cause in ENDINGS:
            with self.subTest(what):
                self.empty_workdir()
                url = self.raw_server(answered(ending)).url("/")
                run = self.run_tarlix(None, args=["--http2", "--json", url])
                if stage is None:
                    self.assertPageWhole(run, len(PAGE))
                else:
                    self.assertFailedBecause(run, url, stage, cause)

    def test_the_head_limit_is_named_with_its_protocol(self):
        for what, protocol, fields, cause in HEAD_SIZES:
            with self.subTest(what):
                self.empty_workdir()
                if protocol == "2":
                    url = self.raw_server(head_of(fields)).url("/")
                else:
                    extra = [(f"x-field-{i}", "a" * 1000) for i in range(fields)]
                    url = self.serve({"/": respond(200, PAGE, extra)}).url("/")
                run = self.run_tarlix(None, args=["--http2", "--json", url])
                if cause is None:
                    self.assertPageWhole(run, len(PAGE))
                    self.assertEqual(harness.json_document(run)["http"]["http_version"],
                                     protocol)
                else:
                    self.assertFailedBecause(run, url, "connect", cause)


if __name__ == "__main__":
    unittest.main()
