"""Background music: the media player's MCI commands, and the music start of the real saver.

The player is driven by media_player_check over a recording stand-in for mciSendCommandW (exact
commands, flags and parameters), and once over winmm itself. The saver runs as it is; what it
sends to MCI is read from Wine's own trace of mciSendCommandW (WINEDEBUG trace+mci). There is no
sound device here: Wine's sequencer opens an existing MIDI file, answers 275 for a missing one,
and a play that does not wait returns 0 and never ends. Disabling mciseq.dll takes the sequencer
away altogether, so that even the bare device cannot be opened.
"""

import json
import os

import winebench as wb
from bench_music import TRACE_MCI, mci_trace, write_midi

# MCI commands and flags (mmsystem.h).
MCI_NOTIFY, MCI_WAIT = 0x1, 0x2
MCI_OPEN_SHAREABLE, MCI_OPEN_ELEMENT, MCI_OPEN_ALIAS, MCI_OPEN_TYPE = 0x100, 0x200, 0x400, 0x2000
MCI_FROM, MCI_TO = 0x4, 0x8
MCI_SEEK_TO_START = 0x100
MCI_STATUS_ITEM = MCI_GETDEVCAPS_ITEM = 0x100
MCI_STATUS_LENGTH, MCI_STATUS_POSITION = 1, 2
MCI_GETDEVCAPS_CAN_RECORD, MCI_GETDEVCAPS_HAS_VIDEO = 1, 3
MCI_GETDEVCAPS_CAN_EJECT, MCI_GETDEVCAPS_CAN_PLAY = 7, 8
MCI_NOTIFY_SUCCESSFUL = 1
MCIERR_FILE_NOT_FOUND = 275
FAKE_DEVICE = 7

TITLE = "Vedadazeraz"  # the application title of the saver mode
DEVICE_ERROR_TEXT = "ﾃﾞﾊﾞｲｽｴﾗｰです" + "\n" + "音楽をならすのﾁｪｯｸを外します."
NO_SEQUENCER = {"WINEDLLOVERRIDES": "mscoree,mshtml=;mciseq=d"}


# ----------------------------------------------------------------------------- helpers

def check(*args, env=None):
    """Run media_player_check -> list of its JSON events."""
    res = wb.run([wb.program("media_player_check")] + [str(a) for a in args], env=env)
    if res.code != 0:
        raise AssertionError("media_player_check %s failed: %r" % (args, res))
    return [json.loads(line) for line in res.stdout.splitlines() if line.strip()]


def commands(events):
    return [e for e in events if e["event"] == "command"]


def event(events, name):
    return next(e for e in events if e["event"] == name)


def traced_until(process, last_command):
    """The MCI trace once it holds a call of `last_command` (stderr is read as it comes)."""
    return wb.wait_until(
        lambda: (lambda t: t if any(c[1] == last_command for c in t) else None)(
            mci_trace(process.stderr())), timeout=20, what="a traced " + last_command)


def saver_window(pid):
    return (wb.windows(pid=pid, cls="TForm1", visible=True) or [None])[0]


def scr_pid():
    """Windows pid of the running .scr, from its application window."""
    return wb.find_window(exe=wb.SCR_NAME, cls="TApplication")["pid"]


# Seventeen values that differ from the defaults, so that any stray write shows.
BASE_SETTINGS = {
    "BSpeed": "5", "PNum": "7", "KNum": "6", "WNum": "20", "Desktop": "0", "Fills": "1",
    "Bitmap": "0", "Wood": "1", "Kumo": "0", "Bigplane": "1", "Music": "1", "LMusic": "",
    "LBack": "255", "LBitmap": "", "LKumo": "", "LWood": "", "LBplane": "",
}


# ----------------------------------------------------------------------------- the player

