#!/usr/bin/env python3
"""Draws the pictures of the list screens: the large panel of the help and
trophy lists, the title plate over the pack, level and trophy lists, the
trophy tile with its earned (gold) and not-earned (grey) cups, the pager's
arrow buttons (five state columns) and its page dots (current on the left
half, another page on the right half).

The look is the menu's (tools/art/screens_menu_art.py): cream panels with a
teal rim, teal buttons, coral accents.

Writes the PNGs into Resources/data/share/screens/lists/; every picture is a
pure function of this file, so running it again reproduces the committed
files byte for byte:

    python3 tools/art/screens_lists_art.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_art import ROOT, mix, write_png  # noqa: E402
from screens_menu_art import (CLEAR, CORAL, CREAM, CREAM_SHADE, GREY, GREY_DARK, SHADOW, TEAL,  # noqa: E402
                              TEAL_DARK, WHITE, over, panel, pill, rounded, with_alpha, button_strip)

OUT = os.path.join(ROOT, "Resources", "data", "share", "screens", "lists")

GOLD = (246, 190, 64, 255)
GOLD_DARK = (196, 138, 30, 255)


def title_plate(w, h):
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        out = over(CLEAR, with_alpha(SHADOW, 60), rounded(px, py - 4, 4, 6, w - 4, h - 1, h / 2 - 4))
        out = over(out, TEAL_DARK, rounded(px, py, 4, 2, w - 4, h - 5, h / 2 - 4))
        out = over(out, mix(TEAL, WHITE, 0.1 * (1 - py / h)), rounded(px, py, 7, 5, w - 7, h - 9, h / 2 - 7))
        return out
    return pixel


def tile(w, h):
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        out = over(CLEAR, with_alpha(SHADOW, 45), rounded(px, py - 3, 3, 5, w - 3, h - 1, 16))
        out = over(out, CORAL, rounded(px, py, 3, 2, w - 3, h - 4, 16))
        return over(out, mix(WHITE, CREAM, py / h), rounded(px, py, 6, 5, w - 6, h - 7, 13))
    return pixel


def cup(size, body, rim):
    """A trophy cup: bowl, two handles, stem and base."""
    def pixel(x, y):
        px, py = (x + 0.5) / size, (y + 0.5) / size
        out = CLEAR
        # handles: rings beside the bowl
        for cx in (0.24, 0.76):
            d = math.hypot(px - cx, py - 0.34)
            ring = 1.0 - min(1.0, abs(d - 0.1) * size / 1.6)
            out = over(out, rim, max(0.0, ring))
        # bowl: lower half of an ellipse under a flat top
        if 0.16 <= py <= 0.56:
            e = ((px - 0.5) / 0.26) ** 2 + ((py - 0.16) / 0.40) ** 2
            cover = max(0.0, min(1.0, (1.0 - e) * size / 6))
            out = over(out, mix(body, WHITE, 0.35 * max(0.0, 0.42 - px)), cover)
        stem = 1.0 if abs(px - 0.5) < 0.05 and 0.55 <= py <= 0.74 else 0.0
        out = over(out, rim, stem)
        base = rounded(x + 0.5, y + 0.5, size * 0.28, size * 0.72, size * 0.72, size * 0.86, size * 0.04)
        return over(out, rim, base)
    return pixel


def arrow_strip(size, pointing):
    faces = [(TEAL, TEAL_DARK, 0.0), (mix(TEAL, WHITE, 0.15), TEAL_DARK, 0.0), (TEAL_DARK, TEAL_DARK, 2.0),
             (TEAL, TEAL_DARK, 0.0), (GREY, GREY_DARK, 0.0)]
    states = [pill(size, size, f, r, size / 2 - 4, lift) for f, r, lift in faces]

    def pixel(x, y):
        out = states[x // size](x % size, y)
        px, py = x % size + 0.5, y + 0.5
        dx = (px - size / 2) * pointing
        # a chevron: two thick strokes meeting at the pointing side
        d = abs(abs(py - size / 2 + 2) + dx * 0.9 - size * 0.08)
        inside = abs(py - size / 2 + 2) < size * 0.22 and abs(dx) < size * 0.2
        return over(out, WHITE, 1.0 - min(1.0, max(0.0, d - 3.0)) if inside else 0.0)
    return pixel


def dots(size):
    def pixel(x, y):
        colour = CORAL if x < size else with_alpha(GREY, 200)
        cx = size / 2 + (0 if x < size else size)
        return over(CLEAR, colour, 1.0 - min(1.0, max(0.0, math.hypot(x + 0.5 - cx, y + 0.5 - size / 2) - size * 0.3)))
    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures = [
        ("lists_panel.png", 760, 520, panel(760, 520, 28)),
        ("lists_title.png", 440, 72, title_plate(440, 72)),
        ("lists_trophy_tile.png", 340, 110, tile(340, 110)),
        ("lists_cup_open.png", 72, 72, cup(72, GOLD, GOLD_DARK)),
        ("lists_cup_closed.png", 72, 72, cup(72, mix(GREY, CREAM_SHADE, 0.4), GREY_DARK)),
        ("lists_prev.png", 240, 48, arrow_strip(48, -1)),
        ("lists_next.png", 240, 48, arrow_strip(48, 1)),
        ("lists_dots.png", 40, 20, dots(20)),
        ("lists_tab.png", 900, 46, button_strip(180, 46, 18)),
    ]
    for name, w, h, pixel in pictures:
        write_png(os.path.join(OUT, name), w, h, pixel)


if __name__ == "__main__":
    main()
