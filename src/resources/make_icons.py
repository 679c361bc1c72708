#!/usr/bin/python3
"""Draws the program's own 24-pixel icon strips as PNG files (32 bits with alpha):
project_tree.png (folder, document) and align_editor.png (link, check, cross, documents with an
arrow, tag, list with a pencil, list with a warning). Run it here to make them again."""

import struct
import zlib

SIZE = 24


class Strip:
    def __init__(self, count):
        self.width = SIZE * count
        self.pixels = [[(0, 0, 0, 0)] * self.width for _ in range(SIZE)]
        self.left = 0

    def icon(self, index):
        self.left = index * SIZE
        return self

    def dot(self, x, y, color):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.pixels[y][self.left + x] = color + (255,)

    def rect(self, x0, y0, x1, y1, color, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge:
                    self.dot(x, y, color)
                elif fill:
                    self.dot(x, y, fill)

    def line(self, x0, y0, x1, y1, color, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            for d in range(width):
                self.dot(x + d, y, color)

    def png(self, path):
        raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in self.pixels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, SIZE, 8, 6, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                      + chunk(b"IEND", b""))


DARK = (60, 60, 60)
PAPER = (250, 250, 250)
YELLOW = (240, 200, 80)
GREEN = (40, 160, 60)
RED = (210, 50, 50)
BLUE = (50, 110, 200)
ORANGE = (240, 150, 30)


def document(strip, x, y):
    strip.rect(x, y, x + 11, y + 15, DARK, PAPER)
    for row in range(y + 4, y + 13, 3):
        strip.line(x + 2, row, x + 9, row, BLUE)


def list_lines(strip):
    strip.rect(2, 3, 15, 20, DARK, PAPER)
    for row in (7, 11, 15):
        strip.line(4, row, 13, row, DARK)


def project_tree():
    strip = Strip(2)
    folder = strip.icon(0)
    folder.rect(2, 5, 10, 8, DARK, YELLOW)
    folder.rect(2, 8, 21, 19, DARK, YELLOW)
    document(strip.icon(1), 6, 4)
    strip.png("project_tree.png")


def align_editor():
    strip = Strip(7)
    link = strip.icon(0)
    link.rect(3, 8, 11, 14, BLUE)
    link.rect(12, 9, 20, 15, BLUE)
    link.line(8, 11, 15, 12, BLUE)
    check = strip.icon(1)
    check.line(4, 12, 9, 17, GREEN, 2)
    check.line(9, 17, 19, 6, GREEN, 2)
    cross = strip.icon(2)
    cross.line(5, 5, 18, 18, RED, 2)
    cross.line(18, 5, 5, 18, RED, 2)
    docs = strip.icon(3)
    document(docs, 1, 2)
    document(docs, 11, 6)
    docs.line(4, 20, 12, 20, GREEN, 1)
    docs.line(10, 18, 12, 20, GREEN)
    docs.line(10, 22, 12, 20, GREEN)
    tag = strip.icon(4)
    tag.rect(6, 6, 19, 15, ORANGE, (255, 230, 180))
    tag.line(2, 10, 6, 6, ORANGE)
    tag.line(2, 11, 6, 15, ORANGE)
    tag.dot(8, 10, DARK)
    pencil = strip.icon(5)
    list_lines(pencil)
    pencil.line(12, 21, 21, 12, ORANGE, 2)
    warning = strip.icon(6)
    list_lines(warning)
    warning.line(17, 11, 12, 21, ORANGE)
    warning.line(17, 11, 22, 21, ORANGE)
    warning.line(12, 21, 22, 21, ORANGE)
    warning.line(17, 14, 17, 18, RED)
    warning.dot(17, 20, RED)
    strip.png("align_editor.png")


if __name__ == "__main__":
    project_tree()
    align_editor()
