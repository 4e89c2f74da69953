#!/usr/bin/env bash
# Runs the app from a build folder. With a display (or with arguments) it starts the app as asked;
# without a display and without arguments it runs the headless app on the bundled question (spoken
# by espeak-ng at build time) with the bundled profile, and prints its JSON line. The companion's
# answer is written to <build>/run/out/turn-1.wav; the run keeps its data in <build>/run/data.
set -euo pipefail
build=${1:?build folder}
shift || true
app="$build/app/companion"
if [ ! -x "$app" ]; then
  echo "run-app: $app is not built" >&2
  exit 1
fi
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  root=$(cd "$(dirname "$0")/.." && pwd)
  question="$build/app/question.wav"
  if [ ! -f "$question" ]; then
    echo "run-app: $question is not built" >&2
    exit 1
  fi
  exec "$app" --headless --profile "$root/app/data/profile.json" --say "$question" \
    --out "$build/run/out" --data-dir "$build/run/data"
fi
exec "$app" "$@"
