"""Compositors the program cannot run on: none named, one that offers neither the layer shell
nor windows, one that never answers, one that refuses it. Each is told in one line with exit
code 1 (libwayland's own lines go through the program's, each one line); names and texts from
outside are quoted; an ending signal still ends the program at once while it waits. And on a
fake one with windows only: the toplevel it closes, or its hanging up, ends the run."""

import os
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import unittest

from swaybench import program, wait_until


class FakeCompositor:
    """A Wayland socket that answers the registry with `globals` (name, interface, version)
    and every sync with its done, or with nothing at all when `answer` is false."""

    def __init__(self, directory, globals_=(), answer=True, error=None):
        self.path = os.path.join(directory, "wayland-fake")
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(1)
        self.globals = globals_
        self.answer = answer
        self.error = error  # the text of a protocol error sent instead of the registry
        self.clients = []
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    @staticmethod
    def message(target, opcode, payload):
        return struct.pack("<II", target, (8 + len(payload)) << 16 | opcode) + payload

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def serve(self):
        try:
            client, _ = self.server.accept()
        except OSError:
            return
        self.clients.append(client)
        buffered = b""
        while True:
            try:
                data = client.recv(4096)
            except OSError:
                return
            if not data:
                return
            buffered += data
            while len(buffered) >= 8:
                target, word = struct.unpack("<II", buffered[:8])
                size, opcode = word >> 16, word & 0xFFFF
                if len(buffered) < size:
                    break
                body, buffered = buffered[8:size], buffered[size:]
                if self.answer:
                    self.handle(client, target, opcode, body)

    def handle(self, client, target, opcode, body):
        if target == 1:
            client.sendall(self.reply(opcode, struct.unpack("<I", body[:4])[0]))

    def reply(self, opcode, new_id):
        if opcode == 1 and self.error is not None:  # wl_display.error about the new registry
            return self.message(1, 0, struct.pack("<II", new_id, 0) + self.string(self.error))
        if opcode == 1:  # wl_display.get_registry
            return b"".join(self.message(new_id, 0, struct.pack("<I", name) + self.string(iface) +
                                         struct.pack("<I", version))
                            for name, iface, version in self.globals)
        # wl_display.sync: the callback's done, then the id given back
        return (self.message(new_id, 0, struct.pack("<I", 1)) +
                self.message(1, 1, struct.pack("<I", new_id)))

    def stop(self):
        self.server.close()
        for client in self.clients:
            client.close()


class FakeDesktop(FakeCompositor):
    """A compositor of one output with windows and no layer shell, which configures every
    toplevel at 320 x 200 and, once the program has shown a frame in it, closes it (`then` is
    "close") or hangs up ("hang up"). Buffers' descriptors are let go unread."""

    GLOBALS = [(1, "wl_compositor", 4), (2, "wl_shm", 1), (3, "xdg_wm_base", 1),
               (4, "wl_output", 2)]

    def __init__(self, directory, then):
        self.then = then
        self.objects = {}  # id -> interface, for the ids the program made that matter here
        self.toplevel = None
        self.attached = False
        super().__init__(directory, self.GLOBALS)

    def handle(self, client, target, opcode, body):
        made = self.objects.get(target)
        if target == 1:
            if opcode == 1:
                self.objects[struct.unpack("<I", body[:4])[0]] = "wl_registry"
            super().handle(client, target, opcode, body)
        elif made == "wl_registry" and opcode == 0:  # bind(name, interface, version, id)
            length = struct.unpack("<I", body[4:8])[0]
            interface = body[8:8 + length - 1].decode()
            self.objects[struct.unpack("<I", body[-4:])[0]] = interface
        elif made == "wl_compositor" and opcode == 0:  # create_surface
            self.objects[struct.unpack("<I", body[:4])[0]] = "wl_surface"
        elif made == "xdg_wm_base" and opcode == 2:  # get_xdg_surface
            self.objects[struct.unpack("<I", body[:4])[0]] = "xdg_surface"
        elif made == "xdg_surface" and opcode == 1:  # get_toplevel: configure it at once
            self.toplevel = struct.unpack("<I", body[:4])[0]
            client.sendall(self.message(self.toplevel, 0, struct.pack("<iiI", 320, 200, 0)) +
                           self.message(target, 0, struct.pack("<I", 7)))
        elif made == "wl_surface" and opcode == 1:  # attach
            self.attached = True
        elif made == "wl_surface" and opcode == 6 and self.attached:  # the first frame shown
            self.attached = False
            if self.then == "close":
                client.sendall(self.message(self.toplevel, 1, b""))
            else:
                client.shutdown(socket.SHUT_RDWR)


