#!/usr/bin/env bash
# Runs the benchmarks of a build folder (the bench preset builds them):
#
#   scripts/run-bench.sh BUILD [FLAGS...]           every Google Benchmark program, each benchmark
#                                                   repeated (5 times unless it sets its own count)
#                                                   and reported as mean, median, standard deviation
#                                                   and coefficient of variation over the repetitions
#   scripts/run-bench.sh --quick BUILD [FLAGS...]   one short pass of each (CI: they build and run)
#   scripts/run-bench.sh --soak BUILD [ARGS...]     only the idle soak of the desktop window
#                                                   (bench/desktop_idle_rss, 30 minutes unless ARGS
#                                                   say otherwise), on a virtual display when there
#                                                   is no display
#
# FLAGS go to every program (e.g. --benchmark_filter=...). Each program's wall time is printed after
# it, and the total at the end. The backend load figures (bench/backend/run-load.sh) take a server
# set-up and are run by hand; see that script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=full
case "${1:-}" in
  --quick) mode=quick; shift ;;
  --soak) mode=soak; shift ;;
esac
build=${1:?build folder}
shift

# Not a Google Benchmark: a long soak, run only when asked for.
soak="$build/bench/desktop_idle_rss"
if [ "$mode" = soak ]; then
  [ -x "$soak" ] || { echo "run-bench: $soak is not built (build the bench preset)" >&2; exit 1; }
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec "$root/tests/desktop/with-xvfb.sh" "$soak" "$@"
  fi
  exec "$soak" "$@"
fi

mapfile -t programs < <(find "$build/bench" -maxdepth 1 -type f -perm -u+x ! -name desktop_idle_rss | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "run-bench: no benchmark programs in $build/bench (build the bench preset)" >&2
  exit 1
fi
if [ "$mode" = quick ]; then
  flags=(--benchmark_min_time=0.001 --benchmark_repetitions=1)
else
  flags=(--benchmark_repetitions=5 --benchmark_report_aggregates_only=true)
fi
started=$SECONDS
for program in "${programs[@]}"; do
  echo "== $(basename "$program")"
  begun=$SECONDS
  "$program" "${flags[@]}" "$@"
  echo "   ($(basename "$program"): $((SECONDS - begun)) s)"
done
echo "== all benchmarks: $((SECONDS - started)) s"
