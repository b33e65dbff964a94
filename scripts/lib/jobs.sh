# Sourced by every script that builds or runs tests (not a command of its own).
#
# ZYKI_JOBS is the one switch for how many compilers and tests run at once; it
# defaults to the machine's cores. Sourcing this sets $jobs, or stops the script
# before anything is built when the switch is not a positive whole number.
jobs="${ZYKI_JOBS:-$(nproc)}"
if ! [[ "$jobs" =~ ^[0-9]+$ ]] || [ "$((10#$jobs))" -lt 1 ]; then
  echo "${0##*/}: ZYKI_JOBS must be a positive whole number (got '$jobs')" >&2
  exit 2
fi
jobs=$((10#$jobs))
export ZYKI_JOBS="$jobs"
