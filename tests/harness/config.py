"""Where the end-to-end tests find the programs they run and put what they leave behind.

ctest sets each path; by hand it is enough to point TAMBLEX_BUILD_DIR at a build tree.
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))

BUILD_DIR = os.environ.get("TAMBLEX_BUILD_DIR", os.path.join(HERE, "..", "..", "build"))


def _path(variable, *default):
    return os.environ.get(variable) or os.path.join(BUILD_DIR, *default)


PROGRAM = _path("TAMBLEX_PROGRAM", "bin", "tamblex-slideshow-controller")
REMOTE = _path("TAMBLEX_REMOTE", "bin", "tamblex-remote")
BEACON_PROBE = _path("TAMBLEX_BEACON_PROBE", "bin", "tamblex-beacon-probe")
KEYRECORDER = _path("TAMBLEX_KEYRECORDER", "tests", "e2e", "tamblex-e2e-keyrecorder")
CLOSE_WINDOW = _path("TAMBLEX_CLOSE_WINDOW", "tests", "e2e", "tamblex-e2e-closewindow")
PROBE_PLUGIN = _path("TAMBLEX_PROBE_PLUGIN", "tests", "probeplugin", "tamblex-probe-imageformat.so")
SESSION_MANAGER = _path("TAMBLEX_SESSION_MANAGER", "tests", "e2e", "tamblex-e2e-sessionmanager")
ARTIFACTS = _path("TAMBLEX_E2E_ARTIFACTS", "e2e")

PROGRAM_TITLE = "Tamblex Slideshow Controller"
PROGRAM_INSTANCE = os.path.basename(PROGRAM)  # the X resource name of its windows
BEACON_PREFIX = b"VezoruRovorir-Receiver-"
COMMAND_PORT = 19617
BEACON_PORT = 19618
PHONE_PAGE_PORT = 19619  # the phone page's port the tests ask for


def artifact_dir(name):
    path = os.path.join(ARTIFACTS, name)
    os.makedirs(path, exist_ok=True)
    return path
