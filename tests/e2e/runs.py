"""Running the binary under test and reading what it wrote: the command
line, the environment each test controls, the log lines, the --json
document, runs made at the same time, and how a time limit of the program
is read from its own log.

The binary is named by the environment variable TARLIX_BINARY;
TARLIX_RUNNER may name a command that runs it (Wine, for tarlix.exe)."""

import datetime
import json
import os
import re
import shlex
import subprocess
import threading
import time
import unittest

from certificates import certificates

BINARY_ENV = "TARLIX_BINARY"
# A command that runs the binary, the binary's path and arguments following
# it (for the Windows program: scripts/wine-run.sh and its Wine prefix).
RUNNER_ENV = "TARLIX_RUNNER"

# Variables that would change the run's behaviour; removed from the inherited
# environment so that each test states what it needs.
_CONTROLLED_VARIABLES = (
    "HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY", "all_proxy",
    "NO_PROXY", "no_proxy", "REQUEST_METHOD", "SSL_CERT_FILE", "SSL_CERT_DIR",
    "TARLIX_LOG", "TARLIX_LOG_STYLE",
)

# How closely a run keeps a time limit of its own, read from its log (see
# waited): it ends no earlier than LIMIT_EARLY seconds before the limit
# (log timestamps are truncated to the millisecond) and no later than
# LIMIT_LATE seconds after it. The span is the program's own, so neither a
# slow start of the process (Wine) nor a loaded machine before the step
# counts in it.
LIMIT_EARLY = 0.1
LIMIT_LATE = 0.5


def waited(run, since):
    """Seconds from the run's first log line that starts with `since` to its
    last log line."""
    return run.lines[-1].timestamp - run.line(since).timestamp


SCHEMA_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs",
                           "report.schema.json")
_schema = None


def json_document(run):
    """The JSON document on the run's standard output, checked against
    docs/report.schema.json (jsonschema is imported on first use)."""
    global _schema
    import jsonschema
    if _schema is None:
        with open(SCHEMA_PATH, encoding="utf-8") as schema_file:
            _schema = json.load(schema_file)
    document = json.loads(run.stdout)
    jsonschema.validate(document, _schema)
    return document


_LINE = re.compile(r"^\[(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})\] \[([A-Z]+)\] \[([^\]]*)\] - (.*)$")


class LogLine:
    def __init__(self, timestamp, level, module, message):
        self.timestamp = timestamp  # seconds since the epoch (local time read back)
        self.level = level
        self.module = module
        self.message = message

    def __repr__(self):
        return f"[{self.level}] [{self.module}] - {self.message}"


class Run:
    """The outcome of one run of the binary."""

    def __init__(self, returncode, stdout, stderr, cwd, elapsed):
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr
        self.cwd = cwd
        self.elapsed = elapsed  # wall-clock seconds

    @property
    def lines(self):
        """The log lines on standard error, parsed."""
        out = []
        for line in self.stderr.splitlines():
            match = _LINE.match(line)
            if match:
                stamp = datetime.datetime.strptime(match.group(1), "%Y-%m-%d %H:%M:%S.%f")
                out.append(LogLine(stamp.timestamp(), match.group(2), match.group(3),
                                   match.group(4)))
        return out

    @property
    def messages(self):
        """The messages of the program's own log lines, in order."""
        return [line.message for line in self.lines if line.module == "tarlix"]

    def http_messages(self):
        """The program's messages from the HTTP stage's first line on."""
        messages = self.messages
        for index, message in enumerate(messages):
            if message.startswith("🔧 初始化HTTP客户端并建立连接"):
                return messages[index:]
        return []

    def line(self, prefix):
        """The first log line whose message starts with `prefix`, or None."""
        for line in self.lines:
            if line.message.startswith(prefix):
                return line
        return None

    def snapshots(self, directory=None):
        """Names of the snapshot files in the working directory (or in
        `directory`), suffixed ones (webpage_<time>_1.html) included."""
        where = directory or self.cwd
        return sorted(n for n in os.listdir(where)
                      if re.fullmatch(r"webpage_\d{8}_\d{6}(_\d+)?\.html", n))

    def __repr__(self):
        return f"Run(returncode={self.returncode})\n--- stderr ---\n{self.stderr}\n--- stdout ---\n{self.stdout}"


def binary():
    path = os.environ.get(BINARY_ENV)
    if not path:
        raise unittest.SkipTest(f"{BINARY_ENV} does not name the tarlix binary")
    return path


def command(arguments):
    """The command line that runs the binary with `arguments` (a list of
    str or bytes), through the runner that TARLIX_RUNNER names, if any."""
    runner = shlex.split(os.environ.get(RUNNER_ENV, ""))
    return [*runner, os.path.abspath(binary()), *arguments]


def base_environment():
    """The inherited environment without the variables the tests control,
    with the test CA trusted (SSL_CERT_FILE)."""
    env = {k: v for k, v in os.environ.items() if k not in _CONTROLLED_VARIABLES}
    env["SSL_CERT_FILE"] = certificates().ca_file
    return env


def environment_with(env=None):
    """base_environment() with `env` added (a None value removes a variable)."""
    environment = base_environment()
    for key, value in (env or {}).items():
        if value is None:
            environment.pop(key, None)
        else:
            environment[key] = value
    return environment


def run_tarlix(url, cwd, env=None, timeout=60, args=None, wrapper=()):
    """Runs the binary with `url` as its argument in `cwd` (or with `args`,
    a list, as its arguments instead), started through the command `wrapper`
    when one is given (the binary's path then follows it). `env` adds to (or,
    with a None value, removes from) base_environment()."""
    arguments = [url] if args is None else list(args)
    start = time.monotonic()
    completed = subprocess.run([*wrapper, *command(arguments)], cwd=cwd,
                               env=environment_with(env), capture_output=True, timeout=timeout)
    return Run(completed.returncode, completed.stdout.decode("utf-8", "replace"),
               completed.stderr.decode("utf-8", "replace"), cwd, time.monotonic() - start)


def at_the_same_time(items, work):
    """Calls work(item) for every item, each in a thread of its own, and
    returns {item: what it returned} once all have ended: cases that each
    wait out a time limit wait for it once."""
    results = {}

    def run(item):
        results[item] = work(item)

    threads = [threading.Thread(target=run, args=(item,)) for item in items]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results
