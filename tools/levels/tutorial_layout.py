"""Where things lie on the level screen, as the game places them: the
in-level controls and the error panel that the tutorial's steps name (read
from the gameplay files of a Resources folder), a level's board and cells
(read from the level's settings) and its clue numbers (placed as the
numbers file places them, measured with their font). Boxes are (left, top,
right, bottom) in pixels of the 1024 x 768 design canvas.

Used by tools/art/tutorial_art.py, which aims each step's arrow at what the
step names, and by tools/levels/check_levels.py, which checks that it does.
"""
import math
import os
import struct
import xml.etree.ElementTree as ET

import make_levels

# The canvas the controls' place fractions are fractions of.
CANVAS = (1024, 768)
# The hint button's picture is a strip of this many frames side by side.
HINT_FRAMES = 5
# The gameplay files' keys of the controls a step may name; the error panel
# is drawn from the frame's file.
CONTROLS = {"switch": "check_mode", "hint": "hint_button", "reset": "reset_selection", "errors": "ambient"}
# Where the font registry lies, which names the clue numbers' font.
FONTS = os.path.join("data", "share", "font", "fonts.xml")


class LayoutError(Exception):
    pass


def png_size(path):
    try:
        with open(path, "rb") as f:
            head = f.read(24)
    except OSError as e:
        raise LayoutError("%s cannot be read: %s" % (path, e))
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        raise LayoutError("%s is no PNG" % path)
    return struct.unpack(">II", head[16:24])


def resource_path(resources, name, beside=None):
    """"repository file" -> the file under the Resources folder; a bare file
    name is looked for beside the file that names it."""
    repo, _, file = name.rpartition(" ")
    if repo:
        return os.path.join(resources, repo, file)
    return os.path.join(beside or resources, file)


def read_xml(path):
    try:
        return ET.parse(path).getroot()
    except (ET.ParseError, OSError) as e:
        raise LayoutError("%s cannot be read: %s" % (path, e))


def numbers(text, count, what):
    try:
        values = [float(v) for v in (text or "").split()]
    except ValueError:
        values = []
    if len(values) < count:
        raise LayoutError("%s is not %d numbers" % (what, count))
    return values


def centred(x, y, w, h):
    return (x - w / 2.0, y - h / 2.0, x + w / 2.0, y + h / 2.0)


def control_files(resources):
    """Gameplay file key -> path, from data/share/main/other/gameplay.xml."""
    root = read_xml(os.path.join(resources, "data", "share", "main", "other", "gameplay.xml"))
    return {p.get("key"): resource_path(resources, p.get("value") or "") for p in root.iter("param")}


def transform_place(element, what):
    """The place a control's TRANSFORM gives it: its fractions of the canvas
    when given, else its own position."""
    if element is None:
        raise LayoutError("%s has no TRANSFORM" % what)
    x, y = numbers(element.text, 2, what + " TRANSFORM")[:2]
    if element.get("auto_x") is not None:
        x = float(element.get("auto_x")) * CANVAS[0]
    if element.get("auto_y") is not None:
        y = float(element.get("auto_y")) * CANVAS[1]
    return x, y


def control_boxes(resources):
    """{"switch", "hint", "reset", "errors"} -> the box each control (and
    the error panel) takes on screen."""
    files = control_files(resources)
    for name, key in CONTROLS.items():
        if key not in files:
            raise LayoutError("the gameplay files name no %s (the %s)" % (key, name))
    boxes = {}
    # The switch: the widget of id 0, centred on its POSITION, as big as its body.
    path = files["check_mode"]
    switch = next((e for e in read_xml(path).iter() if e.get("ID") == "0"), None)
    if switch is None or switch.find("POSITION") is None or not switch.get("TX_PANEL"):
        raise LayoutError("%s has no switch of id 0 with a POSITION and a TX_PANEL" % path)
    x, y = numbers(switch.find("POSITION").text, 2, path + " POSITION")[:2]
    w, h = png_size(resource_path(resources, switch.get("TX_PANEL"), os.path.dirname(path)))
    boxes["switch"] = centred(x, y, w, h)
    # The hint button: one frame of its strip; the reset button (the X): its
    # sprite. Each is centred on its place.
    boxes["hint"] = sprite_box(resources, files["hint_button"], "button_sprite", HINT_FRAMES)
    boxes["reset"] = sprite_box(resources, files["reset_selection"], "sprite", 1)
    boxes["errors"] = error_panel_box(resources, files["ambient"])
    return boxes


def error_panel_box(resources, path):
    """The error panel: its background picture, its upper left corner at
    its POS."""
    panel = read_xml(path).find("error_panel")
    background = panel.find("background") if panel is not None else None
    if background is None or not background.get("TEXTURE"):
        raise LayoutError("%s has no error panel background picture" % path)
    if (background.findtext("HOT_SPOT") or "").strip() != "HS_UL":
        raise LayoutError("%s: the error panel's background is not placed by its upper left corner" % path)
    x, y = numbers(background.findtext("POS"), 2, path + " error panel POS")[:2]
    w, h = png_size(resource_path(resources, background.get("TEXTURE"), os.path.dirname(path)))
    return (x, y, x + w, y + h)


def registered_font(resources, name):
    """The font the registry names, as ((advances, kerning), line height):
    its widths are measured with make_levels.text_width, as labels are."""
    for font in read_xml(os.path.join(resources, FONTS)).iter("font"):
        if font.get("name") != name:
            continue
        path = resource_path(resources, font.get("xml") or "")
        root = read_xml(path)
        common = root.find("common")
        if common is None:
            raise LayoutError("%s has no line height" % path)
        try:
            return make_levels.font_metrics(root), float(common.get("lineHeight") or 0)
        except (TypeError, ValueError) as e:
            raise LayoutError("%s holds a glyph it cannot be measured by: %s" % (path, e))
    raise LayoutError("the font registry has no font %s" % name)


