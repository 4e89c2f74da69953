#!/usr/bin/env bash
# Runs a command on a virtual X display of its own: Xvfb picks a free display number and reports
# it, so parallel tests never share or race for one. The display goes when the command ends.
set -euo pipefail
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "with-xvfb: Xvfb is not installed (apt-get install xvfb)" >&2
  exit 1
fi
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number_file" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$number_file"' EXIT
for _ in $(seq 1 100); do
  [ -s "$number_file" ] && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "with-xvfb: Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$number_file" ]; then
  echo "with-xvfb: Xvfb gave no display within 10 s" >&2
  exit 1
fi
DISPLAY=":$(head -n1 "$number_file")"
export DISPLAY
"$@"
