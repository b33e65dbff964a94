#!/usr/bin/env python3
"""Draws one-line mutants over the plug-in's sources for scripts/mutation-sample.sh.

Every place where one of a fixed set of rules applies is a candidate; a seed
shuffles them and the first COUNT are written as blocks of the sampler's list
format (file, line, rule, text, replace, breaks). The same seed over the same
tree draws the same mutants, in the same order. Comments, string texts that
are not shader code, preprocessor lines, logging lines and the helpers of an
effect's text that the text never calls are never touched;
whatever else the compiler rejects the sampler reports as "not built".

  mutation-draw.py --seed S --count N [--root DIR] [--stats]
"""
import argparse
import os
import random
import re
import sys

# The plug-in's sources: its C++ and the shader texts held in C++ strings.
FOLDERS = ["ffgl", "pipeline", "fields", "debris", "framework", "plugin"]
SUFFIXES = (".cpp", ".h")

# Files whose string literals are shader code (everything else's strings are
# names, labels or messages, which the rules leave alone).
def is_shader_file(path):
    return path.startswith("framework/shaders/") or path == "plugin/TessaglideShader.h"

LOGGING = re.compile(r"printf|puts\(|std::cerr|std::cout|PassTimeReport|PerfLog\w*\(")
SKIP_LINE = re.compile(r"static_assert|#\s*include|#\s*pragma|\bassert\(|#version|#define|#extension|precision ")

# A parameter of a declaration: a type, then a name (then perhaps a default).
DECLARED = re.compile(r"[(,]\s*(?:(?:const|in|out|inout|highp|mediump|lowp)\s+)*[A-Za-z_][\w:<>]*[\s&*]+[&*]?[A-Za-z_]\w*\s*(?:=[^,)]*)?(?=[,)])")

# Calls whose two arguments may swap places without a change.
COMMUTATIVE = {"min", "max", "dot", "distance", "fmin", "fmax", "hypot"}

KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "catch",
            "static_cast", "reinterpret_cast", "const_cast", "dynamic_cast", "defined", "layout",
            "noexcept", "alignas", "static_assert"}

RELEASE_NAME = re.compile(r"(?i)(restore|release|delete|unbind|reset|free|clear|drop|destroy|unref|pop)")
RESTORE_ARG = re.compile(r"\b(prev\w*|saved\w*|old\w*|host\w*|orig\w*|restore\w*)\b|\bv\[|\(0\)|, 0\)")


def mask_text(text, shader):
    """One character per character of text: 'c' for C++ code, 'g' for shader
    code, ' ' for anything the rules must not touch."""
    n = len(text)
    m = [" "] * n
    i = 0
    line_start = True
    while i < n:
        ch = text[i]
        if ch == "\n":
            line_start = True
            i += 1
            continue
        if line_start and ch in " \t":
            i += 1
            continue
        if line_start and ch == "#":
            # A preprocessor line (with its continuations): skipped, but the
            # strings of a shader file's #define are shader code.
            j = i
            while j < n:
                if text[j] == "\n" and text[j - 1] != "\\":
                    break
                if text[j] == '"' and shader:
                    k = j + 1
                    while k < n and text[k] != '"':
                        k += 2 if text[k] == "\\" else 1
                    mark_shader(text, m, j + 1, k)
                    j = k + 1
                    continue
                j += 1
            i = j
            continue
        line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        raw = re.match(r'R"([^(\s]*)\(', text[i:i + 40])
        if raw and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            close = ")" + raw.group(1) + '"'
            start = i + raw.end()
            end = text.find(close, start)
            end = n if end < 0 else end
            if shader:
                mark_shader(text, m, start, end)
            i = end + len(close)
            continue
        if ch == '"':
            k = i + 1
            while k < n and text[k] != '"' and text[k] != "\n":
                k += 2 if text[k] == "\\" else 1
            if shader:
                mark_shader(text, m, i + 1, k)
            i = k + 1
            continue
        if ch == "'":
            k = i + 1
            while k < n and text[k] != "'" and text[k] != "\n":
                k += 2 if text[k] == "\\" else 1
            i = k + 1
            continue
        m[i] = "c"
        i += 1
    return m


