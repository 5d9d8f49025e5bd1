#!/usr/bin/env python3
"""Runs a test program on a real X server of its own.

The offscreen platform is not the one the program meets: on an X server the
window is mapped, exposed and activated as the server answers, and input
comes through the X client library. Tests of where the keyboard lands after
a click run here as well as offscreen. The X server is started as the reader
tests start theirs (atspi_tree_test.py), without their buses: the keyboard's
place needs no accessibility bus, and none is started.

usage: on_x_server.py SECONDS PROGRAM [ARGUMENTS...]
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_tree_test as desk  # noqa: E402


def main():
    if len(sys.argv) < 3:
        desk.fail("usage: on_x_server.py SECONDS PROGRAM [ARGUMENTS...]")
    limit = float(sys.argv[1])
    program = sys.argv[2:]
    if not os.access(program[0], os.X_OK):
        desk.fail(f"the program {program[0]} is not built")
    try:
        xvfb = desk.find_tool("Xvfb")
    except desk.Missing as e:
        desk.fail(f"cannot run: {e}")

    # Ended from outside (CTest's own limit), the X server goes too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    children = desk.Children()
    home = tempfile.mkdtemp(prefix="tavlen-x-")
    try:
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("DBUS_", "AT_SPI", "DISPLAY", "WAYLAND", "QT_QPA_PLATFORM"))}
        env["XDG_RUNTIME_DIR"] = os.path.join(home, "runtime")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        x = children.start([xvfb, "-displayfd", "1", "-screen", "0", "1600x1000x24", "-nolisten", "tcp"], env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        env["DISPLAY"] = ":" + desk.read_line(x.stdout, "Xvfb")
        env["QT_QPA_PLATFORM"] = "xcb"
        try:
            return subprocess.run(program, env=env, timeout=limit).returncode
        except subprocess.TimeoutExpired:
            print(f"FAIL: the tests took longer than {limit:.0f} s", flush=True)
            return 1
    finally:
        children.stop_all()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
