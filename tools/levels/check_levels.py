#!/usr/bin/env python3
"""Checks every level of the game's packs, or the level files and picture
sources given on the command line.

For each level: the cells read as the board reads them (every child of
"gElements" in order, type 100 filled, anything else empty; the count must be
columns x rows of the "settings" grid) make a puzzle with exactly one
solution that line-by-line reasoning reaches alone, so no player ever has to
guess. The clue numbers the board shows are the run lengths of the cells
(one 0 for an empty line); a level file that also carries clues ("rows" and
"columns" children of "clues", each "line" a blank-separated list) must give
the same numbers. When a picture source in tools/levels/src/ belongs to the
level, the level's cells must be that picture. The block picture of the
settings must be cells-per-block x cell size - 2 x shiftBlock on each side,
the size the board frame draws it at.

A tutorial level's steps (its pack's tutorial/<level>/*.xml files without
"_", in name order, as the game keeps them for an edition without a
postfix) are played in turn from an empty board: a step that asks for
cells opens them, each with the tool its cells need; a hint opens one
filled cell; a button or another deed opens nothing. Every step must get
its turn while the level is in play, so a step before the last must not
finish the picture (every filled cell open), and the last must be where
the level is won: it waits for the win, or its cells finish the picture.
A step is refused when its cells lie outside the grid, need both tools,
were opened by an earlier step (they can never be opened again, so the
step would never end), or come after a hint (which may have opened them),
and when a step waits for the win before the last.

Each step's arrow (the picture "arrow.png" of its window, which points up
with its tip at the middle of its top edge, placed and turned by its widget
transforms) points at what the step's English text (data/en/strings.xml)
names first: the switch, the bulb (the hint button), the X button (the
reset button) or the panel that counts errors, at their places in the
gameplay files, or the clue numbers (a "number" or a "clue": those of the
line its cells lie on, else any line's), placed as the board places them;
a step that names none of them points at the cells it asks for, or at the
board. Its tip lies at that thing (within ARROW_REACH pixels; for cells, at
the board's edge), its body off it, and it points into its middle (for
cells or numbers, the middle of one of them).

No two levels (of any pack, the tutorial's included) have the same cells:
a level whose cells an earlier one in the game's order has is refused, so a
player never solves one picture twice.

Prints one table row per level; exits 1 when any level is refused.

    python3 tools/levels/check_levels.py [Resources-folder | files...]
"""
import math
import os
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import nonogram  # noqa: E402
import tutorial_layout as layout  # noqa: E402
from tutorial_layout import png_size, resource_path  # noqa: E402

# The words by which a step's text names what its arrow points at (in any
# case): a control, the error panel or the clue numbers.
CONTROL_NAMES = (("switch", "switch"), ("bulb", "hint"), ("x button", "reset"), ("error", "errors"))
CLUE_NAMES = ("number", "clue")
# How each is called in a refusal.
TARGETS = {"switch": "the switch", "hint": "the bulb", "reset": "the X button", "errors": "the error panel",
           "clues": "the clue numbers"}
# How far from what it points at an arrow's tip may lie.
ARROW_REACH = 8.0


class Refused(Exception):
    pass


def pair(settings, name):
    text = settings.get(name)
    if text is None:
        raise Refused('settings lack "%s"' % name)
    parts = text.split()
    if len(parts) != 2:
        raise Refused('settings "%s" is not two numbers' % name)
    try:
        return int(parts[0]), int(parts[1])
    except ValueError:
        raise Refused('settings "%s" is not two integers' % name)


def read_level(path, resources):
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError) as e:
        raise Refused("cannot be read: %s" % e)
    settings = root.find("settings")
    cells = root.find("gElements")
    if settings is None or cells is None:
        raise Refused('no "settings" or "gElements"')
    columns, rows = pair(settings, "grid")
    if columns <= 0 or rows <= 0:
        raise Refused("grid of %d x %d cells" % (columns, rows))
    types = []
    for e in cells:
        text = (e.get("type") or "").strip()
        try:
            types.append(int(text) if text else 0)
        except ValueError:
            raise Refused('cell %d has type "%s"' % (len(types) + 1, text))
    if len(types) != columns * rows:
        raise Refused("%d cells for a %d x %d grid" % (len(types), columns, rows))
    grid = [[1 if types[r * columns + c] == 100 else 0 for c in range(columns)] for r in range(rows)]
    if resources is not None:
        check_block(settings, resources)
    check_clues(root, grid)
    return grid


