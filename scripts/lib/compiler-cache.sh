# Sourced by every script that configures a build (not a command of its own).
#
# Every CMake build of the project (native, sanitizer, Windows, web) compiles
# through ccache when it is there. Its cache lives outside the clone, so a fresh
# clone on a machine that built before (CI after a session, a second checkout)
# compiles only what changed. Paths are hashed relative to the clone and without
# the working folder, so two clones in different places share their entries.
if command -v ccache > /dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER="${CMAKE_C_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi
