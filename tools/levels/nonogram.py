"""Clue numbers, a line solver and a solution counter for nonogram grids.

A grid is a list of rows, each a list of 0 (empty) and 1 (filled). The line
solver works one row or column at a time and only writes what every
arrangement of that line's runs agrees on, so a grid it completes has
exactly one solution and a player can reach it without guessing.
"""

UNKNOWN, EMPTY, FILLED = -1, 0, 1


def runs(line):
    """The clue numbers of one line: its run lengths, [0] for an empty line
    (the board shows a single 0 for a line without filled cells)."""
    out, n = [], 0
    for v in line:
        if v:
            n += 1
        elif n:
            out.append(n)
            n = 0
    if n:
        out.append(n)
    return out or [0]


def clues(grid):
    cols = [list(c) for c in zip(*grid)]
    return [runs(r) for r in grid], [runs(c) for c in cols]


def solve_line(clue, line):
    """Every cell that all arrangements of the clue over the known cells
    agree on; None when no arrangement fits."""
    blocks = [b for b in clue if b > 0]
    n, k = len(line), len(blocks)
    # fits[i][j]: cells i.. can hold blocks j.. ; memoised over (i, j).
    can_empty = [False] * n
    can_fill = [False] * n
    memo = {}

    def free(a, b):  # cells a..b-1 may all be filled
        return all(line[t] != EMPTY for t in range(a, b))

    def fits(i, j):
        key = (i, j)
        if key in memo:
            return memo[key]
        if j == k:
            ok = all(line[t] != FILLED for t in range(i, n))
        else:
            ok = False
            b = blocks[j]
            # Leave cell i empty, or start block j at i.
            if i < n and line[i] != FILLED and fits(i + 1, j):
                ok = True
            if i + b <= n and free(i, i + b) and (i + b == n or line[i + b] != FILLED):
                if fits(min(n, i + b + 1), j + 1):
                    ok = True
        memo[key] = ok
        return ok

    if not fits(0, 0):
        return None
    # Walk every reachable state once more, marking what each choice leaves.
    seen = set()
    stack = [(0, 0)]
    while stack:
        i, j = stack.pop()
        if (i, j) in seen:
            continue
        seen.add((i, j))
        if j == k:
            for t in range(i, n):
                can_empty[t] = True
            continue
        b = blocks[j]
        if i < n and line[i] != FILLED and fits(i + 1, j):
            can_empty[i] = True
            stack.append((i + 1, j))
        if i + b <= n and free(i, i + b) and (i + b == n or line[i + b] != FILLED) \
                and fits(min(n, i + b + 1), j + 1):
            for t in range(i, i + b):
                can_fill[t] = True
            if i + b < n:
                can_empty[i + b] = True
            stack.append((min(n, i + b + 1), j + 1))
    out = list(line)
    for t in range(n):
        if can_fill[t] and not can_empty[t]:
            out[t] = FILLED
        elif can_empty[t] and not can_fill[t]:
            out[t] = EMPTY
    return out


def line_solve(row_clues, col_clues, grid=None):
    """Iterates the line solver over rows and columns to a fixed point.
    Returns (grid of -1/0/1, contradiction flag)."""
    h, w = len(row_clues), len(col_clues)
    g = [row[:] for row in grid] if grid else [[UNKNOWN] * w for _ in range(h)]
    dirty_rows, dirty_cols = set(range(h)), set(range(w))
    while dirty_rows or dirty_cols:
        for r in sorted(dirty_rows):
            new = solve_line(row_clues[r], g[r])
            if new is None:
                return g, True
            for c in range(w):
                if new[c] != g[r][c]:
                    g[r][c] = new[c]
                    dirty_cols.add(c)
        dirty_rows = set()
        for c in sorted(dirty_cols):
            col = [g[r][c] for r in range(h)]
            new = solve_line(col_clues[c], col)
            if new is None:
                return g, True
            for r in range(h):
                if new[r] != col[r]:
                    g[r][c] = new[r]
                    dirty_rows.add(r)
        dirty_cols = set()
    return g, False


def count_solutions(row_clues, col_clues, grid=None, limit=2):
    """Number of solutions, stopping at limit: line solving plus guessing."""
    g, bad = line_solve(row_clues, col_clues, grid)
    if bad:
        return 0
    for r, row in enumerate(g):
        for c, v in enumerate(row):
            if v == UNKNOWN:
                total = 0
                for guess in (FILLED, EMPTY):
                    trial = [x[:] for x in g]
                    trial[r][c] = guess
                    total += count_solutions(row_clues, col_clues, trial, limit - total)
                    if total >= limit:
                        break
                return total
    return 1


def first_stuck_line(g):
    """The first row, else the first column, that still holds unknown cells."""
    for r, row in enumerate(g):
        if UNKNOWN in row:
            return "row %d" % (r + 1)
    for c in range(len(g[0])):
        if any(row[c] == UNKNOWN for row in g):
            return "column %d" % (c + 1)
    return None


def check(grid):
    """(status, detail): "ok", "not unique" or "needs guessing"."""
    rc, cc = clues(grid)
    g, bad = line_solve(rc, cc)
    if bad:
        return "no solution", ""
    stuck = first_stuck_line(g)
    if stuck is None:
        return "ok", ""
    unknown = sum(row.count(UNKNOWN) for row in g)
    n = count_solutions(rc, cc, limit=2)
    status = "not unique" if n > 1 else "needs guessing"
    return status, "reasoning stops at %s (%d cells undecided)" % (stuck, unknown)


def undecided(grid):
    rc, cc = clues(grid)
    g, _ = line_solve(rc, cc)
    return [(r, c) for r, row in enumerate(g) for c, v in enumerate(row) if v == UNKNOWN]
