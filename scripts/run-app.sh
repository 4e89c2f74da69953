#!/usr/bin/env bash
# Runs the app from a build folder: the desktop window when a display is there, headless otherwise.
set -euo pipefail
build=${1:?build folder}
shift || true
app="$build/app/companion"
if [ ! -x "$app" ]; then
  echo "run-app: $app is not built" >&2
  exit 1
fi
exec "$app" "$@"
