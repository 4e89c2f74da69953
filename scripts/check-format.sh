#!/usr/bin/env bash
# Checks that every C++ file in git is formatted as .clang-format says, with clang-format 14 (other
# versions format some constructs differently). Lists the files that differ and exits non-zero.
# `--fix` formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
[ "${1:-}" = "--fix" ] && fix=1

format=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
    format=$candidate
    break
  fi
done
if [ -z "$format" ]; then
  echo "check-format: clang-format 14 is needed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

mapfile -t files < <(git ls-files -- '*.h' '*.hpp' '*.cpp')

if [ "$fix" -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -r -n 50 "$format" --style=file -i
  exit 0
fi

mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -r -n 100 "$format" --style=file --dry-run --Werror 2>&1 |
                     sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: not formatted as .clang-format says (\`make format\` formats them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
