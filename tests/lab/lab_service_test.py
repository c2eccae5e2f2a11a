"""The shadow lab's server, the real program, against clients that would starve it, swell it,
hold it open or drive it from elsewhere. The bounds checked are those the lab promises to every
client (docs/lab.md), each with room for a busy machine; the figures go to stderr. Run with
Debian's python3:

  AREASHADOWS_PROGRAM=build/bin/areashadows /usr/bin/python3 tests/lab/lab_service_test.py -v
"""

import http.client
import json
import os
import select
import socket
import sys
import threading
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "browser"))
from lab_browser import LabServer  # noqa: E402

PROGRAM = os.environ["AREASHADOWS_PROGRAM"]
SIZE = ["--width", "320", "--height", "180"]
SLOW_CLIENTS = 200
DEADLINE = 10  # seconds a connection has for a whole request
# Under AddressSanitizer freed memory waits in quarantine and the resident size says nothing of
# leaks: its leak check at the server's exit, which fails the exit status, stands in for it.
SANITIZED = "address" in os.environ.get("AREASHADOWS_SANITIZE", "")


def figure(text):
    print("figure: " + text, file=sys.stderr, flush=True)


def resident_mb(process):
    with open(f"/proc/{process.pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError("no VmRSS")


def port_of(server):
    return int(server.url.rstrip("/").rsplit(":", 1)[1])


class SlowClients:
    """Connections that each send a request's first bytes, one byte every 2 s, never finishing;
    closed() counts those that the server has cut."""

    def __init__(self, port, count=SLOW_CLIENTS):
        self.text = f"GET /controls HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nX-Slow: ".encode()
        self.sockets = [socket.create_connection(("127.0.0.1", port)) for _ in range(count)]
        self.cut = set()
        self.opened = time.monotonic()
        self.ending = threading.Event()
        self.thread = threading.Thread(target=self.trickle)
        self.thread.start()

    def trickle(self):
        sent = 0
        while not self.ending.is_set():
            for client in self.sockets:
                if client not in self.cut:
                    try:
                        client.send(self.text[sent % len(self.text):][:1])
                    except OSError:
                        self.cut.add(client)
            sent += 1
            self.ending.wait(2)

    def closed(self):
        """The connections that the server has closed by now."""
        open_ones = [c for c in self.sockets if c not in self.cut]
        readable, _, _ = select.select(open_ones, [], [], 0) if open_ones else ([], [], [])
        for client in readable:
            try:
                if client.recv(4096, socket.MSG_DONTWAIT) == b"":
                    self.cut.add(client)
            except OSError:
                self.cut.add(client)
        return len(self.cut)

    def end(self):
        self.ending.set()
        self.thread.join()
        for client in self.sockets:
            client.close()


def ask(port, method, path, body=None, headers=None, timeout=30):
    """Status, headers and body of one request on a connection of its own."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        connection.request(method, path, body=body, headers=headers or {})
        response = connection.getresponse()
        return response.status, dict(response.getheaders()), response.read()
    finally:
        connection.close()


def huge_request(port, lines):
    """The status line answered to a request of that many header lines, sent whole."""
    client = socket.create_connection(("127.0.0.1", port))
    head = f"GET /controls HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n".encode()
    head += b"".join(b"X-%d: v\r\n" % i for i in range(lines)) + b"\r\n"
    sender = threading.Thread(target=lambda: _send_all(client, head))
    sender.start()
    answer = b""
    client.settimeout(30)
    try:
        while b"\r\n" not in answer:
            chunk = client.recv(4096)
            if not chunk:
                break
            answer += chunk
    except OSError:
        pass
    sender.join()
    client.close()
    return answer.split(b"\r\n", 1)[0].decode(errors="replace")


def _send_all(client, data):
    try:
        client.sendall(data)
    except OSError:
        pass  # the server closed once it refused


class ServedLab(unittest.TestCase):
    def setUp(self):
        self.server = LabServer(PROGRAM, *SIZE)
        self.port = port_of(self.server)

    def tearDown(self):
        if self.server.process.poll() is None:
            status, _, err = self.server.stop()
            self.assertEqual(status, 0, err)

    def version(self):
        status, _, body = ask(self.port, "GET", "/controls")
        self.assertEqual(status, 200)
        return json.loads(body)["version"]


class StarvingTest(ServedLab):
    def test_slow_clients_neither_starve_a_whole_request_nor_outlast_the_deadline(self):
        slow = SlowClients(self.port)
        try:
            time.sleep(3)
            self.assertEqual(slow.closed(), 0, "cut before the deadline")
            for _ in range(3):
                start = time.monotonic()
                status, _, _ = ask(self.port, "GET", "/controls", timeout=5)
                seconds = time.monotonic() - start
                figure(f"GET /controls beside {SLOW_CLIENTS} slow clients: {seconds * 1000:.1f} ms")
                self.assertEqual(status, 200)
                self.assertLess(seconds, 2)
                time.sleep(1)
            while slow.closed() < SLOW_CLIENTS and time.monotonic() - slow.opened < DEADLINE + 5:
                time.sleep(0.2)
            seconds = time.monotonic() - slow.opened
            figure(f"{slow.closed()} of {SLOW_CLIENTS} slow clients cut after {seconds:.1f} s")
            self.assertEqual(slow.closed(), SLOW_CLIENTS)
            self.assertLess(seconds, DEADLINE + 3)
        finally:
            slow.end()

    def test_stop_within_2_s_whatever_slow_clients_hold(self):
        slow = SlowClients(self.port)
        try:
            time.sleep(3)
            start = time.monotonic()
            status, out, err = self.server.stop()
            seconds = time.monotonic() - start
            figure(f"stop beside {SLOW_CLIENTS} slow clients: {seconds * 1000:.0f} ms")
            self.assertEqual(status, 0, err)
            self.assertIn("has stopped", out)
            self.assertLess(seconds, 2)
        finally:
            slow.end()


class SwellingTest(ServedLab):
    def test_requests_of_200000_header_lines_are_refused_in_little_memory(self):
        self.version()
        before = resident_mb(self.server.process)
        answers = [None] * 4
        def send(i):
            answers[i] = huge_request(self.port, 200_000)
        senders = [threading.Thread(target=send, args=(i,)) for i in range(len(answers))]
        for sender in senders:
            sender.start()
        for sender in senders:
            sender.join()
        grown = resident_mb(self.server.process) - before
        figure(f"4 requests of 200,000 header lines: {answers[0]!r}, resident memory "
               f"{before:.0f} MB + {grown:.1f} MB")
        for answer in answers:
            self.assertTrue(answer.startswith("HTTP/1.1 431"), answer)
        self.assertLess(grown, 64)
        self.assertEqual(self.version(), 0)

    def test_sixteen_clients_rendering_leave_no_leak(self):
        def renders(count, answers):
            connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=120)
            for _ in range(count):
                connection.request("GET", "/render?version=0&size=full")
                response = connection.getresponse()
                response.read()
                answers.append(response.status)
            connection.close()

        def load(count):
            answers = []
            clients = [threading.Thread(target=renders, args=(count, answers)) for _ in range(16)]
            for client in clients:
                client.start()
            for client in clients:
                client.join()
            self.assertEqual(answers, [200] * 16 * count)

        load(4)
        settled = resident_mb(self.server.process)
        start = time.monotonic()
        load(8)
        grown = resident_mb(self.server.process) - settled
        figure(f"16 clients, 128 renders in {time.monotonic() - start:.1f} s: resident memory "
               f"{settled:.0f} MB + {grown:.1f} MB")
        if not SANITIZED:
            self.assertLess(grown, 16)


class RefusalTest(ServedLab):
    def test_requests_not_of_the_labs_page_are_refused_and_change_nothing(self):
        here = f"127.0.0.1:{self.port}"
        page = {"Origin": f"http://{here}", "Sec-Fetch-Site": "same-origin"}
        json_type = {"Content-Type": "application/json"}
        change = json.dumps({"light": "0", "name": "pass1", "value": "15"})
        cancel = json.dumps({"version": "0"})
        cases = [
            ("GET", "/controls", None, {"Host": f"evil.example:{self.port}"}, 421),
            ("GET", "/scene", None, {"Host": "evil.example"}, 421),
            ("GET", "/controls", None, {"Host": f"127.0.0.1:{self.port + 1}"}, 421),
            ("POST", "/set", change, {**json_type, "Origin": "http://evil.example"}, 403),
            ("POST", "/set", change, {**json_type, "Origin": "null"}, 403),
            ("POST", "/set", change, {**json_type, "Sec-Fetch-Site": "same-site"}, 403),
            ("GET", "/render?version=0&size=preview", None, {"Sec-Fetch-Site": "cross-site"}, 403),
            ("GET", "/pattern?light=0", None, {"Origin": "http://evil.example"}, 403),
            ("POST", "/cancel", cancel, {**json_type, "Origin": "http://evil.example"}, 403),
            ("GET", "/progress", None, {"Sec-Fetch-Site": "cross-site"}, 403),
            ("POST", "/cancel", "version=0",
             {**page, "Content-Type": "application/x-www-form-urlencoded"}, 415),
            ("GET", "/cancel", None, {}, 405),
            ("POST", "/set", "light=0&name=pass1&value=15",
             {**page, "Content-Type": "application/x-www-form-urlencoded"}, 415),
            ("POST", "/set", change, {**page, "Content-Type": "text/plain"}, 415),
            ("POST", "/set", json.dumps([0, "pass1", "15"]), {**page, **json_type}, 400),
            ("POST", "/set", json.dumps({"light": 0, "name": "pass1", "value": "15"}),
             {**page, **json_type}, 400),
            ("POST", "/set", json.dumps({"value": "1" * 5000}), {**page, **json_type}, 413),
            ("PUT", "/set", change, {**page, **json_type}, 405),
            ("GET", "/set", None, {}, 405),
            ("DELETE", "/controls", None, {}, 405),
            ("GET", "/controls", None, {f"X-{i}": "v" for i in range(101)}, 431),
            ("GET", "/controls", None, {"X-Long": "v" * 70_000}, 431),
        ]
        for method, path, body, headers, expected in cases:
            with self.subTest(method=method, path=path, headers=list(headers)[:2]):
                status, answered, text = ask(self.port, method, path, body, headers)
                self.assertEqual(status, expected, text)
                self.assertTrue(answered["Content-Type"].startswith("text/plain"))
                self.assertLess(len(text), 100)
                if status == 405:
                    self.assertEqual(answered["Allow"],
                                     "POST" if path in ("/set", "/cancel") else "GET, HEAD")
        self.assertEqual(self.version(), 0)
        status, _, _ = ask(self.port, "GET", "/render?version=0&size=coarse", headers=page)
        self.assertEqual(status, 200, "no refused Cancel stopped the renders")

        # The page may be opened from anywhere, and names the server by any loopback name.
        status, _, _ = ask(self.port, "GET", "/", headers={"Sec-Fetch-Site": "cross-site"})
        self.assertEqual(status, 200)
        status, _, _ = ask(self.port, "GET", "/controls", headers={"Host": f"localhost:{self.port}"})
        self.assertEqual(status, 200)
        status, _, body = ask(self.port, "POST", "/set", change, {**page, **json_type})
        self.assertEqual(status, 200, body)
        self.assertEqual(json.loads(body)["version"], 1)


class AddressTest(unittest.TestCase):
    def test_an_ipv6_address_is_served_and_printed_in_brackets(self):
        server = LabServer(PROGRAM, "--host", "::1", *SIZE)
        try:
            self.assertRegex(server.url, r"^http://\[::1\]:\d+/$")
            connection = http.client.HTTPConnection("::1", port_of(server), timeout=30)
            connection.request("GET", "/controls")
            self.assertEqual(connection.getresponse().status, 200)
            connection.close()
        finally:
            status, _, err = server.stop()
            self.assertEqual(status, 0, err)
            self.assertNotIn("warning", err)

    def test_an_address_beyond_loopback_is_warned_of(self):
        server = LabServer(PROGRAM, "--host", "0.0.0.0", *SIZE)
        status, _, err = server.stop()
        self.assertEqual(status, 0, err)
        self.assertIn("anyone who can reach it can drive the lab", err)


if __name__ == "__main__":
    unittest.main()
