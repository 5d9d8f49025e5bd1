#!/usr/bin/env python3
"""Checks what a demo start costs next to a bare Qt window.

    python3 tools/start_cost.py build/tavlen build/bench_startup

Both programs start afresh, each in a home of its own, and end at the frame
that counts: the program at the first frame that shows the signed-in window
whole, the bare window (`bench_startup --bare-window`, one label) at its
first frame. Two figures, each with its bound:

- instructions, counted by valgrind's callgrind from process start to exit:
  the program may take at most MAX_RATIO times the bare window's. A count of
  instructions is the same however busy the machine is; what moves it is only
  how far the window's own animations got when it painted, a few per cent.
- memory, the most the process held over its whole run as the system counted
  it for the ended process (the start-up benchmark's whole_MiB), the median of
  RUNS starts of each: the program may hold at most MAX_EXTRA_MIB more.

It also says how many of the program's own functions that the start runs lie
outside tools/start_order.txt; a stale list costs memory first.

Exits 0 when both hold, 1 when one does not, 77 (skipped) without valgrind.
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

MAX_RATIO = 4.0
MAX_EXTRA_MIB = 12.0
RUNS = 5
SKIPPED = 77


def environment(home):
    env = dict(os.environ)
    env.update(QT_QPA_PLATFORM="offscreen", TAVLEN_DEMO="1", TAVLEN_FIRST_FRAME="1", HOME=home,
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_RUNTIME_DIR=home)
    return env


def instructions(command, names):
    """The instructions the command runs from start to exit, and the names of
    the functions it ran (mangled), from one callgrind run."""
    with tempfile.TemporaryDirectory() as home:
        os.chmod(home, 0o700)
        profile = os.path.join(home, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + profile] + command,
                       env=environment(home), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        total, ran = None, set()
        with open(profile, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"^(?:totals|summary): (\d+)", line)
                if m and total is None:
                    total = int(m.group(1))
                if names is not None:
                    m = re.match(r"^fn=\(\d+\) (\S+)", line)
                    if m:
                        ran.add(m.group(1).split("'")[0])
        if total is None:
            raise RuntimeError("callgrind wrote no total for " + command[0])
        return total, ran


def whole_kib(command, marker):
    """The most memory the command held over its run (KiB), started afresh;
    fails unless it says `marker`."""
    with tempfile.TemporaryDirectory() as home:
        os.chmod(home, 0o700)
        child = subprocess.Popen(command, env=environment(home), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        out = child.stdout.read()
        child.stdout.close()
        # Reaped here, not by Popen, which keeps the child's usage to itself.
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        if marker not in out:
            raise RuntimeError("%s never said %r (exit %d)" % (command[0], marker.decode(), child.returncode))
        return usage.ru_maxrss


def program_functions(program):
    listing = subprocess.run(["nm", program], check=True, capture_output=True, text=True).stdout
    return {p[2] for p in (l.split() for l in listing.splitlines()) if len(p) == 3 and p[1] in "tTwW"}


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, bench = (os.path.abspath(a) for a in sys.argv[1:])
    if not shutil.which("valgrind"):
        print("valgrind is not installed: the instruction count is not checked")
        return SKIPPED
    bare = [bench, "--bare-window"]

    app_ir, ran = instructions([program], names=True)
    bare_ir, _ = instructions(bare, names=None)
    ratio = app_ir / bare_ir
    listed = set(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "start_order.txt")).read().split())
    outside = sorted((ran & program_functions(program)) - listed)

    app_kib = statistics.median(whole_kib([program], b"shell shown") for _ in range(RUNS))
    bare_kib = statistics.median(whole_kib(bare, b"first frame") for _ in range(RUNS))
    extra = (app_kib - bare_kib) / 1024

    print("instructions: program %d, bare window %d, ratio %.3f (at most %.1f)" % (app_ir, bare_ir, ratio, MAX_RATIO))
    print("memory over the run: program %.2f MiB, bare window %.2f MiB, %+.2f MiB (at most +%.1f)"
          % (app_kib / 1024, bare_kib / 1024, extra, MAX_EXTRA_MIB))
    print("functions the start runs outside tools/start_order.txt: %d%s"
          % (len(outside), " (run python3 tools/start_order.py)" if outside else ""))
    ok = ratio <= MAX_RATIO and extra <= MAX_EXTRA_MIB
    if not ok:
        print("the start costs more than its bound: see what the first frame does not need")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
