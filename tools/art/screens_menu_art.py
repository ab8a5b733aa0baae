#!/usr/bin/env python3
"""Draws the pictures of the menu screens: the title's buttons, the panels of
the players, options and question windows, the sidebar, buttons in five
state columns (normal, hover, pressed, spare, disabled), the check box, the
volume slider, the profile list and the name box.

The menu's look: soft rounded panels in warm cream, a deep teal primary for
buttons (white text is drawn over them by the windows), coral accents.

Writes the PNGs into Resources/data/share/screens/menu/; every picture is a
pure function of this file, so running it again reproduces the committed
files byte for byte:

    python3 tools/art/screens_menu_art.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_art import ROOT, mix, write_png  # noqa: E402

OUT = os.path.join(ROOT, "Resources", "data", "share", "screens", "menu")

CLEAR = (0, 0, 0, 0)
CREAM = (252, 246, 234, 255)
CREAM_SHADE = (240, 228, 206, 255)
TEAL = (18, 110, 120, 255)
TEAL_LIGHT = (34, 142, 150, 255)
TEAL_DARK = (10, 78, 86, 255)
CORAL = (244, 118, 96, 255)
CORAL_DARK = (206, 86, 68, 255)
GREY = (170, 172, 170, 255)
GREY_DARK = (130, 132, 130, 255)
SHADOW = (60, 40, 20, 255)
WHITE = (255, 255, 255, 255)


def smooth(edge0, edge1, v):
    t = max(0.0, min(1.0, (v - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def rounded(px, py, x0, y0, x1, y1, radius):
    """Coverage (0..1) of a rounded rectangle at pixel centre (px, py)."""
    cx = min(max(px, x0 + radius), x1 - radius)
    cy = min(max(py, y0 + radius), y1 - radius)
    d = math.hypot(px - cx, py - cy)
    return 1.0 - smooth(radius - 0.7, radius + 0.7, d)


def over(dst, src, cover):
    a = src[3] / 255.0 * cover
    da = dst[3] / 255.0
    oa = a + da * (1 - a)
    if oa <= 0:
        return CLEAR
    rgb = [(src[i] * a + dst[i] * da * (1 - a)) / oa for i in range(3)]
    return (rgb[0], rgb[1], rgb[2], oa * 255)


def with_alpha(colour, alpha):
    return (colour[0], colour[1], colour[2], alpha)


def pill(w, h, face, rim, radius, lift=0.0):
    """A rounded button face with a soft drop shadow and a darker rim below."""
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        out = CLEAR
        out = over(out, with_alpha(SHADOW, 70), rounded(px, py - 3, 3, 3, w - 3, h - 1, radius))
        out = over(out, rim, rounded(px, py, 3, 2 + lift, w - 3, h - 3, radius))
        t = py / h
        top = mix(face, WHITE, 0.18)
        out = over(out, mix(top, face, t), rounded(px, py, 3, 2 + lift, w - 3, h - 7 + lift, radius))
        return out
    return pixel


def button_strip(w, h, radius):
    states = [
        pill(w, h, TEAL, TEAL_DARK, radius),
        pill(w, h, TEAL_LIGHT, TEAL_DARK, radius),
        pill(w, h, TEAL_DARK, TEAL_DARK, radius, lift=3.0),
        pill(w, h, TEAL, TEAL_DARK, radius),
        pill(w, h, GREY, GREY_DARK, radius),
    ]
    return lambda x, y: states[x // w](x % w, y)


def coral_strip(w, h, radius):
    states = [
        pill(w, h, CORAL, CORAL_DARK, radius),
        pill(w, h, mix(CORAL, WHITE, 0.15), CORAL_DARK, radius),
        pill(w, h, CORAL_DARK, CORAL_DARK, radius, lift=3.0),
        pill(w, h, CORAL, CORAL_DARK, radius),
        pill(w, h, GREY, GREY_DARK, radius),
    ]
    return lambda x, y: states[x // w](x % w, y)


def panel(w, h, radius, border=4):
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        out = over(CLEAR, with_alpha(SHADOW, 60), rounded(px, py - 5, 6, 8, w - 6, h - 2, radius))
        out = over(out, TEAL, rounded(px, py, 6, 4, w - 6, h - 8, radius))
        fill = mix(CREAM, CREAM_SHADE, py / h)
        out = over(out, fill, rounded(px, py, 6 + border, 4 + border, w - 6 - border, h - 8 - border,
                                      radius - border))
        return out
    return pixel


def sidebar(w, h):
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        out = over(CLEAR, with_alpha(SHADOW, 60), rounded(px, py - 4, 4, 6, w - 4, h - 2, 24))
        out = over(out, TEAL_DARK, rounded(px, py, 4, 2, w - 4, h - 6, 24))
        out = over(out, mix(TEAL, TEAL_DARK, py / h), rounded(px, py, 8, 6, w - 8, h - 10, 20))
        return out
    return pixel


def checkbox_strip(size):
    def box(face, ring):
        def pixel(x, y):
            px, py = x + 0.5, y + 0.5
            out = over(CLEAR, ring, rounded(px, py, 2, 2, size - 2, size - 2, 9))
            return over(out, face, rounded(px, py, 6, 6, size - 6, size - 6, 6))
        return pixel

    def tick(x, y):
        # Two strokes of a check mark, coral.
        px, py = x + 0.5, y + 0.5
        def stroke(ax, ay, bx, by, width):
            dx, dy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
            d = math.hypot(px - (ax + t * dx), py - (ay + t * dy))
            return 1.0 - smooth(width - 0.8, width + 0.8, d)
        s = size / 40.0
        c = max(stroke(10 * s, 21 * s, 17 * s, 29 * s, 3.2 * s), stroke(17 * s, 29 * s, 31 * s, 11 * s, 3.2 * s))
        return over(CLEAR, CORAL_DARK, c)

    states = [box(CREAM, TEAL), box(WHITE, TEAL_LIGHT), box(CREAM_SHADE, TEAL_DARK), tick, box(CREAM_SHADE, GREY)]
    return lambda x, y: states[x // size](x % size, y)


def slider_track(w, h):
    """Two halves: the empty track, then the same track filled (the slider
    draws the filled half from the left edge up to its runner)."""
    def pixel(x, y):
        filled = x >= w
        px, py = (x % w) + 0.5, y + 0.5
        out = over(CLEAR, TEAL_DARK, rounded(px, py, 1, 1, w - 1, h - 1, h / 2 - 1))
        face = mix(TEAL_LIGHT, TEAL, py / h) if filled else mix(CREAM_SHADE, CREAM, py / h)
        return over(out, face, rounded(px, py, 4, 4, w - 4, h - 4, h / 2 - 4))
    return pixel


def slider_runner(size):
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        r = size / 2.0
        d = math.hypot(px - r, py - r)
        out = over(CLEAR, CORAL_DARK, 1.0 - smooth(r - 1.7, r - 0.3, d))
        return over(out, mix(CORAL, WHITE, 0.2 * (1 - py / size)), 1.0 - smooth(r - 4.7, r - 3.3, d))
    return pixel


def field(w, h, radius, face, ring):
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        out = over(CLEAR, ring, rounded(px, py, 1, 1, w - 1, h - 1, radius))
        return over(out, face, rounded(px, py, 4, 4, w - 4, h - 4, radius - 3))
    return pixel


def selection(w, h):
    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        return over(CLEAR, with_alpha(CORAL, 230), rounded(px, py, 2, 2, w - 2, h - 2, 10))
    return pixel


PICTURES = [
    ("menu_button.png", 5 * 240, 60, button_strip(240, 60, 22)),
    ("menu_button_small.png", 5 * 160, 52, button_strip(160, 52, 18)),
    ("menu_button_coral.png", 5 * 160, 52, coral_strip(160, 52, 18)),
    ("menu_panel_large.png", 620, 480, panel(620, 480, 34)),
    ("menu_panel_small.png", 540, 300, panel(540, 300, 30)),
    ("menu_sidebar.png", 180, 560, sidebar(180, 560)),
    ("menu_checkbox.png", 5 * 40, 40, checkbox_strip(40)),
    ("menu_slider_track.png", 600, 20, slider_track(300, 20)),
    ("menu_slider_runner.png", 30, 30, slider_runner(30)),
    ("menu_list_panel.png", 340, 240, field(340, 240, 18, WHITE, TEAL_LIGHT)),
    ("menu_list_select.png", 320, 40, selection(320, 40)),
    ("menu_linebox.png", 360, 48, field(360, 48, 14, WHITE, TEAL)),
]


def main():
    for name, w, h, pixel in PICTURES:
        write_png(os.path.join(OUT, name), w, h, pixel)


if __name__ == "__main__":
    main()
