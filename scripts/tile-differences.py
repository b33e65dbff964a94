#!/usr/bin/env python3
"""Says how different the tiles of one guide strip are, and refuses a strip
that would show a performer nothing, or one that contradicts what the guide
says about it.

  tile-differences.py [--same I-J,...] [--claim I-J>P,I-J<P,all<P,...] NAME TILE.png TILE.png...

Prints, for every tile, its mean absolute difference from the tile before it
and from the nearest other tile, in steps of 1/255 over every colour channel;
then, for every pair of tiles, the share of pixels that changed: pixels with
a channel that moved by more than two steps (smaller moves are invisible).
Tiles are counted from 1.

Exits with status 1 when
- two tiles differ by less than one step, unless that pair is named with
  --same or claimed alike with --claim I-J<P (for a knob the guide says does
  nothing there);
- a claim does not hold: I-J>P says that at least P % of the pixels change
  between tiles I and J (the guide says the knob changes the picture there),
  I-J<P that fewer than P % do (the guide says it does not); all<P (or
  all>P) says so of every pair.
The tiles must be PNGs of one size; ffmpeg decodes them.
"""
import itertools
import re
import subprocess
import sys

from pixel_shares import changed_share

LIMIT = 1.0  # one step of an 8-bit channel: less than this is invisible
CHANGED = 2  # a pixel counts as changed when a channel moves by more than this many steps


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


def pair_of(text, tiles):
    i, _, j = text.partition("-")
    i, j = int(i) - 1, int(j) - 1  # counted from 1, as printed
    if i == j or not (0 <= i < tiles and 0 <= j < tiles):
        raise ValueError("no such pair of tiles: %s" % text)
    return frozenset((i, j))


def parse_same(text):
    """Pairs named as alike; a pair beyond the strip's tiles simply never matches."""
    pairs = set()
    for item in filter(None, text.split(",")):
        i, _, j = item.partition("-")
        pairs.add(frozenset((int(i) - 1, int(j) - 1)))  # counted from 1, as printed
    return pairs


def parse_claims(text, tiles):
    """[(pair, '>' or '<', percent, as written)] from 'I-J>P,I-J<P,all<P'."""
    claims = []
    for item in filter(None, (t.strip() for t in text.split(","))):
        found = re.fullmatch(r"(\d+-\d+|all)\s*([<>])\s*(\d+(?:\.\d+)?)", item)
        if not found:
            raise ValueError("a claim reads I-J>PERCENT, I-J<PERCENT or all<PERCENT, not '%s'" % item)
        sign, percent = found.group(2), float(found.group(3))
        if found.group(1) == "all":
            for i, j in itertools.combinations(range(tiles), 2):
                claims.append((frozenset((i, j)), sign, percent, "%d-%d%s%s" % (i + 1, j + 1, sign, found.group(3))))
        else:
            claims.append((pair_of(found.group(1), tiles), sign, percent, item))
    return claims


def holds(measured, sign, percent):
    return measured >= percent if sign == ">" else measured < percent


def main(argv):
    same_text = claim_text = ""
    while len(argv) >= 2 and argv[0] in ("--same", "--claim"):
        if argv[0] == "--same":
            same_text = argv[1]
        else:
            claim_text = argv[1]
        argv = argv[2:]
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    name, paths = argv[0], argv[1:]
    try:
        same = parse_same(same_text)
        claims = parse_claims(claim_text, len(paths))
    except ValueError as e:
        print("%s: %s" % (name, e), file=sys.stderr)
        return 2
    same |= {pair for pair, sign, _, _ in claims if sign == "<"}
    tiles = [pixels(p) for p in paths]
    diff = {}
    share = {}
    for i, j in itertools.combinations(range(len(tiles)), 2):
        diff[frozenset((i, j))] = mean_difference(tiles[i], tiles[j])
        share[frozenset((i, j))] = changed_share(tiles[i], tiles[j], CHANGED)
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
            refused.append("a performer would see no change: tiles %d and %d differ by %.2f/255" % (i + 1, j + 1, d))
    for pair, sign, percent, written in claims:
        measured = share[pair]
        if not holds(measured, sign, percent):
            refused.append("the guide's claim %s %% does not hold: %.1f %% of the pixels changed" % (written, measured))
    shares = ["%s %.1f %%" % ("-".join(str(t + 1) for t in sorted(pair)), s)
              for pair, s in sorted(share.items(), key=lambda kv: sorted(kv[0]))]
    print("%s: mean difference in 1/255: %s" % (name, "; ".join(row)))
    print("%s: pixels changed between tiles: %s" % (name, ", ".join(shares)))
    for pair, sign, percent, written in claims:
        measured = share[pair]
        verdict = "holds" if holds(measured, sign, percent) else "FAILS"
        print("%s: the guide's claim %s %%: %s (%.1f %%)" % (name, written, verdict, measured))
    if refused:
        print("%s: refused: %s" % (name, "; ".join(refused)), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
