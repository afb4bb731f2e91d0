#!/usr/bin/env python3
"""Checks the document structuring comments of a PostScript print file.

Usage: dsccheck.py FILE.  Exits 0 when the file holds: the DSC 3.0 header
line first, a header ending at %%EndComments, every %%Begin<x> closed by
its %%End<x>, nested in order, %%Page ordinals rising from 1, and %%Trailer
followed by %%EOF as the last line.  Prints what is wrong otherwise.
"""
import re
import sys


def check(lines):
    problems = []
    if not lines or not lines[0].startswith("%!PS-Adobe-3.0"):
        problems.append("first line is not the DSC 3.0 header")
    header_end = None
    for i, line in enumerate(lines):
        if line.startswith("%%EndComments"):
            header_end = i
            break
        if i > 0 and not line.startswith("%"):
            problems.append("header holds a non-comment line %d" % (i + 1))
            break
    if header_end is None:
        problems.append("no %%EndComments")
    stack = []
    ordinal = 0
    trailer = None
    for i, line in enumerate(lines):
        m = re.match(r"%%Begin(\w+)", line)
        if m:
            stack.append((m.group(1), i + 1))
            continue
        m = re.match(r"%%End(\w+)", line)
        if m and m.group(1) != "Comments":
            if stack and stack[-1][0] == m.group(1):
                stack.pop()
            elif any(name == m.group(1) for name, _ in stack):
                problems.append("line %d: %%%%End%s closes across another section" % (i + 1, m.group(1)))
            continue
        m = re.match(r"%%Page:\s*\S+\s+(\d+)", line)
        if m:
            ordinal += 1
            if int(m.group(1)) != ordinal:
                problems.append("line %d: page ordinal %s, expected %d" % (i + 1, m.group(1), ordinal))
            if trailer is not None:
                problems.append("page after the trailer")
        if line.startswith("%%Trailer"):
            trailer = i
    for name, at in stack:
        problems.append("%%%%Begin%s of line %d is never closed" % (name, at))
    if trailer is None:
        problems.append("no %%Trailer")
    last = [l for l in lines if l.strip()]
    if not last or last[-1] != "%%EOF":
        problems.append("%%EOF is not the last line")
    return problems


def main():
    with open(sys.argv[1], "rb") as f:
        text = f.read().decode("latin-1")
    lines = text.replace("\r\n", "\n").split("\n")
    problems = check(lines)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
