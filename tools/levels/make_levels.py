#!/usr/bin/env python3
"""Turns the plain-text level pictures into the game's packs.

Every tools/levels/src/<pack>/<NN>.txt is one level: a first line
"title <key> <English title>", then one line per row, one character per
cell ("#" filled, "." empty). For every pack folder this writes

  Resources/<pack>/<NN>.xml        the level file (settings and cells)
  Resources/<pack>/main/pack.xml   price and opening rules
  Resources/<pack>/main/pages.xml  the level grid, one tile per level
  Resources/<pack>/image/*.png     block background and selection squares
                                   drawn for the pack's cell size

and tools/strings/en/levels.tsv with the pack and level titles (run
tools/strings/make_strings.py afterwards). A picture that the level checker
refuses (two solutions, or one that needs guessing) stops the run. Re-running
writes the same bytes; with --check nothing is written and the run fails when
a committed file differs from what the sources make.

    python3 tools/levels/make_levels.py [--check]
"""
import filecmp
import os
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "art"))
import nonogram  # noqa: E402
from frame_art import write_png  # noqa: E402

SRC = os.path.join(HERE, "src")
RESOURCES = os.path.join(ROOT, "Resources")
STRINGS = os.path.join(ROOT, "tools", "strings", "en", "levels.tsv")

# Opening rules: the first pack is open; each later one opens when the star
# total reaches its condition (the star rule), or earlier when bought with the
# coins earned in play. A 5 x 5 level pays about 30 coins (one a filled cell,
# ten a bonus cell), a 10 x 10 one about 80, so each price is roughly what the
# pack before it earns when played through once.
PACKS = {
    "pack01": dict(title="First steps", price=0, condition=0, lock=False, bonuses=2),
    "pack02": dict(title="Garden and home", price=300, condition=30, lock=True, bonuses=3),
    "pack03": dict(title="Out and about", price=900, condition=70, lock=True, bonuses=4),
    "pack04": dict(title="Grand pictures", price=1800, condition=115, lock=True, bonuses=5),
}

CELLS_PER_BLOCK = 5
# The part of the 1024 x 768 canvas the board and its clue numbers may take:
# below the top bar, left of the in-level controls.
AREA = (24, 104, 864, 752)
MAX_CELL = 48        # a board of one block
# The cell looks (level_square.png) are drawn at the cell's size; 40 pixels,
# their own size, is the most a board of several blocks gets, so the larger
# boards keep room for their clue numbers.
MAX_CELL_BLOCKS = 40
CLUE_STEP = 22       # interval of the clue numbers (level_numbers.xml)
CLUE_FIRST = 20      # shift_first of the clue numbers
CLUE_MARGIN = 16     # half a number's width beyond the last number

# The pack tile's title: font_bold, centred, inside the cream face of the
# 240-pixel tile (tools/art/tiles_art.py: a 6-pixel rim and a 4-pixel border
# on each side) with a margin. A title too wide for that is drawn smaller,
# down to TITLE_MIN_SCALE, and beyond that split into two lines.
TITLE_FONT = os.path.join(RESOURCES, "data", "share", "font", "font_bold.xml")
TILE_WIDTH = 240
TILE_INSET = 10
TITLE_MARGIN = 14
TITLE_ROOM = TILE_WIDTH - 2 * (TILE_INSET + TITLE_MARGIN)
TITLE_MIN_SCALE = 0.8
TITLE_Y = -38

PAPER = (246, 240, 222, 255)
LINE = (222, 214, 192, 255)
EDGE = (150, 140, 118, 255)


def read_picture(path):
    with open(path, encoding="utf-8") as f:
        lines = [ln.rstrip("\n") for ln in f if ln.strip()]
    head = lines[0].split(None, 2)
    if len(head) != 3 or head[0] != "title":
        raise SystemExit("%s: first line must be 'title <key> <text>'" % path)
    rows = lines[1:]
    grid = []
    for i, row in enumerate(rows):
        if set(row) - set("#."):
            raise SystemExit("%s: row %d holds a character other than '#' or '.'" % (path, i + 1))
        grid.append([1 if ch == "#" else 0 for ch in row])
    if not grid or any(len(r) != len(grid[0]) for r in grid):
        raise SystemExit("%s: rows of unequal length" % path)
    return head[1], head[2], grid


