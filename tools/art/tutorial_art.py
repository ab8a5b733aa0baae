#!/usr/bin/env python3
"""Makes the tutorial pack: Resources/tutorial01/ with four small puzzles,
their step windows (Resources/tutorial01/tutorial/<level>/NN.xml), the step
pictures (panel, arrow, error frame) and the level pictures, and the English
texts in tools/strings/en/tutorial.tsv (run tools/strings/make_strings.py
afterwards). Every level must pass the level checker: one solution, reached
line by line, every step with its turn while the level is in play, and each
step's arrow on what its text names. The arrows are aimed from the places
of the in-level controls in the Resources folder's gameplay files and of
the boards the level files give, so moving a control and re-running moves
its arrow. Re-running writes the same bytes; with --check nothing is
written and the run fails when a committed file differs from what it makes.

    python3 tools/art/tutorial_art.py [--check] [--resources DIR] [--strings FILE]

--resources is the Resources folder whose controls are read and into which
the pack is written (Resources/ by default); --strings the texts' file.
"""
import argparse
import filecmp
import math
import os
import re
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "levels"))
from frame_art import write_png  # noqa: E402
import make_levels  # noqa: E402
import nonogram  # noqa: E402
import tutorial_layout as layout  # noqa: E402

PACK = "tutorial01"
RESOURCES = os.path.join(ROOT, "Resources")
STRINGS = os.path.join(ROOT, "tools", "strings", "en", "tutorial.tsv")

# The game's palette: warm light paper, deep teal, coral accents.
PAPER = (246, 240, 222)
TEAL = (10, 78, 86)
CORAL = (206, 86, 68)

# A step that takes a move back flashes its frame: from its resting colour
# to the alarm and back (0xAARRGGBB, the vertex colours of a white frame).
# The frame stays after the flash, so it rests in a faint teal, the panel's
# own ink: the step does not look failed while the player goes on.
FRAME_REST = "0x660A4E56"
FRAME_ALARM = "0xFFCE5644"
WHITE = (255, 255, 255)

# Where a step sits: below the board, clear of the clue numbers and the
# in-level controls on the right.
PANEL_W, PANEL_H = 560, 132
PANEL_POS = (484, 686)

# The arrow picture points up, its tip at the middle of its top edge; each
# step turns it towards what it points at and leaves this much room between
# the tip and that.
ARROW_W, ARROW_H = 28, 40
ARROW_GAP = 4

