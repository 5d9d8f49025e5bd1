#!/usr/bin/env python3
"""Writes the table of character properties that user-perceived characters
(extended grapheme clusters) are found by.

Usage: tools/graphemes.py [UCD_DIR]

UCD_DIR is the Unicode Character Database as Debian's unicode-data package
lays it out (default /usr/share/unicode). Writes src/service/grapheme_table.cpp.
The output is committed, so a build never needs the package; run this only to
move to another version of Unicode.

Each code point gets one byte: its Grapheme_Cluster_Break value in the low
four bits, its Indic_Conjunct_Break value in the next two, and whether it is
Extended_Pictographic in the seventh. Indic_Conjunct_Break is derived here as
the Unicode Character Database defines it where a version lists it itself:
Linker and Consonant are the viramas and consonants (Indic_Syllabic_Category)
of Bengali, Devanagari, Gujarati, Malayalam, Oriya and Telugu; Extend is every
other Grapheme_Cluster_Break=Extend with a combining class other than 0, and
the zero width joiner.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "src", "service", "grapheme_table.cpp")

# In the order of TextCut's Break enumeration (src/service/text_cut.cpp).
BREAKS = ["Other", "CR", "LF", "Control", "Extend", "ZWJ", "Regional_Indicator", "Prepend", "SpacingMark",
          "L", "V", "T", "LV", "LVT"]
CONJUNCT = {"None": 0, "Linker": 1, "Consonant": 2, "Extend": 3}
CONJUNCT_SCRIPTS = {"Bengali", "Devanagari", "Gujarati", "Malayalam", "Oriya", "Telugu"}
LAST = 0x10FFFF

LINE = re.compile(r"^([0-9A-F]{4,6})(?:\.\.([0-9A-F]{4,6}))?\s*;\s*([^#\s]+)")


def ranges(path):
    """(first, last, value) for each data line of a UCD file."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            m = LINE.match(line)
            if m:
                first = int(m.group(1), 16)
                yield first, int(m.group(2), 16) if m.group(2) else first, m.group(3)


def fill(table, path, want=None, value=lambda v: v):
    for first, last, v in ranges(path):
        if want is None or v == want:
            for c in range(first, last + 1):
                table[c] = value(v)


def main():
    ucd = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    size = LAST + 1
    gcb = [0] * size
    fill(gcb, os.path.join(ucd, "auxiliary", "GraphemeBreakProperty.txt"), value=BREAKS.index)
    pictographic = [False] * size
    fill(pictographic, os.path.join(ucd, "emoji", "emoji-data.txt"), "Extended_Pictographic", lambda v: True)
    script = [None] * size
    fill(script, os.path.join(ucd, "Scripts.txt"))
    syllabic = [None] * size
    fill(syllabic, os.path.join(ucd, "IndicSyllabicCategory.txt"))
    combining = [0] * size
    fill(combining, os.path.join(ucd, "extracted", "DerivedCombiningClass.txt"), value=int)

    with open(os.path.join(ucd, "ReadMe.txt"), encoding="utf-8") as f:
        version = re.search(r"Version (\d+\.\d+\.\d+)", f.read()).group(1)

    extend, zwj = BREAKS.index("Extend"), BREAKS.index("ZWJ")
    props = bytearray(size)
    for c in range(size):
        conjunct = "None"
        if script[c] in CONJUNCT_SCRIPTS and syllabic[c] == "Virama":
            conjunct = "Linker"
        elif script[c] in CONJUNCT_SCRIPTS and syllabic[c] == "Consonant":
            conjunct = "Consonant"
        elif (gcb[c] == extend and combining[c] != 0) or gcb[c] == zwj:
            conjunct = "Extend"
        props[c] = gcb[c] | CONJUNCT[conjunct] << 4 | int(pictographic[c]) << 6

    starts, values = [], []
    for c in range(size):
        if not values or props[c] != values[-1]:
            starts.append(c)
            values.append(props[c])

    def rows(items, fmt, per):
        out = []
        for i in range(0, len(items), per):
            out.append("    " + " ".join(fmt(x) + "," for x in items[i:i + per]))
        return "\n".join(out)

    text = f"""// Written by tools/graphemes.py from the Unicode Character Database
// {version}; do not edit.
#include "service/grapheme_table.h"

namespace tavlen::GraphemeTable {{

const char32_t kStarts[] = {{
{rows(starts, lambda c: f"0x{c:X}", 10)}
}};

const unsigned char kProps[] = {{
{rows(values, lambda v: f"{v}", 20)}
}};

const std::size_t kRuns = sizeof kStarts / sizeof kStarts[0];
static_assert(sizeof kStarts / sizeof kStarts[0] == sizeof kProps);

}}  // namespace tavlen::GraphemeTable
"""
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)
    print(f"{OUT}: {len(starts)} runs, Unicode {version}")


if __name__ == "__main__":
    main()
