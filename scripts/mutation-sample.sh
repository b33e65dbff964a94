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
#                              [--random N --seed S [--share K/M]] [--jobs J]
#
# --filter runs only the CTest tests matching REGEX (default: every Linux
# test; the Windows tests are always left out, as is the browser test, which
# CTest does not run). --targets builds only those targets instead of all.
# --only runs the listed mutants (1-based). --jobs sets the build's and
# CTest's parallel jobs (default: ZYKI_JOBS, else the machine's cores). The
# work tree must be clean; the mutated file is restored on every way out,
# Ctrl-C included.
#
# --random N --seed S draws the mutants instead of reading a list:
# scripts/mutation-draw.py finds every place in the plug-in's sources where
# one of its rules applies (a comparison's strictness, a sign, && and ||, an
# integer +-1, a constant by about 10 %, two arguments or operands swapped, a
# restoring or releasing statement dropped) and orders them, folder by
# folder, as the seed says; the sampler tries them in that order until N have
# built. A drawn mutant that does not build is "not built", not killed. The
# drawn list is kept as BUILD/mutation-sample/random-S.list (replay some with
# --list and --only). A survivor found in scripts/mutation-equivalent.list is
# "equivalent after a look", with the reason given there. The report ends
# with a table per folder. --share K/M splits a drawn run over M work trees
# (each with its own build): this one tries every M-th mutant from the K-th
# and stops when it has built N/M of them (rounded up).
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
list="$root/scripts/mutation-sample.list"
equivalents="$root/scripts/mutation-equivalent.list"
build="$root/build"
filter=""
targets=""
only=""
random_n=""
seed=""
# shellcheck source=lib/jobs.sh
source "$root/scripts/lib/jobs.sh"
share_k=1 share_m=1
while [ $# -gt 0 ]; do
  case "$1" in
    --list) list=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --targets) targets=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --random) random_n=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --share) share_k=${2%/*} share_m=${2#*/}; shift 2 ;;
    -h|--help) sed -n '2,34p' "$0"; exit 0 ;;
    *) echo "mutation-sample: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -n "$random_n" ] || [ -n "$seed" ]; then
  [[ "$random_n" =~ ^[1-9][0-9]*$ ]] || { echo "mutation-sample: --random needs a count above 0" >&2; exit 2; }
  [[ "$seed" =~ ^[0-9]+$ ]] || { echo "mutation-sample: --random needs --seed with a whole number" >&2; exit 2; }
fi
if ! [[ "$share_k" =~ ^[1-9][0-9]*$ && "$share_m" =~ ^[1-9][0-9]*$ ]] || [ "$share_k" -gt "$share_m" ]; then
  echo "mutation-sample: --share needs K/M with 1 <= K <= M" >&2; exit 2
fi
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "mutation-sample: --jobs needs a count above 0" >&2; exit 2; }

cd "$root" || exit 2
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "mutation-sample: the work tree has changes; commit or stash them first" >&2
  exit 2
fi
[ -f "$build/CMakeCache.txt" ] || { echo "mutation-sample: configure $build first (see README)" >&2; exit 2; }

logs="$build/mutation-sample"  # one log per mutant, the baseline's and the last build's
mkdir -p "$logs"
if [ -n "$random_n" ]; then
  # Drawn with room for the ones that will not build.
  list="$logs/random-$seed.list"
  python3 "$root/scripts/mutation-draw.py" --seed "$seed" --count $((random_n * 4)) >"$list" ||
    { echo "mutation-sample: drawing the mutants failed" >&2; exit 2; }
fi
[ -f "$list" ] || { echo "mutation-sample: no list $list" >&2; exit 2; }

mutated=""  # the file changed now, restored from git on every way out
restore() {
  if [ -n "$mutated" ]; then
    git checkout -q -- "$mutated"
    mutated=""
  fi
}
# The trap may run inside a step whose output goes to a log: it speaks on the
# standard error the script started with, kept as descriptor 3.
exec 3>&2
trap 'restore' EXIT
trap 'echo "mutation-sample: interrupted; ${mutated:-nothing} restored" >&3; restore; exit 130' INT TERM HUP

build_tree() {
  if [ -n "$targets" ]; then
    # shellcheck disable=SC2086
    cmake --build "$build" -j"$jobs" --target $targets
  else
    cmake --build "$build" -j"$jobs"
  fi
}
run_tests() {
  local args=(-E 'windows|wine' --stop-on-failure --output-on-failure -j"$jobs")
  [ -n "$filter" ] && args+=(-R "$filter")
  (cd "$build" && ctest "${args[@]}")
}

