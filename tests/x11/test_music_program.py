"""Music that cannot be played, in the real program: one line on stderr with the reason, the
scene goes on silent, and Music is switched off in the settings file when it came from there."""

import os
import signal
import socket
import subprocess
import sys
import time

import x11bench
from x11bench import HomeTestCase, Process, wait_until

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

    def start(self, prefix=()):
        env = {"HOME": self.home, "DISPLAY": self.xvfb.display, "PATH": os.environ["PATH"],
               "PULSE_SERVER": "unix:" + os.path.join(self.directory, "no-server"),
               "ALSA_CONFIG_PATH": self.no_alsa}
        return self.own(Process(list(prefix) + [x11bench.program()] + ARGUMENTS,
                                env, self.directory))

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
        # frames come all the same, and SIGTERM ends the program at once, at the connection or
        # with the frames running, before the music's start has been given up.
        server = self.own(x11bench.MuteServer(socket.AF_UNIX,
                                              os.path.join(self.directory, "silent-server")))
        stored = self.write_settings(1, self.midi)
        env = {"HOME": self.home, "DISPLAY": self.xvfb.display, "PATH": os.environ["PATH"],
               "PULSE_SERVER": "unix:" + os.path.join(self.directory, "silent-server")}
        for moment in ("at the connection", "with the frames running"):
            with self.subTest(moment):
                began = time.monotonic()
                program = self.own(Process([x11bench.program()] + ARGUMENTS, env,
                                           self.directory))
                wait_until(server.connected, 30, "the program to connect")
                if moment == "with the frames running":
                    def scene_shown():
                        shot = self.xvfb.screenshot(os.path.join(self.directory, "a.png"))
                        return x11bench.colour_histogram(shot).get(FILL, 0) > 1024 * 768 // 2
                    wait_until(scene_shown, 30, "the scene on screen")
                    # Far below the sound server's own time-out of 30 s.
                    self.assertLess(time.monotonic() - began, 10.0)
                program.proc.send_signal(signal.SIGTERM)
                signalled = time.monotonic()
                self.assertEqual(program.wait(timeout=30), -signal.SIGTERM, program.stderr())
                self.assertLess(time.monotonic() - signalled, 1.0)
                self.assertEqual(program.stderr(), "")
                self.assertEqual(self.read_settings(), stored)


if __name__ == "__main__":
    sys.exit(x11bench.main())
