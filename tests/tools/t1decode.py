#!/usr/bin/env python3
"""Decodes a Type 1 font file (PFB) on its own, as a check of the engine's
font builder: the eexec part is decrypted (key 55665), each charstring
(key 4330, lenIV 4) is run through the Type 1 charstring operators, and
the glyph outlines are printed as JSON: {"name": {"width": w, "sb": s,
"contours": [[[x, y, "m"|"l"|"c"], ...], ...]}}.

Usage: t1decode.py FILE.pfb
"""
import json
import re
import sys


def segments(data):
    out = []
    at = 0
    while at + 2 <= len(data) and data[at] == 0x80:
        kind = data[at + 1]
        if kind == 3:
            break
        length = int.from_bytes(data[at + 2:at + 6], "little")
        out.append((kind, data[at + 6:at + 6 + length]))
        at += 6 + length
    return out


def decrypt(data, key):
    r = key
    out = bytearray()
    for c in data:
        out.append(c ^ (r >> 8))
        r = ((c + r) * 52845 + 22719) & 0xFFFF
    return bytes(out)


def numbers_and_ops(cs):
    i = 0
    while i < len(cs):
        v = cs[i]
        if v >= 32:
            if v <= 246:
                yield ("n", v - 139)
                i += 1
            elif v <= 250:
                yield ("n", (v - 247) * 256 + cs[i + 1] + 108)
                i += 2
            elif v <= 254:
                yield ("n", -(v - 251) * 256 - cs[i + 1] - 108)
                i += 2
            else:
                yield ("n", int.from_bytes(cs[i + 1:i + 5], "big", signed=True))
                i += 5
        else:
            yield ("op", v)
            i += 1


def run(cs):
    stack = []
    x = y = 0
    glyph = {"contours": []}
    contour = None
    for kind, v in numbers_and_ops(cs):
        if kind == "n":
            stack.append(v)
            continue
        if v == 13:  # hsbw
            glyph["sb"], glyph["width"] = stack[0], stack[1]
            x, y = stack[0], 0
        elif v == 21:  # rmoveto
            x += stack[0]
            y += stack[1]
            contour = [[x, y, "m"]]
            glyph["contours"].append(contour)
        elif v == 5:  # rlineto
            x += stack[0]
            y += stack[1]
            contour.append([x, y, "l"])
        elif v == 8:  # rrcurveto
            for k in range(3):
                x += stack[2 * k]
                y += stack[2 * k + 1]
                contour.append([x, y, "c"])
        elif v == 9:  # closepath
            pass
        elif v == 14:  # endchar
            break
        else:
            raise ValueError("operator %d" % v)
        stack = []
    return glyph


def main(path):
    data = open(path, "rb").read()
    segs = segments(data)
    private = decrypt(segs[1][1], 55665)[4:]
    glyphs = {}
    for m in re.finditer(rb"/([A-Za-z0-9.]+) (\d+) RD ", private):
        name, n = m.group(1).decode(), int(m.group(2))
        cs = decrypt(private[m.end():m.end() + n], 4330)[4:]
        glyphs[name] = run(cs)
    json.dump(glyphs, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