# Each level: picture rows ("#" filled) and its steps. A step is (text key,
# English text, finish element content or None, kind: "next" or "start" for
# a step with that button, else "", aim). A "\n" in a text is where its two
# lines part. Every step before a level's last leaves the picture unfinished,
# so each one has its turn while the level is in play; the last one is where
# the level is won (tools/levels/check_levels.py holds the steps to that).
# The aim is what the step's arrow points at: a control the text names
# ("switch", "hint" for the bulb, "reset" for the X button, "errors" for the
# panel that counts them), "clues" for the clue numbers of the line the
# step's cells lie on (else of the middle row), cells ("column row|..."),
# or None for the cells the step asks for, else the board.
# Each lesson has a picture of its own: the checker refuses a level whose
# cells another level has, so a new player never solves one picture twice.
LEVELS = [
    ("01", ["..#..", ".###.", "#####", ".###.", "..#.."], [
        ("tut_01_1", "Welcome! Each number by a row or a column is\na run of that many filled cells in that line.",
         None, "next", "clues"),
        ("tut_01_2", "The fill tool is on. The middle row says 5:\nall five are filled. Drag along the whole row.",
         '<elements value="0 2|1 2|2 2|3 2|4 2"/>', "", None),
        ("tut_01_3", "The middle column's 5 is full too:\ndrag along it to fill the rest of it.",
         '<elements value="2 0|2 1|2 3|2 4"/>', "", None),
        ("tut_01_4", "The 1s are met, so each 3 sits in the middle.\nFill the four cells left to finish the diamond.",
         '<action value="level_did_complete"/>', "", None),
    ]),
    ("02", ["#####", "#...#", "#.#.#", "#...#", "#####"], [
        ("tut_02_1", "Each 5 is a full line:\nfill the four sides of the border.",
         '<elements value="0 0|1 0|2 0|3 0|4 0|0 4|1 4|2 4|3 4|4 4|0 1|0 2|0 3|4 1|4 2|4 3"/>', "", None),
        ("tut_02_2", "Row 2 says 1 1: its two ends, so its middle is\nempty. Flip the switch to the cross, cross it.",
         '<elements value="1 1|2 1|3 1"/>', "", "switch"),
        ("tut_02_3", "Flip the switch back to fill. Row 3's 1 1 1 is\nits ends and its centre: fill the centre.",
         '<action value="level_did_complete"/>', "", "switch"),
    ]),
    ("03", ["#####", "..#..", "..#..", ".###.", "##.##"], [
        ("tut_03_1", "Read the clues: the 5 beside the top row says\nall five of its cells are filled. Fill them.",
         '<elements value="0 0|1 0|2 0|3 0|4 0"/>', "", "clues"),
        ("tut_03_2", "In the game this panel counts errors, cells\nopened with the wrong tool: too many lose.",
         None, "next", "errors"),
        ("tut_03_3", "Column 3's 4 covers its middle three either way.\nFill them. The tutorial takes wrong moves back.",
         '<elements value="2 1|2 2|2 3"/>', "", None),
        ("tut_03_4", "Row 5's 2 2 needs a gap: it fits one way only.\nFill it and the rest to finish the picture.",
         '<action value="level_did_complete"/>', "", "0 4|1 4|3 4|4 4"),
    ]),
    ("04", ["..#..", "#####", ".###.", ".#.#.", "#...#"], [
        ("tut_04_1", "Stuck? Press the bulb: a hint fills\none cell of the picture for you.",
         '<action value="use_hint"/>', "", "hint"),
        ("tut_04_2", "Drag from a cell onto the X button and let go:\nthe selection is dropped and nothing opens.",
         '<action value="use_reset"/>', "", "reset"),
        ("tut_04_3", "Finish the star, or leave the\ntutorial and start the game.",
         '<action value="level_did_complete"/>', "start", None),
    ]),
]

# What a step blocks while it is shown. A step that waits for its button
# takes no move on the board; one that asks for cells takes moves on those
# cells only; neither lets the hint open a cell (a hint could open a cell a
# later step asks for, which could then never be opened, or finish the
# picture before the last step). Steps that wait for a deed block nothing.
UNBLOCK_ALL = ["gameplay::process::is_block::false", "gameplay::control::hint::is_block::false"]


def step_messages(finish):
    """(start messages, end messages) of a step with that finish content."""
    if finish and "<action" in finish:
        return [], []
    start = ["gameplay::process::is_block::true", "gameplay::control::hint::is_block::true"]
    cells = re.search(r'<elements value="([^"]*)"', finish or "")
    if cells:
        start.append("gameplay::process::block::%s::false" % cells.group(1))
    return start, UNBLOCK_ALL


EXTRA = [
    ("tut_btn_next", "Next"),
    ("tut_btn_start", "Start game"),
    ("pack_" + PACK, "Tutorial"),
    ("level_tutorial01_01", "Filling"),
    ("level_tutorial01_02", "Crossing"),
    ("level_tutorial01_03", "Clues"),
    ("level_tutorial01_04", "Hints"),
]


def rounded_panel(w, h, radius, fill, edge):
    def pixel(x, y):
        cx = min(max(x, radius), w - 1 - radius)
        cy = min(max(y, radius), h - 1 - radius)
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        if d > radius:
            return (0, 0, 0, 0)
        if d > radius - 4 or x < 4 or y < 4 or x >= w - 4 or y >= h - 4:
            return edge + (255,)
        return fill + (240,)
    return pixel


def frame(w, h, thick, colour):
    def pixel(x, y):
        if x < thick or y < thick or x >= w - thick or y >= h - thick:
            return colour + (255,)
        return (0, 0, 0, 0)
    return pixel


def arrow(w, h, colour):
    # Points up: a triangle over a shaft.
    def pixel(x, y):
        half = w / 2.0
        if y < h * 0.5:
            if abs(x + 0.5 - half) <= (y + 1) * half / (h * 0.5):
                return colour + (255,)
        elif abs(x + 0.5 - half) <= w * 0.18:
            return colour + (255,)
        return (0, 0, 0, 0)
    return pixel


