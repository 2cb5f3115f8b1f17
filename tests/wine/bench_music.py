"""Music for the saver's runs: a small MIDI file to play, and the MCI commands the saver sent as
Wine's own trace of mciSendCommandW shows them (WINEDEBUG trace+mci)."""

import re
import struct

__all__ = ["TRACE_MCI", "write_midi", "mci_trace"]

TRACE_MCI = {"WINEDEBUG": "trace+mci"}


def write_midi(path, notes=(60, 64, 67)):
    """A small standard MIDI file (format 0, one track): each note a quarter at 96 ticks."""
    def vlq(n):
        out = [n & 0x7F]
        n >>= 7
        while n:
            out.append((n & 0x7F) | 0x80)
            n >>= 7
        return bytes(reversed(out))
    events = b""
    for note in notes:
        events += vlq(0) + bytes([0x90, note, 100]) + vlq(96) + bytes([0x80, note, 0])
    events += vlq(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96))
        f.write(b"MTrk" + struct.pack(">I", len(events)) + events)
    return path


def mci_trace(stderr):
    """Wine's trace of mciSendCommandW -> list of (device, command name, flags, result)."""
    calls, pending = [], None
    for line in stderr.splitlines():
        call = re.search(r"mciSendCommandW \(([0-9a-f]+), (\w+), ([0-9a-f]+),", line)
        if call:
            pending = (int(call.group(1), 16), call.group(2), int(call.group(3), 16))
            continue
        answer = re.search(r"mciSendCommandW => ([0-9a-f]+)", line)
        if answer and pending:
            calls.append(pending + (int(answer.group(1), 16),))
            pending = None
    return calls
