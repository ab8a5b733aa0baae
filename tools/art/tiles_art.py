#!/usr/bin/env python3
"""Draws the pack and level tiles of the pack and level screens.

The tiles follow the menu's look (cream panels, teal, coral accents) and are
drawn with its helpers. Writes the PNGs into
Resources/data/share/screens/tiles/; running it again reproduces the
committed files byte for byte:

    python3 tools/art/tiles_art.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_art import ROOT, mix, write_png  # noqa: E402
from screens_menu_art import (CLEAR, CORAL, CORAL_DARK, CREAM, GREY, GREY_DARK, TEAL, TEAL_DARK,  # noqa: E402
                              over, panel, pill, rounded, with_alpha)
from screens_level_art import coin  # noqa: E402

OUT = os.path.join(ROOT, "Resources", "data", "share", "screens", "tiles")
GOLD = (246, 190, 60, 255)
GOLD_DARK = (196, 136, 30, 255)
# The coin badge is a little smaller than the star badge (28): it stands
# below the padlock and keeps clear of it.
COIN_SIZE = 24


def star_cover(px, py, cx, cy, outer, inner):
    """Coverage of a five-pointed star, sampled 4x4 within the pixel."""
    hits = 0
    for sy in range(4):
        for sx in range(4):
            x = px - 0.5 + (sx + 0.5) / 4 - cx
            y = py - 0.5 + (sy + 0.5) / 4 - cy
            a = math.atan2(y, x) + math.pi / 2
            r = math.hypot(x, y)
            seg = (a % (2 * math.pi / 5)) / (2 * math.pi / 5)
            edge = inner + (outer - inner) * abs(1 - 2 * seg)
            hits += r <= edge
    return hits / 16.0


def star(size, face, rim):
    def pixel(x, y):
        c = size / 2
        out = over(CLEAR, rim, star_cover(x + 0.5, y + 0.5, c, c + 1, c - 1, c * 0.45))
        return over(out, face, star_cover(x + 0.5, y + 0.5, c, c + 1, c - 3, c * 0.45 - 1.5))
    return pixel


def star_halves(w, h):
    """Left half the empty star, right half the earned one, each squeezed to
    half its width: the level screen stretches one half over the whole
    picture, so the star shows h wide in the middle of it."""
    empty = star(h, with_alpha(CREAM, 255), GREY_DARK)
    earned = star(h, GOLD, GOLD_DARK)
    half = w // 2

    def pixel(x, y):
        look = earned if x >= half else empty
        return look(((x % half) + 0.5 - half / 2) * 2 + h / 2 - 0.5, y)
    return pixel


def price_coin(size):
    """The closed pack's price badge: the money bar's coin in the star
    badge's gold, with bands thin enough for its small size."""
    return coin(size, GOLD, GOLD_DARK, rim_band=(1.2, 0.2), face_band=(3.2, 2.2), ring_band=(0.6, 1.6))


# The closed pack's padlock stands between the pack's title (its line ends
# 66 px from the tile's top) and the price badge of a locked pack (its coin
# from 114 px, its digits from 117): from the shackle's top (cy - 15.5) to
# the body's foot (cy + 18) it keeps 7 px from either.
LOCK_CENTRE_Y = 89


def cover(w, h, radius):
    """The closed pack: the tile greyed out, with a padlock in its middle."""
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        out = over(CLEAR, with_alpha(GREY, 200), rounded(px, py, 10, 8, w - 10, h - 12, radius - 4))
        cx, cy = w / 2, LOCK_CENTRE_Y
        body = rounded(px, py, cx - 14, cy - 2, cx + 14, cy + 18, 5)
        ring = max(0.0, 1.0 - abs(math.hypot(px - cx, py - (cy - 4)) - 9) / 2.5) if py < cy + 2 else 0.0
        out = over(out, GREY_DARK, max(body, ring))
        return out
    return pixel


def marker(size):
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        c = size / 2
        out = over(CLEAR, CORAL_DARK, rounded(px, py, 1, 1, size - 1, size - 1, c - 1))
        return over(out, CORAL, rounded(px, py, 4, 4, size - 4, size - 4, c - 4))
    return pixel


def main():
    write_png(os.path.join(OUT, "tile_pack.png"), 240, 180, panel(240, 180, 20))
    write_png(os.path.join(OUT, "tile_pack_closed.png"), 240, 180, cover(240, 180, 20))
    write_png(os.path.join(OUT, "tile_badge_star.png"), 28, 28, star(28, GOLD, GOLD_DARK))
    write_png(os.path.join(OUT, "tile_badge_coin.png"), COIN_SIZE, COIN_SIZE, price_coin(COIN_SIZE))
    write_png(os.path.join(OUT, "tile_active.png"), 28, 28, marker(28))
    write_png(os.path.join(OUT, "tile_level_open.png"), 112, 112, pill(112, 112, TEAL, TEAL_DARK, 18))
    write_png(os.path.join(OUT, "tile_level_closed.png"), 112, 112, pill(112, 112, GREY, GREY_DARK, 18))
    write_png(os.path.join(OUT, "tile_star.png"), 48, 24, star_halves(48, 24))


if __name__ == "__main__":
    main()