class MediaPlayerCommandsTest(wb.WineTestCase):
    """The commands, flags and parameters the player sends, through the recording stand-in."""

    def test_open_sends_the_sequencer_type_the_element_only_when_named_and_waits(self):
        piece = r"C:\music\piece one.mid"
        for file_name, flags, element in (
                (piece, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT, piece),
                ("", MCI_OPEN_TYPE | MCI_WAIT, None)):
            with self.subTest(file_name=file_name):
                events = check("--file", file_name) if file_name else check()
                window = event(events, "window")["hwnd"]
                open_command = commands(events)[0]
                self.assertEqual(open_command["command"], "open")
                self.assertEqual(open_command["device"], 0)
                # Exactly these flags: no MCI_OPEN_SHAREABLE, no alias, no notice.
                self.assertEqual(open_command["flags"], flags)
                self.assertEqual(open_command["type"], "Sequencer")
                self.assertEqual(open_command.get("element"), element)
                self.assertEqual(open_command["has_element"], element is not None)
                self.assertFalse(open_command["has_alias"])
                self.assertEqual(open_command["callback"], window)
                self.assertEqual(event(events, "opened"),
                                 {"event": "opened", "raised": False, "error": 0, "is_open": True,
                                  "device": FAKE_DEVICE})

    def test_after_the_open_the_length_and_the_capabilities_are_asked(self):
        events = check("--file", r"C:\a.mid", "--length", "1234")
        sent = commands(events)
        opened = [(c["command"], c["device"], c["flags"], c.get("item")) for c in sent[1:6]]
        self.assertEqual(opened, [
            ("status", FAKE_DEVICE, MCI_STATUS_ITEM | MCI_WAIT, MCI_STATUS_LENGTH),
            ("getdevcaps", FAKE_DEVICE, MCI_GETDEVCAPS_ITEM | MCI_WAIT, MCI_GETDEVCAPS_CAN_PLAY),
            ("getdevcaps", FAKE_DEVICE, MCI_GETDEVCAPS_ITEM | MCI_WAIT,
             MCI_GETDEVCAPS_CAN_RECORD),
            ("getdevcaps", FAKE_DEVICE, MCI_GETDEVCAPS_ITEM | MCI_WAIT, MCI_GETDEVCAPS_CAN_EJECT),
            ("getdevcaps", FAKE_DEVICE, MCI_GETDEVCAPS_ITEM | MCI_WAIT, MCI_GETDEVCAPS_HAS_VIDEO),
        ])
        self.assertEqual(event(events, "queried")["length"], 1234)

    def test_play_notifies_alone_and_rewinds_only_at_the_end(self):
        for position, length, rewinds in ((0, 1000, False), (400, 1000, False),
                                          (1000, 1000, True), (0, 0, True)):
            with self.subTest(position=position, length=length):
                events = check("--file", r"C:\a.mid", "--position", position, "--length", length)
                window = event(events, "window")["hwnd"]
                sent = commands(events)[6:]
                names = [c["command"] for c in sent]
                self.assertEqual(names, ["status", "status"] + (["seek"] if rewinds else [])
                                 + ["play", "close"])
                self.assertEqual(sorted(c["item"] for c in sent[:2]),
                                 [MCI_STATUS_LENGTH, MCI_STATUS_POSITION])
                if rewinds:
                    self.assertEqual(sent[2]["flags"], MCI_SEEK_TO_START | MCI_WAIT)
                play = next(c for c in sent if c["command"] == "play")
                self.assertEqual(play["flags"], MCI_NOTIFY)
                self.assertEqual((play["device"], play["callback"]), (FAKE_DEVICE, window))
                self.assertEqual((play["from"], play["to"]), (0, 0))

    def test_destruction_closes_an_open_device_and_waits(self):
        events = check("--file", r"C:\a.mid")
        close = commands(events)[-1]
        self.assertEqual((close["command"], close["device"], close["flags"]),
                         ("close", FAKE_DEVICE, MCI_WAIT))
        self.assertEqual(events[-1]["event"], "destroyed")
        self.assertLess(events.index(close), events.index(events[-1]))

    def test_a_failing_open_raises_the_mci_text_and_leaves_nothing_to_close(self):
        missing = os.path.join(wb.bench_dir(), "no-such-piece.mid")
        real = check("--real", "--file", wb.windows_path(missing))
        events = check("--file", r"C:\a.mid", "--answer", "open=%d" % MCIERR_FILE_NOT_FOUND)
        opened = event(events, "opened")
        self.assertTrue(opened["raised"])
        self.assertEqual(opened["error"], MCIERR_FILE_NOT_FOUND)
        self.assertFalse(opened["is_open"])
        # The text is MCI's own for the code, the same winmm gives for a real missing file.
        self.assertEqual(opened["message"], event(real, "opened")["message"])
        self.assertTrue(opened["message"])
        self.assertEqual([c["command"] for c in commands(events)], ["open"])

    def test_a_failing_play_is_kept_not_raised(self):
        events = check("--file", r"C:\a.mid", "--answer", "play=263")
        played = event(events, "played")
        self.assertEqual((played["raised"], played["error"], played["is_open"]), (False, 263, True))
        self.assertEqual(commands(events)[-1]["command"], "close")

    def test_the_completion_notice_is_taken_and_nothing_replays(self):
        for device, taken in ((None, MCI_NOTIFY_SUCCESSFUL), (3, 0)):
            with self.subTest(notice_device=device):
                args = ["--file", r"C:\a.mid", "--notify", MCI_NOTIFY_SUCCESSFUL]
                events = check(*(args + (["--notify-device", device] if device else [])))
                self.assertEqual(event(events, "notified")["notify_value"], taken)
                after = events[events.index(event(events, "notified")) + 1:]
                self.assertEqual([e.get("command") for e in after if e["event"] == "command"],
                                 ["close"])


