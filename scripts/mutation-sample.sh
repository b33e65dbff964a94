#!/usr/bin/env bash
# Puts small, plausible slips into the code one at a time and asks whether the
# Linux tests notice each. For every mutant of the list: replace its exact
# text in its file, build incrementally, run the tests, put the file back.
# A mutant is "killed" when the build or a test fails, "survived" when all
# pass, "gone" when its text is no longer in the file (the code moved on:
# update the list). Run by hand before resolving work that touches tests; it
# is not part of CI (a few minutes a mutant on two cores).
#
#   scripts/mutation-sample.sh [--list FILE] [--build DIR] [--filter REGEX]
#                              [--targets "T1 T2 ..."] [--only N[,N...]]
#
# --filter runs only the CTest tests matching REGEX (default: every Linux
# test; the Windows tests are always left out, as is the browser test, which
# CTest does not run). --targets builds only those targets instead of all.
# --only runs the listed mutants (1-based). The work tree must be clean; the
# mutated file is restored on every way out, Ctrl-C included.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
list="$root/scripts/mutation-sample.list"
build="$root/build"
filter=""
targets=""
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --list) list=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --targets) targets=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "mutation-sample: unknown argument $1" >&2; exit 2 ;;
  esac
done

cd "$root" || exit 2
# shellcheck source=lib/jobs.sh
source scripts/lib/jobs.sh
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "mutation-sample: the work tree has changes; commit or stash them first" >&2
  exit 2
fi
[ -f "$list" ] || { echo "mutation-sample: no list $list" >&2; exit 2; }
[ -f "$build/CMakeCache.txt" ] || { echo "mutation-sample: configure $build first (see README)" >&2; exit 2; }

logs="$build/mutation-sample"  # one log per mutant, the baseline's and the last build's
mkdir -p "$logs"

mutated=""  # the file changed now, restored from git on every way out
restore() {
  if [ -n "$mutated" ]; then
    git checkout -q -- "$mutated"
    mutated=""
  fi
}
trap 'restore' EXIT
trap 'echo "mutation-sample: interrupted; ${mutated:-nothing} restored" >&2; restore; exit 130' INT TERM HUP

build_tree() {
  if [ -n "$targets" ]; then
    # shellcheck disable=SC2086
    cmake --build "$build" -j"$jobs" --target $targets
  else
    cmake --build "$build" -j"$jobs"
  fi
}
run_tests() {
  local args=(-j"$jobs" -E 'windows|wine' --stop-on-failure --output-on-failure)
  [ -n "$filter" ] && args+=(-R "$filter")
  (cd "$build" && ctest "${args[@]}")
}

# The list as NUL-separated fields: file, text, replacement, what it breaks.
mapfile -d '' fields < <(python3 - "$list" <<'PY'
import sys
blocks, cur = [], {}
for raw in open(sys.argv[1], encoding="utf-8"):
    line = raw.rstrip("\n")
    if line.startswith("#"):
        continue
    if not line.strip():
        if cur: blocks.append(cur); cur = {}
        continue
    key, _, value = line.partition(": ")
    if key not in ("file", "text", "replace", "breaks"):
        sys.exit(f"mutation-sample: bad line in list: {line}")
    # \n in a text stands for a line break.
    cur[key] = value.replace("\\n", "\n")
if cur: blocks.append(cur)
for b in blocks:
    for key in ("file", "text", "replace", "breaks"):
        if key not in b: sys.exit(f"mutation-sample: a mutant lacks '{key}': {b}")
        sys.stdout.write(b[key] + "\0")
PY
)
[ ${#fields[@]} -gt 0 ] || { echo "mutation-sample: the list is empty or unreadable" >&2; exit 2; }

echo "== baseline: the tests must pass without any mutant"
if ! build_tree >"$logs/build.log" 2>&1; then
  echo "mutation-sample: the unmutated tree does not build ($logs/build.log)" >&2; exit 2
fi
if ! run_tests >"$logs/tests.log" 2>&1; then
  echo "mutation-sample: tests fail without any mutant ($logs/tests.log)" >&2; exit 2
fi

killed=0 survived=0 gone=0 n=0
report=()
for ((i = 0; i < ${#fields[@]}; i += 4)); do
  n=$((n + 1))
  file=${fields[i]} text=${fields[i + 1]} replace=${fields[i + 2]} breaks=${fields[i + 3]}
  if [ -n "$only" ] && ! [[ ",$only," == *",$n,"* ]]; then continue; fi
  start=$(date +%s)
  count=$(python3 -c 'import sys; print(open(sys.argv[1], encoding="utf-8").read().count(sys.argv[2]))' "$file" "$text" 2>/dev/null || echo 0)
  if [ "$count" != 1 ]; then
    result="gone"
    [ "$count" -gt 1 ] 2>/dev/null && result="gone (text not unique: $count places)"
    gone=$((gone + 1))
  else
    mutated=$file
    python3 - "$file" "$text" "$replace" <<'PY'
import sys
path, text, replace = sys.argv[1:4]
s = open(path, encoding="utf-8").read()
open(path, "w", encoding="utf-8").write(s.replace(text, replace, 1))
PY
    log="$logs/mutant-$n.log"
    if ! build_tree >"$log" 2>&1; then
      result="killed (build)"
      killed=$((killed + 1))
    elif ! run_tests >>"$log" 2>&1; then
      first=$(grep -m1 -E '\*\*\*Failed|\(Failed\)|\(Subprocess|\(SEGFAULT|\(Timeout' "$log" | sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: //; s/ +\.+.*//')
      result="killed${first:+ by $first}"
      killed=$((killed + 1))
    else
      result="survived"
      survived=$((survived + 1))
    fi
    restore
  fi
  line=$(printf '%2d %-42s %-34s %s (%ss)' "$n" "$file" "$result" "$breaks" $(($(date +%s) - start)))
  echo "$line"
  report+=("$line")
done

# Leave the build matching the restored tree.
build_tree >"$logs/build.log" 2>&1 || echo "mutation-sample: rebuilding the restored tree failed" >&2
echo "== $((killed + survived + gone)) mutants: $killed killed, $survived survived, $gone gone"
[ "$survived" -eq 0 ]
