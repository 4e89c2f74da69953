#!/usr/bin/env bash
# Configures and builds one preset quietly: one progress line while it builds, and in full what
# the compiler or CMake report (errors, warnings). `scripts/build.sh PRESET [TARGET...]` builds the
# targets named (all of the preset's when none is); JOBS sets the parallel jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:?preset}
shift
jobs=${JOBS:-$(nproc)}

log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --preset "$preset" >"$log" 2>&1; then
  cat "$log" >&2
  echo "build: configuring the $preset preset failed" >&2
  exit 1
fi
# What CMake warns about at configure time is shown even when it succeeds.
sed -n '/^CMake Warning/,/^$/p' "$log" >&2

targets=()
for t in "$@"; do targets+=(--target "$t"); done

# Ninja prints one "[done/total] what" line per step when its output is not a terminal; those lines
# become a single line that is rewritten in place (on a terminal) or are dropped (in a log), and
# everything else passes through unchanged.
tty=0
[ -t 1 ] && tty=1
set +e
cmake --build --preset "$preset" -j "$jobs" "${targets[@]}" 2>&1 | awk -v tty="$tty" -v preset="$preset" '
  /^\[[0-9]+\/[0-9]+\] / {
    if (tty) { line = substr($0, 1, 100); printf "\r\033[K%s", line; fflush(); pending = 1 }
    next
  }
  /^ninja: no work to do\.$/ { next }
  {
    if (pending) { printf "\r\033[K"; pending = 0 }
    print; fflush()
  }
  END { if (pending) printf "\r\033[K"; fflush() }'
rc=${PIPESTATUS[0]}
set -e
if [ "$rc" -ne 0 ]; then
  echo "build: the $preset build failed" >&2
  exit "$rc"
fi
echo "build: $preset ${*:-(its targets)} up to date"