# The list as NUL-separated fields: file, text, replace, what it breaks, the
# line (empty for a hand-written mutant, which is found by its unique text),
# and the reason when a look found that the mutant changes nothing seen.
mapfile -d '' fields < <(python3 "$root/scripts/mutation-list.py" "$list" "$equivalents")
[ ${#fields[@]} -gt 0 ] || { echo "mutation-sample: the list is empty or unreadable" >&2; exit 2; }

echo "== baseline: the tests must pass without any mutant"
if ! build_tree >"$logs/build.log" 2>&1; then
  echo "mutation-sample: the unmutated tree does not build ($logs/build.log)" >&2; exit 2
fi
if ! run_tests >"$logs/tests.log" 2>&1; then
  echo "mutation-sample: tests fail without any mutant ($logs/tests.log)" >&2; exit 2
fi

killed=0 survived=0 gone=0 unbuilt=0 equivalent=0 built=0 n=0
report=()
declare -A per_folder  # "folder result" -> count
folders=()
tally() {  # folder, result
  [[ " ${folders[*]} " == *" $1 "* ]] || folders+=("$1")
  per_folder["$1 $2"]=$((${per_folder["$1 $2"]:-0} + 1))
}
run_start=$(date +%s)
for ((i = 0; i < ${#fields[@]}; i += 6)); do
  n=$((n + 1))
  file=${fields[i]} text=${fields[i + 1]} replace=${fields[i + 2]} breaks=${fields[i + 3]}
  at=${fields[i + 4]} why=${fields[i + 5]}
  if [ -n "$only" ] && ! [[ ",$only," == *",$n,"* ]]; then continue; fi
  if [ $(((n - 1) % share_m)) -ne $((share_k - 1)) ]; then continue; fi
  if [ -n "$random_n" ] && [ "$built" -ge $(((random_n + share_m - 1) / share_m)) ]; then break; fi
  folder=$(dirname "$file")
  [ "$folder" = framework/shaders ] || folder=${file%%/*}
  start=$(date +%s)
  if [ -n "$at" ]; then
    # A drawn mutant: its line must still read as it did when drawn.
    count=$(python3 -c 'import sys
l = open(sys.argv[1], encoding="utf-8").read().split("\n")
n = int(sys.argv[2])
print(1 if 0 < n <= len(l) and l[n - 1] == sys.argv[3] else 0)' "$file" "$at" "$text" 2>/dev/null || echo 0)
  else
    count=$(python3 -c 'import sys; print(open(sys.argv[1], encoding="utf-8").read().count(sys.argv[2]))' "$file" "$text" 2>/dev/null || echo 0)
  fi
  if [ "$count" != 1 ]; then
    result="gone"
    [ "$count" -gt 1 ] 2>/dev/null && result="gone (text not unique: $count places)"
    gone=$((gone + 1))
  else
    mutated=$file
    python3 - "$file" "$text" "$replace" "$at" <<'PY'
import sys
path, text, replace, at = sys.argv[1:5]
s = open(path, encoding="utf-8").read()
if at:
    lines = s.split("\n")
    lines[int(at) - 1] = replace
    s = "\n".join(lines)
else:
    s = s.replace(text, replace, 1)
open(path, "w", encoding="utf-8").write(s)
PY
    log="$logs/mutant-$n.log"
    if ! build_tree >"$log" 2>&1; then
      if [ -n "$at" ]; then
        result="not built"
        unbuilt=$((unbuilt + 1))
        tally "$folder" unbuilt
      else
        result="killed (build)"
        killed=$((killed + 1)) built=$((built + 1))
        tally "$folder" killed
      fi
    elif ! run_tests >>"$log" 2>&1; then
      first=$(grep -m1 -E '\*\*\*Failed|\(Failed\)|\(Subprocess|\(SEGFAULT|\(Timeout' "$log" | sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: //; s/ +\.+.*//')
      result="killed${first:+ by $first}"
      killed=$((killed + 1)) built=$((built + 1))
      tally "$folder" killed
    elif [ -n "$why" ]; then
      result="equivalent after a look"
      equivalent=$((equivalent + 1)) built=$((built + 1))
      tally "$folder" equivalent
    else
      result="survived"
      survived=$((survived + 1)) built=$((built + 1))
      tally "$folder" survived
    fi
    restore
  fi
  line=$(printf '%2d %-42s %-34s %s (%ss)' "$n" "$file${at:+:$at}" "$result" "$breaks${why:+; $why}" $(($(date +%s) - start)))
  echo "$line"
  report+=("$line")
done

# Leave the build matching the restored tree.
build_tree >"$logs/build.log" 2>&1 || echo "mutation-sample: rebuilding the restored tree failed" >&2
echo "== $((killed + survived + equivalent + gone)) mutants: $killed killed, $survived survived," \
  "$equivalent equivalent after a look, $gone gone; $unbuilt not built (not counted)"
echo "== $(($(date +%s) - run_start)) s${seed:+, seed $seed}, at commit $(git rev-parse --short HEAD)"
if [ ${#folders[@]} -gt 0 ]; then
  printf '%-18s %7s %9s %11s %10s\n' folder killed survived equivalent "not built"
  for f in "${folders[@]}"; do
    printf '%-18s %7s %9s %11s %10s\n' "$f" "${per_folder["$f killed"]:-0}" "${per_folder["$f survived"]:-0}" \
      "${per_folder["$f equivalent"]:-0}" "${per_folder["$f unbuilt"]:-0}"
  done
fi
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "mutation-sample: the work tree is not clean after the run" >&2
  exit 2
fi
[ "$survived" -eq 0 ]
