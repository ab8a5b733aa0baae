#!/usr/bin/env python3
"""Draws the pictures of the in-level screens: the finish screen's stars
(the popping star in two halves, empty then earned, and the pictures of
one, two and three earned stars), the lives and money bars with their heart
and coin, and the shop's tile panel, sold-out stamp and item pictures (the
hint bulb is the level's own, tools/art/controls_art.py). Buttons and the big
panels are the menu's own (tools/art/screens_menu_art.py), so every screen
shares one look.

Writes the PNGs into Resources/data/share/screens/level/; running it again
reproduces the committed files byte for byte:

    python3 tools/art/screens_level_art.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_art import ROOT, mix, write_png  # noqa: E402
from screens_menu_art import (CLEAR, CORAL, CORAL_DARK, CREAM, CREAM_SHADE, GREY, GREY_DARK, SHADOW,  # noqa: E402
                              TEAL, TEAL_DARK, WHITE, over, panel, rounded, smooth, with_alpha)
from controls_art import hint_strip  # noqa: E402

OUT = os.path.join(ROOT, "Resources", "data", "share", "screens", "level")

GOLD = (250, 196, 60, 255)
GOLD_DARK = (214, 150, 30, 255)
EMPTY = (214, 206, 190, 255)
EMPTY_DARK = (178, 170, 156, 255)


def star_cover(px, py, cx, cy, r):
    """Coverage of a five-pointed star of outer radius r centred on (cx, cy)."""
    dx, dy = px - cx, py - cy
    d = math.hypot(dx, dy)
    if d < 1e-6:
        return 1.0
    a = math.atan2(dx, -dy) % (2 * math.pi / 5)
    a = abs(a - math.pi / 5)
    # Edge of the star in this direction: between the inner and outer radius.
    inner = r * 0.45
    k = a / (math.pi / 5)
    edge = inner + (r - inner) * (1 - k) ** 1.6
    return 1.0 - smooth(edge - 0.8, edge + 0.8, d)


def star(px, py, cx, cy, r, face, rim):
    out = over(CLEAR, with_alpha(SHADOW, 60), star_cover(px, py - 3, cx, cy, r))
    out = over(out, rim, star_cover(px, py, cx, cy, r))
    return over(out, mix(mix(face, WHITE, 0.25), face, (py - cy + r) / (2 * r)), star_cover(px, py, cx, cy, r - 4))


def star_sheet(size):
    """Left half the empty star, right half the earned one."""
    def pixel(x, y):
        earned = x >= size
        c = size / 2.0
        face, rim = (GOLD, GOLD_DARK) if earned else (EMPTY, EMPTY_DARK)
        return star((x % size) + 0.5, y + 0.5, c, c + 2, c - 6, face, rim)
    return pixel


def star_row(size, earned):
    def pixel(x, y):
        k = x // size
        c = size / 2.0
        face, rim = (GOLD, GOLD_DARK) if k < earned else (EMPTY, EMPTY_DARK)
        lift = 0 if k == 1 else 8
        return star((x % size) + 0.5, y + 0.5, c, c + lift, c - 6 - (0 if k == 1 else 6), face, rim)
    return pixel


SAMPLES = 8  # per pixel side, where coverage is counted


def sampled(inside, x, y, n=SAMPLES):
    """Share of an n x n grid of points inside pixel (x, y) for which
    inside(px, py) holds."""
    return sum(inside(x + (i + 0.5) / n, y + (j + 0.5) / n) for j in range(n) for i in range(n)) / float(n * n)


def heart_inside(px, py, size):
    """Whether the point lies inside the heart curve. The curve spans
    -1.14 .. 1.14 across and -1 .. 1.25 up: scaled so that all of it stays
    inside the square."""
    u = (px - size / 2.0) / (size * 0.36)
    v = (size * 0.52 - py) / (size * 0.36)
    return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0.0


def heart(size):
    """Coverage is counted on a grid of samples inside each pixel: the
    curve's own value changes slowly at the notch, the sides and the tip,
    so smoothing it there smeared the edge over several pixels."""
    def pixel(x, y):
        cover = sampled(lambda px, py: heart_inside(px, py, size), x, y)
        return over(CLEAR, mix(mix(CORAL, WHITE, 0.2), CORAL_DARK, y / size), cover)
    return pixel


def coin(size, face=GOLD, rim=GOLD_DARK, rim_band=(1.7, 0.3), face_band=(5.7, 4.3), ring_band=(1.0, 2.4)):
    """A gold coin: a rim, a face lit from above and an inner ring. The
    bands are the soft edges of the rim and the face (inward from the
    outline) and the ring's half width, in pixels; a small coin wants
    thinner ones (the pack tiles' price badge)."""
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        r = size / 2.0
        d = math.hypot(px - r, py - r)
        out = over(CLEAR, rim, 1.0 - smooth(r - rim_band[0], r - rim_band[1], d))
        out = over(out, mix(face, WHITE, 0.3 * (1 - py / size)), 1.0 - smooth(r - face_band[0], r - face_band[1], d))
        return over(out, rim, 1.0 - smooth(ring_band[0], ring_band[1], abs(d - r * 0.55)))
    return pixel


def open_lock(size):
    """One more error allowed: the padlock of a locked error slot (as the
    board's error panel shows them), its shackle lifted open, with a plus."""
    k = size / 80.0

    def body(px, py):
        return rounded(px, py, 16 * k, 38 * k, 60 * k, 72 * k, 7 * k) > 0.5

    def shackle(px, py):
        cx, cy, r, half = 46 * k, 24 * k, 12 * k, 3.6 * k
        if py <= cy:
            return abs(math.hypot(px - cx, py - cy) - r) <= half
        left = abs(px - (cx - r)) <= half and py <= 30 * k  # lifted clear of the body
        right = abs(px - (cx + r)) <= half and py <= 44 * k  # still held in it
        return left or right

    def keyhole(px, py):
        return math.hypot(px - 38 * k, py - 52 * k) <= 4 * k or (abs(px - 38 * k) <= 1.8 * k and 52 * k <= py <= 62 * k)

    def badge(px, py):
        return math.hypot(px - 60 * k, py - 60 * k) <= 15 * k

    def plus(px, py):
        dx, dy = abs(px - 60 * k), abs(py - 60 * k)
        return (dx <= 2.4 * k and dy <= 8.5 * k) or (dy <= 2.4 * k and dx <= 8.5 * k)

    def pixel(x, y):
        out = over(CLEAR, GREY_DARK, sampled(shackle, x, y))
        out = over(out, GREY_DARK, sampled(body, x, y))
        out = over(out, mix(GREY, WHITE, 0.25 * (1 - y / size)),
                   sampled(lambda px, py: rounded(px, py, 19 * k, 41 * k, 57 * k, 69 * k, 5 * k) > 0.5, x, y))
        out = over(out, TEAL_DARK, sampled(keyhole, x, y))
        out = over(out, CORAL_DARK, sampled(badge, x, y))
        out = over(out, CORAL, sampled(lambda px, py: math.hypot(px - 60 * k, py - 60 * k) <= 12.5 * k, x, y))
        return over(out, WHITE, sampled(plus, x, y))
    return pixel


def bar(w, h):
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        out = over(CLEAR, with_alpha(SHADOW, 60), rounded(px, py - 3, 3, 5, w - 3, h - 1, h / 2 - 3))
        out = over(out, TEAL, rounded(px, py, 3, 2, w - 3, h - 4, h / 2 - 3))
        return over(out, mix(CREAM, CREAM_SHADE, py / h), rounded(px, py, 6, 5, w - 6, h - 7, h / 2 - 6))
    return pixel


def sold_out(w, h):
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        out = over(CLEAR, CORAL_DARK, rounded(px, py, 2, 2, w - 2, h - 2, 14))
        return over(out, mix(CORAL, CORAL_DARK, py / h), rounded(px, py, 5, 5, w - 5, h - 5, 11))
    return pixel


PICTURES = [
    ("level_star.png", 2 * 96, 96, star_sheet(96)),
    ("level_stars_1.png", 3 * 96, 110, star_row(96, 1)),
    ("level_stars_2.png", 3 * 96, 110, star_row(96, 2)),
    ("level_stars_3.png", 3 * 96, 110, star_row(96, 3)),
    ("level_heart.png", 40, 40, heart(40)),
    ("level_coin.png", 40, 40, coin(40)),
    ("level_bar_button.png", 5 * 220, 60, lambda x, y: bar(220, 60)(x % 220, y)),
    # The money bar is wider: a star and its count, a coin and five digits.
    ("level_bar_money.png", 250, 60, bar(250, 60)),
    ("level_item_star.png", 40, 40, lambda x, y: star(x + 0.5, y + 0.5, 20, 21, 18, GOLD, GOLD_DARK)),
    # The level's own hint bulb, full: the hints come back.
    ("level_item_hint.png", 80, 80, lambda x, y: hint_strip(x + 5, y + 4, 90)),
    ("level_tile.png", 280, 170, panel(280, 170, 22)),
    ("level_sold_out.png", 160, 52, sold_out(160, 52)),
    ("level_item_life.png", 80, 80, heart(80)),
    ("level_item_error.png", 80, 80, open_lock(80)),
]


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, w, h, pixel in PICTURES:
        write_png(os.path.join(OUT, name), w, h, pixel)


if __name__ == "__main__":
    main()
