"""Files the program reads must be regular files: a FIFO, a device or a directory named by an
option or in place of the settings file is refused at once in one line naming it and what it
is, and nothing waits on it; the scene runs with the default in its place. A settings file
beyond its size cap is refused unread."""

import os
import signal
import stat

import x11bench
from x11bench import HomeTestCase, Process, wait_until

FILL = (0x12, 0x56, 0x9A)
SCENE = ["--root", "--background", "fill", "--fill-color", "#12569A", "--seed", "5"]


class HostileFilesTest(HomeTestCase):

    def start(self, extra):
        env = {"HOME": self.home, "DISPLAY": self.xvfb.display, "PATH": os.environ["PATH"]}
        return self.own(Process([x11bench.program()] + SCENE + extra, env, self.directory))

    def one_line(self, program):
        lines = wait_until(lambda: program.stderr().splitlines(), 10, "a line on stderr")
        self.assertEqual(len(lines), 1, lines)
        return lines[0]

    def assert_not_waiting_and_ends(self, program):
        self.assertFalse(x11bench.waiting_on_a_pipe(program.pid), "a thread waits on a pipe")
        program.proc.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait(), -signal.SIGTERM, program.stderr())

    def scene_shown(self):
        shot = self.xvfb.screenshot(os.path.join(self.directory, "shot.png"))
        histogram = x11bench.colour_histogram(shot)
        return histogram.get(FILL, 0) > sum(histogram.values()) // 2

    def test_a_picture_or_sheet_that_is_no_regular_file_is_refused_and_the_scene_runs(self):
        fifo = os.path.join(self.directory, "pipe.bmp")
        os.mkfifo(fifo)
        zero = os.path.join(self.directory, "zero.bmp")
        os.symlink("/dev/zero", zero)
        cases = [
            (["--background", "picture", "--picture", fifo], fifo, "is a FIFO"),
            (["--cloud-sheet", fifo], fifo, "is a FIFO"),
            (["--tree-sheet", zero], zero, "is a character device"),
            (["--big-plane-sheet", self.directory], self.directory, "is a directory"),
        ]
        for extra, path, what in cases:
            with self.subTest(extra[-2]):
                before = self.xvfb.screenshot(os.path.join(self.directory, "before.png"))
                program = self.start(extra)
                line = self.one_line(program)
                self.assertIn('"%s" %s' % (path, what), line)
                self.assertTrue(line.endswith(": the built-in picture is used"), line)

                def frame_came():
                    after = self.xvfb.screenshot(os.path.join(self.directory, "after.png"))
                    return not x11bench.same_pictures(before, after)
                wait_until(frame_came, 30, "a frame on screen")
                self.assert_not_waiting_and_ends(program)
                self.assertEqual(program.stderr().splitlines(), [line])

    def test_a_settings_file_that_is_no_regular_file_or_too_large_gives_the_defaults(self):
        endless = os.path.join(self.directory, "endless")
        os.symlink("/dev/zero", endless)

        def fifo():
            os.mkfifo(self.settings)

        def folder():
            os.mkdir(self.settings)

        def zero():
            os.symlink(endless, self.settings)

        def huge():
            with open(self.settings, "wb") as f:
                f.write(b"[VedadaZeraz]\nPNum=3\n")
                f.truncate(1 << 30)  # sparse: a gigabyte on paper, refused by its size

        cases = [(fifo, "is a FIFO"), (folder, "is a directory"),
                 (zero, "is a character device"), (huge, "is larger than 65536 bytes")]
        for make, what in cases:
            with self.subTest(what):
                make()
                before = os.lstat(self.settings)
                program = self.start([])
                line = self.one_line(program)
                self.assertIn('settings.ini" %s; using the default settings' % what, line)
                self.assertLess(len(line), 200)
                wait_until(self.scene_shown, 30, "the scene on screen")
                self.assert_not_waiting_and_ends(program)
                after = os.lstat(self.settings)
                self.assertEqual((stat.S_IFMT(after.st_mode), after.st_size, after.st_mtime_ns),
                                 (stat.S_IFMT(before.st_mode), before.st_size,
                                  before.st_mtime_ns))
                if os.path.isdir(self.settings) and not os.path.islink(self.settings):
                    os.rmdir(self.settings)
                else:
                    os.unlink(self.settings)


if __name__ == "__main__":
    raise SystemExit(x11bench.main())