def gap_for(cell, blocks):
    """Pixels between two blocks: none on a board of one block."""
    if blocks == 1:
        return 0
    return 3 if cell >= 30 else 2


def fit(columns, rows, row_clue_count, col_clue_count):
    """Cell size, gap between blocks and board centre: the largest cells that
    leave room for the longest clue list on each side."""
    left = CLUE_FIRST + (row_clue_count - 1) * CLUE_STEP + CLUE_MARGIN
    top = CLUE_FIRST + (col_clue_count - 1) * CLUE_STEP + CLUE_MARGIN
    aw, ah = AREA[2] - AREA[0] - left, AREA[3] - AREA[1] - top
    blocks_x = -(-columns // CELLS_PER_BLOCK)
    blocks_y = -(-rows // CELLS_PER_BLOCK)
    blocks = blocks_x * blocks_y
    cell = MAX_CELL if blocks == 1 else MAX_CELL_BLOCKS
    while cell > 8:
        gap = gap_for(cell, blocks)
        w = columns * cell + (blocks_x + 1) * gap
        h = rows * cell + (blocks_y + 1) * gap
        if w <= aw and h <= ah:
            break
        cell -= 1
    gap = gap_for(cell, blocks)
    w = blocks_x * CELLS_PER_BLOCK * cell + (blocks_x + 1) * gap
    h = blocks_y * CELLS_PER_BLOCK * cell + (blocks_y + 1) * gap
    # Centre board plus clues in the area.
    cx = AREA[0] + (AREA[2] - AREA[0] - (left + w)) // 2 + left + w // 2
    cy = AREA[1] + (AREA[3] - AREA[1] - (top + h)) // 2 + top + h // 2
    return cell, gap, (cx, cy)


def block_picture(cell, gap):
    """One block's background: paper with faint cell lines, framed by the
    gap on every side so neighbouring blocks share their border."""
    size = CELLS_PER_BLOCK * cell + 2 * gap

    def pixel(x, y):
        if min(x, y, size - 1 - x, size - 1 - y) < gap:
            return EDGE
        u, v = x - gap, y - gap
        if u % cell in (0, cell - 1) or v % cell in (0, cell - 1):
            return LINE
        return PAPER
    return size, pixel


def selection_picture(cell, colour):
    def pixel(x, y):
        edge = min(x, y, cell - 1 - x, cell - 1 - y)
        return colour + (200 if edge < 3 else 70,)
    return pixel


def read_font(path):
    """Advances and kerning pairs of a BMFont XML file."""
    return font_metrics(ET.parse(path).getroot())


def font_metrics(root):
    """Advances and kerning pairs of a BMFont document read already."""
    advance = {int(c.get("id")): int(c.get("xadvance")) for c in root.iter("char")}
    kerning = {(int(k.get("first")), int(k.get("second"))): int(k.get("amount")) for k in root.iter("kerning")}
    return advance, kerning


def text_width(text, font):
    """Width of one line as the label lays it out: advances plus kerning."""
    advance, kerning = font
    width, previous = 0, 0
    for ch in text:
        code = ord(ch)
        if code not in advance:
            continue
        width += advance[code] + kerning.get((previous, code), 0)
        previous = code
    return width


def fit_title(text, font):
    """The title's lines and the scale its label is drawn at so that every
    line fits TITLE_ROOM: one line at full size, else one line drawn
    smaller, else two lines split at the space that balances them best."""
    width = text_width(text, font)
    if width <= TITLE_ROOM:
        return [text], 1.0
    if width * TITLE_MIN_SCALE <= TITLE_ROOM:
        return [text], int(TITLE_ROOM * 100 / width) / 100.0
    words = text.split(" ")
    splits = [(" ".join(words[:i]), " ".join(words[i:])) for i in range(1, len(words))]
    if splits:
        lines = min(splits, key=lambda pair: max(text_width(line, font) for line in pair))
        widest = max(text_width(line, font) for line in lines)
        if widest <= TITLE_ROOM:
            return list(lines), 1.0
        if widest * TITLE_MIN_SCALE <= TITLE_ROOM:
            return list(lines), int(TITLE_ROOM * 100 / widest) / 100.0
    raise SystemExit("pack title %r is too long for its tile (%d pixels of room): shorten it" % (text, TITLE_ROOM))


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def level_xml(pack, title, grid, cell, gap, centre, bonuses):
    rows, columns = len(grid), len(grid[0])
    filled = sum(map(sum, grid))
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             "<!-- %s, %d x %d. Made by tools/levels/make_levels.py from "
             "tools/levels/src/%s; edit the picture there. -->" % (title, columns, rows, pack),
             "<level>",
             '  <settings elSize="%d %d" grid="%d %d" block="%d %d" shiftBlock="%d %d" position="%d %d" bonuses="%d">'
             % (cell, cell, columns, rows, CELLS_PER_BLOCK, CELLS_PER_BLOCK, -gap, -gap,
                centre[0], centre[1], min(bonuses, filled)),
             '    <block TEXTURE="%s/image block.png"><HOT_SPOT>HS_UL</HOT_SPOT></block>' % pack,
             "    <selection_yes><FILE>%s/image selection_yes.png</FILE><SIZE>%d %d</SIZE></selection_yes>"
             % (pack, cell, cell),
             "    <selection_no><FILE>%s/image selection_no.png</FILE><SIZE>%d %d</SIZE></selection_no>"
             % (pack, cell, cell),
             "  </settings>",
             "  <gElements>"]
    for row in grid:
        lines.append("    " + "".join('<e type="%d"/>' % (100 if v else 101) for v in row))
    lines += ["  </gElements>", "</level>", ""]
    return "\n".join(lines)


_TITLE_FONT = []


def title_font():
    """The tile title's font metrics, read once."""
    if not _TITLE_FONT:
        _TITLE_FONT.append(read_font(TITLE_FONT))
    return _TITLE_FONT[0]


def title_label(pack, scale, y):
    """The tile's title label; a smaller title keeps its centre."""
    head = ('<WLABEL ID="6" FONT="font_bold.xml" FONT_TEXTURE="font_bold.png" HOT_SPOT="4" '
            'FONT_COLOR="FF0A4E56" TEXT="pack_%s">' % pack)
    if scale == 1.0:
        return head + "<POSITION>0 %d</POSITION></WLABEL>" % y
    return head + "<TRANSFORM>0 %d 0 0 0 0 0 0 0 %g %g 1</TRANSFORM></WLABEL>" % (y, scale, scale)


# The closed cover's price: a coin badge (tools/art/tiles_art.py COIN_SIZE)
# and the number beside it, the pair centred under the padlock.
PRICE_Y = 34
PRICE_GAP = 4
COIN_BADGE = 24


def price_badge(rules):
    """The coin and the price of a locked pack, for its closed cover; none
    for a pack that is not sold. The label's text is the number itself (no
    string-table key is all digits, so it is drawn as it stands), written
    from the same value as the "price" param so the two cannot differ."""
    if not rules["lock"]:
        return []
    text = "%d" % rules["price"]
    left = -((COIN_BADGE + PRICE_GAP + text_width(text, title_font())) // 2)
    return [
        '            <IMAGE ID="7" TEXTURE="tile_badge_coin.png"><POSITION>%d %d</POSITION></IMAGE>'
        % (left + COIN_BADGE // 2, PRICE_Y),
        '            <WLABEL ID="10" FONT="font_bold.xml" FONT_TEXTURE="font_bold.png" HOT_SPOT="3" '
        'FONT_COLOR="FFFFFFFF" TEXT="%s"><POSITION>%d %d</POSITION></WLABEL>'
        % (text, left + COIN_BADGE + PRICE_GAP, PRICE_Y)]


def pack_xml(pack, rules):
    """The pack's description with its tile. A tutorial pack (its folder
    name begins with "tutorial") is listed on a screen that neither opens
    nor closes it, so its tile is the panel and the title alone."""
    _, scale = fit_title(rules["title"], title_font())
    tutorial = pack.startswith("tutorial")
    head = [
        '<?xml version="1.0" encoding="utf-8"?>',
        "<!-- Made by tools/levels/make_levels.py. Price in coins, condition in stars;",
        "     the title is the string-table key \"title\". -->",
        '<pack size="240 180">',
        '  <GUI>',
        '    <IMAGE ID="9" TEXTURE="tile_pack.png">',
        '      <CONTEXT>']
    if tutorial:
        widgets = ['        ' + title_label(pack, scale, -6)]
        ids = []
    else:
        # The tile: title, star score when open (gui_open 8, gui_score 4),
        # the grey cover when closed (gui_close 2), and the marker of the
        # pack to play next (3). Everything hangs in the panel's context, so
        # it draws over it. Stars open no pack here (the editions'
        # "pack_logic_stars" is 0), so the cover has no "gui_required" label
        # and shows no star count: a locked pack shows the coins it is
        # bought for, an unlocked one opens only by winning the pack before.
        widgets = [
            '        ' + title_label(pack, scale, TITLE_Y),
            '        <IMAGE ID="8" TEXTURE="tile_badge_star.png"><POSITION>-34 22</POSITION></IMAGE>',
            '        <WLABEL ID="4" FONT="font_main.xml" FONT_TEXTURE="font_main.png" HOT_SPOT="3" '
            'FONT_COLOR="FF0A4E56" TEXT=""><POSITION>-16 22</POSITION></WLABEL>',
            '        <IMAGE ID="2" TEXTURE="tile_pack_closed.png">',
            '          <CONTEXT>'] + price_badge(rules) + [
            '          </CONTEXT>',
            '        </IMAGE>',
            '        <IMAGE ID="3" TEXTURE="tile_active.png"><POSITION>96 -66</POSITION></IMAGE>']
        ids = [
            '    <param key="gui_open" value="8"/>',
            '    <param key="gui_close" value="2"/>',
            '    <param key="gui_active" value="3"/>',
            '    <param key="gui_score" value="4"/>']
    tail = [
        '      </CONTEXT>',
        '    </IMAGE>',
        '  </GUI>',
        "  <property>"] + ids + [
        # 1 and 0, not true and false: the lock is read through the
        # property's number form, in which "true" counts as 0.
        '    <param key="is_lock" value="%d"/>' % (1 if rules["lock"] else 0),
        '    <param key="price" value="%d"/>' % rules["price"],
        '    <param key="condition_to_pass" value="%d"/>' % rules["condition"],
        '    <param key="title" value="pack_%s"/>' % pack,
        # The paper the menu screens lie on, so a level shows the same table.
        '    <param key="background" value="loading_background.png"/>',
        "  </property>",
        "</pack>", ""]
    return "\n".join(head + widgets + tail)


def pages_xml(keys):
    cols = 5
    rows = max(1, -(-len(keys) // cols))
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             "<!-- The pack's level grid, one tile a level. Made by tools/levels/make_levels.py. -->",
             '<pages cols="%d" rows="%d" interval_x="24" interval_y="24" turn_type="SLIDE_HORIZONTAL" '
             'turn_offset="1024 768"' % (cols, rows),
             '       pos="90 20" slide_rect="202 160 1002 640">']
    # A level tile: the open look with its number, three stars and the
    # marker of the level to play next, or the closed look.
    for key in keys:
        lines += [
            '  <level size="128 128">',
            '    <GUI>',
            '      <IMAGE ID="2" TEXTURE="tile_level_closed.png"/>',
            '      <IMAGE ID="1" TEXTURE="tile_level_open.png">',
            '        <CONTEXT>',
            '          <WLABEL ID="4" FONT="font_big.xml" FONT_TEXTURE="font_big.png" HOT_SPOT="4" '
            'FONT_COLOR="FFFFFFFF" TEXT=""><POSITION>0 -10</POSITION></WLABEL>',
            '          <IMAGE ID="5" TEXTURE="tile_star.png"><POSITION>-30 30</POSITION></IMAGE>',
            '          <IMAGE ID="6" TEXTURE="tile_star.png"><POSITION>0 30</POSITION></IMAGE>',
            '          <IMAGE ID="7" TEXTURE="tile_star.png"><POSITION>30 30</POSITION></IMAGE>',
            '          <IMAGE ID="3" TEXTURE="tile_active.png"><POSITION>44 -44</POSITION></IMAGE>',
            '        </CONTEXT>',
            '      </IMAGE>',
            '    </GUI>',
            '    <property>',
            '      <param key="title" value="%s"/>' % key,
            '      <param key="gui_open" value="1"/>',
            '      <param key="gui_close" value="2"/>',
            '      <param key="gui_active" value="3"/>',
            '      <param key="gui_number" value="4"/>',
            '      <param key="gui_star" value="5"/>',
            '    </property>',
            '  </level>']
    lines += ["</pages>", ""]
    return "\n".join(lines)


def build(resources, strings):
    titles = []
    failed = False
    for pack in sorted(os.listdir(SRC)):
        src = os.path.join(SRC, pack)
        if not os.path.isdir(src):
            continue
        if pack not in PACKS:
            raise SystemExit("%s: no opening rules in make_levels.py" % pack)
        rules = PACKS[pack]
        pictures = []
        for name in sorted(os.listdir(src)):
            if not name.endswith(".txt"):
                continue
            key, text, grid = read_picture(os.path.join(src, name))
            status, detail = nonogram.check(grid)
            if status != "ok":
                print("%s/%s: %s %s" % (pack, name, status, detail), file=sys.stderr)
                failed = True
            pictures.append((name[:-4], key, text, grid))
        row_clues = max(len(r) for _, _, _, g in pictures for r in nonogram.clues(g)[0])
        col_clues = max(len(c) for _, _, _, g in pictures for c in nonogram.clues(g)[1])
        columns = max(len(g[0]) for _, _, _, g in pictures)
        rows = max(len(g) for _, _, _, g in pictures)
        cell, gap, centre = fit(columns, rows, row_clues, col_clues)
        out = os.path.join(resources, pack)
        for stem, key, text, grid in pictures:
            write_text(os.path.join(out, stem + ".xml"),
                       level_xml(pack, text, grid, cell, gap, centre, rules["bonuses"]))
        write_text(os.path.join(out, "main", "pack.xml"), pack_xml(pack, rules))
        write_text(os.path.join(out, "main", "pages.xml"), pages_xml([k for _, k, _, _ in pictures]))
        size, pixel = block_picture(cell, gap)
        os.makedirs(os.path.join(out, "image"), exist_ok=True)
        write_png(os.path.join(out, "image", "block.png"), size, size, pixel)
        write_png(os.path.join(out, "image", "selection_yes.png"), cell, cell,
                  selection_picture(cell, (90, 190, 90)))
        write_png(os.path.join(out, "image", "selection_no.png"), cell, cell,
                  selection_picture(cell, (200, 90, 80)))
        # Two lines travel as a backslash and "n", which make_strings.py turns
        # into a line feed.
        titles.append(("pack_" + pack, "\\n".join(fit_title(rules["title"], title_font())[0])))
        titles += [(k, t) for _, k, t, _ in pictures]
    write_text(strings, "# Pack and level titles. Made by tools/levels/make_levels.py from the\n"
               "# picture sources in tools/levels/src/; edit those, not this file.\n"
               + "".join("%s\t%s\n" % kt for kt in titles))
    if failed:
        raise SystemExit("some pictures are refused by the level checker")


def check():
    """Builds into a scratch folder and compares with the committed files."""
    with tempfile.TemporaryDirectory() as scratch:
        strings = os.path.join(scratch, "levels.tsv")
        build(scratch, strings)
        made = [(strings, STRINGS)]
        for folder, _, files in os.walk(scratch):
            for name in files:
                path = os.path.join(folder, name)
                if path != strings:
                    made.append((path, os.path.join(RESOURCES, os.path.relpath(path, scratch))))
        stale = [os.path.relpath(ours, ROOT) for new, ours in sorted(made)
                 if not os.path.isfile(ours) or not filecmp.cmp(new, ours, shallow=False)]
    for name in stale:
        print("differs from its source: %s" % name)
    return 1 if stale else 0


def main():
    if "--check" in sys.argv[1:]:
        return check()
    build(RESOURCES, STRINGS)
    return 0


if __name__ == "__main__":
    sys.exit(main())
