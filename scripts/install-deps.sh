#!/usr/bin/env bash
# Installs the Debian packages of one set, skipping those already present; nothing is fetched from
# anywhere but the configured apt sources.
#
#   scripts/install-deps.sh run          what building, packaging and running companion and
#                                        companion-backend need (`make run`, `make package`)
#   scripts/install-deps.sh test         the run set and what the tests and benchmarks need
#                                        (`make test`, `make bench`, .ci/run); also the default
#   scripts/install-deps.sh --list SET   prints the set's package names, one a line, and installs nothing
#
# The test set holds two servers, PostgreSQL and nginx, whose binaries the tests start themselves
# (as their own instances, in temporary folders, on loopback). Their Debian packages would also
# start system services at install time (nginx on port 80, a PostgreSQL cluster on 5432); while
# this script installs them those starts are refused (a temporary /usr/sbin/policy-rc.d), and the
# services it newly installed are disabled, so that none runs at the next boot either. It says so
# and how to turn them on.
set -euo pipefail

# The run set: the toolchain, the libraries the programs link, espeak-ng (speaks the bundled
# question at build time; its voices at run time, for Romanian and Spanish), flite's English voices,
# pocketsphinx's English model, the interface
# font, alsa-utils (the app's advice plays answers with aplay and records questions with arecord),
# help2man (the manual pages, made from --help), dpkg-dev and file (CPack finds the package's
# library dependencies with dpkg-shlibdeps, and the programs among its files with file).
run_packages=(
  cmake g++ make pkg-config ninja-build
  libcurl4-openssl-dev libssl-dev ca-certificates
  nlohmann-json3-dev libpcre2-dev libcpp-httplib-dev libsqlite3-dev libcli11-dev
  libespeak-ng-dev espeak-ng flite1-dev
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
  libsdl2-dev libimgui-dev libpng-dev fonts-dejavu-core
  libsndfile1-dev libsamplerate0-dev libxml2-dev
  libboost1.81-dev libpq-dev libsimdjson-dev
  alsa-utils
  help2man dpkg-dev file
)
# The test set adds: the test and benchmark libraries; flite and sox (a second voice, and the audio
# oracle); xmllint; clang with its sanitizer and fuzzer runtimes and clang-format (the fuzz stage
# and the format check); a virtual display and OCR for the desktop window's tests; the PostgreSQL
# and nginx servers, wrk and libmicrohttpd (backend and deployment tests, load benchmarks); ccache
# (the developers' compiler cache, CMAKE_CXX_COMPILER_LAUNCHER=ccache); python3 (the load and
# turn-timing scripts of the benchmarks); imagemagick (the contact sheet of the avatars' feelings).
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  flite sox libxml2-utils
  clang libclang-rt-14-dev clang-format
  xvfb xauth tesseract-ocr tesseract-ocr-eng tesseract-ocr-spa tesseract-ocr-ron
  postgresql nginx-light wrk libmicrohttpd-dev
  ccache python3
  imagemagick
)
# Packages of the test set that install a system service, with the units to keep off.
declare -A service_units=([postgresql]="postgresql.service" [nginx-light]="nginx.service")

usage() {
  echo "usage: $0 [run|test]   or   $0 --list run|test" >&2
  exit 2
}

list=0
if [ "${1:-}" = "--list" ]; then
  list=1
  shift
  [ $# -eq 1 ] || usage
fi
set_name=${1:-test}
[ $# -le 1 ] || usage
case "$set_name" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) usage ;;
esac

if [ "$list" -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing (the $set_name set): ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive

# The services among the missing packages: their starts are refused while apt runs, unless the
# machine already has a policy-rc.d of its own (then that one decides).
new_services=()
for p in "${missing[@]}"; do
  if [ -n "${service_units[$p]:-}" ]; then new_services+=("${service_units[$p]}"); fi
done
policy=/usr/sbin/policy-rc.d
own_policy=0
if [ ${#new_services[@]} -gt 0 ] && [ ! -e "$policy" ]; then
  # Exit status 101: "action forbidden by policy", honoured by invoke-rc.d and deb-systemd-invoke.
  printf '#!/bin/sh\n# Written by the Companion install-deps.sh while it installs; removed when it ends.\nexit 101\n' |
    "${sudo[@]}" tee "$policy" >/dev/null
  "${sudo[@]}" chmod 755 "$policy"
  own_policy=1
fi
remove_policy() {
  if [ "$own_policy" -eq 1 ]; then "${sudo[@]}" rm -f "$policy"; fi
}
trap remove_policy EXIT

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

if [ "$own_policy" -eq 1 ]; then
  remove_policy
  own_policy=0
  disabled=()
  if command -v systemctl >/dev/null 2>&1; then
    for unit in "${new_services[@]}"; do
      if "${sudo[@]}" systemctl disable "$unit" >/dev/null 2>&1; then disabled+=("$unit"); fi
    done
  fi
  echo "install-deps: installed ${new_services[*]} for the tests, which start their own servers; the system" \
    "services were not started${disabled[*]:+ and are disabled (${disabled[*]})}." \
    "To run them as services: sudo systemctl enable --now ${new_services[*]}"
fi