class CompositorTest(unittest.TestCase):

    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="vz-wayland-fake-")
        self.fake = None
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
            process.communicate()
        if self.fake is not None:
            self.fake.stop()
        subprocess.run(["rm", "-rf", self.directory])

    def start(self, env):
        full = {"PATH": "/usr/bin:/bin", "HOME": self.directory,
                "XDG_RUNTIME_DIR": self.directory}
        full.update(env)
        process = subprocess.Popen([program(), "--wayland", "--background", "fill"], env=full,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        self.processes.append(process)
        return process

    def expect_one_line(self, process, words, timeout=30):
        _, said = process.communicate(timeout=timeout)
        process.stderr_text = said
        self.assertEqual(process.returncode, 1, said)
        self.assertEqual(said.count("\n"), 1, said)
        self.assertIn(words, said)

    def test_without_wayland_display_it_says_so(self):
        self.expect_one_line(self.start({}), "WAYLAND_DISPLAY is not set")

    def test_a_compositor_with_neither_shell_is_told_in_one_line_with_what_to_run(self):
        self.fake = FakeCompositor(self.directory, [(1, "wl_compositor", 4), (2, "wl_shm", 1),
                                                    (3, "wl_seat", 7)])
        self.expect_one_line(self.start({"WAYLAND_DISPLAY": "wayland-fake"}),
                             "neither the layer shell (zwlr_layer_shell_v1) nor windows "
                             "(xdg_wm_base)")
        self.assertIn("vedadazeraz --root", self.processes[-1].stderr_text)

    def expect_own_lines(self, said, last_words):
        """Every line the program's, short, with no control characters; the last names the
        fault."""
        lines = said.split("\n")
        self.assertEqual(lines.pop(), "", said)
        for line in lines:
            self.assertTrue(line.startswith("vedadazeraz: "), said)
            self.assertLess(len(line), 300, said)
            self.assertFalse(any(ord(c) < 32 for c in line), said)
        self.assertIn(last_words, lines[-1])
        return lines

    def test_the_display_name_is_quoted_and_bounded_in_messages(self):
        # A socket path that long is refused by libwayland too, with a line of its own.
        cases = [("no such compositor", "\x1b]0;owned\x07\n" + "x" * 5000, None,
                  "cannot connect to the Wayland compositor \"\\x1b]0;owned\\x07\\n"),
                 ("one that never answers", "w\x1b]0;o\x07\n", False,
                  "the Wayland compositor \"w\\x1b]0;o\\x07\\n\" does not answer")]
        for what, name, answer, words in cases:
            with self.subTest(what):
                if answer is not None:
                    self.fake = FakeCompositor(self.directory, answer=answer)
                    os.symlink(self.fake.path, os.path.join(self.directory, name))
                process = self.start({"WAYLAND_DISPLAY": name})
                _, said = process.communicate(timeout=30)
                self.assertEqual(process.returncode, 1, said)
                self.expect_own_lines(said, words)

    def test_the_librarys_own_lines_are_the_programs_one_each_escaped(self):
        self.fake = FakeCompositor(self.directory, error="bad\x1b[2J\nthing " + "y" * 3000)
        process = self.start({"WAYLAND_DISPLAY": "wayland-fake"})
        _, said = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 1, said)
        lines = self.expect_own_lines(said, "refused a request")
        self.assertEqual(len(lines), 2, said)
        self.assertIn("bad\\x1b[2J\\nthing yyy", lines[0])

    def test_a_toplevel_closed_or_the_compositor_gone_ends_the_run_with_exit_zero(self):
        cases = [("close", ""), ("hang up", "the connection to the Wayland compositor was lost")]
        for then, line in cases:
            with self.subTest(then):
                self.fake = FakeDesktop(self.directory, then)
                process = self.start({"WAYLAND_DISPLAY": "wayland-fake"})
                _, said = process.communicate(timeout=30)
                self.fake.stop()
                os.unlink(self.fake.path)
                self.fake = None
                self.assertEqual(process.returncode, 0, said)
                self.assertEqual(said.count("\n"), 1 if line else 0, said)
                self.assertIn(line, said)

    def test_a_compositor_that_never_answers_is_given_up(self):
        self.fake = FakeCompositor(self.directory, answer=False)
        self.expect_one_line(self.start({"WAYLAND_DISPLAY": "wayland-fake"}), "does not answer")

    def test_an_ending_signal_ends_the_wait_for_an_answer_at_once(self):
        self.fake = FakeCompositor(self.directory, answer=False)
        process = self.start({"WAYLAND_DISPLAY": "wayland-fake"})
        wait_until(lambda: self.fake.clients, 10, "the program to connect")
        process.send_signal(signal.SIGTERM)
        _, said = process.communicate(timeout=5)
        self.assertEqual(process.returncode, -signal.SIGTERM, said)
        self.assertEqual(said, "")


if __name__ == "__main__":
    unittest.main()
