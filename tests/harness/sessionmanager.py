"""A session manager of the tests' own (sessionmanager.c) in the PC namespace, which takes the
program through the end of a session over XSMP as a desktop's session manager does."""

import os

from harness import config
from harness.processes import Child, ChildOwner

# Its ICE sockets are made under /tmp, so it gets an empty /tmp of its own; the program reaches
# it by the abstract socket name it listens on as well, which lives in the network namespace.
# The executable is opened before the mount and started through that descriptor: a build tree
# cloned under /tmp is out of sight once the empty /tmp covers it.
_PRIVATE_TMP = ('exec 3<"$0" && mount -t tmpfs -o mode=1777 tamblex-session-tmp /tmp && '
                'exec /proc/self/fd/3')


class SessionManager(ChildOwner):
    def __init__(self, pair, artifacts):
        # No authority file: it lets anyone who reaches its sockets connect.
        self.authority = os.path.join(artifacts, "no-ice-authority")
        env = dict(os.environ, ICEAUTHORITY=self.authority)
        self._child = Child(
            pair.command(pair.pc, ["unshare", "--mount", "--propagation", "private",
                                   "sh", "-c", _PRIVATE_TMP, config.SESSION_MANAGER]),
            log_path=os.path.join(artifacts, "session-manager.log"), env=env, stdin=True)
        listening = self._child.output.wait_for(
            lambda lines: next((line for line in lines if line.startswith("listening ")), None),
            "the session manager to listen")
        self.address = listening.split(" ", 1)[1]

    @property
    def program_environment(self):
        """What a program started in the session finds in its environment."""
        return {"SESSION_MANAGER": self.address, "ICEAUTHORITY": self.authority}

    def send(self, command):
        self._child.process.stdin.write(command.encode() + b"\n")
        self._child.process.stdin.flush()

    def events(self):
        return [line for line in self._child.output.lines() if not line.startswith("listening ")]

    def wait_for(self, event, timeout=30.0):
        self._child.output.wait_for_line(event, timeout)
