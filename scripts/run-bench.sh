#!/usr/bin/env bash
# Runs every Google Benchmark program of a build folder with the arguments given, e.g.
# `scripts/run-bench.sh build/default --benchmark_repetitions=10 --benchmark_report_aggregates_only=true`
# (median and spread). The backend load tool (bench/backend) is run by hand; see its source.
set -euo pipefail
build=${1:?build folder}
shift
mapfile -t programs < <(find "$build/bench" -maxdepth 1 -type f -perm -u+x | sort)
if [ ${#programs[@]} -eq 0 ]; then
  echo "run-bench: no benchmark programs in $build/bench (build the bench preset)" >&2
  exit 1
fi
for program in "${programs[@]}"; do
  echo "== $(basename "$program")"
  "$program" "$@"
done