class MediaPlayerOverWinmmTest(wb.WineTestCase):
    """The player over Wine's real sequencer."""

    def test_an_existing_piece_opens_plays_and_closes(self):
        piece = write_midi(os.path.join(wb.bench_dir(), "music-piece.mid"))
        events = check("--real", "--file", wb.windows_path(piece))
        sent = [(c["command"], c["flags"], c["result"]) for c in commands(events)]
        self.assertEqual(sent[0], ("open", MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT, 0))
        self.assertIn(("play", MCI_NOTIFY, 0), sent)
        self.assertEqual(sent[-1], ("close", MCI_WAIT, 0))
        self.assertGreater(event(events, "queried")["length"], 0)

    def test_a_missing_piece_and_a_missing_sequencer_fail_the_open(self):
        missing = wb.windows_path(os.path.join(wb.bench_dir(), "no-such-piece.mid"))
        for args, env in ((["--file", missing], None), ([], NO_SEQUENCER)):
            with self.subTest(args=args, env=env):
                events = check("--real", *args, env=env)
                self.assertTrue(event(events, "opened")["raised"])
                self.assertNotEqual(event(events, "opened")["error"], 0)
                self.assertEqual([c["command"] for c in commands(events)], ["open"])


# ----------------------------------------------------------------------------- the saver

