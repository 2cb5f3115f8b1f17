"""The program as the README has the idle daemon start it: swayidle's timeout line runs it once
the seat has been idle, it covers every output, and the first key ends it; the next idle time
starts it again."""

import os
import shlex
import unittest

from swaybench import SEED, WaylandTestCase, alive, program, wait_until

FILL = ["Desktop=0", "Fills=1", "LBack=%d" % 0x996633]


def programs_running(user=65534):
    """Pids of the program running as `user`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                words = f.read().split(b"\0")
            if os.stat("/proc/" + entry).st_uid == user and words[0] == program().encode():
                found.append(int(entry))
        except OSError:
            continue
    return found


class SwayidleTest(WaylandTestCase):

    def test_the_readme_line_starts_it_on_every_output_and_a_key_ends_it(self):
        command = " ".join(shlex.quote(word) for word in [
            program(), "--wayland", "--seed", str(SEED), "--background", "fill",
            "--fill-color", "#336699", "--frames", "1"])
        sway = self.start_sway(((640, 480), (800, 600)),
                               config=["exec swayidle -w timeout 1 %s" % shlex.quote(command)])
        first = wait_until(programs_running, 30, "swayidle to start the program")
        for name, (_, _, width, height) in sway.outputs().items():
            self.expect_frame(sway, name, (width, height), 1, FILL)
        sway.type_key_until(lambda: not any(alive(pid) for pid in first), "a key to end it")
        # Idle once more: swayidle starts it again.
        again = wait_until(lambda: [p for p in programs_running() if p not in first], 30,
                           "swayidle to start the program again")
        self.assertTrue(again)


if __name__ == "__main__":
    unittest.main()