def mark_shader(text, m, start, end):
    """Marks shader code in text[start:end], leaving out its comments, its
    preprocessor lines and escapes."""
    i = start
    at_line_start = True
    while i < end:
        ch = text[i]
        if ch == "\n" or text.startswith("\\n", i):
            at_line_start = True
            i += 1 if ch == "\n" else 2
            continue
        if at_line_start and ch in " \t":
            i += 1
            continue
        if at_line_start and ch == "#":
            while i < end and text[i] != "\n" and not text.startswith("\\n", i):
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < end and text[i] != "\n" and not text.startswith("\\n", i):
                i += 1
            continue
        if text.startswith("/*", i):
            e = text.find("*/", i + 2, end)
            i = end if e < 0 else e + 2
            continue
        if ch == "\\":
            i += 2
            continue
        m[i] = "g"
        i += 1


def ok(mask, a, b):
    return a < b and all(c != " " for c in mask[a:b])


def fmt_scaled(lit, factor):
    """The literal lit (a float, or an integer of 10 or more) scaled by factor,
    written in the same kind."""
    body = lit.rstrip("fFuUlL")
    suffix = lit[len(body):]
    if re.fullmatch(r"\d+", body):
        v = int(body)
        new = int(round(v * factor))
        if new == v:
            return None
        return str(new) + suffix
    v = float(body)
    if v == 0.0:
        return None
    for digits in (3, 4, 5, 6, 7):
        text = "%.*g" % (digits, v * factor)
        if float(text) != v:
            break
    if "e" not in text and "." not in text:
        text += ".0"
    if text.startswith("0.") and body.startswith("."):
        text = text[1:]
    return text + suffix


NUM = re.compile(r"(?<![\w.])(\d+\.\d*(?:[eE][+-]?\d+)?|\.\d+(?:[eE][+-]?\d+)?|\d+[eE][+-]?\d+|\d+)([fFuUlL]*)(?![\w.])")


