#!/usr/bin/env python3
"""Writes tools/start_order.txt: the program's own functions that a demo start
runs up to its first whole frame and its exit, in the order they first ran.
The linker puts them first in the program's code (see CMakeLists.txt), so a
start touches a few pages of code instead of most of them.

Run after changes to the start path, from a built tree:
    python3 tools/start_order.py build/tavlen
It needs valgrind. A list that has gone stale costs memory, never
correctness: functions it does not name keep their usual place.
"""
import os
import re
import subprocess
import sys
import tempfile


def symbols(program):
    """The names of the program's functions, from its symbol table."""
    listing = subprocess.run(["nm", program], check=True, capture_output=True, text=True).stdout
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTwW":
            yield parts[2]


def with_aliases(program, functions):
    """Each function with the other names of its code: a constructor or
    destructor is profiled under one of its names, while the compiler names
    its section after another."""
    at, names = {}, {}
    listing = subprocess.run(["nm", program], check=True, capture_output=True, text=True).stdout
    for line in listing.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "tTwW":
            at.setdefault(parts[2], parts[0])
            names.setdefault(parts[0], []).append(parts[2])
    out, seen = [], set()
    for f in functions:
        for name in [f] + names.get(at.get(f), []):
            if name not in seen:
                seen.add(name)
                out.append(name)
    return out


def main() -> int:
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/tavlen")
    out_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "start_order.txt")
    with tempfile.TemporaryDirectory() as home:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", TAVLEN_DEMO="1", TAVLEN_FIRST_FRAME="1",
                   HOME=home, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
                   XDG_RUNTIME_DIR=home)
        profile = os.path.join(home, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + profile, program],
                       env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The profile's object names are not to be trusted for a program
        # whose code is ordered; its own symbols tell which functions are ours.
        ours = set(symbols(program))
        names = {}
        functions, seen = [], set()
        with open(profile, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"^(c?fn)=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
                if not m:
                    continue
                kind, index, name = m.groups()
                if name:
                    names[index] = name
                if kind != "fn":
                    continue
                # callgrind marks recursion levels with a quote; the symbol is before it
                symbol = names[index].split("'")[0]
                if symbol in ours and symbol not in seen:
                    seen.add(symbol)
                    functions.append(symbol)
    functions = with_aliases(program, functions)
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("\n".join(functions) + "\n")
    print(f"{len(functions)} functions -> {out_path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
