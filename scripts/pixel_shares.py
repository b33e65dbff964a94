"""What the guide's picture scripts share: the share of pixels that changed
between two RGB frames of one size (tile-differences.py, picture-difference.py)."""


def changed_share(a, b, changed):
    """The percentage of pixels with a channel that moved by more than `changed` steps of 255."""
    if len(a) != len(b):
        raise ValueError("pictures of different sizes")
    count = len(a) // 3
    moved = 0
    for p in range(0, count * 3, 3):
        if (abs(a[p] - b[p]) > changed or abs(a[p + 1] - b[p + 1]) > changed
                or abs(a[p + 2] - b[p + 2]) > changed):
            moved += 1
    return 100.0 * moved / max(count, 1)
