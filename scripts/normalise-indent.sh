#!/usr/bin/env bash
# One indentation in every C++ source, the GLSL program texts inside them
# included: two spaces per level, no tabs at the start of a line.
#   scripts/normalise-indent.sh          rewrites each leading tab as two spaces
#   scripts/normalise-indent.sh --check  lists the lines that still start with a
#                                        tab and ends non-zero if there are any
# Only the whitespace before a line's first character changes, so programs
# compile to the same code.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mapfile -t files < <(git ls-files -- '*.h' '*.cpp')

if [[ "${1:-}" == "--check" ]]; then
  if grep -nP '^[ ]*\t' -- "${files[@]}"; then
    echo "lines above start with a tab: run scripts/normalise-indent.sh" >&2
    exit 1
  fi
  exit 0
fi

perl -pi -e 's/^([ \t]+)/(my $w = $1) =~ s{\t}{  }g; $w/e' -- "${files[@]}"
