"""A PC namespace and a controller namespace joined by a veth pair, for tests that bind the
program's fixed ports or broadcast: nothing they send can leave the machine.

    with NamespacePair() as pair:
        pair.popen(pair.pc, [program])                     # runs as host "tamblex-pc"
        pair.run(pair.controller, ["tamblex-remote", "send", "left", "--host", pair.pc_address])

The PC side gets 10.x.y.1/24, the controller side 10.x.y.2/24, loopback is up in both, and the PC
namespace routes everything (255.255.255.255 included) out of its veth end. Commands run in the PC
namespace see a host name of their own ("tamblex-pc"), and the PC address is the only one there
besides loopback, so the program's host lookup gives a known answer. Needs root, iproute2 and
util-linux (unshare).

Namespaces are removed on leaving the block, at interpreter exit and on SIGTERM/SIGHUP. Names
carry the creating process id, so a later run also removes what a killed run left behind.
"""

import atexit
import itertools
import os
import re
import signal
import subprocess

NAME_PREFIX = "tbx"
_NAME_PATTERN = re.compile(rf"^{NAME_PREFIX}-(?:pc|ctl)-(\d+)-\d+$")
_counter = itertools.count()
_live_pairs = set()


def _ip(*args, check=True):
    return subprocess.run(["ip", *args], check=check, capture_output=True, text=True)


def _process_exists(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


def remove_stale_namespaces():
    """Removes namespaces of this module whose creating process is gone."""
    listing = _ip("netns", "list", check=False).stdout
    for line in listing.splitlines():
        name = line.split()[0] if line.split() else ""
        match = _NAME_PATTERN.match(name)
        if match and not _process_exists(int(match.group(1))):
            _delete_namespace(name)


def _delete_namespace(name):
    _ip("netns", "delete", name, check=False)


def _cleanup_all():
    for pair in list(_live_pairs):
        pair.close()


def _exit_on_signal(signum, _frame):
    # Unwinds with-blocks and finally clauses, then atexit runs.
    raise SystemExit(128 + signum)


atexit.register(_cleanup_all)
for _signum in (signal.SIGTERM, signal.SIGHUP):
    if signal.getsignal(_signum) in (signal.SIG_DFL, None):
        signal.signal(_signum, _exit_on_signal)


class NamespacePair:
    def __init__(self, pc_hostname="tamblex-pc"):
        number = next(_counter)
        tag = f"{os.getpid()}-{number}"
        self.pc = f"{NAME_PREFIX}-pc-{tag}"
        self.controller = f"{NAME_PREFIX}-ctl-{tag}"
        # Interface names are limited to 15 characters.
        short = f"{os.getpid() % 100000:x}{number % 256:02x}"
        self.pc_device = f"tbp{short}"
        self.controller_device = f"tbc{short}"
        subnet = f"10.{20 + os.getpid() % 200}.{number % 250}"
        self.pc_address = f"{subnet}.1"
        self.controller_address = f"{subnet}.2"
        self.pc_hostname = pc_hostname
        self._open = False

    def __enter__(self):
        remove_stale_namespaces()
        _live_pairs.add(self)
        self._open = True
        try:
            self._create()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _create(self):
        _ip("netns", "add", self.pc)
        _ip("netns", "add", self.controller)
        # Both ends are created inside their namespaces: the pair never exists in the main one.
        _ip("link", "add", self.pc_device, "netns", self.pc, "type", "veth",
            "peer", "name", self.controller_device, "netns", self.controller)
        for namespace, device, address in (
                (self.pc, self.pc_device, self.pc_address),
                (self.controller, self.controller_device, self.controller_address)):
            _ip("-n", namespace, "link", "set", "lo", "up")
            _ip("-n", namespace, "addr", "add", f"{address}/24", "dev", device)
            _ip("-n", namespace, "link", "set", device, "up")
        _ip("-n", self.pc, "route", "add", "default", "dev", self.pc_device)

    def close(self):
        if not self._open:
            return
        self._open = False
        _delete_namespace(self.pc)
        _delete_namespace(self.controller)
        _live_pairs.discard(self)

    def command(self, namespace, argv):
        """The command line that runs argv inside `namespace`."""
        prefix = ["ip", "netns", "exec", namespace]
        if namespace == self.pc:
            # A UTS namespace of its own so the host name can be set without touching the machine's.
            prefix += ["unshare", "--uts", "sh", "-c", 'hostname "$0" && exec "$@"',
                       self.pc_hostname]
        return prefix + [str(part) for part in argv]

    def popen(self, namespace, argv, **kwargs):
        return subprocess.Popen(self.command(namespace, argv), **kwargs)

    def run(self, namespace, argv, **kwargs):
        return subprocess.run(self.command(namespace, argv), **kwargs)