def sites_in_line(line, mask, lang):
    """Yields (rule, start, end, replacement, what) for one line."""
    # A comparison's strictness.
    for mo in re.finditer(r"(?<=\s)(<=|>=|<|>)(?=\s)", line):
        a, b = mo.span(1)
        if line[a - 2:a] in ("<<", ">>") or line[b:b + 1] in "<>=" or not ok(mask, a, b):
            continue
        op = mo.group(1)
        new = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}[op]
        yield "strictness", a, b, new, f"'{op}' becomes '{new}'"
    # A sign: binary + and -, compound += and -=, a literal's unary minus.
    for mo in re.finditer(r"(?<=\s)(\+|-|\+=|-=)(?=\s)", line):
        a, b = mo.span(1)
        if not ok(mask, a, b):
            continue
        op = mo.group(1)
        new = {"+": "-", "-": "+", "+=": "-=", "-=": "+="}[op]
        yield "sign", a, b, new, f"'{op}' becomes '{new}'"
    for mo in re.finditer(r"-(?=\d|\.\d)", line):
        a = mo.start()
        before = line[:a].rstrip()
        if not ok(mask, a, a + 1):
            continue
        if before and (before[-1] in "(,=?:[{" or before.endswith("return")):
            yield "sign", a, a + 1, "", "a literal's minus dropped"
    # && and ||.
    for mo in re.finditer(r"(?<=\s)(&&|\|\|)(?=\s)", line):
        a, b = mo.span()
        if ok(mask, a, b):
            new = "||" if mo.group() == "&&" else "&&"
            yield "logic", a, b, new, f"'{mo.group()}' becomes '{new}'"
    # Numbers: an integer ±1 (an index or a count), a constant by about 10 %.
    for mo in NUM.finditer(line):
        a, b = mo.span()
        if not ok(mask, a, b):
            continue
        lit = mo.group(0)
        body = mo.group(1)
        if re.fullmatch(r"\d+", body):
            v = int(body)
            if len(body) > 1 and body.startswith("0"):
                continue  # octal-looking: leave it
            for d in (1, -1):
                if v + d >= 0:
                    yield "count", a, b, str(v + d) + mo.group(2), f"{lit} becomes {v + d}{mo.group(2)}"
            if v >= 10:
                for f in (1.1, 0.9):
                    new = fmt_scaled(lit, f)
                    if new:
                        yield "constant", a, b, new, f"{lit} becomes {new} (about 10 %)"
        else:
            for f in (1.1, 0.9):
                new = fmt_scaled(lit, f)
                if new:
                    yield "constant", a, b, new, f"{lit} becomes {new} (about 10 %)"
    # Two arguments of a call swapped (adjacent, different, on this line).
    for mo in re.finditer(r"\b([A-Za-z_][\w:]*)\s*(?:<[\w:, ]*>)?\(", line):
        name = mo.group(1).split("::")[-1]
        if name in KEYWORDS or name in COMMUTATIVE:
            continue
        open_at = mo.end() - 1
        depth, j, commas = 0, open_at, []
        while j < len(line):
            c = line[j]
            if c in "([{":
                depth += 1
            elif c in ")]}":
                depth -= 1
                if depth == 0:
                    break
            elif c == "," and depth == 1:
                commas.append(j)
            j += 1
        if j >= len(line) or not commas or not ok(mask, open_at, j + 1):
            continue
        if DECLARED.search(line[open_at:j]):
            continue  # a parameter list: its names swap nothing
        bounds = [open_at + 1] + [c + 1 for c in commas] + [j]
        parts = [line[bounds[k]:(commas[k] if k < len(commas) else j)] for k in range(len(bounds) - 1)]
        for k in range(len(parts) - 1):
            x, y = parts[k].strip(), parts[k + 1].strip()
            if not x or not y or x == y:
                continue
            a = bounds[k]
            b = commas[k + 1] if k + 1 < len(commas) else j
            lead = parts[k][:len(parts[k]) - len(parts[k].lstrip())]
            new = f"{lead}{y}, {x}"
            yield "swap", a, b, new, f"arguments {k + 1} and {k + 2} of {name} swapped"
    # Operands of - and / swapped.
    for mo in re.finditer(r"(?<![\w.\]\)])([A-Za-z_][\w.]*(?:\[\w+\])?|\d[\w.]*) ([-/]) ([A-Za-z_][\w.]*(?:\[\w+\])?|\d[\w.]*)(?![\w.(\[])", line):
        a, b = mo.span()
        if line[:a].rstrip().endswith(("*", "/", "-")) or line[b:].lstrip().startswith(("*", "/")):
            continue
        if not ok(mask, a, b) or mo.group(1) == mo.group(3):
            continue
        new = f"{mo.group(3)} {mo.group(2)} {mo.group(1)}"
        yield "swap", a, b, new, f"operands of '{mo.group(2)}' swapped"


def drop_site(line, mask):
    """A whole statement that restores or releases something, dropped."""
    stripped = line.strip()
    if not stripped.endswith(";") or stripped.count("(") != stripped.count(")"):
        return None
    lead = len(line) - len(line.lstrip())
    if not ok(mask, lead, len(line.rstrip())):
        return None
    first = re.match(r"(delete\b|[\w:.\->\[\]]+)\s*\(?", stripped)
    if not first or first.group(1) in KEYWORDS or stripped.startswith(("return", "case", "else", "}")):
        return None
    if "=" in stripped.split("(")[0]:
        return None  # an assignment with a call in it: the value matters more than the call
    callee = first.group(1)
    if stripped.startswith("delete ") or RELEASE_NAME.search(callee.split(".")[-1].split("->")[-1]):
        pass
    elif callee.startswith("gl") and RESTORE_ARG.search(stripped):
        pass
    else:
        return None
    return "drop", lead, len(line.rstrip()), "{}", f"'{stripped[:60]}' dropped"


GLSL_FUNCTION = re.compile(r"^[ \t]*(?:float|int|bool|void|[iu]?vec[234]|mat[234])\s+([A-Za-z_]\w*)\s*\(", re.M)