def parse_cells(text):
    return [tuple(int(v) for v in pair.split()) for pair in text.split("|") if pair.strip()]


def arrow_place(aim, finish, board, controls, clues):
    """(x, y, angle): where the step's arrow sits, its centre from the
    panel's centre, and how far it is turned (radians, clockwise). A control
    is pointed at from the panel's side; a row of cells from the right of the
    board, along the row; a column, or the board, from below; a row's clue
    numbers from their left, a column's from above."""
    found = re.search(r'<elements value="([^"]*)"', finish or "")
    asked = parse_cells(found.group(1)) if found else []
    if aim == "clues":
        line = layout.line_of(asked) or ("row", board.rows // 2)
        box = clues[line]
        if line[0] == "row":
            dx, dy, tip = 1.0, 0.0, (box[0] - ARROW_GAP, (box[1] + box[3]) / 2.0)
        else:
            dx, dy, tip = 0.0, 1.0, ((box[0] + box[2]) / 2.0, box[1] - ARROW_GAP)
    elif aim in controls:
        box = controls[aim]
        cx, cy = (box[0] + box[2]) / 2.0, (box[1] + box[3]) / 2.0
        length = math.hypot(cx - PANEL_POS[0], cy - PANEL_POS[1])
        dx, dy = (cx - PANEL_POS[0]) / length, (cy - PANEL_POS[1]) / length
        # From the control's centre back along the way in to its edge.
        reach = min((box[2] - box[0]) / 2.0 / abs(dx) if dx else float("inf"),
                    (box[3] - box[1]) / 2.0 / abs(dy) if dy else float("inf"))
        tip = (cx - dx * (reach + ARROW_GAP), cy - dy * (reach + ARROW_GAP))
    else:
        cells = parse_cells(aim) if aim else asked
        left, top, right, bottom = board.box
        if cells and len({c for c, _ in cells}) == 1:
            box = board.cell(*cells[0])
            dx, dy, tip = 0.0, -1.0, ((box[0] + box[2]) / 2.0, bottom + ARROW_GAP)
        elif cells and len({r for _, r in cells}) == 1:
            box = board.cell(*cells[0])
            dx, dy, tip = -1.0, 0.0, (right + ARROW_GAP, (box[1] + box[3]) / 2.0)
        else:
            dx, dy, tip = 0.0, -1.0, ((left + right) / 2.0, bottom + ARROW_GAP)
    x = tip[0] - dx * ARROW_H / 2.0 - PANEL_POS[0]
    y = tip[1] - dy * ARROW_H / 2.0 - PANEL_POS[1]
    return int(round(x)), int(round(y)), round(layout.angle_of(dx, dy), 4)


def step_xml(level, index, key, finish, kind, two_lines, arrow):
    img = PACK + "/image "
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             "<!-- Tutorial step %d of level %s. Made by tools/art/tutorial_art.py. -->" % (index + 1, level),
             '<window _type="TWindow_TutorialStep" _name="Tutorial_%s_%02d" _typeOpen="SH_FADE" _typeClose="SH_FADE" '
             '_timeShow="0.25" _timeHide="0.15" _typePos="POS_IN_PIX" _position="%d %d" layer="30">'
             % (level, index + 1, PANEL_POS[0], PANEL_POS[1]),
             "\t<GUI>",
             '\t\t<IMAGE ID="20" TEXTURE="%spanel.png">' % img,
             "\t\t\t<CONTEXT>",
             '\t\t\t\t<WLABEL ID="2" FONT="font_main.xml" FONT_TEXTURE="font_main.png" TEXT="%s" '
             'FONT_COLOR="FF0A4E56"><POSITION>0 %d</POSITION></WLABEL>' % (key, -42 if two_lines else -30),
             '\t\t\t\t<IMAGE ID="7" TEXTURE="%sarrow.png"><TRANSFORM>%d %d 0 0 0 0 0 0 %s 1 1 1</TRANSFORM></IMAGE>'
             % ((img,) + arrow[:2] + ("%g" % arrow[2],))]
    if two_lines:
        lines.append('\t\t\t\t<WLABEL ID="4" FONT="font_main.xml" FONT_TEXTURE="font_main.png" TEXT="%s_2" '
                     'FONT_COLOR="FF0A4E56"><POSITION>0 -16</POSITION></WLABEL>' % key)
    # A step that asks for something takes back a move it does not allow:
    # its frame flashes then.
    if finish:
        lines.append('\t\t\t\t<IMAGE ID="9" TEXTURE="%serror.png"><POSITION>0 0</POSITION></IMAGE>' % img)
    if kind in ("next", "start"):
        label = "tut_btn_next" if kind == "next" else "tut_btn_start"
        lines += ['\t\t\t\t<BUTTON5 ID="%d" TEXTURE="menu_button_small.png"><POSITION>0 30</POSITION>'
                  % (1 if kind == "next" else 3),
                  "\t\t\t\t\t<CONTEXT>",
                  '\t\t\t\t\t\t<WLABEL ID="21" FONT="font_bold.xml" FONT_TEXTURE="font_bold.png" TEXT="%s" '
                  'FONT_COLOR="FFFFFFFF"><POSITION>0 -2</POSITION></WLABEL>' % label,
                  "\t\t\t\t\t</CONTEXT>",
                  "\t\t\t\t</BUTTON5>"]
    lines += ["\t\t\t</CONTEXT>", "\t\t</IMAGE>", "\t</GUI>"]
    for element, messages in zip(("messages_start", "messages_end"), step_messages(finish)):
        if messages:
            lines.append("\t<%s>" % element)
            lines += ['\t\t<message value="%s"/>' % m for m in messages]
            lines.append("\t</%s>" % element)
    if finish:
        lines.append("\t<finish>%s</finish>" % finish)
    lines.append("\t<settings>")
    lines.append('\t\t<param key="button_next" value="1"/>')
    lines.append('\t\t<param key="button_start_game" value="3"/>')
    if finish:
        lines += ['\t\t<param key="error_time" value="0.25"/>',
                  '\t\t<param key="error_color_start" value="%s"/>' % FRAME_REST,
                  '\t\t<param key="error_color_end" value="%s"/>' % FRAME_ALARM,
                  '\t\t<param key="error_id" value="9"/>']
    lines += ["\t</settings>", "</window>", ""]
    return "\n".join(lines)


