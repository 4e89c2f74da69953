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
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
  libsdl2-dev libimgui-dev libcli11-dev
  sox libsndfile1-dev libsamplerate0-dev libxml2-utils libxml2-dev
  clang libclang-rt-14-dev
)
# companion-backend: its HTTP layer (Boost.Beast/Asio), PostgreSQL (libpq; the server binaries for
# its tests), the benchmark's nginx reference and wrk, and libmicrohttpd for the layer comparison.
packages+=(libboost1.81-dev libpq-dev postgresql nginx-light wrk libmicrohttpd-dev)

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
# Update the package lists only when an install fails with the cached ones; saves a round trip on
# machines whose lists are current.
if ! "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
