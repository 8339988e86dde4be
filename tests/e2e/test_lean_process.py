"""The program leaves OpenGL unloaded on X11, where it never draws with it: no GLX vendor
library, no DRI driver and no libLLVM in its address space, unless the user asks for Qt's GLX
integration in the environment."""

import os
import unittest

from harness.desktop import Desktop

# Qt 5 sets up the GLX integration as it connects to the X server; Qt 6 only once a window asks
# for OpenGL, so there even the user's setting loads nothing at idle.
LOADS_GL_AT_START = os.environ.get("TAMBLEX_QT_MAJOR_VERSION", "5") == "5"

# What Qt's GLX integration pulls in on a machine with Mesa: the GLX vendor library, a DRI
# driver (a software one on Xvfb) and the LLVM it compiles shaders with. libGL and libGLX, the
# small dispatch libraries, are linked by Qt itself and are always there.
OPENGL_DRIVER_MARKERS = ("libGLX_mesa", "_dri.so", "libLLVM")


def loaded_opengl_drivers(pid):
    with open(f"/proc/{pid}/maps") as maps:
        paths = {line.split()[-1] for line in maps if "/" in line}
    return sorted(p for p in paths if any(marker in p for marker in OPENGL_DRIVER_MARKERS))


class LeanProcessTest(unittest.TestCase):
    def test_opengl_drivers_load_only_when_the_user_asks_for_them(self):
        cases = [({}, False)]
        if LOADS_GL_AT_START:
            cases.append(({"QT_XCB_GL_INTEGRATION": "xcb_glx"}, True))  # the user's setting wins
        with Desktop("lean-process") as desktop:
            for env, loaded in cases:
                with self.subTest(env=env):
                    program = desktop.start_program_fully(env)
                    drivers = loaded_opengl_drivers(program.pid)
                    program.signal(15)
                    self.assertEqual(program.wait_exit(), 0)
                    self.assertEqual(bool(drivers), loaded, drivers)


if __name__ == "__main__":
    unittest.main()
