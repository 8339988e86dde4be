"""The installer as a Windows user runs it, silently: a per-user install with its Start menu
entry, uninstall entry and sign-in start, the program started from there, its options (the phone
page, the firewall rules), and an uninstaller that takes all of it away again."""

import glob
import os
import shutil
import unittest

from winestage import (DIST_DIR, HELPERS_DIR, MINGW_BUILD_DIR, PROGRAM_EXE, shared_stage,
                       wait_until)

PRODUCT = "Tamblex Slideshow Controller"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TamblexSlideshowController"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
RUN_VALUE = "TamblexSlideshowController"


def installer_path():
    found = glob.glob(os.path.join(MINGW_BUILD_DIR, "packages", "*-windows-x64-setup.exe"))
    if len(found) != 1:
        raise RuntimeError(f"expected one installer in {MINGW_BUILD_DIR}/packages, found {found}")
    return found[0]


def files_below(root):
    return sorted(os.path.relpath(os.path.join(d, f), root)
                  for d, _, files in os.walk(root) for f in files)


def shortcut_arguments(path):
    """Which phone page option a Start menu shortcut passes (its arguments are stored in UTF-16)."""
    with open(path, "rb") as file:
        data = file.read()
    for option in ("--phone-page-preview", "--phone-page"):
        if option.encode("utf-16-le") in data:
            return option
    return ""


def setUpModule():
    global stage, install_dir, shortcut, install_dir_windows, netsh_log
    stage = shared_stage()
    # Wine's netsh keeps no firewall rules: a stand-in records what the installer asks of it.
    system32 = stage.unix_path(r"C:\windows\system32")
    shutil.copy(os.path.join(HELPERS_DIR, "tamblex-wine-netshrecorder.exe"),
                os.path.join(system32, "netsh.exe"))
    stage.reg_add(r"HKCU\Software\Wine\DllOverrides", "netsh.exe", "native")
    netsh_log = os.path.join(system32, "netsh.log")
    # Where a per-user install goes, and where the Start menu keeps a user's own entries.
    install_dir_windows = stage.environment("LOCALAPPDATA") + rf"\Programs\{PRODUCT}"
    install_dir = os.path.join(stage.unix_path(stage.environment("LOCALAPPDATA")), "Programs",
                               PRODUCT)
    shortcut = os.path.join(stage.unix_path(stage.environment("APPDATA")), "Microsoft", "Windows",
                            "Start Menu", "Programs", f"{PRODUCT}.lnk")


