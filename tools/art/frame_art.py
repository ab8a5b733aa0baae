#!/usr/bin/env python3
"""Draws the board frame's and the flying bonus's pictures.

Writes the game's PNGs into Resources/data/share/frame/ and the small
pictures of the frame tests into tests/gameplay/fixtures/frame/. Only the
standard library is used (zlib and struct make the PNG), and every picture is
a pure function of this file, so running it again reproduces the committed
files byte for byte:

    python3 tools/art/frame_art.py
"""
import math
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GAME_DIR = os.path.join(ROOT, "Resources", "data", "share", "frame")
TEST_DIR = os.path.join(ROOT, "tests", "gameplay", "fixtures", "frame")


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a), each 0..255."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            r, g, b, a = pixel(x, y)
            rows += bytes((clamp(r), clamp(g), clamp(b), clamp(a)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def clamp(v):
    return max(0, min(255, int(round(v))))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(4))


# ---- the wooden border ---------------------------------------------------------

WOOD_DARK = (92, 58, 30, 255)
WOOD_LIGHT = (150, 102, 56, 255)
CLEAR = (0, 0, 0, 0)


def grain(x, y):
    """Light and dark stripes of wood along x."""
    t = 0.5 + 0.5 * math.sin(y * 0.9 + math.sin(x * 0.35) * 1.5)
    return mix(WOOD_DARK, WOOD_LIGHT, t)


def border_corner(x, y, size=16):
    """A brass stud on a wooden square: the same picture serves all four
    corners, so the border is one texture and one draw."""
    c = size / 2 - 0.5
    d = math.hypot(x - c, y - c)
    if d <= 5.0:
        shine = 1.0 - d / 8.0 + (0.25 if x < c and y < c else 0.0)
        return (230 * shine, 180 * shine, 70 * shine, 255)
    if d <= 6.0:
        return (70, 45, 20, 255)
    if max(abs(x - c), abs(y - c)) <= 7.0:
        return grain(x, y)
    return CLEAR


# ---- ears, ticks, highlight -----------------------------------------------------

def ear_background(x, y):
    # Pale paper, a faint weave so the repeat shows.
    t = ((x * 7 + y * 3) % 16) / 16.0
    return mix((238, 230, 210, 200), (228, 218, 196, 200), t)


def stick(w, h, colour):
    def pixel(x, y):
        fade = 1.0 - y / float(h) * 0.5
        return (colour[0], colour[1], colour[2], 255 * fade)

    return pixel


def highlight(x, y):
    return (255, 240, 150, 70)


# ---- error panel ----------------------------------------------------------------

def error_mark_sheet(frames=4, size=32):
    """A red cross drawn bigger in every frame, frames side by side."""
    def pixel(x, y):
        f = x // size
        lx, ly = x % size - size / 2 + 0.5, y - size / 2 + 0.5
        grow = (f + 1) / float(frames)
        reach = (size / 2 - 3) * grow
        d = min(abs(lx - ly), abs(lx + ly)) / math.sqrt(2)
        if max(abs(lx), abs(ly)) <= reach and d < 3.0:
            return (210, 30, 30, 255)
        return CLEAR

    return frames * size, size, pixel


def lock(x, y, size=32):
    lx, ly = x - size / 2 + 0.5, y
    body = 13 <= ly <= 28 and abs(lx) <= 10
    ring = 4 <= ly <= 16 and 5 <= math.hypot(lx, ly - 13) <= 8 and ly <= 13
    if body:
        keyhole = math.hypot(lx, ly - 19) < 2.5 or (abs(lx) < 1.2 and 19 <= ly <= 25)
        return (40, 40, 40, 255) if keyhole else (120, 120, 130, 255)
    if ring:
        return (150, 150, 160, 255)
    return (0, 0, 0, 60)


def panel_background(x, y, w=216, h=44):
    edge = min(x, y, w - 1 - x, h - 1 - y)
    if edge < 2:
        return (80, 50, 25, 255)
    return (250, 240, 220, 170)


# ---- flying bonus ---------------------------------------------------------------

def coin_sheet(frames=8, size=32):
    """A gold coin turning about its vertical axis."""
    def pixel(x, y):
        f = x // size
        lx, ly = x % size - size / 2 + 0.5, y - size / 2 + 0.5
        half = max(1.5, abs(math.cos(f * math.pi / frames)) * 13)
        r = (lx / half) ** 2 + (ly / 13.0) ** 2
        if r > 1.0:
            return CLEAR
        shine = 1.0 - r * 0.6
        return (255 * shine, 200 * shine, 40 * shine, 255)

    return frames * size, size, pixel


def spark(x, y, size=16):
    d = math.hypot(x - size / 2 + 0.5, y - size / 2 + 0.5) / (size / 2)
    a = max(0.0, 1.0 - d) ** 2
    return (255, 230, 120, 255 * a)


def main():
    game = lambda name: os.path.join(GAME_DIR, name)
    # Parts that are drawn one after another share a texture, so that the
    # renderer draws them as one batch.
    write_png(game("frame_border_corner.png"), 16, 16, border_corner)
    # The border's middle is the board's hole: clear, but it spaces the
    # corners out to the board's size.
    write_png(game("frame_border_hole.png"), 4, 4, lambda x, y: CLEAR)
    write_png(game("frame_ear.png"), 16, 16, ear_background)
    write_png(game("frame_stick.png"), 3, 24, stick(3, 24, (90, 60, 30)))
    write_png(game("frame_highlight.png"), 16, 16, highlight)
    w, h, pixel = error_mark_sheet()
    write_png(game("frame_error_mark.png"), w, h, pixel)
    write_png(game("frame_error_lock.png"), 32, 32, lock)
    write_png(game("frame_error_panel.png"), 216, 44, panel_background)
    w, h, pixel = coin_sheet()
    write_png(game("bonus_coin.png"), w, h, pixel)
    write_png(game("bonus_spark.png"), 16, 16, spark)

    # Test pictures: sizes the tests count on.
    test = lambda name: os.path.join(TEST_DIR, name)
    write_png(test("ear.png"), 16, 8, ear_background)
    write_png(test("corner.png"), 8, 8, lambda x, y: WOOD_DARK)
    write_png(test("mark.png"), 20, 20, lambda x, y: (210, 30, 30, 255))
    write_png(test("lock.png"), 20, 20, lambda x, y: (120, 120, 130, 255))
    w, h, pixel = coin_sheet(frames=4, size=16)
    write_png(test("coin.png"), w, h, pixel)


if __name__ == "__main__":
    main()
