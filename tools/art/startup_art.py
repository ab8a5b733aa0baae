#!/usr/bin/env python3
"""Draws the pictures of the game's start: the loading screen (paper
background, the block-letter logo, the pencil-dot spinner), the fade used by every screen transition, the first
screen, the game's own cursor and the letterbox bars.

One palette for the whole game: warm paper, blue-black ink, wood and a
gold accent (the same as the level's and the frame's pictures). Letters
are nonogram cells: each pixel of a 5 x 7 glyph is a rounded ink square.

Writes the PNGs into Resources/data/share/main/ (loading/, title/, other/)
and Resources/data/; every picture is a pure function of this file, so
running it again reproduces the committed files byte for byte:

    python3 tools/art/startup_art.py
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from frame_art import ROOT, grain, mix, write_png  # noqa: E402

RES = os.path.join(ROOT, "Resources")
LOADING = os.path.join(RES, "data", "share", "main", "loading")
TITLE = os.path.join(RES, "data", "share", "main", "title")
OTHER = os.path.join(RES, "data", "share", "main", "other")

W, H = 1024, 768
CLEAR = (0, 0, 0, 0)
INK = (52, 64, 96, 255)
INK_DEEP = (30, 38, 62, 255)
PAPER = (246, 240, 222, 255)
PAPER_SHADE = (224, 212, 184, 255)
GRID = (206, 196, 170, 255)
GOLD = (255, 214, 90, 255)
WOOD_DARK = (92, 58, 30, 255)

# 5 x 7 glyphs, rows top to bottom, "#" = filled cell.
GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "I": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    " ": ["....."] * 7,
}

HEART = [
    "..........",
    ".##....##.",
    "####..####",
    "##########",
    "##########",
    ".########.",
    "..######..",
    "...####...",
    "....##....",
    "..........",
]


def smooth(edge0, edge1, v):
    t = max(0.0, min(1.0, (v - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


def over(dst, src):
    """src over dst, both (r, g, b, a) with alpha 0..255."""
    sa = src[3] / 255.0
    da = dst[3] / 255.0
    oa = sa + da * (1 - sa)
    if oa <= 0:
        return CLEAR
    rgb = [(src[i] * sa + dst[i] * da * (1 - sa)) / oa for i in range(3)]
    return (rgb[0], rgb[1], rgb[2], oa * 255)


def rounded_cell(px, py, size, radius):
    """Coverage of a rounded square of the given size at (0, 0)..(size, size)."""
    cx = min(max(px, radius), size - radius)
    cy = min(max(py, radius), size - radius)
    d = math.hypot(px - cx, py - cy)
    return 1.0 - smooth(radius - 0.8, radius + 0.4, d) if 0 <= px <= size and 0 <= py <= size else 0.0


def text_cells(text):
    """The filled cells of a text in block letters, one blank column between letters."""
    cells = set()
    col = 0
    for ch in text:
        glyph = GLYPHS[ch]
        for r, row in enumerate(glyph):
            for c, mark in enumerate(row):
                if mark == "#":
                    cells.add((col + c, r))
        col += 6
    return cells, col - 1, 7


def block_text(text, cell, gap, colour, shadow=None):
    """A picture function of the text drawn in rounded cells; answers (w, h, pixel)."""
    cells, cols, rows = text_cells(text)
    pitch = cell + gap
    pad = 6
    w = cols * pitch - gap + 2 * pad
    h = rows * pitch - gap + 2 * pad

    def pixel(x, y):
        out = CLEAR
        for (dx, dy, tint) in ((3, 4, shadow), (0, 0, colour)):
            if tint is None:
                continue
            fx, fy = x + 0.5 - pad - dx, y + 0.5 - pad - dy
            c, r = int(fx // pitch), int(fy // pitch)
            if (c, r) in cells:
                a = rounded_cell(fx - c * pitch, fy - r * pitch, cell, cell * 0.22)
                if a > 0:
                    shade = 0.18 * ((fy - r * pitch) / cell)
                    base = mix(tint, INK_DEEP, shade) if tint is colour else tint
                    out = over(out, base[:3] + (base[3] * a,))
        return out
    return w, h, pixel


def paper(x, y):
    """Warm paper with a faint squared grid and a soft vignette."""
    nx, ny = (x + 0.5) / W - 0.5, (y + 0.5) / H - 0.5
    vignette = smooth(0.25, 0.75, math.hypot(nx * 1.1, ny * 1.3))
    base = mix(PAPER, PAPER_SHADE, vignette * 0.8)
    gx, gy = x % 32, y % 32
    if gx == 0 or gy == 0:
        base = mix(base, GRID, 0.35)
    if x % 160 == 0 or y % 160 == 0:
        base = mix(base, GRID, 0.35)
    return base


def wood_band(x, y, top, height):
    """A wooden band with a light upper edge and a shadow under it."""
    t = y - top
    if t < 0 or t >= height:
        return None
    c = grain(x, y)
    if t < 2:
        c = mix(c, (200, 150, 96, 255), 0.6)
    if t >= height - 2:
        c = mix(c, (50, 30, 14, 255), 0.6)
    return c


BAND, SHADOW = 56, 12


def title_band(top):
    """The first screen's wooden band at the top (top 0) or the bottom (top
    H - BAND) of the paper, with its soft shadow on the paper, as a strip
    laid over the loading screen's paper: the screen needs no canvas-sized
    picture of its own."""
    y0 = 0 if top == 0 else top - SHADOW

    def pixel(x, y):
        cy = y0 + y
        band = wood_band(x, cy, top, BAND)
        if band is not None:
            return band
        a = 0.12 * (1 - (cy - BAND) / SHADOW) if top == 0 else 0.12 * ((cy - y0) / SHADOW)
        return (0, 0, 0, int(round(255 * a)))
    return W, BAND + SHADOW, pixel


def spinner_sheet(frames=8, size=64):
    """Eight pencil dots on a ring; the gold one moves on and leaves a fading tail."""
    def pixel(x, y):
        f = x // size
        px, py = x % size + 0.5 - size / 2, y + 0.5 - size / 2
        out = CLEAR
        for i in range(8):
            ang = 2 * math.pi * i / 8 - math.pi / 2
            cx, cy = math.cos(ang) * size * 0.34, math.sin(ang) * size * 0.34
            age = (f - i) % 8
            r = size * (0.10 - 0.006 * age)
            d = math.hypot(px - cx, py - cy)
            a = 1.0 - smooth(r - 1, r + 0.5, d)
            if a <= 0:
                continue
            tint = GOLD if age == 0 else mix(INK, PAPER, min(0.8, age * 0.11))
            out = over(out, tint[:3] + (255 * a,))
        return out
    return frames * size, size, pixel


def board_picture(cell=36, clue_band=64, progress=1.0):
    """A 10 x 10 heart puzzle on its paper board, with clue bars in the bands;
    progress is the share of the heart's cells already filled (row order)."""
    n = len(HEART)
    size = clue_band + n * cell + 8
    filled = [(c, r) for r, row in enumerate(HEART) for c, m in enumerate(row) if m == "#"]
    shown = set(filled[: int(len(filled) * progress + 0.5)])

    def runs(line):
        out, count = [], 0
        for m in line + ".":
            if m == "#":
                count += 1
            elif count:
                out.append(count)
                count = 0
        return out

    row_clues = [runs(row) for row in HEART]
    col_clues = [runs("".join(row[c] for row in HEART)) for c in range(n)]

    def pip(clues_of, along, across, vertical):
        """Is the point on a clue bar? along: position in the board's axis,
        across: position in the band."""
        k_line = int(along // cell)
        clues = clues_of[k_line] if k_line < n else []
        for k, run in enumerate(reversed(clues)):
            centre_across = clue_band - 14 - k * 18
            centre_along = k_line * cell + cell / 2
            half = 2 + run * 1.6
            if abs(across - centre_across) < 5 and abs(along - centre_along) < half:
                return True
        return False

    def pixel(x, y):
        fx, fy = x + 0.5, y + 0.5
        # Board frame: wood around everything.
        if fx < 4 or fy < 4 or fx > size - 4 or fy > size - 4:
            return grain(x, y)
        gx, gy = fx - clue_band, fy - clue_band
        if gx < 0 or gy < 0:
            base = (236, 228, 204, 255)
            # Clue pips: one short bar per run, in the row's or column's band.
            if gx < 0 and gy >= 0 and pip(row_clues, gy, fx, False):
                return INK
            if gy < 0 and gx >= 0 and pip(col_clues, gx, fy, True):
                return INK
            return base
        c, r = int(gx // cell), int(gy // cell)
        if c >= n or r >= n:
            return PAPER
        lx, ly = gx - c * cell, gy - r * cell
        base = PAPER
        line = 1.0 if (c % 5 == 0 and lx < 2) or (r % 5 == 0 and ly < 2) else 0.0
        if lx < 1 or ly < 1:
            line = max(line, 0.6)
        if (c, r) in shown:
            a = rounded_cell(lx - 3, ly - 3, cell - 6, 5)
            base = mix(base, mix(INK, INK_DEEP, 0.2 * ly / cell), a)
        return mix(base, (120, 110, 90, 255), line * 0.7)
    return size, size, pixel


def cursor(x, y, size=32):
    """A pencil whose tip is the hot spot (upper left)."""
    px, py = x + 0.5, y + 0.5
    # Along and across the pencil's axis (45 degrees down-right).
    u = (px + py) / math.sqrt(2)
    v = (px - py) / math.sqrt(2)
    out = CLEAR
    half = 4.2
    if 0 <= u <= 36 and abs(v) <= half + 1.5:
        edge = 1.0 - smooth(half - 0.4, half + 1.2, abs(v))
        if u < 5:
            tint = INK_DEEP if u < 2.2 else (236, 206, 160, 255)
            edge = 1.0 - smooth(u * half / 5 - 0.4, u * half / 5 + 0.8, abs(v))
        elif u < 8:
            tint = (236, 206, 160, 255)
            edge = 1.0 - smooth(half * min(1, u / 7) - 0.4, half * min(1, u / 7) + 0.8, abs(v))
        elif u < 30:
            tint = mix(GOLD, (214, 160, 40, 255), 0.5 + 0.5 * (v / half))
        elif u < 33:
            tint = (170, 170, 180, 255)
        else:
            tint = (226, 120, 120, 255)
        outline = smooth(half - 1.6, half - 0.4, abs(v)) if u >= 5 else 0.0
        tint = mix(tint, INK_DEEP, outline * 0.8)
        out = tint[:3] + (255 * edge,)
    return out


def place(canvas_pixel, layers):
    """canvas_pixel with pictures (x0, y0, w, h, pixel) drawn over it."""
    def pixel(x, y):
        c = canvas_pixel(x, y)
        for (x0, y0, w, h, p) in layers:
            if x0 <= x < x0 + w and y0 <= y < y0 + h:
                c = over(c, p(x - x0, y - y0))
        return c
    return pixel


def centred(picture, cx, cy):
    w, h, p = picture
    return (cx - w // 2, cy - h // 2, w, h, p)


def main():
    # Loading screen.
    write_png(os.path.join(LOADING, "loading_background.png"), W, H, paper)
    logo = block_text("LATTIX", 18, 4, INK, shadow=(0, 0, 0, 50))
    write_png(os.path.join(LOADING, "loading_logo.png"), logo[0], logo[1], logo[2])
    sheet = spinner_sheet()
    write_png(os.path.join(LOADING, "loading_spinner.png"), sheet[0], sheet[1], sheet[2])
    # The transition: black, faded in and out by its window. The windows that
    # use it stretch it over the canvas, so a small picture holds no memory.
    write_png(os.path.join(OTHER, "fade_black.png"), 8, 8, lambda x, y: (0, 0, 0, 255))
    # First screen.
    for name, top in (("title_band_top.png", 0), ("title_band_bottom.png", H - BAND)):
        w, h, pixel = title_band(top)
        write_png(os.path.join(TITLE, name), w, h, pixel)
    solved = board_picture(cell=30, clue_band=56, progress=1.0)
    write_png(os.path.join(TITLE, "title_board.png"), solved[0], solved[1], solved[2])
    # Cursor and bars.
    write_png(os.path.join(OTHER, "gCursor.png"), 32, 32, cursor)
    write_png(os.path.join(RES, "data", "bar_tile.png"), 64, 64, lambda x, y: grain(x, y))
    # The line along the canvas's edge is drawn its picture's width wide
    # beside the canvas and its picture's height tall above and below it:
    # a square picture keeps it as thin in both orientations.
    write_png(os.path.join(RES, "data", "bar_line.png"), 4, 4, lambda x, y: WOOD_DARK)


if __name__ == "__main__":
    main()
