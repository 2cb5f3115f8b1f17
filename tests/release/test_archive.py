"""The release archive: both screen savers, each built for its machine, and the text saying
where each goes."""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

SOURCE = os.environ["VZ_SOURCE_DIR"]
SCRIPT = os.path.join(SOURCE, "tools", "release", "make_archive.cmake")
MACHINES = {"32-bit/vedadazeraz.scr": 0x014C, "64-bit/vedadazeraz.scr": 0x8664}


def make_archive(out, win32_dir, win64_dir):
    return subprocess.run(
        ["cmake", f"-DWIN32_DIR={win32_dir}", f"-DWIN64_DIR={win64_dir}", "-DVERSION=1.3",
         f"-DOUT={out}", "-P", SCRIPT], capture_output=True, text=True)


def pe_machine(data):
    header = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[header:header + 4] == b"PE\0\0", "not a PE file"
    return struct.unpack_from("<H", data, header + 4)[0]


class ReleaseArchive(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.TemporaryDirectory()
        self.out = os.path.join(self.temp.name, "vedadazeraz.zip")

    def tearDown(self):
        self.temp.cleanup()

    def test_holds_both_builds_and_the_install_text(self):
        run = make_archive(self.out, os.environ["VZ_WIN32_DIR"], os.environ["VZ_WIN64_DIR"])
        self.assertEqual(run.returncode, 0, run.stderr)
        with zipfile.ZipFile(self.out) as archive:
            files = {n for n in archive.namelist() if not n.endswith("/")}
            self.assertEqual(files, {"INSTALL.txt", *MACHINES})
            for name, machine in MACHINES.items():
                self.assertEqual(pe_machine(archive.read(name)), machine, name)
                built = os.path.join(os.environ[f"VZ_WIN{name[:2]}_DIR"], "app", "vedadazeraz.scr")
                with open(built, "rb") as f:
                    self.assertEqual(archive.read(name), f.read(), name)
            text = archive.read("INSTALL.txt").decode("ascii")
        lines = text.split("\r\n")
        self.assertNotIn("\n", "".join(lines), "every line ends in CRLF")
        self.assertIn("Vedadazeraz 1.3", lines[0])
        for build, folder in (("64-bit", "System32"), ("32-bit", "System32")):
            line = next(l for l in lines if l.strip().startswith(build + "\\vedadazeraz.scr"))
            self.assertIn(folder, line)
        self.assertIn("SysWOW64", text)

    def test_a_missing_build_writes_no_archive(self):
        run = make_archive(self.out, os.environ["VZ_WIN32_DIR"], self.temp.name)
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("win64", run.stderr)
        self.assertFalse(os.path.exists(self.out))


if __name__ == "__main__":
    sys.exit(unittest.main())
