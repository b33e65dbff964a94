# Sourced by the scripts that run our own programs (not a command of its own).
#
# build_targets ROOT TARGET...: builds the targets in the project's build
# folder, $BUILD_DIR or build, configuring it (RelWithDebInfo) the first time;
# sets $build to that folder and leaves the shell in ROOT, the project's folder.
# Builds with $ZYKI_JOBS jobs (scripts/lib/jobs.sh).
# shellcheck source=jobs.sh
source "$(dirname "${BASH_SOURCE[0]}")/jobs.sh"
# shellcheck source=compiler-cache.sh
source "$(dirname "${BASH_SOURCE[0]}")/compiler-cache.sh"
build_targets() {
  local project="$1"
  shift
  build="${BUILD_DIR:-build}"
  cd "$project"
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  fi
  cmake --build "$build" -j"$jobs" --target "$@" > /dev/null
}
