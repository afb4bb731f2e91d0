#!/usr/bin/env python3
"""An AVI 1.0 checker written apart from the program's own reader.

Walks the RIFF tree of a movie, checks that the main header, the stream
headers, the "movi" list and the "idx1" index agree, seeks to a frame
through the index, decodes it when it is an uncompressed DIB, and compares
its bottom-up rows with a raw file.

    avicheck.py MOVIE [--frames N] [--rate R --scale S] [--width W --height H]
                      [--frame K --raw FILE] [--require-index] [--allow-cut]
                      [--handler FOURCC]
    avicheck.py --count [--allow-cut] MOVIE...

--handler checks the first stream header's handler code (padded with
blanks to four characters, e.g. "MJPG" or "DIB ").

A movie cut short (its RIFF size runs past the end of the file) fails,
unless --allow-cut is given: then its header list must be whole, its
"movi" list is read up to the end of the file, the frames are the sample
chunks found whole before the first one cut short, and an index that is
not whole is not used.  A cut movie without a whole frame fails.

Exits 0 when every check passes, 1 with a message on the first failure.
With --count it checks each movie in turn and prints one line for each,
"MOVIE: N" with its frame count or "MOVIE: refused: why", and exits 0.
Standard library only.
"""

import argparse
import struct
import sys


class Bad(Exception):
    pass


def u32(b, at):
    if at + 4 > len(b):
        raise Bad("short read at %d" % at)
    return struct.unpack_from("<I", b, at)[0]


def chunks(data, start, end, stop_at_cut=False):
    """Yields (id, data offset, size, list type or None) for children.

    With stop_at_cut, a child that runs past `end` (or a header cut short)
    ends the walk instead of failing it."""
    at = start
    while at + 8 <= end:
        cid = data[at:at + 4]
        size = u32(data, at + 4)
        body = at + 8
        if body + size > end:
            if stop_at_cut:
                return
            raise Bad("chunk %r at %d runs past its parent (%d > %d)" % (cid, at, body + size, end))
        ltype = None
        if cid in (b"RIFF", b"LIST"):
            if size < 4:
                raise Bad("list %r at %d too small" % (cid, at))
            ltype = data[body:body + 4]
        yield cid, body, size, ltype
        at = body + size + (size & 1)


def find(data, start, end, cid, ltype=None):
    for c, body, size, t in chunks(data, start, end):
        if c == cid and (ltype is None or t == ltype):
            return body, size
    return None


def find_whole(data, start, end, cid, ltype, cut):
    """find() in a form that may be cut: a cut child ends the search."""
    for c, body, size, t in chunks(data, start, end, stop_at_cut=cut):
        if c == cid and (ltype is None or t == ltype):
            return body, size
    return None


def find_movi(data, start, end, cut):
    """The movi list; in a cut file the list that runs past the end is taken
    up to the end."""
    at = start
    while at + 12 <= end:
        cid, size, ltype = data[at:at + 4], u32(data, at + 4), data[at + 8:at + 12]
        if cid == b"LIST" and ltype == b"movi" and size >= 4:
            if at + 8 + size > end:
                if not cut:
                    raise Bad("movi list at %d runs past its parent" % at)
                size = end - (at + 8)
            return at + 8, size
        if at + 8 + size > end:
            if cut:
                return None
            raise Bad("chunk %r at %d runs past its parent" % (cid, at))
        at += 8 + size + (size & 1)
    return None


