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

Prints one table row per level; exits 1 when any level is refused.

    python3 tools/levels/check_levels.py [Resources-folder | files...]
"""
import os
import struct
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
import nonogram  # noqa: E402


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


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n":
        raise Refused("%s is no PNG" % path)
    return struct.unpack(">II", head[16:24])


def resource_path(resources, name):
    """"repository file" -> the file under the Resources folder."""
    repo, _, file = name.rpartition(" ")
    return os.path.join(resources, repo, file) if repo else os.path.join(resources, file)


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


def check_one(label, path, resources=None, source=None):
    try:
        grid = read_source(path) if path.endswith(".txt") else read_level(path, resources)
        if source is not None and os.path.isfile(source) and read_source(source) != grid:
            raise Refused("cells differ from the picture %s" % os.path.relpath(source, ROOT))
        status, detail = nonogram.check(grid)
        size = "%dx%d" % (len(grid[0]), len(grid))
    except Refused as e:
        status, detail, size = "refused", str(e), "?"
    ok = status == "ok"
    print("%-16s %-6s %-8s %-7s %s" % (label, size, "yes" if ok else "no",
                                       "yes" if ok else ("no" if status == "not unique" else "?"),
                                       "" if ok else status + (": " + detail if detail else "")))
    return ok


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
    ok, count = True, 0
    if not args or (len(args) == 1 and os.path.isdir(args[0])):
        resources = args[0] if args else os.path.join(ROOT, "Resources")
        for folder, name in levels_of(resources):
            stem = name[:-4]
            source = os.path.join(HERE, "src", folder, stem + ".txt")
            ok &= check_one("%s.%s" % (folder, stem), os.path.join(resources, folder, name), resources, source)
            count += 1
        if count == 0:
            print("no levels in %s" % resources)
            ok = False
    else:
        for path in args:
            ok &= check_one(os.path.basename(path), path)
            count += 1
    print("%d levels, %s" % (count, "all solvable by reasoning with one solution" if ok else "some refused"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