def split_text(key, text, width=46):
    """The step's text as two lines (keys "k" and "k_2"), broken at its
    "\\n", or else at the blank nearest the middle when it is too long for
    one."""
    if "\n" in text:
        first, second = text.split("\n", 1)
        if max(len(first), len(second)) > width + 8:
            raise SystemExit("step text too long for the panel: " + key)
        return [(key, first), (key + "_2", second)]
    if len(text) <= width:
        return [(key, text)]
    middle = len(text) // 2
    blanks = [i for i, c in enumerate(text) if c == " "]
    cut = min(blanks, key=lambda i: abs(i - middle))
    first, second = text[:cut], text[cut + 1:]
    if max(len(first), len(second)) > width + 8:
        raise SystemExit("step text too long for the panel: " + key)
    return [(key, first), (key + "_2", second)]


def build(resources, strings, into=None):
    """Writes the pack into the Resources folder (or the folder into), its
    arrows aimed at the Resources folder's controls, and the texts into the
    strings file."""
    out = os.path.join(into or resources, PACK)
    try:
        controls = layout.control_boxes(resources)
    except layout.LayoutError as e:
        raise SystemExit("the controls' places: %s" % e)
    texts = []
    grids = []
    for stem, rows, steps in LEVELS:
        grid = [[1 if c == "#" else 0 for c in r] for r in rows]
        status, detail = nonogram.check(grid)
        if status != "ok":
            raise SystemExit("tutorial level %s: %s %s" % (stem, status, detail))
        grids.append((stem, grid))
    row_clues = max(len(r) for _, g in grids for r in nonogram.clues(g)[0])
    col_clues = max(len(c) for _, g in grids for c in nonogram.clues(g)[1])
    cell, gap, centre = make_levels.fit(5, 5, row_clues, col_clues)
    # Lift the boards so the step panel below stays clear of them.
    centre = (centre[0], min(centre[1], 400))
    for (stem, rows, steps), (_, grid) in zip(LEVELS, grids):
        level = (make_levels.level_xml(PACK, "Tutorial " + stem, grid, cell, gap, centre, 0)
                 .replace("tools/levels/make_levels.py from tools/levels/src/" + PACK +
                          "; edit the picture there", "tools/art/tutorial_art.py"))
        make_levels.write_text(os.path.join(out, stem + ".xml"), level)
        # The board as the game places it from the level file just made.
        board = layout.Board(ET.fromstring(level.split("\n", 1)[1]).find("settings"))
        try:
            clues = layout.clue_boxes(resources, board, *nonogram.clues(grid))
        except layout.LayoutError as e:
            raise SystemExit("the clue numbers' places: %s" % e)
        folder = os.path.join(out, "tutorial", stem)
        for i, (key, text, finish, kind, aim) in enumerate(steps):
            lines = split_text(key, text)
            make_levels.write_text(os.path.join(folder, "%02d.xml" % (i + 1)),
                                   step_xml(stem, i, key, finish, kind, len(lines) == 2,
                                            arrow_place(aim, finish, board, controls, clues)))
            texts += lines
    rules = dict(title="Tutorial", price=0, condition=0, lock=False, bonuses=0)
    make_levels.write_text(os.path.join(out, "main", "pack.xml"), make_levels.pack_xml(PACK, rules)
                           .replace("tools/levels/make_levels.py", "tools/art/tutorial_art.py"))
    make_levels.write_text(os.path.join(out, "main", "pages.xml"),
                           make_levels.pages_xml(["level_%s_%s" % (PACK, s) for s, _, _ in LEVELS])
                           .replace("tools/levels/make_levels.py", "tools/art/tutorial_art.py"))
    image = os.path.join(out, "image")
    os.makedirs(image, exist_ok=True)
    size, pixel = make_levels.block_picture(cell, gap)
    write_png(os.path.join(image, "block.png"), size, size, pixel)
    write_png(os.path.join(image, "selection_yes.png"), cell, cell, make_levels.selection_picture(cell, (90, 190, 90)))
    write_png(os.path.join(image, "selection_no.png"), cell, cell, make_levels.selection_picture(cell, CORAL))
    write_png(os.path.join(image, "panel.png"), PANEL_W, PANEL_H, rounded_panel(PANEL_W, PANEL_H, 18, PAPER, TEAL))
    write_png(os.path.join(image, "arrow.png"), ARROW_W, ARROW_H, arrow(ARROW_W, ARROW_H, CORAL))
    write_png(os.path.join(image, "error.png"), PANEL_W - 8, PANEL_H - 8, frame(PANEL_W - 8, PANEL_H - 8, 6, WHITE))
    make_levels.write_text(strings, "# The tutorial's texts. Made by tools/art/tutorial_art.py; edit them there.\n"
                           + "".join("%s\t%s\n" % kt for kt in texts + EXTRA))