def dead_helper_lines(text, mask):
    """Line numbers of an effect text's helpers that the text never calls: no
    slip there can reach a picture."""
    shader_only = "".join(ch if m == "g" or ch == "\n" else " " for ch, m in zip(text, mask))
    dead = set()
    while True:  # a helper called only from dead helpers is dead too
        more = dead_pass(text, shader_only, dead)
        if not more:
            return dead
        dead |= more


def dead_pass(text, shader_only, dead):
    lines = shader_only.split("\n")
    live = "\n".join(" " if n + 1 in dead else l for n, l in enumerate(lines))
    found = set()
    for mo in GLSL_FUNCTION.finditer(shader_only):
        if text.count("\n", 0, mo.start()) + 1 in dead:
            continue
        name = mo.group(1)
        if name == "main" or len(re.findall(r"\b%s\s*\(" % re.escape(name), live)) > 1:
            continue
        open_at = shader_only.find("{", mo.end())
        depth, j = 0, open_at
        while 0 <= j < len(shader_only):
            if shader_only[j] == "{":
                depth += 1
            elif shader_only[j] == "}":
                depth -= 1
                if depth == 0:
                    break
            j += 1
        first = text.count("\n", 0, mo.start()) + 1
        last = text.count("\n", 0, j) + 1
        found.update(range(first, last + 1))
    return found


def candidates(root):
    out = []
    for folder in FOLDERS:
        for dirpath, _, files in os.walk(os.path.join(root, folder)):
            for f in sorted(files):
                if not f.endswith(SUFFIXES):
                    continue
                path = os.path.relpath(os.path.join(dirpath, f), root)
                text = open(os.path.join(root, path), encoding="utf-8").read()
                shader = is_shader_file(path)
                mask = mask_text(text, shader)
                # An effect's own text (under plugin/) may carry helpers its main
                # does not call; the shared texts' functions serve every effect.
                dead = dead_helper_lines(text, mask) if shader and path.startswith("plugin/") else set()
                pos = 0
                for number, line in enumerate(text.split("\n"), 1):
                    lmask = mask[pos:pos + len(line)]
                    pos += len(line) + 1
                    if number in dead:
                        continue
                    if not line.strip() or LOGGING.search(line) or SKIP_LINE.search(line):
                        continue
                    if all(c == " " for c in lmask):
                        continue
                    lang = "g" if "g" in lmask else "c"
                    found = list(sites_in_line(line, lmask, lang))
                    if lang == "c":
                        d = drop_site(line, lmask)
                        if d:
                            found.append(d)
                    seen = set()
                    for rule, a, b, new, what in found:
                        mutated = line[:a] + new + line[b:]
                        if mutated != line and mutated not in seen:
                            seen.add(mutated)
                            out.append((path, number, rule, line, mutated, what))
    out.sort()
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--seed", type=int, required=True)
    ap.add_argument("--count", type=int, required=True)
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    ap.add_argument("--stats", action="store_true", help="print how many candidates each folder and rule has")
    args = ap.parse_args()
    cands = candidates(args.root)
    if args.stats:
        from collections import Counter
        by = Counter((c[0].rsplit("/", 1)[0], c[2]) for c in cands)
        for (folder, rule), k in sorted(by.items()):
            print(f"{folder:20} {rule:11} {k}")
        print(f"{len(cands)} candidates")
        return 0
    # Drawn folder by folder in turn (each round in a shuffled order), so a
    # folder with many candidates, like the shader texts, does not crowd out
    # the small ones.
    rng = random.Random(args.seed)
    by_folder = {}
    for c in cands:
        by_folder.setdefault(c[0].rsplit("/", 1)[0], []).append(c)
    pools = [by_folder[k] for k in sorted(by_folder)]
    for pool in pools:
        rng.shuffle(pool)
    drawn = []
    while any(pools):
        order = [p for p in pools if p]
        rng.shuffle(order)
        for pool in order:
            drawn.append(pool.pop())
    cands = drawn
    print(f"# {min(args.count, len(cands))} of {len(cands)} candidates, seed {args.seed}")
    for path, number, rule, line, mutated, what in cands[:args.count]:
        print(f"file: {path}\nline: {number}\nrule: {rule}\ntext: {line}\nreplace: {mutated}\nbreaks: {what}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
