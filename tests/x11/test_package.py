"""Installing: `cmake --install` and the Debian package put the program and its description
where Debian's XScreenSaver looks for them, and the package declares what the program needs."""

import os
import re
import subprocess
import sys
import unittest

import x11bench
from x11bench import X11TestCase

PROGRAM = "usr/libexec/xscreensaver/vedadazeraz"
DESCRIPTION = "usr/share/xscreensaver/config/vedadazeraz.xml"


def build_dir():
    return os.environ.get("VZ_BUILD_DIR", os.path.join(x11bench.source_dir(), "build", "native"))


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, check=True, timeout=600,
                          **kwargs).stdout


class PackageTest(X11TestCase):

    def assert_installed(self, root):
        program = os.path.join(root, PROGRAM)
        self.assertTrue(os.access(program, os.X_OK), program)
        with open(os.path.join(root, DESCRIPTION), encoding="utf-8") as f:
            self.assertIn('<screensaver name="vedadazeraz"', f.read())
        usage = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30)
        self.assertEqual(usage.returncode, 0, usage.stderr)
        self.assertIn("--planes", usage.stdout)

    def test_cmake_install_puts_both_where_the_daemon_looks(self):
        root = os.path.join(self.directory, "root")
        run(["cmake", "--install", build_dir()], env=dict(os.environ, DESTDIR=root))
        self.assert_installed(root)

    def test_the_debian_package_holds_both_and_declares_its_dependencies(self):
        out = os.path.join(self.directory, "package")
        run(["cpack", "-G", "DEB", "--config", os.path.join(build_dir(), "CPackConfig.cmake"),
             "-B", out])
        deb = os.path.join(out, "vedadazeraz_1.3_amd64.deb")
        self.assertTrue(os.path.isfile(deb), os.listdir(out))

        listing = run(["dpkg-deb", "-c", deb])
        files = {line.split()[-1].lstrip("./") for line in listing.splitlines()}
        self.assertLessEqual({PROGRAM, DESCRIPTION}, files)

        fields = run(["dpkg-deb", "-f", deb, "Package", "Version", "Architecture", "Depends"])
        self.assertIn("Package: vedadazeraz", fields)
        self.assertIn("Version: 1.3", fields)
        self.assertIn("Architecture: amd64", fields)
        depends = re.search(r"^Depends: (.*)$", fields, re.M).group(1)
        for needed in ("libx11-6", "libxext6", "libfluidsynth3",
                       "timgm6mb-soundfont | fluid-soundfont-gm"):
            self.assertIn(needed, depends)

        root = os.path.join(self.directory, "unpacked")
        run(["dpkg-deb", "-x", deb, root])
        self.assert_installed(root)


if __name__ == "__main__":
    sys.exit(x11bench.main())
