#!/usr/bin/env python3
"""Authoring help: for a picture the checker refuses, prints the variants
with one or two cells changed that it accepts, undecided cells tried first;
with --apply the first such variant replaces the picture.

    python3 tools/levels/suggest.py tools/levels/src/pack02/07.txt
"""
import itertools
import sys

import make_levels
import nonogram


def main(path, want=3, apply=False):
    key, text, grid = make_levels.read_picture(path)
    if nonogram.check(grid)[0] == "ok":
        print("accepted as it is")
        return
    cells = nonogram.undecided(grid)
    near = set()
    for r, c in cells:
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                if 0 <= r + dr < len(grid) and 0 <= c + dc < len(grid[0]):
                    near.add((r + dr, c + dc))
    order = cells + sorted(near - set(cells))
    found = 0
    for n in (1, 2):
        for flips in itertools.combinations(order, n):
            g = [row[:] for row in grid]
            for r, c in flips:
                g[r][c] ^= 1
            if nonogram.check(g)[0] == "ok":
                if apply:
                    with open(path, "w", encoding="utf-8") as f:
                        f.write("title %s %s\n" % (key, text))
                        f.write("".join("".join("#" if v else "." for v in row) + "\n" for row in g))
                    print("flip", ", ".join("row %d col %d" % (r + 1, c + 1) for r, c in flips))
                    return
                print("flip", ", ".join("row %d col %d" % (r + 1, c + 1) for r, c in flips))
                for row in g:
                    print("".join("#" if v else "." for v in row))
                found += 1
                if found >= want:
                    return
        if found:
            return


if __name__ == "__main__":
    main(sys.argv[-1], apply="--apply" in sys.argv)
