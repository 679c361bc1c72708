#!/usr/bin/python3
"""Draws the program's own 24-pixel icon strips as PNG files (32 bits with alpha):
project_tree.png (folder, document), align_editor.png (link, check, cross, documents with an
arrow, tag, list with a pencil, list with a warning) and engine_toolbar.png (switch, copy, display
mode, term braces, up, down, settings, run again, add) and review_toolbar.png (previous, next, add a
message, accept a suggestion, approve). Run it here to make them again."""

import math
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

    def arc(self, cx, cy, r, color, start=0, end=360, width=1):
        steps = max(int(2 * math.pi * r * (end - start) / 360) * 2, 1)
        for i in range(steps + 1):
            angle = math.radians(start + (end - start) * i / steps)
            for d in range(width):
                self.dot(round(cx + (r - d) * math.cos(angle)), round(cy - (r - d) * math.sin(angle)), color)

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


def arrow(strip, tip_y, base_y):
    """A filled arrow head pointing up (tip above base) or down, with its shaft."""
    direction = 1 if base_y > tip_y else -1
    for step in range(abs(base_y - tip_y) + 1):
        y = tip_y + direction * step
        strip.line(12 - step, y, 12 + step, y, BLUE)
    strip.line(10, base_y, 10, base_y + direction * 8, BLUE, 5)


def engine_toolbar():
    strip = Strip(9)
    switch = strip.icon(0)
    switch.arc(12, 13, 8, GREEN, 120, 420, 2)
    switch.line(11, 2, 11, 12, GREEN, 2)
    copy = strip.icon(1)
    document(copy, 2, 2)
    document(copy, 10, 7)
    mode = strip.icon(2)
    mode.rect(2, 3, 21, 20, DARK, PAPER)
    for row in (8, 14):
        mode.line(3, row, 20, row, DARK)
    mode.line(8, 4, 8, 19, DARK)
    terms = strip.icon(3)
    for x, sign in ((4, 1), (19, -1)):
        terms.line(x + sign * 2, 4, x, 6, ORANGE, 2)
        terms.line(x, 6, x, 10, ORANGE, 2)
        terms.line(x, 11, x - sign * 2, 12, ORANGE, 2)
        terms.line(x, 13, x, 17, ORANGE, 2)
        terms.line(x, 18, x + sign * 2, 19, ORANGE, 2)
    terms.line(9, 9, 14, 14, BLUE, 2)
    terms.line(14, 9, 9, 14, BLUE, 2)
    terms.line(11, 8, 11, 15, BLUE, 2)
    arrow(strip.icon(4), 3, 12)
    arrow(strip.icon(5), 20, 11)
    gear = strip.icon(6)
    for spoke in range(0, 360, 45):
        angle = math.radians(spoke)
        gear.line(round(12 + 6 * math.cos(angle)), round(12 - 6 * math.sin(angle)),
                  round(12 + 10 * math.cos(angle)), round(12 - 10 * math.sin(angle)), DARK, 2)
    gear.arc(12, 12, 7, DARK, 0, 360, 3)
    again = strip.icon(7)
    again.arc(12, 12, 8, BLUE, 60, 360, 2)
    again.line(17, 2, 17, 7, BLUE, 2)
    again.line(12, 6, 18, 6, BLUE, 2)
    add = strip.icon(8)
    add.line(10, 3, 10, 20, GREEN, 4)
    add.line(3, 10, 20, 10, GREEN, 1)
    for row in range(10, 14):
        add.line(3, row, 20, row, GREEN)
    strip.png("engine_toolbar.png")


def review_toolbar():
    strip = Strip(5)
    arrow(strip.icon(0), 3, 12)
    arrow(strip.icon(1), 20, 11)
    bubble = strip.icon(2)
    bubble.rect(2, 3, 21, 15, DARK, PAPER)
    bubble.line(6, 15, 6, 20, DARK)
    bubble.line(6, 20, 11, 15, DARK)
    for row in (7, 11):
        bubble.line(5, row, 18, row, BLUE)
    accept = strip.icon(3)
    document(accept, 2, 2)
    accept.line(10, 16, 14, 20, GREEN, 2)
    accept.line(14, 20, 21, 9, GREEN, 2)
    approve = strip.icon(4)
    approve.arc(12, 12, 9, RED, 0, 360, 2)
    approve.line(7, 12, 11, 16, RED, 2)
    approve.line(11, 16, 17, 7, RED, 2)
    strip.png("review_toolbar.png")


if __name__ == "__main__":
    project_tree()
    align_editor()
    engine_toolbar()
    review_toolbar()
