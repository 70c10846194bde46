#!/usr/bin/env python3
"""Small helpers for the tests of the chart's pictures.

  picture_tool.py rects FILE.svg     the SVG parsed as XML (it fails when the
                                     file is not well-formed): the picture's
                                     title, then one line per rect with a
                                     class: class, x, y, width, height, title
  picture_tool.py ppm IN.png OUT.ppm a PNG (8 bits, RGB or RGBA, not
                                     interlaced) as a binary PPM on white
"""
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"


def rects(name):
    root = ET.parse(name).getroot()
    if root.tag != SVG + "svg":
        sys.exit("not an SVG: " + root.tag)
    for bad in ("script", "image", "foreignObject", "use"):
        if list(root.iter(SVG + bad)):
            sys.exit("the SVG has a " + bad)
    title = root.find(SVG + "title")
    print("svg\t" + (title.text if title is not None else ""))
    for r in root.iter(SVG + "rect"):
        cls = r.get("class")
        if not cls:
            continue
        t = r.find(SVG + "title")
        print("\t".join([cls, r.get("x"), r.get("y"), r.get("width"), r.get("height"),
                         t.text if t is not None else ""]))


def ppm(src, dst):
    data = open(src, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit("not a PNG")
    pos, idat, width, height, kind = 8, b"", 0, 0, 0
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or kind not in (2, 6) or interlace:
                sys.exit("unsupported PNG: depth %d colour type %d" % (depth, kind))
        elif tag == b"IDAT":
            idat += body
        pos += 12 + length
    channels = 4 if kind == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    out = bytearray()
    prev = bytearray(stride)
    at = 0
    for _ in range(height):
        method = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if method == 1:
                line[i] = (line[i] + a) & 255
            elif method == 2:
                line[i] = (line[i] + b) & 255
            elif method == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif method == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if channels == 4:
                alpha = px[3]
                px = bytes((v * alpha + 255 * (255 - alpha)) // 255 for v in px[:3])
            out += px
        prev = line
    with open(dst, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height))
        f.write(out)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "rects":
        rects(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "ppm":
        ppm(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