def check_block(settings, resources):
    cw, ch = pair(settings, "elSize")
    bx, by = pair(settings, "block")
    sx, sy = pair(settings, "shiftBlock")
    block = settings.find("block")
    name = block.get("TEXTURE") if block is not None else None
    if not name:
        raise Refused('settings lack the "block" picture')
    path = resource_path(resources, name)
    if not os.path.isfile(path):
        raise Refused('block picture "%s" is missing' % name)
    w, h = png_size(path)
    want = (bx * cw - 2 * sx, by * ch - 2 * sy)
    if (w, h) != want:
        raise Refused("block picture is %d x %d, the board needs %d x %d" % (w, h, want[0], want[1]))


def check_clues(root, grid):
    given = root.find("clues")
    if given is None:
        return
    rows, cols = nonogram.clues(grid)
    for side, want in (("rows", rows), ("columns", cols)):
        element = given.find(side)
        lines = [] if element is None else element.findall("line")
        try:
            got = [[int(v) for v in (ln.text or "").split()] or [0] for ln in lines]
        except ValueError:
            raise Refused("clue %s are not numbers" % side)
        if len(got) != len(want):
            raise Refused("%d clue %s for %d" % (len(got), side, len(want)))
        for i, (g, w) in enumerate(zip(got, want)):
            if g != w:
                raise Refused("clue of %s %d is %s, the picture gives %s"
                              % (side[:-1] if side == "rows" else "column", i + 1,
                                 " ".join(map(str, g)), " ".join(map(str, w))))


def read_source(path):
    sys.path.insert(0, HERE)
    import make_levels
    try:
        return make_levels.read_picture(path)[2]
    except SystemExit as e:
        raise Refused(str(e))


def parse_cells(text):
    """The step file's "column row|column row" list."""
    cells = []
    for part in text.split("|"):
        words = part.split()
        if not words:
            continue
        try:
            column, row = int(words[0]), int(words[1]) if len(words) > 1 else 0
        except ValueError:
            raise Refused('step cells "%s" are not numbers' % text)
        cells.append((column, row))
    return cells


def read_step(path):
    """(cells or None, actions) of a step file's "finish"."""
    try:
        root = ET.parse(path).getroot()
    except (ET.ParseError, OSError) as e:
        raise Refused("step %s cannot be read: %s" % (os.path.basename(path), e))
    finish = root.find("finish")
    if finish is None:
        return None, []
    elements = finish.find("elements")
    cells = parse_cells(elements.get("value") or "") if elements is not None else None
    actions, seen = [], False
    for child in finish:
        seen = seen or child.tag == "action"
        if seen:
            actions.append(child.get("value") or "")
    return cells, actions


def step_files(folder):
    if not os.path.isdir(folder):
        return []
    return [os.path.join(folder, n) for n in sorted(os.listdir(folder))
            if n.endswith(".xml") and "_" not in n and os.path.isfile(os.path.join(folder, n))]


def check_steps(grid, files):
    """Plays the steps from an empty board; raises Refused at the first
    step that would not get its turn while the level is in play."""
    rows, columns = len(grid), len(grid[0])
    filled = sum(map(sum, grid))
    opened, hinted = set(), 0
    count = len(files)
    for index, path in enumerate(files, 1):
        step = "step %d of %d" % (index, count)
        cells, actions = read_step(path)
        last = index == count
        if "level_did_complete" in actions:
            if not last:
                raise Refused("%s waits for the win, so the steps after it never come" % step)
            return
        if cells is not None and not actions:
            outside = [c for c in cells if not (0 <= c[0] < columns and 0 <= c[1] < rows)]
            if outside:
                raise Refused("%s asks for cell %d %d outside the grid" % ((step,) + outside[0]))
            if len({grid[r][c] for c, r in cells}) > 1:
                raise Refused("%s asks to fill and to cross at once" % step)
            again = [c for c in cells if c in opened]
            if again:
                raise Refused("%s asks for cell %d %d, already opened by an earlier step" % ((step,) + again[0]))
            if cells and hinted:
                raise Refused("%s asks for cells after a hint, which may have opened them" % step)
            opened.update(cells)
        elif "use_hint" in actions:
            hinted += 1
        done = sum(grid[r][c] for c, r in opened) + hinted >= filled
        if done and not last:
            raise Refused("%s finishes the picture, so the steps after it never come" % step)
        if last and not done:
            raise Refused("the last step, %s, neither waits for the win nor finishes the picture" % step)