class InstallerTest(unittest.TestCase):
    def install(self, *options):
        result = stage.run_in_pc(["wine", installer_path(), "/S", *options], timeout=300,
                                 check=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.addCleanup(self.uninstall_if_there)

    def uninstall(self):
        uninstaller = os.path.join(install_dir, "uninstall.exe")
        result = stage.run_in_pc(["wine", uninstaller, "/S"], check=False)
        self.assertEqual(result.returncode, 0, result.stderr)
        # The uninstaller hands over to a copy of itself and returns at once.
        wait_until(lambda: not os.path.exists(install_dir), "the installed folder to go", 120)

    def uninstall_if_there(self):
        if os.path.exists(os.path.join(install_dir, "uninstall.exe")):
            self.uninstall()

    def test_install_start_and_uninstall(self):
        self.install()

        self.assertEqual(files_below(install_dir), sorted(files_below(DIST_DIR) + ["uninstall.exe"]))
        # The notices as the build wrote them (test_wine_notices checks what they hold).
        with open(os.path.join(install_dir, "THIRD-PARTY-NOTICES.txt"), "rb") as installed, \
                open(os.path.join(DIST_DIR, "THIRD-PARTY-NOTICES.txt"), "rb") as deployed:
            self.assertEqual(installed.read(), deployed.read())
        self.assertTrue(os.path.isfile(shortcut), shortcut)
        self.assertEqual(shortcut_arguments(shortcut), "")
        entry = stage.reg_query(UNINSTALL_KEY)
        self.assertEqual(entry["DisplayName"], PRODUCT)
        self.assertEqual(entry["InstallLocation"], install_dir_windows)
        self.assertEqual(entry["UninstallString"], f'"{install_dir_windows}\\uninstall.exe"')
        self.assertRegex(entry["DisplayVersion"], r"^\d+\.\d+\.\d+$")
        self.assertEqual(stage.reg_query(RUN_KEY).get(RUN_VALUE),
                         f'"{install_dir_windows}\\{PROGRAM_EXE}"')

        # The installed copy runs with what the installer put beside it, and stays one instance.
        installed = os.path.join(install_dir_windows, PROGRAM_EXE)
        program = stage.start_program_fully(installed, "installed-program.log")
        second = stage.start_program(installed, "installed-second-program.log")
        self.assertEqual(second.wait_exit(), 1)
        self.assertTrue(program.running())

        # The uninstaller ends the running program, then removes everything it put there.
        self.uninstall()
        program.wait_exit()
        self.assertFalse(os.path.exists(shortcut))
        self.assertIsNone(stage.reg_query(UNINSTALL_KEY))
        self.assertNotIn(RUN_VALUE, stage.reg_query(RUN_KEY) or {})

    def netsh_calls(self):
        try:
            with open(netsh_log, encoding="utf-8") as log:
                calls = log.read().splitlines()
        except FileNotFoundError:
            calls = []
        fresh, self._netsh_seen = calls[getattr(self, "_netsh_seen", 0):], len(calls)
        return fresh

    def test_firewall_rules_for_commands_and_phone_page_come_and_go(self):
        self.netsh_calls()
        self.install("/AUTOSTART=0")
        program = f'program="{install_dir_windows}\\{PROGRAM_EXE}"'
        add = "advfirewall firewall add rule dir=in action=allow profile=private"
        self.assertEqual(self.netsh_calls(), [
            f'{add} name="{PRODUCT} (UDP 19617)" protocol=UDP localport=19617 {program}',
            f'{add} name="{PRODUCT} phone page (TCP 19619)" protocol=TCP localport=19619 {program}',
        ])
        self.uninstall()
        self.assertEqual(self.netsh_calls(), [
            f'advfirewall firewall delete rule name="{PRODUCT} (UDP 19617)" {program}',
            f'advfirewall firewall delete rule name="{PRODUCT} phone page (TCP 19619)" {program}',
        ])

    def test_the_phone_page_option_starts_the_program_with_it(self):
        self.netsh_calls()
        self.install("/PHONEPAGE=1", "/FIREWALL=0")
        self.assertEqual(shortcut_arguments(shortcut), "--phone-page")
        self.assertEqual(stage.reg_query(RUN_KEY).get(RUN_VALUE),
                         f'"{install_dir_windows}\\{PROGRAM_EXE}" --phone-page')
        self.assertEqual(self.netsh_calls(), [])

    def test_the_screen_on_the_phone_option_starts_the_program_with_its_picture(self):
        self.install("/PHONEPAGEPREVIEW=1", "/FIREWALL=0")
        self.assertEqual(shortcut_arguments(shortcut), "--phone-page-preview")
        self.assertEqual(stage.reg_query(RUN_KEY).get(RUN_VALUE),
                         f'"{install_dir_windows}\\{PROGRAM_EXE}" --phone-page-preview')

    def test_an_install_over_an_earlier_one_keeps_only_the_options_chosen_now(self):
        self.install("/PHONEPAGE=1", "/FIREWALL=0")
        self.install("/AUTOSTART=0", "/FIREWALL=0")
        self.assertNotIn(RUN_VALUE, stage.reg_query(RUN_KEY) or {})
        self.assertEqual(shortcut_arguments(shortcut), "")

    def test_start_at_sign_in_can_be_left_out(self):
        self.install("/AUTOSTART=0")
        self.assertTrue(os.path.isfile(os.path.join(install_dir, PROGRAM_EXE)))
        self.assertNotIn(RUN_VALUE, stage.reg_query(RUN_KEY) or {})
