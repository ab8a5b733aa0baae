#!/usr/bin/env python3
"""Draws the pictures of the in-level controls: the tool switch (a sliding
switch body and its knob), the hint button's strip of five frames and the
glow under it, the pause and shop buttons (five columns each: normal,
hover, pressed, unused, disabled) and the reset-selection button, drawn in
light greys so the colours of its file tint it.

Writes the PNGs into Resources/data/share/controls/. Every picture is a pure
function of this file (standard library only, the frame art's PNG writer),
so running it again reproduces the committed files byte for byte:

    python3 tools/art/controls_art.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_art import ROOT, mix, write_png  # noqa: E402

CONTROLS_DIR = os.path.join(ROOT, "Resources", "data", "share", "controls")
CLEAR = (0, 0, 0, 0)
INK = (52, 64, 96, 255)
PAPER = (246, 240, 222, 255)
BRASS = (214, 170, 72, 255)
FILL_BLUE = (72, 112, 176, 255)
CROSS_RED = (176, 72, 64, 255)


def coverage(d):
    """Anti-aliased inside test for a signed distance d (negative inside)."""
    return max(0.0, min(1.0, 0.5 - d))


def over(top, bottom, t):
    """top laid over bottom with opacity t."""
    return mix(bottom, top, t) if bottom[3] else (top[0], top[1], top[2], top[3] * t)


def disc(cx, cy, r, x, y):
    return math.hypot(x + 0.5 - cx, y + 0.5 - cy) - r


def rounded_box(cx, cy, hw, hh, r, x, y):
    qx = abs(x + 0.5 - cx) - (hw - r)
    qy = abs(y + 0.5 - cy) - (hh - r)
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def segment(ax, ay, bx, by, x, y):
    px, py = x + 0.5 - ax, y + 0.5 - ay
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - t * dx, py - t * dy)


# ---- tool switch ---------------------------------------------------------------

def switch_body(x, y, w=96, h=40):
    """A pill: the fill square on the left half, the cross on the right."""
    d = rounded_box(w / 2, h / 2, w / 2 - 1, h / 2 - 1, h / 2 - 1, x, y)
    if d > 1:
        return CLEAR
    c = mix(INK, PAPER, 0.15) if d > -2 else PAPER
    # The two tool marks, dimmed: the knob covers the chosen one.
    sq = rounded_box(w * 0.25, h / 2, 7, 7, 2, x, y)
    c = over(FILL_BLUE, c, coverage(sq) * 0.5)
    cross = min(segment(w * 0.75 - 7, h / 2 - 7, w * 0.75 + 7, h / 2 + 7, x, y),
                segment(w * 0.75 - 7, h / 2 + 7, w * 0.75 + 7, h / 2 - 7, x, y)) - 2
    c = over(CROSS_RED, c, coverage(cross) * 0.5)
    return (c[0], c[1], c[2], c[3] * coverage(d))


def switch_knob(x, y, s=40):
    d = disc(s / 2, s / 2, s / 2 - 2, x, y)
    if d > 1:
        return CLEAR
    c = mix(BRASS, PAPER, 0.35 * (1 - y / s))
    if d > -2:
        c = mix(INK, BRASS, 0.4)
    return (c[0], c[1], c[2], 255 * coverage(d))


# ---- hint --------------------------------------------------------------------------

def hint_strip(x, y, s=64):
    """Frame f shows a bulb with f pips (frame 0: five, the count 5)."""
    f = x // s
    lx = x - f * s
    pips = f if f else 5
    bulb = disc(s / 2, s * 0.42, s * 0.28, lx, y)
    base = rounded_box(s / 2, s * 0.78, s * 0.12, s * 0.07, 2, lx, y)
    d = min(bulb, base)
    if d > 1:
        return CLEAR
    c = BRASS if bulb < base else mix(INK, PAPER, 0.3)
    if d > -2:
        c = INK
    for i in range(pips):
        a = math.pi * (0.75 + 1.5 * i / 4.0) if pips > 1 else math.pi * 1.5
        px = s / 2 + math.cos(a) * s * 0.14
        py = s * 0.42 + math.sin(a) * s * 0.14
        c = over(INK, c, coverage(disc(px, py, 3.2, lx, y)))
    return (c[0], c[1], c[2], 255 * coverage(d))


def hint_glow(x, y, s=96):
    r = math.hypot(x + 0.5 - s / 2, y + 0.5 - s / 2) / (s / 2)
    a = max(0.0, 1.0 - r) ** 2
    return (255, 236, 170, 200 * a)


# ---- five-column buttons -----------------------------------------------------------

COLUMN_LOOKS = [
    (PAPER, 0.0),               # normal
    (mix(PAPER, BRASS, 0.35), 0.0),  # hover
    (mix(PAPER, INK, 0.2), 1.0),     # pressed: shifted down a pixel
    (PAPER, 0.0),               # unused
    (mix(PAPER, (128, 128, 128, 255), 0.6), 0.0),  # disabled
]


def button_column(x, y, s, icon):
    col = x // s
    lx = x - col * s
    face, shift = COLUMN_LOOKS[col]
    d = rounded_box(s / 2, s / 2, s / 2 - 2, s / 2 - 2, 10, lx, y)
    if d > 1:
        return CLEAR
    c = face if d < -2.5 else INK
    ink = INK if col != 4 else (110, 110, 110, 255)
    c = over(ink, c, icon(lx, y - shift, s))
    return (c[0], c[1], c[2], 255 * coverage(d))


def pause_icon(x, y, s):
    bars = min(rounded_box(s * 0.38, s / 2, s * 0.07, s * 0.22, 2, x, y),
               rounded_box(s * 0.62, s / 2, s * 0.07, s * 0.22, 2, x, y))
    return coverage(bars)


def store_icon(x, y, s):
    """A coin with a plus: buy more hints."""
    ring = abs(disc(s * 0.44, s * 0.5, s * 0.22, x, y)) - 2.5
    plus = min(segment(s * 0.44, s * 0.38, s * 0.44, s * 0.62, x, y),
               segment(s * 0.32, s * 0.5, s * 0.56, s * 0.5, x, y)) - 2.5
    small = min(segment(s * 0.78, s * 0.22, s * 0.78, s * 0.38, x, y),
                segment(s * 0.70, s * 0.30, s * 0.86, s * 0.30, x, y)) - 2
    return max(coverage(ring), coverage(plus), coverage(small))


# ---- reset selection -------------------------------------------------------------

def reset_button(x, y, s=56):
    """Light grey on white: the file's colours tint it."""
    d = disc(s / 2, s / 2, s / 2 - 2, x, y)
    if d > 1:
        return CLEAR
    c = (250, 250, 250, 255) if d < -3 else (150, 150, 150, 255)
    mark = min(segment(s * 0.33, s * 0.33, s * 0.67, s * 0.67, x, y),
               segment(s * 0.33, s * 0.67, s * 0.67, s * 0.33, x, y)) - 3.5
    c = over((110, 110, 110, 255), c, coverage(mark))
    return (c[0], c[1], c[2], 255 * coverage(d))


def main():
    out = lambda name: os.path.join(CONTROLS_DIR, name)  # noqa: E731
    write_png(out("controls_switch_body.png"), 96, 40, switch_body)
    write_png(out("controls_switch_knob.png"), 40, 40, switch_knob)
    write_png(out("controls_hint_button.png"), 64 * 5, 64, hint_strip)
    write_png(out("controls_hint_glow.png"), 96, 96, hint_glow)
    write_png(out("controls_pause.png"), 56 * 5, 56, lambda x, y: button_column(x, y, 56, pause_icon))
    write_png(out("controls_store.png"), 64 * 5, 64, lambda x, y: button_column(x, y, 64, store_icon))
    write_png(out("controls_reset.png"), 56, 56, reset_button)


if __name__ == "__main__":
    main()