def read_texts(resources):
    """Key -> English text, from the strings workbook."""
    path = os.path.join(resources, "data", "en", "strings.xml")
    space = "{urn:schemas-microsoft-com:office:spreadsheet}"
    texts = {}
    for row in layout.read_xml(path).iter(space + "Row"):
        cells = [d.text or "" for d in row.iter(space + "Data")]
        if len(cells) >= 2:
            texts[cells[0]] = cells[1]
    return texts


def widget_transform(widget):
    """(x, y, angle, x scale, y scale) of a widget: its TRANSFORM, then its
    POSITION over that, as the game reads them."""
    x = y = angle = 0.0
    sx = sy = 1.0
    transform = widget.find("TRANSFORM")
    if transform is not None:
        values = layout.numbers(transform.text, 12, "a TRANSFORM")
        x, y, angle, sx, sy = values[0], values[1], values[8], values[9], values[10]
    position = widget.find("POSITION")
    if position is not None:
        x, y = layout.numbers(position.text, 2, "a POSITION")[:2]
    return x, y, angle, sx, sy


def read_arrow(path, resources):
    """(tip x, tip y, direction x, direction y, centre x, centre y, keys) of
    a step window: where its arrow's tip and centre lie on screen, the way
    it points, and the text keys of its labels in order."""
    root = ET.parse(path).getroot()
    if root.get("_typePos") != "POS_IN_PIX":
        raise Refused("its window is not placed in pixels")
    wx, wy = layout.numbers(root.get("_position"), 2, "its _position")[:2]
    keys, arrows = [], []

    # A child's place is followed through its parents' places only: the
    # arrow is refused inside a turned or scaled widget.
    def walk(widget, x, y, plain):
        dx, dy, angle, sx, sy = widget_transform(widget)
        if widget.tag == "IMAGE" and (widget.get("TEXTURE") or "").endswith("arrow.png"):
            if not plain:
                raise Refused("its arrow lies in a turned or scaled widget")
            # It points along its own y axis.
            arrows.append((x + dx, y + dy, angle, sy, widget.get("TEXTURE")))
        if widget.tag == "WLABEL" and widget.get("TEXT"):
            keys.append(widget.get("TEXT"))
        context = widget.find("CONTEXT")
        for child in (context if context is not None else []):
            walk(child, x + dx, y + dy, plain and angle == 0.0 and sx == sy == 1.0)

    gui = root.find("GUI")
    for widget in (gui if gui is not None else []):
        walk(widget, wx, wy, True)
    if len(arrows) != 1:
        raise Refused("it has %d arrows" % len(arrows))
    x, y, angle, scale, texture = arrows[0]
    half = png_size(resource_path(resources, texture))[1] / 2.0 * scale
    dx, dy = layout.direction(angle)
    return x + dx * half, y + dy * half, dx, dy, x, y, keys


def check_arrows(level_path, grid, files, resources, context):
    """Raises Refused at the first step whose arrow does not point at what
    its text names. context caches the controls' places and the texts."""
    if "controls" not in context:
        context["controls"] = layout.control_boxes(resources)
        context["texts"] = read_texts(resources)
    controls, texts = context["controls"], context["texts"]
    board = layout.Board(ET.parse(level_path).getroot().find("settings"))
    clues = layout.clue_boxes(resources, board, *nonogram.clues(grid))
    for index, path in enumerate(files, 1):
        step = "step %d of %d" % (index, len(files))
        try:
            tx, ty, dx, dy, cx, cy, keys = read_arrow(path, resources)
        except (ET.ParseError, OSError) as e:
            raise Refused("%s cannot be read: %s" % (step, e))
        except Refused as e:
            raise Refused("%s: %s" % (step, e))
        text = " ".join(texts.get(k, "") for k in keys).lower()
        named = sorted([(text.find(word), control) for word, control in CONTROL_NAMES if word in text] +
                       [(text.find(word), "clues") for word in CLUE_NAMES if word in text])
        cells = read_step(path)[0]
        if named and named[0][1] == "clues":
            what = TARGETS["clues"]
            line = layout.line_of(cells)
            at = [clues[line]] if line else list(clues.values())
            aims = at
        elif named:
            what = TARGETS[named[0][1]]
            at, aims = [controls[named[0][1]]], [controls[named[0][1]]]
        else:
            what = "its cells" if cells else "the board"
            if not cells:
                cells = [(c, r) for r in range(board.rows) for c in range(board.columns)]
            at, aims = [board.box], [board.cell(c, r) for c, r in cells]
        where = "(%d, %d)" % (round(tx), round(ty))
        if min(layout.distance_to_box(tx, ty, box) for box in at) > ARROW_REACH:
            raise Refused("%s's arrow tip at %s is not at %s" % (step, where, what))
        if any(layout.distance_to_box(cx, cy, box) == 0.0 for box in at):
            raise Refused("%s's arrow lies over %s" % (step, what))
        if not any(layout.ray_hits(tx, ty, dx, dy, layout.middle(box)) for box in aims):
            raise Refused("%s's arrow at %s points %s, past %s" % (step, where, compass(dx, dy), what))


