#!/usr/bin/env python3
"""Reads a mutant list for scripts/mutation-sample.sh and writes its fields
NUL-separated: file, text, replace, breaks, line, equivalence reason.

  mutation-list.py LIST EQUIVALENTS

A hand-written block has file, text, replace and breaks; its text is found by
being unique in the file, and \\n in it stands for a line break. A drawn block
(scripts/mutation-draw.py) has a line too and its text is that whole line, kept
as it is (shader strings hold a literal \\n). EQUIVALENTS holds blocks of file,
text, replace and reason: a mutant with the same file, text and replacement is
one that a look found changes nothing a host or performer can see.
"""
import os
import sys


def blocks_of(path, keys):
    blocks, cur = [], {}
    for raw in open(path, encoding="utf-8"):
        line = raw.rstrip("\n")
        if line.startswith("#"):
            continue
        if not line.strip():
            if cur:
                blocks.append(cur)
                cur = {}
            continue
        key, _, value = line.partition(": ")
        if key not in keys:
            sys.exit(f"mutation-sample: bad line in {path}: {line}")
        cur[key] = value
    if cur:
        blocks.append(cur)
    return blocks


def main():
    mutants = blocks_of(sys.argv[1], ("file", "line", "rule", "text", "replace", "breaks"))
    same = {}
    if os.path.exists(sys.argv[2]):
        for e in blocks_of(sys.argv[2], ("file", "text", "replace", "reason")):
            same[(e["file"], e["text"].strip(), e["replace"].strip())] = e["reason"]
    out = sys.stdout
    for b in mutants:
        for key in ("file", "text", "replace", "breaks"):
            if key not in b:
                sys.exit(f"mutation-sample: a mutant lacks '{key}': {b}")
        if "line" not in b:
            for key in ("text", "replace"):
                b[key] = b[key].replace("\\n", "\n")
        why = same.get((b["file"], b["text"].strip(), b["replace"].strip()), "")
        for v in (b["file"], b["text"], b["replace"], b["breaks"], b.get("line", ""), why):
            out.write(v + "\0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