def line_of(cells):
    """("row", r) or ("column", c) when the (column, row) cells all lie on
    that one line (a row first), else None."""
    if cells and len({r for _, r in cells}) == 1:
        return ("row", cells[0][1])
    if cells and len({c for c, _ in cells}) == 1:
        return ("column", cells[0][0])
    return None


def clue_boxes(resources, board, row_clues, column_clues):
    """{("row", r) or ("column", c): the box of that line's clue numbers}.
    As the board places them: the number nearest the board on the middle of
    its line, moved by the numbers file's shift_first, each further one an
    interval further off; each centred on its place, its font's line high."""
    path = control_files(resources).get("numbers")
    if not path:
        raise LayoutError("the gameplay files name no numbers file")
    root = read_xml(path)
    boxes = {}
    for side, key, lines in (("row", "numbersLeft", row_clues), ("column", "numbersUp", column_clues)):
        element = root.find(key)
        if element is None or not element.get("font"):
            raise LayoutError("%s has no %s with a font" % (path, key))
        font, line_height = registered_font(resources, element.get("font"))
        interval = numbers(element.get("interval"), 1, "%s %s interval" % (path, key))[0]
        shift_x, shift_y = numbers(element.get("shift_first"), 2, "%s %s shift_first" % (path, key))[:2]
        for index, line in enumerate(lines):
            cell = board.cell(0, index) if side == "row" else board.cell(index, 0)
            along = (cell[1] + cell[3]) / 2.0 + shift_y if side == "row" else (cell[0] + cell[2]) / 2.0 + shift_x
            across = board.box[0] - shift_x if side == "row" else board.box[1] - shift_y
            box = None
            for number in reversed(line or [0]):
                x, y = (int(across), int(along)) if side == "row" else (int(along), int(across))
                w = make_levels.text_width(str(number), font)
                one = centred(x, y, w, line_height)
                box = one if box is None else (min(box[0], one[0]), min(box[1], one[1]),
                                               max(box[2], one[2]), max(box[3], one[3]))
                across -= interval
            boxes[(side, index)] = box
    return boxes


def sprite_box(resources, path, child, frames):
    """The box of a control's sprite: one of the frames side by side in its
    picture, at the control's place moved by the sprite's POS."""
    root = read_xml(path)
    x, y = transform_place(root.find("TRANSFORM"), path)
    sprite = root.find(child)
    if sprite is None or not sprite.get("TEXTURE"):
        raise LayoutError("%s has no %s picture" % (path, child))
    dx, dy = numbers(sprite.findtext("POS") or "0 0", 2, path + " POS")[:2]
    w, h = png_size(resource_path(resources, sprite.get("TEXTURE"), os.path.dirname(path)))
    return centred(x + dx, y + dy, w / float(frames), h)


class Board:
    """A level's cells on screen, placed as the board places them: the
    board centred on the settings' position, blocks of cells with the
    blocks' shift between them."""

    def __init__(self, settings):
        def pair(name):
            return [int(v) for v in numbers(settings.get(name), 2, 'settings "%s"' % name)[:2]]
        self.cw, self.ch = pair("elSize")
        self.columns, self.rows = pair("grid")
        bx, by = pair("block")
        self.sx, self.sy = pair("shiftBlock")
        self.bx, self.by = bx or self.columns, by or self.rows
        px, py = numbers(settings.get("position"), 2, 'settings "position"')[:2]
        blocks_x = -(-self.columns // self.bx)
        blocks_y = -(-self.rows // self.by)
        width = blocks_x * self.cw * self.bx - (blocks_x + 1) * self.sx
        height = blocks_y * self.ch * self.by - (blocks_y + 1) * self.sy
        self.left, self.top = px - width / 2.0 - self.sx, py - height / 2.0 - self.sy
        self.box = (px - width / 2.0, py - height / 2.0, px + width / 2.0, py + height / 2.0)

    def cell(self, column, row):
        x = self.left + column * self.cw - (column // self.bx) * self.sx
        y = self.top + row * self.ch - (row // self.by) * self.sy
        return (x, y, x + self.cw, y + self.ch)


def direction(angle):
    """The way an arrow turned by angle (radians, clockwise on screen, as
    the game turns a widget) points; unturned it points up."""
    return math.sin(angle), -math.cos(angle)


def angle_of(dx, dy):
    return math.atan2(dx, -dy)


def distance_to_box(x, y, box):
    ex = max(box[0] - x, 0.0, x - box[2])
    ey = max(box[1] - y, 0.0, y - box[3])
    return math.hypot(ex, ey)


def ray_hits(x, y, dx, dy, box):
    """Whether the ray from (x, y) along (dx, dy) meets the box."""
    low, high = 0.0, float("inf")
    for p, d, a, b in ((x, dx, box[0], box[2]), (y, dy, box[1], box[3])):
        if abs(d) < 1e-9:
            if not a <= p <= b:
                return False
            continue
        t1, t2 = (a - p) / d, (b - p) / d
        low, high = max(low, min(t1, t2)), min(high, max(t1, t2))
    return low <= high


def middle(box):
    """The middle half of a box: an arrow aimed there points at the thing,
    not past its corner."""
    w, h = box[2] - box[0], box[3] - box[1]
    return (box[0] + w / 4.0, box[1] + h / 4.0, box[2] - w / 4.0, box[3] - h / 4.0)
