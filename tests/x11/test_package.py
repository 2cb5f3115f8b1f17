"""Installing: `cmake --install` and the Debian package put the program, its description and its
manual page where Debian's XScreenSaver looks for them, the package declares what the program
needs, carries the documents every Debian package does and passes lintian without an error,
saying only what the README says it does."""

import gzip
import os
import re
import shutil
import subprocess
import sys
import unittest

import x11bench
from x11bench import X11TestCase

PROGRAM = "usr/libexec/xscreensaver/vedadazeraz"
DESCRIPTION = "usr/share/xscreensaver/config/vedadazeraz.xml"
MANUAL = "usr/share/man/man6/vedadazeraz.6.gz"
DOCUMENTS = {"usr/share/doc/vedadazeraz/copyright", "usr/share/doc/vedadazeraz/changelog.Debian.gz"}
# GNOME's autostart entry for --idle, shipped as an example and never in /etc/xdg/autostart.
AUTOSTART_EXAMPLE = "usr/share/doc/vedadazeraz/examples/vedadazeraz.desktop"


def lintian_tags_in_the_readme():
    """The warnings and notes the README says lintian gives, as ("W", tag) and ("I", tag)."""
    with open(os.path.join(x11bench.source_dir(), "README.md"), encoding="utf-8") as f:
        return set(re.findall(r"`([WI]): ([a-z0-9][a-z0-9.+-]*)`", f.read()))


def build_dir():
    return os.environ.get("VZ_BUILD_DIR", os.path.join(x11bench.source_dir(), "build", "native"))


def run(args, **kwargs):
    """The step's output; a failed step fails the test with all the step said."""
    result = subprocess.run(args, capture_output=True, text=True, timeout=600, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(args)} exited with {result.returncode}:\n"
                             f"{result.stdout}{result.stderr}")
    return result.stdout


class PackageTest(X11TestCase):

    def assert_installed(self, root):
        program = os.path.join(root, PROGRAM)
        self.assertTrue(os.access(program, os.X_OK), program)
        with open(os.path.join(root, DESCRIPTION), encoding="utf-8") as f:
            self.assertIn('<screensaver name="vedadazeraz"', f.read())
        usage = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=30)
        self.assertEqual(usage.returncode, 0, usage.stderr)
        self.assertIn("--planes", usage.stdout)
        for document in DOCUMENTS:
            self.assertTrue(os.path.isfile(os.path.join(root, document)), document)
        with gzip.open(os.path.join(root, "usr/share/doc/vedadazeraz/changelog.Debian.gz"),
                       "rt", encoding="utf-8") as f:
            self.assertTrue(f.readline().startswith("vedadazeraz (1.3-1) "))
        self.assert_manual_describes_the_program(os.path.join(root, MANUAL), usage.stdout)
        with open(os.path.join(root, AUTOSTART_EXAMPLE), encoding="utf-8") as f:
            self.assertIn("\nExec=/%s --wayland --idle 300\n" % PROGRAM, f.read())
        self.assertFalse(os.path.exists(os.path.join(root, "etc/xdg/autostart")))

    def assert_manual_describes_the_program(self, path, usage):
        """The manual page in the stock programs' form, naming every option of the usage text."""
        # As lintian reads it: every warning of groff is a fault of the page.
        shown = subprocess.run(["man", "--warnings", "-l", "-Tutf8", path], capture_output=True,
                               text=True, timeout=60,
                               env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8",
                                        MANROFFSEQ=""))
        self.assertEqual((shown.returncode, shown.stderr), (0, ""))
        page = re.sub(".\b", "", shown.stdout)  # without the overstrikes of bold and underline
        with gzip.open(path, "rt", encoding="utf-8") as f:
            source = f.read().replace("\\-", "-")
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "SETTINGS FILE",
                        "EXIT STATUS", "ENVIRONMENT", "FILES", "SEE ALSO"):
            self.assertRegex(page, r"(?m)^" + section + "$")
        self.assertIn('"Vedadazeraz"   vedadazeraz --root', source)
        for name in ("DISPLAY", "XSCREENSAVER_WINDOW", "XDG_CONFIG_HOME", "settings.ini"):
            self.assertIn(name, source)
        options = set(re.findall(r"--(?:\[no-\])?[a-z][a-z-]*", usage))
        self.assertGreater(len(options), 25)
        for option in options:
            spellings = ([option] if not option.startswith("--[no-]") else
                         ["--" + option[7:], "--no-" + option[7:]])
            for spelling in spellings:
                with self.subTest(option=spelling):
                    # In the synopsis, and heading an entry of the options.
                    self.assertIn("[" + spelling, source[:source.index(".SH DESCRIPTION")])
                    entry = r"(?m)^\.B (.* )?" + re.escape(spelling) + r"( |$)"
                    self.assertTrue(re.search(entry, source), spelling + " has no entry")

    def test_cmake_install_puts_both_where_the_daemon_looks(self):
        root = os.path.join(self.directory, "root")
        run(["cmake", "--install", build_dir()], env=dict(os.environ, DESTDIR=root))
        self.assert_installed(root)

    def test_the_debian_package_holds_both_and_declares_its_dependencies(self):
        out = os.path.join(self.directory, "package")
        run(["cpack", "-G", "DEB", "--config", os.path.join(build_dir(), "CPackConfig.cmake"),
             "-B", out])
        deb = os.path.join(out, "vedadazeraz_1.3-1_amd64.deb")
        self.assertTrue(os.path.isfile(deb), os.listdir(out))

        listing = run(["dpkg-deb", "-c", deb])
        files = {line.split()[-1].lstrip("./") for line in listing.splitlines()}
        self.assertLessEqual({PROGRAM, DESCRIPTION, MANUAL} | DOCUMENTS, files)

        fields = run(["dpkg-deb", "-f", deb, "Package", "Version", "Architecture", "Depends"])
        self.assertIn("Package: vedadazeraz", fields)
        self.assertIn("Version: 1.3-1", fields)
        self.assertIn("Architecture: amd64", fields)
        depends = re.search(r"^Depends: (.*)$", fields, re.M).group(1)
        for needed in ("libx11-6", "libxext6", "libfluidsynth3", "libwayland-client0",
                       "timgm6mb-soundfont | fluid-soundfont-gm"):
            self.assertIn(needed, depends)

        root = os.path.join(self.directory, "unpacked")
        run(["dpkg-deb", "-x", deb, root])
        self.assert_installed(root)

        if shutil.which("lintian") is None:
            self.fail("missing lintian (tools/install-deps.sh installs it)")
        # lintian exits 1 on an error, 0 on warnings alone; its lines are "E: pkg: tag ...", and
        # with --display-info the notes too ("I: ...").
        report = subprocess.run(["lintian", "--display-info", "--tag-display-limit", "0", deb],
                                capture_output=True, text=True, timeout=600)
        said = {(line.split()[0][0], line.split()[2]) for line in report.stdout.splitlines()
                if re.match(r"[EWI]: ", line)}
        self.assertEqual({tag for kind, tag in said if kind == "E"}, set(), report.stdout)
        # A misspelt word in a message would be a user's to read.
        self.assertNotIn(("I", "spelling-error-in-binary"), said, report.stdout)
        self.assertEqual(said, lintian_tags_in_the_readme(), report.stdout)
        self.assertEqual(report.returncode, 0, report.stdout + report.stderr)


if __name__ == "__main__":
    sys.exit(x11bench.main())