def check(args):
    data = open(args.movie, "rb").read()
    if len(data) < 12 or data[0:4] != b"RIFF" or data[8:12] != b"AVI ":
        raise Bad("not a RIFF AVI file")
    riff_size = u32(data, 4)
    cut = riff_size + 8 > len(data)
    if cut and not args.allow_cut:
        raise Bad("RIFF size %d passes the file (%d bytes)" % (riff_size, len(data)))
    riff_end = len(data) if cut else 8 + riff_size
    hdrl = find_whole(data, 12, riff_end, b"LIST", b"hdrl", cut)
    if not hdrl:
        raise Bad("no hdrl list")
    h_start, h_end = hdrl[0] + 4, hdrl[0] + hdrl[1]
    avih = find(data, h_start, h_end, b"avih")
    if not avih or avih[1] < 56:
        raise Bad("no 56-byte avih")
    a = avih[0]
    usec, _maxbps, _pad, flags, total, _init, streams, _buf, width, height = struct.unpack_from("<10I", data, a)
    strls = [(b, s) for c, b, s, t in chunks(data, h_start, h_end) if c == b"LIST" and t == b"strl"]
    if streams != len(strls) or streams == 0:
        raise Bad("avih says %d streams, hdrl holds %d" % (streams, len(strls)))
    sb, ss = strls[0]
    strh = find(data, sb + 4, sb + ss, b"strh")
    strf = find(data, sb + 4, sb + ss, b"strf")
    if not strh or strh[1] < 48 or not strf or strf[1] < 40:
        raise Bad("first stream lacks strh or strf")
    p = strh[0]
    fcc_type = data[p:p + 4]
    handler = data[p + 4:p + 8]
    scale, rate, _start, length = struct.unpack_from("<4I", data, p + 20)
    if fcc_type != b"vids":
        raise Bad("first stream is %r, not vids" % fcc_type)
    if args.handler is not None and handler != args.handler.encode("latin-1")[:4].ljust(4):
        raise Bad("stream handler %r, not %r" % (handler, args.handler))
    f = strf[0]
    bi_size, bi_w, bi_h, _planes, bi_bits, bi_comp, bi_image = struct.unpack_from("<IiiHHII", data, f)
    if bi_w != width or abs(bi_h) != height:
        raise Bad("avih %dx%d, strf %dx%d" % (width, height, bi_w, bi_h))
    if rate and usec != scale * 1000000 // rate:
        raise Bad("avih microseconds %d, stream gives %d" % (usec, scale * 1000000 // rate))

    movi = find_movi(data, 12, riff_end, cut)
    if not movi:
        raise Bad("no movi list")
    m_type, m_end = movi[0], movi[0] + movi[1]
    samples = [(body, size) for c, body, size, t in chunks(data, m_type + 4, m_end, stop_at_cut=cut)
               if t is None and c[0:2] == b"00" and c[2:4] in (b"db", b"dc")]
    if cut and not samples:
        raise Bad("cut short before its first whole frame")

    idx = find_whole(data, 12, riff_end, b"idx1", None, cut)
    if idx:
        ib, isz = idx
        if isz % 16:
            raise Bad("idx1 size %d is not a multiple of 16" % isz)
        entries = []
        for k in range(isz // 16):
            cid, eflags, off, size = struct.unpack_from("<4sIII", data, ib + 16 * k)
            if cid[0:2] != b"00":
                continue
            at = m_type + off  # offsets count from the "movi" type
            if at + 8 + size > m_end or data[at:at + 4] != cid or u32(data, at + 4) != size:
                raise Bad("idx1 entry %d does not name its chunk" % k)
            entries.append((at + 8, size))
        if entries != samples:
            raise Bad("idx1 lists %d samples, movi holds %d (or they differ)" % (len(entries), len(samples)))
    elif args.require_index:
        raise Bad("no idx1")
    if idx and not flags & 0x10:
        raise Bad("idx1 present but the has-index flag is clear")

    # The headers of a cut movie count the frames it was meant to hold.
    if not cut and (total != len(samples) or length != len(samples)):
        raise Bad("frames: avih %d, strh %d, movi %d" % (total, length, len(samples)))
    if args.frames is not None and len(samples) != args.frames:
        raise Bad("%d frames, expected %d" % (len(samples), args.frames))
    if args.rate is not None and rate != args.rate:
        raise Bad("rate %d, expected %d" % (rate, args.rate))
    if args.scale is not None and scale != args.scale:
        raise Bad("scale %d, expected %d" % (scale, args.scale))
    if args.width is not None and width != args.width:
        raise Bad("width %d, expected %d" % (width, args.width))
    if args.height is not None and height != args.height:
        raise Bad("height %d, expected %d" % (height, args.height))

    if args.frame is not None:
        if not 0 <= args.frame < len(samples):
            raise Bad("frame %d out of range" % args.frame)
        if bi_comp != 0 or bi_bits != 24:
            raise Bad("frame decoding takes uncompressed 24-bit frames only (handler %r)" % handler)
        body, size = samples[args.frame]
        stride = (bi_w * 3 + 3) // 4 * 4
        if size < stride * abs(bi_h):
            raise Bad("frame %d holds %d bytes, needs %d" % (args.frame, size, stride * abs(bi_h)))
        rows = data[body:body + stride * abs(bi_h)]
        if bi_h < 0:  # top-down: bring to bottom-up for the comparison
            rows = b"".join(rows[y * stride:(y + 1) * stride] for y in reversed(range(-bi_h)))
        if args.raw:
            want = open(args.raw, "rb").read()
            if want != rows:
                diff = next((i for i in range(min(len(want), len(rows))) if want[i] != rows[i]), None)
                raise Bad("frame %d differs from %s (first at byte %s, sizes %d/%d)"
                          % (args.frame, args.raw, diff, len(rows), len(want)))
    return len(samples), cut


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("movie", nargs="+")
    ap.add_argument("--frames", type=int)
    ap.add_argument("--rate", type=int)
    ap.add_argument("--scale", type=int)
    ap.add_argument("--width", type=int)
    ap.add_argument("--height", type=int)
    ap.add_argument("--frame", type=int)
    ap.add_argument("--raw")
    ap.add_argument("--require-index", action="store_true")
    ap.add_argument("--allow-cut", action="store_true")
    ap.add_argument("--count", action="store_true")
    ap.add_argument("--handler")
    args = ap.parse_args()
    movies = args.movie
    if not args.count and len(movies) != 1:
        ap.error("one movie, unless --count")
    for movie in movies:
        args.movie = movie
        try:
            n, cut = check(args)
        except (Bad, OSError, struct.error) as e:
            if args.count:
                print("%s: refused: %s" % (movie, e))
                continue
            print("avicheck: %s: %s" % (movie, e))
            return 1
        if args.count:
            print("%s: %d" % (movie, n))
        else:
            print("avicheck: %s: %d frames%s, all checks passed" % (movie, n, " (cut short)" if cut else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main())
