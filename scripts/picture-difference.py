#!/usr/bin/env python3
"""Says whether a guide picture made now matches the committed one.

  picture-difference.py COMMITTED NEW

Both are PNGs or animated GIFs. They match when they are the same bytes, or
else when they have the same size and number of frames and in every frame at
most LIMIT % of the pixels have a channel that moved by more than CHANGED
steps of 255. Prints one line: "identical", or the largest share of changed
pixels and the frame it is in. Exits with 1 when they do not match, 2 when a
file cannot be read.

Why a tolerance at all: the pictures are drawn by the software renderer, whose
arithmetic follows the processor (its vector width, fused multiply-adds), so a
value may land one step apart on another machine. The key to black and white
and the flight of a debris piece can turn such a step into a visible pixel or
a small cluster of them, and a GIF's shared palette may shift its colours by a
few steps; none of that is a change a performer could read. A knob that acts
differently changes far more of a tile than LIMIT.
"""
import json
import subprocess
import sys

from pixel_shares import changed_share

LIMIT = 1.0  # percent of a frame's pixels
CHANGED = 8  # steps of 255: finer moves are palette or rounding noise


def frames(path):
    """Width, height and the RGB bytes of every frame."""
    probe = subprocess.run(
        ["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height",
         "-of", "json", path], check=True, stdout=subprocess.PIPE)
    stream = json.loads(probe.stdout)["streams"][0]
    width, height = int(stream["width"]), int(stream["height"])
    raw = subprocess.run(
        ["ffmpeg", "-v", "error", "-i", path, "-fps_mode", "passthrough", "-f", "rawvideo",
         "-pix_fmt", "rgb24", "-"], check=True, stdout=subprocess.PIPE).stdout
    size = width * height * 3
    return width, height, [raw[i:i + size] for i in range(0, len(raw), size)]


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    committed, new = argv[1], argv[2]
    try:
        with open(committed, "rb") as f:
            old_bytes = f.read()
        with open(new, "rb") as f:
            new_bytes = f.read()
        if old_bytes == new_bytes:
            print("identical")
            return 0
        w0, h0, old = frames(committed)
        w1, h1, now = frames(new)
    except (OSError, subprocess.CalledProcessError, KeyError, IndexError, ValueError) as error:
        print(f"cannot read: {error}", file=sys.stderr)
        return 2
    if (w0, h0) != (w1, h1):
        print(f"size {w1}x{h1}, committed {w0}x{h0}")
        return 1
    if len(old) != len(now):
        print(f"{len(now)} frames, committed {len(old)}")
        return 1
    worst, where = max((changed_share(a, b, CHANGED), i) for i, (a, b) in enumerate(zip(old, now)))
    verdict = "within" if worst <= LIMIT else "beyond"
    print(f"not the same bytes: at most {worst:.2f} % of the pixels changed by more than {CHANGED}/255"
          f" (frame {where + 1} of {len(now)}), {verdict} the {LIMIT:g} % allowed")
    return 0 if worst <= LIMIT else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
