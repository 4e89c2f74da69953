#!/usr/bin/env bash
# Runs the app from a build folder. With a display (or with arguments) it starts the app as asked;
# without a display and without arguments it runs the headless app on the bundled question (spoken
# by espeak-ng at build time) with the bundled profile, and tells a person what it asked, what was
# heard and answered, where the answer's WAV is and how to talk to the companion. The run keeps its
# data (and its log, companion.log) in <build>/run/data and the voice in <build>/run/out.
set -euo pipefail
build=${1:?build folder}
shift || true
app="$build/bin/companion"
if [ ! -x "$app" ]; then
  echo "run-app: $app is not built" >&2
  exit 1
fi
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  root=$(cd "$(dirname "$0")/.." && pwd)
  question="$build/bin/question.wav"
  if [ ! -f "$question" ]; then
    echo "run-app: $question is not built" >&2
    exit 1
  fi
  # The question's words, as the build spoke them.
  text=$(sed -n 's/^set(COMPANION_BUNDLED_QUESTION "\(.*\)")$/\1/p' "$root/programs/companion/CMakeLists.txt")
  echo "No display: running the companion headless with the bundled profile ($root/app/data/profile.json)."
  echo "It asks the bundled question \"${text:-?}\" ($question), spoken by espeak-ng."
  echo "Starting (the embedded backend, sign-in, speech engines)..."
  echo
  exec "$app" --headless --profile "$root/app/data/profile.json" --say "$question" \
    --out "$build/run/out" --data-dir "$build/run/data"
fi
exec "$app" "$@"
