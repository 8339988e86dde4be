"""Names beyond ASCII, under Wine as far as it shows them: a user profile with a space and
letters beyond ASCII ("C:\\users\\Zoë Ångström", so %LOCALAPPDATA% holds them), where the
installer installs silently and the installed program starts; and a host name with such letters,
which the program must log and show as it is.

Windows' gethostname hands out the host name in the ANSI code page and GetHostNameW in full.
Wine hands out the Linux host name's bytes as they are from the first and reads them in the
ANSI code page for the second, so a Linux host name held in that code page's bytes gives the
program what Windows gives it."""

import os
import unittest

from test_wine_installer import PRODUCT, installer_path
from winestage import PROGRAM_EXE, NamespacePair, Stage, wait_until

USER = "Zoë Ångström"
HOST_NAME = "Zoë-Ångström-PC"

# Sets the UTS namespace's host name to the bytes given in hexadecimal, then runs the command.
SET_HOST_NAME = ("import os, socket, sys; socket.sethostname(bytes.fromhex(sys.argv[1])); "
                 "os.execvp(sys.argv[2], sys.argv[2:])")


class ByteHostNamePair(NamespacePair):
    """A namespace pair whose PC namespace's host name is a byte string, which `hostname`
    refuses unless it is ASCII; set host_name_bytes before the commands that need it."""

    host_name_bytes = b"tamblex-pc"

    def command(self, namespace, argv):
        if namespace != self.pc:
            return super().command(namespace, argv)
        return ["ip", "netns", "exec", namespace, "unshare", "--uts", "python3", "-c",
                SET_HOST_NAME, self.host_name_bytes.hex(), *[str(part) for part in argv]]


def setUpModule():
    global stage, code_page, pair
    pair = ByteHostNamePair()
    stage = Stage(pair, {"USER": USER}, "names-beyond-ascii").open()
    unittest.addModuleCleanup(stage.close)
    code_page = "cp" + stage.reg_query(r"HKLM\System\CurrentControlSet\Control\Nls\CodePage")["ACP"]
    pair.host_name_bytes = HOST_NAME.encode(code_page)


class NamesBeyondAsciiTest(unittest.TestCase):
    def debug_texts(self):
        """The debugger output's texts; the listener writes them in the ANSI code page."""
        with open(os.path.join(stage.artifacts, "debug-output.log"), "rb") as log:
            lines = log.read().decode(code_page, errors="replace").split("\n")[:-1]
        return [line.split(" ", 1)[1].rstrip("\r") for line in lines if " " in line]

    def test_install_and_start_under_a_profile_and_host_name_beyond_ascii(self):
        profile = os.path.join(stage.prefix, "drive_c", "users", USER)
        self.assertTrue(os.path.isdir(profile), os.listdir(os.path.dirname(profile)))

        result = stage.run_in_pc(["wine", installer_path(), "/S", "/AUTOSTART=0", "/FIREWALL=0"],
                                 timeout=300, check=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        install_dir = os.path.join(profile, "AppData", "Local", "Programs", PRODUCT)
        self.assertTrue(os.path.isfile(os.path.join(install_dir, PROGRAM_EXE)))
        self.assertTrue(os.path.isfile(os.path.join(install_dir, "THIRD-PARTY-NOTICES.txt")))

        installed = rf"C:\users\{USER}\AppData\Local\Programs\{PRODUCT}\{PROGRAM_EXE}"
        program = stage.start_program_fully(installed, "installed-program.log")
        stage.screenshot("window.png")
        self.assertIn(f"Host name: {HOST_NAME}", self.debug_texts())
        program.close()

        result = stage.run_in_pc(["wine", os.path.join(install_dir, "uninstall.exe"), "/S"],
                                 check=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        wait_until(lambda: not os.path.exists(install_dir), "the installed folder to go", 120)


if __name__ == "__main__":
    unittest.main()
