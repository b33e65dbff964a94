#!/usr/bin/env bash
# ZYKI_JOBS, the one switch for jobs: a positive whole number is taken (leading
# zeros read as decimal), unset or empty gives the machine's cores, anything else
# stops the script with a word before it builds anything.
set -uo pipefail
root="$1"
status=0
fail() { echo "FAIL: $*"; status=1; }
jobs_of() { ZYKI_JOBS="$1" bash -c 'source "$0/scripts/lib/jobs.sh" && echo "$jobs"' "$root" 2>&1; }

for bad in abc 0 00 -1 2x " 3" 1.5 +2; do
  out=$(jobs_of "$bad") && fail "'$bad' was taken as $out"
  [[ "$out" == *"ZYKI_JOBS must be a positive whole number (got '$bad')"* ]] || fail "'$bad' said: $out"
done
for good in 1:1 08:8 16:16 "":"$(nproc)"; do
  out=$(jobs_of "${good%%:*}") || fail "'${good%%:*}' was refused: $out"
  [ "$out" = "${good##*:}" ] || fail "'${good%%:*}' gave $out, not ${good##*:}"
done
# Every script that builds or runs tests takes its jobs from the switch (itself or
# through the build helper), and names no job count of its own.
for script in "$root"/scripts/*.sh; do
  grep -qE 'cmake --build|ctest ' "$script" || continue
  grep -qE 'source .*lib/(jobs|build-targets)\.sh' "$script" || fail "${script##*/} builds without the jobs switch"
  grep -nE '\-j ?[0-9]|nproc' "$script" | grep -v '^ *[0-9]*: *#' && fail "${script##*/} sets its own job count"
done
[ $status = 0 ] && echo "jobs switch: every case as expected"
exit $status
