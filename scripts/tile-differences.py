#!/usr/bin/env python3
"""Says how different the tiles of one guide strip are, and refuses a strip
that would show a performer nothing.

  tile-differences.py [--same I-J,...] NAME TILE.png TILE.png...

Prints, for every tile, its mean absolute difference from the tile before it
and from the nearest other tile, in steps of 1/255 over every colour channel.
Exits with status 1 when two tiles differ by less than one step, unless that
pair is named with --same, tiles counted from 1 (for a knob the guide says does nothing there).
The tiles must be PNGs of one size; ffmpeg decodes them.
"""
import itertools
import subprocess
import sys

LIMIT = 1.0  # one step of an 8-bit channel: less than this is invisible


def pixels(path):
    """The RGB bytes of a PNG."""
    probe = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
        check=True, stdout=subprocess.PIPE)
    return probe.stdout


def mean_difference(a, b):
    if len(a) != len(b):
        raise ValueError("tiles of different sizes")
    total = sum(abs(x - y) for x, y in zip(a, b))
    return total / max(len(a), 1)


def parse_same(text):
    pairs = set()
    for item in filter(None, text.split(",")):
        i, _, j = item.partition("-")
        pairs.add(frozenset((int(i) - 1, int(j) - 1)))  # counted from 1, as printed
    return pairs


def main(argv):
    same = set()
    if len(argv) >= 2 and argv[0] == "--same":
        same = parse_same(argv[1])
        argv = argv[2:]
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    name, paths = argv[0], argv[1:]
    tiles = [pixels(p) for p in paths]
    diff = {}
    for i, j in itertools.combinations(range(len(tiles)), 2):
        diff[frozenset((i, j))] = mean_difference(tiles[i], tiles[j])
    refused = []
    row = []
    for i in range(len(tiles)):
        others = [(diff[frozenset((i, j))], j) for j in range(len(tiles)) if j != i]
        nearest, k = min(others)
        before = "-" if i == 0 else "%.2f" % diff[frozenset((i - 1, i))]
        row.append("tile %d: %s from the one before, nearest %.2f (tile %d)" % (i + 1, before, nearest, k + 1))
    for pair, d in sorted(diff.items(), key=lambda kv: sorted(kv[0])):
        if d < LIMIT and pair not in same:
            i, j = sorted(pair)
            refused.append("tiles %d and %d differ by %.2f/255" % (i + 1, j + 1, d))
    print("%s: mean difference in 1/255: %s" % (name, "; ".join(row)))
    if refused:
        print("%s: refused, a performer would see no change: %s" % (name, "; ".join(refused)), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
