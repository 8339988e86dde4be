"""The Debian package as a user gets it: its menu entry, metainfo and icons pass the desktop's
validators and lintian; `apt-get install ./<file>.deb` puts a program in /usr/bin that receives,
presses keys and announces itself; a purge leaves none of its files behind.

Installs into the machine's /usr, so it runs as root on a CI machine, from dev.sh's test command
(or by hand, in this folder: TAMBLEX_DEB=build/packages/<file>.deb PYTHONPATH=.. python3 -m unittest -v
test_debian_package).
"""

import glob
import os
import shlex
import shutil
import struct
import subprocess
import tempfile
import unittest

# The end-to-end harness runs the installed executables; its own helpers stay in the build tree.
os.environ["TAMBLEX_PROGRAM"] = "/usr/bin/tamblex-slideshow-controller"
os.environ["TAMBLEX_REMOTE"] = "/usr/bin/tamblex-remote"

from harness import config  # noqa: E402
from harness.desktop import Desktop  # noqa: E402
from harness.keys import kinds_and_keys, presses_and_releases  # noqa: E402

PACKAGE = "tamblex-slideshow-controller"
APP_ID = "invalid.tamblex.SlideshowController"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128)


def package_file():
    if os.environ.get("TAMBLEX_DEB"):
        return os.path.abspath(os.environ["TAMBLEX_DEB"])
    found = glob.glob(os.path.join(config.BUILD_DIR, "packages", f"{PACKAGE}_*.deb"))
    if len(found) != 1:
        raise RuntimeError(f"expected one {PACKAGE} package in {config.BUILD_DIR}/packages, "
                           f"found {found}; build it with cpack first")
    return found[0]


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, **kwargs)


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        raise ValueError(f"{path} is not a PNG")
    return struct.unpack(">II", header[16:24])


def installed_status():
    result = run(["dpkg-query", "-W", "-f=${Status}", PACKAGE])
    return result.stdout if result.returncode == 0 else "not known"


class PackageContentsTest(unittest.TestCase):
    """What the package holds, unpacked into a scratch folder."""

    @classmethod
    def setUpClass(cls):
        cls.deb = package_file()
        scratch = tempfile.TemporaryDirectory(prefix="tamblex-deb-")
        cls.addClassCleanup(scratch.cleanup)
        cls.root = scratch.name
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    def path(self, *parts):
        return os.path.join(self.root, "usr", *parts)

    def test_lintian_finds_no_error(self):
        result = run(["lintian", "--fail-on", "error", "--no-tag-display-limit", self.deb])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_copyright_names_the_notices_of_what_is_compiled_in(self):
        doc = self.path("share", "doc", PACKAGE)
        with open(os.path.join(doc, "copyright")) as f:
            copyright = f.read()
        self.assertIn("THIRD-PARTY-NOTICES.txt", copyright)
        with open(os.path.join(doc, "THIRD-PARTY-NOTICES.txt")) as f:
            notices = f.read()
        for component, holder in [("QR Code generator", "Project Nayuki")]:
            with self.subTest(component=component):
                self.assertIn(component, copyright)
                self.assertIn(component, notices)
                self.assertIn(holder, notices)
        self.assertIn("Permission is hereby granted, free of charge", notices)
        # Only the tests use cpp-httplib (as their HTTP client): the program holds none of it.
        self.assertNotIn("cpp-httplib", notices)

    def test_menu_entry_passes_desktop_file_validate(self):
        entry = self.path("share", "applications", f"{APP_ID}.desktop")
        result = run(["desktop-file-validate", entry])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # The validator accepts hints; the entry should not need any.
        self.assertEqual(result.stdout, "")

    def test_metainfo_passes_appstreamcli_validate(self):
        metainfo = self.path("share", "metainfo", f"{APP_ID}.metainfo.xml")
        result = run(["appstreamcli", "validate", "--no-net", "--explain", metainfo])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(metainfo) as f:
            self.assertNotIn("@", f.read(), "a placeholder was left in the metainfo")

    def test_icon_in_each_theme_size_is_that_size(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                icon = self.path("share", "icons", "hicolor", f"{size}x{size}", "apps",
                                 f"{PACKAGE}.png")
                self.assertEqual(png_size(icon), (size, size))

    def test_executables_and_their_dependencies(self):
        for name in (PACKAGE, "tamblex-remote"):
            with self.subTest(name=name):
                self.assertTrue(os.access(self.path("bin", name), os.X_OK))
        depends = run(["dpkg-deb", "-f", self.deb, "Depends"]).stdout
        for library in ("libqt", "libxtst6", "libc6"):
            with self.subTest(library=library):
                self.assertIn(library, depends)
        # Qt's Wayland platform plug-in, for Qt 5 or Qt 6.
        self.assertRegex(depends, r"\b(qtwayland5|qt6-wayland)\b")


def desktop_action_command(entry, action):
    """The command line of one of a menu entry's actions, split as a desktop splits it."""
    section = None
    with open(entry, encoding="utf-8") as file:
        for line in file:
            line = line.strip()
            if line.startswith("["):
                section = line
            elif section == f"[Desktop Action {action}]" and line.startswith("Exec="):
                return shlex.split(line[len("Exec="):])
    raise LookupError(f"no action {action} in {entry}")


@unittest.skipUnless(os.geteuid() == 0, "installing a package needs root")
class InstalledPackageTest(unittest.TestCase):
    """Installed with apt-get, run from /usr/bin as a user starts it, then purged."""

    def test_install_run_and_purge(self):
        deb = package_file()
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        apt = ["apt-get", "-o", "DPkg::Lock::Timeout=600", "-y", "-q"]
        result = run(apt + ["install", deb], env=env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.addCleanup(run, apt + ["purge", PACKAGE], env=env)
        self.assertEqual(installed_status(), "install ok installed")
        files = run(["dpkg-query", "-L", PACKAGE]).stdout.split()
        self.assertIn(config.PROGRAM, files)

        self.check_installed_program_works()

        result = run(apt + ["purge", PACKAGE], env=env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotEqual(installed_status(), "install ok installed")
        left = [f for f in files if os.path.isfile(f) or os.path.islink(f)]
        self.assertEqual(left, [])

    def check_installed_program_works(self):
        with Desktop("debian-package") as desktop:
            beacons = desktop.capture(config.BEACON_PORT)
            program = desktop.start_program_fully()
            keys = desktop.start_key_recorder()
            desktop.send("right")
            self.assertEqual(kinds_and_keys(keys.take(2)), presses_and_releases("Right"))
            beacon = beacons.wait_for_count(1)[0]
            self.assertEqual(beacon.payload, config.BEACON_PREFIX + desktop.pair.pc_address.encode())
            program.signal(15)
            self.assertEqual(program.wait_exit(), 0)

            # The menu entry's other action: the program with its phone page.
            command = desktop_action_command(
                f"/usr/share/applications/{APP_ID}.desktop", "phone-page")
            self.assertEqual(shutil.which(command[0]), config.PROGRAM)
            program = desktop.start_program_fully(args=command[1:])
            program.log.wait_for_line("Phone page started on port 19619")
            program.signal(15)
            self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
