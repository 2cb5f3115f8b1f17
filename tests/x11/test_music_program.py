"""Music in the real program: one program of a display plays it, however many monitors the
daemon runs programs on; music that cannot be played gives one line on stderr with the reason,
the scene goes on silent, and Music is switched off in the settings file when it came from there."""

import array
import glob
import os
import signal
import socket
import subprocess
import sys
import time

import x11bench
from x11bench import Daemon, HomeTestCase, Process, X11TestCase, Xvfb, alive, wait_until

FILL = (0x12, 0x56, 0x9A)
ARGUMENTS = ["--root", "--background", "fill", "--fill-color", "#12569A", "--seed", "3"]


class MusicProgramTest(HomeTestCase):

    def setUp(self):
        super().setUp()
        self.midi = os.path.join(self.directory, "note.mid")
        with open(self.midi, "wb") as f:
            f.write(x11bench.one_note_midi())
        # SMPTE time, which FluidSynth reads as no piece at all.
        self.smpte = os.path.join(self.directory, "smpte.mid")
        with open(self.smpte, "wb") as f:
            note = x11bench.one_note_midi()
            f.write(note[:12] + bytes([0xE7, 0x28]) + note[14:])
        self.text = os.path.join(self.directory, "readme.mid")
        with open(self.text, "w") as f:
            f.write("This is no music.\n")
        # As on a machine without sound: no sound server, and ALSA without a device.
        self.no_alsa = os.path.join(self.directory, "asound.conf")
        open(self.no_alsa, "w").close()

    def write_settings(self, music, path):
        text = "[VedadaZeraz]\nPNum=4\nMusic=%d\nLMusic=%s\nLBack=255\n" % (music, path)
        with open(self.settings, "w") as f:
            f.write(text)
        return text

    def read_settings(self):
        with open(self.settings) as f:
            return f.read()

    def start(self, prefix=(), arguments=()):
        env = {"HOME": self.home, "DISPLAY": self.xvfb.display, "PATH": os.environ["PATH"],
               "PULSE_SERVER": "unix:" + os.path.join(self.directory, "no-server"),
               "ALSA_CONFIG_PATH": self.no_alsa}
        return self.own(Process(list(prefix) + [x11bench.program()] + ARGUMENTS +
                                list(arguments), env, self.directory))

    def assert_silent_scene_goes_on(self, program, reason):
        def scene_shown():
            shot = self.xvfb.screenshot(os.path.join(self.directory, "a.png"))
            return x11bench.colour_histogram(shot).get(FILL, 0) > 1024 * 768 // 2
        wait_until(scene_shown, 30, "the scene on screen")
        wait_until(lambda: not x11bench.same_pictures(
            self.xvfb.screenshot(os.path.join(self.directory, "a.png")),
            self.xvfb.screenshot(os.path.join(self.directory, "b.png"))), 30, "the scene to move")
        lines = wait_until(lambda: program.stderr().splitlines(), 10, "the reason on stderr")
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(reason, lines[0])
        program.proc.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait(), -signal.SIGTERM, program.stderr())
        self.assertEqual(program.stderr().splitlines(), lines)

    def test_each_failure_from_the_settings_file_is_told_once_and_switches_music_off(self):
        # A missing file, and music from the command line, are in the pixel tests.
        cases = [
            ("a file that is no MIDI file", self.text, "not a MIDI file"),
            ("a MIDI file the synthesizer cannot read", self.smpte,
             'smpte.mid": the synthesizer cannot read it'),
            ("no sound device", self.midi, "no sound device"),
        ]
        for what, path, reason in cases:
            with self.subTest(what):
                stored = self.write_settings(1, path)
                program = self.start()
                self.assert_silent_scene_goes_on(program, reason)
                self.assertEqual(self.read_settings(), stored.replace("Music=1", "Music=0"))

    def test_play_music_without_a_midi_file_says_what_is_missing_and_where_it_looked(self):
        for what, stored in [("no settings file", None),
                             ("a settings file without LMusic", "[VedadaZeraz]\nPNum=4\n")]:
            with self.subTest(what):
                if stored is not None:
                    with open(self.settings, "w") as f:
                        f.write(stored)
                program = self.start(arguments=["--play-music"])
                self.assert_silent_scene_goes_on(
                    program, 'no MIDI file named, neither by --music nor by LMusic in "%s"'
                    % self.settings)
                if stored is not None:
                    self.assertEqual(self.read_settings(), stored)

    def test_no_soundfont_installed_is_told_once_and_switches_music_off(self):
        # Debian's SoundFonts hidden behind an empty folder, in a mount namespace of the run.
        hide = " && ".join("mount -t tmpfs none %s" % d for d in
                           ("/usr/share/sounds", "/usr/share/soundfonts") if os.path.isdir(d))
        probe = subprocess.run(["unshare", "--mount", "sh", "-c", hide], capture_output=True)
        if probe.returncode != 0 and not x11bench.in_ci():
            self.skipTest("cannot hide the SoundFonts here: %s" % probe.stderr.decode())
        stored = self.write_settings(1, self.midi)
        program = self.start(prefix=["unshare", "--mount", "sh", "-c", hide + ' && exec "$@"',
                                     "sh"])
        self.assert_silent_scene_goes_on(program, "SoundFont")
        self.assertEqual(self.read_settings(), stored.replace("Music=1", "Music=0"))

    def test_a_sound_server_that_never_answers_holds_back_neither_the_frames_nor_the_end(self):
        # A server that takes the connection and says nothing holds the music's start: the
        # frames come all the same, SIGTERM ends the program at once, at the connection or with
        # the frames running, and after a few seconds the start is given up with one line, far
        # below the sound server's own time-out of 30 s. The settings file keeps Music: the
        # server may answer the next run.
        server = self.own(x11bench.MuteServer(socket.AF_UNIX,
                                              os.path.join(self.directory, "silent-server")))
        stored = self.write_settings(1, self.midi)
        env = {"HOME": self.home, "DISPLAY": self.xvfb.display, "PATH": os.environ["PATH"],
               "PULSE_SERVER": "unix:" + os.path.join(self.directory, "silent-server")}
        given_up = "vedadazeraz: no music: the sound device gave no answer within 5 s"

        def screen(name):
            return self.xvfb.screenshot(os.path.join(self.directory, name + ".png"))

        for moment in ("at the connection", "with the frames running", "past the bound"):
            with self.subTest(moment):
                began = time.monotonic()
                program = self.own(Process([x11bench.program()] + ARGUMENTS, env,
                                           self.directory))
                wait_until(server.connected, 30, "the program to connect")
                if moment != "at the connection":
                    wait_until(lambda: x11bench.colour_histogram(screen("a")).get(FILL, 0) >
                               1024 * 768 // 2, 30, "the scene on screen")
                    self.assertLess(time.monotonic() - began, 10.0)
                if moment == "past the bound":
                    wait_until(lambda: given_up in program.stderr(), 30, "the start given up")
                    self.assertLess(time.monotonic() - began, 20.0)
                    wait_until(lambda: not x11bench.same_pictures(screen("a"), screen("b")), 30,
                               "the scene to move after the line")
                program.proc.send_signal(signal.SIGTERM)
                signalled = time.monotonic()
                self.assertEqual(program.wait(timeout=30), -signal.SIGTERM, program.stderr())
                self.assertLess(time.monotonic() - signalled, 1.0)
                said = program.stderr().splitlines()
                if moment == "past the bound":
                    self.assertEqual(said, [given_up])
                else:
                    # On a slow machine the bound may have passed before the scene showed.
                    self.assertIn(said, ([], [given_up]))
                self.assertEqual(self.read_settings(), stored)


# Where ALSA's default device writes: every program that opens it gets a sink of its own, a file
# named by the program's pid holding the first seconds of what it played. The sink takes the
# samples at about twice the real rate, as the null device behind it has no clock.
SINK = """import os, sys, time
kept = 0
with open(sys.argv[1] + ".%d" % os.getppid(), "wb") as out:
    while True:
        data = os.read(0, 65536)
        if not data:
            break
        if kept < 1 << 20:
            out.write(data[:(1 << 20) - kept])
            out.flush()
            kept += len(data)
        time.sleep(len(data) / 352800.0)
"""


class TwoMonitorsMusicTest(X11TestCase):
    """The daemon on two monitors runs two programs on one display: the tune is played once."""

    def setUp(self):
        super().setUp()
        self.sound = os.path.join(self.directory, "sound")
        self.runtime = os.path.join(self.sound, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        with open(os.path.join(self.sound, "note.mid"), "wb") as f:
            f.write(x11bench.one_note_midi())
        with open(os.path.join(self.sound, "sink.py"), "w") as f:
            f.write(SINK)
        with open(os.path.join(self.sound, "asound.conf"), "w") as f:
            f.write('pcm.!default { type file slave.pcm { type null } format raw '
                    'file "|exec python3 %s %s" }\n' % (os.path.join(self.sound, "sink.py"),
                                                      os.path.join(self.sound, "sink")))
        for root, dirs, files in os.walk(self.sound):
            for name in dirs + files + [""]:
                os.chown(os.path.join(root, name), x11bench.NOBODY, x11bench.NOBODY)
        self.xvfb = self.own(Xvfb(3840, 1080, self.directory,
                                  monitors=[(1920, 1080, 0, 0), (1920, 1080, 1920, 0)]))
        env = {"XDG_RUNTIME_DIR": self.runtime,
               "ALSA_CONFIG_PATH": os.path.join(self.sound, "asound.conf"),
               "PULSE_SERVER": "unix:" + os.path.join(self.sound, "no-server")}
        self.daemon = self.own(Daemon(self.xvfb, ARGUMENTS + ["--music", os.path.join(
            self.sound, "note.mid")], self.directory, env=env))

    def programs(self):
        found = []
        for entry in os.listdir("/proc"):
            try:
                if entry.isdigit() and os.readlink("/proc/%s/exe" % entry) == \
                        self.daemon.program and alive(int(entry)):
                    found.append(int(entry))
            except OSError:
                continue
        return sorted(found)

    def sinks(self):
        """{pid: the samples its sink holds} for every program that opened the device."""
        found = {}
        for path in glob.glob(os.path.join(self.sound, "sink.[0-9]*")):
            samples = array.array("h")
            with open(path, "rb") as f:
                data = f.read()
            samples.frombytes(data[:len(data) // 2 * 2])
            found[int(path.rsplit(".", 1)[1])] = samples
        return found

    def lock_holders(self):
        """The pids that hold the display's music lock, from the kernel's table of locks."""
        locks = glob.glob(os.path.join(self.runtime, "vedadazeraz-music-*.lock"))
        self.assertEqual(len(locks), 1, locks)
        inode = os.stat(locks[0]).st_ino
        with open("/proc/locks") as f:
            return sorted(int(fields[4]) for fields in (line.split() for line in f)
                          if fields[1] == "FLOCK" and int(fields[5].split(":")[2]) == inode)

    def play_once(self, earlier=()):
        """Activates the daemon; the pid of the one program of the two that plays."""
        self.daemon.command("-activate")
        programs = wait_until(lambda: (lambda p: p if len(p) == 2 and not set(p) & set(earlier)
                                       else None)(self.programs()), 60, "the two programs")

        def loud():
            heard = [pid for pid, samples in self.sinks().items()
                     if pid in programs and max(map(abs, samples), default=0) > 200]
            return heard or None
        heard = wait_until(loud, 60, "the tune in a sink")

        def both_shown():
            shot = self.xvfb.screenshot(os.path.join(self.directory, "both.png"))
            return all(x11bench.colour_histogram(shot, (1920, 1080, x, 0)).get(FILL, 0) >
                       1920 * 1080 // 2 for x in (0, 1920))
        # Each program chooses before its first frame whether it plays.
        wait_until(both_shown, 60, "the scene on both monitors")
        self.assertEqual(heard, [p for p in self.sinks() if p in programs])
        self.assertEqual(self.lock_holders(), heard)
        return heard[0]

    def test_one_program_of_the_display_plays_and_lets_go_at_its_end(self):
        first = self.play_once()
        earlier = self.programs()
        self.daemon.command("-deactivate")
        wait_until(lambda: not set(self.programs()) & set(earlier), 30, "the programs' end")
        # The ending signal took the lock with the program: a later one plays.
        wait_until(lambda: self.lock_holders() == [], 30, "the lock let go")
        second = self.play_once(earlier)
        self.assertNotEqual(first, second)
        self.assertEqual(self.daemon.program_stderr(), "")


if __name__ == "__main__":
    sys.exit(x11bench.main())
