#!/usr/bin/env bash
# Installs the Debian packages the project builds, tests and runs with. Idempotent: packages that are
# already present are skipped, and nothing is fetched from anywhere but the configured apt sources.
set -euo pipefail

packages=(
  cmake g++ make pkg-config ninja-build
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libssl-dev ca-certificates
  nlohmann-json3-dev libpcre2-dev libcpp-httplib-dev libsqlite3-dev
  libespeak-ng-dev espeak-ng
  flite flite1-dev
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
  libsdl2-dev libimgui-dev libcli11-dev
  sox libsndfile1-dev libsamplerate0-dev libxml2-utils libxml2-dev
  clang libclang-rt-14-dev clang-format
  # desktop window: SDL2 + Dear ImGui (above), font, screenshots, virtual display and OCR for its tests
  fonts-dejavu-core libpng-dev libstb-dev xvfb xauth tesseract-ocr tesseract-ocr-eng tesseract-ocr-spa
  # the contact sheet of the avatars' feelings (scripts/feeling-sheet.sh)
  imagemagick
)
# companion-backend: its HTTP layer (Boost.Beast/Asio), PostgreSQL (libpq; the server binaries for
# its tests), simdjson for the chat turn's request, the benchmark's nginx reference and wrk, and
# libmicrohttpd for the layer comparison.
packages+=(libboost1.81-dev libpq-dev postgresql libsimdjson-dev nginx-light wrk libmicrohttpd-dev)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive

# A new machine's first-boot updates hold the package manager's lock for minutes; wait for it
# (bounded by INSTALL_DEPS_LOCK_WAIT seconds, default 900) instead of failing at once. apt waits for
# the dpkg lock itself when asked; the lock of the package lists is retried here.
lock_wait=${INSTALL_DEPS_LOCK_WAIT:-900}
apt_get() {
  local deadline=$((SECONDS + lock_wait)) out rc told=0
  out=$(mktemp)
  while true; do
    set +e
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>&1 | tee "$out"
    rc=${PIPESTATUS[0]}
    set -e
    if [ "$rc" -eq 0 ] || ! grep -qE 'Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock' "$out"; then
      rm -f "$out"
      return "$rc"
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "install-deps: the package manager stayed locked for ${lock_wait}s (another apt or dpkg is running); try again when it is done" >&2
      rm -f "$out"
      exit "$rc"
    fi
    if [ "$told" -eq 0 ]; then
      echo "install-deps: another apt or dpkg holds the package manager's lock (a new machine's first updates); waiting up to ${lock_wait}s" >&2
      told=1
    fi
    sleep 5
  done
}

# Update the package lists only when an install fails with the cached ones; saves a round trip on
# machines whose lists are current.
if ! apt_get install -y --no-install-recommends "${missing[@]}"; then
  apt_get update
  apt_get install -y --no-install-recommends "${missing[@]}"
fi