class MusicStartTest(wb.WineTestCase):
    """StartMusic in the real saver: silence, the one message and the switch write."""

    def setUp(self):
        super().setUp()
        self.piece = write_midi(os.path.join(wb.bench_dir(), "music-piece.mid"))
        self.missing = wb.windows_path(os.path.join(wb.bench_dir(), "no-such-piece.mid"))

    def tearDown(self):
        super().tearDown()
        wb.set_store({})
        wb.set_password_switch(None)
        wb.remove_fake_password_cpl()

    def start_saver(self, *mode, env=None):
        merged = dict(TRACE_MCI)
        merged.update(env or {})
        process = wb.start([wb.scr_path()] + list(mode or ["/s"]), env=merged)
        return process, scr_pid()

    def assert_device_error_box(self, pid, title=TITLE):
        """Waits for the one message box; checks caption, text, button, icon and place."""
        box = wb.wait_message_box(pid=pid, timeout=30)
        self.assertEqual(box["caption"], title)
        self.assertEqual(box["text"], DEVICE_ERROR_TEXT)
        self.assertEqual([b["text"] for b in box["buttons"]], ["OK"])
        info = wb.window_info(box["hwnd"])
        left, top, right, bottom = info["rect"]
        width, height = wb.SCREEN
        self.assertLessEqual(abs((left + right) - width), 1, "centred across")
        self.assertLessEqual(abs((top + bottom) - height), 1, "centred down")
        self.assertNoIcon(info)
        return box

    def assertNoIcon(self, info):
        """No room is kept for an icon: the text begins where an icon would stand. (Wine keeps
        an empty icon control in every box, under the text when there is no icon.)"""
        statics = [c for c in info["children"] if c["class"] == "Static"]
        text = next(c for c in statics if c["text"] == DEVICE_ERROR_TEXT)
        for icon_place in (c for c in statics if c is not text):
            self.assertLessEqual(text["rect"][0], icon_place["rect"][0], "room for an icon")

    def dismiss_by_keyboard(self, pid, box):
        wb.wait_until(lambda: wb.foreground_window() == box["hwnd"], timeout=20,
                      what="the message box to take the keyboard")
        wb.xdotool("key", "Return")
        wb.wait_until(lambda: not wb.message_boxes(pid=pid), timeout=20,
                      what="the message box to go")

    def end_saver(self, process):
        wb.xdotool("key", "space")
        self.assertEqual(process.wait(30), 0)

    def run_without_message(self):
        """A saver run that shows no message box until a key ends it; returns its process."""
        process, pid = self.start_saver()
        wb.wait_until(lambda: saver_window(pid), timeout=30, what="the saver window")
        self.assertEqual(wb.message_boxes(pid=pid), [])
        self.end_saver(process)
        return process

    def test_music_off_leaves_the_device_and_the_store_alone(self):
        # "0x0" reads as off; a write of the switch would leave "0" instead.
        wb.set_store(dict(BASE_SETTINGS, Music="0x0", LMusic=self.missing))
        before = wb.store_values()
        process = self.run_without_message()
        self.assertEqual(mci_trace(process.stderr()), [])
        self.assertEqual(wb.store_values(), before)

    def test_a_missing_file_is_told_once_before_the_saver_and_switches_music_off(self):
        wb.set_store(dict(BASE_SETTINGS, LMusic=self.missing))
        before = wb.store_values()
        # The password check is on: the music failure must not ask for it.
        wb.install_fake_password_cpl(answer=1)
        wb.set_password_switch(1)
        process, pid = self.start_saver()
        box = self.assert_device_error_box(pid)
        self.assertIsNone(saver_window(pid), "the box comes before the saver window")
        self.assertFalse(wb.pointer_visible(), "the pointer is hidden while the box shows")
        self.assertEqual(wb.store_values(), before, "nothing is written before the dismissal")

        self.dismiss_by_keyboard(pid, box)
        wb.wait_until(lambda: saver_window(pid), timeout=30, what="the saver window")
        self.assertTrue(process.running(), "the run goes on")
        self.assertEqual(wb.message_boxes(pid=pid), [])
        self.assertEqual(wb.password_calls(), [], "no close request at start-up")
        self.assertEqual(wb.store_values(), dict(before, Music=("REG_SZ", "0")))
        self.assertEqual([c[1] for c in traced_until(process, "MCI_OPEN")], ["MCI_OPEN"])
        self.end_saver(process)
        self.assertEqual(len(wb.password_calls()), 1)

        # The next run is silent and does not touch the device.
        process = self.run_without_message()
        self.assertEqual(mci_trace(process.stderr()), [])

    def test_an_empty_name_without_a_sequencer_is_told_once(self):
        wb.set_store(BASE_SETTINGS)
        before = wb.store_values()
        process, pid = self.start_saver(env=NO_SEQUENCER)
        self.dismiss_by_keyboard(pid, self.assert_device_error_box(pid))
        wb.wait_until(lambda: saver_window(pid), timeout=30, what="the saver window")
        self.assertEqual(wb.store_values(), dict(before, Music=("REG_SZ", "0")))
        trace = traced_until(process, "MCI_OPEN")
        self.assertEqual([(c[0], c[1], c[2]) for c in trace],
                         [(0, "MCI_OPEN", MCI_OPEN_TYPE | MCI_WAIT)])
        self.assertNotEqual(trace[0][3], 0)
        self.end_saver(process)

    def test_a_failure_in_the_preview_is_told_centred_on_the_screen(self):
        wb.set_store(dict(BASE_SETTINGS, LMusic=self.missing))
        host = wb.start_preview_host()
        try:
            process, pid = self.start_saver("/p", host.hwnd)
            # The preview sets no title: the program file's name stands for it.
            box = self.assert_device_error_box(pid, title="vedadazeraz")
            self.dismiss_by_keyboard(pid, box)
            wb.wait_until(lambda: wb.windows(pid=pid, cls="TForm1"), timeout=30,
                          what="the preview window")
            self.assertTrue(process.running())
            self.assertEqual(wb.store_values()["Music"], ("REG_SZ", "0"))
            host.destroy()
            self.assertEqual(process.wait(30), 0)
        finally:
            host.stop()

    def test_a_switch_write_that_fails_is_shown_and_the_scene_goes_on(self):
        wb.set_store(dict(BASE_SETTINGS, LMusic=self.missing))
        before = wb.store_values()
        lock = wb.program("registry_lock")
        self.assertEqual(wb.run([lock, "lock"]).code, 0)
        try:
            process, pid = self.start_saver()
            box = self.assert_device_error_box(pid)
            wb.wait_until(lambda: wb.foreground_window() == box["hwnd"], timeout=20,
                          what="the message box to take the keyboard")
            wb.xdotool("key", "Return")
            # The failed write follows at once, in the error box.
            error = wb.wait_until(
                lambda: next((b for b in wb.message_boxes(pid=pid) if b["hwnd"] != box["hwnd"]),
                             None), timeout=30, what="the error box")
            self.assertEqual((error["caption"], error["text"], error["icon"]),
                             (TITLE, "ｷｰ VedadaZeraz の作成に失敗しました.", "error"))
            self.dismiss_by_keyboard(pid, error)
            wb.wait_until(lambda: saver_window(pid), timeout=30, what="the saver window")
            self.assertTrue(process.running(), "the run goes on without music")
            self.assertEqual(wb.store_values(), before, "Music stays as it was")
            self.end_saver(process)
        finally:
            wb.run([lock, "unlock"])

    def test_an_existing_piece_plays_silently_and_closes_at_the_end(self):
        wb.set_store(dict(BASE_SETTINGS, LMusic=wb.windows_path(self.piece)))
        before = wb.store_values()
        process = self.run_without_message()
        trace = traced_until(process, "MCI_CLOSE")
        self.assertEqual(trace[0][1:], ("MCI_OPEN", MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT, 0))
        self.assertIn(("MCI_PLAY", MCI_NOTIFY, 0), [c[1:] for c in trace])
        self.assertEqual(trace[-1][1:], ("MCI_CLOSE", MCI_WAIT, 0))
        self.assertEqual(wb.store_values(), before)

    def test_a_bare_sequencer_that_will_not_play_shows_nothing_and_keeps_music_on(self):
        # Wine opens the sequencer without a file; only the play fails, and nobody looks.
        wb.set_store(BASE_SETTINGS)
        before = wb.store_values()
        process = self.run_without_message()
        trace = traced_until(process, "MCI_CLOSE")
        self.assertEqual(trace[0][1:], ("MCI_OPEN", MCI_OPEN_TYPE | MCI_WAIT, 0))
        play = next(c for c in trace if c[1] == "MCI_PLAY")
        self.assertNotEqual(play[3], 0)
        self.assertEqual(wb.store_values(), before)