def check(resources, strings):
    """Builds from the controls of the Resources folder into a scratch
    folder and compares with its committed pack and texts: a file that
    differs, is missing, or is left over from an older build fails."""
    with tempfile.TemporaryDirectory() as scratch:
        made_strings = os.path.join(scratch, "tutorial.tsv")
        build(resources, made_strings, scratch)
        pairs = [(made_strings, strings)]
        made = set()
        for folder, _, files in os.walk(os.path.join(scratch, PACK)):
            for name in files:
                rel = os.path.relpath(os.path.join(folder, name), scratch)
                made.add(rel)
                pairs.append((os.path.join(scratch, rel), os.path.join(resources, rel)))
        stale = [ours for new, ours in pairs
                 if not os.path.isfile(ours) or not filecmp.cmp(new, ours, shallow=False)]
        for folder, _, files in os.walk(os.path.join(resources, PACK)):
            for name in files:
                rel = os.path.relpath(os.path.join(folder, name), resources)
                if rel not in made:
                    stale.append(os.path.join(resources, rel))
    for path in sorted(stale):
        print("differs from what tools/art/tutorial_art.py makes: %s" % path)
    return 1 if stale else 0


def main(args):
    parser = argparse.ArgumentParser(description="Makes the tutorial pack.")
    parser.add_argument("--check", action="store_true", help="write nothing; fail when a committed file differs")
    parser.add_argument("--resources", default=RESOURCES, help="the Resources folder (controls in, pack out)")
    parser.add_argument("--strings", default=STRINGS, help="the English texts' file")
    options = parser.parse_args(args)
    if options.check:
        return check(options.resources, options.strings)
    build(options.resources, options.strings)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