def compass(dx, dy):
    names = ["up", "up and right", "right", "down and right", "down", "down and left", "left", "up and left"]
    return names[int(round(math.degrees(math.atan2(dx, -dy)) / 45.0)) % 8]


def check_one(label, path, resources=None, source=None, steps=(), seen=None, context=None):
    """Checks one level and prints its row; seen maps the cells of the
    levels checked before to their labels, context caches what the arrows
    are checked against."""
    steps_problem = ""
    try:
        grid = read_source(path) if path.endswith(".txt") else read_level(path, resources)
        if source is not None and os.path.isfile(source) and read_source(source) != grid:
            raise Refused("cells differ from the picture %s" % os.path.relpath(source, ROOT))
        status, detail = nonogram.check(grid)
        size = "%dx%d" % (len(grid[0]), len(grid))
    except (Refused, layout.LayoutError) as e:
        status, detail, size = "refused", str(e), "?"
    ok = status == "ok"
    if ok and seen is not None:
        cells = tuple(map(tuple, grid))
        if cells in seen:
            steps_problem = "the same cells as %s" % seen[cells]
        else:
            seen[cells] = label
    if ok and steps and not steps_problem:
        try:
            check_steps(grid, steps)
            check_arrows(path, grid, steps, resources, {} if context is None else context)
        except (Refused, layout.LayoutError) as e:
            steps_problem = "tutorial steps refused: %s" % e
    # The two verdicts are the picture's; a refused step or a repeated
    # picture is a problem of its own.
    print("%-16s %-6s %-8s %-7s %s" % (label, size, "yes" if ok else "no",
                                       "yes" if ok else ("no" if status == "not unique" else "?"),
                                       steps_problem if ok else status + (": " + detail if detail else "")))
    return ok and not steps_problem


def levels_of(resources):
    """Every level file of every pack folder, in the game's order."""
    for folder in sorted(os.listdir(resources)):
        pack = os.path.join(resources, folder)
        if not os.path.isdir(pack) or not (folder.startswith("pack") or folder.startswith("tutorial")):
            continue
        for name in sorted(os.listdir(pack)):
            if name.endswith(".xml") and os.path.isfile(os.path.join(pack, name)):
                yield folder, name


def main(args):
    print("%-16s %-6s %-8s %-7s %s" % ("level", "size", "reasoned", "unique", "problem"))
    ok, count, seen, context = True, 0, {}, {}
    if not args or (len(args) == 1 and os.path.isdir(args[0])):
        resources = args[0] if args else os.path.join(ROOT, "Resources")
        for folder, name in levels_of(resources):
            stem = name[:-4]
            source = os.path.join(HERE, "src", folder, stem + ".txt")
            steps = step_files(os.path.join(resources, folder, "tutorial", stem))
            ok &= check_one("%s.%s" % (folder, stem), os.path.join(resources, folder, name), resources, source,
                            steps, seen, context)
            count += 1
        if count == 0:
            print("no levels in %s" % resources)
            ok = False
    else:
        for path in args:
            ok &= check_one(os.path.basename(path), path, seen=seen)
            count += 1
    print("%d levels, %s" % (count, "all solvable by reasoning with one solution" if ok else "some refused"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
