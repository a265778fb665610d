#!/usr/bin/env python3
"""Writes the whiteboard record fixtures (tests/whiteboard/fixtures/*.bin) from the record layouts,
independently of the library's own encoders: the round-trip test reads them back through the library.
The same records, each behind its 16-bit length, seed the fuzz target (fuzz/corpus/scribvel-records/)."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "fixtures")
seeds = os.path.join(here, "..", "..", "fuzz", "corpus", "scribvel-records")
os.makedirs(out, exist_ok=True)
os.makedirs(seeds, exist_ok=True)


def shape(code, page, colour, width, key, points):
    payload = 164 if code == 16 else 16
    head = struct.pack("<BB2xIB3xi3i", code, page, colour, width, payload, *key)
    if code == 16:
        body = b"".join(struct.pack("<ii", *p) for p in points).ljust(160, b"\0")
        body += struct.pack("<B3x", len(points))
    else:
        body = struct.pack("<4i", *points[0], *points[1])
    return head + body


def logfont(height, weight, charset, face):
    return struct.pack("<5i8B32s", height, 0, 0, 0, weight, 0, 0, 0, charset, 0, 0, 0, 0x20,
                       face.encode("ascii"))


def text(page, font, key, rect, colour, data):
    return struct.pack("<BB2x", 22, page) + font + struct.pack("<3i4iI", *key, *rect, colour) + data + b"\0"


def control(code, page, key, p0, p1):
    return struct.pack("<BB2x3i4i", code, page, *key, *p0, *p1)


key = (7, 1001, 12345)
fixtures = {
    "pencil": shape(16, 2, 0x0000FF, 3, key, [(10, 10), (12, 15), (20, 30), (21, 31), (40, 41)]),
    "line": shape(17, 0, 0x00FF00, 1, (7, 1001, 12346), [(100, 200), (50, 20)]),
    "ellipse": shape(18, 1, 0xFF0000, 2, (7, 1001, 12347), [(300, 300), (200, 250)]),
    "rectangle": shape(19, 9, 0x123456, 5, (7, 1001, 12348), [(10, 90), (90, 10)]),
    "filled-ellipse": shape(20, 0, 0x00FFFF, 1, (7, 1002, 1), [(0, 0), (40, 20)]),
    "filled-rectangle": shape(21, 0, 0xFF00FF, 4, (7, 1002, 2), [(500, 500), (400, 450)]),
    "text-gb2312": text(0, logfont(-16, 400, 134, "SimSun"), (7, 1001, 20), (10, 20, 110, 40), 0x112233,
                        "白板\r\n第二行".encode("gb2312")),
    "text-shiftjis": text(3, logfont(12, 700, 128, "MS Mincho"), (7, 1001, 21), (5, 5, 80, 30), 0,
                          "ホワイトボード".encode("shift_jis")),
    "text-big5": text(0, logfont(-20, 400, 136, "MingLiU"), (7, 1001, 22), (0, 0, 60, 24), 0xFF,
                      "白板".encode("big5")),
    "text-ansi": text(0, logfont(-12, 400, 0, ""), (7, 1001, 23), (0, 0, 60, 24), 0, b"plain\nlines"),
    "delete": control(ord("!"), 0, key, (15, 20), (15, 20)),
    "move": control(ord("#"), 2, key, (100, 100), (130, 90)),
    "clear": bytes([ord('"'), 4]),
    "switch": bytes([ord("$"), 7]),
    "picture-part": struct.pack("<B3x3ii", ord("0"), *key, 6) + b"\xff\xd8\xff\xe0\x00\x10",
    "picture-end": struct.pack("<BB2x3iii4i", ord("1"), 1, *key, 1, 6, 10, 10, 74, 58),
}
def framed(*records):
    return b"".join(struct.pack("<H", len(r)) + r for r in records)


for name, data in fixtures.items():
    with open(os.path.join(out, name + ".bin"), "wb") as f:
        f.write(data)
    with open(os.path.join(seeds, name), "wb") as f:
        f.write(framed(data))
with open(os.path.join(seeds, "sequence"), "wb") as f:
    f.write(framed(fixtures["pencil"], fixtures["line"], fixtures["text-gb2312"], fixtures["move"],
                   fixtures["picture-part"], fixtures["picture-end"], fixtures["switch"], fixtures["delete"],
                   fixtures["clear"]))
