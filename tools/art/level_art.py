#!/usr/bin/env python3
"""Draws the pictures of the level in play: the cell looks (fill and cross
sheets), the block background under each 5 x 5 block, the two selection
squares, the end-of-level sweep, the flying hint, its spark, the mark over a
crossed clue number and a default level background.

Writes the PNGs into Resources/data/share/level/. The PNG writer is the
frame art's (standard library only); every picture is a pure function of
this file, so running it again reproduces the committed files byte for byte:

    python3 tools/art/level_art.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_art import ROOT, mix, write_png  # noqa: E402

LEVEL_DIR = os.path.join(ROOT, "Resources", "data", "share", "level")
CELL = 40
CLEAR = (0, 0, 0, 0)
INK = (52, 64, 96, 255)
PAPER = (246, 240, 222, 255)


def smooth(edge0, edge1, v):
    t = max(0.0, min(1.0, (v - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def sheet(frames, size, frame_pixel):
    """A row of frames; frame_pixel(f, t, x, y) with t in [0, 1]."""
    def pixel(x, y):
        f = x // size
        t = f / max(1, frames - 1)
        return frame_pixel(f, t, x % size, y)
    return frames * size, size, pixel


def fill_frame(f, t, x, y):
    """An ink square growing from the cell's centre to its edge, rounded."""
    half = 4 + t * (CELL / 2 - 6)
    d = max(abs(x + 0.5 - CELL / 2), abs(y + 0.5 - CELL / 2))
    a = 1.0 - smooth(half - 1, half + 0.5, d)
    shade = 0.15 * (y / CELL)
    return mix(INK, (20, 28, 52, 255), shade)[:3] + (255 * a,)


def cross_frame(f, t, x, y):
    """Two grey strokes drawn in over the frames."""
    cx, cy = x + 0.5 - CELL / 2, y + 0.5 - CELL / 2
    reach = 4 + t * 10
    a = 0.0
    for sx in (1, -1):
        # Distance to the diagonal through the centre.
        d = abs(cx - sx * cy) / math.sqrt(2)
        along = abs(cx + sx * cy) / math.sqrt(2)
        if along <= reach:
            a = max(a, 1.0 - smooth(1.2, 2.6, d))
    return (120, 126, 140, 255 * a)


def end_frame(f, t, x, y):
    """A gold flash that swells and fades over the cell."""
    d = math.hypot(x + 0.5 - CELL / 2, y + 0.5 - CELL / 2) / (CELL / 2)
    glow = max(0.0, 1.0 - d) * math.sin(math.pi * (0.15 + 0.85 * t))
    return (255, 214, 90, 220 * glow)


def hint_frame(f, t, x, y, size=48):
    """A bright star whose rays turn a little from frame to frame."""
    cx, cy = x + 0.5 - size / 2, y + 0.5 - size / 2
    r = math.hypot(cx, cy) / (size / 2)
    angle = math.atan2(cy, cx) + f * (math.pi / 8)
    rays = 0.55 + 0.45 * abs(math.cos(2.5 * angle))
    a = max(0.0, 1.0 - r / rays)
    core = max(0.0, 1.0 - r * 2.5)
    return mix((255, 236, 140, 0), (255, 255, 255, 255), core)[:3] + (255 * min(1.0, a * 1.4),)


def block_background(x, y, size=CELL * 5):
    """Paper with faint cell lines every 40 pixels."""
    line = (x % CELL in (0, CELL - 1)) or (y % CELL in (0, CELL - 1))
    return (222, 214, 192, 255) if line else PAPER


def selection(colour):
    def pixel(x, y):
        edge = min(x, y, CELL - 1 - x, CELL - 1 - y)
        a = 200 if edge < 3 else 70
        return colour + (a,)
    return pixel


def spark(x, y, size=16):
    r = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2)
    return (255, 240, 170, 255 * max(0.0, 1.0 - r) ** 2)


def number_mark(f, t, x, y, size=24):
    """A slash drawn over a crossed clue number, longer each frame."""
    cx, cy = x + 0.5 - size / 2, y + 0.5 - size / 2
    d = abs(cx + cy) / math.sqrt(2)
    along = (cx - cy) / math.sqrt(2)
    reach = -size / 2 + (0.25 + 0.75 * t) * size
    a = (1.0 - smooth(1.0, 2.2, d)) if along <= reach else 0.0
    return (200, 60, 50, 230 * a)


def background(x, y, w=256, h=192):
    """A calm vertical gradient with a soft light in the upper middle."""
    top, bottom = (70, 98, 128, 255), (28, 40, 62, 255)
    base = mix(top, bottom, y / (h - 1))
    light = max(0.0, 1.0 - math.hypot((x - w / 2) / w, (y - h * 0.3) / h) * 2.2)
    return mix(base, (120, 150, 180, 255), 0.35 * light)


def main():
    out = lambda name: os.path.join(LEVEL_DIR, name)
    w, h, pixel = sheet(4, CELL, fill_frame)
    write_png(out("level_square.png"), w, h, pixel)
    w, h, pixel = sheet(4, CELL, cross_frame)
    write_png(out("level_cross.png"), w, h, pixel)
    w, h, pixel = sheet(6, CELL, end_frame)
    write_png(out("level_end.png"), w, h, pixel)
    w, h, pixel = sheet(4, 48, hint_frame)
    write_png(out("level_hint.png"), w, h, pixel)
    w, h, pixel = sheet(4, 24, number_mark)
    write_png(out("level_number_mark.png"), w, h, pixel)
    write_png(out("level_block.png"), CELL * 5, CELL * 5, block_background)
    write_png(out("level_selection_yes.png"), CELL, CELL, selection((90, 190, 90)))
    write_png(out("level_selection_no.png"), CELL, CELL, selection((200, 90, 80)))
    write_png(out("level_spark.png"), 16, 16, spark)
    write_png(out("level_background.png"), 256, 192, background)


if __name__ == "__main__":
    main()
