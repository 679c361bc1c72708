#!/usr/bin/python3
"""Sets the preview page's picture of each slide beside LibreOffice's rendering of the same deck
and prints, per slide, the share of pixels that differ: information for a closing note, not a
gate.

    slide_pixel_difference.py DECK.pptx SCREENSHOT_FOLDER

The window test of the PowerPoint page (PptxPreviewPage in qelt_formats_ui_tests) keeps its
pictures as SCREENSHOT_FOLDER/pptx_slide_<n>.png. LibreOffice turns the deck into a PDF with a
profile of its own, and pdftoppm (poppler-utils) draws each page at the size of the page's
picture of that slide.
"""
import glob
import os
import struct
import subprocess
import sys
import tempfile
import zlib

# A pixel differs when one of its channels is further apart than this (of 255).
THRESHOLD = 48


def read_png(path):
    """(width, height, rows of (r, g, b) bytes) of an 8-bit RGB or RGBA PNG without interlace."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(path + " is no PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(path + ": only 8-bit RGB or RGBA without interlace is read")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(b for i, b in enumerate(line) if i % channels < 3))
        previous = line
    return width, height, rows


def difference(ours, theirs):
    width, height, rows = ours
    their_width, their_height, their_rows = theirs
    differing = 0
    for y in range(min(height, their_height)):
        a, b = rows[y], their_rows[y]
        for x in range(min(width, their_width)):
            if max(abs(a[3 * x + c] - b[3 * x + c]) for c in range(3)) > THRESHOLD:
                differing += 1
    # Pixels that only one picture has count as different.
    differing += width * height - min(width, their_width) * min(height, their_height)
    return differing / (width * height)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    deck, shots = os.path.abspath(sys.argv[1]), sys.argv[2]
    pictures = sorted(glob.glob(os.path.join(shots, "pptx_slide_*.png")),
                      key=lambda p: int(p.rsplit("_", 1)[1].split(".")[0]))
    if not pictures:
        sys.exit("no pptx_slide_<n>.png in " + shots)
    with tempfile.TemporaryDirectory() as work:
        profile = "file://" + os.path.join(work, "profile")
        subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf",
                        "--outdir", work, deck], check=True, capture_output=True)
        pdf = os.path.join(work, os.path.splitext(os.path.basename(deck))[0] + ".pdf")
        for number, picture in enumerate(pictures, start=1):
            ours = read_png(picture)
            prefix = os.path.join(work, "page%d" % number)
            subprocess.run(["pdftoppm", "-png", "-f", str(number), "-l", str(number), "-scale-to-x", str(ours[0]),
                            "-scale-to-y", str(ours[1]), "-singlefile", pdf, prefix], check=True)
            share = difference(ours, read_png(prefix + ".png"))
            print("slide %d: %.1f%% of pixels differ" % (number, 100 * share))


if __name__ == "__main__":
    main()
