#!/usr/bin/env bash
# Configures (Ninja) and builds everything: the programs and the tests land in <build>/bin.
# The build folder is build/ in the repository unless TARSEL_BUILD_DIR names another one.
# Extra arguments go to the configure step (e.g. -DCMAKE_BUILD_TYPE=Debug).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TARSEL_BUILD_DIR:-$repo/build}
jobs=$(nproc 2>/dev/null || echo 4)

die() {
  echo "build: $*" >&2
  exit 1
}

command -v cmake >/dev/null || die "cmake not found: run scripts/setup.sh first"
command -v ninja >/dev/null || die "ninja not found: run scripts/setup.sh first"

cache=$build/CMakeCache.txt
if [[ -f $cache ]] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$cache"; then
  die "$build was configured with another generator than Ninja; remove it or set TARSEL_BUILD_DIR"
fi

# Configure every time: it is quick, and it picks up test folders added since the last run.
if [[ -f $cache ]]; then
  cmake -S "$repo" -B "$build" "$@" >/dev/null || die "configuring failed (run: cmake -S $repo -B $build)"
else
  cmake -S "$repo" -B "$build" -G Ninja "$@" || die "configuring failed"
fi
cmake --build "$build" --parallel "$jobs" || die "the build failed (messages above)"
